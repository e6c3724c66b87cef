// Scenery streaming: the region window that follows the eye and regionTableLock, the
// hand-over of the region table between the main thread and the loader thread.
#include "world/streaming.h"

std::atomic<uint8_t> regionTableLock{0};

// A take is one compare-and-swap from "neither half set": it fails while the other half is
// set, and the acquire pairs with the release of the other side's last hold, so whatever that
// side wrote into the region table is seen.
static int RegionTableLockTake(uint8_t half)
{
    uint8_t expected = 0;
    return regionTableLock.compare_exchange_strong(expected, half, std::memory_order_acquire,
                                                   std::memory_order_relaxed)
               ? 0
               : 1;
}

static void RegionTableLockRelease(uint8_t half)
{
    regionTableLock.fetch_and((uint8_t)~half, std::memory_order_release);
}

int RegionTableLockTakeBusy(void) { return RegionTableLockTake(REGION_LOCK_BUSY); }
void RegionTableLockReleaseBusy(void) { RegionTableLockRelease(REGION_LOCK_BUSY); }
int RegionTableLockTakeExecuting(void) { return RegionTableLockTake(REGION_LOCK_EXECUTING); }
void RegionTableLockReleaseExecuting(void) { RegionTableLockRelease(REGION_LOCK_EXECUTING); }

void UpdateSceneryDbase(void) {}
