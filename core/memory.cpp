// Counted, logged heap blocks: every block of the simulator's own code is taken and given back
// here, so the shut-down can compare the two totals. Every block carries a guard word before
// and after its bytes and sits in a list of live blocks, so the whole heap can be checked.
#include "core/memory.h"

#include <cinttypes>
#include <cstring>
#include <mutex>

#include "core/debuglog.h"
#include "core/smallhelpers.h"
#include "platform/plcore.h"

std::atomic<int32_t> MemAllocCount{0};
std::atomic<int32_t> MemFreeCount{0};

// The head keeps the caller's bytes 16-byte aligned; the tail guard follows the rounded size.
struct BlockHead {
    BlockHead *prev;
    BlockHead *next;
    size_t size;
    uint32_t sizeCheck;  // ~size: a head overwritten by a neighbour's overrun shows here too
    uint32_t guard;
};
static_assert(sizeof(BlockHead) % 16 == 0);
static const uint32_t kGuardHead = 0x4D414C5Au;
static const uint32_t kGuardTail = 0x5A4C414Du;

// The loader thread allocates beside the main thread.
static std::mutex s_heapLock;
static BlockHead *s_heapFirst;

static BlockHead *HeadOf(void *p) { return reinterpret_cast<BlockHead *>(static_cast<char *>(p) - sizeof(BlockHead)); }

static bool BlockIntact(const BlockHead *h)
{
    if (h->guard != kGuardHead || h->sizeCheck != (uint32_t)~h->size) return false;
    uint32_t tail;
    std::memcpy(&tail, reinterpret_cast<const char *>(h + 1) + h->size, sizeof tail);
    return tail == kGuardTail;
}

static void *GuardedAlloc(size_t size)
{
    if (size > SIZE_MAX - sizeof(BlockHead) - sizeof(uint32_t)) return nullptr;
    BlockHead *h = static_cast<BlockHead *>(PlMalloc(sizeof(BlockHead) + size + sizeof(uint32_t)));
    if (!h) return nullptr;
    h->size = size;
    h->sizeCheck = (uint32_t)~size;
    h->guard = kGuardHead;
    std::memcpy(reinterpret_cast<char *>(h + 1) + size, &kGuardTail, sizeof kGuardTail);
    std::lock_guard<std::mutex> lock(s_heapLock);
    h->prev = nullptr;
    h->next = s_heapFirst;
    if (s_heapFirst) s_heapFirst->prev = h;
    s_heapFirst = h;
    return h + 1;
}

// A block whose head guard is gone is left where it is: its links cannot be trusted.
static void GuardedFree(void *p)
{
    BlockHead *h = HeadOf(p);
    {
        std::lock_guard<std::mutex> lock(s_heapLock);
        if (h->guard == kGuardHead && h->sizeCheck == (uint32_t)~h->size) {
            if (h->prev) h->prev->next = h->next; else s_heapFirst = h->next;
            if (h->next) h->next->prev = h->prev;
            h->guard = 0;
            PlFree(h);
            return;
        }
    }
    SimLog(0x40, "ERROR: FREEING A DAMAGED MEMORY BLOCK: 0x%08" PRIxPTR "\n", (uintptr_t)p);
}

int MemHeapCheck(void)
{
    std::lock_guard<std::mutex> lock(s_heapLock);
    for (const BlockHead *h = s_heapFirst; h; h = h->next) {
        if (!BlockIntact(h)) return -1;
        if (h->next && h->next->prev != h) return -1;
    }
    return 0;
}

void *MemAlloc(size_t size)
{
    // RoundAllocSize works in 32 bits; a larger request keeps its size, rounded the same way.
    size_t rounded = size <= 0xFFFFFFFCu ? (size_t)RoundAllocSize((uint32_t)size)
                                         : (size > SIZE_MAX - 3 ? SIZE_MAX : (size + 3) & ~(size_t)3);
    void *p = rounded == SIZE_MAX ? nullptr : GuardedAlloc(rounded);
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
    GuardedFree(p);
}

void MemFreeAndNullAt(void **pp)
{
    if (!pp || !*pp) {
        MemFreeNullError();
        return;
    }
    int32_t num = MemFreeCount.fetch_add(1) + 1;
    SimLog(LOG_MEMFREE, "Freeing memory & ptr: 0x%08" PRIxPTR ", num = %i\n", (uintptr_t)*pp, num);
    GuardedFree(*pp);
    *pp = nullptr;
}
