// Scenery streaming: the region window that follows the eye, and regionTableLock, which keeps
// a region load on the loader thread and the main thread's reordering of the region table
// apart. Owns regionTableLock.
#pragma once
#include <atomic>
#include <cstdint>

// Both halves of the lock in one byte. The main thread holds busy while it reorders the
// region table; the loader holds executing while it runs a region command. Each side tests
// the other half and sets its own in one compare-and-swap, and neither side waits: a refused
// take is answered by skipping (the main thread's update) or by trying again later (the
// loader's region command).
enum : uint8_t {
    REGION_LOCK_BUSY = 0x1,
    REGION_LOCK_EXECUTING = 0x2,
};
extern std::atomic<uint8_t> regionTableLock;
static_assert(std::atomic<uint8_t>::is_always_lock_free);

// Main thread: 0 when busy was taken, 1 while a region load executes.
int RegionTableLockTakeBusy(void);
void RegionTableLockReleaseBusy(void);
// Loader: 0 when executing was taken, 1 while the main thread holds busy.
int RegionTableLockTakeExecuting(void);
void RegionTableLockReleaseExecuting(void);

// The scenery database update of the region window; the executor of the loader's scenery
// update command, which the running system never posts.
void UpdateSceneryDbase(void);
