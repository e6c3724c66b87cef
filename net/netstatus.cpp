// Periodic network tasks and status. Of the periodic tasks only the players' checks run, and
// the status message is not built yet; the entry result the host answers a joining client with
// is taken here.
#include "net/netstatus.h"

#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "net/netdispatch.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netslots.h"
#include "sim/simloop.h"

// Of the periodic tasks the players' part runs: while a flight runs, the network is up and no
// create went out this frame, the periodic checks every 2000 ms (the Max Deaths restart, and
// at the host the distribution of new players and the too-few-players rule) and the roster
// whenever its deadline has passed.
enum : int { NET_CHECKS_MS = 2000 };
static int64_t s_nextChecksMs;

void NetPeriodicTasks(void)
{
    if (!FlightRunning() || !NetFlowFlags.networkUp || NetNode.frameStateChanged)
        return;
    int64_t now = (int64_t)SimClock.elapsedMs;
    if (now >= s_nextChecksMs && (NetFlowFlags.hosting || NetFlowFlags.client)) {
        s_nextChecksMs = now + NET_CHECKS_MS;
        NetCheckMaxDeaths();
        if (NetFlowFlags.hosting) {
            NetPlayerJoined();
            NetCheckPlayerCount();
        }
    }
    NetSendPlayerRoster();
}

void NetHostFrameService(void) {}
int NetRecvStatus(NetInPacket *) { return 0; }

// At a client, from its host with the host's entity id 1: the leaving notice and the refusals
// stop play as a pause does. Other hosts' notices and the host's side are not built yet.
int NetRecvEntryStatus(NetInPacket *in)
{
    if (NetFlowFlags.hosting || !NetAddrEqual(&in->source, &NetNode.host))
        return 0;
    int32_t id = 0;
    uint8_t code = 0;
    NetInI32(in, MSG_ENTRY_ENTITY_ID, &id);
    NetInU8(in, MSG_ENTRY_CODE, &code);
    if (id != 1)
        return 0;
    switch (code) {
    case ENTRY_CODE_LEAVING:
        if (!NetFlowFlags.networkGame)
            return 0;
        NetLinkState = 13;
        break;
    case 5:
        DebugMsg(1, 0, "Game entry failed\n");
        NetLinkState = 7;
        break;
    case 3:
        DebugMsg(1, 0, "Game was full\n");
        NetLinkState = 5;
        break;
    case 4:
        DebugMsg(1, 0, "Team was full\n");
        NetLinkState = 6;
        break;
    case ENTRY_CODE_PAUSE:
        break;
    default:
        return 0;
    }
    NetFlowFlags.entryStatus = 1;
    SimPaused = 1;
    return 0;
}
