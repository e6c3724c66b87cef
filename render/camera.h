// External camera: the orbit of the camera point around the viewed object in the outside
// views, with its placement presets; the distance is CameraSelectors.cameraDistance
// (render/worldrender.h), which the game flow resets. Also turns a world vector into an
// object's body frame for the camera and the head's toward-target views.
#pragma once
#include <cstdint>

#include "core/vecmath.h"

struct MOBJ;

struct CameraOrbitRec {
    int8_t placementMode;            // -1 free; 0..9 the placement preset
    uint16_t cameraElevationTarget;  // the elevation the camera moves toward (pitch convention)
    uint16_t cameraAzimuth;          // around the object, in its frame (AngleUnits)
    uint16_t cameraElevation;        // pitch convention: 28,800 - e puts the camera e above it
};
extern CameraOrbitRec CameraOrbit;
// The view's camera latches: set (collision) and cleared (release) by the eye's ground clamp when
// the camera point collided with an object.
struct CameraLatchesRec {
    uint8_t collision;
    uint8_t release;
};
extern CameraLatchesRec CameraLatches;

// The vector times the object's float orientation matrix: each component the dot product of
// one row with the vector, rounded to the nearest integer.
Vec3i ViewTransformPoint(Vec3i v, const MOBJ *obj);
