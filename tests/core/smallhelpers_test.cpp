// Allocation-size rounding, the substring and texture-side tests, and the adjustment request
// setters on a player record.
#include <gtest/gtest.h>

#include <vector>

#include "core/smallhelpers.h"

// Runs small helpers over tables of edge cases, then checks the adjustment setters on a raw player
// record. The PlayerAdjust fixture supplies that record as 2048 zeroed bytes viewed as a MOBJ,
// with the request byte at offset 0x1a7. Command and redraw values are passed in by pointer, so
// those tests need no global state.
TEST(SmallHelpers, RoundAllocSize)
{
    // 257 goes up to the next multiple of 4, 260. 0xFFFFFFFD has no such multiple left in 32 bits,
    // so it yields 0xFFFFFFFF and does not wrap to 0.
    struct Case {
        uint32_t in, out;
    } cases[] = {{0, 256},       {255, 256},       {256, 256},          {257, 260},
                 {1024, 1024},   {1025, 1028},     {0xFFFFFFFC, 0xFFFFFFFC}, {0xFFFFFFFD, 0xFFFFFFFF}};
    for (const Case &c : cases)
        EXPECT_EQ(RoundAllocSize(c.in), c.out) << c.in;
}

TEST(SmallHelpers, StrContains)
{
    struct Case {
        const char *needle, *hay;
        int want;
    } cases[] = {
        {"HAL", "Direct3D HAL", 1},
        {"abc", "ababc", 1},  // first try fails after a matching first character, match at the end
        {"abcd", "abc", 0},   // haystack shorter than the needle
        {"", "anything", 0},
        {"hal", "Direct3D HAL", 0},  // case-sensitive
        {"x", "", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StrContains(c.needle, c.hay), c.want) << c.needle << " in " << c.hay;
}

TEST(SmallHelpers, IsPowerOfTwoSize)
{
    // The range passes 512, a power of two that must still be refused: 256 is the largest size
    // accepted.
    for (int32_t v = -2; v <= 600; v++) {
        bool want = v == 1 || v == 2 || v == 4 || v == 8 || v == 16 || v == 32 || v == 64 ||
                    v == 128 || v == 256;
        EXPECT_EQ(IsPowerOfTwoSize(v), want ? 1 : 0) << v;
    }
}

class PlayerAdjust : public ::testing::Test {
protected:
    std::vector<unsigned char> rec = std::vector<unsigned char>(2048, 0);
    MOBJ *player() { return reinterpret_cast<MOBJ *>(rec.data()); }
    unsigned char &request() { return rec[0x1a7]; }
};

TEST_F(PlayerAdjust, SettersChangeOnlyTheTwoRequestBits)
{
    // The upper six bits start set, so a setter that disturbed them would show. The low two go to
    // 01 for up, 10 for down and 00 for clear.
    request() = 0xFC;
    PlayerAdjustRequestUp(player());
    EXPECT_EQ(request(), 0xFD);
    int8_t cmd = 5;
    int16_t redraw = 0;
    PlayerAdjustRequestDown(player(), &cmd, &redraw);
    EXPECT_EQ(request(), 0xFE);
    EXPECT_EQ(cmd, 5);
    PlayerAdjustRequestClear(player());
    EXPECT_EQ(request(), 0xFC);
    request() = 0xF1;
    PlayerAdjustCommandClear(player(), &cmd);
    EXPECT_EQ(cmd, 0);
    EXPECT_EQ(request(), 0xF0);
    PlayerAdjustRequestUp(nullptr);  // no player record: nothing happens
}

TEST_F(PlayerAdjust, DownAtCommand119RaisesItWhenFlagBit3IsSet)
{
    int8_t cmd = 119;
    int16_t redraw = 0;
    PlayerAdjustRequestDown(player(), &cmd, &redraw);  // bit 3 of byte 2 clear
    EXPECT_EQ(cmd, 119);
    EXPECT_EQ(redraw, 0);
    // Bit 3 of byte 2 is what lets the down request move command 119 on to 120 and set redraw to
    // 3.
    rec[2] = 0x08;
    PlayerAdjustRequestDown(player(), &cmd, &redraw);
    EXPECT_EQ(cmd, 120);
    EXPECT_EQ(redraw, 3);
    EXPECT_EQ(request() & 3, 2);
}
