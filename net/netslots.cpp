// Client slots and players. The table and its find by entity id are here; admission, scores,
// restarts and the roster are not built yet, so the player messages change nothing.
#include "net/netslots.h"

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

int NetRecvPlayerRoster(NetInPacket *) { return 0; }
int NetRecvEntityStatus(NetInPacket *) { return 0; }
int NetRecvRestartRequest(NetInPacket *) { return 0; }
int NetRecvRestart(NetInPacket *) { return 0; }
int NetRecvPlayerDown(NetInPacket *) { return 0; }
void NetReportPlayerDown(MOBJ *, MOBJ *, int, int) {}
int NetClientKillRule(const MOBJ *) { return NET_KILL_RULE_ORDINARY; }
