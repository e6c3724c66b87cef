// External camera: the orbit of the camera point around the viewed object in the outside
// views, with its placement presets; the distance is CameraSelectors.cameraDistance
// (render/worldrender.h), which the game flow resets.
#pragma once
#include <cstdint>

struct CameraOrbitRec {
    int8_t placementMode;            // -1 free; 0..9 the placement preset
    uint16_t cameraElevationTarget;  // the elevation the camera moves toward (pitch convention)
    uint16_t cameraAzimuth;          // around the object, in its frame (AngleUnits)
    uint16_t cameraElevation;        // pitch convention: 28,800 - e puts the camera e above it
};
extern CameraOrbitRec CameraOrbit;
