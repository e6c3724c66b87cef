// Tone channels and cues: each channel's sample, continuous tones restarted and left alone by
// counted ones, the 17 cues with their channels, counts and volumes, the warnings level, the
// suppression word, channels outside 1 to 8 and the network failure's deadline.
#include "tests/sound/sound_fixture.h"

namespace {

// An ASSERT failing in SetUp makes gtest skip the test body, so no test runs against a sound
// system that did not start exactly once.
struct ToneTest : SoundFixture {
    void SetUp() override
    {
        SoundFixture::SetUp();
        SetLevels(0);
        SoundsStart();
        ASSERT_EQ(DigStarted, 1u);
    }
};

TEST_F(ToneTest, ChannelsPlayTheirOwnSamples)
{
    // Entry 0 is a filler, so that the channel number indexes the table directly.
    const int want[9] = {-1, SND_BEEP1, SND_BEEP2, SND_BEEP3, SND_BEEP4, SND_TRI440, SND_SAW440, SND_SQU440, SND_SIN440};
    for (int c = 1; c <= 8; c++) {
        EXPECT_EQ(ToneChannelSample(c), want[c]);
        // The count is read before the start, so plays made earlier do not disturb the check.
        uint32_t before = SoundResident(want[c])->playCount;
        ToneStart(c, 2, 10000);
        EXPECT_EQ(SoundResident(want[c])->playCount, before + 1) << c;
    }
    ASSERT_EQ(Playing().size(), 8u);
    // Nothing ends between the eight starts, so they hold handles 0 to 7 and the loop can go by
    // handle.
    for (int h = 0; h < 8; h++) {
        EXPECT_EQ(Info(h).loopCount, 2);
        EXPECT_EQ(Info(h).volume, DigMapVolume(10000));
        EXPECT_EQ(Info(h).rate, 22050);
    }
    // Counted tones keep no handle.
    for (int c = 1; c <= 8; c++)
        EXPECT_LT(g_toneChannels.handle[c], 0);
}

TEST_F(ToneTest, ContinuousToneRestartsAndCountedToneLeavesItAlone)
{
    ToneStart(8, 0, 8192);
    int first = g_toneChannels.handle[8];
    ASSERT_GE(first, 0);
    EXPECT_EQ(Info(first).loopCount, 0);
    MssTestMix(nullptr, 44100);
    ToneStart(8, 0, 20000);  // the old handle ends first: one tone, not two
    ASSERT_EQ(Playing().size(), 1u);
    int second = g_toneChannels.handle[8];
    // The volume is read through the kept handle, so the test does not depend on whether the
    // restart reuses the old number.
    EXPECT_EQ(Info(second).volume, DigMapVolume(20000));

    ToneStart(8, 3, 8192);
    EXPECT_EQ(g_toneChannels.handle[8], second);
    EXPECT_EQ(Playing().size(), 2u);
    EXPECT_EQ(Info(second).status, MSS_SMP_PLAYING);

    ToneStop(8);
    EXPECT_EQ(Info(second).status, MSS_SMP_DONE);
    EXPECT_LT(g_toneChannels.handle[8], 0);
    EXPECT_EQ(Playing().size(), 1u);  // the counted tone plays on
    ToneStop(8);                      // nothing kept: nothing happens
    EXPECT_EQ(Playing().size(), 1u);
}

TEST_F(ToneTest, ChannelsOutsideOneToEightDoNothing)
{
    ToneStart(3, 0, 8192);
    int kept = g_toneChannels.handle[3];
    // 0 and 9 lie just past either end, -1 and 100 further out. The continuous tone on channel 3
    // is the witness: a stray start would add to the playing list and a stray stop could empty it.
    for (int c : {0, 9, -1, 100}) {
        ToneStart(c, 0, 8192);
        ToneStart(c, 2, 8192);
        ToneStop(c);
    }
    EXPECT_EQ(Playing(), std::vector<int>{kept});
    EXPECT_EQ(g_toneChannels.handle[0], -1);
}

TEST_F(ToneTest, CuesPlayTheirChannelCountAndVolume)
{
    typedef void (*CueFn)(void);
    const CueFn cues[17] = {ToneCue01, ToneCue02, ToneCue03, ToneCue04, ToneCue05, ToneCue06,
                            ToneCue07, ToneCue08, ToneCue09, ToneCue10, ToneCue11, ToneCue12,
                            ToneCue13, ToneCue14, ToneCue15, ToneCue16, ToneCue17};
    // A count above 0 is the number of loops, 0 a continuous tone, and -1 marks a stop cue, whose
    // volume is not checked. The volume is the one before the warnings level scales it.
    struct Case {
        int channel, count;
        int32_t volume;
    };
    // Row i belongs to cue i + 1: row 4, {8, 0, 8192}, is ToneCue05 starting a continuous tone on
    // channel 8, and row 5 is ToneCue06 stopping it.
    const Case want[17] = {{1, 4, 16384}, {1, 6, 16384}, {1, 4, 16384}, {1, 8, 16384}, {8, 0, 8192},
                           {8, -1, 1024}, {3, 0, 8192},  {3, -1, 1024}, {1, 3, 8192},  {3, 1, 8192},
                           {3, 2, 8192},  {3, 1, 8192},  {2, 3, 8192},  {3, 3, 8192},  {2, 2, 16384},
                           {1, 0, 32767}, {1, -1, 1024}};
    for (int32_t level : {0, 3}) {
        g_settingsRecord.warningsLevel = level;
        for (int i = 0; i < 17; i++) {
            SCOPED_TRACE("cue " + std::to_string(i + 1) + " level " + std::to_string(level));
            const Case &w = want[i];
            // Both steps are needed before each cue: the first frees the handles, so the next tone
            // gets handle 0, and the second forgets any continuous tone kept from the previous
            // cue.
            EndAll();
            ToneChannelsReset();
            if (w.count < 0) {
                // A stop cue ends the channel's continuous tone.
                ToneStart(w.channel, 0, 1000);
                // Taken before the cue runs, because the stop clears the kept handle and the
                // sample's status could no longer be looked up.
                int h = g_toneChannels.handle[w.channel];
                cues[i]();
                EXPECT_EQ(Info(h).status, MSS_SMP_DONE);
                EXPECT_LT(g_toneChannels.handle[w.channel], 0);
                continue;
            }
            uint32_t before = SoundResident(ToneChannelSample(w.channel))->playCount;
            cues[i]();
            ASSERT_EQ(Playing(), std::vector<int>{0});
            EXPECT_EQ(SoundResident(ToneChannelSample(w.channel))->playCount, before + 1);
            EXPECT_EQ(Info(0).loopCount, w.count);
            EXPECT_EQ(Info(0).volume, DigMapVolume(ToneLevelScale(w.volume, level)));
            EXPECT_EQ(g_toneChannels.handle[w.channel] >= 0, w.count == 0);
        }
    }
    // The loop uses ToneLevelScale for its own expected volumes, so one result is pinned as a
    // plain number: level 3 leaves a quarter of 16384.
    EXPECT_EQ(ToneLevelScale(16384, 3), 4096);
    // The loop ended with cue 17, a stop cue, so nothing is playing here and a count of 0 shows
    // that this cue started nothing.
    ToneCueNone();
    EXPECT_EQ(Playing().size(), 0u);
}

TEST_F(ToneTest, WarningsMuteSuppressionAndSoundOff)
{
    // Level 4 mutes by volume only: the tone still starts and occupies a handle.
    g_settingsRecord.warningsLevel = 4;
    ToneCue16();
    ASSERT_EQ(Playing().size(), 1u);
    EXPECT_EQ(Info(0).volume, 0);
    EndAll();
    g_settingsRecord.warningsLevel = 0;

    // Suppression is tried on both kinds, cue 10 being counted and cue 5 continuous.
    g_toneChannels.suppression = 1;
    ToneCue10();
    ToneCue05();
    EXPECT_TRUE(Playing().empty());
    g_toneChannels.suppression = 0;
    ToneCue10();
    EXPECT_EQ(Playing().size(), 1u);
    EndAll();

    g_settingsRecord.soundMode = 0;
    uint32_t starts = g_soundManager.toneStarts;
    ToneCue05();
    ToneStart(2, 1, 8192);
    EXPECT_TRUE(Playing().empty());
    EXPECT_EQ(g_soundManager.toneStarts, starts + 1);  // the start is counted all the same
}

TEST_F(ToneTest, NetworkFailureCueSetsItsDeadlineFirst)
{
    // The deadline is the clock plus 6, so 40 gives 46, and it is written even while suppression
    // holds the tone back.
    SimClock.halves = 40;
    SimClock.cueDeadline = 0;
    g_toneChannels.suppression = 5;
    ToneCue14();
    EXPECT_EQ(SimClock.cueDeadline, 46);
    EXPECT_TRUE(Playing().empty());
    g_toneChannels.suppression = 0;
    // The clock moves on by one so that 47 proves the second call wrote the deadline again.
    SimClock.halves = 41;
    ToneCue14();
    EXPECT_EQ(SimClock.cueDeadline, 47);
    EXPECT_EQ(Info(0).loopCount, 3);
}

}  // namespace
