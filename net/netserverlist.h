// Server-list registration and query replies: the service a host runs while it hosts. Not
// built yet: starting and stopping it does nothing.
#pragma once

void GsInit(void);
void GsShutdown(void);
