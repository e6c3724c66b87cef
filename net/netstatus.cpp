// Periodic network tasks and status. Not built yet: no task runs and the status messages
// change nothing.
#include "net/netstatus.h"

void NetPeriodicTasks(void) {}
void NetHostFrameService(void) {}
int NetRecvStatus(NetInPacket *) { return 0; }
int NetRecvEntryStatus(NetInPacket *) { return 0; }
