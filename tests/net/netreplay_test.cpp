// Replays: the recorder's rules, the file's checks, the playback feed's timing and order, the
// start and stop requests of message 43, the world state of message 44, and whole-program runs:
// a host's flight recorded, and played back in the simulator.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/gameflow.h"
#include "app/missionselect.h"
#include "app/shell.h"
#include "cockpit/keycommand.h"
#include "cockpit/optionpages.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/netgamedata.h"
#include "mission/missionimage.h"
#include "net/netreplay.h"
#include "platform/plcore.h"
#include "shim/win32/win32_module.h"
#include "shim/win32/win32_testctl.h"
#include "sim/simloop.h"
#include "tests/net/net_fixture.h"
#include "tests/support/keyscript.h"
#include "world/worlddata.h"

namespace {

// An allocator that refuses blocks above a limit, so the memory steps down to a small size.
size_t s_allocLimit = 0;
// Grants a block only up to s_allocLimit bytes, so the tests set the limit first and then point
// ReplayAllocFn here. With the limit at 400000, a request for 477216 bytes gets null and one for
// 377216 is passed on to MemAlloc.
void *LimitedAlloc(size_t size) { return size > s_allocLimit ? nullptr : MemAlloc(size); }
void *NoAlloc(size_t) { return nullptr; }

// Fixture for the in-process tests. It moves the process into the test's own folder, because the
// replay code opens ZRRUN.DAT by its bare name, and it resets the globals that recording and
// playback share, so one test's mode, pause or requests do not reach the next.
class Replay : public NetTest {
protected:
    char cwd[4096] = {};
    std::vector<uint8_t> image;

    void SetUp() override
    {
        NetTest::SetUp();
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
        // A small mission image with a recognisable body.
        image.assign(600, 0);
        // The header bytes stay zero and the body counts up in sevens modulo 256. As 7 is odd, the
        // values repeat only after 256 bytes, so an image copied to a shifted offset would not
        // compare equal.
        for (size_t i = MHDR_BYTES; i < image.size(); i++) image[i] = (uint8_t)(i * 7);
        UseImage(image);
        memset(&g_netGameData, 0, sizeof g_netGameData);
        // Copies eight letters without a terminator into the zeroed record. The tests therefore
        // compare exactly eight bytes instead of treating the name as a C string here.
        memcpy(g_netGameData.playerName, "Recorder", 8);
        ReplayAllocFn = MemAlloc;
        ReplayMemory.lengthWarned = 0;
        ReplayRequests = ReplayRequestsRec{};
        SimPaused = 0;
        FlightActive = 0;
    }
    void TearDown() override
    {
        ReplayFreeMemory();
        ReplayAllocFn = MemAlloc;
        // The block is freed before the whole record is reset below, since the reset would drop
        // the only pointer the fixture has to it.
        if (WorldDataFiles.missionData) MemFreeAndNull(&WorldDataFiles.missionData);
        WorldDataFiles = WorldDataFilesRec{};
        SimPaused = 0;
        FlightActive = 0;
        // The process leaves the test folder before the base fixture tears down, and later tests
        // start from the directory that SetUp saved.
        ASSERT_EQ(chdir(cwd), 0);
        NetTest::TearDown();
    }

    // Replaces the loaded mission with a copy of the given bytes. The old block is freed first,
    // and pointer, size and end are set together because they describe the same block. The vector
    // stays the caller's and can be compared against later.
    static void UseImage(const std::vector<uint8_t> &img)
    {
        WorldDataFilesRec &f = WorldDataFiles;
        if (f.missionData) MemFreeAndNull(&f.missionData);
        f.missionData = static_cast<uint8_t *>(MemAlloc(img.size()));
        memcpy(f.missionData, img.data(), img.size());
        f.missionDataSize = (int32_t)img.size();
        f.missionDataEnd = f.missionData + img.size();
    }

    // Sends a packet of this node's own through the sender every packet takes, at a stamp.
    static void Send(uint8_t id, int length, uint16_t flags, int32_t stamp, uint8_t fill)
    {
        SimClock.stamp60ths = stamp;
        std::vector<uint8_t> p = OwnPacket(length, flags, fill);
        NetXmitAll(-1, id, p.data(), length, 1);
    }

    std::string File() const { return TestReadFile(dir + "/ZRRUN.DAT"); }
    void WriteFile(const std::string &bytes) const { TestWriteFile(dir + "/ZRRUN.DAT", bytes); }
    static uint32_t U32(const std::string &b, size_t at)
    {
        // A field beyond the end of a short or missing file reads as 0, so the test fails on a
        // wrong value instead of reading outside the string. The memcpy also copes with offsets
        // that are not aligned.
        uint32_t v = 0;
        if (at + 4 <= b.size()) memcpy(&v, b.data() + at, 4);
        return v;
    }
    // Patches four bytes in place without a range check, so the caller must make sure that at + 4
    // lies within the string.
    static void Put32(std::string &b, size_t at, uint32_t v) { memcpy(&b[at], &v, 4); }

    // The ids and sequence numbers dispatched since the log's `from`, in order.
    std::vector<std::pair<int, uint32_t>> Dispatched(size_t from) const
    {
        std::vector<std::pair<int, uint32_t>> out;
        // The log is copied once and searched from the offset the caller saved, which keeps
        // packets dispatched earlier in the same test out of the result.
        std::string log = Log();
        for (size_t at = log.find("RECEIVED PACKET: ", from); at != std::string::npos;
             at = log.find("RECEIVED PACKET: ", at + 1)) {
            unsigned id = 0, seq = 0;
            // Only a line from which both hexadecimal numbers can be read counts as a dispatched
            // packet.
            if (sscanf(log.c_str() + at, "RECEIVED PACKET: 0x%x 0x%x", &id, &seq) == 2) out.push_back({(int)id, seq});
        }
        return out;
    }

    // A recorded stream of three packets at stamps 0, 30 and 90, saved.
    void RecordScript(std::vector<uint32_t> *sequences = nullptr)
    {
        ASSERT_EQ(ReplayAllocMemory(), 0);
        ASSERT_EQ(ReplayStartRecord(), 0);
        // The lengths 52, 120 and 30 take 52, 120 and 32 bytes once padded, 204 in all. Behind the
        // 4076 bytes of header and game data and the 600-byte image, the stream starts at 4676 and
        // the saved file is 4880 bytes long.
        struct Step { uint8_t id; int length; int32_t stamp; } steps[] = {
            {NetMsgPlayerInfo, 52, 0}, {NetMsgStatsTable, 120, 30}, {NetMsgRaw47, 30, 90}};
        for (const Step &s : steps) {
            // Read before the send, so it is the number this packet goes out with; the playback
            // test expects the same numbers back.
            if (sequences) sequences->push_back(NetNode.sequence);
            Send(s.id, s.length, NET_FLAG_RECORD, s.stamp, s.id);
        }
        ReplaySave();
        ASSERT_EQ(NetFlowFlags.replayMode, REPLAY_OFF);
    }
};

// Takes one recording from its first packet to the saved file, then checks that a failed save
// leaves that file alone. The steps build on each other: the offsets checked after the loop rest
// on which cases recorded something.
TEST_F(Replay, TheRecorderTakesOnlyRecordPacketsOfAHostPaddedToFour)
{
    ASSERT_EQ(ReplayAllocMemory(), 0);
    ASSERT_EQ(ReplayStartRecord(), 0);
    const uint32_t first = REPLAY_IMAGE_AT + 600;
    EXPECT_EQ(ReplayMemory.write, first);
    // The last field is how far the write position must move. Only the second and third cases add
    // bytes, 32 and 480, so the stream ends at 4676 + 512 = 5188.
    struct Case {
        const char *what;
        uint16_t flags;
        int length;
        uint8_t client;
        uint32_t grows;
    } cases[] = {
        {"no record flag", NET_FLAG_RELIABLE, 40, 0, 0},
        {"30 bytes take 32", NET_FLAG_RECORD, 30, 0, 32},
        {"480 bytes", NET_FLAG_RECORD | NET_FLAG_RELIABLE, 480, 0, 480},
        {"on a client", NET_FLAG_RECORD, 40, 1, 0},
    };
    for (const Case &c : cases) {
        NetFlowFlags.client = c.client;
        // Measured anew for each case, so the check concerns this packet's growth and not the
        // running total.
        uint32_t before = ReplayMemory.write;
        Send(NetMsgPlayerInfo, c.length, c.flags, 5, 0xAB);
        EXPECT_EQ(ReplayMemory.write - before, c.grows) << c.what;
    }
    NetFlowFlags.client = 0;
    // The padding is zero and the header counts what was recorded so far.
    EXPECT_EQ(ReplayMemory.block[first + 30], 0);
    // The first case records nothing, so the 30-byte packet starts at the stream's first byte. Its
    // last fill byte is at offset 29, and offsets 30 and 31 are padding.
    EXPECT_EQ(ReplayMemory.block[first + 29], 0xAB);
    EXPECT_EQ(NetLoad32(ReplayMemory.block + RH_TOTAL), ReplayMemory.write);

    // A bad id stops the recording and keeps what was recorded.
    std::vector<uint8_t> bad = OwnPacket(40, NET_FLAG_RECORD);
    // Byte 15 of a packet holds its message id. The packet is handed straight to the recorder,
    // because Send would take the id as an argument and go through the sender.
    bad[15] = 77;
    uint32_t kept = ReplayMemory.write;
    ReplayRecordPacket(bad.data(), 40);
    EXPECT_EQ(NetFlowFlags.replayMode, REPLAY_STOPPED);
    // A well-formed packet with the record flag must no longer move the write position once the
    // mode is REPLAY_STOPPED.
    Send(NetMsgPlayerInfo, 40, NET_FLAG_RECORD, 6, 0);
    EXPECT_EQ(ReplayMemory.write, kept);

    // Saved: version 5, the total size (the file's), the game id, the game data and image.
    NetNode.gameId = 3;
    // Set after the recording started and just before the save, so the header is checked against
    // the id in force when the file is written.
    ReplaySave();
    std::string f = File();
    ASSERT_EQ(f.size(), kept);
    EXPECT_EQ(U32(f, RH_VERSION), 5u);
    EXPECT_EQ(U32(f, RH_TOTAL), kept);
    EXPECT_EQ((uint8_t)f[RH_GAME_ID], 3);
    EXPECT_EQ(U32(f, RH_DATA_AT), 3244u);
    EXPECT_EQ(U32(f, RH_DATA_SIZE), 832u);
    EXPECT_EQ(U32(f, RH_IMAGE_AT), 4076u);
    EXPECT_EQ(U32(f, RH_IMAGE_SIZE), 600u);
    EXPECT_EQ(U32(f, RH_FIRST_PACKET), first);
    EXPECT_EQ(f.substr(3244, 8), "Recorder");
    EXPECT_EQ(f.compare(4076, 600, std::string(image.begin(), image.end())), 0);
    std::string log = Log();
    // Besides being present, the three lines must come in this order: open, write, close.
    size_t a = log.find("opening replay file to write"), b = log.find("writing out playback file"),
           c = log.find("closing replay write file");
    EXPECT_TRUE(a != std::string::npos && a < b && b < c && c != std::string::npos);

    // The temporary name taken by a folder: the next save fails and the last replay stays whole.
    ASSERT_EQ(mkdir((dir + "/ZRRUN.DAT.tmp").c_str(), 0700), 0);
    // A new recording can start on the same memory after a save. It holds a single 52-byte packet,
    // so its contents would differ from the file saved before and an overwrite would show.
    ASSERT_EQ(ReplayStartRecord(), 0);
    Send(NetMsgPlayerInfo, 52, NET_FLAG_RECORD, 7, 0);
    size_t from = Log().size();
    // Calls the writer directly to see its result, where 1 means failure. The unchanged file shows
    // that the new bytes go to the temporary name first and that ZRRUN.DAT is not touched when
    // that name cannot be opened.
    EXPECT_EQ(ReplayWriteFile("ZRRUN.DAT"), 1);
    EXPECT_EQ(File(), f);
    EXPECT_EQ(Log().find("closing replay write file", from), std::string::npos);
    rmdir((dir + "/ZRRUN.DAT.tmp").c_str());
}

// Covers the two limits of the memory: none at all, where recording, loading and saving must each
// do nothing, and a small block that fills up while recording.
TEST_F(Replay, WithoutMemoryNothingRecordsOrLoadsAndAFullMemoryStopsTheRecording)
{
    ReplayAllocFn = NoAlloc;
    EXPECT_EQ(ReplayAllocMemory(), 1);
    EXPECT_NE(Log().find("insufficient playback memory"), std::string::npos);
    EXPECT_EQ(ReplayStartRecord(), 1);
    EXPECT_EQ(NetFlowFlags.replayMode, REPLAY_OFF);
    Send(NetMsgPlayerInfo, 52, NET_FLAG_RECORD, 0, 0);
    // A load that fails leaves the mode at REPLAY_REQUESTED and returns 1, so the mode alone does
    // not tell a caller that a replay was loaded.
    NetFlowFlags.replayMode = REPLAY_REQUESTED;
    EXPECT_EQ(ReplayLoad(), 1);
    EXPECT_EQ(NetFlowFlags.replayMode, REPLAY_REQUESTED);
    EXPECT_NE(Log().find("ERROR: no playback memory for ZRRUN.DAT"), std::string::npos);
    ReplaySave();
    EXPECT_FALSE(TestFileExists(dir + "/ZRRUN.DAT"));

    // The memory steps down by 100,000 bytes until a block is given.
    s_allocLimit = 400000;
    ReplayAllocFn = LimitedAlloc;
    ASSERT_EQ(ReplayAllocMemory(), 0);
    // The first request is for 16777216 bytes. After 163 steps it is still 477216, above the limit
    // of 400000; the 164th brings it to 377216, which is granted.
    EXPECT_EQ(ReplayMemory.size, (uint32_t)REPLAY_MEMORY_BYTES - 164 * 100000u);
    EXPECT_NE(Log().find("successful allocation size = 377216"), std::string::npos);
    ASSERT_EQ(ReplayStartRecord(), 0);
    int sent = 0;
    // Of the 372540 bytes behind the image, 776 packets of 480 take 372480, and the 777th send
    // stops the recording. The bound of 2000 only keeps the loop finite if the stop never comes.
    while (NetFlowFlags.replayMode == REPLAY_RECORDING && sent < 2000) {
        Send(NetMsgStatsTable, 480, NET_FLAG_RECORD, sent, 0);
        sent++;
    }
    EXPECT_EQ(NetFlowFlags.replayMode, REPLAY_STOPPED);
    const uint32_t recorded = ReplayMemory.write;
    // The stream ends on a packet boundary: the packet that did not fit is left out whole. Adding
    // 480 to the end position must exceed the memory, which shows that the recording did not stop
    // early.
    EXPECT_EQ((recorded - (REPLAY_IMAGE_AT + 600)) % 480, 0u);
    EXPECT_GT(recorded + 480, ReplayMemory.size);
    EXPECT_EQ(Count(Log(), "Hit end of playback memory"), 1u);
    ReplaySave();
    EXPECT_EQ(File().size(), recorded);
}

// Loads the scripted recording into a changed world and moves the clock by hand across the three
// stamps, checking what has been dispatched at each point.
TEST_F(Replay, APlaybackDispatchesTheRecordedPacketsInOrderAtTheirStamps)
{
    std::vector<uint32_t> sequences;
    RecordScript(&sequences);
    // The world as it was is not the world played back into.
    memset(&g_netGameData, 0, sizeof g_netGameData);
    std::vector<uint8_t> other(900, 0x11);
    UseImage(other);
    NetFlowFlags.replayMode = REPLAY_REQUESTED;
    // A simulation time other than zero shows that loading sets the stamp base to the current
    // time, so the recording's stamps count from the start of the playback.
    SimClock.simTimeMs = 50000;
    ASSERT_EQ(ReplayLoad(), 0);
    std::string log = Log();
    for (const char *line : {"opening replay file to read", "reading playback file header", "reading in the playback file",
                             "Playback data loaded", "closed replay read file"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    EXPECT_EQ(NetFlowFlags.replayMode, REPLAY_PLAYING);
    EXPECT_EQ(SimPaused, 1);
    EXPECT_EQ(SimClock.stampBaseMs, 50000);
    EXPECT_EQ(std::string(g_netGameData.playerName, 8), "Recorder");
    // The recorded image in a block that still takes the larger mission file.
    ASSERT_GE(WorldDataFiles.missionDataSize, 900);
    EXPECT_EQ(memcmp(WorldDataFiles.missionData, image.data(), image.size()), 0);

    size_t from = Log().size();
    // Each entry is a stamp and the total dispatched by then. The pairs 29 and 30, and 89 and 90,
    // pin the edge: a packet is held one tick before its stamp and goes out on the stamp itself.
    struct Frame { int32_t stamp; size_t dispatched; } frames[] = {{0, 1}, {29, 1}, {30, 2}, {89, 2}, {90, 3}};
    for (const Frame &f : frames) {
        SimClock.stamp60ths = f.stamp;
        NetReceiveAll();
        EXPECT_EQ(Dispatched(from).size(), f.dispatched) << "at stamp " << f.stamp;
    }
    std::vector<std::pair<int, uint32_t>> got = Dispatched(from);
    ASSERT_EQ(got.size(), 3u);
    const int ids[] = {NetMsgPlayerInfo, NetMsgStatsTable, NetMsgRaw47};
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(got[i].first, ids[i]);
        EXPECT_EQ(got[i].second, sequences[i]);
    }
    // Being logged as received is not enough; the counter shows that the packet also passed the
    // acceptance checks, and did so once.
    EXPECT_EQ(NetStats.acceptedById[NetMsgStatsTable], 1u);
    EXPECT_EQ(NetFlowFlags.replayMode, REPLAY_FINISHED) << "the last packet reached the end";
    EXPECT_EQ(SimPaused, 1);
}

// During playback two sources feed the same receive loop. This test holds the recording between
// its first and second packet and sends three kinds of message from a peer to see which are let
// through.
TEST_F(Replay, WhileARecordedPacketWaitsTheNetworkBringsOnlyItsFilteredIds)
{
    RecordScript();
    NetFlowFlags.replayMode = REPLAY_REQUESTED;
    ASSERT_EQ(ReplayLoad(), 0);
    SimClock.stamp60ths = 10;
    NetReceiveAll();  // the first packet; the second waits for stamp 30
    NetPeer peer(NetPeerRole::Client);
    // The peer gets a slot and a matching entity id, so it counts as a known player and a refusal
    // below is not due to an unknown sender.
    SetSlot(1, 2, peer.Address());
    peer.entityId = 2;
    Deliver(peer, peer.Sample(NetMsgEntityIdQuery, NetNode.own));
    EXPECT_EQ(NetStats.acceptedById[NetMsgEntityIdQuery], 1u);
    Deliver(peer, peer.Sample(NetMsgStatsTable, NetNode.own));
    EXPECT_EQ(NetStats.acceptedById[NetMsgStatsTable], 0u) << "the recording has it";
    // 43 from the network: never taken.
    std::vector<uint8_t> pause = peer.Build(NetMsgSimControl, 36, 0);
    NetPeer::Put32(pause, MSG_SIMCTL_BITS, SIMCTL_PAUSE);
    peer.Finish(pause);
    // Playback begins paused, so the pause is lifted first; otherwise a pause taken from the
    // network would change nothing and go unnoticed.
    SimPaused = 0;
    Deliver(peer, pause);
    EXPECT_EQ(SimPaused, 0);
    EXPECT_EQ(NetStats.acceptedById[NetMsgSimControl], 0u);
    // The count goes from 0 to 1 without another delivery, so the accepted table is the recorded
    // one, due at stamp 30.
    SimClock.stamp60ths = 30;
    NetReceiveAll();
    EXPECT_EQ(NetStats.acceptedById[NetMsgStatsTable], 1u);
}

// The first part calls the message handler directly and checks the requests it leaves; the second
// lets ReplayApplyRequests act on such requests as the clock moves.
TEST_F(Replay, SimControlSetsTheStartAndStopRequests)
{
    // The clock stands at 100. The "at" forms keep the given time and the "in" forms add the
    // clock, so 5 becomes 105 and 20 becomes 120. A stop at 50 has passed and becomes 100 with the
    // pause kept, but the same stop sent together with a start stays 50 and the pause is lifted.
    struct Case {
        const char *what;
        uint32_t bits;
        int32_t first, second;
        uint8_t start;
        int32_t startAt;
        uint8_t stop;
        int32_t stopAt;
        int8_t paused;  // after, in playback from a paused start
    } cases[] = {
        {"0x03: neither", 0x03, 5, 7, 0, 0, 0, 0, 1},
        {"0x0C: neither", 0x0C, 5, 7, 0, 0, 0, 0, 1},
        {"pause", SIMCTL_PAUSE, 0, 0, 0, 0, 0, 0, 1},
        {"resume", SIMCTL_RESUME, 0, 0, 0, 0, 0, 0, 0},
        {"start at", SIMCTL_START_AT, 5, 0, 1, 5, 0, 0, 0},
        {"start in", SIMCTL_START_IN, 5, 0, 1, 105, 0, 0, 0},
        {"stop at, later", SIMCTL_STOP_AT, 0, 150, 0, 0, 1, 150, 0},
        {"stop at, past: now", SIMCTL_STOP_AT, 0, 50, 0, 0, 1, 100, 1},
        {"stop in", SIMCTL_STOP_IN, 0, 20, 0, 0, 1, 120, 0},
        {"start and a past stop", SIMCTL_START_AT | SIMCTL_STOP_AT, 1, 50, 1, 1, 1, 50, 0},
    };
    for (const Case &c : cases) {
        ReplayRequests = ReplayRequestsRec{};
        NetFlowFlags.replayMode = REPLAY_PLAYING;
        SimClock.tenthCount = 100;
        // Each case starts in the state opposite to its effect: paused for those that resume,
        // running for the pause itself. Without that the pause case would pass even if the handler
        // did nothing.
        SimPaused = c.bits == SIMCTL_PAUSE ? 0 : 1;
        std::vector<uint8_t> p(36, 0);
        NetPeer::Put32(p, MSG_SIMCTL_BITS, c.bits);
        NetPeer::Put32(p, MSG_SIMCTL_FIRST, (uint32_t)c.first);
        NetPeer::Put32(p, MSG_SIMCTL_SECOND, (uint32_t)c.second);
        NetInPacket in{p.data(), 36, {}, 1};
        NetRecvSimControl(&in);
        EXPECT_EQ(ReplayRequests.start, c.start) << c.what;
        // The time means something only while its request is set, so it is left unchecked
        // otherwise.
        if (c.start) {
            EXPECT_EQ(ReplayRequests.startAt, c.startAt) << c.what;
        }
        EXPECT_EQ(ReplayRequests.stop, c.stop) << c.what;
        if (c.stop) {
            EXPECT_EQ(ReplayRequests.stopAt, c.stopAt) << c.what;
        }
        EXPECT_EQ(SimPaused, c.paused) << c.what;
    }
    // The requests as the receive loop applies them: a start asks for the replay at the next
    // mission load, a stop pauses the playback once the replay clock reaches it.
    ReplayRequests = ReplayRequestsRec{0, 0, 1, 120};
    NetFlowFlags.replayMode = REPLAY_PLAYING;
    SimPaused = 0;
    // One tick before the requested time nothing happens. At 120 the playback pauses and the
    // request is cleared, so a stop acts once and does not pause again after a resume.
    SimClock.tenthCount = 119;
    ReplayApplyRequests();
    EXPECT_EQ(SimPaused, 0);
    SimClock.tenthCount = 120;
    ReplayApplyRequests();
    EXPECT_EQ(SimPaused, 1);
    EXPECT_EQ(ReplayRequests.stop, 0);
    ReplayRequests.start = 1;
    ReplayApplyRequests();
    EXPECT_EQ(NetFlowFlags.replayMode, REPLAY_REQUESTED);
    // Link state 17 is also what a client gets from the playback notice. It is set back to 0 below
    // because the state is global.
    EXPECT_EQ(NetLinkState, 17);
    NetLinkState = 0;
}

// Records one world state, shows that the very same bytes are refused when they arrive over the
// network, then plays them back and sees them take effect.
TEST_F(Replay, TheWorldStateComesFromTheRecordingOnly)
{
    ASSERT_EQ(ReplayAllocMemory(), 0);
    ASSERT_EQ(ReplayStartRecord(), 0);
    FlightActive = 1;
    WeatherSettings.windSpeed = 35;
    WeatherSettings.lowCover = 2;
    SimClock.timeOfDaySeconds = 3600 * 15;
    SimClock.simSeconds = 1;
    SimClock.stamp60ths = 60;
    ReplayApplyRequests();  // once a second into the recording
    // The second call falls in the same simulation second and must add nothing, so the stream
    // grows by one 68-byte packet and not by 136 bytes.
    ReplayApplyRequests();
    EXPECT_EQ(ReplayMemory.write, REPLAY_IMAGE_AT + 600 + 68);
    ReplaySave();

    // The live values are cleared after the save. Anything that reads 35, 2 or 15:00 from here on
    // must have come out of the recorded packet.
    WeatherSettings.windSpeed = 0;
    WeatherSettings.lowCover = 0;
    SimClockSetSeconds(0);
    TimeOfDaySeconds = 0;
    // From the network it changes nothing, on a host or a client.
    NetPeer host(NetPeerRole::Host);
    NetNode.host = host.Address();
    std::string f = File();
    // Cuts the recorded packet from the file: it follows the 600-byte image and is 68 bytes long.
    std::vector<uint8_t> state(f.begin() + REPLAY_IMAGE_AT + 600, f.begin() + REPLAY_IMAGE_AT + 668);
    // Byte 14 of a packet is its game id. Taking it over here means that a different game cannot
    // be why the packet is refused.
    NetNode.gameId = state[14];
    Deliver(host, state);
    EXPECT_EQ(TimeOfDaySeconds, 0u);
    EXPECT_EQ(WeatherSettings.windSpeed, 0);
    EXPECT_EQ(NetStats.acceptedById[NetMsgWorldState], 0u);

    NetFlowFlags.replayMode = REPLAY_REQUESTED;
    ASSERT_EQ(ReplayLoad(), 0);
    SimClock.stamp60ths = 60;
    NetReceiveAll();
    EXPECT_EQ(NetStats.acceptedById[NetMsgWorldState], 1u);
    EXPECT_EQ(TimeOfDaySeconds, 3600u * 15);
    EXPECT_EQ(WeatherSettings.windSpeed, 35);
    EXPECT_EQ(WeatherSettings.lowCover, 2);
    EXPECT_EQ(ReplayViewpoint.active, 1);
}

// The end mark is written behind the last packet without moving the write position. A packet
// recorded afterwards therefore overwrites it, and only a mark that is still last when the file is
// saved counts towards its size.
TEST_F(Replay, EscMarksTheRecordedStreamsEndWhereThePlaybackEnds)
{
    ASSERT_EQ(ReplayAllocMemory(), 0);
    EXPECT_EQ(ReplayEndMarkWrite(), 0) << "no recording";
    ASSERT_EQ(ReplayStartRecord(), 0);
    Send(NetMsgPlayerInfo, 52, NET_FLAG_RECORD, 0, 1);
    Send(NetMsgPlayerInfo, 52, NET_FLAG_RECORD, 10, 2);
    ASSERT_EQ(ReplayEndMarkWrite(), 1);  // Esc, then the flight goes on
    Send(NetMsgPlayerInfo, 52, NET_FLAG_RECORD, 20, 3);
    // Cleared first, so the -1 seen afterwards was set by this call.
    EndRequest = 0;
    ASSERT_EQ(KeyRecordedStreamEnd(), 1);  // Esc ends it: the menu request of a recorded flight
    EXPECT_EQ(EndRequest, -1);
    EndRequest = 0;
    const uint32_t packets = ReplayMemory.write;
    ReplaySave();
    std::string f = File();
    // Three packets of 52 bytes put the write position at 4676 + 156 = 4832, and the saved file
    // has four bytes more, 4836. The first mark left no trace in that count.
    ASSERT_EQ(f.size(), packets + 4u);
    EXPECT_EQ(U32(f, RH_TOTAL), packets + 4u);
    // The length is passed explicitly because the mark ends in a zero byte, at which a plain C
    // string would stop.
    EXPECT_EQ(f.substr(packets, 4), std::string("\xFF\xFF\xFC\x00", 4));

    NetFlowFlags.replayMode = REPLAY_REQUESTED;
    ASSERT_EQ(ReplayLoad(), 0);
    // Stamp 100 is past all three packets, so a single receive pass dispatches them and then meets
    // the mark. It must read as the end and not as the header of an oversized packet.
    SimClock.stamp60ths = 100;
    NetReceiveAll();
    EXPECT_EQ(NetStats.acceptedById[NetMsgPlayerInfo], 3u) << "a mark the flight went on past is gone";
    EXPECT_EQ(NetFlowFlags.replayMode, REPLAY_FINISHED);
    EXPECT_EQ(Log().find("Recorded message too big"), std::string::npos);

    // No room for the mark: Esc does what it always does.
    s_allocLimit = 300001 + 100000;
    ReplayFreeMemory();
    ReplayAllocFn = LimitedAlloc;
    ASSERT_EQ(ReplayAllocMemory(), 0);
    ASSERT_EQ(ReplayStartRecord(), 0);
    // Fills the memory until less than the mark's room is left. The mode is tested as well because
    // a stopped recording no longer grows, and the loop would otherwise never end.
    while (NetFlowFlags.replayMode == REPLAY_RECORDING && ReplayMemory.write + REPLAY_END_MARK_ROOM <= ReplayMemory.size)
        Send(NetMsgStatsTable, 480, NET_FLAG_RECORD, 0, 0);
    EXPECT_EQ(ReplayEndMarkWrite(), 0);
}

// Each case changes one thing in a copy of a good file, so the log line must name exactly that
// check. Where bytes are cut off, the total size is corrected too, or the size check would refuse
// the file first.
TEST_F(Replay, MalformedFilesAreRefusedWithALineNamingThem)
{
    RecordScript();
    const std::string good = File();
    const uint32_t first = U32(good, RH_FIRST_PACKET);
    struct Case {
        const char *what;
        std::string bytes;
        const char *line;
    };
    std::vector<Case> cases;
    cases.push_back({"an empty file", "", "ZRRUN.DAT refused: shorter than its header"});
    cases.push_back({"a cut header", good.substr(0, 3000), "ZRRUN.DAT refused: shorter than its header"});
    {
        std::string b = good;
        Put32(b, RH_TOTAL, (uint32_t)b.size() + 4);
        cases.push_back({"a total size past the file", b, "ZRRUN.DAT refused: total size past the file"});
    }
    {
        std::string b = good;
        // One more than what lies between the image's start and the file's end: with 4880 bytes
        // the image may take 804, and the field says 805.
        Put32(b, RH_IMAGE_SIZE, (uint32_t)b.size() - REPLAY_IMAGE_AT + 1);
        cases.push_back({"an image size past the total", b, "ZRRUN.DAT refused: mission image size past the total size"});
    }
    {
        std::string b = good;
        Put32(b, RH_FIRST_PACKET, first + 4);
        cases.push_back({"a first packet out of place", b, "ZRRUN.DAT refused: first packet out of place"});
    }
    {
        // The last packet takes 32 bytes with its padding, so cutting 8 leaves 24 of them, and the
        // file now ends inside that packet.
        std::string b = good.substr(0, good.size() - 8);
        Put32(b, RH_TOTAL, (uint32_t)b.size());
        cases.push_back({"a truncated packet", b, "ZRRUN.DAT refused: truncated packet"});
    }
    {
        std::string b = good;
        // The length is stored low byte first, so F0 01 reads as 496, above the 480 bytes of the
        // longest packet these tests record.
        b[first + 4] = (char)0xF0;  // the first packet's length: 496
        b[first + 5] = 0x01;
        cases.push_back({"a packet too long", b, "ZRRUN.DAT refused: packet length out of range"});
    }
    {
        std::string b = good;
        Put32(b, RH_VERSION, 4);
        cases.push_back({"another version", b, "ZRRUN.DAT refused: not version 5"});
    }
    {
        std::string b = good;
        Put32(b, RH_DATA_SIZE, 831);
        cases.push_back({"game data of another size", b, "ZRRUN.DAT refused: game data out of place"});
    }
    for (const Case &c : cases) {
        WriteFile(c.bytes);
        NetFlowFlags.replayMode = REPLAY_REQUESTED;
        // The offset limits the search to this case's lines, since several cases share a message.
        // The closing line is expected too: a refused file must still be closed.
        size_t from = Log().size();
        EXPECT_EQ(ReplayLoad(), 1) << c.what;
        EXPECT_EQ(NetFlowFlags.replayMode, REPLAY_REQUESTED) << c.what;
        EXPECT_EQ(ReplayMemory.loaded, 0) << c.what;
        EXPECT_NE(Log().find(c.line, from), std::string::npos) << c.what;
        EXPECT_NE(Log().find("closed replay read file", from), std::string::npos) << c.what;
    }
    unlink((dir + "/ZRRUN.DAT").c_str());
    EXPECT_EQ(ReplayLoad(), 1);
    EXPECT_NE(Log().find("file read open error"), std::string::npos);
    // A file larger than the memory.
    WriteFile(good);
    ReplayFreeMemory();
    s_allocLimit = 3000;  // below the smallest size: none
    ReplayAllocFn = LimitedAlloc;
    EXPECT_EQ(ReplayAllocMemory(), 1);
    // With this limit the memory settles at 377216 bytes, less than the file of 400000 written
    // below.
    s_allocLimit = 400000;
    ASSERT_EQ(ReplayAllocMemory(), 0);
    std::string big = good;
    big.resize(400000, '\0');
    // The total is raised along with the size, so the file agrees with itself and is refused only
    // for not fitting into the memory.
    Put32(big, RH_TOTAL, (uint32_t)big.size());
    WriteFile(big);
    EXPECT_EQ(ReplayLoad(), 1);
    EXPECT_NE(Log().find("insufficient memory for playback"), std::string::npos);
}

// Checks both ends of the notice in one process: first this node as the host that sends it, then
// as a client that takes it from a peer playing the host.
TEST_F(Replay, APlaybackHostTellsItsPlayers)
{
    NetFlowFlags.hosting = 1;
    NetSendPlaybackNotice();
    EXPECT_EQ(NetStats.sentById[NetMsgPlaybackNotice], 1u);
    // A client takes the notice from its host and returns to the selection.
    NetFlowFlags.hosting = 0;
    NetPeer host(NetPeerRole::Host);
    NetNode.host = host.Address();
    std::vector<uint8_t> p = host.Build(NetMsgPlaybackNotice, 60, 0xC000);
    NetPeer::Put32(p, MSG_PLAYBACK_VALUE, 1);
    host.Finish(p);
    // Reset before the delivery, so the 17 can only come from the notice.
    NetLinkState = 0;
    Deliver(host, p);
    EXPECT_EQ(NetLinkState, 17);
    NetLinkState = 0;
}

}  // namespace

// ---- Whole-program runs ------------------------------------------------------------------------

namespace {

// Puts the sample network mission over the files of mission 10 in the run's simdata folder. The
// recording and the playback runs both use it, so they start from the same mission.
void InstallNetworkMission(SimRunExtras *extras)
{
    const std::string from = std::string(ZR4_GAME_DIR) + "/samples/missions/m07-net/";
    extras->files["simdata/ZR4X10.DAT"] = TestReadFile(from + "ZR4X10.DAT");
    extras->files["simdata/ZR4X10.TXT"] = TestReadFile(from + "ZR4X10.TXT");
}

// The same guarded read as the fixture's U32, which is a protected member and cannot be used by
// the plain tests below.
uint32_t FileU32(const std::string &b, size_t at)
{
    uint32_t v = 0;
    if (at + 4 <= b.size()) memcpy(&v, b.data() + at, 4);
    return v;
}

// A host flies the network mission from the preview until ZR4_FRAMES ends the run; its
// recording is in the run's folder.
SimRun RecordHostFlight(int flightFrames)
{
    KeyScript keys;
    keys.Mission(7);
    SimRunPlan host;
    host.tag = "replay_host";
    // The port is derived from the process id so that test processes running side by side seldom
    // share one. It lies between 20000 and 39999: process 1000 gives 53000 % 20000 = 13000, hence
    // 33000.
    host.ini = "[Sim Modes]\r\nsimDebugOutput=1\r\n[Sim Net]\r\nnetGame=1\r\nnetNodeType=1\r\nserverPort=" +
               std::to_string(20000 + (int)(getpid() * 53 % 20000)) + "\r\n";
    // The key script's own frames come on top of the flight frames, because walking through the
    // menus uses up part of the run. At 33 ms a frame, 600 frames are just under 20 seconds.
    host.env = {{"ZR4_FRAMES", std::to_string(keys.Frame() + flightFrames)}, {"ZR4_FRAME_MS", "33"},
                {"ZR4_NET_ADDR", "127.0.0.1"}};
    InstallNetworkMission(&host.extras);
    // Comes after the environment is assigned, as that assignment would replace whatever the key
    // script had put there.
    KeyScriptInstall(keys, &host.extras, &host.env);
    SimGroup g = TestStartSims({host});
    TestWaitSims(g, 90);
    return g.runs[0];
}

TEST(ReplayRun, AHostsFlightLeavesItsRecording)
{
    SimRun r = RecordHostFlight(600);
    EXPECT_EQ(r.status, 0) << r.stderrText;
    ExpectInOrder(r.log, {"successful allocation size = 16777216\n", "starting server\n",
                          "opening replay file to write\n", "writing out playback file\n",
                          "closing replay write file\n", "Freed playback memory\n"});
    const std::string f = TestReadFile(r.dir + "/ZRRUN.DAT");
    ASSERT_GE(f.size(), (size_t)REPLAY_IMAGE_AT);
    EXPECT_EQ(FileU32(f, RH_VERSION), 5u);
    EXPECT_EQ(FileU32(f, RH_TOTAL), f.size());
    EXPECT_EQ(FileU32(f, RH_CLIENT), 0u);
    EXPECT_EQ(FileU32(f, RH_DATA_AT), 3244u);
    EXPECT_EQ(FileU32(f, RH_DATA_SIZE), 832u);
    const uint32_t first = FileU32(f, RH_FIRST_PACKET);
    // Packets start on a multiple of four, so the image size is rounded up: 601 would become 604,
    // and 600 stays 600.
    EXPECT_EQ(first, REPLAY_IMAGE_AT + ((FileU32(f, RH_IMAGE_SIZE) + 3) & ~3u));
    // The mission file as it was loaded, and the flight's packets behind it: the world state
    // once a second among them.
    const std::string mission = TestReadFile(std::string(ZR4_GAME_DIR) + "/samples/missions/m07-net/ZR4X10.DAT");
    EXPECT_EQ(f.compare(REPLAY_IMAGE_AT, mission.size(), mission), 0);
    int worldStates = 0;
    // Walks the stream packet by packet. The condition needs room for a whole header, so a shorter
    // tail, such as a four-byte end mark, ends the walk.
    for (size_t at = first; at + NET_HEADER_BYTES <= f.size();) {
        uint16_t length = (uint16_t)((uint8_t)f[at + 4] | ((uint8_t)f[at + 5] << 8));
        // Besides checking the file, this guards the loop: a length of zero would leave the
        // position where it is for ever.
        ASSERT_GE(length, NET_HEADER_BYTES);
        worldStates += f[at + 15] == NetMsgWorldState;
        at += (length + 3u) & ~3u;
    }
    EXPECT_GE(worldStates, 5);
}

// The played-back flight, in a child process that runs the simulator's own WinMain: the test
// asks for the replay as the preview's mission is about to load (nothing in the menus asks for
// one), and the child reports what the flight showed.
struct PlaybackReport {
    int flightFramesPlaying = 0;  // flight frames in replay mode 5
    int finished = 0;             // replay mode 6 was reached
    int32_t timeOfDay = -1;       // at the last playing flight frame
};
PlaybackReport s_report;
bool s_requested = false;

// Takes the place of the shell's frame step in the child process. It makes the request once,
// before the real frame runs, so that the mission load sees it, and samples the flight after the
// frame, when the dispatched packets have had their effect.
int PlaybackFrame(void)
{
    if (!s_requested && GameFlowState == select1c) {
        NetFlowFlags.replayMode = REPLAY_REQUESTED;
        s_requested = true;
    }
    const int r = SimRunFrame();
    if (FlightActive && NetFlowFlags.replayMode == REPLAY_PLAYING) {
        s_report.flightFramesPlaying++;
        s_report.timeOfDay = (int32_t)TimeOfDaySeconds;
    }
    // Kept once set, so the report still shows that the end was reached if the mode changes before
    // the run is over.
    if (NetFlowFlags.replayMode == REPLAY_FINISHED) s_report.finished = 1;
    return r;
}

// Forks a child that prepares its folder, runs WinMain there and sends its PlaybackReport back
// through a pipe. A separate process keeps the simulator's globals, environment and working
// directory out of the test program. Returns true only if a full report arrived and the child
// exited with 0.
bool RunPlayback(const std::string &dir, const std::string &replay, int frames, PlaybackReport *out)
{
    KeyScript keys;
    keys.Mission(7);
    int fds[2];
    if (pipe(fds) != 0) return false;
    // Buffered output is flushed first, as the child would otherwise inherit a copy and could
    // print it a second time.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The game tree is copied before the mission, the replay and the settings are written, so
        // that these replace the copied files of the same name.
        TestCopyGameTree(dir);
        SimRunExtras extras;
        InstallNetworkMission(&extras);
        for (const auto &[name, bytes] : extras.files) TestWriteFile(dir + "/" + name, bytes);
        TestWriteFile(dir + "/ZRRUN.DAT", replay);
        TestWriteFile(dir + "/keys.txt", keys.Text());
        TestWriteFile(dir + "/ZR4.INI", kTestIniDebugOn);
        mkdir((dir + "/frames").c_str(), 0700);
        setenv("ZR4_HEADLESS", "1", 1);
        setenv("ZR4_FRAME_MS", "33", 1);
        setenv("ZR4_INPUT", (dir + "/keys.txt").c_str(), 1);
        setenv("ZR4_FRAMES", std::to_string(keys.Frame() + frames).c_str(), 1);
        setenv("ZR4_CAPTURE", (dir + "/frames").c_str(), 1);
        setenv("ZR4_CAPTURE_EVERY", "30", 1);
        // Stands behind the setenv calls so that the reload takes in the values just set.
        Win32TestControlsReload();
        // The child leaves by _exit, so it neither runs the parent's exit handlers nor goes on
        // with the remaining tests. Code 2 means the folder could not be entered, 3 that the
        // report was not written in full.
        if (chdir(dir.c_str()) != 0) _exit(2);
        Win32ModuleFolderSet(dir.c_str());
        std::string program = dir + "/zr4sim";
        char *argv[] = {program.data(), nullptr};
        PlSetArgs(1, argv);
        // Hooked in before WinMain starts, in the child's copy of the table only; the parent's
        // stays as it was.
        g_shellSteps.runFrame = PlaybackFrame;
        char empty[1] = "";
        WinMain(nullptr, nullptr, empty, SW_SHOWDEFAULT);
        // The raw struct can go through the pipe because both ends are the same program and it
        // holds only plain integers.
        const ssize_t n = write(fds[1], &s_report, sizeof s_report);
        _exit(n == (ssize_t)sizeof s_report ? 0 : 3);
    }
    // The parent must close its own copy of the write end. Otherwise the read below would never
    // see the end of the data if the child died without reporting, and the test would hang.
    close(fds[1]);
    size_t got = 0;
    char *bytes = reinterpret_cast<char *>(out);
    // A read may return fewer bytes than asked for, so the parts are collected until the struct is
    // full, the pipe ends or an error occurs.
    for (ssize_t n; got < sizeof *out && (n = read(fds[0], bytes + got, sizeof *out - got)) > 0;) got += (size_t)n;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == sizeof *out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Records a flight, rewrites the time of day in its world states, and plays the result back. The
// changed time is what tells a clock set by the recording from one set by the mission.
TEST(ReplayRun, ARecordedFlightPlaysBackToItsEndInTheSimulator)
{
    SimRun host = RecordHostFlight(600);
    ASSERT_EQ(host.status, 0) << host.stderrText;
    std::string replay = TestReadFile(host.dir + "/ZRRUN.DAT");
    ASSERT_FALSE(replay.empty());
    // The recorded flight at a time of day of its own: its world state sets the playback's.
    const uint32_t first = FileU32(replay, RH_FIRST_PACKET);
    int states = 0;
    for (size_t at = first; at + 68 <= replay.size();) {
        uint16_t length = (uint16_t)((uint8_t)replay[at + 4] | ((uint8_t)replay[at + 5] << 8));
        // A length below the header size would not lead to the next packet, so the walk stops; the
        // count of states checked afterwards shows whether it got far enough.
        if (length < NET_HEADER_BYTES) break;
        if (replay[at + 15] == NetMsgWorldState) {
            // 19:30:00 is 70200 seconds, and each later state adds one: 70200, 70201 and so on.
            uint32_t seconds = 19 * 3600 + 30 * 60 + (uint32_t)states++;
            memcpy(&replay[at + MSG_WORLD_WORDS], &seconds, 4);
            replay[at + 0] = replay[at + 1] = replay[at + 2] = replay[at + 3] = 0;
            uint32_t sum = 0;
            // The first four bytes hold the sum of the packet's remaining bytes, up to its length
            // and without the padding. It has to be worked out again because the time inside has
            // changed.
            for (size_t i = 4; i < length; i++) sum += (uint8_t)replay[at + i];
            memcpy(&replay[at], &sum, 4);
        }
        at += (length + 3u) & ~3u;
    }
    ASSERT_GE(states, 5);

    const std::string dir = TestTempDir("replay_playback");
    PlaybackReport report;
    // 800 frames after the key script against 600 in the recording leave the playback time to
    // reach its end.
    ASSERT_TRUE(RunPlayback(dir, replay, 800, &report));
    const std::string log = TestReadFile(dir + "/debug.txt");
    ExpectInOrder(log, {"successful allocation size = ", "select1c()\n", "opening replay file to read\n",
                        "reading playback file header\n", "reading in the playback file\n", "Playback data loaded\n",
                        "closed replay read file\n", "playback vehicle type = ", "playback vehicle OK\n"});
    EXPECT_EQ(log.find("refused"), std::string::npos) << log;
    EXPECT_EQ(log.find("Recorded message too big"), std::string::npos);
    EXPECT_GT(report.flightFramesPlaying, 30);
    // The last sampled time must fall within the minute from 19:30. The recorded flight covers
    // about 20 seconds, so its states stay well inside it.
    EXPECT_GE(report.timeOfDay, 19 * 3600 + 30 * 60);
    EXPECT_LT(report.timeOfDay, 19 * 3600 + 31 * 60);
    EXPECT_EQ(report.finished, 1) << "the playback reaches the end of the recording";
}


TEST(ReplayRun, ARefusedReplayLeavesTheMissionFileToLoadAndRecord)
{
    const std::string dir = TestTempDir("replay_refused");
    PlaybackReport report;
    // One hundred letters are shorter than the header, so the file is refused at the first check.
    // The flight then runs for 200 frames after the key script.
    ASSERT_TRUE(RunPlayback(dir, std::string(100, 'x'), 200, &report));
    const std::string log = TestReadFile(dir + "/debug.txt");
    ExpectInOrder(log, {"opening replay file to read\n", "ERROR: replay file ZRRUN.DAT refused: shorter than its header\n",
                        "closed replay read file\n", "Initialization complete - game is now running...\n",
                        "opening replay file to write\n", "closing replay write file\n"});
    // No flight frame ran in playback mode: the request failed, yet the mission still loaded and
    // was flown live.
    EXPECT_EQ(report.flightFramesPlaying, 0);
    EXPECT_EQ(log.find("MISSION INITIALIZATION ERROR"), std::string::npos);
    // The flight flown in its place was recorded over the refused file.
    const std::string f = TestReadFile(dir + "/ZRRUN.DAT");
    // The 100 letters could give neither version 5 nor a matching total, so a good header here
    // belongs to the new recording.
    EXPECT_EQ(FileU32(f, RH_VERSION), 5u);
    EXPECT_EQ(FileU32(f, RH_TOTAL), f.size());
}

}  // namespace
