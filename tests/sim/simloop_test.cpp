// The flight services of the simulation the flow reads: the viewed object's category and
// type, the normal-flight test with its results latch, and the world scale shift.
#include <gtest/gtest.h>

#include "core/flowstate.h"
#include "core/viewcore.h"
#include "sim/mobj.h"
#include "sim/simloop.h"

TEST(SimLoop, ViewedObjectCategoryAndType)
{
    MOBJ obj{};
    obj.type = 0x50B;
    g_viewCore.viewedObject = &obj;
    EXPECT_EQ(ViewedObjectCategory(), OBJCAT_EJECTION);
    EXPECT_EQ(ViewedObjectType(), 0x50B);
    obj.type = 0x10203;  // only the low word is the vehicle type
    EXPECT_EQ(ViewedObjectCategory(), OBJCAT_AIRCRAFT);
    EXPECT_EQ(ViewedObjectType(), 0x203);
    g_viewCore.viewedObject = nullptr;
    EXPECT_EQ(ViewedObjectCategory(), -1);
    EXPECT_EQ(ViewedObjectType(), 0xFFFF);
}

TEST(SimLoop, NormalFlightOnlyInFlowModeOneAndItRaisesTheResultsLatch)
{
    const uint8_t savedMode = FlowMode;
    const struct {
        uint8_t mode;
        int normal;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {0x7F, 0}};
    for (const auto &c : cases) {
        FlowMode = c.mode;
        StatsChangedLatch = 0;
        EXPECT_EQ(IsNormalFlightMode() != 0, c.normal != 0) << (int)c.mode;
        EXPECT_EQ(StatsChangedLatch, c.normal);
    }
    FlowMode = savedMode;
    StatsChangedLatch = 0;
}

TEST(SimLoop, WorldScaleShiftStartsAtOne) { EXPECT_EQ(WorldScaleShift, 1); }
