// Players and entities as the object removal meets them. Not built yet: no client slots or
// entities exist. The node's own aircraft (slot 0) is a player's in a network game, since
// every player owns a slot; a restart, a removal or a drop has nothing to act on.
#include "net/netgame.h"

#include "sim/simloop.h"

int32_t NetRestartDelay = 10;

int NetIsClientObject(const MOBJ *obj)
{
    if (!NetFlowFlags.hosting && !NetFlowFlags.client) return 0;
    return obj && obj == SimObjectSlot(0) ? 1 : 0;
}

int NetFindClientByEntity(const MOBJ *) { return -1; }

void NetSendRestartRequest(const MOBJ *) {}
void NetSendRestart(int32_t) {}
void NetRestartClockArm(void) {}
void NetRestartHitPlayer(MOBJ *) {}
void NetRestartEjectedPlayer(MOBJ *) {}
void NetEntityRemove_C(MOBJ *) {}
void NetDropEntity(MOBJ *) {}
int NetEntityRefersTo(const MOBJ *) { return 0; }
void NetObjectStateClear(MOBJ *) {}

void NetRestartTimeTake(void) {}
int EjectedPilotNetLanded(MOBJ *) { return 1; }
