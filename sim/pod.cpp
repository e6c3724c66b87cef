// Targeting pod. Not built yet: the aim point is placed where it is told, the designated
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
void DesignatedPointSlew(MOBJ *) {}
bool PodOwnsStick(void) { return false; }
