// The simulator log's filtering rules, the error level, the trap counter and the word on standard
// error when the log cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/debuglog.h"
#include "core/simconfig.h"
#include "tests/support/test_support.h"

class DebugLogTest : public ::testing::Test {
protected:
    std::string dir, file;
    void SetUp() override
    {
        dir = TestTempDir("debuglog");
        DebugLogStart((dir + "/").c_str());
        file = dir + "/debug.txt";
        DebugErrorLevelSet(0);
    }
    void TearDown() override { SimLogSetOutputs(0); }
};

TEST_F(DebugLogTest, CategoryAndOutputMasksFilter)
{
    SimLogSetCategories(0x2);
    SimLog(0x1, "dropped\n");
    SimLog(0x3, "kept %d\n", 1);
    SimLog(LOG_ALL, "all\n");
    SimLogSetOutputs(1);  // console only: nothing more reaches the file
    SimLog(0x2, "console\n");
    SimLogSetOutputs(0);
    SimLog(0x2, "off\n");
    EXPECT_EQ(TestReadFile(file), "kept 1\nall\n");
}

TEST_F(DebugLogTest, FormattedPercentIsWrittenUnchanged)
{
    SimLog(1, "%s\n", "name%s%n.dat");
    EXPECT_EQ(TestReadFile(file), "name%s%n.dat\n");
}

TEST_F(DebugLogTest, LongLineIsCutNotOverrun)
{
    std::string big(5000, 'x');
    SimLog(1, "%s", big.c_str());
    EXPECT_EQ(TestReadFile(file).size(), 2047u);
}

TEST_F(DebugLogTest, SeverityRulesAndErrorLevel)
{
    SimLogLevel(2, "too mild\n");
    EXPECT_EQ(DebugErrorLevel(), 0);
    SimLogLevel(-1, "negative\n");
    EXPECT_EQ(DebugErrorLevel(), 0);
    ErrorLevelAtLeast4();
    SimLog(LOG_ERROR, "ERROR: x\n");  // an error line sets exactly 1, even from higher
    EXPECT_EQ(DebugErrorLevel(), 1);
    DebugMsgInt(1, 0, "count", 7);
    EXPECT_EQ(DebugErrorLevel(), 1);
    EXPECT_EQ(TestReadFile(file), "negative\nERROR: x\ncount 7 \n");
}

TEST_F(DebugLogTest, TrapHonoursDisableFlag)
{
    uint32_t before = DebugInternalErrors();
    DebugTrap();
    EXPECT_EQ(DebugInternalErrors(), before + 1);
    g_debugTrapDisable = 1;
    DebugTrap();
    EXPECT_EQ(DebugInternalErrors(), before + 1);
    DebugTrapAlways();
    EXPECT_EQ(DebugErrorCount(), before + 3);
    g_debugTrapDisable = 0;
}

TEST_F(DebugLogTest, ConfigureAfterTheCommandLine)
{
    const uint32_t detail = 0x8000 | 0x10000 | 0x80 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x20000 |
                            0x400000 | 0x800000 | 0x1000000 | 0x40000 | 0x80000 | 0x100000 |
                            0x200000;
    struct Case {
        int32_t debugOutput, netLevel, devMode;
        bool switches;  // DM, DO, DT, DR and DD given
        uint32_t outputs, mask;
        const char *line;
    } cases[] = {
        {0, 3, 3, true, 0, 0,
         "\nSubsequent debug message output turned off via Config: simDebugOutput=0\n\n"},
        {1, 0, 0, false, 2, ~detail, "\n\n"},
        {1, 2, 0, false, 2, ~detail | 0x400000 | 0x800000, "\n\n"},
        // 0x40000 and 0x4000 stay off whatever is given.
        {1, 3, 3, true, 2, ~(0x40000u | 0x4000u), "\n\n"},
    };
    SimConfig savedConfig = g_simConfig;
    SwitchFlags savedSwitches = g_switchFlags;
    for (const Case &c : cases) {
        DebugLogStart((dir + "/").c_str());
        g_simConfig.simDebugOutput = c.debugOutput;
        g_simConfig.netDebugOutput = c.netLevel;
        g_simConfig.simDevMode = c.devMode;
        uint8_t on = c.switches ? 1 : 0;
        g_switchFlags.debugMemory = g_switchFlags.debugObjects = g_switchFlags.debugTextures = on;
        g_switchFlags.debugReads = g_switchFlags.debugDriver = on;
        DebugLogConfigure();
        EXPECT_EQ(g_simLogMasks.outputMask, c.outputs) << c.debugOutput << c.netLevel;
        EXPECT_EQ(g_simLogMasks.categoryMask, c.mask) << std::hex << c.mask;
        EXPECT_EQ(TestReadFile(file), c.line);
    }
    g_simConfig = savedConfig;
    g_switchFlags = savedSwitches;
}

// A log that cannot be written: the lines are skipped, and the person is told once on standard
// error, with the folder the log would be in.
TEST_F(DebugLogTest, AnUnwritableLogIsToldOnceOnStandardError)
{
    std::filesystem::create_directory(file);  // "debug.txt" that cannot be opened for appending
    const std::string folder = std::filesystem::canonical(dir).string();
    ::testing::internal::CaptureStderr();
    SimLog(LOG_ALL, "first\n");
    SimLog(LOG_ALL, "second\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "test_core: cannot write the log \"debug.txt\" in " + folder +
                  " (Is a directory); the run goes on without it\n");
    std::filesystem::remove(file);
    SimLog(LOG_ALL, "third\n");
    EXPECT_EQ(TestReadFile(file), "third\n");
}
