// Network start and join: the join hand-shake's receive side (join request, test, reset and
// data blocks, start data, acknowledgements). Not built yet: every message is accepted and
// changes nothing.
#pragma once

#include "net/netmsg.h"

int NetRecvAck(NetInPacket *in);
int NetRecvClientStartData(NetInPacket *in);
int NetRecvReset(NetInPacket *in);
int NetRecvJoinRequest(NetInPacket *in);
int NetRecvTest(NetInPacket *in);
// 1 when `address` belongs to a client the host is admitting now (its entity-id query may
// come before it holds a slot).
int NetJoinIsAdmitting(const NetAddress *address);
