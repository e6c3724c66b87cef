// Ground ray tests. Not built yet: every ray misses.
#include "render/rays.h"

#include "sim/mobj.h"

int32_t RayDirection[3];
RayHitRec RayHit;

int ModelSegmentHit(const MOBJ *, int32_t *distance)
{
    if (distance) *distance = RAY_MISS_DISTANCE;
    return 0;
}

int ObjectSegmentHit(const MOBJ *obj, const int32_t *direction, MOBJ *marker, int32_t *distance)
{
    for (int i = 0; i < 3; i++) RayDirection[i] = direction ? direction[i] : 0;
    ModelSegmentHit(obj, distance);
    if (marker) marker->Flags0 &= (uint8_t)~0x40;
    return 1;
}
