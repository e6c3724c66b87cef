// Voice warnings and radio calls: every routine of the table plays its own wave at its
// category's level, every wave is a member of the built pack that fits the smallest buffer
// slot, the eject warning is the application folder's copy spoken three times, the one-shot
// radio volume, the silence once the seat has left, the time voice's suppression and the radio
// calls of a friendly launch.
#include <algorithm>
#include <cctype>
#include <set>

#include "platform/plarchive.h"
#include "platform/plcore.h"
#include "sim/weapons.h"
#include "tests/sound/sound_fixture.h"

namespace {

struct VoicesTest : SoundFixture {
    void SetUp() override
    {
        SoundFixture::SetUp();
        SetLevels(0);
        SoundsStart();
        ASSERT_NE(g_soundManager.pack, nullptr);
        ASSERT_EQ(DigStarted, 1u);
        VoiceTimeSuppression = 0;
    }
    void TearDown() override
    {
        VoiceTimeSuppression = 0;
        g_soundEffects.radioVolume = 0xFFFF;
        SoundFixture::TearDown();
    }
    const PlPack *Pack() { return (const PlPack *)g_soundManager.pack->reader; }
};

// The buffer slot key of a wave: its stem in capitals.
std::string Key(const char *wave)
{
    char out[64];
    DigFileNamePart(wave, out, sizeof out);
    for (char *p = out; *p; p++)
        *p = (char)toupper((unsigned char)*p);
    return out;
}

// The routine's name is the wave's stem without its first letter, capitalised after Voice or
// Radio (RadioFox3, on the radio with an m wave, is the one exception).
TEST_F(VoicesTest, TableNamesEveryWaveOnceByItsStem)
{
    std::set<std::string> waves;
    for (int i = 0; i < kVoiceRoutineCount; i++) {
        const VoiceRoutineRec &r = kVoiceRoutines[i];
        SCOPED_TRACE(r.routine);
        EXPECT_TRUE(waves.insert(r.wave).second);
        std::string stem = r.wave;
        stem = stem.substr(1, stem.size() - 5);
        stem[0] = (char)toupper((unsigned char)stem[0]);
        const bool radio = r.primitive == VOICE_PRIMITIVE_RADIO;
        EXPECT_EQ(std::string(r.routine), (radio ? "Radio" : "Voice") + stem);
        EXPECT_EQ(r.wave[0], radio && stem != "Fox3" ? 'w' : 'm');
    }
    EXPECT_EQ(waves.size(), 114u);
}

TEST_F(VoicesTest, EveryRoutinePlaysItsOwnWaveAtItsLevel)
{
    g_settingsRecord.voicesLevel = 1;
    g_settingsRecord.chatterLevel = 2;
    for (int i = 0; i < kVoiceRoutineCount; i++) {
        const VoiceRoutineRec &r = kVoiceRoutines[i];
        if (r.primitive == VOICE_PRIMITIVE_SCRIPT)
            continue;
        SCOPED_TRACE(r.routine);
        EndAll();
        g_soundEffects.timeVoice = -1;
        r.play();
        ASSERT_EQ(Playing(), std::vector<int>{0});
        const int slot = DigBufferFind(Key(r.wave).c_str());
        ASSERT_GE(slot, 0);
        EXPECT_GT(DigBufferSlotAt(slot)->sample.playCount, 0u);
        const MssTestSample s = Info(0);
        EXPECT_EQ(s.loopCount, 1);
        EXPECT_EQ(s.volume, DigMapVolume(r.primitive == VOICE_PRIMITIVE_RADIO ? 32769 : 49152));
        EXPECT_EQ(g_soundEffects.timeVoice == 0, r.primitive == VOICE_PRIMITIVE_TIME);
    }
}

TEST_F(VoicesTest, EveryWaveIsAPackMemberThatFitsTheSmallestSlot)
{
    const uint32_t smallest = *std::min_element(kSoundSlotCapacity, kSoundSlotCapacity + SOUND_BUFFER_SLOTS);
    EXPECT_EQ(smallest, 51200u);
    for (int i = 0; i < kVoiceRoutineCount; i++) {
        const char *wave = kVoiceRoutines[i].wave;
        const int entry = PlPackFind(const_cast<PlPack *>(Pack()), wave);
        ASSERT_GE(entry, 0) << wave;
        EXPECT_GT(Pack()->entries[entry].size, 44u) << wave;
        EXPECT_LE(Pack()->entries[entry].size, smallest) << wave;
    }
    // The eject warning's folder copy is the pack's member.
    void *member = nullptr;
    const int32_t n = PlArcFileLoad(&member, g_soundManager.pack, "meject.wav", 0);
    ASSERT_GT(n, 0);
    const std::string folder = TestReadFile(ZR4_GAME_DIR "/meject.wav");
    EXPECT_EQ(folder, std::string((const char *)member, (size_t)n));
    PlFree(member);
}

TEST_F(VoicesTest, EjectWarningSpeaksTheFolderCopyThreeTimes)
{
    g_settingsRecord.voicesLevel = 1;
    TestWriteFile(dir + "/debug.txt", "");
    VoiceEject();
    ASSERT_EQ(Playing(), std::vector<int>{0});
    const MssTestSample s = Info(0);
    EXPECT_EQ(s.loopCount, 3);
    EXPECT_EQ(s.pan, 63);
    EXPECT_EQ(s.volume, DigMapVolume(49152));
    EXPECT_EQ(Log(), "Playing sound: " ZR4_GAME_DIR "/meject.wav, volume= 49152, #loops= 3, pan= 0.000000\n");
}

TEST_F(VoicesTest, LoweredRadioVolumeIsUsedOnceThenFullChatter)
{
    g_soundEffects.radioVolume = 0x3000;
    RadioSamsair();
    RadioImhit();
    VoicePullup();  // the voices never take the radio's volume
    ASSERT_EQ(Playing().size(), 3u);
    EXPECT_EQ(Info(0).volume, DigMapVolume(0x3000));
    EXPECT_EQ(Info(1).volume, DigMapVolume(65535));
    EXPECT_EQ(Info(2).volume, DigMapVolume(65535));
}

TEST_F(VoicesTest, NothingSpeaksOnceTheSeatHasLeft)
{
    for (uint8_t state : {3, 4, 5}) {
        SetEjection(state);
        for (int i = 0; i < kVoiceRoutineCount; i++)
            kVoiceRoutines[i].play();
        EXPECT_TRUE(Playing().empty()) << int(state);
    }
    SetEjection(2);
    VoiceEject();
    RadioEjectng();
    EXPECT_EQ(Playing().size(), 2u);
}

TEST_F(VoicesTest, TimeCompressionOffVoiceKeepsQuietWhileSuppressed)
{
    VoiceTimeSuppression = 1;
    VoiceTimcmp0();
    EXPECT_TRUE(Playing().empty());
    VoiceTimcmp1();  // only the off voice is held back
    EXPECT_EQ(Playing().size(), 1u);
    EndAll();
    VoiceTimeSuppression = 0;
    VoiceTimcmp0();
    EXPECT_EQ(Playing().size(), 1u);
    EXPECT_EQ(g_soundEffects.timeVoice, 0);
}

TEST_F(VoicesTest, FriendlyLaunchCallsByKind)
{
    struct Case {
        int call;
        const char *wave;  // null: nothing said
    };
    const Case cases[] = {{RADIO_FOX1, "wfox1.wav"},     {RADIO_FOX2, "wfox2.wav"}, {RADIO_FOX3, "mfox3.wav"},
                          {RADIO_MAVERICK, "wmaverik.wav"}, {RADIO_BOMB, "wbomb.wav"}, {0, nullptr},
                          {6, nullptr}};
    g_settingsRecord.chatterLevel = 3;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        EndAll();
        SoundRadioLaunchCall(c.call);
        ASSERT_EQ(Playing().size(), c.wave ? 1u : 0u);
        if (!c.wave)
            continue;
        EXPECT_GE(DigBufferFind(Key(c.wave).c_str()), 0);
        EXPECT_EQ(Info(0).volume, DigMapVolume(16386));  // the chatter level, also for mfox3
    }
}

}  // namespace
