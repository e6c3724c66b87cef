// Object step services: the frame-time scaling and the two-rate approach toward 0.
#include <gtest/gtest.h>

#include "core/clockfactor.h"
#include "sim/stepsvc.h"

TEST(StepServicesTest, FrameTimeScaleAndTheTwoRateApproach)
{
    const int32_t saved = FrameFactor16;
    FrameFactor16 = 65536;
    EXPECT_EQ(FrameTimeScale(1000), 1000);
    EXPECT_EQ(ApproachWithTwoRates(2000, 1935, 17, 48), 2000 + (-2000 * 48 >> 8));  // from it up
    EXPECT_EQ(ApproachWithTwoRates(1934, 1935, 17, 48), 1934 + (-1934 * 17 >> 8));  // below it
    EXPECT_EQ(ApproachWithTwoRates(-300, 0, 8, 3), -300 + (300 * 8 >> 8));  // negative words rise
    EXPECT_EQ(ApproachWithTwoRates(1, 0, 3, 3), 0);
    FrameFactor16 = 32768;  // half a nominal frame
    EXPECT_EQ(FrameTimeScale(1000), 500);
    EXPECT_EQ(FrameTimeScale(-1000), -500);
    EXPECT_EQ(ApproachWithTwoRates(2000, 0, 48, 48), 2000 + (-2000 * 24 >> 8));
    FrameFactor16 = saved;
}
