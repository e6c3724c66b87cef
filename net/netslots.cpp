// Client slots and players. The table and its find by entity id are here; admission, scores,
// restarts and the roster are not built yet, so the player messages change nothing.
#include "net/netslots.h"

#include <cstdio>
#include <cstring>

#include "sim/simloop.h"

ClientSlot NetClientSlots[NET_CLIENT_SLOTS];
int32_t NetOwnSlotIndex = -1;

int NetFindClientById(int32_t entityId, ClientSlot **slot, int *index)
{
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        ClientSlot *s = &NetClientSlots[i];
        if ((s->flags & CLIENT_SLOT_IN_USE) && s->entityId == entityId) {
            if (slot)
                *slot = s;
            if (index)
                *index = i;
            return 0;
        }
    }
    return 1;
}

int NetSlotFindByObject(const MOBJ *obj)
{
    MOBJ *base = SimObjectSlot(0);
    if (!obj || !base)
        return -1;
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        const ClientSlot &s = NetClientSlots[i];
        if ((s.flags & CLIENT_SLOT_IN_USE) && SimObjectSlot((int)s.aircraft) == obj)
            return i;
    }
    return -1;
}

int NetClientSlotAllocate(int32_t entityId, int aircraft, const NetAddress *address, const char *name)
{
    for (int i = 0; i < NET_CLIENT_SLOTS; i++) {
        ClientSlot &s = NetClientSlots[i];
        if (s.flags & CLIENT_SLOT_IN_USE)
            continue;
        memset(&s, 0, sizeof s);
        s.flags = CLIENT_SLOT_IN_USE;
        s.slotIndex = (uint32_t)i;
        s.entityId = entityId;
        s.aircraft = (uint32_t)aircraft;
        s.trackedObject = (uint32_t)aircraft;
        if (address)
            s.address = *address;
        if (name)
            snprintf(s.name, sizeof s.name, "%s", name);
        return i;
    }
    return -1;
}

void NetSetClientStats(int slot, const int32_t *setup)
{
    if (slot < 0 || slot >= NET_CLIENT_SLOTS || !setup)
        return;
    memcpy(NetClientSlots[slot].setup, setup, sizeof NetClientSlots[slot].setup);
}

void NetCheckVehicleType(int) {}
void NetApplyLoadout(int) {}
void NetSpawnPlayer(int) {}

int NetRecvPlayerRoster(NetInPacket *) { return 0; }
int NetRecvEntityStatus(NetInPacket *) { return 0; }
int NetRecvRestartRequest(NetInPacket *) { return 0; }
int NetRecvRestart(NetInPacket *) { return 0; }
int NetRecvPlayerDown(NetInPacket *) { return 0; }
void NetReportPlayerDown(MOBJ *, MOBJ *, int, int) {}
int NetClientKillRule(const MOBJ *) { return NET_KILL_RULE_ORDINARY; }
