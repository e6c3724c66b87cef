// The region table lock: each half is refused while the other is set and free again after
// its release; under two threads that take their halves at random the two never overlap.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "world/streaming.h"

TEST(RegionTableLock, EachHalfIsRefusedWhileTheOtherIsSet)
{
    regionTableLock.store(0);
    ASSERT_EQ(RegionTableLockTakeBusy(), 0);
    EXPECT_EQ(regionTableLock.load(), REGION_LOCK_BUSY);
    EXPECT_EQ(RegionTableLockTakeExecuting(), 1);
    EXPECT_EQ(regionTableLock.load(), REGION_LOCK_BUSY);  // a refused take changes nothing
    RegionTableLockReleaseBusy();
    EXPECT_EQ(regionTableLock.load(), 0);

    ASSERT_EQ(RegionTableLockTakeExecuting(), 0);
    EXPECT_EQ(regionTableLock.load(), REGION_LOCK_EXECUTING);
    EXPECT_EQ(RegionTableLockTakeBusy(), 1);
    EXPECT_EQ(regionTableLock.load(), REGION_LOCK_EXECUTING);
    RegionTableLockReleaseExecuting();
    EXPECT_EQ(RegionTableLockTakeBusy(), 0);
    RegionTableLockReleaseBusy();
    EXPECT_EQ(regionTableLock.load(), 0);
}

// Both sides write the same plain record while they hold their half: the sanitizer's run sees
// a data race if a take ever succeeds while the other half is held.
TEST(RegionTableLockThreads, TheHalvesNeverOverlap)
{
    regionTableLock.store(0);
    struct Table {
        int owner;
        long writes;
    } table{0, 0};
    std::atomic<bool> overlap{false};
    const int kHolds = 20000;
    auto side = [&](int me, int (*take)(void), void (*release)(void)) {
        for (int held = 0; held < kHolds;) {
            if (take() != 0) {
                std::this_thread::yield();
                continue;
            }
            table.owner = me;
            table.writes++;
            if (regionTableLock.load() == (REGION_LOCK_BUSY | REGION_LOCK_EXECUTING)) overlap = true;
            if (table.owner != me) overlap = true;
            release();
            held++;
        }
    };
    std::thread loader(side, 2, RegionTableLockTakeExecuting, RegionTableLockReleaseExecuting);
    side(1, RegionTableLockTakeBusy, RegionTableLockReleaseBusy);
    loader.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(table.writes, 2L * kHolds);
    EXPECT_EQ(regionTableLock.load(), 0);
}
