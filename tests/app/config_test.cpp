// Configuration file: defaults and the created file, the crash marker, logging, case-blind
// lookup, field sizes, the derived values, the volume/level rule and the write-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/config.h"
#include "cockpit/hudopts.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/netgamedata.h"
#include "core/settingsrec.h"
#include "core/simconfig.h"
#include "shim/win32/win32_profile.h"
#include "sim/cheats.h"
#include "tests/support/test_support.h"
#include "world/world.h"

// The tests drive the configuration code through a real file: they write an INI text into a test
// folder, call ConfigRead, and compare the global records with what the text should give. Many
// then change a record, call ConfigWrite or ConfigWriteExitState, and look at the file again,
// either key by key or as raw bytes. The records are globals that outlive a test, so SetUp clears
// them and points both the INI and the log at the folder before a read takes place. ConfigRun
// stands apart from the fixture and checks the same round trip with two runs of the simulator.
class ConfigTest : public ::testing::Test {
protected:
    std::string dir, ini, log;
    void SetUp() override
    {
        dir = TestTempDir("config");
        ini = dir + "/ZR4.INI";
        log = dir + "/debug.txt";
        // The program builds its own file names from this folder, so it must be the folder used
        // for ini and log above. Otherwise the tests would read other files than the code writes.
        AppPathSet((dir + "/").c_str());
        DebugLogStart((dir + "/").c_str());
        // Values left by an earlier test would otherwise pass for values read from the file.
        // g_simConfig is not cleared here: the tests look at it after a ConfigRead, which fills
        // it.
        g_settingsRecord = SettingsRecord{};
        g_netGameData = NetGameData{};
        g_switchFlags = SwitchFlagsStart();
        // ConfigWriteExitState takes the exit mode from here, and the first test expects the key
        // for mode 0.
        g_runResultBlock.exitMode = 0;
    }
    // Runs after a failed test too, so a log output switched on by an INI text does not carry over
    // into the next test.
    void TearDown() override { SimLogSetOutputs(0); }
    // Asks the profile call directly and not the configuration code, so a mistake in the latter
    // cannot hide itself. The default "<missing>" tells an absent key from one with an empty
    // value. Lookup ignores letter case, and values longer than 255 characters are cut.
    std::string Key(const char *sec, const char *key)
    {
        char out[256];
        GetPrivateProfileStringA(sec, key, "<missing>", out, sizeof out, ini.c_str());
        return out;
    }
    // Picks out the lines that begin with the prefix; rfind with position 0 is a starts-with test.
    // Refusals begin with "ERROR: " and are therefore not counted here.
    std::vector<std::string> ConfigLogLines()
    {
        std::vector<std::string> lines;
        std::istringstream in(TestReadFile(log));
        for (std::string l; std::getline(in, l);)
            if (l.rfind("Config: ", 0) == 0)
                lines.push_back(l);
        return lines;
    }
};

TEST_F(ConfigTest, NoFileGivesDefaultsAndAFileWithEveryWrittenKey)
{
    // The values below are the built-in defaults. The read itself already puts the marker into the
    // file, which is why it can be looked up before ConfigWrite has run.
    ConfigRead();
    EXPECT_EQ(Key("Sim Modes", "simFailSafe"), "1");  // the crash marker during the run
    EXPECT_EQ(g_simConfig.simNoQueryD3d, 1);
    EXPECT_EQ(g_simConfig.simMaxNumThreadCommands, 80);
    EXPECT_EQ(g_simConfig.kvD3dDriverId, -1);
    EXPECT_STREQ(g_simConfig.fontFile, "ARIALC26.TFD");
    EXPECT_EQ(g_settingsRecord.hudLevel, 9);
    EXPECT_EQ(g_settingsRecord.soundMode, 1);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].deadZone, 80);
    EXPECT_STREQ(g_netGameData.playerName, "Host");
    EXPECT_STREQ(g_netGameData.taunts[9], "Taunt10");
    EXPECT_EQ(g_netGameData.regenerateDelay, -1);
    EXPECT_EQ(g_netGameData.vehicle, 1835012);
    EXPECT_FLOAT_EQ(g_simConfig.menu2Grn, 0.59f);
    EXPECT_FLOAT_EQ(g_simConfig.elevScale, 1.086f);

    // Both calls are needed for the table below. ConfigWriteExitState turns the marker from 1 to 0
    // and writes simExitMode, as ExitStateWritesTheExitMode shows without a ConfigWrite.
    ConfigWrite();
    ConfigWriteExitState();
    struct Case {
        // The names must match the file letter for letter apart from case, blanks and unusual
        // spellings included. A tidied spelling would be looked up as a different key and come
        // back as "<missing>".
        const char *sec, *key, *value;
    } written[] = {
        {"Sim Modes", "simNoQueryD3d", "1"},     {"Sim Modes", "simGeoTextureExtent", "3"},
        {"Sim Modes", "Turn off obj highlight", "0"}, {"Sim Modes", "Map Pause", "0"},
        {"Sim Modes", "simFailSafe", "0"},       {"Sim Modes", "simExitMode", "0"},
        {"Sim Sound", "simSoundMode", "1"},      {"Sim Sound", "simBettyVoices", "32767"},
        {"Sim Cheats", "simNoTurbulance", "0"},  {"Sim Cheats", "simInvulnerable", "1"},
        {"Sim Display", "simHudLevel", "9"},     {"Sim Display", "Cockpit", "1"},
        {"Sim Display", "SecondsPerTimestamp", "10"}, {"Sim Controls", "militaryPower", "80"},
        {"Sim Controls", "jstkHat1Left", "0"},   {"Sim Controls", "jstkForceLevel", "2"},
        {"Sim Render", "Dynamic Obj Shadows", "0"}, {"Sim Net", "Password", "tarnish"},
        {"Sim Net", "netTaunt0", "Taunt1"},      {"Sim Net", "End Contidion", "2"},
        {"Sim Net", "Regenerate Delay", "-1"},   {"Sim Net", "gameSpyPort", "30327"},
    };
    for (const Case &c : written)
        EXPECT_EQ(Key(c.sec, c.key), c.value) << c.key;
    // Keys that are read but never written back.
    const char *unwritten[][2] = {
        {"Dev", "simUseGlide"},         {"Sim Modes", "simDebugOutput"}, {"Sim Modes", "simDevMode"},
        {"Sim Modes", "Missile agility"}, {"Sim Render", "ElevScale"},   {"Sim Net", "netVehicle"},
        {"Sim Net", "netGbu24"},        {"Sim Net", "serverAdrStr"},     {"Sim Net", "netGame"},
    };
    // These settings work when a user adds them by hand, but the write-back must not add them
    // itself. A line that is already there stays, as the case-blind test shows for SIMDEBUGOUTPUT.
    for (auto &k : unwritten)
        EXPECT_EQ(Key(k[0], k[1]), "<missing>") << k[1];
}

// The given keys differ from their defaults, so a write that fell back to defaults would show.
// Reading and writing a second time must change neither the records nor a single byte of the file.
TEST_F(ConfigTest, SecondReadGivesTheSameValues)
{
    TestWriteFile(ini, "[Sim Net]\r\nplayerName=Maverick\r\nnetFuel=5000\r\n[Sim Display]\r\nCockpit=0\r\n");
    ConfigRead();
    ConfigWrite();
    // The copies have to be taken here, between the first write and the second read, because the
    // second read fills the same globals again.
    std::string first = TestReadFile(ini);
    SimConfig before = g_simConfig;
    NetGameData netBefore = g_netGameData;
    ConfigRead();
    ConfigWrite();
    // Comparing raw bytes covers every field without naming it, so a field added later is
    // included.
    EXPECT_EQ(memcmp(&netBefore, &g_netGameData, sizeof netBefore), 0);
    EXPECT_EQ(before.cockpitFlag, g_simConfig.cockpitFlag);
    EXPECT_EQ(TestReadFile(ini), first);
    EXPECT_EQ(Key("Sim Display", "Cockpit"), "0");  // stored inverted, written back as read
}

// Each logged key gives one line of the form name = value. A new logged key changes the total of
// 147 here and also in the ConfigRun test.
TEST_F(ConfigTest, OneLogLinePerKeyInTableOrderAndNoSecret)
{
    TestWriteFile(ini, "[Sim Net]\r\nPassword=hunter2\r\n[Sim Modes]\r\nsimDevMode=1\r\n");
    ConfigRead();
    std::vector<std::string> lines = ConfigLogLines();
    // 29 "Sim Modes" + 8 sound + 9 cheats + 19 display + 26 controls + 15 render + 41 net.
    EXPECT_EQ(lines.size(), 147u);
    // front and back are undefined on an empty vector, so this has to be an ASSERT, which leaves
    // the test, and not an EXPECT.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Config: simD3dDriverId = -1");
    EXPECT_EQ(lines.back(), "Config: gameSpyPort = 30327");
    std::string text = TestReadFile(log);
    // Floating-point values are logged with six decimals, so 1.086 appears as 1.086000.
    EXPECT_NE(text.find("Config: ElevScale = 1.086000\n"), std::string::npos);
    EXPECT_NE(text.find("Config: playerName = Host\n"), std::string::npos);
    EXPECT_NE(text.find("Config: simDevMode = 1\n"), std::string::npos);  // logged as read...
    EXPECT_EQ(g_simConfig.simDevMode, 0);                                  // ...then cleared
    // The mask does not put one star per character: a password of seven characters is logged as
    // eight stars.
    EXPECT_NE(text.find("Config: Password = ********\n"), std::string::npos);
    // Searches the whole log and not just the Config lines, so the password must not turn up in
    // another message either.
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.find("fontFile"), std::string::npos);  // "Dev" keys are not logged
    // The masking concerns the log alone; the record holds the password as it was read.
    EXPECT_STREQ(g_netGameData.password, "hunter2");
}

TEST_F(ConfigTest, CaseBlindLookupAndUnknownKeysSurviveTheWriteBack)
{
    // The section name and two keys differ in case from the names the code uses, and both a key
    // and a section are unknown to it.
    TestWriteFile(ini,
                  "; my settings\r\n"
                  "[sim modes]\r\n"
                  "SIMDEBUGOUTPUT=1\r\n"
                  "myOwnKey=keep me\r\n"
                  "simbeeponload=1\r\n"
                  "[Other Tool]\r\n"
                  "x=1\r\n");
    ConfigRead();
    EXPECT_EQ(g_simConfig.simDebugOutput, 1);
    EXPECT_EQ(g_simConfig.simBeepOnLoad, 1);
    ConfigWrite();
    std::string text = TestReadFile(ini);
    // The file must still begin with exactly these bytes. SIMDEBUGOUTPUT keeps the user's capitals
    // because that key is never written back, and no new key may be put in ahead of these lines.
    EXPECT_EQ(text.rfind("; my settings\r\n[sim modes]\r\nSIMDEBUGOUTPUT=1\r\nmyOwnKey=keep me\r\n", 0), 0u);
    EXPECT_NE(text.find("simBeepOnLoad=1\r\n"), std::string::npos);  // replaced in place
    // find is sensitive to case, so this does not match the new spelling. It fails if the write
    // adds a second line and leaves the old one.
    EXPECT_EQ(text.find("simbeeponload"), std::string::npos);
    EXPECT_NE(text.find("[Other Tool]\r\nx=1\r\n"), std::string::npos);
}

TEST_F(ConfigTest, StringsAreCutToTheirFieldSize)
{
    // 200 characters are longer than every field tested here, so each of them has to be cut.
    std::string longText(200, 'n');
    TestWriteFile(ini, "[Sim Net]\nplayerName=" + longText + "\nserverName=" + longText +
                           "\nnetTaunt3=" + longText + "\nPassword=" + longText +
                           "\nserverAdrStr=" + longText + "\n[Dev]\nfontFile=" + longText + "\n");
    ConfigRead();
    // The name fields are 32 bytes long and a taunt is 64, each with one byte for the terminator:
    // 31 and 63 characters remain.
    EXPECT_EQ(strlen(g_netGameData.playerName), 31u);
    EXPECT_EQ(strlen(g_netGameData.serverName), 31u);
    EXPECT_EQ(strlen(g_netGameData.taunts[3]), 63u);
    // strnlen stops at the end of the field. A lost terminator would then give a wrong count here,
    // not a read into the fields behind it.
    EXPECT_EQ(strnlen(g_netGameData.password, sizeof g_netGameData.password), 7u);
    EXPECT_EQ(strlen(g_simConfig.serverAdrStr), 127u);
    // The default name has 12 characters, so 15 proves that the cut name was kept and not replaced
    // by the default.
    EXPECT_EQ(strlen(g_simConfig.fontFile), 15u);
    EXPECT_STREQ(g_netGameData.taunts[4], "Taunt5");  // the neighbour field is untouched
}

TEST_F(ConfigTest, NumbersAndDerivedValues)
{
    // The parser takes an optional sign and the digits that follow, and stops at the first other
    // character: "42abc" gives 42. Text without a leading number gives 0, and a number beyond 32
    // bits stops at the nearest limit and does not wrap.
    struct Case {
        const char *text;
        int32_t value;
    } ints[] = {{"12", 12}, {"-7", -7}, {"+3", 3}, {"42abc", 42}, {"abc", 0}, {"", 0},
                {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
    for (const Case &c : ints)
        EXPECT_EQ(ConfigParseInt(c.text), c.value) << c.text;
    EXPECT_FLOAT_EQ(ConfigParseFloat("0.5x"), 0.5f);
    // The float parser lets neither a NaN nor an infinity through. "1e999" is too large for the
    // type and gives 0, unlike the integers, which stop at their limit.
    EXPECT_FLOAT_EQ(ConfigParseFloat("nan"), 0.0f);
    EXPECT_FLOAT_EQ(ConfigParseFloat("1e999"), 0.0f);
    EXPECT_FLOAT_EQ(ConfigParseFloat("-2.5e1"), -25.0f);

    // The blend is derived from ElevScale and held between 0 and 1: 0.5 ends at 0, 3.0 lies
    // halfway and 6.0 ends at 1. Text that is no number lands at the low end.
    struct Elev {
        const char *text;
        float blend;
    } elev[] = {{"3.0", 0.5f}, {"0.5", 0.0f}, {"6.0", 1.0f}, {"junk", 0.0f}};
    for (const Elev &e : elev) {
        TestWriteFile(ini, std::string("[Sim Render]\nElevScale=") + e.text + "\n");
        ConfigRead();
        EXPECT_FLOAT_EQ(g_simConfig.elevBlend, e.blend) << e.text;
    }

    // One text sets many keys at once, since the values checked below are derived and do not
    // simply repeat the key. Keys left out take their defaults.
    TestWriteFile(ini,
                  "[Sim Net]\nnetGame=1\nnetNodeType=0\n"
                  "[Sim Controls]\nmilitaryPower=120\njstkButton3=5\n"
                  "[Sim Display]\nCockpit=0\nsimVidRes=4\nsimHudLevel=3\n"
                  "[Sim Modes]\nsimLowestGeoTexLod=0\nsimWindowed=1\nsimMaxTexLoadsPerMinute=25\n"
                  "simGeoTextureExtent=6\nsimUseGlide=1\n"
                  "[Sim Render]\nmfdRed=1\nmfdGrn=1\nmfdBlu=1\n"
                  "[Sim Cheats]\nsimNoTurbulance=1\n");
    ConfigRead();
    // netGame decides first: 0 gives 'N' whatever the node type says. With netGame=1, node type 0
    // gives 'C' and 1 gives 'S', as the two further reads below confirm.
    EXPECT_EQ(g_simConfig.netNodeKind, 'C');
    // This key is limited and not refused: 120 becomes 100, where a refusal would have brought
    // back the default of 80.
    EXPECT_EQ(g_simConfig.militaryPower, 100);
    EXPECT_EQ(g_simConfig.joyCustomBindings, 5);
    EXPECT_EQ(g_simConfig.cockpitFlag, 1);  // Cockpit 0 hides the cockpit
    EXPECT_EQ(g_simConfig.cockpitHidden, 1);
    // The key simVidRes also reaches the settings record, under another name.
    EXPECT_EQ(g_settingsRecord.videoResolution, 4);
    EXPECT_EQ(GeoTexLowestLevel, 0);
    // Stored inverted: simWindowed=1 means that full screen is not wanted.
    EXPECT_EQ(g_simConfig.fullScreenWanted, 0);
    EXPECT_FLOAT_EQ(TexLoadsPerMinute, 25.0f);
    // Three components at full strength set all 16 bits of the packed colour.
    EXPECT_EQ(g_simConfig.mfdColour, 0xFFFFu);
    EXPECT_EQ(g_simConfig.simUseGlide, 0);
    // The key's number never matches a digit character: the "any other" row.
    const int32_t other[5] = {3, 5, 5, 5, 5};
    EXPECT_EQ(memcmp(GeoTexRingSizes, other, sizeof other), 0);
    // No key in the text sets these limits. SetUp cleared them to zero, so the read must have
    // filled them in for every axis.
    for (SettingsAxis &a : g_settingsRecord.axes) {
        EXPECT_EQ(a.minimum, -1024);
        EXPECT_EQ(a.centre, 0);
        EXPECT_EQ(a.maximum, 1024);
    }
    EXPECT_EQ(g_settingsRecord.texFilterA + g_settingsRecord.texFilterB + g_settingsRecord.texFilterC, 3);
    // Applied to the run-time bytes.
    EXPECT_EQ(g_hudOptions.level, 3);
    EXPECT_EQ(g_cheatFlags.noTurbulence, 1);

    // The same globals are read again from a new file. No reset is needed in between, because a
    // read replaces the earlier value.
    TestWriteFile(ini, "[Sim Net]\nnetGame=1\nnetNodeType=1\n");
    ConfigRead();
    EXPECT_EQ(g_simConfig.netNodeKind, 'S');
    TestWriteFile(ini, "[Sim Net]\nnetGame=0\nnetNodeType=0\n");
    ConfigRead();
    EXPECT_EQ(g_simConfig.netNodeKind, 'N');
}

TEST_F(ConfigTest, GeoTexturePresets)
{
    // The argument is a character code, not a number. A plain 3 is not '3', which is 51, so it
    // takes the same fallback row as '7'. The even digits make all five rings alike, while 1, 3
    // and 5 make the first ring smaller than the other four.
    struct Case {
        int c;
        int32_t sizes[5];
    } cases[] = {{'0', {3, 3, 3, 3, 3}}, {'1', {3, 5, 5, 5, 5}}, {'2', {5, 5, 5, 5, 5}},
                 {'3', {5, 7, 7, 7, 7}}, {'4', {7, 7, 7, 7, 7}}, {'5', {7, 9, 9, 9, 9}},
                 {'6', {9, 9, 9, 9, 9}}, {'7', {3, 5, 5, 5, 5}}, {3, {3, 5, 5, 5, 5}}};
    for (const Case &c : cases) {
        GeoTexExtentPreset(c.c);
        EXPECT_EQ(memcmp(GeoTexRingSizes, c.sizes, sizeof c.sizes), 0) << c.c;
    }
}

TEST_F(ConfigTest, VolumeLevelRuleAndItsWriteBack)
{
    // Levels run against the volume: 4 is silent and 0 is loudest, with 16384 volume units to a
    // level. The pair 8192 and 8193 marks the halfway point, where the exact half goes to the
    // quieter level. The large negative value shows that the sum does not wrap round.
    struct Case {
        int32_t volume, level, clamped;
    } cases[] = {{0, 4, 0}, {32767, 2, 32767}, {65535, 0, 65535}, {8192, 4, 8192}, {8193, 3, 8193},
                 {-5, 4, 0}, {-2000000000, 4, 0}, {70000, 0, 65535}};
    for (const Case &c : cases)
        EXPECT_EQ(SoundLevelFromVolume(c.volume), c.level) << c.volume;

    TestWriteFile(ini,
                  "[Sim Sound]\nsimMusicVolume=0\nsimChatterVolume=32767\nsimEffectsVolume=65535\n"
                  "simWarningsVolume=-5\nsimEngineVolume=70000\nsimBettyVoices=12345\n");
    ConfigRead();
    // The order is music, chatter, effects, warnings, engine, Betty. Volumes outside 0 to 65535
    // are limited before they are kept, so -5 becomes 0 and 70000 becomes 65535, while 12345 keeps
    // its exact value next to its level of 3.
    const int32_t levels[6] = {4, 2, 0, 4, 0, 3};
    const int32_t volumes[6] = {0, 32767, 65535, 0, 65535, 12345};
    for (int i = 0; i < SOUND_LEVEL_COUNT; i++) {
        EXPECT_EQ(*SettingsSoundLevel(&g_settingsRecord, i), levels[i]) << i;
        EXPECT_EQ(g_simConfig.volumes[i], volumes[i]) << i;
    }
    // Music changed to full in flight: (4 - 0) << 14 = 65536, clamped; chatter changed to 3.
    g_settingsRecord.musicLevel = 0;
    // Chatter stood at level 2 after the read of 32767. Level 3 is one step above silence, so the
    // file gets (4 - 3) << 14 = 16384.
    g_settingsRecord.chatterLevel = 3;
    // A volume is worked out from its level just where the level has changed since the read. Doing
    // it for all of them would round the user's values: 12345 is level 3 and would come back as
    // 16384.
    ConfigWrite();
    EXPECT_EQ(Key("Sim Sound", "simMusicVolume"), "65535");
    EXPECT_EQ(Key("Sim Sound", "simChatterVolume"), "16384");
    EXPECT_EQ(Key("Sim Sound", "simEffectsVolume"), "65535");
    // The level was not touched; the -5 in the file gives way to the limited value that the read
    // kept.
    EXPECT_EQ(Key("Sim Sound", "simWarningsVolume"), "0");
    EXPECT_EQ(Key("Sim Sound", "simBettyVoices"), "12345");  // unchanged level keeps its volume
}

// Pins the record's memory layout by reading raw bytes at fixed offsets. Adding, resizing or
// reordering a field moves the ones behind it and fails here, even if all code that uses the names
// still compiles.
TEST_F(ConfigTest, NetGameDataBytesAtTheirOffsets)
{
    TestWriteFile(ini,
                  "[Sim Net]\nplayerName=Ace\nserverName=Srv\nnetTaunt9=Last\nPassword=pw\n"
                  "netNodeType=0\nGame Access=5\nmaxPlayers=12\nTeam Mode=3\nEnd Contidion=4\n"
                  "timeLimit=1000\nkillLimit=7\nnetVehicle=99\nnetFuel=11\nnetGun=22\n"
                  "netAim120=1\nnetAim9=2\nnetAim54=3\nnetAgm65=4\nnetMk82=5\nnetMk84=6\n"
                  "netGbu24=7\nnetFlare=8\nnetChaff=9\nFriend Foe=10\nresupplyDelay=11\n"
                  "Max Deaths=12\nRegenerate Delay=13\n");
    ConfigRead();
    uint8_t b[sizeof(NetGameData)];
    memcpy(b, &g_netGameData, sizeof b);
    // memcpy reads the word without relying on the alignment of the byte array.
    auto i32 = [&](size_t off) {
        int32_t v;
        memcpy(&v, b + off, 4);
        return v;
    };
    EXPECT_STREQ((const char *)b + 0, "Ace");
    EXPECT_STREQ((const char *)b + 32, "Srv");
    // Ten taunts of 64 bytes start at 64, so the last one is at 640 and the password follows at 64
    // + 640 = 704.
    EXPECT_STREQ((const char *)b + 64 + 9 * 64, "Last");
    EXPECT_STREQ((const char *)b + 704, "pw");
    // These settings are single bytes, and the 32-bit words start at 752.
    EXPECT_EQ(b[744], 0);
    EXPECT_EQ(b[745], 5);
    EXPECT_EQ(b[747], 12);
    EXPECT_EQ(b[748], 3);
    EXPECT_EQ(b[749], 4);
    // Neighbouring words have different values, so two fields that changed places would be
    // noticed. The offsets step from 792 to 804, and the two words between them are not checked.
    const struct {
        size_t off;
        int32_t v;
    } words[] = {{752, 1000}, {756, 7}, {760, 99}, {764, 11}, {768, 22}, {772, 1}, {776, 2},
                 {780, 3},    {784, 4}, {788, 5},  {792, 6},  {804, 7},  {808, 8}, {812, 9},
                 {816, 10},   {820, 11}, {824, 12}, {828, 13}};
    for (auto &w : words)
        EXPECT_EQ(i32(w.off), w.v) << w.off;
}

TEST_F(ConfigTest, ChecksumPrintoutKeepsTheKeysBlanks)
{
    TestWriteFile(ini, "[Dev]\r\noutputChecksums=1\r\n");
    ConfigRead();
    // The third sum has all bits set and is expected in the file as -1: the sums are printed as
    // signed numbers although they are held unsigned.
    const uint32_t sums[4] = {11, 22, 0xFFFFFFFFu, 44};
    memcpy(FontDataSums, sums, sizeof sums);
    ConfigWrite();
    // The text is compared raw because a lookup through the profile call would strip the blanks
    // before the equals sign, and those blanks are what is tested.
    std::string text = TestReadFile(ini);
    EXPECT_EQ(text.rfind("[Dev]\r\noutputChecksums=1\r\n"
                         "static UDWORD checksumFontDataSTORED_1    =11\r\n"
                         "static UDWORD checksumFontTxtrSTORED_1    =22\r\n"
                         "static UDWORD checksumFontDataSTORED_HUD1 =-1\r\n"
                         "static UDWORD checksumFontTxtrSTORED_HUD1 =44\r\n",
                         0),
              0u);
    // Without the key nothing is printed.
    TestWriteFile(ini, "");
    // The new read is what switches the printing off again. The file was emptied first, since the
    // lines printed above would otherwise still be found.
    ConfigRead();
    ConfigWrite();
    EXPECT_EQ(TestReadFile(ini).find("checksum"), std::string::npos);
}

TEST_F(ConfigTest, ExitStateWritesTheExitMode)
{
    ConfigRead();
    // The key is a yes or no and not the mode itself: mode 4 is written as 1, mode 0 as 0.
    g_runResultBlock.exitMode = 4;
    ConfigWriteExitState();
    EXPECT_EQ(Key("Sim Modes", "simFailSafe"), "0");
    EXPECT_EQ(Key("Sim Modes", "simExitMode"), "1");
}

// Values that a later step uses as an index, a count, a size, a port or a divisor: out of
// range they take their default, with one line naming the key and the value refused; values in
// range are kept without a word. The refused value goes back to the file as the default.
TEST_F(ConfigTest, OutOfRangeValuesTakeTheirDefaultWithOneLine)
{
    // The table below is built before any file is read, so these keep a reference to the field and
    // fetch its value when kept() is called. The field's type must match the helper: a uint8_t
    // passed to i32 would bind to a temporary that is gone by then.
    auto i32 = [](const int32_t &v) { return [&v] { return std::to_string(v); }; };
    auto u8 = [](const uint8_t &v) { return [&v] { return std::to_string(v); }; };
    SimConfig &c = g_simConfig;
    SettingsRecord &r = g_settingsRecord;
    NetGameData &n = g_netGameData;
    // Several keys appear with a value on the limit and one beyond it, such as maxPlayers 20 and
    // 21. For "abc" the parsed value is 0, which is below the port range, yet the refusal must
    // quote the text from the file and not the 0.
    struct Case {
        const char *section, *key, *text;
        std::function<std::string()> kept;
        const char *expectKept;
        const char *line;  // the refusal, or "" for none
    } cases[] = {
        {"Sim Net", "serverPort", "99999999", i32(c.serverPort), "30326",
         "ERROR: Config: serverPort = 99999999 refused (range 1 to 65535); default 30326 used"},
        {"Sim Net", "serverPort", "65535", i32(c.serverPort), "65535", ""},
        {"Sim Net", "serverPort", "abc", i32(c.serverPort), "30326",
         "ERROR: Config: serverPort = abc refused (range 1 to 65535); default 30326 used"},
        {"Sim Net", "gameSpyPort", "0", i32(c.gameSpyPort), "30327",
         "ERROR: Config: gameSpyPort = 0 refused (range 1 to 65535); default 30327 used"},
        {"Sim Display", "simVidRes", "2147483647", i32(c.simVidRes), "1",
         "ERROR: Config: simVidRes = 2147483647 refused (range 0 to 8); default 1 used"},
        {"Sim Display", "simVidRes", "8", i32(c.simVidRes), "8", ""},
        {"Sim Display", "simHudLevel", "-5", i32(r.hudLevel), "9",
         "ERROR: Config: simHudLevel = -5 refused (range 0 to 10); default 9 used"},
        {"Sim Display", "simHudLevel", "0", i32(r.hudLevel), "0", ""},
        {"Sim Display", "simSimLtbxMode", "3", i32(r.panelMode), "0",
         "ERROR: Config: simSimLtbxMode = 3 refused (range 0 to 2); default 0 used"},
        {"Sim Modes", "simMaxNumThreadCommands", "0", i32(c.simMaxNumThreadCommands), "80",
         "ERROR: Config: simMaxNumThreadCommands = 0 refused (range 1 to 1000); default 80 used"},
        {"Sim Modes", "simMaxTexLoadsPerMinute", "100000", i32(c.simMaxTexLoadsPerMinute), "60",
         "ERROR: Config: simMaxTexLoadsPerMinute = 100000 refused (range 1 to 1000); default 60 used"},
        {"Sim Modes", "simTerrainExtent", "5", i32(c.simTerrainExtent), "1",
         "ERROR: Config: simTerrainExtent = 5 refused (range 0 to 4); default 1 used"},
        {"Sim Modes", "simLowestGeoTexLod", "7", i32(c.simLowestGeoTexLod), "2",
         "ERROR: Config: simLowestGeoTexLod = 7 refused (range 0 to 6); default 2 used"},
        // Above 6 the loader leaves its priority alone: a value it handles, so it is kept.
        {"Sim Modes", "simGeoTexThreadPriority", "9", i32(c.simGeoTexThreadPriority), "9", ""},
        {"Sim Modes", "simGeoTexThreadPriority", "-1", i32(c.simGeoTexThreadPriority), "3",
         "ERROR: Config: simGeoTexThreadPriority = -1 refused (at least 0); default 3 used"},
        {"Sim Modes", "simD3dDriverId", "-2", i32(c.simD3dDriverId), "-1",
         "ERROR: Config: simD3dDriverId = -2 refused (range -1 to 255); default -1 used"},
        {"Sim Controls", "jstkForceLevel", "5", i32(r.forceLevel), "2",
         "ERROR: Config: jstkForceLevel = 5 refused (range 0 to 4); default 2 used"},
        {"Sim Controls", "jstkSensitivity", "2000000000", i32(r.axes[AXIS_STICK_X].sensitivity), "100",
         "ERROR: Config: jstkSensitivity = 2000000000 refused (range 0 to 1000); default 100 used"},
        {"Sim Controls", "jstkButton4", "300", u8(r.buttonBindings[4]), "0",
         "ERROR: Config: jstkButton4 = 300 refused (range 0 to 255); default 0 used"},
        {"Sim Net", "maxPlayers", "21", u8(n.maxPlayers), "8",
         "ERROR: Config: maxPlayers = 21 refused (range 1 to 20); default 8 used"},
        {"Sim Net", "maxPlayers", "20", u8(n.maxPlayers), "20", ""},
        {"Dev", "fontFile", "..\\..\\X.TFD", [&c] { return std::string(c.fontFile); }, "ARIALC26.TFD",
         "ERROR: Config: fontFile = ..\\..\\X.TFD refused (not a file name of the data folder); default "
         "ARIALC26.TFD used"},
        {"Dev", "fontFile", "MY.TFD", [&c] { return std::string(c.fontFile); }, "MY.TFD", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.key) + "=" + k.text);
        // Starts the log afresh, so the lines counted below belong to this case and not to the
        // ones before it.
        DebugLogStart((dir + "/").c_str());
        TestWriteFile(ini, std::string("[") + k.section + "]\r\n" + k.key + "=" + k.text + "\r\n");
        ConfigRead();
        EXPECT_EQ(k.kept(), k.expectKept);
        // Counts every error line, not just those for the key under test. As all other keys are
        // absent, this also proves that no default is itself refused.
        std::vector<std::string> errors;
        std::istringstream in(TestReadFile(log));
        for (std::string l; std::getline(in, l);)
            if (l.rfind("ERROR", 0) == 0)
                errors.push_back(l);
        if (*k.line) {
            // Guards the access to errors[0]. Exactly one line is wanted, so a refusal that is
            // logged twice fails as well.
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], k.line);
        } else {
            EXPECT_TRUE(errors.empty());
        }
        // The value logged is the one kept.
        if (strcmp(k.section, "Dev") != 0) {
            // Compared as a whole line, so a longer number that merely begins with the expected
            // one does not pass.
            std::string logged = std::string("Config: ") + k.key + " = " + k.expectKept;
            std::vector<std::string> lines = ConfigLogLines();
            EXPECT_NE(std::find(lines.begin(), lines.end(), logged), lines.end());
        }
    }
    TestWriteFile(ini, "[Sim Net]\r\nserverPort=99999999\r\n");
    ConfigRead();
    ConfigWrite();
    EXPECT_EQ(Key("Sim Net", "serverPort"), "30326");
}

// Whole runs of the simulator: the file a run in an empty folder leaves behind, and what a
// second run makes of it.
static std::vector<std::string> ConfigLines(const std::string &log)
{
    // The same filter as the fixture's ConfigLogLines, but for a log that is already in memory, as
    // a SimRun holds it.
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string l; std::getline(in, l);)
        if (l.rfind("Config: ", 0) == 0)
            lines.push_back(l);
    return lines;
}

TEST(ConfigRun, EmptyFolderRunLeavesAnIniThatASecondRunReadsBack)
{
    // Both runs get the same environment, so any difference between them comes from the INI.
    const std::map<std::string, std::string> env = {{"ZR4_FRAMES", "3"}, {"ZR4_FRAME_MS", "20"}};
    SimRun first = TestRunSim("config-run1", "", env);
    ASSERT_EQ(first.status, 0);
    std::string ini = TestReadFile(first.dir + "/ZR4.INI");
    // simFailSafe heads the file because the read stores the marker before the other keys are
    // written. Its value of 0 shows that the run got as far as writing its exit state.
    ASSERT_EQ(ini.rfind("[Sim Modes]\r\nsimFailSafe=0\r\nsimNoQueryD3d=1\r\n", 0), 0u);
    EXPECT_NE(ini.find("simExitMode=0\r\n"), std::string::npos);
    EXPECT_NE(ini.find("[Sim Net]\r\nplayerName=Host\r\n"), std::string::npos);
    std::vector<std::string> firstLines = ConfigLines(first.log);
    EXPECT_EQ(firstLines.size(), 147u);

    // The second run keeps logging (simDebugOutput=1) and must read every value back.
    std::string withLog = ini;
    // Inserting at this fixed position is right only because the file begins with this header,
    // which the ASSERT above has made sure of.
    withLog.insert(strlen("[Sim Modes]\r\n"), "simDebugOutput=1\r\n");
    SimRun second = TestRunSim("config-run2", withLog, env);
    ASSERT_EQ(second.status, 0);
    std::vector<std::string> secondLines = ConfigLines(second.log);
    // The loop uses one index for both lists, so unequal lengths must end the test here.
    ASSERT_EQ(secondLines.size(), firstLines.size());
    for (size_t i = 0; i < firstLines.size(); i++) {
        // The line that was added by hand is the one permitted difference.
        if (firstLines[i] == "Config: simDebugOutput = 0")
            EXPECT_EQ(secondLines[i], "Config: simDebugOutput = 1");
        else
            EXPECT_EQ(secondLines[i], firstLines[i]);
    }
    // The added key has to survive although the program never writes it, and the marker has to
    // return from 1 to 0. The file then equals the input byte for byte.
    EXPECT_EQ(TestReadFile(second.dir + "/ZR4.INI"), withLog);
    EXPECT_NE(second.log.find("Exiting WinMain()"), std::string::npos);
}
