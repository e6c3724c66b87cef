// Ground ray tests: where a ray from an object first meets the terrain of the loaded cells,
// and how far away that is; the simulation's obstacle probes and line tests ask them. Owns the
// ray direction and the state of the last hit.
#pragma once
#include <cstdint>

struct MOBJ;

// The direction of the next ModelSegmentHit (three components; the simulation's probes give
// them in 2.14).
extern int32_t RayDirection[3];
// What the last hit left: the point met (world units; x and z from the corner of the object's
// terrain cell, the altitude) and the plane of the triangle there (a x + b h + c z + d = 0).
struct RayHitRec {
    int32_t point[3];
    float plane[4];
};
extern RayHitRec RayHit;
enum : int32_t { RAY_MISS_DISTANCE = 0x7FFFFFFF };

// From the object along RayDirection: 1 with the distance (world units) to the first ground
// point met, or 0 with RAY_MISS_DISTANCE when the ray meets no loaded ground.
int ModelSegmentHit(const MOBJ *obj, int32_t *distance);
// Copies the direction into RayDirection and runs ModelSegmentHit, storing the distance; on
// a hit sets bit 0x40 of the marker's first byte and puts the hit point into the marker's
// position, and returns 0; on a miss clears the bit and returns 1.
int ObjectSegmentHit(const MOBJ *obj, const int32_t *direction, MOBJ *marker, int32_t *distance);
