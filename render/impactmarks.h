// Impact marks: the pool of flat square decals on surfaces, allocated at start-up and freed at
// shut-down, the hook the projectile code calls at every hit and the world frame's per-frame
// drawing step. The feature is inert: the hit hook forms the hit position and stores nothing,
// the drawing step draws nothing, and no record ever leaves the free list.
#pragma once
#include <cstddef>
#include <cstdint>

struct ProjectileRecord;

enum : int { IMPACT_MARKS = 4000 };

struct ImpactMark {
    ImpactMark *prev, *next;
    float corners[4][3];  // east-west, altitude, north-south, relative to the eye's zone
};

// The pool (null while not allocated) and its free list.
struct ImpactMarkPoolRec {
    ImpactMark *records;
    ImpactMark *freeList;
};
extern ImpactMarkPoolRec ImpactMarkPool;
// The heap the pool comes from (MemAlloc and MemFree).
struct ImpactMarkHeap {
    void *(*Alloc)(size_t size);
    void (*Free)(void *p);
};
extern ImpactMarkHeap g_impactMarkHeap;

// Starts the C library's random generator from the wall clock, then allocates the 4000 records,
// zero-filled and threaded into the free list: 1 when the pool was allocated, 0 (with an error
// line) when the heap refused it; the run goes on without marks either way.
int MarkPoolInit(void);
// Frees the pool when it exists; 0.
int MarkPoolFree(void);
// The hook of each projectile hit not flagged to skip marks, with the hit surface's normal:
// forms the projectile's position and stores nothing.
void MarkAddAtProjectile(ProjectileRecord *projectile, const float normal[3]);
// The world frame's drawing step: returns at once.
void MarksDraw(void);
