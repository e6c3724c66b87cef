// Effect sounds: every play routine with its sample or wave, loops, volume, level and rate as
// the layer receives them; every wave they play is a member of the built pack and fits the
// slot it is given; the mute level and sound off; the explosion's parity; the gun and fire
// loops; the one-shot radio volume; the voices' silence after the seat leaves; the mission's
// play-sound command with its refusals and pan clamp.
#include <cmath>
#include <functional>
#include <limits>

#include "platform/plarchive.h"
#include "tests/sound/sound_fixture.h"

namespace {

// Runs the sound effect routines against a test sound layer and reads back what that layer was
// told to play. Setup starts sound at level 0 with the pack open, and each test then calls play
// routines and inspects sample handles, play counts and the effect state kept in globals. One
// table of routines drives both the full parameter check and the mute check, while sounds that
// depend on the clock, the seat, the script or kept loops have tests of their own. Tests that
// reuse handles silence everything between steps, because they look up results by handle number.
struct SoundEffectsTest : SoundFixture {
    void SetUp() override
    {
        SoundFixture::SetUp();
        SetLevels(0);
        SoundsStart();
        // Fatal on purpose: later tests read the pack's reader without checking it, and a fatal
        // failure here keeps the test body from running.
        ASSERT_NE(g_soundManager.pack, nullptr);
        ASSERT_EQ(DigStarted, 1u);
    }
    // Stops the kept loops and every handle.
    void Quiet()
    {
        // Callers rely on nothing playing afterwards, so that the next sound lands on handle 0,
        // which is the one they inspect.
        SoundsStopLoops();
        EndAll();
    }
};

// One row of the routine table. A row names its sound either by resident index or by wave name,
// with the other field left at -1 or null. A loop count of 0 means repeat until stopped, as the
// gun and fire loops do.
struct Effect {
    const char *what;
    std::function<void()> play;
    int resident;      // the resident sample played, or -1
    const char *wave;  // the wave played by name, or null
    int loops;
    int32_t volume;    // as asked, before the level
    int rate;          // factor, 1024 the sample's own rate
    int category;      // the level that scales it
};

// Lies between 32767 and 65535, so a routine that capped its volume at 32767 or ignored its
// argument and played at full would show up.
const int V = 40000;

// Explosions are left out because their sample depends on the clock, and the script command
// because its volume and pan have rules of their own. Some rows share a wave, such as "hit" and
// "hit full", so play counts must be compared before and after rather than as absolute numbers.
std::vector<Effect> Effects()
{
    return {
        {"gun", [] { SoundGunStart(V); }, SND_M61A1, nullptr, 0, V, 768, SOUND_EFFECTS},
        {"missile 2", [] { SoundMissileLaunch2(); }, SND_MISSILE2, nullptr, 1, 65535, 1024, SOUND_EFFECTS},
        {"missile 2 vol", [] { SoundMissileLaunch2Vol(V); }, SND_MISSILE2, nullptr, 1, V, 1024, SOUND_EFFECTS},
        {"missile 1", [] { SoundMissileLaunch1(); }, SND_MISSILE1, nullptr, 1, 65535, 1024, SOUND_EFFECTS},
        {"missile 1 vol", [] { SoundMissileLaunch1Vol(V); }, SND_MISSILE1, nullptr, 1, V, 1024, SOUND_EFFECTS},
        {"gear up", [] { SoundGearUp(V); }, -1, "xgearup.wav", 1, V, 1024, SOUND_EFFECTS},
        {"gear down", [] { SoundGearDown(V); }, -1, "xgeardwn.wav", 1, V, 1024, SOUND_EFFECTS},
        {"brake on", [] { SoundBrakeOn(V, 5000); }, -1, "xbrakeon.wav", 1, V, 5000, SOUND_EFFECTS},
        {"brake off", [] { SoundBrakeOff(V, 900); }, -1, "xbrakeof.wav", 1, V, 900, SOUND_EFFECTS},
        {"bay open", [] { SoundBayOpen(V); }, -1, "xbayopen.wav", 1, V, 1024, SOUND_EFFECTS},
        {"bay close", [] { SoundBayClose(V); }, -1, "xbayclse.wav", 1, V, 1024, SOUND_EFFECTS},
        {"screech", [] { SoundScreech(V); }, -1, "xscreech.wav", 1, V, 1024, SOUND_EFFECTS},
        {"canopy", [] { SoundCanopy(V); }, -1, "xcanopy.wav", 1, V, 1024, SOUND_EFFECTS},
        {"rocket", [] { SoundRocket(V); }, -1, "xrocket.wav", 1, V, 1024, SOUND_EFFECTS},
        {"parachute", [] { SoundParachute(V); }, -1, "xpchute.wav", 1, V, 1024, SOUND_EFFECTS},
        {"hit", [] { SoundHit(V); }, -1, "xhit1.wav", 1, V, 1024, SOUND_EFFECTS},
        {"hit full", [] { SoundHitFull(); }, -1, "xhit1.wav", 1, 32767, 1024, SOUND_EFFECTS},
        {"effect", [] { SoundPlayEffect(V, "xgearup.wav"); }, -1, "xgearup.wav", 1, V, 1024, SOUND_EFFECTS},
        {"flare", [] { SoundFlare(V); }, SND_FLARE, nullptr, 1, V, 1024, SOUND_EFFECTS},
        {"chaff", [] { SoundChaff(V); }, SND_CHAFF, nullptr, 1, V, 1024, SOUND_EFFECTS},
        {"click menus", [] { SoundClick(0x7FFF); }, SND_CLICK1, nullptr, 1, 0x7FFF, 1024, SOUND_EFFECTS},
        {"click quiet", [] { SoundClick(0x4000); }, SND_CLICK1, nullptr, 1, 0x4000, 1024, SOUND_EFFECTS},
        {"fire loop", [] { SoundFireLoopStart(100); }, SND_FIRE1, nullptr, 0, 100 * 384, 1024, SOUND_EFFECTS},
        {"voice", [] { SoundPlayVoice("mpullup.wav"); }, -1, "mpullup.wav", 1, 65535, 1024, SOUND_VOICES},
        {"time voice", [] { SoundPlayTimeVoice("mtimcmp1.wav"); }, -1, "mtimcmp1.wav", 1, 65535, 1024,
         SOUND_VOICES},
        {"radio", [] { SoundPlayRadioCall("wgotlock.wav"); }, -1, "wgotlock.wav", 1, 65535, 1024, SOUND_CHATTER},
    };
}

std::string Stem(const char *wave)
{
    char out[64];
    DigFileNamePart(wave, out, sizeof out);
    // Buffers are looked up by an upper-case key. The cast to unsigned char is needed because
    // toupper is undefined for negative char values.
    for (char *p = out; *p; p++)
        *p = (char)toupper((unsigned char)*p);
    return out;
}

// How often the effect's sample has been started so far.
uint32_t Plays(const Effect &e)
{
    if (e.resident >= 0)
        return SoundResident(e.resident)->playCount;
    // A wave that holds no slot yet counts as never played, so its first play still reads as a
    // step from 0 to 1.
    int slot = DigBufferFind(Stem(e.wave).c_str());
    return slot < 0 ? 0 : DigBufferSlotAt(slot)->sample.playCount;
}

TEST_F(SoundEffectsTest, EveryRoutinePlaysItsSampleWithItsLoopsLevelAndRate)
{
    const PlPack *pack = (const PlPack *)g_soundManager.pack->reader;
    for (int32_t level : {0, 2}) {
        SetLevels(level);
        for (const Effect &e : Effects()) {
            SCOPED_TRACE(std::string(e.what) + " at level " + std::to_string(level));
            Quiet();
            uint32_t before = Plays(e);
            e.play();
            ASSERT_EQ(Playing(), std::vector<int>{0});
            EXPECT_EQ(Plays(e), before + 1);
            MssTestSample s = Info(0);
            EXPECT_EQ(s.loopCount, e.loops);
            // The expectation goes through the same scaling and mapping helpers as the layer, so
            // this checks which volume and level reach them, not their arithmetic.
            EXPECT_EQ(s.volume, DigMapVolume(SoundLevelScale(e.volume, 65535, level, 2)));
            EXPECT_EQ(s.pan, 63);
            uint32_t own = 0;
            if (e.resident >= 0) {
                own = SoundResident(e.resident)->rate;
            } else {
                // A member of the built pack, held whole by the slot it was given.
                int entry = PlPackFind(const_cast<PlPack *>(pack), e.wave);
                // Must be fatal, since a negative entry would index outside the pack's entry table
                // below.
                ASSERT_GE(entry, 0);
                const DigBufferSlot *slot = DigBufferSlotAt(DigBufferFind(Stem(e.wave).c_str()));
                ASSERT_NE(slot, nullptr);
                EXPECT_LE(pack->entries[entry].size, slot->capacity);
                own = slot->sample.rate;
            }
            // The factor applies to the sample's own rate, which is why that rate is taken from
            // the resident or the slot first. For the gun's 768, a 22050 Hz sample gives 16537.
            EXPECT_EQ(s.rate, DigMapRate(e.rate, own));
        }
    }
}

TEST_F(SoundEffectsTest, EveryResidentSampleIsAMemberOfTheBuiltPack)
{
    const PlPack *pack = (const PlPack *)g_soundManager.pack->reader;
    for (int i = 0; i < SND_RESIDENT_COUNT; i++) {
        EXPECT_GE(PlPackFind(const_cast<PlPack *>(pack), kSoundResidentNames[i]), 0) << kSoundResidentNames[i];
        EXPECT_GT(SoundResident(i)->length, 0) << kSoundResidentNames[i];
    }
    for (int c = 1; c <= 8; c++)
        EXPECT_GE(ToneChannelSample(c), 0) << c;
    // The eject voice the script command plays lies in the application folder.
    EXPECT_TRUE(TestFileExists(ZR4_GAME_DIR "/meject.wav"));
}

TEST_F(SoundEffectsTest, MuteLevelPlaysAtZeroAndSoundOffPlaysNothing)
{
    // Level 4 mutes without skipping the play: the effect still takes a handle, at volume 0. The
    // comparison works both ways, so voices and radio calls must stay above zero while only the
    // effects level is muted.
    g_settingsRecord.effectsLevel = 4;
    for (const Effect &e : Effects()) {
        SCOPED_TRACE(e.what);
        Quiet();
        e.play();
        ASSERT_EQ(Playing().size(), 1u);
        EXPECT_EQ(Info(0).volume == 0, e.category == SOUND_EFFECTS);
    }
    g_settingsRecord.soundMode = 0;
    for (const Effect &e : Effects()) {
        SCOPED_TRACE(e.what);
        Quiet();
        e.play();
        EXPECT_TRUE(Playing().empty());
    }
    SoundExplosion(0, 100);
    SoundFireLoopSet(50);
    SoundPlayScript("meject.wav", 1, 0.0f);
    EXPECT_TRUE(Playing().empty());
    // The script command writes its log line only for a sound that plays, so with sound off none
    // may appear.
    EXPECT_EQ(Log().find("Playing sound: "), std::string::npos);
}

TEST_F(SoundEffectsTest, ExplosionsChooseTheirSampleByMillisecondParity)
{
    g_settingsRecord.effectsLevel = 4;  // the explosion has no level
    struct Case {
        uint64_t ms;
        int kind, v;
        int sample;
        int32_t volume;
    };
    // Volume is v x 256 up to 32767: 10 gives 2560, 127 gives 32512 just under the cap, and 200
    // would give 51200 and is cut. Even milliseconds pick one sample, odd ones the other.
    const Case cases[] = {
        {1000, 0, 10, SND_EXPLOD2, 2560},
        {1000, 3, 200, SND_EXPLOD2, 32767},  // the kind does not choose; v x 256 is capped
        {1001, 0, 10, SND_EXPLOD3, 2560},
        {1003, 1, 127, SND_EXPLOD3, 32512},
    };
    for (const Case &c : cases) {
        Quiet();
        // Set by hand so that both calls below see the same parity.
        SimClock.elapsedMs = c.ms;
        uint32_t before = SoundResident(c.sample)->playCount;
        SoundExplosion(c.kind, c.v);
        SoundExplosion(c.kind + 1, c.v);  // the same millisecond: the same sample
        EXPECT_EQ(SoundResident(c.sample)->playCount, before + 2) << c.ms;
        ASSERT_EQ(Playing().size(), 2u);
        EXPECT_EQ(Info(0).volume, DigMapVolume(c.volume)) << c.ms;
        EXPECT_EQ(Info(0).loopCount, 1);
    }
    EXPECT_EQ(SoundResident(SND_EXPLOD1)->playCount, 0u);
}

TEST_F(SoundEffectsTest, GunLoopIsKeptRestartedAndStopped)
{
    // No gun loop: the stop touches nothing else.
    SoundClick(0x7FFF);
    SoundGunStop();
    EXPECT_EQ(Playing(), std::vector<int>{0});
    EndAll();

    SoundGunStart(65535);
    int gun = g_soundEffects.gunLoop;
    ASSERT_GE(gun, 0);
    EXPECT_EQ(g_soundEffects.gunFlag, 1);
    EXPECT_EQ(Info(gun).rate, 16537);  // 768 / 1024 of 22050 Hz
    EXPECT_EQ(Info(gun).loopCount, 0);
    // Mixing moves the playback forward; a loop count of 0 must leave the sample playing
    // afterwards.
    MssTestMix(nullptr, 22050);
    EXPECT_EQ(Info(gun).status, MSS_SMP_PLAYING);
    // A second start ends the loop it replaces.
    SoundGunStart(30000);
    EXPECT_EQ(Playing().size(), 1u);
    SoundGunStop();
    EXPECT_TRUE(Playing().empty());
    // A negative handle marks that no gun loop is kept.
    EXPECT_LT(g_soundEffects.gunLoop, 0);
    EXPECT_EQ(g_soundEffects.gunFlag, 0);
}

TEST_F(SoundEffectsTest, FireLoopStartsSetsAndStops)
{
    SoundFireLoopSet(100);  // idle: the set starts it
    // Kept in a local because the stop resets the field to a negative value, and the handle's
    // final status is still to be read.
    int h = g_soundEffects.fireLoop;
    ASSERT_GE(h, 0);
    EXPECT_EQ(Info(h).volume, DigMapVolume(38400));
    EXPECT_EQ(g_soundEffects.fireLoopVolume, 100);
    SoundFireLoopSet(20);
    // Setting a running loop changes its volume on the same handle instead of starting another.
    // The layer gets 20 x 384 = 7680, while the state keeps the plain 20.
    EXPECT_EQ(g_soundEffects.fireLoop, h);
    EXPECT_EQ(Info(h).volume, DigMapVolume(7680));
    EXPECT_EQ(g_soundEffects.fireLoopVolume, 20);
    EXPECT_EQ(Playing().size(), 1u);
    SoundFireLoopStop();
    EXPECT_EQ(Info(h).status, MSS_SMP_DONE);
    EXPECT_EQ(g_soundEffects.fireLoopVolume, 0);
    EXPECT_LT(g_soundEffects.fireLoop, 0);
}

TEST_F(SoundEffectsTest, OneShotRadioVolumeIsUsedOnce)
{
    g_soundEffects.radioVolume = 16384;
    SoundPlayRadioCall("wgotlock.wav");
    EXPECT_EQ(Info(0).volume, DigMapVolume(16384));
    EXPECT_EQ(g_soundEffects.radioVolume, 0xFFFF);
    SoundPlayRadioCall("wfox2.wav");
    // Handle 1, because the first call still occupies handle 0. The volume is back at 65535, the
    // resting value of the override.
    EXPECT_EQ(Info(1).volume, DigMapVolume(65535));
    // Reset also when the call was silent.
    g_settingsRecord.soundMode = 0;
    g_soundEffects.radioVolume = 100;
    SoundPlayRadioCall("wfox2.wav");
    // If a silent call left the 100 in place, the next audible call would wrongly use it.
    EXPECT_EQ(g_soundEffects.radioVolume, 0xFFFF);
}

TEST_F(SoundEffectsTest, VoicesFallSilentOnceTheSeatHasLeft)
{
    struct Case {
        uint8_t ejection;
        bool heard;
    };
    // Ejection states 0 and 2 still hear voices, 3 and 5 do not. The silent cases follow the heard
    // ones, so a time voice handle left over from an earlier case would fail the check.
    for (const Case &c : {Case{0, true}, Case{2, true}, Case{3, false}, Case{5, false}}) {
        SetEjection(c.ejection);
        Quiet();
        SoundPlayVoice("mpullup.wav");
        SoundPlayTimeVoice("mtimcmp0.wav");
        SoundPlayRadioCall("wimhit.wav");
        EXPECT_EQ(Playing().size(), c.heard ? 3u : 0u) << int(c.ejection);
        EXPECT_EQ(g_soundEffects.timeVoice >= 0, c.heard) << int(c.ejection);
        // The eject warning is the script's file and is heard on the way out.
        Quiet();
        SoundPlayScript("meject.wav", 1, 0.0f);
        EXPECT_EQ(Playing().size(), 1u) << int(c.ejection);
    }
    // Without an object table nobody has ejected.
    ObjectTableBase = nullptr;
    Quiet();
    SoundPlayVoice("mpullup.wav");
    EXPECT_EQ(Playing().size(), 1u);
}

TEST_F(SoundEffectsTest, ScriptSoundStaysInTheApplicationFolderAndClampsItsPan)
{
    g_settingsRecord.voicesLevel = 1;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *file;
        float pan;
        bool played;
        float want;   // the pan returned and logged
        int32_t mss;  // the pan the stand-in got
    };
    // Pan is scaled by 32767 and limited to that range, so -0.5 gives -16383.5 and 2.0 gives
    // 32767. A NaN counts as centre. The pan is returned even when nothing plays, as the refused
    // path with pan 1.0 shows.
    const Case cases[] = {
        {"meject.wav", 0.0f, true, 0.0f, 63},
        {"meject.wav", 2.0f, true, 32767.0f, 127},
        {"MEJECT.WAV", -5.0f, true, -32767.0f, 0},
        {"meject.wav", nan, true, 0.0f, 63},
        {"meject.wav", -0.5f, true, -16383.5f, 32},
        {"..\\meject.wav", 0.0f, false, 0.0f, 0},
        {"simdata/../meject.wav", 1.0f, false, 32767.0f, 0},
        {ZR4_GAME_DIR "/meject.wav", 0.0f, false, 0.0f, 0},
        {"nosuch.wav", 0.0f, false, 0.0f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Quiet();
        // Emptied for each case so that the whole log can be compared with a single expected line.
        TestWriteFile(dir + "/debug.txt", "");
        EXPECT_EQ(SoundPlayScript(c.file, 2, c.pan), c.want);
        ASSERT_EQ(Playing().size(), c.played ? 1u : 0u);
        if (!c.played)
            continue;
        MssTestSample s = Info(0);
        EXPECT_EQ(s.pan, c.mss);
        EXPECT_EQ(s.loopCount, 2);
        EXPECT_EQ(s.volume, DigMapVolume(49152));  // voices level 1
        char line[512];
        snprintf(line, sizeof line, "Playing sound: %s%s, volume= 49152, #loops= 2, pan= %f\n", ZR4_GAME_DIR "/",
                 c.file, (double)c.want);
        EXPECT_EQ(Log(), line);
    }
    EXPECT_NE(PlLog().find("ERROR: file name outside the application folder refused: ..\\meject.wav"),
              std::string::npos);
    EXPECT_NE(PlLog().find("refused: " ZR4_GAME_DIR "/meject.wav"), std::string::npos);
}

TEST_F(SoundEffectsTest, WithoutThePackOnlyTheScriptsFileIsFound)
{
    SoundsShutdown();
    std::string root = TestTempDir("sound_nopack_fx");
    TestWriteFile(root + "/meject.wav", TestReadFile(ZR4_GAME_DIR "/meject.wav"));
    // The path has to change while sound is shut down, and before the start that looks for the
    // pack.
    AppPathSet((root + "/").c_str());
    SoundsStart();
    ASSERT_EQ(g_soundManager.pack, nullptr);
    SoundGearUp(V);
    // The file does exist in the folder, so silence here shows that voices and effects do not fall
    // back to loose files as the script command does.
    SoundPlayVoice("meject.wav");
    SoundPlayEffect(V, "meject.wav");
    EXPECT_TRUE(Playing().empty());
    SoundPlayScript("meject.wav", 1, 0.0f);
    EXPECT_EQ(Playing().size(), 1u);
}

}  // namespace
