// Multiplayer session. Not built yet: the network comes up without a channel, so no datagram
// is sent or received (the packet layer is net/netpacket).
#include "net/netgame.h"

#include "core/netgamedata.h"
#include "core/simconfig.h"
#include "net/netedge.h"

int8_t NetLinkState;
NetFlowFlagsRec NetFlowFlags;
uint8_t NetGamePhase;
MemBlockDesc RetransmitBuffer;

void NetworkInit(void)
{
    if (g_simConfig.netNodeKind != 'N') NetFlowFlags.networkUp = 1;
}
void NetGameReset(void)
{
    NetFlowFlags.hosting = 0;
    NetFlowFlags.client = 0;
}
// The drops of the checked edge are logged once, at the end of a run with the network up.
void NetworkShutdown(void)
{
    NetEdgeLogDrops();
    NetFlowFlags.networkUp = 0;
}
void NetSendEntryStatus(int, int) {}
void NetWriteResults(void) {}
void ReplayFreeMemory(void) {}
void NetEntryStatusService(void) {}
int NetCountClients(void) { return 0; }
void NetChatFrame(void) {}
void NetGamesScreenDraw(void) {}
void NetChatScreenDraw(void) {}
void NetDrawPlayerTags(void) {}
void NetHostStart(void) {}
int NetJoinRetry(void) { return 0; }
int NetLoadGameData(void)
{
    return NetFlowFlags.gameDataPresent && g_netGameData.nodeType == 0 ? 0 : 1;
}
void NetAckTest(void) {}
void NetLeaveGame(void)
{
    NetFlowFlags.hosting = 0;
    NetFlowFlags.client = 0;
}
int NetIsInvalidVehicleType(int) { return 0; }
uint32_t NetTextLinesSent;
void NetSendTextLine(const char *) { NetTextLinesSent++; }
void ReplaySave(void) {}
uint8_t ChatMode;
uint8_t NetRearmPermitted;
void NetPlayerRestartNotice(void) {}
