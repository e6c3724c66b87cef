// Entity reports, commands and smoothing. Not built yet: no report moves a mirrored object,
// and the owned objects send nothing.
#include "net/netreport.h"

int NetRecvCollision(NetInPacket *) { return 0; }
int NetRecvEntityUpdate(NetInPacket *) { return 0; }
int NetRecvEntityQuery(NetInPacket *) { return 0; }
int NetRecvEntityCommand(NetInPacket *) { return 0; }
int NetRecvObjectState(NetInPacket *) { return 0; }
void NetObjectCheckRef(MOBJ *) {}
void NetObjectUpdate(MOBJ *) {}
void NetObjectPartsInterpolate(MOBJ *) {}
void NetSendCollision(MOBJ *, MOBJ *, int) {}
int NetGetCollisionPartner(MOBJ *, uint32_t *partnerHandle)
{
    if (partnerHandle) *partnerHandle = 0;
    return 0;
}
void NetSendEntityUpdate(MOBJ *) {}
void NetSendCommandFire3(const MissionObjectRecord *, const MOBJ *) {}
void NetSendCommandFire4(const MissionObjectRecord *, const MOBJ *) {}
