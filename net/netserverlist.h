// Server-list registration and query replies: the service a host runs while it hosts. Not
// built yet: starting and stopping it does nothing.
#pragma once

void GsInit(void);
void GsShutdown(void);
// Every 100 ms in a network game: the server list's pending queries. Not built yet: nothing.
void GsProcess(void);
