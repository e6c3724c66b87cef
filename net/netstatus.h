// Periodic network tasks and status: the status and entry-status messages. Not built yet:
// both are accepted and change nothing.
#pragma once

#include "net/netmsg.h"

int NetRecvStatus(NetInPacket *in);
int NetRecvEntryStatus(NetInPacket *in);
