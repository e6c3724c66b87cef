// Periodic network tasks and status: the timers of the simulation frame, the host's slot-chunk
// broadcast and server-list service, the pause and resume messages, and the client's receive of
// a slot chunk. A chunk is taken only from the host, only with index 0 or 1 and a size that
// fits the datagram and the slot's bytes 24 to 403; pause and resume only from the host.
#include "net/netstatus.h"

#include <cstring>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/settingsrec.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "net/netchat.h"
#include "net/netdispatch.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netreport.h"
#include "net/netserverlist.h"
#include "net/netslots.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "sound/sound.h"

NetStatusRec NetStatus;

enum : int {
    STATUS_BYTES = 52,
    ENTRY_STATUS_BYTES = 57,
    RESET_BYTES = 480,
    INFO_BYTES = 52,
    STATS_BYTES = 120,
};

void NetStatusReset(void)
{
    memset(&NetStatus, 0, sizeof NetStatus);
}

// A platform-millisecond deadline that wraps with the clock: passed once now lies after it
// (`orAt`: or at it).
static bool TimerDue(uint32_t deadline, uint32_t now, bool orAt)
{
    int32_t d = (int32_t)(now - deadline);
    return orAt ? d >= 0 : d > 0;
}

static bool Paused(void) { return SimPaused != 0; }

static bool InGame(void) { return NetFlowFlags.hosting || NetFlowFlags.client; }

// ---- The periodic tasks ------------------------------------------------------------------------

void NetPeriodicTasks(void)
{
    NetStatusRec &s = NetStatus;
    uint32_t sent = NetStats.sent;
    uint32_t thisFrame = sent >= s.sentLastFrame ? sent - s.sentLastFrame : sent;  // the counters were cleared
    if (thisFrame > s.sentFrameHighest)
        s.sentFrameHighest = thisFrame;
    s.sentLastFrame = sent;

    if (!FlightRunning() || !NetFlowFlags.networkUp || NetNode.frameStateChanged)
        return;
    uint32_t now = SimClock.tickNow;
    int64_t elapsed = (int64_t)SimClock.elapsedMs;

    // The host is gone when nothing came from it for the silence time.
    if (!NetFlowFlags.hosting && NetHostSilenceDeadline != 0 && elapsed > NetHostSilenceDeadline &&
        NetFlowFlags.networkGame && g_simConfig.keepClientIfNoServer == 0)
        NetLinkState = 13;

    if (kNetEntityStatePulse) {
        if (!Paused() && TimerDue(s.nextPulse, now, false)) {
            s.nextPulse = now + NET_PULSE_MS;
            // One owned entity a pulse, in index order.
            int n = NetEntityCount();
            for (int tries = 0; tries < n; tries++) {
                if (s.pulseCursor >= n)
                    s.pulseCursor = 0;
                const NetEntityIndexEntry *e = NetEntityIndexAt(s.pulseCursor++);
                if (e && e->record->ownership == NET_OWN_LOCAL && e->record->object) {
                    NetObjectCheckRef(e->record->object);
                    break;
                }
            }
        }
    } else if (TimerDue(s.nextChecks, now, false)) {
        s.nextChecks = now + NET_CHECKS_MS;
        NetPeriodicChecks();
    }

    if (NetFlowFlags.hosting)
        NetHostAnnounceTick();

    if (TimerDue(s.nextPlayerInfo, now, true)) {
        s.nextPlayerInfo = now + NET_PLAYER_INFO_MS;
        NetSendPlayerInfo();
    }
    if (TimerDue(s.nextStatusReport, now, false)) {
        s.nextStatusReport = now + NET_STATUS_REPORT_MS;
        NetSendStatusReport();
    }
    NetSendPlayerRoster();
}

void NetPeriodicChecks(void)
{
    if (!NetFlowFlags.networkGame)
        return;
    NetCheckMaxDeaths();
    if (!Paused())
        NetRemoveSilentEntities();
    if (NetFlowFlags.hosting) {
        NetPlayerJoined();
        if (!Paused())
            NetCheckPlayerCount();
    }
    // One owned entity a pass: the next at or after the cursor, on from the index's start.
    int n = NetEntityCount();
    int at = -1;
    for (int k = 0; k < n && at < 0; k++) {
        int i = (NetStatus.checksCursor + k) % n;
        const NetEntityIndexEntry *e = NetEntityIndexAt(i);
        if (e && e->record->ownership == NET_OWN_LOCAL)
            at = i;
    }
    if (at < 0) {
        NetStatus.checksCursor = 0;
        return;
    }
    NetStatus.checksCursor = at + 1 < n ? at + 1 : 0;
    NetEntityRecord *r = NetEntityIndexAt(at)->record;
    // A player's entity alternates its statistics table and its object state; while paused
    // only the table goes out.
    if (r->player && (r->flags & NET_ENTITY_PASS_TOGGLE)) {
        NetSendStatsTable(at);
        r->flags &= ~(uint32_t)NET_ENTITY_PASS_TOGGLE;
        return;
    }
    if (Paused() || !r->object)
        return;
    NetSendObjectState(r->object);
    if (r->player)
        r->flags |= NET_ENTITY_PASS_TOGGLE;
}

void NetSendStatusReport(void)
{
    if (!NetFlowFlags.hosting)
        return;
    if (Paused())
        NetSendEntryStatus(ENTRY_CODE_PAUSE, 0);
    else
        NetSendStatus(0);
}

// The host's game announcement, the games list's ageing and the time-limit end every 2000 ms
// (the first 7000 ms after hosting starts); between passes, unless paused, one record-only
// mission object's state, so clients that joined long ago still follow them.
void NetHostAnnounceTick(void)
{
    if (!NetFlowFlags.hosting)
        return;
    int64_t now = (int64_t)SimClock.elapsedMs;
    if (now < NetNextAnnounceMs) {
        if (!Paused())
            NetMissionObjectSyncStep();
        return;
    }
    NetNextAnnounceMs = now + NET_ANNOUNCE_MS;
    NetSendGameAnnounce();
    NetAgeGameList();
    uint8_t end = g_netGameData.endCondition;
    if ((end == 1 || end == 3) && SimClock.realSeconds > NetTimeLimitEnd)
        NetLinkState = 14;
}

// ---- Status and entry status -----------------------------------------------------------------

void NetEntryStatusService(void)
{
    NetStatusRec &s = NetStatus;
    uint8_t paused = Paused() ? 1 : 0;
    if (!InGame()) {
        s.lastPaused = paused;
        return;
    }
    if (s.armed && paused != s.lastPaused) {
        if (paused)
            NetSendEntryStatus(ENTRY_CODE_PAUSE, 1);
        else
            NetSendStatus(1);
    }
    if (!paused)
        s.armed = 1;
    s.lastPaused = paused;
}

void NetSendStatus(int changed)
{
    uint8_t p[STATUS_BYTES];
    if (NetFlowFlags.hosting) {
        NetPacketBegin(p, sizeof p, (uint16_t)(NET_FLAG_HOST | (changed ? NET_FLAG_RELIABLE : 0)));
        memcpy(p + MSG_STATUS_SENDER_ADDR, &NetNode.own, sizeof NetNode.own);
        NetXmitAll(-1, NetMsgStatus, p, sizeof p, 1);
    } else if (NetFlowFlags.client) {
        NetPacketBegin(p, sizeof p, 0);
        memcpy(p + MSG_STATUS_SENDER_ADDR, &NetNode.own, sizeof NetNode.own);
        NetXmitTo(&NetNode.host, NetMsgStatus, p, sizeof p);
    }
}

// The entity id is the sender's own: the host's entity, or a client's own aircraft, which is
// the one a client's "leaving" may name at the host.
void NetSendEntryStatus(int code, int changed)
{
    uint8_t p[ENTRY_STATUS_BYTES];
    uint16_t flags = 0;
    if (NetFlowFlags.hosting && code == ENTRY_CODE_PAUSE)
        flags = (uint16_t)(NET_FLAG_HOST | (changed ? NET_FLAG_RELIABLE : 0));
    NetPacketBegin(p, sizeof p, flags);
    memcpy(p + MSG_ENTRY_HOST_ADDR, &NetNode.host, sizeof NetNode.host);
    int32_t id = NetFlowFlags.hosting ? NetHostEntityId : NetFlowFlags.clientId;
    NetStore32(p + MSG_ENTRY_ENTITY_ID, (uint32_t)id);
    p[MSG_ENTRY_CODE] = (uint8_t)code;
    if (NetFlowFlags.hosting)
        NetXmitAll(-1, NetMsgEntryStatus, p, sizeof p, 1);
    else if (NetFlowFlags.client)
        NetXmitTo(&NetNode.host, NetMsgEntryStatus, p, sizeof p);
}

static bool FromOwnHost(const NetInPacket *in) { return NetAddrEqual(&in->source, &NetNode.host) != 0; }

// Play stops as for a pause: the looping sounds and the music.
static void PauseFromHost(void)
{
    if (SimPaused != 1)
        SimLog(LOG_NET1, "Paused by the host\n");
    NetFlowFlags.entryStatus = 1;
    SimPaused = 1;
    SoundsStopLoops();
    MusicPause();
}

int NetRecvStatus(NetInPacket *in)
{
    if (NetFlowFlags.hosting || !FromOwnHost(in))
        return 0;
    NetFlowFlags.entryStatus = 0;
    bool wasPaused = SimPaused != 0;
    SimPaused = 0;
    // The host repeats its state every second: only a pause that ends resumes the music.
    if (wasPaused) {
        SimLog(LOG_NET1, "Resumed by the host\n");
        if (g_settingsRecord.soundMode != 0)
            MusicResume();
    }
    return 0;
}

// At the host: a client's "leaving" for its own aircraft removes it on every node.
static void HostRecvLeaving(NetInPacket *in, int32_t id)
{
    ClientSlot *slot = nullptr;
    int index = -1;
    if (NetFindClientById(id, &slot, &index) != 0 || index == NetOwnSlotIndex ||
        !NetAddrEqual(&slot->address, &in->source))
        return;
    DebugMsgInt(1, 0, "Client leaving the game: ", id);
    NetSendEntityRemove(id, 0);
}

// At a client, from its host with the host's entity id 1: the pause, the leaving notice and the
// refusals stop play as a pause does. Other hosts' leaving notices belong to the games list.
int NetRecvEntryStatus(NetInPacket *in)
{
    int32_t id = 0;
    uint8_t code = 0;
    NetInI32(in, MSG_ENTRY_ENTITY_ID, &id);
    NetInU8(in, MSG_ENTRY_CODE, &code);
    if (NetFlowFlags.hosting) {
        if (code == ENTRY_CODE_LEAVING && !in->fromReplay)
            HostRecvLeaving(in, id);
        return 0;
    }
    if (!FromOwnHost(in)) {
        // Another host leaving its game: its entry goes from the known-games list. Only the
        // entry whose address is the datagram's source, so no node can remove another's game.
        if (id == 1 && code == ENTRY_CODE_LEAVING && NetFlowFlags.networkGame)
            for (int i = 0; i < NET_KNOWN_GAMES; i++)
                if (NetKnownGames[i].state == KNOWN_GAME_LISTED && NetAddrEqual(&NetKnownGames[i].host, &in->source))
                    NetGameListRemove(i);
        return 0;
    }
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
    PauseFromHost();
    return 0;
}

// ---- Player info and the statistics table ------------------------------------------------------

void NetSendPlayerInfo(void)
{
    MOBJ *viewed = g_viewCore.viewedObject;
    int32_t id = viewed ? NetGetEntityId(viewed) : -1;
    if (id < 0)
        return;
    uint8_t p[INFO_BYTES];
    NetPacketBegin(p, sizeof p, 0);
    NetStore32(p + MSG_INFO_VIEWED_ID, (uint32_t)id);
    NetStore16(p + MSG_INFO_VIEW_MODE, (uint16_t)CameraSelectors.outsideView);
    NetStore32(p + MSG_INFO_POINT, (uint32_t)g_viewCore.eyeEwOffset);
    NetStore32(p + MSG_INFO_POINT + 4, (uint32_t)g_viewCore.eyeAltitude);
    NetStore32(p + MSG_INFO_POINT + 8, (uint32_t)g_viewCore.eyeNsOffset);
    p[MSG_INFO_POINT_BYTES] = g_viewCore.eyeEwZone;
    p[MSG_INFO_POINT_BYTES + 1] = g_viewCore.eyeNsZone;
    NetXmitAll(-1, NetMsgPlayerInfo, p, sizeof p, 1);
}

void NetSendStatsTable(int entry)
{
    const NetEntityIndexEntry *e = NetEntityIndexAt(entry);
    ClientSlot *slot = nullptr;
    if (!e || NetFindClientById(e->id, &slot, nullptr) != 0)
        return;
    uint8_t p[STATS_BYTES];
    NetPacketBegin(p, sizeof p, 0);
    memcpy(p + MSG_STATS_HOST_ADDR, &NetNode.host, sizeof NetNode.host);
    memcpy(p + MSG_STATS_SENDER_ADDR, &NetNode.own, sizeof NetNode.own);
    memcpy(p + MSG_STATS_NAME, slot->name, sizeof slot->name);
    NetStore32(p + MSG_STATS_SIDE, (slot->flags & CLIENT_SLOT_SIDE) ? 1u : 0u);
    NetXmitAll(-1, NetMsgStatsTable, p, sizeof p, 1);
}

// ---- The host's frame service and the slot mirrors -------------------------------------------

static int CountUsedSlots(void)
{
    int n = 0;
    for (const ClientSlot &s : NetClientSlots)
        if (s.flags & CLIENT_SLOT_IN_USE)
            n++;
    return n;
}

static int ChunkSize(int chunk)
{
    int size = NET_SLOT_MIRROR_BYTES - chunk * MSG_RESET_BLOCK_BYTES;
    return size > MSG_RESET_BLOCK_BYTES ? MSG_RESET_BLOCK_BYTES : size;
}

void NetSendDataBlock(int slot, int chunk)
{
    if (slot < 0 || slot >= NET_CLIENT_SLOTS || chunk < 0 || chunk > 1) {
        DebugTrap();
        return;
    }
    const ClientSlot &s = NetClientSlots[slot];
    int size = ChunkSize(chunk);
    uint8_t p[RESET_BYTES];
    NetPacketBegin(p, sizeof p, 0);
    memcpy(p + MSG_RESET_SENDER_ADDR, &NetNode.own, sizeof NetNode.own);
    NetStore32(p + MSG_RESET_ENTITY_ID, (uint32_t)s.entityId);
    NetStore32(p + MSG_RESET_SUBKIND, RESET_SUB_CHUNK);
    NetStore16(p + MSG_RESET_BLOCK_INDEX, (uint16_t)chunk);
    NetStore32(p + MSG_RESET_BLOCK_SIZE, (uint32_t)size);
    memcpy(p + MSG_RESET_DATA, reinterpret_cast<const uint8_t *>(&s) + NET_SLOT_MIRROR_FROM + chunk * MSG_RESET_BLOCK_BYTES,
           (size_t)size);
    NetXmitAll(-1, NetMsgReset, p, sizeof p, 1);
    NetStatus.chunksSent++;
}

static int NextUsedSlot(int from)
{
    for (int i = from < 0 ? 0 : from; i < NET_CLIENT_SLOTS; i++)
        if (NetClientSlots[i].flags & CLIENT_SLOT_IN_USE)
            return i;
    return -1;
}

// Host, while a flight runs: one chunk a run, each used slot's two chunks in turn, a round of
// all used slots in about 30 seconds (at least a second a run); nothing with fewer than two.
static void SlotChunkService(void)
{
    NetStatusRec &s = NetStatus;
    int32_t now = SimClock.simTimeMs;
    if (now < s.nextChunk)
        return;
    int slot = s.chunkCursor > 0 ? NextUsedSlot(s.chunkCursor) : -1;
    if (slot < 0) {  // a new round
        s.chunkCursor = 0;
        s.usedSlots = CountUsedSlots();
        if (s.usedSlots < 2)
            return;
        slot = NextUsedSlot(0);
    }
    s.chunkInterval = NET_CHUNK_ROUND_MS / s.usedSlots;
    if (s.chunkInterval < NET_CHUNK_MIN_MS)
        s.chunkInterval = NET_CHUNK_MIN_MS;
    int64_t next = (int64_t)now + s.chunkInterval;
    s.nextChunk = next > INT32_MAX ? INT32_MAX : (int32_t)next;
    NetEntityRecord *r = NetEntityRecordById(NetClientSlots[slot].entityId);
    int chunk = r ? r->chunkIndex : 0;
    if (chunk > 1) {
        DebugTrap();
        chunk = 0;
    }
    NetSendDataBlock(slot, chunk);
    if (r)
        r->chunkIndex = (uint8_t)(chunk == 0 ? 1 : 0);
    // After a slot's second chunk the cursor moves on; past the table's end a new round starts.
    if (!r || chunk == 1)
        s.chunkCursor = slot + 1 < NET_CLIENT_SLOTS ? slot + 1 : 0;
    else
        s.chunkCursor = slot;
}

void NetHostFrameService(void)
{
    NetStatusRec &s = NetStatus;
    int64_t elapsed = (int64_t)SimClock.elapsedMs;
    if (NetFlowFlags.networkGame && elapsed >= s.nextServerList) {
        s.nextServerList = elapsed + NET_SERVER_LIST_MS;
        GsProcess();
    }
    if (NetFlowFlags.hosting && NetFlowFlags.networkUp && FlightRunning())
        SlotChunkService();
}

int NetRecvSlotChunk(NetInPacket *in)
{
    if (NetFlowFlags.hosting || !NetFlowFlags.networkGame || !FromOwnHost(in)) {
        NetStatus.chunksDropped++;
        return 0;
    }
    int32_t id = 0;
    uint16_t chunk = 0;
    uint32_t size = 0;
    NetInI32(in, MSG_RESET_ENTITY_ID, &id);
    NetInU16(in, MSG_RESET_BLOCK_INDEX, &chunk);
    NetInU32(in, MSG_RESET_BLOCK_SIZE, &size);
    // The copy stays inside the slot's bytes 24 to 403 and inside the datagram.
    if (chunk > 1 || size > (uint32_t)ChunkSize(chunk) || (uint64_t)MSG_RESET_DATA + size > (uint64_t)in->length) {
        DebugTrap();
        NetStatus.chunksDropped++;
        return 0;
    }
    ClientSlot *slot = nullptr;
    if (NetFindClientById(id, &slot, nullptr) != 0) {
        DebugMsg(1, 0, "WARNING: No player stat entity\n");
        NetStatus.chunksDropped++;
        return 0;
    }
    uint8_t *at = reinterpret_cast<uint8_t *>(slot) + NET_SLOT_MIRROR_FROM + chunk * MSG_RESET_BLOCK_BYTES;
    const uint8_t *from = in->bytes + MSG_RESET_DATA;
    if (memcmp(at, from, size) != 0) {
        memcpy(at, from, size);
        DebugMsgInt(1, 0, "Warning: player stat discrepancy: Id = ", id);
        NetStatus.chunksTaken++;
    }
    return 0;
}
