// Earth-centred eye, sun and moon: the globe eye from the eye's zone position, its view
// matrices and local vertical frame, the sun and moon with the light levels they give, and the
// matrix swap of the sun and moon drawing. Everything is double precision: globe positions
// near 2^20 with an altitude step of 1/4,096 are finer than a float holds.
#include "render/earth.h"

#include <algorithm>
#include <cmath>

#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/scenestate.h"
#include "gfx/viewparams.h"
#include "render/globe.h"
#include "render/view.h"

EarthEyeState g_earthEye;
SunMoonState g_sunMoon;
int32_t DaylightLevel;
int32_t DaylightLevelSquared;
// The spare copy of viewMatrixF of the matrix swap.
static Mat4f s_savedViewMatrixF;

// Degrees to radians by the single-precision factor the renderer uses everywhere.
static constexpr double kRadians = (double)kRadiansPerDegree;

enum : int32_t { ZONE_Z_EQUATOR = 4, ZONE_X_HALF_TURN = 8 };

static constexpr double kNearEarthDistance = 1300000.0;
static constexpr double kAtmosphereReference = 1048000.0;
static constexpr double kAtmosphereFull = 100000.0;   // at or below: full atmosphere
static constexpr double kAtmosphereNone = 1000000.0;  // at or above: none
static constexpr double kIntLimit = 2147483647.0;
static constexpr Vec3d kSunPosition = {0.0, 0.0, 250000000.0};
static constexpr Vec3d kMoonPosition = {-25000000.0, 0.0, 0.0};
static constexpr double kSunTwilight[2] = {-0.45, -0.2};
static constexpr double kMoonTwilight[2] = {-0.2, 0.1};
static constexpr double kCappedPolarAngle = 75.0;
static constexpr double kDirectionLength = 16384.0;

// 0 at or below lo, 1 at or above hi, linear between.
static double TwilightFraction(double sine, const double limits[2])
{
    if (sine <= limits[0]) return 0.0;
    if (sine >= limits[1]) return 1.0;
    return (sine - limits[0]) / (limits[1] - limits[0]);
}

static Vec3i RoundVec(const Vec3d &v)
{
    return {FloatToInt(v.x), FloatToInt(v.y), FloatToInt(v.z)};
}

static Vec3d Sub(const Vec3d &a, const Vec3d &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

static Vec3d Unit(Vec3d v)
{
    Vec3dNormalize(&v);
    return v;
}

void GlobeVectorDirection(double a, double b, Vec3d *out)
{
    double s = std::sin(a);
    *out = {s * std::sin(b), std::cos(a), s * std::cos(b)};
}

void MatrixColumnZ(const Mat4f *m, Vec3d *out)
{
    *out = {m->e[2], m->e[6], m->e[10]};
}

void EarthDistanceStep(void)
{
    EarthEyeState &g = g_earthEye;
    g.globeDistance = Vec3dLength(&g.globeEye);
    g.farSceneDistance = g.globeDistance <= kIntLimit ? FloatToInt(g.globeDistance) : 0x7FFFFFFF;
    g.nearEarthFlag = g.globeDistance < kNearEarthDistance ? 1 : 0;
    if (!g.nearEarthFlag) return;
    double h = (double)g.farSceneDistance - kAtmosphereReference;
    h = (h < 0.0 ? 0.0 : h) * 100.0;
    if (h >= kAtmosphereNone) g.atmosphereFactor = 0.0;
    else if (h <= kAtmosphereFull) g.atmosphereFactor = 1.0;
    else g.atmosphereFactor = 1.0 - (h - kAtmosphereFull) / (kAtmosphereNone - kAtmosphereFull);
    g.atmosphereLevel = FloatToInt(g.atmosphereFactor * 65535.0);
}

void GlobeViewMatrixBuild(int32_t colatitude, int32_t longitude)
{
    EarthEyeState &g = g_earthEye;
    int32_t heading = 14400 - longitude;
    if (heading < 0) heading += 28800;
    // The two intermediates stay in the record: the editor's debug view prints them.
    Mat4f view;
    Mat4fViewFromAngles(28800 - colatitude, heading, 0, &g.globeFrameMatrix);
    int32_t a[3];
    ViewAnglesInUse(a);
    Mat4fViewFromAngles(a[0], a[1], a[2], &view);
    Mat4fMultiply(&g.globeFrameMatrix, &view, &g.globeFrameView);
    Mat4fMultiply(&g_globe.earthMatrixT, &g.globeFrameView, &g.globeViewMatrix);
    g.globeViewMatrixZoom = g.globeViewMatrix;
    Mat4fScaleRows(&g.globeViewMatrixZoom, g_viewCore.scaleX, g_viewCore.scaleY, g_viewCore.scaleZ);
}

void GlobeViewStep(int32_t out[2])
{
    EarthEyeState &g = g_earthEye;
    const ViewCoreParams &eye = g_viewCore;
    double latitude, longitude;
    ZoneToLatitudeD(eye.eyeNsZone, eye.eyeNsOffset, &latitude);
    ZoneToLongitudeD(eye.eyeEwZone, eye.eyeEwOffset, &longitude);
    latitude /= 3600000.0;
    longitude /= 3600000.0;
    // The colatitude is the angle from the north pole, in both hemispheres; the longitude is
    // measured westward, continuous across both the 0 and the 180 degree meridians.
    double c = 90.0 - std::fabs(latitude);
    if (eye.eyeNsZone < ZONE_Z_EQUATOR) c = 180.0 - c;
    double l = std::fabs(longitude);
    if (eye.eyeEwZone < ZONE_X_HALF_TURN) l = 360.0 - l;
    if (c > 180.0) c = 360.0 - c;
    else if (c < 0.0) c = -c;
    while (l >= 360.0) l -= 360.0;
    while (l < 0.0) l += 360.0;
    g.eyeColatitude = c;
    g.eyeLongitude = l;
    out[0] = FloatToInt(c * 80.0);
    out[1] = FloatToInt(l * 80.0);
    GlobeViewMatrixBuild(out[0], out[1]);
    Vec3d up, eyeDir;
    GlobeVectorDirection(c * kRadians, l * kRadians, &up);
    Vec3dMulMat4f(&up, &g_globe.earthMatrix, &eyeDir);
    double r = (268435456.0 + eye.eyeAltitude / 16.0) / 256.0;
    g.globeEye = {eyeDir.x * r, eyeDir.y * r, eyeDir.z * r};
    if (g.globeDistance < kIntLimit) g.globeEyeInt = RoundVec(g.globeEye);
}

// The angles of a direction given in the local frame, in AngleUnits: pitch (positive looking
// down) and heading as the direction conversion gives them.
static void LocalAngles(const Vec3d &v, int32_t *pitch, int32_t *heading)
{
    Vec3f f = {(float)v.x, (float)v.y, (float)v.z};
    int32_t a[2];
    DirToAnglesF(&f, a);
    *pitch = a[0];
    *heading = a[1];
}

void NearEarthStep(int32_t out[3])
{
    EarthEyeState &g = g_earthEye;
    Vec3d u;
    Vec3dMulMat4f(&g.globeEye, &g_globe.earthMatrixT, &u);
    Vec3dNormalize(&u);
    double d[2];
    DirToDegreesD(&u, d);
    double yaw = 180.0 - d[1];
    if (yaw < 0.0) yaw += 360.0;
    Mat4fIdentity(&g.localFrameMatrix);
    Mat4fRotateYDeg(&g.localFrameMatrix, (float)yaw);
    Mat4fRotateXDeg(&g.localFrameMatrix, (float)(360.0 - d[0]));
    // The view against the local vertical: the camera's forward and right axes, taken from the
    // earth-centred view matrix, turned into the local frame.
    Mat4f toLocal, fromLocal, localToCamera;
    Mat4fMultiply(&g_globe.earthMatrixT, &g.localFrameMatrix, &toLocal);
    Mat4fIdentity(&fromLocal);
    Mat4fTranspose3x3(&toLocal, &fromLocal);
    Mat4fMultiply(&fromLocal, &g.globeViewMatrix, &localToCamera);
    Vec3d forward;
    MatrixColumnZ(&localToCamera, &forward);
    LocalAngles(forward, &out[0], &out[1]);
    const float *e = localToCamera.e;
    Vec3d right = {e[0], e[4], e[8]};
    Vec3dNormalize(&right);
    int32_t roll = FloatToInt(std::asin(std::clamp(right.y, -1.0, 1.0)) * (double)kDegreesPerRadian * 80.0);
    out[2] = roll < 0 ? roll + 28800 : roll;
}

void GlobeEyeToWorld(void) {}

// The direction (h', p') of the direction conversion: polar angle from +y and azimuth from
// +z towards +x, in degrees.
static Vec3d DirectionOfDegrees(double polar, double azimuth)
{
    Vec3d v;
    GlobeVectorDirection(polar * kRadians, azimuth * kRadians, &v);
    return v;
}

void SunMoonStep(void)
{
    const EarthEyeState &g = g_earthEye;
    SunMoonState &s = g_sunMoon;
    // 1.
    Mat4fMultiply(&g_globe.earthMatrixT, &g.localFrameMatrix, &s.sunFrameMatrix);
    Vec3dMulMat4f(&g.globeEye, &s.sunFrameMatrix, &s.eyeInSunFrame);
    Vec3d up = Unit(g.globeEye);
    // 2.
    Vec3d sun;
    Vec3dMulMat4f(&kSunPosition, &g_globe.sunOrbitMatrix, &sun);
    // 3.
    Vec3d toSun = Unit(Sub(sun, s.eyeInSunFrame));
    s.sunElevationSine = Vec3dDot(&toSun, &up);
    s.horizonGlowLevel = FloatToInt((1.0 - std::fabs(s.sunElevationSine)) * g.atmosphereFactor * 127.0);
    s.sunLightLevel = FloatToInt(TwilightFraction(s.sunElevationSine, kSunTwilight) * 65535.0);
    // 4.
    Vec3d toMoon = Unit(Sub(kMoonPosition, s.eyeInSunFrame));
    double moonSine = Vec3dDot(&toMoon, &up);
    s.moonLightLevel = FloatToInt(TwilightFraction(moonSine, kMoonTwilight) * 16384.0);
    // 5.
    DaylightLevel = s.sunLightLevel > s.moonLightLevel ? s.sunLightLevel : s.moonLightLevel;
    DaylightLevelSquared = (int32_t)((((int64_t)DaylightLevel * DaylightLevel) >> 16) & 0xFFFF);
    // 6.
    Vec3d sunInFrame, moonInFrame;
    Vec3dMulMat4f(&sun, &s.sunFrameMatrix, &sunInFrame);
    Vec3dMulMat4f(&kMoonPosition, &s.sunFrameMatrix, &moonInFrame);
    s.sunViewPosition = Sub(sunInFrame, s.eyeInSunFrame);
    s.moonViewPosition = Sub(moonInFrame, s.eyeInSunFrame);
    // 7.
    Vec3d d = sunInFrame;
    Vec3dSetLength(&d, kDirectionLength);
    s.sunDirection16 = RoundVec(d);
    // 8, 9.
    double angles[2];
    DirToDegreesD(&d, angles);
    Vec3d light = DirectionOfDegrees(angles[0], angles[1]);
    s.sunDirectionUnit = {(float)-light.x, (float)-light.y, (float)-light.z};
    double polar = angles[0] > kCappedPolarAngle ? kCappedPolarAngle : angles[0];
    Vec3d capped = DirectionOfDegrees(polar, angles[1]);
    s.sunDirectionCapped = RoundVec({-capped.x * kDirectionLength, -capped.y * kDirectionLength,
                                     -capped.z * kDirectionLength});
    // 10.
    Vec3dSetLength(&moonInFrame, kDirectionLength);
    s.moonDirection16 = RoundVec(moonInFrame);

    SceneSkyState &sky = g_sceneSky;
    sky.daylight = (uint32_t)DaylightLevel;
    sky.daylightSquare = (uint32_t)DaylightLevelSquared;
    sky.sunLowLevel = (uint32_t)s.horizonGlowLevel;
    sky.sunDirX = (int16_t)s.sunDirection16.x;
    sky.sunDirZ = (int16_t)s.sunDirection16.z;
}

void ViewMatrixSave(void) { s_savedViewMatrixF = g_viewParams.viewMatrixF; }
void ViewMatrixRestore(void) { g_viewParams.viewMatrixF = s_savedViewMatrixF; }
void ViewMatrixUseGlobe(void) { g_viewParams.viewMatrixF = g_earthEye.globeViewMatrixZoom; }
