// Dig sound layer: the value mappings, the driver's rate ladder, handle limits and reuse, the
// set calls' checks, WAV loading and its refusals, the buffer slots and their victim rule,
// the music stream, and the sample world's sound pack played through the layer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/pldig.h"
#include "platform/plcore.h"
#include "shim/mss/mss_testctl.h"
#include "tests/support/pllog.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_sound.h"

namespace {

// A canonical WAV: 44-byte header, then the data; `claimed` overrides the data length.
std::string Wav(int channels, int bits, uint32_t rate, const std::string &data, int64_t claimed = -1)
{
    // The header is put together field by field, low byte first as RIFF requires, so that a test
    // can make one field disagree with the data.
    std::string b = "RIFF";
    auto put32 = [&](uint32_t x) {
        for (int i = 0; i < 4; i++)
            b += (char)(x >> (8 * i));
    };
    auto put16 = [&](uint32_t x) {
        b += (char)x;
        b += (char)(x >> 8);
    };
    // The RIFF size leaves out its own 8 bytes of tag and length, 44 - 8 = 36 plus the data. It
    // follows the real data even when claimed gives another length below.
    put32(36 + (uint32_t)data.size());
    b += "WAVEfmt ";
    put32(16);
    put16(1);
    put16((uint32_t)channels);
    put32(rate);
    // Bytes per second is the rate times the frame size: 22050 Hz, 2 channels and 16 bits give
    // 22050 x 4 = 88200.
    put32(rate * (uint32_t)(channels * bits / 8));
    put16((uint32_t)(channels * bits / 8));
    put16((uint32_t)bits);
    b += "data";
    // claimed is 64 bits wide so that -1 can mean "not given" while any 32-bit length, such as
    // 0xFFFFFFF0, can still be put in the file.
    put32(claimed >= 0 ? (uint32_t)claimed : (uint32_t)data.size());
    return b + data;
}

std::string Pcm16(const std::vector<int16_t> &v)
{
    std::string s;
    for (int16_t x : v) {
        s += (char)(x & 0xFF);
        // The cast to unsigned makes the shift bring down the plain bit pattern: -2 is 0xFFFE and
        // is stored as FE FF.
        s += (char)((uint16_t)x >> 8);
    }
    return s;
}

struct DigTest : ::testing::Test {
    std::string dir;
    std::string logFile;
    void SetUp() override
    {
        dir = TestTempDir("pldig");
        logFile = TestPlLogTo(dir);
        // In manual mode the tests move playback along by calling the mixer themselves, so how far
        // a sound has got depends on the frames requested and not on the clock.
        MssTestSetManual(1);
        DigStarted = 0;
    }
    // The buffers are released first and the driver stopped after them. The shim's settings are
    // process-wide, so injected failures and the handle limit are cleared here, or the next test
    // would start with them.
    void TearDown() override
    {
        DigBufferDone();
        if (DigStop() != 0)
            AIL_shutdown();  // a start without a driver leaves the library running
        MssTestSetManual(0);
        MssTestFailOpens(0);
        MssTestHandleLimit(0);
        TestPlLogRestore();
    }
    std::string Log() { return TestReadFile(logFile); }
    std::string Write(const std::string &name, const std::string &bytes)
    {
        std::string p = dir + "/" + name;
        EXPECT_TRUE(TestWriteFile(p, bytes));
        return p;
    }
    // Advances playback and throws the output away. A frame is one left and one right value, hence
    // twice as many integers as frames.
    void Mix(int frames)
    {
        std::vector<int16_t> out((size_t)frames * 2);
        MssTestMix(out.data(), frames);
    }
};

TEST(DigMaps, VolumePanAndRate)
{
    struct Case {
        // The values agree with in x 127 / 65536 rounded down: 65535 gives 126.998, so 126, and
        // -32767 gives -63.5, so -64. A division that rounds toward zero would give -63.
        int in, volume;
    } cases[] = {{65535, 126}, {32768, 63}, {32767, 63}, {0, 0}, {-32767, -64}};  // an arithmetic shift
    for (const Case &c : cases)
        EXPECT_EQ(DigMapVolume(c.in), c.volume) << c.in;
    EXPECT_EQ(DigMapPan(-32767), 0);
    // The middle of 0 to 127 is 63.5, and the half is dropped.
    EXPECT_EQ(DigMapPan(0), 63);
    EXPECT_EQ(DigMapPan(32767), 127);
    // A rate factor of 1024 means the sample's own speed. 768 / 1024 x 22050 is 16537.5 and 1280 /
    // 1024 x 11025 is 13781.25; both lose their fraction.
    EXPECT_EQ(DigMapRate(768, 22050), 16537);
    EXPECT_EQ(DigMapRate(1024, 22050), 22050);
    EXPECT_EQ(DigMapRate(1280, 11025), 13781);
}

TEST_F(DigTest, RateLadderUnderInjectedOpenFailures)
{
    struct Case {
        // The number of driver opens the shim refuses before it lets one through. The rate is
        // halved after a refusal, 22050, 11025, 5512, and then the ladder is climbed down a second
        // time with preference 15 set to 1. Six refusals use up both passes.
        int failures;
        std::vector<int> tried;  // rates, in the order tried
        bool started;
        int preference;          // preference 15 afterwards
    } cases[] = {
        {0, {22050}, true, 0},
        {1, {22050, 11025}, true, 0},
        {2, {22050, 11025, 5512}, true, 0},
        {3, {22050, 11025, 5512, 22050}, true, 1},
        {5, {22050, 11025, 5512, 22050, 11025, 5512}, true, 1},
        {6, {22050, 11025, 5512, 22050, 11025, 5512}, false, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failures);
        PlDebugDeleteFile();
        // The cases share one test body, so the log and the started flag are put back by hand for
        // each.
        DigStarted = 0;
        MssTestFailOpens(c.failures);
        // The return value is 0 even when no driver opened; DigStarted and the handle count are
        // what tell the two outcomes apart.
        EXPECT_EQ(DigStart(22050, 16, 2), 0);
        std::string want;
        for (size_t i = 0; i < c.tried.size(); i++) {
            // An attempt that succeeds ends the ladder, so just the last line can read "success",
            // and in the case that never starts not even that one.
            bool last = i + 1 == c.tried.size();
            want += "DigInitDrv(" + std::to_string(c.tried[i]) + "Hz, 16 bits, 2 channels)...";
            want += last && c.started ? "success.\n" : "failed.\n";
        }
        EXPECT_EQ(Log(), want);
        EXPECT_EQ(DigStarted, c.started ? 1u : 0u);
        EXPECT_EQ(DigHandleCount(), c.started ? 16 : 0);
        MssPcmFormat f = MssTestLastFormat();
        EXPECT_EQ(f.formatTag, 1);
        // The format kept is that of the last attempt. Two channels of 16 bits make 4 bytes a
        // frame, so at 5512 Hz this is 22048.
        EXPECT_EQ(f.avgBytesPerSec, (uint32_t)c.tried.back() * 4);
        EXPECT_EQ(f.blockAlign, 4);
        // Setting a preference returns the value it had, so this reads what DigStart left behind
        // and puts it back to 0 for the next case.
        EXPECT_EQ(AIL_set_preference(15, 0), c.preference);
        std::vector<uint8_t> data(100, 128);
        DigSample s = {1, 8, 22050, 100, 0, 0, "X", data.data()};
        // The first play after a start gets handle 0. With no driver the same call returns -1.
        EXPECT_EQ(DigSamplePlay(&s, 1, 65535, 0, 1024), c.started ? 0 : -1);
        EXPECT_EQ(DigStop(), c.started ? 0 : -1);
        // DigStop does nothing useful without a driver, yet the library was started, so it has to
        // be shut down here before the next case starts it again.
        if (!c.started)
            AIL_shutdown();
        EXPECT_EQ(DigStarted, 0u);
    }
}

TEST_F(DigTest, FormatIsClampedBeforeTheOpen)
{
    // Neither value is one the layer supports: 12 bits drops to 8 and 5 channels to 2. The log
    // line shows the format that was really tried.
    DigStart(22050, 12, 5);
    EXPECT_EQ(Log(), "DigInitDrv(22050Hz, 8 bits, 2 channels)...success.\n");
}

TEST_F(DigTest, SeventeenthPlayFailsAndAFinishedHandleIsReused)
{
    DigStart(22050, 16, 2);
    std::vector<uint8_t> shortData(200, 200), longData(100000, 200);
    DigSample shortS = {1, 8, 22050, 200, 0, 0, "SHORT", shortData.data()};
    DigSample longS = {1, 8, 22050, 100000, 0, 0, "LONG", longData.data()};
    DigSample endless = {1, 8, 22050, 200, 0, 0, "LOOP", shortData.data()};
    // A loop count of 0 repeats until the sample is ended, so handle 0 stays busy however much is
    // mixed.
    EXPECT_EQ(DigSamplePlay(&endless, 0, 65535, 0, 1024), 0);
    EXPECT_EQ(DigSamplePlay(&shortS, 1, 65535, 0, 1024), 1);
    // Fourteen long plays take handles 2 to 15, which leaves none of the 16 free.
    for (int i = 2; i < 16; i++)
        EXPECT_EQ(DigSamplePlay(&longS, 1, 65535, 0, 1024), i);
    EXPECT_EQ(DigSamplePlay(&shortS, 1, 65535, 0, 1024), -5);
    // The refused play is not counted; the count still shows the one that started.
    EXPECT_EQ(shortS.playCount, 1u);
    EXPECT_EQ(longS.playCount, 14u);
    // 400 frames outlast the 200-frame sample but are a small part of the 100000-frame ones, so
    // handle 1 alone comes free.
    Mix(400);  // the short one finished; the endless one loops on
    EXPECT_EQ(DigSamplePlay(&shortS, 1, 65535, 0, 1024), 1);
    EXPECT_EQ(DigSamplePlay(&shortS, 1, 65535, 0, 1024), -5);
    EXPECT_EQ(DigSampleEnd(0), 0);
    EXPECT_EQ(DigSamplePlay(&shortS, 1, 65535, 0, 1024), 0);
    // Three of the five plays of this sample got a handle, on 1, 1 and 0.
    EXPECT_EQ(shortS.playCount, 3u);
    // Refusals: no sample, no data, no length.
    DigSample empty = {1, 8, 22050, -1, 0, 0, "E", nullptr};
    EXPECT_EQ(DigSamplePlay(nullptr, 1, 0, 0, 1024), -1);
    EXPECT_EQ(DigSamplePlay(&empty, 1, 0, 0, 1024), -1);
    // Here the data pointer is valid and the length alone is the reason for the refusal.
    DigSample zero = {1, 8, 22050, 0, 0, 0, "Z", shortData.data()};
    EXPECT_EQ(DigSamplePlay(&zero, 1, 0, 0, 1024), -1);
}

TEST_F(DigTest, PlayAndSetCallsPassTheMappedValues)
{
    DigStart(22050, 16, 2);
    // A constant level makes the mixed output a plain product of the volume and pan factors, and a
    // zero on the right can then only mean that the sample has ended.
    std::vector<int16_t> v(100, 10000);
    std::string pcm = Pcm16(v);
    DigSample s = {1, 16, 22050, (int32_t)pcm.size(), 0, 0, "T", (uint8_t *)pcm.data()};
    ASSERT_EQ(DigSamplePlay(&s, 1, 32768, 32767, 512), 0);  // volume 63, hard right, half rate
    std::vector<int16_t> out(2 * 4);
    MssTestMix(out.data(), 4);
    EXPECT_EQ(out[0], 0);
    // Output alternates left and right, so index 1 is the right side. Volume 63 and pan 127, both
    // out of 127, give 10000 x 63 / 127 = 4960.
    EXPECT_EQ(out[1], 10000 * 63 * 127 / (127 * 127));
    ASSERT_EQ(DigSampleSetVolume(0, 65535), 0);
    // The factor applies to the rate stored in the sample, not to the half rate now in force, so
    // 1024 restores 22050.
    ASSERT_EQ(DigSampleSetRate(0, 1024), 0);  // back to the sample's own rate
    MssTestMix(out.data(), 1);
    EXPECT_EQ(out[1], 10000 * 126 * 127 / (127 * 127));
    // Four frames were mixed at half rate and one at full rate before the count begins. The limit
    // of 1000 keeps the loop finite if the sample never ends.
    int frames = 5;
    while (frames < 1000) {
        MssTestMix(out.data(), 1);
        if (out[1] == 0)
            break;
        frames++;
    }
    EXPECT_EQ(frames, 4 + 98);  // 2 source frames at half rate (4 frames out), then 98 at full rate
}

TEST_F(DigTest, HandleChecksOfEndAndSetCalls)
{
    EXPECT_EQ(DigSampleEnd(0), -1);
    EXPECT_EQ(DigSampleSetVolume(0, 1), -1);
    EXPECT_EQ(DigSampleSetRate(0, 1), -1);
    // The limit has to be set before the start, because that is when the handles are taken from
    // the driver.
    MssTestHandleLimit(4);
    DigStart(22050, 16, 2);
    ASSERT_EQ(DigHandleCount(), 4);
    // Removes the driver's start line, so that the log can be compared as a whole with the handle
    // messages.
    PlDebugDeleteFile();
    // With four handles, 0 to 3 are valid even though nothing is playing on them. Beyond that,
    // ending a sample returns -4 and the set calls return -6.
    struct Case {
        int handle, end, set;
    } cases[] = {{0, 0, 0}, {3, 0, 0}, {4, -4, -6}, {15, -4, -6}, {16, -4, -6}, {-1, -4, -6}};
    std::string want;
    for (const Case &c : cases) {
        EXPECT_EQ(DigSampleEnd(c.handle), c.end) << c.handle;
        EXPECT_EQ(DigSampleSetVolume(c.handle, 100), c.set) << c.handle;
        EXPECT_EQ(DigSampleSetRate(c.handle, 100), c.set) << c.handle;
        // The two set calls write one message each and DigSampleEnd writes none, so a bad handle
        // adds two lines.
        if (c.set)
            want += "Illegal sound handle: " + std::to_string(c.handle) + "\nIllegal sound handle: " +
                    std::to_string(c.handle) + "\n";
    }
    EXPECT_EQ(Log(), want);
}

TEST_F(DigTest, WavLoadReadsTheHeaderAndRefusesBadFiles)
{
    std::vector<int16_t> v = {1, -2, 300, -400};
    std::string good = Write("xgearup.wav", Wav(1, 16, 11025, Pcm16(v) + "tail"  /* bytes after data */, 8));
    DigSample s;
    // Junk in every field shows that the loader fills in the whole structure, playCount and
    // reserved included.
    memset(&s, 0x55, sizeof s);
    ASSERT_EQ(DigWavLoad(&s, nullptr, good.c_str()), 0);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.bits, 16);
    EXPECT_EQ(s.rate, 11025u);
    // The header's length decides, so the four bytes of "tail" after the 8 bytes of samples are
    // left out.
    EXPECT_EQ(s.length, 8);
    EXPECT_EQ(s.playCount, 0u);
    EXPECT_EQ(s.reserved, 0u);
    EXPECT_STREQ(s.name, "XGEARUP");
    EXPECT_EQ(memcmp(s.data, Pcm16(v).data(), 8), 0);
    DigSampleFree(&s);
    // Null data with length -1 marks a sample that holds nothing; a failed load leaves the same
    // state.
    EXPECT_EQ(s.data, nullptr);
    EXPECT_EQ(s.length, -1);

    std::string longName = Write("averyverylongname.wav", Wav(2, 8, 8000, "ab"));
    ASSERT_EQ(DigWavLoad(&s, nullptr, longName.c_str()), 0);
    // The name keeps 11 characters and the rest is cut off.
    EXPECT_STREQ(s.name, "AVERYVERYLO");
    DigSampleFree(&s);

    std::string empty = Write("empty.wav", Wav(1, 8, 8000, ""));
    ASSERT_EQ(DigWavLoad(&s, nullptr, empty.c_str()), 0);
    // A file with no samples loads with success: length 0, as opposed to the -1 of a failure, and
    // no memory to free.
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.data, nullptr);

    // The first two files are smaller than the 44-byte header, one of them by a single byte. The
    // others claim more data than follows; for 0xFFFFFFF0 a 32-bit sum with the 44 header bytes
    // would wrap to 28 and seem to fit.
    struct Bad {
        const char *name;
        std::string bytes;
        const char *why;
    } bad[] = {
        {"short.wav", Wav(1, 8, 8000, "").substr(0, 43), "shorter than its header"},
        {"nothing.wav", "", "shorter than its header"},
        {"past.wav", Wav(1, 8, 8000, "abcd", 5), "data length past the end of the file"},
        {"huge.wav", Wav(1, 8, 8000, "abcd", 0xFFFFFFF0u), "data length past the end of the file"},
    };
    for (const Bad &b : bad) {
        // The log is emptied per case, so a reason found below was written for this file.
        PlDebugDeleteFile();
        std::string p = Write(b.name, b.bytes);
        s.data = (uint8_t *)&s;  // must be cleared
        EXPECT_EQ(DigWavLoad(&s, nullptr, p.c_str()), -3) << b.name;
        EXPECT_EQ(s.data, nullptr);
        EXPECT_EQ(s.length, -1);
        EXPECT_NE(Log().find(std::string("ERROR: bad WAV file ") + p), std::string::npos) << Log();
        EXPECT_NE(Log().find(b.why), std::string::npos) << b.name;
    }
    EXPECT_EQ(DigWavLoad(&s, nullptr, (dir + "/missing.wav").c_str()), -3);
    EXPECT_EQ(s.length, -1);
}

TEST(DigNames, FileNamePart)
{
    // The name runs from after the last separator to the last dot, which is why "x.y.wav" keeps
    // its first dot and ".wav" gives an empty name.
    struct Case {
        const char *in, *out;
    } cases[] = {{"C:\\a\\b\\xgearup.wav", "xgearup"}, {"simdata/x.y.wav", "x.y"}, {"noext", "noext"},
                 {".wav", ""}, {"", ""}, {"dir\\", ""}};
    for (const Case &c : cases) {
        char out[32];
        EXPECT_STREQ(DigFileNamePart(c.in, out, sizeof out), c.out) << c.in;
    }
    // Room for three characters and the terminator: a name that is too long is cut, and the result
    // is still a proper string.
    char tiny[4];
    EXPECT_STREQ(DigFileNamePart("abcdefgh.wav", tiny, sizeof tiny), "abc");
}

TEST_F(DigTest, BufferSlotsAllocateAndFree)
{
    EXPECT_EQ(DigBufferInit(-1), -1);
    ASSERT_EQ(DigBufferInit(3), 0);
    EXPECT_EQ(DigBufferCount(), 3);
    // A slot fresh from DigBufferInit has no memory and no wave: capacity 0, length -1 and an
    // empty name.
    const DigBufferSlot *s0 = DigBufferSlotAt(0);
    EXPECT_EQ(s0->capacity, 0u);
    EXPECT_EQ(s0->state, 1u);
    EXPECT_EQ(s0->sample.length, -1);
    EXPECT_EQ(s0->sample.playCount, 0u);
    EXPECT_EQ(s0->name[0], 0);
    EXPECT_EQ(DigBufferAlloc(0, 1000), 0);
    // A second allocation is refused rather than replacing the block, so a slot has to be freed
    // before its size can change.
    EXPECT_EQ(DigBufferAlloc(0, 1000), -1);  // already has memory
    EXPECT_EQ(DigBufferAlloc(3, 1000), -1);
    EXPECT_EQ(DigBufferAlloc(-1, 1000), -1);
    EXPECT_EQ(DigBufferFree(1), -1);  // no memory
    EXPECT_EQ(DigBufferFree(0), 0);
    EXPECT_EQ(DigBufferFree(0), -1);
    EXPECT_EQ(DigBufferSlotAt(3), nullptr);
    // The three slots are all unnamed here, and the search returns the first match.
    EXPECT_EQ(DigBufferFind(""), 0);  // empty names match an empty key only
}

TEST_F(DigTest, VictimRule)
{
    // Nine slots with the sound manager's capacities, each holding a wave played some times.
    const uint32_t caps[9] = {51200, 51200, 51200, 76800, 76800, 102400, 122880, 174080, 174080};
    // Chosen so that the lowest count is not always the answer: slot 4 has 0 plays but is larger
    // than slots 0 to 2.
    const uint32_t plays[9] = {3, 1, 1, 2, 0, 5, 0, 4, 4};
    ASSERT_EQ(DigBufferInit(9), 0);
    for (int i = 0; i < 9; i++) {
        ASSERT_EQ(DigBufferAlloc(i, caps[i]), 0);
        DigBufferSlotAt(i)->sample.playCount = plays[i];
        snprintf(DigBufferSlotAt(i)->name, 260, "W%d", i);
    }
    struct Case {
        int32_t size;
        int slot;
    } cases[] = {
        {200000, -1},  // larger than every capacity
        {174081, -1},
        {174080, 7},   // 7 and 8 fit and tie: the first is kept
        {110000, 6},   // 6 (0 plays) fits and is no larger than anything before it
        {1000, 1},     // 0 (3), then 1 (1): 2 ties, 3-4 are larger, so 1 stays
        {60000, 4},    // 3 (2), then 4 (0 plays, same capacity)
    };
    // Going up through the slots that fit, a later one takes over when it has fewer plays and is
    // no larger than the one held so far. For 1000 bytes slot 1 therefore keeps its place against
    // slot 4, which has fewer plays but 76800 bytes against 51200.
    for (const Case &c : cases)
        EXPECT_EQ(DigBufferPickVictim(c.size), c.slot) << c.size;
    // A locked slot is passed over, so slot 2, which had lost the tie with slot 1, is picked
    // instead.
    DigBufferSlotAt(1)->locked = 1;
    EXPECT_EQ(DigBufferPickVictim(1000), 2);
}

// The sound writer's output, made once for the tests that play it.
const std::string &SoundTree()
{
    static std::string root;
    // root is set before the writing starts, so a failed write is reported once and not tried
    // again by later tests. The tests share this tree and must leave it unchanged.
    if (root.empty()) {
        root = TestTempDir("pldig_world");
        EXPECT_EQ(MkwSoundWrite(root + "/"), 0);
    }
    return root;
}

struct DigPackTest : DigTest {
    PlArchive *pack = nullptr;
    void SetUp() override
    {
        // The base set-up has to come first: it resets DigStarted and turns on manual mixing
        // before DigStart below.
        DigTest::SetUp();
        pack = PlArchiveMount((SoundTree() + "/simdata/simsound.lib").c_str(), PL_ARC_PACK);
        ASSERT_NE(pack, nullptr);
        DigStart(22050, 16, 2);
        ASSERT_EQ(DigBufferInit(9), 0);
        const uint32_t caps[9] = {51200, 51200, 51200, 76800, 76800, 102400, 122880, 174080, 174080};
        for (int i = 0; i < 9; i++)
            ASSERT_EQ(DigBufferAlloc(i, caps[i]), 0);
    }
    void TearDown() override
    {
        // The base class calls DigBufferDone again and then stops the driver. If the mount failed,
        // pack is still null, which PlArchiveUnmount answers with -1.
        DigBufferDone();
        PlArchiveUnmount(pack);
        DigTest::TearDown();
    }
};

TEST_F(DigPackTest, PlayFileFindsTheSlotByBareName)
{
    int h = DigPlayFile(pack, "simdata\\xgearup.wav", 1, 65535, 0, 1024);
    ASSERT_GE(h, 0);
    // The slot is found without folder, extension or matching case, since it stores the bare name
    // in upper case.
    int slot = DigBufferFind("xgearup");
    ASSERT_GE(slot, 0);
    const DigBufferSlot *s = DigBufferSlotAt(slot);
    EXPECT_STREQ(s->name, "XGEARUP");
    EXPECT_EQ(s->sample.playCount, 1u);
    EXPECT_EQ(s->lastResult, 0);
    // The wave is already in a slot, so loading it again returns that slot. The loads do not count
    // as plays: the count is 1 before them and 2 after the next play.
    EXPECT_EQ(DigBufferLoad(pack, "xgearup.wav"), slot);
    EXPECT_EQ(DigBufferLoad(pack, "XGEARUP.WAV"), slot);
    EXPECT_GE(DigPlayFile(pack, "xgearup.wav", 1, 65535, 0, 1024), 0);
    EXPECT_EQ(s->sample.playCount, 2u);
    EXPECT_EQ(DigPlayFile(pack, "nosuch.wav", 1, 65535, 0, 1024), -1);
}

TEST_F(DigPackTest, VictimSlotEndsItsOldWaveAndKeepsItsMemory)
{
    // Only slot 0 is free to take; it plays a looping wave when a new one replaces it.
    for (int i = 1; i < 9; i++)
        DigBufferSlotAt(i)->locked = 1;
    // Kept to show later that a new wave is copied into this block and not into a fresh one.
    uint8_t *mem = DigBufferSlotAt(0)->sample.data;
    int h = DigPlayFile(pack, "xhit1.wav", 0, 65535, 0, 1024);
    ASSERT_GE(h, 0);
    Mix(100);
    EXPECT_EQ(DigSampleEnd(h), 0);
    h = DigPlayFile(pack, "xhit1.wav", 0, 65535, 0, 1024);
    Mix(100);
    DigBufferSlotAt(0)->sample.playCount = 0;
    int h2 = DigPlayFile(pack, "mpullup.wav", 1, 65535, 0, 1024);
    ASSERT_GE(h2, 0);
    EXPECT_STREQ(DigBufferSlotAt(0)->name, "MPULLUP");
    EXPECT_EQ(DigBufferSlotAt(0)->sample.data, mem);  // loaded into the slot's own memory
    EXPECT_EQ(DigBufferFind("xhit1"), -1);
    // The old loop was ended before its bytes were overwritten, so its handle was free.
    EXPECT_EQ(h2, h);
    // A wave that does not fit, or does not load, leaves the slot as it was.
    EXPECT_EQ(DigBufferFill(pack, 0, "xexplod1.wav"), -1);
    EXPECT_EQ(DigBufferFill(pack, 0, "nosuch.wav"), -3);
    EXPECT_STREQ(DigBufferSlotAt(0)->name, "MPULLUP");
    // Nine slots were set up, so index 9 is the first one out of range.
    EXPECT_EQ(DigBufferFill(pack, 9, "xhit1.wav"), -1);
}

TEST_F(DigPackTest, EveryWaveOfThePackLoadsAndPlays)
{
    // These waves are loaded whole into samples of their own and never go through the buffer
    // slots, so the slot sizes do not limit them.
    const char *resident[] = {"xexplod1.wav", "xexplod2.wav", "xexplod3.wav", "xm61a1.wav", "xengine1.wav",
                              "xengint1.wav", "xrumint1.wav", "xchaff.wav", "xflare.wav", "xsin0440.wav",
                              "xsqu0440.wav", "xtri0440.wav", "xsaw0440.wav", "xclick1.wav", "xbeep1.wav",
                              "xbeep2.wav", "xbeep3.wav", "xbeep4.wav", "xmisile1.wav", "xmisile2.wav",
                              "xfire1.wav"};
    for (const char *name : resident) {
        DigSample s;
        ASSERT_EQ(DigWavLoad(&s, pack, name), 0) << name;
        EXPECT_EQ(s.channels, 1);
        EXPECT_EQ(s.bits, 16);
        EXPECT_EQ(s.rate, 22050u);
        EXPECT_GT(s.length, 1000);
        DigSampleFree(&s);
    }
    // Every other member is played by name, so it has to fit the smallest slot.
    std::vector<MkwPackMember> members = MkwSoundMembers();
    int byName = 0;
    for (const MkwPackMember &m : members) {
        bool isResident = false;
        for (const char *r : resident)
            isResident = isResident || m.name == r;
        if (isResident)
            continue;
        byName++;
        // The member's size includes the WAV header, so this bound is slightly stricter than what
        // the slot needs for the sample data.
        EXPECT_LE(m.bytes.size(), 51200u) << m.name;
        int h = DigPlayFile(pack, m.name.c_str(), 1, 65535, 0, 1024);
        EXPECT_GE(h, 0) << m.name;
        // Nothing is mixed in this loop, so no play would finish by itself, and 16 handles would
        // not last for more than a hundred waves.
        DigSampleEnd(h);
    }
    // Guards the loop above: had the members been skipped or the list been empty, its checks would
    // have passed without testing anything.
    EXPECT_GT(byName, 100);
    for (const char *voice : {"mpullup.wav", "wgotlock.wav", "xgearup.wav", "xbrakeon.wav", "xscreech.wav"}) {
        bool found = false;
        for (const MkwPackMember &m : members)
            found = found || m.name == voice;
        EXPECT_TRUE(found) << voice;
    }
    // This wave is a loose file beside the folders of the tree, not a member of the pack.
    EXPECT_TRUE(TestFileExists(SoundTree() + "/meject.wav"));
}

TEST_F(DigPackTest, MusicStreamPlaysToItsEnd)
{
    // The path mixes both separators and its letter case may differ from the disk, as with the
    // archive paths.
    DigStream *s = DigStreamCreate((SoundTree() + "/MdData\\MISSION.MP3").c_str());
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(DigStreamStart(s, 1, 32768, 0, 1024), 0);
    int32_t rate = 0, length = 0;
    AIL_stream_info(s->stream, &rate, nullptr, &length, nullptr);
    EXPECT_EQ(rate, 22050);
    // The stream's rate equals the output rate, so one source frame becomes one output frame and
    // the length in bytes over 2 is the number of frames to expect.
    int64_t want = length / 2;  // mono 16-bit frames at the output rate
    std::vector<int16_t> out(2 * 4096);
    int64_t frames = 0, loud = 0;
    EXPECT_EQ(DigStreamPause(s, 1), 0);
    // Mixing while paused must not move the stream along. These 4096 frames are left out of the
    // count, so progress made here would show up in the length check below.
    MssTestMix(out.data(), 4096);
    EXPECT_EQ(MssTestStreamStatus(s->stream), MSS_SMP_STOPPED);
    EXPECT_EQ(DigStreamPause(s, 0), 0);
    EXPECT_EQ(DigStreamSetVolume(s, 65535), 0);
    // The second condition ends the loop at twice the expected length if the stream never reports
    // its end.
    while (MssTestStreamStatus(s->stream) == MSS_SMP_PLAYING && frames < want * 2) {
        MssTestMix(out.data(), 4096);
        for (int16_t v : out)
            loud += v > 2000 || v < -2000;
        frames += 4096;
    }
    EXPECT_EQ(MssTestStreamStatus(s->stream), MSS_SMP_DONE);
    // The count goes up by whole blocks of 4096, so the last, partly filled block can make it
    // overshoot by almost that much.
    EXPECT_NEAR((double)frames, (double)want, 4096.0);
    EXPECT_GT(loud, frames / 10);  // music, not silence
    EXPECT_EQ(DigStreamDestroy(s), 0);
    EXPECT_EQ(DigStreamCreate((dir + "/MdData/none.mp3").c_str()), nullptr);
    EXPECT_EQ(DigStreamDestroy(nullptr), -1);
    EXPECT_EQ(DigStreamStart(nullptr, 0, 0, 0, 1024), -1);
    EXPECT_EQ(DigStreamPause(nullptr, 1), -1);
    EXPECT_EQ(DigStreamSetVolume(nullptr, 1), -1);
}

TEST_F(DigTest, WaveTable)
{
    EXPECT_EQ(DigDbInit(-1), -1);
    // Entries start out named "unused" with no data and length -1. Twenty entries make 19 the last
    // valid index, and 20 gives null.
    ASSERT_EQ(DigDbInit(20), 0);
    ASSERT_EQ(DigDbCount(), 20);
    EXPECT_STREQ(DigDbEntry(19)->name, "unused");
    EXPECT_EQ(DigDbEntry(0)->data, nullptr);
    EXPECT_EQ(DigDbEntry(0)->length, -1);
    EXPECT_EQ(DigDbEntry(20), nullptr);
}

// On a machine with sound: ZR4_PLAY_SOUND=1 plays an explosion, the gun and a voice warning
// from the sample world's pack on the default device.
TEST(DigDesktop, PlaysThePackOnTheDevice)
{
    // Off by default, as it needs a real sound device and takes as long as the waves last.
    if (!getenv("ZR4_PLAY_SOUND"))
        GTEST_SKIP() << "set ZR4_PLAY_SOUND=1 to hear the sample world's pack";
    // This test has no fixture, so it clears the flag itself and leaves manual mixing off, letting
    // the device drive the playback.
    DigStarted = 0;
    DigStart(22050, 16, 2);
    ASSERT_EQ(MssTestOutputKind(), MSS_OUTPUT_DEVICE);
    PlArchive *pack = PlArchiveMount(ZR4_GAME_DIR "/simdata/simsound.lib", PL_ARC_PACK);
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(DigBufferInit(1), 0);
    ASSERT_EQ(DigBufferAlloc(0, 174080), 0);
    const char *names[] = {"xexplod1.wav", "xm61a1.wav", "mpullup.wav", "wgotlock.wav"};
    for (const char *n : names) {
        DigSample s;
        ASSERT_EQ(DigWavLoad(&s, pack, n), 0);
        int h = DigSamplePlay(&s, 1, 65535, 0, 1024);
        ASSERT_GE(h, 0);
        // Mono 16-bit sound takes rate x 2 bytes a second, so 88200 bytes at 22050 Hz last 2000
        // ms. The extra 200 ms lets the tail be heard.
        std::this_thread::sleep_for(std::chrono::milliseconds(s.length * 1000 / (int)(s.rate * 2) + 200));
        // The handle is ended before the sample's memory is released, so that the mixer is no
        // longer reading from it.
        DigSampleEnd(h);
        DigSampleFree(&s);
    }
    DigBufferDone();
    PlArchiveUnmount(pack);
    DigStop();
}

}  // namespace
