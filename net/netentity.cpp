// Network entities. Not built yet: no entity is known, allocation only counts the ids, a placed
// mission object's registration marks it reported here, and the entity messages change nothing.
#include "net/netentity.h"

#include <cstring>

#include "net/netgame.h"
#include "net/netslots.h"
#include "sim/mobj.h"
#include "sim/objtable.h"

int32_t NetGetEntityId(const MOBJ *obj)
{
    int slot = NetSlotFindByObject(obj);
    return slot >= 0 ? NetClientSlots[slot].entityId : -1;
}

// The flags of up to 64 entity ids, in place of the records.
enum : int { FLAG_IDS = 64 };
static struct {
    int32_t id;
    uint32_t flags;
} s_flags[FLAG_IDS];

static int FlagsFind(int32_t id, bool add)
{
    if (id <= 0)
        return -1;
    int free = -1;
    for (int i = 0; i < FLAG_IDS; i++) {
        if (s_flags[i].id == id)
            return i;
        if (free < 0 && s_flags[i].id <= 0)
            free = i;
    }
    if (!add || free < 0)
        return -1;
    s_flags[free].id = id;
    s_flags[free].flags = 0;
    return free;
}

uint32_t NetEntityFlagsOf(int32_t id)
{
    int i = FlagsFind(id, false);
    return i >= 0 ? s_flags[i].flags : 0;
}

void NetEntityFlagsChange(int32_t id, uint32_t set, uint32_t clear)
{
    int i = FlagsFind(id, true);
    if (i >= 0)
        s_flags[i].flags = (s_flags[i].flags & ~clear) | set;
}

void NetEntitySyncBegin(int32_t id) { NetEntityFlagsChange(id, NET_ENTITY_SYNC_PENDING, 0); }
void NetEntitySyncNext(int32_t id) { NetEntityFlagsChange(id, 0, NET_ENTITY_SYNC_PENDING); }
void NetEntitySetReportDeadline(int32_t, int32_t) {}
void NetEntitySetRemovalReason(int32_t, int32_t) {}
void NetEntityRestartCountBump(int32_t) {}
void NetEntitySendCreateToAll(int32_t) {}
void NetSendEntityRemove(int32_t, int) {}
void NetSendEntityIdQuery(int32_t, int) {}
int NetEntityCreateCompleted(void) { return 0; }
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

void NetEntityTablesReset(void)
{
    s_nextEntityId = 1;
    memset(s_flags, 0, sizeof s_flags);
}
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
