// Platform core: its log's flag, mask and "%" rules, the timer and the byte routines.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/plcore.h"
#include "tests/support/test_support.h"

// A message is written when its bits share one with the mask: 0x1 & 0x20 is 0 and is dropped, 0x21
// & 0x20 is 0x20 and passes. With flags at 0 even a matching message is dropped.
TEST(PlCore, DebugPrintfFlagsMaskAndPercent)
{
    std::string dir = TestTempDir("pldebug");
    std::string file = dir + "/PlDebug.txt";
    PlDebugSetFile(file.c_str());
    PlDebugDeleteFile();
    PlDebugDeleteFile();  // a missing file is no error
    PlDebugSetFlags(2);
    PlDebugSetMask(0x20);
    PlDebugPrintf(0x1, "masked\n");
    // The argument holds a "%s" of its own, which must come out as text: the finished line may not
    // be used as a format again.
    PlDebugPrintf(0x21, "%s\n", "100%s done");
    PlDebugSetFlags(0);
    PlDebugPrintf(0x20, "flags off\n");
    EXPECT_EQ(TestReadFile(file), "100%s done\n");
    // Flags and mask outlive the test, so they are opened up again for whatever runs next.
    PlDebugSetFlags(1);
    PlDebugSetMask(0xFFFFFFFFu);
}

TEST(PlCore, TimerDifferencesSurviveWrap)
{
    // Unsigned subtraction works modulo 2^32, so 0x10 - 0xFFFFFFF0 gives 0x20 elapsed ticks across
    // the wrap.
    uint32_t before = 0xFFFFFFF0u, after = 0x10u;
    EXPECT_EQ((uint32_t)(after - before), 0x20u);
    PlStart(nullptr, nullptr);
    uint32_t a = PlTimeNow();
    uint32_t b = PlTimeNow();
    EXPECT_LE((uint32_t)(b - a), 1000u);
}

TEST(PlCore, FillAndCopy)
{
    uint8_t buf[16];
    memset(buf, 0, sizeof buf);
    // Nine bytes from offset 1 cover 1 to 9; bytes 0 and 10 are the guards on either side.
    PlMemFill(buf + 1, 0xAB, 9);
    EXPECT_EQ(buf[0], 0);
    for (int i = 1; i < 10; i++)
        EXPECT_EQ(buf[i], 0xAB);
    EXPECT_EQ(buf[10], 0);
    PlMemFill(buf, 0x11, 0);
    EXPECT_EQ(buf[0], 0);

    uint8_t ov[16];
    for (int i = 0; i < 16; i++)
        ov[i] = (uint8_t)i;
    // The copy has to run from the low end upward, or source bytes would be overwritten before
    // they are read. The result is 3 to 13 in the first 11 places.
    PlMemCopy(ov, ov + 3, 11);  // destination below the source, overlapping
    for (int i = 0; i < 11; i++)
        EXPECT_EQ(ov[i], i + 3);
}
