// Command-line switches: each letter's effect, case, short arguments and order.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/switches.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/settingsrec.h"
#include "core/simconfig.h"
#include "tests/support/test_support.h"
#include "world/world.h"

// Feeds switch texts to ParseSwitch and checks the globals they change: the switch flags, the
// simulator configuration, the settings record and the texture levels and rates. SetUp puts these
// into a known state, Apply parses a list of arguments from left to right, and the test then reads
// the globals back. Nothing is returned by the parser that the tests look at, so a wrong starting
// state would show up as a wrong result.
class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_switchFlags = SwitchFlagsStart();
        g_simConfig = SimConfig{};
        // These starting values differ from what the switches should produce, so a switch that
        // does nothing is caught: V must turn driver -1 into 1, and W must turn resolution 5 into
        // 1.
        g_simConfig.kvD3dDriverId = -1;
        g_simConfig.fullScreenWanted = 1;
        g_simConfig.elevBlend = 0.25f;
        g_settingsRecord = SettingsRecord{};
        g_settingsRecord.videoResolution = 5;
        // Level 1 lets the LG row prove that the level is kept, while L3 must give 2 and L9 must
        // give 0.
        GeoTexLowestLevel = 1;
        TexLoadsPerMinute = 60.0f;
        GeoTexExtentPreset('1');
    }
    void Apply(const std::vector<std::string> &args)
    {
        for (const std::string &a : args)
            ParseSwitch(a.c_str());
    }
};

TEST_F(SwitchTest, TableOfEffects)
{
    // One row holds the arguments, a condition read from the globals after parsing, and a name for
    // the failure text. The number rows show the limits: E250 is cut to 100 and stored as 1.0, E40
    // becomes 0.4, TS0 is raised to 1 and ts5000 is lowered to 1000.
    struct Case {
        std::vector<std::string> args;
        std::function<bool()> holds;
        const char *what;
    } cases[] = {
        {{"B"}, [] { return g_simConfig.simBeepOnLoad == 1; }, "beep on load"},
        {{"dm"}, [] { return g_switchFlags.debugMemory == 1; }, "dm works like DM"},
        {{"Dd"}, [] { return g_switchFlags.debugDriver == 1; }, "second letter upper-cased"},
        {{"DO", "DR", "DT", "DS", "DF"},
         [] {
             // Five separate arguments must set five separate flags, while the M and D flags,
             // which were not asked for, stay off.
             const SwitchFlags &f = g_switchFlags;
             return f.debugObjects && f.debugReads && f.debugTextures && f.debugSound && f.debugF &&
                    !f.debugMemory && !f.debugDriver;
         },
         "other D letters"},
        {{"DX", "D"}, [] { return g_switchFlags.debugMemory == 0 && g_switchFlags.debugDriver == 0; }, "unknown D"},
        {{"E250"}, [] { return g_simConfig.elevBlend == 1.0f; }, "E clamps to 100"},
        {{"E-5"}, [] { return g_simConfig.elevBlend == 0.0f; }, "E clamps to 0"},
        {{"E40"}, [] { return g_simConfig.elevBlend == 0.4f; }, "E percentage"},
        {{"E"}, [] { return g_simConfig.elevBlend == 0.0f; }, "E without digits is 0"},
        {{"G"}, [] { return g_simConfig.simNoGeoTexture == 1; }, "no geo textures"},
        {{"j"}, [] { return g_switchFlags.joystickAllowed == 0; }, "no joystick"},
        {{"L3"}, [] { return GeoTexLowestLevel == 2; }, "L3"},
        {{"L9"}, [] { return GeoTexLowestLevel == 0; }, "L9"},
        {{"L0"}, [] { return GeoTexLowestLevel == 0; }, "L0"},
        {{"L"}, [] { return GeoTexLowestLevel == 0; }, "L alone"},
        {{"LG"}, [] { return GeoTexLowestLevel == 1 && g_switchFlags.lodFlagG == 1; }, "LG keeps the level"},
        {{"L6", "L2"}, [] { return GeoTexLowestLevel == 1; }, "the last L wins"},
        {{"M"}, [] { return g_simConfig.simUseMissionOvr == 1; }, "mission override"},
        {{"P"}, [] { return g_switchFlags.geoCacheLimit4 == 1; }, "cache limit"},
        {{"q"}, [] { return g_switchFlags.noSound == 1; }, "quiet"},
        {{"R"}, [] { return g_simConfig.simCalcLodAlways == 1; }, "lod always"},
        {{"S"}, [] { return g_simConfig.simOriginalScnStates == 1 && !g_switchFlags.sceneryNoSave; }, "S"},
        {{"SP"}, [] { return g_simConfig.simOriginalScnStates == 2; }, "SP"},
        {{"ss"}, [] { return g_simConfig.simOriginalScnStates == 1 && g_switchFlags.sceneryNoSave; }, "SS"},
        {{"TE4"}, [] { return GeoTexRingSizes[0] == 7 && GeoTexRingSizes[4] == 7; }, "TE digit"},
        {{"TE"}, [] { return GeoTexRingSizes[0] == 3 && GeoTexRingSizes[1] == 5; }, "TE alone"},
        {{"TS"}, [] { return g_switchFlags.texRateLimit == 1 && TexLoadsPerMinute == 60.0f; }, "TS keeps the rate"},
        {{"TS0"}, [] { return TexLoadsPerMinute == 1.0f; }, "TS0 gives 1"},
        {{"ts5000"}, [] { return g_switchFlags.texRateLimit == 1 && TexLoadsPerMinute == 1000.0f; }, "TS clamps"},
        {{"TS120"}, [] { return TexLoadsPerMinute == 120.0f; }, "TS rate"},
        {{"V"},
         [] {
             // SetUp stored resolution 5, so a reading of 1 from VidResGet has to come from the
             // switch.
             return g_switchFlags.vidResCap == 1 && g_simConfig.kvD3dDriverId == 1 &&
                    g_switchFlags.emulationWanted == 0 && VidResGet() == 1;
         },
         "V alone"},
        {{"V0"}, [] { return g_simConfig.kvD3dDriverId == 0 && g_switchFlags.emulationWanted == 0; }, "V0"},
        {{"V1ER"},
         [] {
             // Letters after the digit add to it: E asks for emulation and R sets its own flag.
             // The v0e row shows that a small e in third place does not count.
             return g_simConfig.kvD3dDriverId == 1 && g_switchFlags.emulationWanted == 1 &&
                    g_switchFlags.vidFlagR == 1;
         },
         "V1ER"},
        {{"v0e"}, [] { return g_switchFlags.emulationWanted == 0; }, "only two characters change case"},
        {{"W"},
         [] {
             // W touches three places at once, the configuration, the settings record and the
             // flags, and all must agree.
             return g_simConfig.fullScreenWanted == 0 && g_settingsRecord.videoResolution == 1 &&
                    g_switchFlags.windowedFlag == 1;
         },
         "windowed"},
        {{"X"}, [] { return g_simConfig.previousSlew == 1 && !g_switchFlags.noEditEnvSave; }, "X"},
        {{"X0"}, [] { return g_simConfig.previousSlew == 1 && g_switchFlags.noEditEnvSave; }, "X0"},
        {{"ZW"}, [] { return g_switchFlags.wBufferWanted == 1; }, "ZW"},
        {{"ZW", "zz"}, [] { return g_switchFlags.wBufferWanted == 0; }, "the last Z wins"},
    };
    for (const Case &c : cases) {
        // The framework calls SetUp once for the whole test, so each row calls it again; otherwise
        // flags set by earlier rows would carry over into later conditions.
        SetUp();
        Apply(c.args);
        // A failed row does not stop the loop, and its name tells which one it was.
        EXPECT_TRUE(c.holds()) << c.what;
    }
}

TEST_F(SwitchTest, IgnoredArgumentsChangeNothing)
{
    // Copies an object's raw bytes, so a change to any field is noticed, not just to the ones a
    // test would think to name. The memcpy needs types that can be copied bytewise.
    auto bytesOf = [](const auto &v) {
        std::vector<uint8_t> b(sizeof v);
        memcpy(b.data(), &v, sizeof v);
        return b;
    };
    const auto flagsBefore = bytesOf(g_switchFlags);
    const auto configBefore = bytesOf(g_simConfig);
    const auto recordBefore = bytesOf(g_settingsRecord);
    const int32_t levelBefore = GeoTexLowestLevel;
    // Covers an empty text, a leading dash or slash, letters without a meaning, a digit, a
    // punctuation mark and a byte above 0x7F, which is negative where char is signed.
    Apply({"", "-DM", "/W", "A", "C", "F", "H", "I", "K", "N", "O", "U", "Y", "1", "?", "\xe9"});
    // Called directly, because Apply takes strings and cannot pass a null pointer.
    ParseSwitch(nullptr);
    EXPECT_EQ(flagsBefore, bytesOf(g_switchFlags));
    EXPECT_EQ(configBefore, bytesOf(g_simConfig));
    EXPECT_EQ(recordBefore, bytesOf(g_settingsRecord));
    // This level is a global of its own, outside the three records compared above.
    EXPECT_EQ(levelBefore, GeoTexLowestLevel);
}

TEST_F(SwitchTest, TheCallersTextIsKept)
{
    // A writable array, so upper-casing done in place would show in it; the parser has to fold
    // case without touching the caller's characters.
    char arg[] = "dm";
    ParseSwitch(arg);
    EXPECT_STREQ(arg, "dm");
    // The switch still took effect, so the text was not kept merely because it was ignored.
    EXPECT_EQ(g_switchFlags.debugMemory, 1);
}

// The D switches take effect when the log is configured: dm turns the allocation lines on.
TEST_F(SwitchTest, DmLogsAllocationLines)
{
    std::string dir = TestTempDir("switch-dm");
    // The pass without the switch goes first, so no allocation lines from the other pass can be in
    // the file when their absence is checked.
    for (bool dm : {false, true}) {
        DebugLogStart((dir + "/").c_str());
        // Debug output is on in both passes, which leaves dm as the one difference between them.
        g_simConfig.simDebugOutput = 1;
        g_switchFlags = SwitchFlagsStart();
        if (dm)
            ParseSwitch("dm");
        DebugLogConfigure();
        // One allocation and one free are enough to produce both kinds of line.
        void *p = MemAlloc(10);
        MemFree(p);
        // Read while logging is still on, so the lines must already have reached the file.
        std::string log = TestReadFile(dir + "/debug.txt");
        EXPECT_EQ(log.find("Allocated memory: ") != std::string::npos, dm);
        EXPECT_EQ(log.find("Freeing memory: ") != std::string::npos, dm);
    }
    // Turns logging off so that later tests do not go on writing to this folder's log.
    SimLogSetOutputs(0);
}
