// The camera point record and its writers of camera and goal at once.
#include "sim/camerapoint.h"

#include "core/viewcore.h"
#include "core/worldpos.h"
#include "render/worldrender.h"

// Holds the camera point record and writes a new place into camera and goal together. A store ends
// by rebuilding the world x and z from the fractions and zones, so code that changes the record
// directly must call the refresh itself.
CameraPointRecordRec CameraPointRecord;
int32_t FreeCameraDefaultAltitude = 0x2000000;

void CameraPointWorldRefresh(void)
{
    const CameraPointRecordRec &c = CameraPointRecord;
    g_viewCore.cameraPointWorldX = ZoneToWorld((int32_t)c.x, (uint8_t)c.zoneX);
    g_viewCore.cameraPointWorldZ = ZoneToWorld((int32_t)c.z, (uint8_t)c.zoneZ);
}

void CameraPointStore(uint32_t x, uint32_t xUnscaled, int32_t altitude, uint32_t z, uint8_t zoneX, uint8_t zoneZ)
{
    CameraPointRecordRec &c = CameraPointRecord;
    c.x = c.goalX = x;
    c.xUnscaled = c.goalXUnscaled = xUnscaled;
    c.altitude = c.goalAltitude = altitude;
    // Sign extension of the 32-bit altitude: -5 gives a high word of -1, 5 gives 0.
    c.altitudeHigh = altitude < 0 ? -1 : 0;
    c.z = c.goalZ = z;
    c.zoneX = c.goalZoneX = zoneX;
    c.zoneZ = c.goalZoneZ = zoneZ;
    CameraPointWorldRefresh();
}

void CameraPointPlace(uint32_t x, uint32_t xUnscaled, int32_t altitude, uint32_t z, uint8_t zoneX, uint8_t zoneZ)
{
    CameraSelectors.cameraPoint = 1;
    CameraPointStore(x, xUnscaled, altitude, z, zoneX, zoneZ);
}
