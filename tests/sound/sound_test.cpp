// Sound manager: the start-up and shut-down in their order with their log lines (with and
// without a driver, without the pack, the music or the start-up logging), what start-up
// leaves in place, the level scaling, the music calls, the stop-all and the engine level step.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "tests/sound/sound_fixture.h"

namespace fs = std::filesystem;

namespace {

struct SoundManagerTest : SoundFixture {};

// An application folder with the music and the eject voice but without the sound pack.
std::string TreeWithoutPack(const std::string &tag)
{
    std::string root = TestTempDir(tag);
    // The folder must exist first, as copy_file does not create the directories of its target.
    fs::create_directories(root + "/MdData");
    fs::copy_file(ZR4_GAME_DIR "/MdData/mission.mp3", root + "/MdData/mission.mp3");
    fs::copy_file(ZR4_GAME_DIR "/meject.wav", root + "/meject.wav");
    // The closing slash is needed because file names are appended straight to the application
    // path.
    return root + "/";
}

TEST_F(SoundManagerTest, StartAndShutdownLogTheirStepsInOrder)
{
    const std::string app = ZR4_GAME_DIR "/";
    const std::string drivers = "DigDriverDir(" + app + "Drivers)\n";
    // The expected line stops at 0x because the address differs from run to run. The case without
    // a driver appends a 0 for its null stream.
    const std::string stream = "DigStreamCreate(" + app + "MdData\\mission.mp3) = 0x";
    struct Case {
        const char *what;
        bool driverOpens, pack, music, ds;
        int32_t enable;
        std::vector<std::string> lines;   // in this order
        std::vector<std::string> absent;
        bool residentLoaded, streamMade;
    };
    const std::string kEnd = "End of SoundsStart()\n";
    const std::vector<std::string> kShutdown = {"Sounds shutdown: DigStop()\n", "FreeResidentSamples()\n",
                                                "DigSampleFree(sample)\n", "FreeResidentMusic()\n",
                                                "DigBufferFree(n)\n", "Freeing sound library\n"};
    // The rows show what depends on what. Without the pack the resident samples stay empty, but
    // the stream is still made. With digital sound off, the driver and the resident samples are
    // neither started nor stopped, while the pack, the buffers and the resident music steps still
    // run in both directions. With the start-up logging off, the pack's success line goes, but the
    // initializing, DigStart and end lines stay.
    const Case cases[] = {
        {"driver", true, true, true, true, 1,
         {"Sounds initializing\n", "Opening SIMSOUND.LIB - success\n", "DigStart - " + drivers, "success\n", stream,
          "DigBufferInit()\n", "DigBufferAlloc()\n", "LoadResidentSamples()\n", "LoadResidentMusic()\n", kEnd,
          "Sounds shutdown: DigStreamDestroy(0x", "Sounds shutdown: DigStop()\n", "FreeResidentSamples()\n",
          "DigSampleFree(sample)\n", "FreeResidentMusic()\n", "DigBufferFree(n)\n", "Freeing sound library\n"},
         {"Error opening", "failed\n"},
         true, true},
        // The layer reports success without any driver; the stream needs one.
        {"no driver", false, true, true, true, 1,
         {"DigStart - " + drivers, "success\n", stream + "0\n", "LoadResidentSamples()\n", kEnd,
          "Sounds shutdown: DigStreamDestroy(0x0)\n", "Sounds shutdown: DigStop()\n", "FreeResidentSamples()\n"},
         {"failed\n"},
         true, false},
        {"pack missing", true, false, true, true, 1,
         {"Sounds initializing\n", "Error opening SIMSOUND.LIB\n", "DigStart - ", "success\n",
          "LoadResidentSamples()\n", kEnd, "DigBufferFree(n)\n"},
         {"Opening SIMSOUND.LIB", "Freeing sound library"},
         false, true},
        {"no music", true, true, false, true, 1,
         {"LoadResidentSamples()\n", kEnd, "Sounds shutdown: DigStreamDestroy(0x0)\n", "Freeing sound library\n"},
         {"DigStreamCreate"},
         true, false},
        {"no start-up logging", true, true, true, false, 1,
         {"Sounds initializing\n", "DigStart - ", kEnd},
         {"Opening SIMSOUND.LIB - success"},
         true, true},
        {"digital sound off", true, true, true, true, 0,
         {"Opening SIMSOUND.LIB - success\n", "DigBufferInit()\n", "DigBufferAlloc()\n", "LoadResidentMusic()\n",
          kEnd, "FreeResidentMusic()\n", "DigBufferFree(n)\n", "Freeing sound library\n"},
         {"DigStart - ", "LoadResidentSamples()", "DigStop()", "FreeResidentSamples()"},
         false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each case; otherwise lines of an earlier case could satisfy the
        // expected list or break the absent one.
        TestWriteFile(dir + "/debug.txt", "");
        std::string root = c.pack ? app : TreeWithoutPack("sound_nopack");
        // The path, the settings and the driver failure must be in place before SoundsStart, which
        // acts on them.
        AppPathSet(root.c_str());
        g_settingsRecord.digitalSoundEnable = c.enable;
        g_simConfig.simMusicEnable = c.music;
        g_switchFlags.debugSound = c.ds;
        MssTestFailOpens(c.driverOpens ? 0 : 1000);
        DigStarted = 0;

        SoundsStart();
        EXPECT_EQ(SoundsStarted, 1);
        EXPECT_EQ(g_soundManager.pack != nullptr, c.pack);
        EXPECT_EQ(g_soundManager.music != nullptr, c.streamMade);
        // A driver counts as started only if it could open and digital sound was enabled.
        // SoundsStarted is 1 in each case all the same.
        EXPECT_EQ(DigStarted != 0, c.driverOpens && c.enable);
        if (c.enable) {
            if (c.driverOpens) {  // else the ladder's last rate
                EXPECT_EQ(MssTestLastFormat().samplesPerSec, 22050u);
                EXPECT_EQ(MssTestLastFormat().bitsPerSample, 16);
                EXPECT_EQ(MssTestLastFormat().channels, 2);
            }
            // The 20 entries are there even when no driver opened, whereas the handle count then
            // is 0.
            EXPECT_EQ(DigDbCount(), 20);
            EXPECT_EQ(DigHandleCount(), c.driverOpens ? 16 : 0);
        }
        // The nine buffers are made in each case, also with digital sound off. The count is
        // asserted because the loop indexes the slots by it.
        ASSERT_EQ(DigBufferCount(), 9);
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(DigBufferSlotAt(i)->capacity, kSoundSlotCapacity[i]) << i;
        for (int i = 0; i < SND_RESIDENT_COUNT; i++) {
            const DigSample *s = SoundResident(i);
            EXPECT_EQ(s->data != nullptr && s->length > 0, c.residentLoaded) << kSoundResidentNames[i];
        }
        if (c.residentLoaded) {
            // The inside and outside loops are records of their own.
            EXPECT_STREQ(SoundResident(SND_ENGINE_INSIDE)->name, "XENGINT1");
            EXPECT_STREQ(SoundResident(SND_ENGINE_OUTSIDE)->name, "XENGINT1");
            // The inside and outside records carry the same wave name but must each own their
            // data, as each record is freed by itself at the shutdown.
            EXPECT_NE(SoundResident(SND_ENGINE_INSIDE)->data, SoundResident(SND_ENGINE_OUTSIDE)->data);
            EXPECT_NE(SoundResident(SND_RUMBLE_INSIDE)->data, SoundResident(SND_RUMBLE_OUTSIDE)->data);
            EXPECT_STREQ(SoundResident(SND_FIRE1)->name, "XFIRE1");
        }
        // Whatever did not start, a play fails quietly in the layer.
        SoundClick(0x7FFF);
        SoundGearUp(0x4000);
        // Two plays were tried. The click needs a driver and the resident samples, the gear sound
        // a driver and the pack. With all present 2 handles play; without the pack, the driver or
        // digital sound it is 0.
        bool driver = c.driverOpens && c.enable;
        size_t wanted = (driver && c.residentLoaded ? 1u : 0u) + (driver && c.pack ? 1u : 0u);
        EXPECT_EQ(Playing().size(), wanted);

        SoundsShutdown();
        EXPECT_EQ(SoundsStarted, 0);
        EXPECT_EQ(g_soundManager.pack, nullptr);
        EXPECT_EQ(g_soundManager.music, nullptr);
        EXPECT_EQ(DigBufferCount(), 0);
        // The shutdown must empty the resident records also in the cases where they were never
        // loaded.
        for (int i = 0; i < SND_RESIDENT_COUNT; i++)
            EXPECT_EQ(SoundResident(i)->data, nullptr);
        std::string log = Log();
        ExpectInOrder(log, c.lines);
        for (const std::string &a : c.absent)
            EXPECT_EQ(log.find(a), std::string::npos) << a;
        // Done here and not just in TearDown, because the next case starts the library again under
        // other conditions.
        AIL_shutdown();
    }
}

TEST_F(SoundManagerTest, ShutdownAcceptsASystemThatNeverStarted)
{
    // The shutdown still goes through the stream and the buffers, logging a null stream, but it
    // leaves out DigStop because no driver was started.
    SoundsShutdown();
    ExpectInOrder(Log(), {"Sounds shutdown: DigStreamDestroy(0x0)\n", "DigBufferFree(n)\n"});
    EXPECT_EQ(Log().find("DigStop()"), std::string::npos);
    // With no loops and no stream these calls have nothing to act on and just have to return.
    SoundsStopLoops();
    MusicStart();
    MusicResume();
    MusicPause();
    MusicStop();
}

TEST(SoundLevels, LevelScale)
{
    struct Case {
        int32_t a, b, level, want;
    };
    // The smaller input, taken as unsigned 16 bits, loses a quarter of itself per level, the
    // quarter rounded down: 65535 / 4 is 16383, so level 2 gives 65535 - 32766 = 32769. Level 4 is
    // a case of its own, since the same sum would leave 3 and not silence. An input of -1 reads as
    // 65535, so the other input decides.
    const Case cases[] = {
        {65535, 65535, 3, 16386},  // 65535 - 3 x 16383
        {65535, 65535, 2, 32769},
        {65535, 65535, 1, 49152},
        {32767, 65535, 0, 32767},  // the smaller input wins
        {65535, 32767, 0, 32767},
        {-1, 1000, 0, 1000},       // -1 is 65535: no limit
        {65535, 65535, 4, 0},
        {65535, 65535, 9, 0},
        {4000, 65535, -1, 4000},   // a negative level gives the value
        {0x12345, 65535, 0, 0x2345},  // unsigned 16-bit inputs
    };
    for (const Case &c : cases) {
        // The call counter is global and other tests move it too, so just the difference is
        // checked.
        uint32_t before = g_soundManager.levelScaleCalls;
        EXPECT_EQ(SoundLevelScale(c.a, c.b, c.level, 2), c.want) << c.a << " " << c.b << " " << c.level;
        EXPECT_EQ(g_soundManager.levelScaleCalls, before + 1);
    }
}

TEST_F(SoundManagerTest, LevelsAreTheSettingsRecordsFields)
{
    // All levels begin at 0 and two get different values, so a category that reads the wrong field
    // shows up.
    SetLevels(0);
    g_settingsRecord.effectsLevel = 3;
    g_settingsRecord.voicesLevel = 1;
    EXPECT_EQ(SoundLevelGet(SOUND_EFFECTS), 3);
    EXPECT_EQ(SoundLevelGet(SOUND_VOICES), 1);
    EXPECT_EQ(SoundLevelGet(SOUND_MUSIC), 0);
    EXPECT_EQ(SoundLevelGet(SOUND_LEVEL_COUNT), 4);  // no such category: mute
    g_settingsRecord.soundMode = 0;
    EXPECT_EQ(SoundIsOn(), 0);
}

// Peak of the next mixed frames.
int MixPeak(int frames)
{
    // Two samples per frame, as the output is stereo.
    std::vector<int16_t> out((size_t)frames * 2);
    MssTestMix(out.data(), frames);
    int peak = 0;
    // Samples are widened to int before abs, so that -32768 becomes 32768, which 16 bits cannot
    // hold.
    for (int16_t v : out)
        peak = std::max(peak, std::abs((int)v));
    return peak;
}

TEST_F(SoundManagerTest, MusicStartsOnceAndFollowsItsLevel)
{
    SetLevels(0);
    SoundsStart();
    ASSERT_NE(g_soundManager.music, nullptr);
    HSTREAM s = g_soundManager.music->stream;
    // The counter is compared with its value at this point, as it may already have counted starts
    // from other tests.
    uint32_t starts = g_soundManager.musicStarts;
    // SoundsStart creates the stream but leaves it stopped; the music waits for MusicStart.
    EXPECT_EQ(MssTestStreamStatus(s), MSS_SMP_STOPPED);
    MusicStart();
    EXPECT_EQ(MssTestStreamStatus(s), MSS_SMP_PLAYING);
    EXPECT_EQ(g_soundManager.musicPlaying, 1);
    EXPECT_GT(MixPeak(4096), 1000);
    // A second start does not restart it, and is counted.
    MusicPause();
    EXPECT_EQ(MssTestStreamStatus(s), MSS_SMP_STOPPED);
    EXPECT_EQ(g_soundManager.musicPlaying, 0);
    MusicStart();
    // After the first start MusicStart just counts, even when the music is paused. Getting it
    // going again takes MusicResume.
    EXPECT_EQ(MssTestStreamStatus(s), MSS_SMP_STOPPED);
    EXPECT_EQ(g_soundManager.musicStarts, starts + 2);
    // A resume takes the music level again: muted, nothing is heard though it plays.
    g_settingsRecord.musicLevel = 4;
    MusicResume();
    EXPECT_EQ(MssTestStreamStatus(s), MSS_SMP_PLAYING);
    EXPECT_EQ(MixPeak(4096), 0);
    g_settingsRecord.musicLevel = 0;
    // The changed level is applied to the stream while it plays, so the music is heard again
    // without another start or resume.
    MusicSetVolume();
    EXPECT_GT(MixPeak(4096), 1000);
    MusicStop();
    EXPECT_EQ(MssTestStreamStatus(s), MSS_SMP_STOPPED);
}

TEST_F(SoundManagerTest, MusicStartedWithSoundOffIsPausedAtOnce)
{
    // Sound is switched off before the start-up, so MusicStart meets it already off.
    g_settingsRecord.soundMode = 0;
    SoundsStart();
    MusicStart();
    EXPECT_EQ(MssTestStreamStatus(g_soundManager.music->stream), MSS_SMP_STOPPED);
    // The start is remembered although nothing plays. A second MusicStart would therefore do
    // nothing, and MusicResume is what brings the music in once sound is on.
    EXPECT_EQ(g_soundManager.musicStarted, 1);
    g_settingsRecord.soundMode = 1;
    MusicResume();
    EXPECT_EQ(MssTestStreamStatus(g_soundManager.music->stream), MSS_SMP_PLAYING);
}

TEST_F(SoundManagerTest, StopLoopsEndsGunFireTonesAndEnginesAndStopAllTheMusic)
{
    SoundsStart();
    SoundGunStart(65535);
    SoundFireLoopStart(60);
    // Tone channels are numbered from 1, so the loop runs to 8 inclusive.
    for (int c = 1; c <= 8; c++)
        ToneStart(c, 0, 8192);
    // An engine loop as the engine cues keep it.
    g_aircraftCues.engineLoop[2] = (int16_t)DigSamplePlay(SoundResident(SND_ENGINE_OUTSIDE), 0, 30000, 0, 1024);
    // The warning latches get bits beforehand, so that the stop can be seen to clear them.
    g_aircraftCues.warningLatch[0] = 0x24;
    g_aircraftCues.warningLatch[1] = 0x01;
    SoundClick(0x4000);  // a one-shot is left to finish
    // The gun, the fire, eight tones, the engine loop and the click make 12, which fits in the 16
    // handles, so no play was refused.
    ASSERT_EQ(Playing().size(), 12u);

    SoundsStopLoops();
    EXPECT_EQ(Playing().size(), 1u);
    // A negative handle means that no loop is held. The stop must reset the kept handles as well
    // as end the sounds, or a later stop could end whatever reuses the handle.
    EXPECT_LT(g_soundEffects.gunLoop, 0);
    EXPECT_EQ(g_soundEffects.gunFlag, 0);
    EXPECT_LT(g_soundEffects.fireLoop, 0);
    EXPECT_EQ(g_soundEffects.fireLoopVolume, 0);
    for (int c = 1; c <= 8; c++)
        EXPECT_LT(g_toneChannels.handle[c], 0) << c;
    EXPECT_LT(g_aircraftCues.engineLoop[2], 0);
    EXPECT_EQ(g_aircraftCues.warningLatch[0], 0);
    EXPECT_EQ(g_aircraftCues.warningLatch[1], 0);

    // Pausing play stops the loops and the music as well.
    MusicStart();
    // The gun loop was ended above, so it is started again to give SoundsStopAll a loop to stop
    // beside the music.
    SoundGunStart(65535);
    SoundsStopAll();
    EXPECT_LT(g_soundEffects.gunLoop, 0);
    EXPECT_EQ(MssTestStreamStatus(g_soundManager.music->stream), MSS_SMP_STOPPED);
}

TEST_F(SoundManagerTest, EngineLevelStepsAndMutes)
{
    SoundsStart();
    struct Case {
        int32_t level;
        bool shift;
        int32_t want;
        uint8_t engineBits;
    };
    // Without shift the level drops by one, which is louder; with shift it rises by one. Both wrap
    // between 0 and 4. Values over 4 are first brought to 4, so 7 becomes 4 and then 3, and 9
    // becomes 4 and then wraps to 0.
    const Case cases[] = {
        {2, false, 1, SOUND_FLAGS_ENGINES},
        {0, false, 4, 0},  // wraps below 0 to mute
        {4, true, 0, SOUND_FLAGS_ENGINES},
        {3, true, 4, 0},
        {7, false, 3, SOUND_FLAGS_ENGINES},  // clamped to 4 first
        {9, true, 0, SOUND_FLAGS_ENGINES},
    };
    for (const Case &c : cases) {
        g_settingsRecord.engineLevel = c.level;
        KeyModifierLatches.shiftRight = c.shift;
        // The flags begin opposite to the expected result: engine bits clear where they must be
        // set, and set where they must be cleared. A step that left them alone would fail either
        // way.
        SoundFlags = c.engineBits ? 0x80 : 0x83;  // the other bits stay
        int h = DigSamplePlay(SoundResident(SND_ENGINE_INSIDE), 0, 30000, 0, 1024);
        ASSERT_GE(h, 0);
        // The loop is stored where the engine cues keep their handles, because that is where the
        // mute looks for what to stop.
        g_aircraftCues.engineLoop[0] = (int16_t)h;
        SoundLevelClamp();
        EXPECT_EQ(g_settingsRecord.engineLevel, c.want) << c.level << " " << c.shift;
        EXPECT_EQ(SoundFlags, (uint8_t)(0x80 | c.engineBits)) << c.level;
        // The loops stop when the new level mutes them.
        EXPECT_EQ(Info(h).status, c.want == 4 ? MSS_SMP_DONE : MSS_SMP_PLAYING) << c.level;
        // The handles are ended after the status check, so a loop left playing does not carry over
        // into the next case.
        EndAll();
    }
}

}  // namespace
