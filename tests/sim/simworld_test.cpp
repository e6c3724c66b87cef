// The simulation's world queries: the world's own set from the start, the fake world's flat
// ground and water, the restore, and a set with an empty slot refused.
#include <gtest/gtest.h>

#include "core/debuglog.h"
#include "core/worldpos.h"
#include "sim/simworld.h"
#include "tests/support/world_fake.h"

// Checks the table of world queries that the simulation calls through g_simWorldOps. It holds the
// world's own functions at the start, a scoped fake replaces them and puts them back, and an
// incomplete table is refused without disturbing the installed one.
TEST(SimWorld, StartsWithTheWorldsOwnSet)
{
    EXPECT_EQ(g_simWorldOps.GetGroundHeight, SimWorldOpsOfWorld.GetGroundHeight);
    EXPECT_EQ(g_simWorldOps.CheckGroundColour, SimWorldOpsOfWorld.CheckGroundColour);
    // A non-null start value, so the null check below proves that the query wrote the pointer.
    const float *plane = reinterpret_cast<const float *>(1);
    EXPECT_EQ(g_simWorldOps.GetGroundHeight(0x1000000, 0x1000000, 2, 4, &plane), 0);
    EXPECT_EQ(plane, nullptr);  // nothing is loaded
}

TEST(SimWorld, FakeWorldIsFlatGroundWithWaterBeyondAnX)
{
    const int32_t waterX = ZoneToWorld(0x2000000, 3);
    {
        WorldFakeScope fake({.groundHeight = 2400, .waterFromWorldX = waterX});
        // The boundary is 0x20000 + 3 * 0x5A0000 = 0x1100000. The first case lies one unit short
        // of it; the last, despite its large offset, gives 0x500000 + 2 * 0x5A0000 = 0x1040000,
        // still ground.
        const struct {
            int32_t xOffset;
            uint8_t zoneX;
            int water;
        } cases[] = {{0x1FFFF00, 3, 0}, {0x2000000, 3, 1}, {0, 4, 1}, {0x50000000, 2, 0}};
        for (const auto &c : cases) {
            const float *plane = nullptr;
            EXPECT_EQ(g_simWorldOps.GetGroundHeight(c.xOffset, 0x123456, c.zoneX, 5, &plane), 2400);
            ASSERT_NE(plane, nullptr);
            EXPECT_FLOAT_EQ(-plane[3] / plane[1], 2400.0f);  // flat: h = -d / b
            // Takes no position, so it answers for the height query just made; keep that order.
            EXPECT_EQ(g_simWorldOps.CheckGroundColour(), c.water) << std::hex << c.xOffset;
        }
        EXPECT_EQ(g_simWorldOps.GetGroundHeight(0, 0, 0, 0, nullptr), 2400);
    }
    EXPECT_EQ(g_simWorldOps.GetGroundHeight, SimWorldOpsOfWorld.GetGroundHeight);
    EXPECT_EQ(g_simWorldOps.CheckGroundColour, SimWorldOpsOfWorld.CheckGroundColour);
}

TEST(SimWorld, ASetWithAnEmptySlotIsRefused)
{
    SimWorldOps partial = SimWorldOpsOfWorld;
    partial.CheckGroundColour = nullptr;
    // The error count is a running total, so only its increase is compared.
    uint32_t traps = DebugInternalErrors();
    EXPECT_EQ(SimWorldOpsInstall(&partial), -1);
    EXPECT_EQ(DebugInternalErrors(), traps + 1);
    EXPECT_EQ(g_simWorldOps.CheckGroundColour, SimWorldOpsOfWorld.CheckGroundColour);
}
