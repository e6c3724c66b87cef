// Targeting pod. Not built yet: the aim point is placed where it is told (by zone fractions or
// world coordinates), the designated
// point does not slew, and the pod never takes the stick.
#include "sim/pod.h"

#include "sim/mobj.h"
#include "sim/objstep.h"

PodStateRec PodState = {0, 0, {-1, 0, 0}, {0, 0}, nullptr};
MOBJ PodAimPoint;

int PodAimPointSet(uint32_t x, int32_t altitude, uint32_t z, uint8_t zoneX, uint8_t zoneZ)
{
    PodAimPoint.positionX = x;
    PodAimPoint.altitude = altitude;
    PodAimPoint.positionZ = z;
    PodAimPoint.zoneX = zoneX;
    PodAimPoint.zoneZ = zoneZ;
    ObjectUpdateWorldCoords(&PodAimPoint);
    return 0;
}
// A world coordinate (zone x 0x5A0000 + fraction / 256) split back into its zone and
// fraction; a negative one or one past the last zone is held to the world's edge.
static void WorldSplit(int32_t world, int zones, uint32_t *fraction, uint8_t *zone)
{
    const int64_t span = 0x5A0000;
    int64_t w = world < 0 ? 0 : world;
    if (w >= span * zones) w = span * zones - 1;
    *zone = (uint8_t)(w / span);
    *fraction = (uint32_t)((w % span) * 256);
}

int PodAimPointSetLatLong(int32_t worldX, int32_t worldAltitude, int32_t worldZ)
{
    uint32_t x, z;
    uint8_t zoneX, zoneZ;
    WorldSplit(worldX, 16, &x, &zoneX);
    WorldSplit(worldZ, 8, &z, &zoneZ);
    return PodAimPointSet(x, (int32_t)((int64_t)worldAltitude * 256), z, zoneX, zoneZ);
}

void DesignatedPointSlew(MOBJ *) {}
bool PodOwnsStick(void) { return false; }
