// Replay recording and playback. A host or a single-player node records the packets it sends
// (those with the record flag) behind a header, the game data and the mission image in one
// block of memory, and saves it as "ZRRUN.DAT"; played back, the file's game data and mission
// take the place of the mission file and its packets are fed to the node's own dispatcher at
// their time stamps and sent on to the players. Every size and offset of a file is checked
// before a byte of it is used, and every recorded packet before it is fed.
#include "net/netreplay.h"

#include <cstring>

#include "cockpit/keycommand.h"
#include "cockpit/optionpages.h"
#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "mission/missionimage.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "render/lighting.h"
#include "sim/mobj.h"
#include "sound/sound.h"
#include "sound/tones.h"
#include "world/worlddata.h"

// Keeps a replay in one block addressed by offsets from its start: recording appends at
// ReplayMemory.write, playback walks from read to end. NetFlowFlags.replayMode decides which half
// acts, so the functions here test it first or set it last. ReplayAllocMemory has to succeed
// before either half can work. Recording then runs ReplayStartRecord, ReplayRecordPacket,
// ReplayEndMarkWrite and ReplaySave; playback runs ReplayLoad, which checks the file and starts,
// then ReplayFeedNext for one packet a call. Messages from outside leave their wishes in
// ReplayRequests, and ReplayApplyRequests carries them out.
ReplayViewpointRec ReplayViewpoint;
// The closing -1 is endMarkAt, meaning no end mark; 0 would be a valid offset.
ReplayMemoryRec ReplayMemory = {nullptr, 0, 0, 0, 0, 0, 0, -1};
ReplayRequestsRec ReplayRequests;
// Whatever is put here must return memory that MemFreeAndNull can release, since ReplayFreeMemory
// hands the block to it.
void *(*ReplayAllocFn)(size_t size) = MemAlloc;
const char ReplayFileName[] = "ZRRUN.DAT";

// The world state goes into the recording once a simulation second.
static int32_t s_worldStateSecond = -1;

// Rounds up to a multiple of four: 61 gives 64, and 64 stays 64.
static uint32_t Round4(uint32_t n) { return (n + 3u) & ~3u; }
static uint32_t Get32(const uint8_t *p) { return NetLoad32(p); }

// Returns a reference, so an assignment to Mode() changes the shared flag itself.
static uint8_t &Mode(void) { return NetFlowFlags.replayMode; }

// ---- Memory --------------------------------------------------------------------------------

int ReplayAllocMemory(void)
{
    ReplayMemoryRec &m = ReplayMemory;
    // A block already held counts as success and keeps its contents and offsets.
    if (m.block) return 0;
    // Tries the largest size first and settles for the first one granted. The size is unsigned, so
    // the minimum must not be smaller than one step, or the subtraction could wrap round.
    for (uint32_t size = REPLAY_MEMORY_BYTES; size >= REPLAY_MEMORY_MIN; size -= REPLAY_MEMORY_STEP) {
        SimLogLevel(1, "attempting to allocate playback memory size = %u\n", size);
        uint8_t *p = static_cast<uint8_t *>(ReplayAllocFn(size));
        if (!p) continue;
        std::memset(p, 0, size);
        m = ReplayMemoryRec{p, size, 0, 0, 0, 0, 0, -1};
        SimLogLevel(1, "successful allocation size = %u\n", size);
        return 0;
    }
    DebugMsg(0, 0, "insufficient playback memory\n");
    return 1;
}

void ReplayFreeMemory(void)
{
    ReplayMemoryRec &m = ReplayMemory;
    if (!m.block) return;
    MemFreeAndNull(&m.block);
    // The size goes back to 0 with the block, and CheckReplay relies on that to refuse a file when
    // there is no memory.
    m = ReplayMemoryRec{nullptr, 0, 0, 0, 0, 0, 0, -1};
    DebugMsg(1, 0, "Freed playback memory\n");
}

void ReplayPointersClear(void)
{
    // Only the offsets are reset; the block, its bytes and the loaded flag stay. With read and end
    // both 0, a playback still running finishes at its next ReplayFeedNext.
    ReplayMemory.write = 0;
    ReplayMemory.read = 0;
    ReplayMemory.end = 0;
    ReplayMemory.endMarkAt = -1;
}

// ---- Recording -----------------------------------------------------------------------------

int ReplayStartRecord(void)
{
    ReplayMemoryRec &m = ReplayMemory;
    if (!m.block) return 1;
    MissionImageRef img = MissionImage();
    // Packets start on a four-byte step after the image: an image of 1001 bytes takes 1004, so the
    // first packet lies at REPLAY_IMAGE_AT + 1004. CheckReplay works out the same offset and
    // refuses a file that differs.
    uint64_t first = (uint64_t)REPLAY_IMAGE_AT + Round4(img.size);
    // The image and one packet at least must fit.
    if (first + NET_MAX_PACKET > m.size) {
        SimLogLevel(0, "ERROR: no room to record a mission image of %u bytes\n", img.size);
        return 1;
    }
    std::memset(m.block, 0, REPLAY_HEADER_BYTES);
    uint8_t *h = m.block;
    NetStore32(h + RH_CLIENT, NetFlowFlags.client ? 1u : 0u);
    // Provisional: ReplayRecordPacket raises it with each packet and ReplayWriteFile sets the
    // final value, together with the version and the game id that are not filled in here.
    NetStore32(h + RH_TOTAL, REPLAY_HEADER_BYTES);
    NetStore32(h + RH_DATA_AT, REPLAY_GAME_DATA_AT);
    NetStore32(h + RH_DATA_SIZE, REPLAY_GAME_DATA_BYTES);
    NetStore32(h + RH_IMAGE_AT, REPLAY_IMAGE_AT);
    NetStore32(h + RH_IMAGE_SIZE, img.size);
    NetStore32(h + RH_FIRST_PACKET, (uint32_t)first);
    NetStore32(h + RH_START_TIME, 0);
    std::memcpy(h + REPLAY_GAME_DATA_AT, &g_netGameData, REPLAY_GAME_DATA_BYTES);
    if (img.size) std::memcpy(h + REPLAY_IMAGE_AT, img.data, img.size);
    // Clears the padding of up to three bytes after the image, so nothing left from an earlier use
    // of the block reaches the file.
    std::memset(h + REPLAY_IMAGE_AT + img.size, 0, (size_t)(first - REPLAY_IMAGE_AT - img.size));
    m.write = (uint32_t)first;
    m.read = m.end = 0;
    m.loaded = 0;
    m.endMarkAt = -1;
    // Stamps count from this moment, as ReplayStartPlayback also restarts them, so a packet's
    // stamp means the same distance from the start on both sides.
    SimClock.stampBaseMs = SimClock.simTimeMs;
    SimClock.stampMs = 0;
    SimClock.stamp60ths = 0;
    SimClock.tenthCount = 0;
    ReplayRequests = ReplayRequestsRec{};
    ReplayViewpoint = ReplayViewpointRec{};
    // No second matches -1, so a world state is recorded at the first chance in flight, even in
    // second 0.
    s_worldStateSecond = -1;
    Mode() = REPLAY_RECORDING;
    return 0;
}

static void StopRecording(void)
{
    // The recorded bytes stay in the block, and ReplaySave accepts this mode as well as a running
    // recording. The message appears once for each allocated block, as lengthWarned is cleared
    // with the allocation.
    Mode() = REPLAY_STOPPED;
    if (!ReplayMemory.lengthWarned) {
        ReplayMemory.lengthWarned = 1;
        DebugMsg(0, 0, "Hit end of playback memory\n");
    }
}

void ReplayRecordPacket(const uint8_t *packet, int length)
{
    ReplayMemoryRec &m = ReplayMemory;
    if (Mode() != REPLAY_RECORDING || NetFlowFlags.client || !m.block || !packet) return;
    if (length < NET_HEADER_BYTES || length > NET_MAX_PACKET) {
        DebugTrap();
        StopRecording();
        return;
    }
    // Bytes 12 and 13 hold the packet's flags; a packet without the record flag is passed over and
    // recording goes on.
    if (!(NetLoad16(packet + 12) & NET_FLAG_RECORD)) return;
    int id = packet[15];
    if (id < NET_MSG_FIRST || id > NET_MSG_LAST) {
        DebugTrap();
        Mode() = REPLAY_STOPPED;
        return;
    }
    // A packet of 61 bytes takes 64, the last three zeroed. ReplayFeedNext finds the next packet
    // by rounding the length stored at byte 4, so that field has to agree with the length passed
    // in.
    uint32_t room = Round4((uint32_t)length);
    if ((uint64_t)m.write + room > m.size) {  // what was recorded stays
        StopRecording();
        return;
    }
    std::memcpy(m.block + m.write, packet, (size_t)length);
    std::memset(m.block + m.write + length, 0, room - (uint32_t)length);
    m.write += room;
    m.endMarkAt = -1;  // a packet after the end mark takes its place
    NetStore32(m.block + RH_TOTAL, m.write);
}

int ReplayEndMarkWrite(void)
{
    ReplayMemoryRec &m = ReplayMemory;
    if (Mode() != REPLAY_RECORDING || !m.block) return 0;
    // Returns 0 when nothing was written, either for lack of room or because no recording is
    // running.
    if ((uint64_t)m.write + REPLAY_END_MARK_ROOM > m.size) return 0;
    uint8_t *p = m.block + m.write;
    p[0] = 0xFF;
    p[1] = 0xFF;
    p[2] = 0xFC;
    p[3] = 0;
    // The write offset is not moved past the mark, so the mark counts only while endMarkAt still
    // equals write. ReplayWriteFile tests exactly that before adding the mark to the size.
    m.endMarkAt = m.write;
    return 1;
}

// The world state of this node into the recording: the time of day, the weather and the
// viewed object's altitudes. It is never sent: no node takes it from the network.
static void RecordWorldState(void)
{
    uint8_t p[68];
    NetPacketBegin(p, sizeof p, NET_FLAG_RECORD);
    const MOBJ *viewed = g_viewCore.viewedObject;
    // Only the low 24 bits of the reference are kept; 0 stands for no viewed object.
    NetStore32(p + MSG_WORLD_VIEWED_ID, viewed ? (viewed->networkReference & 0xFFFFFFu) : 0u);
    // The order here is the format: NetRecvWorldState reads the same six words back by index, and
    // the five halves below likewise. A change on one side needs the same change on the other.
    const int32_t words[6] = {
        SimClock.timeOfDaySeconds,
        viewed ? viewed->altitude : 0,
        viewed ? viewed->heightAboveGround : 0,
        WeatherSettings.windDirection,
        WeatherSettings.windSpeed,
        WeatherSettings.visibility,
    };
    for (int i = 0; i < 6; i++) NetStore32(p + MSG_WORLD_WORDS + 4 * i, (uint32_t)words[i]);
    p[MSG_WORLD_BYTES] = FastTimeOfDayMode;
    p[MSG_WORLD_BYTES + 1] = (uint8_t)WeatherSettings.gusts;
    const uint16_t halves[5] = {WeatherSettings.highCover, WeatherSettings.middleCover, WeatherSettings.lowCover,
                                WeatherSettings.lowLayer, WeatherSettings.middleLayer};
    for (int i = 0; i < 5; i++) NetStore16(p + MSG_WORLD_HALVES + 2 * i, halves[i]);
    p[MSG_WORLD_STATE_BYTES] = (uint8_t)WeatherSettings.highLayer;
    // ReplayFeedNext holds the packet back until the playback clock reaches this stamp.
    NetStore32(p + 16, (uint32_t)SimClock.stamp60ths);
    p[6] = NET_PROTOCOL_VERSION;
    p[7] = NET_HEADER_MARK;
    p[14] = NetNode.gameId;
    p[15] = NetMsgWorldState;
    NetStore16(p + 4, (uint16_t)sizeof p);
    // Written last, because the checksum is taken over the packet with its other fields already in
    // place.
    NetStore32(p + 0, NetChecksum(p, (int)sizeof p));
    ReplayRecordPacket(p, (int)sizeof p);
}

// ---- The file ------------------------------------------------------------------------------

void ReplaySave(void)
{
    if (!ReplayMemory.block) return;
    if (Mode() != REPLAY_RECORDING && Mode() != REPLAY_STOPPED) return;
    // Switched off before the write, so nothing more is appended to the block. It stays off
    // whatever the write returns, and a second call does nothing.
    Mode() = REPLAY_OFF;
    ReplayWriteFile(ReplayFileName);
}

int ReplayWriteFile(const char *name)
{
    ReplayMemoryRec &m = ReplayMemory;
    ToneCue14();
    DebugMsg(1, 0, "opening replay file to write\n");
    // The write offset is 0 until ReplayStartRecord has laid out the block, so there is nothing to
    // save before that.
    if (!m.block || m.write < REPLAY_HEADER_BYTES) return 1;
    uint32_t total = m.write;
    if (m.endMarkAt == (int64_t)m.write) total += REPLAY_END_MARK_BYTES;
    NetStore32(m.block + RH_VERSION, REPLAY_VERSION);
    NetStore32(m.block + RH_TOTAL, total);
    m.block[RH_GAME_ID] = NetNode.gameId;
    DebugMsg(1, 0, "writing out playback file\n");
    // Through a temporary file: a failed write keeps the last good replay.
    if (FileSave(name, m.block, (int32_t)total) != 0) return 1;
    DebugMsg(1, 0, "closing replay write file\n");
    return 0;
}

static int Refuse(const char *name, const char *why)
{
    // Returns the failure value itself, so a check can log and leave in one statement.
    SimLogLevel(0, "ERROR: replay file %s refused: %s\n", name, why);
    return 1;
}

// The header against the file's length and the memory: every block at its place, the packets
// between the first packet offset and the total size each 20 to 480 bytes long and whole.
static int CheckReplay(const char *name, const uint8_t *h, uint32_t fileLength, uint32_t memory)
{
    uint32_t total = Get32(h + RH_TOTAL), imageSize = Get32(h + RH_IMAGE_SIZE);
    if (Get32(h + RH_VERSION) != REPLAY_VERSION) return Refuse(name, "not version 5");
    // The lower bound has to come before the image check, whose total - REPLAY_IMAGE_AT is
    // unsigned and would wrap for a smaller total.
    if (total < REPLAY_IMAGE_AT || total > fileLength) return Refuse(name, "total size past the file");
    if (Get32(h + RH_DATA_AT) != REPLAY_GAME_DATA_AT || Get32(h + RH_DATA_SIZE) != REPLAY_GAME_DATA_BYTES)
        return Refuse(name, "game data out of place");
    if (Get32(h + RH_IMAGE_AT) != REPLAY_IMAGE_AT) return Refuse(name, "mission image out of place");
    if (imageSize < MHDR_BYTES || imageSize > MISSION_IMAGE_MAX_BYTES || imageSize > total - REPLAY_IMAGE_AT)
        return Refuse(name, "mission image size past the total size");
    uint64_t first = (uint64_t)REPLAY_IMAGE_AT + Round4(imageSize);
    if (Get32(h + RH_FIRST_PACKET) != first || first > total) return Refuse(name, "first packet out of place");
    // Without a block the memory size is 0 and every total is refused here, which keeps
    // ReplayReadFile from reading into a null block.
    if (total >= memory) {
        DebugMsg(0, 0, "insufficient memory for playback\n");
        return 1;
    }
    return 0;
}

static int CheckPackets(const char *name, const uint8_t *block, uint32_t first, uint32_t total)
{
    // The offset never passes the total, so total - at cannot wrap. A file with no packets passes,
    // and its playback ends at the first feed.
    for (uint32_t at = first; at < total;) {
        // Accepted only as the very last bytes of the file; the same bytes earlier are checked as
        // a packet.
        if (total - at == REPLAY_END_MARK_BYTES && block[at] == 0xFF && block[at + 1] == 0xFF && block[at + 2] == 0xFC)
            return 0;
        if (total - at < NET_HEADER_BYTES) return Refuse(name, "truncated packet");
        uint32_t length = NetLoad16(block + at + 4);
        if (length < NET_HEADER_BYTES || length > NET_MAX_PACKET) return Refuse(name, "packet length out of range");
        if (length > total - at) return Refuse(name, "truncated packet");
        // The last packet may lack its padding: with 61 bytes left and a length of 61, the step is
        // 61 rather than 64 and the walk ends exactly at the total.
        at += Round4(length) < total - at ? Round4(length) : total - at;
    }
    return 0;
}

int ReplayReadFile(const char *name)
{
    ReplayMemoryRec &m = ReplayMemory;
    DebugMsg(1, 0, "opening replay file to read\n");
    int fd = FileOpenRead(name);
    if (fd < 0) {
        DebugMsg(0, 0, "file read open error\n");
        return 1;
    }
    int result = 1;
    DebugMsg(1, 0, "reading playback file header\n");
    uint8_t header[REPLAY_HEADER_BYTES];
    int32_t length = FileLength(fd);
    // The header is read on its own first, so its sizes are checked before the block is
    // overwritten. The signed comparison also turns away a negative length.
    if (length < (int32_t)REPLAY_HEADER_BYTES || FileRead(fd, header, REPLAY_HEADER_BYTES) != (int32_t)REPLAY_HEADER_BYTES) {
        Refuse(name, "shorter than its header");
    } else if (CheckReplay(name, header, (uint32_t)length, m.size) == 0) {
        uint32_t total = Get32(header + RH_TOTAL);
        DebugMsg(1, 0, "reading in the playback file\n");
        if (FileSeek(fd, 0) != 0 || FileRead(fd, m.block, (int32_t)total) != (int32_t)total) {
            Refuse(name, "read short");
        } else if (std::memcmp(m.block, header, REPLAY_HEADER_BYTES) != 0) {
            Refuse(name, "changed while read");
        } else if (CheckPackets(name, m.block, Get32(header + RH_FIRST_PACKET), total) == 0) {
            DebugMsg(1, 0, "Playback data loaded\n");
            result = 0;
        }
        if (result != 0) std::memset(m.block, 0, REPLAY_HEADER_BYTES);  // nothing half-taken stays
    }
    FileClose(fd);
    DebugMsg(1, 0, "closed replay read file\n");
    return result;
}

int ReplayLoad(void)
{
    ReplayMemoryRec &m = ReplayMemory;
    if (!m.block) {
        SimLogLevel(0, "ERROR: no playback memory for %s\n", ReplayFileName);
        m.loaded = 0;
        return 1;
    }
    // The file is read over whatever the block held, so a recording not yet saved is lost here,
    // even if the file is then refused.
    m.loaded = ReplayReadFile(ReplayFileName) == 0 ? 1 : 0;
    if (!m.loaded) return 1;
    return ReplayStartPlayback();
}

// The recorded image in a block of its own size, or of the loaded block's when that is larger,
// so the mission file still fits the next normal load.
static int TakeRecordedImage(const uint8_t *image, uint32_t size)
{
    WorldDataFilesRec &f = WorldDataFiles;
    uint32_t room = size;
    // With 5000 bytes loaded and a recorded image of 3000, the new block has 5000 and its last
    // 2000 are zero.
    if (f.missionData && f.missionDataSize > 0 && (uint32_t)f.missionDataSize > room) room = (uint32_t)f.missionDataSize;
    uint8_t *block = static_cast<uint8_t *>(MemAlloc(room));
    // The old mission data is released only after this point, so a failed allocation leaves it in
    // use.
    if (!block) return 1;
    std::memset(block, 0, room);
    std::memcpy(block, image, size);
    if (f.missionData) MemFreeAndNull(&f.missionData);
    f.missionData = block;
    f.missionDataSize = (int32_t)room;
    // Points past the whole block, zeroed tail included, not past the recorded image.
    f.missionDataEnd = block + room;
    return 0;
}

int ReplayStartPlayback(void)
{
    ReplayMemoryRec &m = ReplayMemory;
    if (!m.loaded || !m.block) return 1;
    const uint8_t *h = m.block;
    if (Get32(h + RH_DATA_SIZE) != REPLAY_GAME_DATA_BYTES) return 1;
    // The last step that can fail, placed before the game data, the game id and the mode are
    // changed.
    if (TakeRecordedImage(h + REPLAY_IMAGE_AT, Get32(h + RH_IMAGE_SIZE)) != 0) return 1;
    std::memcpy(&g_netGameData, h + REPLAY_GAME_DATA_AT, REPLAY_GAME_DATA_BYTES);
    m.read = Get32(h + RH_FIRST_PACKET);
    m.end = Get32(h + RH_TOTAL);
    NetNode.gameId = h[RH_GAME_ID];
    Mode() = REPLAY_PLAYING;
    // ReplayStartRecord stores 0 here, so for its recordings the stamp base is the current
    // simulation time and the tenth count starts at 0.
    int32_t start = (int32_t)Get32(h + RH_START_TIME);
    SimClock.stampBaseMs = start + SimClock.simTimeMs;
    SimClock.stampMs = 0;
    SimClock.stamp60ths = 0;
    SimClock.tenthCount = start / 6;
    ReplayRequests = ReplayRequestsRec{};
    // Playback begins paused; NetRecvSimControl lifts the pause on a resume, start or stop-later
    // request.
    SimPaused = 1;
    return 0;
}

void ReplayModeOff(void)
{
    Mode() = REPLAY_OFF;
    // Drops the recorded altitudes too, so they do not outlast the replay. The memory block stays
    // allocated.
    ReplayViewpoint = ReplayViewpointRec{};
}

void ReplayPlaybackFinished(void)
{
    // In this mode ReplayFeedNext returns at once and NetRecvSimControl no longer lifts the pause.
    Mode() = REPLAY_FINISHED;
    SimPaused = 1;
    SoundsStopAll();
}

uint32_t ReplayProtocolValue(void)
{
    // While a replay plays, the value comes from its header, which CheckReplay has already
    // required to be REPLAY_VERSION.
    if (Mode() == REPLAY_PLAYING && ReplayMemory.block) return Get32(ReplayMemory.block + RH_VERSION);
    return NET_PROTOCOL_VERSION;
}

// ---- The receive loop's side ---------------------------------------------------------------

void ReplayApplyRequests(void)
{
    ReplayRequestsRec &r = ReplayRequests;
    // The request is cleared once acted on, so it takes effect a single time.
    if (r.start) {
        Mode() = REPLAY_REQUESTED;
        NetLinkState = 17;
        r.start = 0;
    }
    // The test is "at or past", as the clock may step over the exact tenth: a stop at 300 still
    // works if the next call comes at 302.
    if ((Mode() == REPLAY_PLAYING || Mode() == REPLAY_FINISHED) && r.stop && SimClock.tenthCount >= r.stopAt) {
        if (Mode() == REPLAY_PLAYING) SimPaused = 1;
        SoundsStopAll();
        r.stop = 0;
    }
    // NetRecvWorldState sets the flag again with each recorded world state, so it has to be
    // dropped once playback is over.
    if (Mode() != REPLAY_PLAYING && Mode() != REPLAY_FINISHED) ReplayViewpoint.active = 0;
    // Compared for a difference rather than an increase, so a clock that was set back is recorded
    // as well.
    if (Mode() == REPLAY_RECORDING && FlightActive && SimClock.simSeconds != s_worldStateSecond) {
        s_worldStateSecond = SimClock.simSeconds;
        RecordWorldState();
    }
}

int ReplayFeedNext(uint8_t *buffer, int *length)
{
    ReplayMemoryRec &m = ReplayMemory;
    if (Mode() != REPLAY_PLAYING || !m.block || !buffer || !length) return 0;
    // Bounds the walk by the block itself, even if the end offset were larger.
    uint32_t end = m.end < m.size ? m.end : m.size;
    if (m.read >= end) {
        ReplayPlaybackFinished();
        return 0;
    }
    const uint8_t *p = m.block + m.read;
    uint32_t left = end - m.read;
    // Tested before the length, because a mark has no length field at byte 4 to read.
    if (left >= 3 && p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFC) {  // Esc ended the recorded flight here
        m.read = end;
        ReplayPlaybackFinished();
        return 0;
    }
    uint32_t n = left >= NET_HEADER_BYTES ? NetLoad16(p + 4) : 0;
    // Too few bytes for a header give n = 0 and end up here as well. Moving read to the end keeps
    // the same packet from being tried again.
    if (n < NET_HEADER_BYTES || n > NET_MAX_PACKET || n > left) {
        DebugTrap();
        DebugMsg(0, 0, "ERROR: Recorded message too big\n");
        ErrorLevelAtLeast2();
        m.read = end;
        ReplayPlaybackFinished();
        return 0;
    }
    // The read offset stays, so the same packet is tried at the next call: a stamp of 120 waits
    // while the clock shows 119 and is fed at 120. Later packets wait behind it, whatever their
    // stamps.
    if ((int32_t)NetLoad32(p + 16) > SimClock.stamp60ths) return 0;  // not due yet
    // The caller's buffer must hold NET_MAX_PACKET bytes, since its size is not passed in.
    std::memcpy(buffer, p, n);
    m.read += Round4(n) < left ? Round4(n) : left;
    int id = buffer[15];
    NetXmitAll(-1, id, buffer, (int)n, 1);  // the players see the recorded game too
    *length = (int)n;
    return 1;
}

// ---- Messages ------------------------------------------------------------------------------

void NetSendPlaybackNotice(void)
{
    uint8_t p[60];
    NetPacketBegin(p, sizeof p, 0xC000);
    std::memcpy(p + MSG_PLAYBACK_HOST_ADDR, &NetNode.own, sizeof NetNode.own);
    // NetRecvPlaybackNotice acts on the value 1 alone.
    NetStore32(p + MSG_PLAYBACK_VALUE, 1);
    NetXmitAll(-1, NetMsgPlaybackNotice, p, (int)sizeof p, 0);
}

int NetRecvPlaybackNotice(NetInPacket *in)
{
    uint32_t value = 0;
    if (NetInU32(in, MSG_PLAYBACK_VALUE, &value) != 0) return 0;
    if (value == 1) NetLinkState = 17;
    return 0;
}

int NetRecvSimControl(NetInPacket *in)
{
    if (NetFlowFlags.client) return 0;  // a host's or a single-player node's replay only
    uint32_t bits = 0;
    int32_t first = 0, second = 0;
    NetInU32(in, MSG_SIMCTL_BITS, &bits);
    NetInI32(in, MSG_SIMCTL_FIRST, &first);
    NetInI32(in, MSG_SIMCTL_SECOND, &second);
    ReplayRequestsRec &r = ReplayRequests;
    const int32_t clock = SimClock.tenthCount;
    bool unpause = false;
    // Pause and resume are compared as whole values, so they count only when no other bit is set.
    if (bits == SIMCTL_PAUSE) {
        SimPaused = 1;
        SoundsStopAll();
        return 0;
    }
    if (bits == SIMCTL_RESUME) {
        unpause = true;
    } else {
        uint32_t start = bits & (SIMCTL_START_AT | SIMCTL_START_IN);
        // With both start bits set neither comparison holds and the start is ignored; the stop
        // bits below work the same way.
        if (start == SIMCTL_START_AT || start == SIMCTL_START_IN) {
            r.start = 1;
            // The relative form adds the current tenth count: 50 at a clock of 200 gives 250.
            r.startAt = start == SIMCTL_START_AT ? first : first + clock;
            unpause = true;
        }
        uint32_t stop = bits & (SIMCTL_STOP_AT | SIMCTL_STOP_IN);
        if (stop == SIMCTL_STOP_AT) {
            r.stop = 1;
            // A stop time already reached, say 100 at a clock of 250, becomes 250 and is met at
            // the next ReplayApplyRequests, without lifting a pause. With a start pending the time
            // is kept as given.
            if (!r.start && second <= clock) {
                r.stopAt = clock;  // at once
            } else {
                r.stopAt = second;
                unpause = true;
            }
        } else if (stop == SIMCTL_STOP_IN) {
            r.stop = 1;
            r.stopAt = second + clock;
            unpause = true;
        }
    }
    if (unpause && Mode() == REPLAY_PLAYING) SimPaused = 0;
    return 0;
}

int NetRecvWorldState(NetInPacket *in)
{
    if (!in || !in->fromReplay) return 0;  // the recording's only; never the network's
    int32_t w[6] = {};
    for (int i = 0; i < 6; i++) NetInI32(in, MSG_WORLD_WORDS + 4 * i, &w[i]);
    uint8_t fast = 0, gusts = 0, highLayer = 0;
    NetInU8(in, MSG_WORLD_BYTES, &fast);
    NetInU8(in, MSG_WORLD_BYTES + 1, &gusts);
    uint16_t halves[5] = {};
    for (int i = 0; i < 5; i++) NetInU16(in, MSG_WORLD_HALVES + 2 * i, &halves[i]);
    NetInU8(in, MSG_WORLD_STATE_BYTES, &highLayer);
    // The time of day within the day, the weather inside the set-up page's limits.
    int32_t seconds = w[0] % 86400;
    if (seconds < 0) seconds += 86400;
    SimClockSetSeconds(seconds);
    SimClock.timeOfDaySeconds = seconds;
    TimeOfDaySeconds = (uint32_t)seconds;
    // Has to follow the three clock updates above, or the colours would be those of the previous
    // time.
    SkyFogColorByTime();  // the sky's shading follows the hour
    ReplayViewpoint.active = 1;
    ReplayViewpoint.altitude = w[1];
    ReplayViewpoint.heightAboveGround = w[2];
    // Compares as signed before narrowing, so a wind speed of -5 becomes 0 instead of wrapping to
    // a large unsigned value.
    auto clamp = [](int32_t v, int32_t lo, int32_t hi) { return (uint16_t)(v < lo ? lo : v > hi ? hi : v); };
    WeatherSettingsRec &ws = WeatherSettings;
    ws.windDirection = clamp(w[3], 0, 360);
    ws.windSpeed = clamp(w[4], 0, 140);
    ws.visibility = clamp(w[5], 2, 100);
    FastTimeOfDayMode = fast ? 1 : 0;
    ws.gusts = gusts ? 1 : 0;
    ws.highCover = clamp(halves[0], 0, 1);
    ws.middleCover = clamp(halves[1], 0, 1);
    ws.lowCover = clamp(halves[2], 0, 3);
    // The three layer ranges do not overlap, so the low layer stays below the middle one and the
    // middle below the high one, whatever the packet holds.
    ws.lowLayer = clamp(halves[3], 1, 6);
    ws.middleLayer = clamp(halves[4], 7, 20);
    ws.highLayer = clamp(highLayer, 21, 45);
    return 0;
}
