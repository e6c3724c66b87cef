// The camera values the core's math reads: the viewed object, the eye position, the 32-bit
// view matrix, the view's axis scale factors, the camera point and the renderer's
// single-precision east-west scale. The camera and view set-up write them every frame; they
// live here, below the renderer, because the routines of core/ read them.
#pragma once
#include <cstdint>

struct MOBJ;

struct ViewCoreParams {
    MOBJ* viewedObject;        // the object the view follows, 0 when none
    int32_t eyeEwOffset;       // eye position: east-west offset, altitude, north-south offset
    int32_t eyeAltitude;
    int32_t eyeNsOffset;
    uint8_t eyeEwZone;
    uint8_t eyeNsZone;
    int32_t viewMatrix[9];     // the camera's view matrix, 2.14 by rows
    int16_t scaleX;            // axis scale factors, 8.8 (256 = 1.0)
    int16_t scaleY;
    int32_t scaleZ;
    int32_t cameraPointWorldX; // world x and z of the camera's pseudo object
    int32_t cameraPointWorldZ;
    float ewScaleF;            // east-west scale and its inverse, 1.0 = 1.0
    float ewScaleInverseF;
};
extern ViewCoreParams g_viewCore;

// Stores two 16.16 values divided by 65,536 as the renderer's east-west scale pair.
void ViewScaleSet(uint32_t scale, uint32_t inverse);

// The follow-weapon option byte: while set, a site's new SAM becomes the object the weapon view
// shows. Nothing sets it yet.
extern uint8_t FollowWeaponOption;
