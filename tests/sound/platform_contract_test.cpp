// What the sound manager relies on of the platform library: every sound and archive call
// it makes, with the arguments it makes them with, and the effect it counts on. Where the
// two descriptions of the layer differ, the layer's own holds: the driver start answers 0
// also when no driver opened.
#include <string>

#include "platform/plarchive.h"
#include "tests/sound/sound_fixture.h"

namespace {

struct PlatformContractTest : SoundFixture {};

const std::string kGame = ZR4_GAME_DIR "/";

TEST_F(PlatformContractTest, SoundCallsInTheManagersOrder)
{
    // The pack, mounted as a simple pack; a missing file gives null.
    PlArchive *pack = PlArchiveMount((kGame + "simdata\\simsound.lib").c_str(), PL_ARC_PACK);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(PlArchiveMount((kGame + "simdata\\nosuch.lib").c_str(), PL_ARC_PACK), nullptr);

    EXPECT_EQ(DigDriverDir((kGame + "Drivers").c_str()), 0);
    ASSERT_EQ(DigStart(22050, 16, 2), 0);
    MssPcmFormat f = MssTestLastFormat();
    EXPECT_EQ(f.samplesPerSec, 22050u);
    EXPECT_EQ(f.bitsPerSample, 16);
    EXPECT_EQ(f.channels, 2);
    EXPECT_EQ(DigHandleCount(), 16);
    ASSERT_EQ(DigDbInit(20), 0);
    EXPECT_EQ(DigDbCount(), 20);

    DigStream *music = DigStreamCreate((kGame + "MdData\\mission.mp3").c_str());
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(DigStreamCreate((kGame + "MdData\\nosuch.mp3").c_str()), nullptr);

    ASSERT_EQ(DigBufferInit(9), 0);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(DigBufferAlloc(i, kSoundSlotCapacity[i]), 0) << i;

    DigSample gun = {};
    ASSERT_EQ(DigWavLoad(&gun, pack, "xm61a1.wav"), 0);
    EXPECT_NE(gun.data, nullptr);
    DigSample none = {};
    EXPECT_EQ(DigWavLoad(&none, pack, "nosuch.wav"), -3);

    // A resident sample: loops 0 endless, volume, pan and rate factor as given.
    int h = DigSamplePlay(&gun, 0, 65535, -32767, 768);
    ASSERT_GE(h, 0);
    ASSERT_LT(h, 16);
    MssTestSample s = Info(h);
    EXPECT_EQ(s.status, MSS_SMP_PLAYING);
    EXPECT_EQ(s.loopCount, 0);
    EXPECT_EQ(s.volume, 126);
    EXPECT_EQ(s.pan, 0);
    EXPECT_EQ(s.rate, 16537);
    EXPECT_EQ(DigSampleSetVolume(h, 32768), 0);
    EXPECT_EQ(DigSampleSetRate(h, 1280), 0);
    EXPECT_EQ(Info(h).volume, 63);
    EXPECT_EQ(Info(h).rate, 27562);
    EXPECT_EQ(DigSampleEnd(h), 0);
    EXPECT_EQ(Info(h).status, MSS_SMP_DONE);

    // A wave by name, through a buffer slot; an unknown one is a negative result.
    h = DigPlayFile(pack, "xgearup.wav", 1, 16384, 32767, 1024);
    ASSERT_GE(h, 0);
    EXPECT_EQ(Info(h).pan, 127);
    EXPECT_EQ(Info(h).loopCount, 1);
    EXPECT_LT(DigPlayFile(pack, "nosuch.wav", 1, 16384, 0, 1024), 0);
    // A plain file by path.
    EXPECT_GE(DigPlayFile(nullptr, (kGame + "meject.wav").c_str(), 1, 65535, 0, 1024), 0);

    // Negative when no handle is free.
    EndAll();
    for (int i = 0; i < 16; i++)
        ASSERT_GE(DigSamplePlay(&gun, 0, 1000, 0, 1024), 0);
    EXPECT_LT(DigSamplePlay(&gun, 1, 1000, 0, 1024), 0);
    EndAll();

    EXPECT_EQ(DigStreamStart(music, 0, 32768, 0, 1024), 0);
    EXPECT_EQ(MssTestStreamStatus(music->stream), MSS_SMP_PLAYING);
    EXPECT_EQ(DigStreamSetVolume(music, 49151), 0);
    EXPECT_EQ(DigStreamPause(music, 1), 0);
    EXPECT_EQ(MssTestStreamStatus(music->stream), MSS_SMP_STOPPED);
    EXPECT_EQ(DigStreamPause(music, 0), 0);
    EXPECT_EQ(MssTestStreamStatus(music->stream), MSS_SMP_PLAYING);
    // Without music the calls see a null stream and do nothing.
    EXPECT_EQ(DigStreamStart(nullptr, 0, 32768, 0, 1024), -1);
    EXPECT_EQ(DigStreamSetVolume(nullptr, 1), -1);
    EXPECT_EQ(DigStreamPause(nullptr, 1), -1);

    // Shut-down in reverse.
    EXPECT_EQ(DigStreamDestroy(music), 0);
    EXPECT_EQ(DigStreamDestroy(nullptr), -1);
    EXPECT_EQ(DigStop(), 0);
    EXPECT_EQ(DigSamplePlay(&gun, 1, 1000, 0, 1024), -1);
    EXPECT_EQ(DigSampleFree(&gun), 0);
    EXPECT_EQ(gun.data, nullptr);
    EXPECT_EQ(gun.length, -1);
    for (int i = 8; i >= 0; i--)
        EXPECT_EQ(DigBufferFree(i), 0) << i;
    EXPECT_EQ(DigBufferDone(), 0);
    EXPECT_EQ(PlArchiveUnmount(pack), 0);
}

TEST_F(PlatformContractTest, DriverStartAnswersZeroWithoutADriver)
{
    MssTestFailOpens(1000);
    EXPECT_EQ(DigStart(22050, 16, 2), 0);
    EXPECT_EQ(DigStarted, 0u);
    EXPECT_EQ(DigHandleCount(), 0);
    DigSample s = {};
    PlArchive *pack = PlArchiveMount((kGame + "simdata\\simsound.lib").c_str(), PL_ARC_PACK);
    ASSERT_NE(pack, nullptr);
    // Samples still load; every play fails quietly.
    ASSERT_EQ(DigWavLoad(&s, pack, "xclick1.wav"), 0);
    EXPECT_EQ(DigSamplePlay(&s, 1, 65535, 0, 1024), -1);
    EXPECT_EQ(DigSampleEnd(0), -1);
    EXPECT_EQ(DigSampleSetVolume(0, 1), -1);
    EXPECT_EQ(DigStreamCreate((kGame + "MdData\\mission.mp3").c_str()), nullptr);
    EXPECT_EQ(DigStop(), -1);
    DigSampleFree(&s);
    PlArchiveUnmount(pack);
}

}  // namespace
