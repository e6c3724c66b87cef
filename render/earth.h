// Earth-centred eye, sun and moon: beside the flat zone world, a spherical earth in double
// precision that places the eye on the globe (its distance from the centre, which picks the far
// scene, and the view matrix in the earth-centred frame the stars and the sun and moon sprites
// are drawn with) and the sun and moon around it, from which come the time-of-day light levels
// of the whole renderer. Owns the globe eye, the sun and moon state, DaylightLevel and the spare
// view matrix of the matrix swap; the far-view update runs its steps once per frame.
//
// Globe units: one is 4,096 altitude units and the earth's radius is 2^20 of them. In the
// earth's own frame y runs through the north pole; the longitude the globe keeps grows
// westward, so that east is +x and north +z in the eye's local frame as in the flat world.
#pragma once
#include <cstdint>

#include "core/vecmath.h"

struct EarthEyeState {
    double eyeColatitude;      // degrees from the north pole, 0 .. 180
    double eyeLongitude;       // degrees, 0 .. below 360, growing westward
    Vec3d globeEye;            // the eye in the earth-centred frame
    Vec3i globeEyeInt;         // rounded, kept while globeDistance fits an i32
    double globeDistance;      // |globeEye| as the frame began: the previous frame's eye
    int32_t farSceneDistance;  // globeDistance rounded, 0x7FFFFFFF when it does not fit
    uint8_t nearEarthFlag;     // globeDistance below 1,300,000
    double atmosphereFactor;   // 1 near the ground, fading to 0 with height
    int32_t atmosphereLevel;   // atmosphereFactor x 65,535
    Mat4f globeFrameMatrix;    // the eye's place on the globe (colatitude, longitude)
    Mat4f globeFrameView;      // that times the view angles in use
    Mat4f globeViewMatrix;     // the view in the earth-centred frame: earthMatrixT times the last
    Mat4f globeViewMatrixZoom; // its rows scaled by the zoom factors: stars, sun and moon
    Mat4f localFrameMatrix;    // the earth's frame to the eye's local vertical frame
};
extern EarthEyeState g_earthEye;

struct SunMoonState {
    Mat4f sunFrameMatrix;      // earthMatrixT times localFrameMatrix
    Vec3d eyeInSunFrame;
    double sunElevationSine;   // 1 with the sun overhead
    int32_t horizonGlowLevel;  // 0 .. 127, high when the sun is low
    int32_t sunLightLevel;     // 0 .. 65,535
    int32_t moonLightLevel;    // 0 .. 16,384
    Vec3d sunViewPosition;     // sun and moon relative to the eye, in the sun frame
    Vec3d moonViewPosition;
    Vec3i sunDirection16;      // towards the sun or moon in the sun frame, length 16,384
    Vec3i moonDirection16;
    Vec3i sunDirectionCapped;  // the light's direction, at most 75 degrees off the vertical
    Vec3f sunDirectionUnit;    // the light's direction, unit length
};
extern SunMoonState g_sunMoon;

// The light of the brighter of sun and moon, 0 .. 65,535, and (its square >> 16) & 0xFFFF.
extern int32_t DaylightLevel;
extern int32_t DaylightLevelSquared;

// The steps of one frame, in the far-view update's order.
// globeDistance from last frame's globeEye; the far-scene distance, near-earth flag and
// atmosphere values from it.
void EarthDistanceStep(void);
// The eye's colatitude and longitude from its zone position, globeViewMatrix and its zoomed
// copy, globeEye; the two angles x 80 (AngleUnits) into out[0] and out[1].
void GlobeViewStep(int32_t out[2]);
// globeViewMatrix from the colatitude and longitude in AngleUnits and the view angles in use.
void GlobeViewMatrixBuild(int32_t colatitude, int32_t longitude);
// While the near-earth flag is set: localFrameMatrix; the view's pitch, heading and roll
// against the local vertical (AngleUnits) into out[0..2].
void NearEarthStep(int32_t out[3]);
// globeEye back to a world position; nothing keeps the result.
void GlobeEyeToWorld(void);
// The sun frame, then every sun and moon value, DaylightLevel and the scene's sky values.
void SunMoonStep(void);

// The matrix swap of the sun and moon drawing: viewMatrixF to the spare copy and back, and
// globeViewMatrixZoom into viewMatrixF.
void ViewMatrixSave(void);
void ViewMatrixRestore(void);
void ViewMatrixUseGlobe(void);

// (sin a sin b, cos a, sin a cos b): the unit vector at polar angle a from +y and azimuth b
// from +z towards +x, both in radians.
void GlobeVectorDirection(double a, double b, Vec3d *out);
// The third entries of the first three rows of m.
void MatrixColumnZ(const Mat4f *m, Vec3d *out);
