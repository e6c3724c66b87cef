// Digital-audio stand-in: mixing of known tones with volume and pan, resampling, loop counts,
// the 16 handles, WAV and MP3 streams, injected open failures and the null output's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shim/mss/mss.h"
#include "shim/mss/mss_testctl.h"
#include "tests/support/test_support.h"

namespace {

// Checks the sample and stream calls by exact arithmetic. The fixture opens one 22050 Hz, 16-bit
// stereo driver in manual mode, so sound advances only when a test asks for frames. Tests put
// bytes or a file on a handle, pull interleaved left and right values, then compare them and the
// handle's status with figures worked out by hand. The two tests at the end leave manual mode off,
// choose the output through SDL_AUDIODRIVER before opening, and poll the status while the output
// runs by itself. The test switches and the environment outlive a driver, so each test has to put
// them back.
MssPcmFormat Pcm(uint32_t rate, uint16_t bits, uint16_t channels)
{
    return MssPcmFormat{1, channels, rate, rate * channels * bits / 8u, (uint16_t)(channels * bits / 8), bits};
}

// Writes the low byte first whatever the host's byte order. The cast to unsigned before the shift
// keeps the sign out of the high byte: -2000 is 0xF830 and gives 30 F8.
std::vector<uint8_t> Le16(const std::vector<int16_t> &v)
{
    std::vector<uint8_t> b;
    for (int16_t s : v) {
        b.push_back((uint8_t)(s & 0xFF));
        b.push_back((uint8_t)((uint16_t)s >> 8));
    }
    return b;
}

std::string WavFile(const std::vector<int16_t> &v, uint32_t rate, uint16_t channels)
{
    std::string b = "RIFF";
    auto put32 = [&](uint32_t x) {
        for (int i = 0; i < 4; i++)
            b += (char)(x >> (8 * i));
    };
    auto put16 = [&](uint32_t x) {
        b += (char)x;
        b += (char)(x >> 8);
    };
    uint32_t len = (uint32_t)v.size() * 2;
    // The RIFF size leaves out its own 8-byte header: 36 covers "WAVE", the format chunk and the
    // data header, 12 the LIST chunk. 1000 mono samples give 36 + 12 + 2000 = 2048.
    put32(36 + 12 + len);
    b += "WAVE";
    b += "LIST";  // a chunk before the format: the stream reader walks past it
    put32(4);
    b += "INFO";
    b += "fmt ";
    put32(16);
    put16(1);
    put16(channels);
    put32(rate);
    put32(rate * channels * 2);
    put16(channels * 2);
    put16(16);
    b += "data";
    put32(len);
    std::vector<uint8_t> d = Le16(v);
    b.append(d.begin(), d.end());
    return b;
}

// Mixer gain of the linear law: volume x side gain over 127 x 127, truncated.
int32_t Gain(int32_t v, int volume, int pan, bool left)
{
    // Each side stays at full gain until the pan passes the middle. Pan 0 gives 127 left and 0
    // right, 20 gives 127 and 40, 63 gives 127 and 126, so 63 is very slightly left of even.
    int side = left ? std::min(127, 2 * (127 - pan)) : std::min(127, 2 * pan);
    // Multiplying before the one division keeps the precision, and a 16-bit value times 127 x 127
    // still fits 32 bits. Division truncates toward zero: -2000 at volume 127 and pan 63 gives
    // -1984 on the right, not -1985.
    return v * volume * side / (127 * 127);
}

struct MssTest : ::testing::Test {
    HDIGDRIVER drv = nullptr;
    void SetUp() override
    {
        AIL_startup();
        // Manual mode is chosen before the open; the check of the output kind below confirms that
        // the driver took it. A failed ASSERT here skips the test body, but TearDown still runs.
        MssTestSetManual(1);
        MssPcmFormat f = Pcm(22050, 16, 2);
        ASSERT_EQ(AIL_waveOutOpen(&drv, nullptr, -1, &f), 0);
        ASSERT_NE(drv, nullptr);
        ASSERT_EQ(MssTestOutputKind(), MSS_OUTPUT_MANUAL);
    }
    void TearDown() override
    {
        AIL_shutdown();
        MssTestSetManual(0);
        // Clears injected failures that a test left unused, for example after an early ASSERT, so
        // that they cannot hit the next test's open.
        MssTestFailOpens(0);
        MssTestHandleLimit(0);
    }
    std::vector<int16_t> Mix(int frames)
    {
        // Two values a frame: frame i has its left value at 2 * i and its right one at 2 * i + 1.
        // This holds for the fixture's stereo driver only.
        std::vector<int16_t> out((size_t)frames * 2);
        EXPECT_EQ(MssTestMix(out.data(), frames), frames);
        return out;
    }
    // The length is in bytes, not samples, and a loop count of 0 repeats without end. The handle
    // comes back even when the sound was refused, so callers learn that from its status.
    HSAMPLE Play(const void *data, uint32_t len, int32_t format, int rate, int volume, int pan, int loops)
    {
        HSAMPLE h = AIL_allocate_sample_handle(drv);
        EXPECT_NE(h, nullptr);
        AIL_init_sample(h);
        AIL_set_sample_address(h, data, len);
        AIL_set_sample_type(h, format, 1);
        AIL_set_sample_volume(h, volume);
        AIL_set_sample_loop_count(h, loops);
        AIL_set_sample_playback_rate(h, rate);
        AIL_set_sample_pan(h, pan);
        AIL_start_sample(h);
        return h;
    }
};

TEST_F(MssTest, TwoKnownTonesMixWithVolumeAndPan)
{
    // A 16-bit sine-like tone and an unsigned 8-bit square, both at the output rate.
    const int n = 64;
    std::vector<int16_t> a(n);
    // The values stay within +-3100 and the other voice adds at most 25600 x 90 / 127 = 18141, so
    // the sum never reaches the 16-bit limit and clipping cannot disturb the comparison.
    for (int i = 0; i < n; i++)
        a[i] = (int16_t)((i % 16 < 8 ? 1 : -1) * (1000 + 300 * (i % 8)));
    std::vector<uint8_t> b(n);
    for (int i = 0; i < n; i++)
        b[i] = (i / 5) % 2 ? 228 : 28;  // +-100 around the unsigned centre 128
    std::vector<uint8_t> ab = Le16(a);
    HSAMPLE ha = Play(ab.data(), (uint32_t)ab.size(), MSS_FORMAT_MONO16, 22050, 127, 63, 1);
    HSAMPLE hb = Play(b.data(), n, MSS_FORMAT_MONO8, 22050, 90, 20, 1);
    std::vector<int16_t> out = Mix(n + 8);
    for (int i = 0; i < n; i++) {
        int32_t bv = ((int32_t)b[i] - 128) * 256;
        // Each voice is scaled and truncated by itself before the sum, so the expected value adds
        // two Gain results; scaling a sum could differ by one.
        ASSERT_EQ(out[2 * i], Gain(a[i], 127, 63, true) + Gain(bv, 90, 20, true)) << i;
        ASSERT_EQ(out[2 * i + 1], Gain(a[i], 127, 63, false) + Gain(bv, 90, 20, false)) << i;
    }
    for (int i = n; i < n + 8; i++)
        EXPECT_EQ(out[2 * i] | out[2 * i + 1], 0) << "silence after both ended";
    EXPECT_EQ(AIL_sample_status(ha), MSS_SMP_DONE);
    EXPECT_EQ(AIL_sample_status(hb), MSS_SMP_DONE);
}

TEST_F(MssTest, LoudVoicesClipAndStereoSamplesKeepTheirSides)
{
    std::vector<int16_t> loud(8, 30000);
    std::vector<uint8_t> lb = Le16(loud);
    // Pan 0 leaves the left at full gain and the right at 0, so the two loud voices clip on the
    // left and the right side is free to show the stereo sample alone.
    Play(lb.data(), (uint32_t)lb.size(), MSS_FORMAT_MONO16, 22050, 127, 0, 1);
    Play(lb.data(), (uint32_t)lb.size(), MSS_FORMAT_MONO16, 22050, 127, 0, 1);
    std::vector<int16_t> st = {1000, -2000, 1000, -2000};
    std::vector<uint8_t> sb = Le16(st);
    Play(sb.data(), (uint32_t)sb.size(), MSS_FORMAT_STEREO16, 22050, 127, 63, 1);
    std::vector<int16_t> out = Mix(4);
    EXPECT_EQ(out[0], 32767);  // 30000 + 30000 + 1000, clipped
    EXPECT_EQ(out[1], Gain(-2000, 127, 63, false));  // right: only the stereo sample's right side
}

TEST_F(MssTest, HalfRateSampleIsInterpolatedAndLastsTwiceAsLong)
{
    std::vector<int16_t> s = {0, 1000, 3000, -1000};
    std::vector<uint8_t> sb = Le16(s);
    HSAMPLE h = Play(sb.data(), (uint32_t)sb.size(), MSS_FORMAT_MONO16, 11025, 127, 0, 1);
    std::vector<int16_t> out = Mix(8);
    // The source advances half a frame per output frame, so odd entries are midpoints: 2000 lies
    // between 1000 and 3000, and 1000 between 3000 and -1000. The last entry has no following
    // frame to blend with and repeats -1000.
    const int16_t want[8] = {0, 500, 1000, 2000, 3000, 1000, -1000, -1000};
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(out[2 * i], want[i]) << i;
    // All eight frames are out, yet the end is noticed only when a further frame is asked for;
    // hence the extra Mix before DONE.
    EXPECT_EQ(AIL_sample_status(h), MSS_SMP_PLAYING);
    Mix(1);
    EXPECT_EQ(AIL_sample_status(h), MSS_SMP_DONE);
}

TEST_F(MssTest, LoopCountsAndEnd)
{
    std::vector<int16_t> s(100, 5000);
    std::vector<uint8_t> sb = Le16(s);
    HSAMPLE three = Play(sb.data(), (uint32_t)sb.size(), MSS_FORMAT_MONO16, 22050, 127, 0, 3);
    HSAMPLE ever = Play(sb.data(), (uint32_t)sb.size(), MSS_FORMAT_MONO16, 22050, 127, 0, 0);
    // Three plays of 100 frames make 300. After 299 one is left; the next two frames are that last
    // one and the one at which the end is noticed.
    Mix(299);
    EXPECT_EQ(AIL_sample_status(three), MSS_SMP_PLAYING);
    Mix(2);
    EXPECT_EQ(AIL_sample_status(three), MSS_SMP_DONE);
    Mix(5000);
    EXPECT_EQ(AIL_sample_status(ever), MSS_SMP_PLAYING);
    AIL_end_sample(ever);
    EXPECT_EQ(AIL_sample_status(ever), MSS_SMP_DONE);
    std::vector<int16_t> out = Mix(4);
    EXPECT_EQ(out[0], 0);
}

TEST_F(MssTest, SixteenHandlesThenNoneUntilOneIsReleased)
{
    std::vector<HSAMPLE> h;
    for (int i = 0; i < MSS_MAX_SAMPLES; i++) {
        h.push_back(AIL_allocate_sample_handle(drv));
        ASSERT_NE(h.back(), nullptr);
        EXPECT_EQ(AIL_sample_status(h.back()), MSS_SMP_DONE);  // a new handle may be used at once
    }
    EXPECT_EQ(AIL_allocate_sample_handle(drv), nullptr);
    AIL_release_sample_handle(h[5]);
    EXPECT_EQ(AIL_sample_status(h[5]), MSS_SMP_FREE);
    // With the other handles still taken, the released one is the only one that can be given out,
    // so the same pointer must return.
    EXPECT_EQ(AIL_allocate_sample_handle(drv), h[5]);
    EXPECT_EQ(AIL_allocate_sample_handle(nullptr), nullptr);
}

TEST_F(MssTest, SampleInfoByOrderOfAllocation)
{
    std::vector<int16_t> tone(2205, 1000);
    HSAMPLE a = AIL_allocate_sample_handle(drv);
    HSAMPLE b = Play(tone.data(), 4410, MSS_FORMAT_MONO16, 11025, 90, 20, 3);
    MssTestSample s = {};
    ASSERT_EQ(MssTestSampleInfo(1, &s), 0);
    EXPECT_EQ(s.status, MSS_SMP_PLAYING);
    EXPECT_EQ(s.volume, 90);
    EXPECT_EQ(s.pan, 20);
    EXPECT_EQ(s.rate, 11025);
    EXPECT_EQ(s.loopCount, 3);
    ASSERT_EQ(MssTestSampleInfo(0, &s), 0);
    EXPECT_EQ(s.status, MSS_SMP_DONE);
    // Only two handles were allocated, so index 2 is just past the end.
    EXPECT_EQ(MssTestSampleInfo(2, &s), -1);
    EXPECT_EQ(MssTestSampleInfo(-1, &s), -1);
    EXPECT_EQ(MssTestSampleInfo(0, nullptr), -1);
    AIL_end_sample(b);
    ASSERT_EQ(MssTestSampleInfo(1, &s), 0);
    EXPECT_EQ(s.status, MSS_SMP_DONE);
    AIL_release_sample_handle(a);
    // Releasing the first handle empties its index; the second does not move down to 0. Ending a
    // sample, as above, keeps its index valid.
    EXPECT_EQ(MssTestSampleInfo(0, &s), -1);
    // A new driver counts from 0 again.
    AIL_shutdown();
    AIL_startup();
    MssPcmFormat f = Pcm(22050, 16, 2);
    ASSERT_EQ(AIL_waveOutOpen(&drv, nullptr, -1, &f), 0);
    EXPECT_EQ(MssTestSampleInfo(0, &s), -1);
    AIL_allocate_sample_handle(drv);
    EXPECT_EQ(MssTestSampleInfo(0, &s), 0);
}

TEST_F(MssTest, BadSampleTypesAndHandlesDoNothingHarmful)
{
    std::vector<uint8_t> b(64, 200);
    HSAMPLE h = Play(b.data(), 64, -1, 22050, 127, 63, 1);
    EXPECT_EQ(AIL_sample_status(h), MSS_SMP_DONE);  // an unknown type does not play
    HSAMPLE none = Play(nullptr, 64, MSS_FORMAT_MONO8, 22050, 127, 63, 1);
    EXPECT_EQ(AIL_sample_status(none), MSS_SMP_DONE);
    HSAMPLE odd = Play(b.data(), 1, MSS_FORMAT_MONO16, 22050, 127, 63, 1);  // half a frame
    EXPECT_EQ(AIL_sample_status(odd), MSS_SMP_DONE);
    // A pointer to plain bytes rather than to a handle: starting it must be ignored, and its
    // status reads as FREE.
    MssSample *junk = (MssSample *)(void *)b.data();
    AIL_start_sample(junk);
    EXPECT_EQ(AIL_sample_status(junk), MSS_SMP_FREE);
    AIL_set_stream_volume(nullptr, 10);
    AIL_start_stream(nullptr);
    AIL_close_stream(nullptr);
}

TEST_F(MssTest, WavStreamPlaysToItsEndLoopsAndPauses)
{
    std::string dir = TestTempDir("mss_stream");
    std::vector<int16_t> v(1000);
    // A ramp of 20 a frame makes each value tell its position: frame n holds 20n - 10000, and a
    // value 10 higher lies halfway to the next.
    for (int i = 0; i < 1000; i++)
        v[i] = (int16_t)(i * 20 - 10000);
    std::string path = dir + "/tune.wav";
    ASSERT_TRUE(TestWriteFile(path, WavFile(v, 11025, 1)));
    HSTREAM s = AIL_open_stream(drv, path.c_str(), 0);
    ASSERT_NE(s, nullptr);
    int32_t rate = 0, type = -1, length = 0, mem = 0;
    AIL_stream_info(s, &rate, &type, &length, &mem);
    EXPECT_EQ(rate, 11025);
    EXPECT_EQ(type, MSS_FORMAT_MONO16);
    EXPECT_EQ(length, 2000);
    EXPECT_EQ(MssTestStreamStatus(s), MSS_SMP_STOPPED);
    AIL_set_stream_volume(s, 127);
    AIL_set_stream_pan(s, 0);
    AIL_set_stream_playback_rate(s, 11025);
    AIL_set_stream_loop_count(s, 2);
    AIL_start_stream(s);
    std::vector<int16_t> out = Mix(4);
    EXPECT_EQ(out[0], -10000);
    EXPECT_EQ(out[2], -9990);  // halfway to the next frame
    EXPECT_EQ(out[4], -9980);
    AIL_pause_stream(s, 1);
    EXPECT_EQ(MssTestStreamStatus(s), MSS_SMP_STOPPED);
    out = Mix(100);
    EXPECT_EQ(out[0], 0);
    AIL_pause_stream(s, 0);
    out = Mix(1);
    // Four output frames at half rate moved the stream to source frame 2, which holds -9960. The
    // 100 frames mixed during the pause did not move it.
    EXPECT_EQ(out[0], -9960);  // goes on where it stopped
    // Counts the 4 + 1 frames already played and leaves out the paused ones. The limit of 10000 in
    // the loop ends the test if the stream never finishes.
    int frames = 5;
    while (MssTestStreamStatus(s) == MSS_SMP_PLAYING && frames < 10000) {
        Mix(1);
        frames++;
    }
    EXPECT_NEAR(frames, 4000, 3);  // two plays of 1000 frames at half the output rate
    AIL_close_stream(s);
    EXPECT_EQ(AIL_open_stream(drv, (dir + "/missing.wav").c_str(), 0), nullptr);
    ASSERT_TRUE(TestWriteFile(dir + "/junk.mp3", std::string(3000, 'x')));
    EXPECT_EQ(AIL_open_stream(drv, (dir + "/junk.mp3").c_str(), 0), nullptr);
}

// MPEG-2 layer III frames at 22050 Hz mono and 32 kbit/s whose side information is all zero:
// a valid file that decodes to silence, 576 samples a frame.
std::string SilentMp3(int frames)
{
    // A frame of this kind has 72 x 32000 / 22050 = 104.49 bytes, cut to 104 because the header
    // asks for no padding.
    std::string f(104, '\0');
    f[0] = (char)0xFF;
    f[1] = (char)0xF3;
    f[2] = (char)0x40;
    f[3] = (char)0xC0;
    std::string b;
    for (int i = 0; i < frames; i++)
        b += f;
    return b;
}

TEST_F(MssTest, Mp3StreamDecodesAndEnds)
{
    std::string dir = TestTempDir("mss_mp3");
    std::string path = dir + "/quiet.mp3";
    ASSERT_TRUE(TestWriteFile(path, SilentMp3(40)));
    HSTREAM s = AIL_open_stream(drv, path.c_str(), 0);
    ASSERT_NE(s, nullptr);
    int32_t rate = 0, type = -1;
    AIL_stream_info(s, &rate, &type, nullptr, nullptr);
    EXPECT_EQ(rate, 22050);
    EXPECT_EQ(type, MSS_FORMAT_MONO16);
    AIL_set_stream_playback_rate(s, rate);
    AIL_start_stream(s);
    int frames = 0;
    bool silent = true;
    while (MssTestStreamStatus(s) == MSS_SMP_PLAYING && frames < 100000) {
        std::vector<int16_t> out = Mix(64);
        for (int16_t v : out)
            silent = silent && v == 0;
        frames += 64;
    }
    EXPECT_EQ(MssTestStreamStatus(s), MSS_SMP_DONE);
    // The 40 frames hold 23040 samples, played one for one at the stream's own rate. The bounds
    // let the decoder give up to four frames fewer or one more, which also covers counting in
    // blocks of 64.
    EXPECT_GE(frames, 36 * 576);
    EXPECT_LE(frames, 41 * 576);
    EXPECT_TRUE(silent);
}

TEST_F(MssTest, OneDriverAtATimeAndInjectedOpenFailures)
{
    HDIGDRIVER second = nullptr;
    MssPcmFormat f = Pcm(22050, 16, 2);
    EXPECT_NE(AIL_waveOutOpen(&second, nullptr, -1, &f), 0);
    EXPECT_EQ(second, nullptr);
    AIL_shutdown();
    AIL_startup();
    MssTestFailOpens(2);
    int before = MssTestOpenCount();
    EXPECT_NE(AIL_waveOutOpen(&second, nullptr, -1, &f), 0);
    EXPECT_NE(AIL_waveOutOpen(&second, nullptr, -1, &f), 0);
    MssPcmFormat g = Pcm(11025, 8, 1);
    EXPECT_EQ(AIL_waveOutOpen(&second, nullptr, -1, &g), 0);
    // The two refused opens count as well as the one that succeeded.
    EXPECT_EQ(MssTestOpenCount() - before, 3);
    EXPECT_EQ(MssTestLastFormat().avgBytesPerSec, 11025u);
    // The 8-bit mono driver still mixes into 16-bit frames, left and right averaged.
    std::vector<int16_t> s(4, 8000);
    std::vector<uint8_t> sb = Le16(s);
    drv = second;
    // Pan 127 silences the left and leaves the right at 8000, so the average is 4000. The driver
    // is mono, so two frames need only two values and the fixture's Mix, which assumes stereo, is
    // not used.
    Play(sb.data(), (uint32_t)sb.size(), MSS_FORMAT_MONO16, 11025, 127, 127, 1);
    int16_t out[2];
    ASSERT_EQ(MssTestMix(out, 2), 2);
    EXPECT_EQ(out[0], 8000 / 2);
    MssPcmFormat bad = Pcm(22050, 12, 2);
    // The running driver has to go first; otherwise the open would be refused for being a second
    // one and say nothing about the 12-bit format.
    AIL_shutdown();
    AIL_startup();
    EXPECT_NE(AIL_waveOutOpen(&second, nullptr, -1, &bad), 0);
    EXPECT_NE(AIL_waveOutOpen(&second, nullptr, -1, nullptr), 0);
    drv = nullptr;
}

// Without a device the mix runs on the monotonic clock: a short sound finishes by itself.
TEST(MssOutput, NullOutputRunsOnItsOwnClock)
{
    const char *old = getenv("SDL_AUDIODRIVER");
    // Copies the value because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer only tells whether the variable was set, so that an unset one is removed again and
    // not left empty.
    std::string keep = old ? old : "";
    setenv("SDL_AUDIODRIVER", "zr4-no-such-driver", 1);
    AIL_startup();
    HDIGDRIVER d = nullptr;
    MssPcmFormat f = Pcm(22050, 16, 2);
    ASSERT_EQ(AIL_waveOutOpen(&d, nullptr, -1, &f), 0);
    EXPECT_EQ(MssTestOutputKind(), MSS_OUTPUT_NULL);
    std::vector<uint8_t> b(441, 200);  // 20 ms
    HSAMPLE h = AIL_allocate_sample_handle(d);
    AIL_set_sample_address(h, b.data(), (uint32_t)b.size());
    AIL_set_sample_type(h, MSS_FORMAT_MONO8, 1);
    AIL_set_sample_playback_rate(h, 22050);
    AIL_start_sample(h);
    EXPECT_EQ(AIL_sample_status(h), MSS_SMP_PLAYING);
    // The limit is far above the sound's 20 ms, so a slow machine still passes and a stalled
    // output fails instead of hanging. The steady clock ignores changes of the system time.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (AIL_sample_status(h) == MSS_SMP_PLAYING && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(AIL_sample_status(h), MSS_SMP_DONE);
    AIL_shutdown();
    if (old)
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

// SDL's dummy device pulls the mix on its own thread; a short sound finishes there too.
TEST(MssOutput, DummyDevicePullsTheMix)
{
    const char *old = getenv("SDL_AUDIODRIVER");
    std::string keep = old ? old : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AIL_startup();
    HDIGDRIVER d = nullptr;
    MssPcmFormat f = Pcm(22050, 16, 2);
    ASSERT_EQ(AIL_waveOutOpen(&d, nullptr, -1, &f), 0);
    EXPECT_EQ(MssTestOutputKind(), MSS_OUTPUT_DEVICE);
    std::vector<uint8_t> b(441, 200);
    HSAMPLE h = AIL_allocate_sample_handle(d);
    AIL_set_sample_address(h, b.data(), (uint32_t)b.size());
    AIL_set_sample_type(h, MSS_FORMAT_MONO8, 1);
    AIL_set_sample_playback_rate(h, 22050);
    AIL_start_sample(h);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    // Nothing here calls the mixer; the status can change only through the device's own pulls.
    while (AIL_sample_status(h) == MSS_SMP_PLAYING && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(AIL_sample_status(h), MSS_SMP_DONE);
    EXPECT_EQ(MssTestMix(nullptr, 10), 0);  // a device output is not pulled by hand
    AIL_shutdown();
    if (old)
        setenv("SDL_AUDIODRIVER", keep.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
