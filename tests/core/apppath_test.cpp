// The application folder's storage and its bounded accessors.
#include <gtest/gtest.h>

#include <string>

#include "core/base/apppath.h"
#include "core/base/debuglog.h"
#include "core/base/format.h"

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
