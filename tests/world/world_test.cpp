// The data-path join of the world services: the longest application folder fits whole; an
// over-long name is cut with an internal error; the text ends with a zero byte and a '$' byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base/apppath.h"
#include "core/base/debuglog.h"
#include "world/world.h"

TEST(WorldServices, DataPathFitsTheLongestFolder)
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
