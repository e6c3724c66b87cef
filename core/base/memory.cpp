// Counted, logged heap blocks: every block of the simulator's own code is taken and given back
// here, so the shut-down can compare the two totals.
#include "core/base/memory.h"

#include <cinttypes>

#include "core/base/debuglog.h"
#include "core/base/smallhelpers.h"
#include "platform/plcore.h"

std::atomic<int32_t> MemAllocCount{0};
std::atomic<int32_t> MemFreeCount{0};

void *MemAlloc(size_t size)
{
    // RoundAllocSize works in 32 bits; a larger request keeps its size, rounded the same way.
    size_t rounded = size <= 0xFFFFFFFCu ? (size_t)RoundAllocSize((uint32_t)size)
                                         : (size > SIZE_MAX - 3 ? SIZE_MAX : (size + 3) & ~(size_t)3);
    void *p = rounded == SIZE_MAX ? nullptr : PlMalloc(rounded);
    int32_t num = MemAllocCount.fetch_add(1) + 1;
    // Pointers are printed whole: a 64-bit address cut to 8 digits would name another block.
    SimLog(LOG_MEMALLOC, "Allocated memory: 0x%08" PRIxPTR ", size = %zu, num = %i\n", (uintptr_t)p,
           rounded, num);
    return p;
}

static void MemFreeNullError(void)
{
    SimLog(0x40, "ERROR: ATTEMPT TO FREE NULL POINTED MEMORY: 0x%08x\n", 0u);
}

void MemFree(void *p)
{
    if (!p) {
        MemFreeNullError();
        return;
    }
    int32_t num = MemFreeCount.fetch_add(1) + 1;
    SimLog(LOG_MEMFREE, "Freeing memory: 0x%08" PRIxPTR ", num = %i\n", (uintptr_t)p, num);
    PlFree(p);
}

void MemFreeAndNullAt(void **pp)
{
    if (!pp || !*pp) {
        MemFreeNullError();
        return;
    }
    int32_t num = MemFreeCount.fetch_add(1) + 1;
    SimLog(LOG_MEMFREE, "Freeing memory & ptr: 0x%08" PRIxPTR ", num = %i\n", (uintptr_t)*pp, num);
    PlFree(*pp);
    *pp = nullptr;
}
