// Periodic network tasks and status. Not built yet: the status messages change nothing.
#include "net/netstatus.h"

int NetRecvStatus(NetInPacket *) { return 0; }
int NetRecvEntryStatus(NetInPacket *) { return 0; }
