// Network entities. Not built yet: no entity is known and the entity messages change
// nothing.
#include "net/netentity.h"

#include "sim/mobj.h"

int32_t NetGetEntityId(const MOBJ *) { return -1; }
int NetEntityIndexFind(int32_t) { return -1; }
void NetEntityFrameFlagsClear(void) {}
int NetRecvCreateEntity(NetInPacket *) { return 0; }
int NetRecvEntityRemove(NetInPacket *) { return 0; }
int NetRecvEntityIdQuery(NetInPacket *) { return 0; }
int NetRecvMissionObjectQuery(NetInPacket *) { return 0; }
int NetRecvMissionObjectReply(NetInPacket *) { return 0; }
int NetRecvMissionObjectState(NetInPacket *) { return 0; }
void NetEntityFireCommand(MOBJ *, uint8_t) {}
void NetWeaponLaunched(MOBJ *, MOBJ *) {}
void NetHostCall(MOBJ *weapon)
{
    if (weapon) weapon->Flags8 |= FLAGS8_REPORTED_HERE;
}
void NetSendEntityEvent(MOBJ *, int, int) {}
