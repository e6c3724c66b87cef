// The earth-centred eye, sun and moon: the distance, near-earth flag and atmosphere by
// altitude, the first frame's distance, the eye's colatitude and longitude in both
// hemispheres, the globe view against the flat view, the local vertical frame, the light
// levels of sun and moon with the twilight limits, a whole day at the sample airport, and the
// matrix swap.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/render/globe_fixture.h"

namespace {

constexpr double kSfoLatitude = 37.6136, kSfoLongitude = -122.3572;
constexpr double kHourUs = 3600000000.0;

Vec3d Mul(const Vec3d &v, const Mat4f &m)
{
    Vec3d out;
    Vec3dMulMat4f(&v, &m, &out);
    return out;
}

Vec3d UnitOf(Vec3d v)
{
    Vec3dNormalize(&v);
    return v;
}

Vec3d UnitOfInt(const Vec3i &v) { return UnitOf(Vec3d{(double)v.x, (double)v.y, (double)v.z}); }

double Degrees(double radians) { return radians * 180.0 / 3.14159265358979323846; }

void ExpectNear(const Vec3d &a, const Vec3d &b, double tolerance, const char *what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

using EarthEye = GlobeFixture;

}  // namespace

// The eye's distance is measured from the previous frame's globe eye: each altitude takes two
// updates. On the ground the atmosphere is whole; it fades out between about 1,700,000 and
// 38,600,000 altitude units; the near-earth flag ends at a distance of 1,300,000.
TEST_F(EarthEye, DistanceNearEarthFlagAndAtmosphereFollowTheAltitude)
{
    struct Case {
        int32_t altitude;
        int32_t distance;
        uint8_t nearEarth;
        double factor;
        int32_t level;
    } cases[] = {
        {0, 1048576, 1, 1.0, 65535},              // sea level: h = 57,600
        {1736704, 1049000, 1, 1.0, 65535},        // the end of the full atmosphere
        {20168704, 1053500, 1, 0.5, 32768},       // half way: 32,767.5 rounds to even
        {38600704, 1058000, 1, 0.0, 0},           // none from here up
        {38700000, 1058024, 1, 0.0, 0},
        {0x7FFFFFFF, 1572864, 0, 0.0, 0},         // above the near-earth limit: factor kept
    };
    EyeAt(kSfoLatitude, kSfoLongitude, 0);
    for (const Case &c : cases) {
        g_viewCore.eyeAltitude = c.altitude;
        FarViewUpdate();
        FarViewUpdate();
        EXPECT_EQ(g_earthEye.farSceneDistance, c.distance) << c.altitude;
        EXPECT_EQ(g_earthEye.nearEarthFlag, c.nearEarth) << c.altitude;
        EXPECT_DOUBLE_EQ(g_earthEye.atmosphereFactor, c.factor) << c.altitude;
        EXPECT_EQ(g_earthEye.atmosphereLevel, c.level) << c.altitude;
    }
    // 1,300,000 itself is no longer near the earth.
    g_earthEye.globeEye = {0.0, 1300000.0, 0.0};
    EarthDistanceStep();
    EXPECT_EQ(g_earthEye.nearEarthFlag, 0);
    g_earthEye.globeEye = {0.0, 1299999.0, 0.0};
    EarthDistanceStep();
    EXPECT_EQ(g_earthEye.nearEarthFlag, 1);
}

// Before the first frame the globe eye is zero, so the first distance of a run is 0; a
// distance too large for an i32 gives 0x7FFFFFFF and leaves the rounded eye as it was.
TEST_F(EarthEye, FirstDistanceIsZeroAndAnOutOfRangeOneSaturates)
{
    EyeAt(kSfoLatitude, kSfoLongitude, 0);
    FarViewUpdate();
    EXPECT_EQ(g_earthEye.farSceneDistance, 0);
    FarViewUpdate();
    EXPECT_EQ(g_earthEye.farSceneDistance, 1048576);
    Vec3i kept = g_earthEye.globeEyeInt;
    EXPECT_NEAR(std::sqrt((double)kept.x * kept.x + (double)kept.y * kept.y + (double)kept.z * kept.z), 1048576.0, 2.0);

    g_earthEye.globeEye = {3.0e9, 0.0, 0.0};
    EarthDistanceStep();
    EXPECT_EQ(g_earthEye.farSceneDistance, 0x7FFFFFFF);
    EXPECT_EQ(g_earthEye.nearEarthFlag, 0);
    int32_t angles[2];
    GlobeViewStep(angles);
    EXPECT_EQ(g_earthEye.globeEyeInt.x, kept.x);
    EXPECT_EQ(g_earthEye.globeEyeInt.y, kept.y);
    EXPECT_EQ(g_earthEye.globeEyeInt.z, kept.z);
}

// The colatitude is the angle from the north pole in both hemispheres; the globe's longitude
// runs westward, continuous across the 0 and 180 degree meridians. Both go out x 80.
TEST_F(EarthEye, ColatitudeAndLongitudeOfTheEye)
{
    struct Case {
        double latitude, longitude;
        double colatitude, globeLongitude;
    } cases[] = {
        {kSfoLatitude, kSfoLongitude, 90.0 - kSfoLatitude, 122.3572},
        {-30.0, 10.0, 120.0, 350.0},
        {30.0, 10.0, 60.0, 350.0},
        {0.0, 0.0, 90.0, 0.0},
        {-0.5, -0.5, 90.5, 0.5},
        {45.0, 179.5, 45.0, 180.5},
        {45.0, -179.5, 45.0, 179.5},
        {-89.0, 90.0, 179.0, 270.0},
    };
    for (const Case &c : cases) {
        EyeAt(c.latitude, c.longitude, 0);
        int32_t out[2];
        GlobeViewStep(out);
        EXPECT_NEAR(g_earthEye.eyeColatitude, c.colatitude, 1e-6) << c.latitude << " " << c.longitude;
        EXPECT_NEAR(g_earthEye.eyeLongitude, c.globeLongitude, 1e-6) << c.latitude << " " << c.longitude;
        EXPECT_EQ(out[0], (int32_t)std::lround(c.colatitude * 80.0)) << c.latitude;
        EXPECT_EQ(out[1], (int32_t)std::lround(c.globeLongitude * 80.0)) << c.longitude;
    }
}

// The globe view sees the world as the flat view does: the eye's up, east and north on the
// globe (found from the eye's globe positions nearby) reach the camera as the flat world's
// y, x and z axes do, whatever the earth's turn; the zoomed copy has its rows scaled.
TEST_F(EarthEye, GlobeViewMatchesTheFlatViewAtTheEye)
{
    ViewBufferFlags.flightStarted = 1;
    SimClock.timeOfDayUs = 15.5 * kHourUs;
    g_viewCore.scaleX = 300;
    g_viewCore.scaleY = 256;
    g_viewCore.scaleZ = 512;
    struct View {
        uint16_t p, h, r;
    };
    EyeAt(kSfoLatitude, kSfoLongitude, 5000000);
    FarViewUpdate();  // the first turn keeps the start angle
    for (const double lat : {kSfoLatitude, -33.9}) {
        for (const View view : {View{0, 0, 0}, View{2400, 21600, 1200}}) {
            g_viewParams.insideViewAngles[0] = view.p;
            g_viewParams.insideViewAngles[1] = view.h;
            g_viewParams.insideViewAngles[2] = view.r;
            EyeAt(lat, kSfoLongitude + 0.01, 5000000);
            FarViewUpdate();
            Vec3d east = g_earthEye.globeEye;
            EyeAt(lat + 0.01, kSfoLongitude, 5000000);
            FarViewUpdate();
            Vec3d north = g_earthEye.globeEye;
            EyeAt(lat, kSfoLongitude, 5000000);
            FarViewUpdate();
            Vec3d here = g_earthEye.globeEye;
            const Mat4f &g = g_earthEye.globeViewMatrix;
            Mat4f flat;
            Mat4fViewFromAngles(view.p, view.h, view.r, &flat);
            ExpectNear(Mul(UnitOf(here), g), Mul({0, 1, 0}, flat), 2e-3, "up");
            ExpectNear(Mul(UnitOf(Vec3d{east.x - here.x, east.y - here.y, east.z - here.z}), g), Mul({1, 0, 0}, flat), 2e-3,
                       "east");
            ExpectNear(Mul(UnitOf(Vec3d{north.x - here.x, north.y - here.y, north.z - here.z}), g), Mul({0, 0, 1}, flat),
                       2e-3, "north");
            for (int r = 0; r < 3; r++) {
                const float *row = &g.e[4 * r], *zoomed = &g_earthEye.globeViewMatrixZoom.e[4 * r];
                EXPECT_FLOAT_EQ(zoomed[0], row[0] * (300.0f / 256.0f));
                EXPECT_FLOAT_EQ(zoomed[1], row[1]);
                EXPECT_FLOAT_EQ(zoomed[2], row[2] * 2.0f);
            }
            // The eye lies at (2^28 + A / 16) / 256 from the centre.
            EXPECT_NEAR(Vec3dLength(&here), (268435456.0 + 5000000.0 / 16.0) / 256.0, 0.5);
        }
    }
}

// The local frame turns the eye's direction in the earth's own frame into the vertical, and
// the view's angles against it are the flat view's own.
TEST_F(EarthEye, LocalFrameIsTheEyesVerticalAndTheViewIsMeasuredAgainstIt)
{
    ViewBufferFlags.flightStarted = 1;
    SimClock.timeOfDayUs = 8.0 * kHourUs;
    g_viewParams.insideViewAngles[0] = 2400;   // 30 degrees down
    g_viewParams.insideViewAngles[1] = 7200;
    EyeAt(kSfoLatitude, kSfoLongitude, 0);
    FarViewUpdate();
    FarViewUpdate();
    ASSERT_EQ(g_earthEye.nearEarthFlag, 1);
    Vec3d own = UnitOf(Mul(g_earthEye.globeEye, g_globe.earthMatrixT));
    // Within what the renderer's degree factor (0.017453, not pi / 180) leaves.
    ExpectNear(Mul(own, g_earthEye.localFrameMatrix), {0, 1, 0}, 1e-4, "vertical");
    ExpectNear(g_sunMoon.eyeInSunFrame, {0, Vec3dLength(&g_earthEye.globeEye), 0}, 100.0, "eye in the sun frame");

    int32_t angles[3];
    NearEarthStep(angles);
    Mat4f flat;
    Mat4fViewFromAngles(2400, 7200, 0, &flat);
    Vec3f forward = {flat.e[2], flat.e[6], flat.e[10]};
    int32_t expected[2];
    DirToAnglesF(&forward, expected);
    EXPECT_NEAR(angles[0], expected[0], 8);
    EXPECT_NEAR(angles[1], expected[1], 8);
    EXPECT_TRUE(angles[2] <= 8 || angles[2] >= 28800 - 8) << angles[2];
}

// The light levels from the elevation sines of sun and moon. With the frames at the identity
// and a unit globe eye the sun (far along +z) has the eye's z as its sine and the moon (along
// -x) minus its x.
TEST_F(EarthEye, SunAndMoonLightByTheirElevation)
{
    struct Case {
        double sunSine, moonSine;
        int32_t sun, moon, daylight, squared, glow;
    } cases[] = {
        {0.9, -0.3, 65535, 0, 65535, 65534, 13},
        {-0.3, -0.5, 39321, 0, 39321, 23592, 89},      // twilight fraction 0.6
        {-0.3, 0.3, 39321, 16384, 39321, 23592, 89},
        {-0.6, 0.1, 0, 16384, 16384, 4096, 51},        // night under the moon
        {-0.6, 0.3, 0, 16384, 16384, 4096, 51},
        {-0.6, 0.05, 0, 13653, 13653, 2844, 51},
        {-0.8, -0.2 - 1e-6, 0, 0, 0, 0, 25},
    };
    for (const Case &c : cases) {
        Mat4fIdentity(&g_globe.earthMatrixT);
        Mat4fIdentity(&g_globe.sunOrbitMatrix);
        Mat4fIdentity(&g_earthEye.localFrameMatrix);
        g_earthEye.atmosphereFactor = 1.0;
        double x = -c.moonSine, z = c.sunSine;
        g_earthEye.globeEye = {x, std::sqrt(1.0 - x * x - z * z), z};
        SunMoonStep();
        EXPECT_NEAR(g_sunMoon.sunElevationSine, c.sunSine, 1e-7);
        EXPECT_EQ(g_sunMoon.sunLightLevel, c.sun) << c.sunSine;
        EXPECT_EQ(g_sunMoon.moonLightLevel, c.moon) << c.moonSine;
        EXPECT_EQ(DaylightLevel, c.daylight) << c.sunSine << " " << c.moonSine;
        EXPECT_EQ(DaylightLevelSquared, c.squared);
        EXPECT_EQ(g_sunMoon.horizonGlowLevel, c.glow);
        EXPECT_EQ(g_sceneSky.daylight, (uint32_t)c.daylight);
        EXPECT_EQ(g_sceneSky.daylightSquare, (uint32_t)c.squared);
        EXPECT_EQ(g_sceneSky.sunLowLevel, (uint32_t)c.glow);
        EXPECT_EQ(g_sunMoon.sunDirection16.z, 16384);
        EXPECT_EQ(g_sceneSky.sunDirZ, 16384);
        EXPECT_EQ(g_sceneSky.sunDirX, 0);
        EXPECT_EQ(g_sunMoon.moonDirection16.x, -16384);
    }
    // Without atmosphere there is no horizon glow.
    g_earthEye.atmosphereFactor = 0.0;
    SunMoonStep();
    EXPECT_EQ(g_sunMoon.horizonGlowLevel, 0);
}

// A simulated day at the sample airport: the sun stands highest near 12:00 of the clock, in
// the south, and lowest near 00:00, below the horizon; it rises in the east and sets in the
// west; the shadow direction never leaves 75 degrees from the vertical and has the sun's
// azimuth; the light direction is the sun's, reversed; the daylight rises through dawn,
// holds through the day, falls through dusk and stays at the moon's light at night.
TEST_F(EarthEye, ADayAtTheSampleAirport)
{
    EyeAt(kSfoLatitude, kSfoLongitude, 0);
    FarViewUpdate();
    ViewBufferFlags.flightStarted = 1;
    struct Sample {
        double hour, sine;
        int32_t daylight;
        Vec3i sun;
    };
    std::vector<Sample> day;
    for (int minute = 0; minute <= 24 * 60; minute += 10) {
        SimClock.timeOfDayUs = minute / 60.0 * kHourUs;
        if (minute == 24 * 60) SimClock.timeOfDayUs = 0.0;
        FarViewUpdate();
        const SunMoonState &s = g_sunMoon;
        day.push_back({minute / 60.0, s.sunElevationSine, DaylightLevel, s.sunDirection16});

        Vec3d toSun = UnitOfInt(s.sunDirection16);
        Vec3d capped = UnitOfInt(s.sunDirectionCapped);
        EXPECT_NEAR(std::sqrt((double)s.sunDirectionCapped.x * s.sunDirectionCapped.x +
                              (double)s.sunDirectionCapped.y * s.sunDirectionCapped.y +
                              (double)s.sunDirectionCapped.z * s.sunDirectionCapped.z),
                    16384.0, 2.0);
        EXPECT_LE(Degrees(std::acos(-capped.y)), 75.01) << minute;
        double h = std::hypot(toSun.x, toSun.z), hc = std::hypot(capped.x, capped.z);
        if (h > 0.05) {
            EXPECT_NEAR(-capped.x / hc, toSun.x / h, 1e-3) << minute;
            EXPECT_NEAR(-capped.z / hc, toSun.z / h, 1e-3) << minute;
        }
        ExpectNear({s.sunDirectionUnit.x, s.sunDirectionUnit.y, s.sunDirectionUnit.z},
                   {-toSun.x, -toSun.y, -toSun.z}, 1e-3, "light direction");
        // The elevation sine and the local direction agree (the eye is on the ground).
        EXPECT_NEAR(toSun.y, s.sunElevationSine, 1e-2) << minute;
    }
    auto at = [&](double hour) { return day[(size_t)std::lround(hour * 6.0)]; };
    size_t highest = 0, lowest = 0;
    for (size_t i = 0; i < day.size(); i++) {
        if (day[i].sine > day[highest].sine) highest = i;
        if (day[i].sine < day[lowest].sine) lowest = i;
    }
    EXPECT_NEAR(day[highest].hour, 12.0, 0.34);
    EXPECT_TRUE(day[lowest].hour < 0.34 || day[lowest].hour > 23.66) << day[lowest].hour;
    // The sun keeps to the equator: at noon it stands 90 - 37.6 degrees high, in the south.
    EXPECT_NEAR(at(12).sine, std::cos(kSfoLatitude * 3.14159265358979323846 / 180.0), 0.01);
    EXPECT_LT(at(12).sun.z, -8000);
    EXPECT_LT(at(0).sine, -0.7);
    EXPECT_GT(at(6).sun.x, 15000);  // east
    EXPECT_LT(at(18).sun.x, -15000);
    for (double hour : {0.0, 2.0, 3.0, 22.0, 23.0, 24.0}) EXPECT_EQ(at(hour).daylight, 16384) << hour;
    for (double hour : {7.0, 9.0, 12.0, 15.0, 17.0}) EXPECT_EQ(at(hour).daylight, 65535) << hour;
    bool dawn = false, dusk = false;
    for (size_t i = 1; i < day.size(); i++) {
        if (day[i].hour <= 12.0) EXPECT_GE(day[i].daylight, day[i - 1].daylight) << day[i].hour;
        else EXPECT_LE(day[i].daylight, day[i - 1].daylight) << day[i].hour;
        bool between = day[i].daylight > 16384 && day[i].daylight < 65535;
        if (between && day[i].hour > 4.0 && day[i].hour < 6.0) dawn = true;
        if (between && day[i].hour > 18.0 && day[i].hour < 20.0) dusk = true;
    }
    EXPECT_TRUE(dawn);
    EXPECT_TRUE(dusk);
}

// The sun and moon drawing swaps the globe's zoomed view in and back out again.
TEST_F(EarthEye, MatrixSwapPutsTheViewBack)
{
    for (int i = 0; i < 16; i++) {
        g_viewParams.viewMatrixF.e[i] = (float)i;
        g_earthEye.globeViewMatrixZoom.e[i] = (float)(100 + i);
    }
    ViewMatrixSave();
    ViewMatrixUseGlobe();
    EXPECT_EQ(g_viewParams.viewMatrixF.e[5], 105.0f);
    ViewMatrixRestore();
    for (int i = 0; i < 16; i++) EXPECT_EQ(g_viewParams.viewMatrixF.e[i], (float)i);
}
