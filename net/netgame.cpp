// Multiplayer session: the game channel's start and stop, the game data preparation when a
// network game is chosen, and the host's start. The join hand-shake is net/netjoin.
#include "net/netgame.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "core/debuglog.h"
#include "core/netgamedata.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "net/netchat.h"
#include "net/netdispatch.h"
#include "net/netedge.h"
#include "net/netentity.h"
#include "net/netjoin.h"
#include "net/netpacket.h"
#include "net/netreport.h"
#include "net/netreplay.h"
#include "net/netserverlist.h"
#include "net/netslots.h"
#include "net/netstatus.h"
#include "platform/plfile.h"
#include "platform/plnet.h"
#include "sim/simloop.h"

// Brings the network up and down and turns this node into a host. NetworkInit opens the channel
// and fills NetNode and NetFlowFlags.networkUp, which NetLoadGameData tests outside playback
// before it sets up the player name, time limit and host address. NetHostStart then empties the
// entity tables and lets NetHostInit build the host's entity, client slot and loadout in that
// order, since each step uses the index or id from the one before. NetworkShutdown logs the counts
// and closes the channel. State is passed along in NetNode, NetFlowFlags and g_netGameData rather
// than through arguments.
int8_t NetLinkState;
NetFlowFlagsRec NetFlowFlags;
uint8_t NetGamePhase;
MemBlockDesc RetransmitBuffer;
// The open goes through this table, so init and create can be swapped without touching
// NetOpenGameChannel; the close calls NetDestroyChannel directly.
NetChannelOpsRec NetChannelOps = {NetInit, NetCreateChannel};
char NetNameEntryField[NET_NAME_FIELD_BYTES];
int32_t NetTimeLimitEnd;
int64_t NetNextAnnounceMs;
// Stays -1 until NetHostInit has allocated the host's entity.
int32_t NetHostEntityId = -1;

// Set once the game channel is open; the stop acts only then.
static uint8_t s_channelOpen;

enum : int { NET_ANNOUNCE_DELAY_MS = 7000, NET_REGENERATE_DELAY_MIN = 10 };

// Returns 0 with the channel open, 1 on failure. networkUp is raised only at the very end, and a
// failed open leaves NetNode.own blank.
int NetOpenGameChannel(void)
{
    memset(&NetNode.own, 0, sizeof NetNode.own);
    s_channelOpen = 0;
    NetAddress host;
    memset(&host, 0, sizeof host);
    NetMakeUDPAddress(&host, g_simConfig.serverAdrStr, (uint16_t)g_simConfig.serverPort);
    // Kept in the game data because NetLoadGameData later copies it into NetNode.host.
    memcpy(g_netGameData.serverAddress, &host, sizeof host);

    int protocols = NetChannelOps.init(2);
    SimLogLevel(1, "NetInit() = %i\n", protocols);
    // 0: no protocol on this machine; -1: the socket layer could not start.
    if (protocols == 0 || protocols == -1)
        return 1;
    int channel = NetChannelOps.create(NET_PROTO_UDP, (uint16_t)g_simConfig.serverPort);
    SimLogLevel(1, "NetCreateChannel() = %i\n", channel);
    if (channel < 0)
        return 1;
    NetNode.channel = channel;
    s_channelOpen = 1;
    NetAddress own;
    memset(&own, 0, sizeof own);
    NetGetChannelAddress(channel, &own);
    uint16_t family = NetLoad16(own.sockAddr);
    // The port lies high byte first in bytes 2 and 3, whatever the machine's byte order: 0x1F,
    // 0x90 gives 0x1F90, port 8080.
    uint16_t port = (uint16_t)((own.sockAddr[2] << 8) | own.sockAddr[3]);
    SimLogLevel(1, "Network Local Protocol = %i\n", (int)own.protocol);
    SimLogLevel(1, "Network Address Family = %i\n", (int)family);
    SimLogLevel(1, "Network Port # = 0x%x\n", (unsigned)port);
    SimLogLevel(1, "Network Local Address = 0x%x\n", NetAddrLogValue(&own));
    own.protocol = NET_PROTO_UDP;
    NetNode.own = own;
    NetFlowFlags.networkUp = 1;
    return 0;
}

// Returns -1 when the configuration turns networking off ('N' or 'n'), otherwise the result of the
// open: 0 up, 1 failed.
int NetworkInit(void)
{
    char kind = g_simConfig.netNodeKind;
    if (kind == 'N' || kind == 'n')
        return -1;
    int r = NetOpenGameChannel();
    SimLogLevel(1, "Network initialized: %i\n", r);
    if (r == 0)
        NetGetChannelAddress(NetNode.channel, &NetNode.own);
    return r;
}

void NetCloseGameChannel(void)
{
    // A second close, or one after a failed open, does nothing, so no stale channel number is
    // destroyed.
    if (!s_channelOpen)
        return;
    GsShutdown();
    NetDestroyChannel(NetNode.channel);
    NetNode.channel = -1;
    s_channelOpen = 0;
    NetFlowFlags.networkUp = 0;
}

// Every multiplayer table back to its start: no game, no host, no entities or players, the
// counters, the name field, the chat and the games list.
void NetGameReset(void)
{
    NetFlowFlags.hosting = 0;
    NetFlowFlags.client = 0;
    NetGameListReset();
    memset(&NetNode.host, 0, sizeof NetNode.host);
    NetHostSilenceDeadline = 0;
    NetStatusReset();
    // Saturates, because signed overflow is undefined: at 2000 ms the deadline is 12000, but less
    // than 10000 ms below INT32_MAX it becomes INT32_MAX.
    int32_t deadline = SimClock.simTimeMs > INT32_MAX - NET_ENTITY_SILENCE_MS ? INT32_MAX
                                                                               : SimClock.simTimeMs + NET_ENTITY_SILENCE_MS;
    for (int i = 0; i < NET_ENTITY_SLOTS; i++)
        if (const NetEntityIndexEntry *e = NetEntityIndexAt(i))
            NetEntitySetReportDeadline(e->id, deadline);
    NetEntityTablesReset();
    NetCountersClear();
    NetNameFieldClear();
    NetChatReset();
}

// Fills every byte and leaves no terminator, so readers must bound themselves by the array size.
void NetNameFieldClear(void) { memset(NetNameEntryField, '_', sizeof NetNameEntryField); }

// The drops of the checked edge are logged once, at the end of a run with the network up.
void NetworkShutdown(void)
{
    NetEdgeLogDrops();
    NetReportLogCounts();
    NetCloseGameChannel();
    // Needed even after the close, which returns early without clearing the flag when no channel
    // was open.
    NetFlowFlags.networkUp = 0;
    SimLogLevel(1, "Network shutdown\n");
}

void NetClearGameData(void)
{
    NetRetransmitClear();
    NetEntityTablesReset();
    NetClearClientSlots();
}

int NetReadGameDataFile(const char *) { return 0; }

// Copies NET_SETUP_VALUES consecutive 32-bit values starting at the vehicle field. The fields from
// there on must stay contiguous and in order, and out must have room for all of them.
void NetGameDataSetupGet(const NetGameData *g, int32_t *out)
{
    memcpy(out, reinterpret_cast<const uint8_t *>(g) + offsetof(NetGameData, vehicle), NET_SETUP_VALUES * 4);
}

// The name as the set-up screen shows it: leading blanks and underscores skipped, "no name"
// when nothing is left.
static void NetTakePlayerName(void)
{
    // One byte longer than the field, so a name that fills it completely still gets the terminator
    // the scan below relies on.
    char name[sizeof g_netGameData.playerName + 1];
    memcpy(name, g_netGameData.playerName, sizeof g_netGameData.playerName);
    name[sizeof g_netGameData.playerName] = 0;
    const char *p = name;
    // "__Ace" yields "Ace"; "____" runs to the terminator and becomes "no name".
    while (*p == ' ' || *p == '_')
        p++;
    if (!*p)
        p = "no name";
    memset(NetNameEntryField, 0, sizeof NetNameEntryField);
    memcpy(NetNameEntryField, p, strnlen(p, sizeof NetNameEntryField - 1));
}

// Returns 0 only for loaded data with node type 0. Playback also returns 1, so gameDataPresent,
// not the result, tells whether data is there. The old tables are cleared on every path.
int NetLoadGameData(void)
{
    NetClearGameData();
    NetFlowFlags.gameDataPresent = 0;
    bool playback = NetFlowFlags.replayMode == 5;
    // The cast matters where char is signed: a stored 0xFF would read as -1 and never match.
    if (!playback && (!NetFlowFlags.networkUp || (uint8_t)g_simConfig.netNodeKind == 0xFF))
        return 1;
    if (playback) {
        NetFlowFlags.gameDataPresent = 1;
        return 1;
    }
    const char *file = g_simConfig.netNodeKind == 'C'   ? "ZR3NETC.DAT"
                       : g_simConfig.netNodeKind == 'S' ? "ZR3NETS.DAT"
                                                        : "ZR3NET.DAT";
    if (NetReadGameDataFile(file) != 0) {
        memset(&g_netGameData, 0, sizeof g_netGameData);
        return 1;
    }
    NetFlowFlags.gameDataPresent = 1;
    // In seconds of the real clock: loaded at 100 with a limit of 600, the game ends at 700.
    NetTimeLimitEnd = SimClock.realSeconds + g_netGameData.timeLimit;
    NetTakePlayerName();
    memcpy(&NetNode.host, g_netGameData.serverAddress, sizeof NetNode.host);
    if (g_netGameData.nodeType == 0) {
        NetNode.sequence = 12288;
        return 0;
    }
    return 1;
}

// The host's entity name: the field's underscores become zero bytes (in the field itself) and
// its text up to the first zero byte or carriage return is the name.
void NetNameFieldTake(char *out, int room)
{
    // Inner underscores cut the name too: "ACE_ONE" yields "ACE".
    for (char &c : NetNameEntryField)
        if (c == '_')
            c = 0;
    memset(out, 0, (size_t)room);
    for (int i = 0; i < room - 1 && i < NET_NAME_FIELD_BYTES; i++) {
        char c = NetNameEntryField[i];
        if (c == 0 || c == '\r')
            break;
        out[i] = c;
    }
}

// Returns 0 once this node is set up as host, 1 otherwise. It expects freshly reset entity tables,
// which NetHostStart provides.
int NetHostInit(void)
{
    if (NetFlowFlags.client)
        return 1;
    if (NetFlowFlags.replayMode != 5) {
        if (NetKnownGameFindFree() < 0) {
            NetFlowFlags.networkGame = 0;
            return 1;
        }
        NetNode.gameId = 0;
    }
    NetNode.host = NetNode.own;
    MOBJ *player = SimObjectSlot(0);
    // Refuses when a client slot already tracks the player's object, so the host can't be entered
    // twice.
    if (NetSlotFindByObject(player) >= 0)
        return 1;
    char name[64];
    NetNameFieldTake(name, (int)sizeof name);
    int entry = NetEntityAllocate(0, &NetNode.own, name);
    int32_t id = entry >= 0 ? NetEntityIndexAt(entry)->id : -1;
    if (id < 0) {
        DebugTrap();
        NetLinkState = 8;
        NetFlowFlags.networkGame = 0;
        return 1;
    }
    NetHostEntityId = id;
    NetOwnSlotIndex = 0;
    int slot = NetClientSlotAllocate(id, 0, &NetNode.own, name);
    if (slot < 0)
        return 1;
    NetEntityOwnLocal(entry, player);
    // Raised in the game data itself, before the setup values are copied from it: 3 becomes 10, 25
    // stays.
    if (g_netGameData.regenerateDelay < NET_REGENERATE_DELAY_MIN)
        g_netGameData.regenerateDelay = NET_REGENERATE_DELAY_MIN;
    NetRestartDelay = g_netGameData.regenerateDelay;
    int32_t setup[NET_SETUP_VALUES];
    NetGameDataSetupGet(&g_netGameData, setup);
    // The setup goes into the slot first, since the vehicle check and the loadout are given only
    // the slot index.
    NetSetClientStats(slot, setup);
    NetCheckVehicleType(slot);
    NetApplyLoadout(slot);
    MissionHeader h;
    // The deck placement is tried only when the mission header is readable, its playerStart is -1
    // and the player object exists; otherwise the player stays where he is.
    if (MissionHeaderRead(MissionImage(), &h) && h.playerStart == -1 && player &&
        CarrierDeckPlaceOwnSpot(player) != DECK_PLACED) {
        SimLogLevel(0, "ERROR: Unable to initialize host on carrier: %i\n", (int)g_netGameData.vehicle);
        DebugTrap();
        NetLinkState = 8;
        NetFlowFlags.networkGame = 0;
        return 1;
    }
    NetEntityRegisterNetworkObjects();
    // Widened before the addition, so the sum can't wrap: at 5000 ms the first announcement is due
    // at 12000.
    NetNextAnnounceMs = (int64_t)SimClock.elapsedMs + NET_ANNOUNCE_DELAY_MS;
    return 0;
}

void NetHostStart(void)
{
    if (NetFlowFlags.hosting)
        return;
    NetFlowFlags.hosting = 1;
    GsInit();
    NetLinkState = 11;
    // Must come before NetHostInit; afterwards it would wipe the host's own new entity.
    NetEntityTablesReset();
    NetJoinHostBegin();
    if (NetHostInit() != 0) {
        NetFlowFlags.hosting = 0;
        return;
    }
    if (NetFlowFlags.replayMode == 5)
        NetSendPlaybackNotice();
}

void NetLeaveGame(void)
{
    // Dropped while the flags still tell this node's role. The channel stays open.
    NetDropEntity(SimObjectSlot(0));
    NetFlowFlags.hosting = 0;
    NetFlowFlags.client = 0;
}

// Written to a temporary file and renamed over the results, so a failed write never leaves a
// cut file in place of the last good one.
int NetWriteResults(void)
{
    static const char kName[] = "ZR3NET.RES";
    static const char kTemp[] = "ZR3NET.RES.tmp";
    SimLogLevel(1, "opening net results file %s\n", kName);
    int fd = PlFileOpen(kTemp, PL_OPEN_WRITE);
    if (fd < 0) {
        SimLogLevel(0, "net results file write open ERROR\n");
        return 0;
    }
    bool ok = PlFileWrite(fd, NetClientSlots, (int32_t)NET_RESULTS_BYTES) == (int32_t)NET_RESULTS_BYTES;
    // The close stands first in the expression so the file is closed even after a short write, and
    // a failing close counts as a failed write.
    ok = PlFileClose(fd) == 0 && ok;
    if (!ok || PlFileReplace(kTemp, kName) != 0) {
        PlFileDelete(kTemp);
        SimLogLevel(0, "net results file write open ERROR\n");
        return 0;
    }
    SimLogLevel(1, "closed net results write file\n");
    return 0;
}
int NetCountClients(void)
{
    int n = 0;
    for (const ClientSlot &s : NetClientSlots)
        if (s.flags & CLIENT_SLOT_IN_USE)
            n++;
    return n;
}
// Mind the sense: 0 means the type is in NetVehicleTypes, 1 that it is not.
int NetIsInvalidVehicleType(int type)
{
    for (int32_t v : NetVehicleTypes)
        if (v == type)
            return 0;
    return 1;
}
uint32_t NetTextLinesSent;
uint8_t ChatMode;
uint8_t NetRearmPermitted;
void NetPlayerRestartNotice(void) {}
