// Network start and join. Not built yet: the hand-shake's messages are accepted and change
// nothing, and no client is being admitted.
#include "net/netjoin.h"

int NetRecvAck(NetInPacket *) { return 0; }
int NetRecvClientStartData(NetInPacket *) { return 0; }
int NetRecvReset(NetInPacket *) { return 0; }
int NetRecvJoinRequest(NetInPacket *) { return 0; }
int NetRecvTest(NetInPacket *) { return 0; }
int NetJoinIsAdmitting(const NetAddress *) { return 0; }
