// Periodic network tasks and status: the timed tasks of the simulation frame and the status
// and entry-status messages. Not built yet: no task runs, and both messages are accepted and
// change nothing.
#pragma once

#include "net/netmsg.h"

// Once per simulation frame, after the world step: the timed tasks (player info, status,
// roster, checks, host silence) and the host's frame service (server list, slot mirrors).
void NetPeriodicTasks(void);
void NetHostFrameService(void);

int NetRecvStatus(NetInPacket *in);
int NetRecvEntryStatus(NetInPacket *in);
