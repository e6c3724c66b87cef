// The application folder's storage, its bounded accessors and the data-path join.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/format.h"

TEST(AppPath, CopiesAndNeverOverflows)
{
    EXPECT_EQ(AppPathSet("/games/zr4/"), 0);
    char out[64];
    EXPECT_EQ(GetAppPath(out, sizeof out), 0);
    EXPECT_STREQ(out, "/games/zr4/");
    StrAppend(out, sizeof out, "ZR4.INI");
    EXPECT_STREQ(out, "/games/zr4/ZR4.INI");

    uint32_t traps = DebugInternalErrors();
    char small[8];
    EXPECT_EQ(GetAppPath(small, sizeof small), -1);
    EXPECT_STREQ(small, "/games/");
    EXPECT_EQ(DebugInternalErrors(), traps + 1);

    // A folder of the full 1000 characters plus a name into a 256-byte buffer: cut, counted.
    std::string longest(APP_PATH_MAX, 'd');
    EXPECT_EQ(AppPathSet(longest.c_str()), 0);
    EXPECT_EQ(AppPathSet((longest + "xy").c_str()), -1);
    EXPECT_EQ(std::string(AppPath), longest);
    EXPECT_EQ(AppPathText(), AppPath);
    char cfg[256];
    GetAppPath(cfg, sizeof cfg);
    StrAppend(cfg, sizeof cfg, "ZR4.CFG");
    EXPECT_EQ(std::string(cfg), std::string(255, 'd'));

    EXPECT_EQ(GetDefaultInstallPath(out, sizeof out), 0);
    EXPECT_STREQ(out, "c:\\winzr4\\");
    AppPathSet("");
}

// The data-path join: the longest application folder fits whole; an over-long name is cut
// with an internal error; the text ends with a zero byte and a '$' byte.
TEST(AppPath, DataPathFitsTheLongestFolder)
{
    std::string folder(APP_PATH_MAX - 1, 'f');
    folder += '/';
    ASSERT_EQ(AppPathSet(folder.c_str()), 0);
    uint32_t errors = DebugInternalErrors();
    const char *p = MakeDataPath("simdata\\", "ZR3X07A.DAT");
    std::string want = folder + "simdata\\ZR3X07A.DAT";
    EXPECT_EQ(std::string(p), want);
    EXPECT_EQ(p[want.size() + 1], '$');
    EXPECT_EQ(DebugInternalErrors(), errors);

    std::string huge(4000, 'n');
    p = MakeDataPath("simdata\\", huge.c_str());
    EXPECT_EQ(strlen(p), (size_t)DATA_PATH_BYTES - 2);
    EXPECT_EQ(p[DATA_PATH_BYTES - 1], '$');
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    AppPathSet("");
}
