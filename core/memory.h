// Counted, logged heap blocks of the simulator's own code: MemAlloc, MemFree and
// MemFreeAndNull over the platform heap. Owns the two allocation counters that the shut-down
// logs; they are atomic because the loader thread allocates beside the main thread.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// Every MemAlloc call (also a refused one) and every successful free. They only grow.
extern std::atomic<int32_t> MemAllocCount;
extern std::atomic<int32_t> MemFreeCount;

// A block of at least 256 bytes, the size rounded up to a multiple of 4; null when the heap
// refuses. Logs "Allocated memory: ..." with category 0x8000 either way.
void *MemAlloc(size_t size);
// Checks every live block's guard words and links: 0 when the heap is consistent, -1 when a
// block was overwritten.
int MemHeapCheck(void);
// Gives a block back; a null pointer logs an error line (category 64) and frees nothing.
void MemFree(void *p);

// Frees the block the pointer names, logs "Freeing memory & ptr: ...", and clears the
// pointer. A null pointer (or a null address) logs the same error line as MemFree.
void MemFreeAndNullAt(void **pp);
template <typename T>
inline void MemFreeAndNull(T **pp)
{
    void *p = pp ? static_cast<void *>(*pp) : nullptr;
    MemFreeAndNullAt(pp ? &p : nullptr);
    if (pp)
        *pp = nullptr;
}
inline void MemFreeAndNull(void **pp) { MemFreeAndNullAt(pp); }
