// Periodic network tasks and status. Of the periodic tasks only the players' checks run, and
// the status message is not built yet; the entry result the host answers a joining client with
// is taken here.
#include "net/netstatus.h"

#include "core/debuglog.h"
#include "core/framestate.h"
#include "net/netdispatch.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netslots.h"

// Of the periodic check, the players' part runs: the distribution of new players, the roster,
// the too-few-players rule and the Max Deaths restart.
void NetPeriodicTasks(void)
{
    if (!NetFlowFlags.hosting && !NetFlowFlags.client)
        return;
    NetPlayerJoined();
    NetSendPlayerRoster();
    NetCheckPlayerCount();
    NetCheckMaxDeaths();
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
