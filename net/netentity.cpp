// Network entities. Not built yet: no entity is known, allocation only counts the ids, a placed
// mission object's registration marks it reported here, and the entity messages change nothing.
#include "net/netentity.h"

#include "net/netgame.h"
#include "sim/mobj.h"
#include "sim/objtable.h"

int32_t NetGetEntityId(const MOBJ *) { return -1; }
int NetEntityIndexFind(int32_t) { return -1; }
void NetEntityFrameFlagsClear(void) {}
int NetRecvCreateEntity(NetInPacket *) { return 0; }
int NetRecvEntityRemove(NetInPacket *) { return 0; }
int NetRecvEntityIdQuery(NetInPacket *) { return 0; }
int NetRecvMissionObjectQuery(NetInPacket *) { return 0; }
int NetRecvMissionObjectReply(NetInPacket *) { return 0; }
int NetRecvMissionObjectState(NetInPacket *) { return 0; }
// The next id to hand out; the tables' reset starts again at 1.
static int32_t s_nextEntityId = 1;

void NetEntityTablesReset(void) { s_nextEntityId = 1; }
int32_t NetEntityAllocate(MOBJ *, const NetAddress *, const char *) { return s_nextEntityId++; }
void NetRegisterObject(MOBJ *obj)
{
    if (!NetFlowFlags.networkGame || !obj || !(obj->Flags0 & FLAGS0_ACTIVE)) return;
    if (obj->Flags8 & (FLAGS8_REPORTED_HERE | FLAGS8_REMOTE)) return;
    // The host's own aircraft has its entity from the host's start.
    if (obj == SimObjectSlot(0) && NetHostEntityId >= 0) return;
    if (NetEntityAllocate(obj, nullptr, nullptr) < 0) return;
    obj->Flags8 |= FLAGS8_REPORTED_HERE;
}
void NetEntityRegisterNetworkObjects(void) {}
void NetEntityFireCommand(MOBJ *, uint8_t) {}
void NetWeaponLaunched(MOBJ *, MOBJ *) {}
void NetHostCall(MOBJ *weapon)
{
    if (weapon) weapon->Flags8 |= FLAGS8_REPORTED_HERE;
}
void NetSendEntityEvent(MOBJ *, int, int) {}

void NetEntityCommandSend(MOBJ *, int) {}
