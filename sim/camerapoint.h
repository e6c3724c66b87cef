// The camera point: the simulation's record of where the outside camera stands (camera and
// goal) and of the step of the scripted approach, which the eye update copies into the eye in
// outside views; the external camera (render/camera.h) moves it.
#pragma once
#include <cstdint>

struct CameraPointRecordRec {
    uint32_t zoneX, zoneZ;          // zone bytes of the camera point
    uint32_t goalZoneX, goalZoneZ;  // zone bytes of the goal point
    uint32_t x;                     // east-west zone fraction, east-west scaled
    int32_t altitude;
    int32_t altitudeHigh;           // the high word of the 64-bit altitude
    uint32_t z;                     // north-south zone fraction
    uint32_t xUnscaled;             // x before the east-west scaling
    int32_t velocity[3];            // step of the scripted approach: x, altitude, z
    uint32_t goalX;
    int32_t goalAltitude;
    uint32_t goalZ;
    uint32_t goalXUnscaled;
};
extern CameraPointRecordRec CameraPointRecord;
// The altitude the free camera point starts at (units); every mission start sets 0x2000000.
extern int32_t FreeCameraDefaultAltitude;

// Camera and goal at once at the point (x east-west scaled, xUnscaled before the scaling),
// with the camera point's world x and z (core/viewcore.h) refreshed; CameraPointPlace also
// raises the camera-point flag (CameraSelectors.cameraPoint, render/worldrender.h), which the
// frame step clears at the end of every frame.
void CameraPointStore(uint32_t x, uint32_t xUnscaled, int32_t altitude, uint32_t z, uint8_t zoneX, uint8_t zoneZ);
void CameraPointPlace(uint32_t x, uint32_t xUnscaled, int32_t altitude, uint32_t z, uint8_t zoneX, uint8_t zoneZ);
// The camera point's world x and z from its x and z fractions and zones.
void CameraPointWorldRefresh(void);
