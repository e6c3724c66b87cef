// Impact marks: the record pool on its free list. Nothing takes a record from it, so every
// record stays free from start-up to shut-down.
#include "render/impactmarks.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/debuglog.h"
#include "core/memory.h"
#include "sim/projectiles.h"

ImpactMarkPoolRec ImpactMarkPool;
ImpactMarkHeap g_impactMarkHeap = {MemAlloc, MemFree};

int MarkPoolInit(void)
{
    // The particles keep a generator of their own; this one is the C library's.
    std::srand((unsigned)std::time(nullptr));
    ImpactMarkPoolRec &p = ImpactMarkPool;
    if (p.records) MarkPoolFree();
    p.records = static_cast<ImpactMark *>(g_impactMarkHeap.Alloc(sizeof(ImpactMark) * IMPACT_MARKS));
    p.freeList = nullptr;
    if (!p.records) {
        SimLog(LOG_ERROR, "Impact mark pool not allocated: the flight goes on without marks\n");
        return 0;
    }
    std::memset(p.records, 0, sizeof(ImpactMark) * IMPACT_MARKS);
    for (int i = 0; i < IMPACT_MARKS; ++i) {
        p.records[i].prev = i > 0 ? &p.records[i - 1] : nullptr;
        p.records[i].next = i + 1 < IMPACT_MARKS ? &p.records[i + 1] : nullptr;
    }
    p.freeList = p.records;
    return 1;
}

int MarkPoolFree(void)
{
    ImpactMarkPoolRec &p = ImpactMarkPool;
    if (p.records) g_impactMarkHeap.Free(p.records);
    p.records = p.freeList = nullptr;
    return 0;
}

void MarkAddAtProjectile(ProjectileRecord *projectile, const float *)
{
    if (!projectile) return;
    // The hit's place, as a mark would need it; no mark is made.
    const int32_t position[3] = {
        (int32_t)(((uint32_t)projectile->tileX << 22) + (uint32_t)projectile->localX),
        projectile->altitude,
        (int32_t)(((uint32_t)projectile->tileZ << 22) + (uint32_t)projectile->localZ),
    };
    (void)position;
}

void MarksDraw(void) {}
