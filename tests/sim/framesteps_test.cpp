// The shifted approach steps.
#include <gtest/gtest.h>

#include "sim/framesteps.h"

TEST(SmoothSteps, ShiftByTheSizeOfTheDifference)
{
    struct Case { int32_t target, current, s2, s3, s4; };
    const Case cases[] = {
        {100, 0, 25, 12, 6},   // |d| > 16: 4 for Shift4, 3 for Shift3, 2 for Shift2
        {10, 0, 2, 1, 1},      // 8 < |d| <= 16
        {-10, 0, -3, -2, -2},  // arithmetic shifts round toward minus infinity
        {6, 0, 1, 1, 1},       // 4 < |d| <= 8: shift 2
        {3, 0, 1, 1, 1},       // 2 < |d| <= 4: shift 1
        {2, 0, 2, 2, 2},       // the whole difference
        {-1, 5, 3, 3, 3},      // d = -6: shift 2
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SmoothStepShift2(c.target, c.current), c.s2) << c.target << " " << c.current;
        EXPECT_EQ(SmoothStepShift3(c.target, c.current), c.s3) << c.target << " " << c.current;
        EXPECT_EQ(SmoothStepShift4(c.target, c.current), c.s4) << c.target << " " << c.current;
    }
}

TEST(SmoothSteps, TheFamilyStartsAtItsOwnStage)
{
    struct Case { int32_t target, current, s1, s5, s6; };
    const Case cases[] = {
        {1000, 0, 500, 31, 15},  // over 64: each entry at its own stage
        {40, 0, 20, 1, 1},       // 32 < |d| <= 64: Shift6 starts one stage lower
        {20, 0, 10, 1, 1},       // 16 < |d| <= 32: shift 4
        {-3, 0, -2, -2, -2},     // 2 < |d| <= 4: shift 1
        {2, 0, 2, 2, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SmoothStepShift1(c.target, c.current), c.s1) << c.target;
        EXPECT_EQ(SmoothStepShift5(c.target, c.current), c.s5) << c.target;
        EXPECT_EQ(SmoothStepShift6(c.target, c.current), c.s6) << c.target;
    }
}
