// The simulator log's filtering rules, the error level and the trap counter.
#include <gtest/gtest.h>

#include "core/base/debuglog.h"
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
