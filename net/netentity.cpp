// Network entities. Not built yet: no entity is known, allocation only counts the ids, and
// the entity messages change nothing.
#include "net/netentity.h"

#include "net/netgame.h"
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
// The next id to hand out; the tables' reset starts again at 1.
static int32_t s_nextEntityId = 1;

void NetEntityTablesReset(void) { s_nextEntityId = 1; }
int32_t NetEntityAllocate(MOBJ *, const NetAddress *, const char *) { return s_nextEntityId++; }
void NetEntityRegisterNetworkObjects(void) {}
void NetEntityFireCommand(MOBJ *, uint8_t) {}
void NetWeaponLaunched(MOBJ *, MOBJ *) {}
void NetHostCall(MOBJ *weapon)
{
    if (weapon) weapon->Flags8 |= FLAGS8_REPORTED_HERE;
}
void NetSendEntityEvent(MOBJ *, int, int) {}
