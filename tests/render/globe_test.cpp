// The global earth: the start values, the earth angle from the clock and the reference
// longitude, the reference taken once and only after the flight started, the matrices, the
// XTRA library record and the colour reset of the double working polygon.
#include <gtest/gtest.h>

#include <cmath>

#include "core/memory.h"
#include "gfx/imagelib.h"
#include "gfx/texslot.h"
#include "render/workvert.h"
#include "tests/render/globe_fixture.h"
#include "world/worldtexlists.h"

namespace {

constexpr double kHourUs = 3600000000.0;

using Globe = GlobeFixture;

}  // namespace

TEST_F(Globe, StartValues)
{
    g_globe = GlobeState{};
    EXPECT_EQ(ViewBuffersAlloc(), 0);
    EXPECT_EQ(g_globe.earthTiltAngle, 22.5f);
    EXPECT_EQ(g_globe.earthAngle, 0.0f);
    EXPECT_EQ(g_globe.earthRollAngle, 0.0f);
    EXPECT_EQ(g_globe.sunOrbitAngle, 90.0f);
    for (int i = 0; i < 16; i++) EXPECT_EQ(g_globe.earthMatrix.e[i], i % 5 == 0 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(ViewBuffersFree(), 0);
}

// earthAngle = sunOrbitAngle - referenceLongitude - 360 t / day + 360, into 0 .. below 360.
TEST_F(Globe, EarthAngleFromTheClockAndTheReferenceLongitude)
{
    struct Case {
        double hours;
        float reference;
        float angle;
    } cases[] = {
        {6.0, 200.0f, 160.0f},
        {0.0, 0.0f, 90.0f},
        {12.0, 90.0f, 180.0f},
        {18.0, 270.0f, 270.0f},
        {23.75, 0.0f, 93.75f},
        {0.0, 90.0f, 0.0f},
    };
    g_globe.globeStarted = g_globe.referenceTaken = 1;
    for (const Case &c : cases) {
        g_globe.referenceLongitude = c.reference;
        SimClock.timeOfDayUs = c.hours * kHourUs;
        GlobeRotationStep();
        EXPECT_NEAR(g_globe.earthAngle, c.angle, 1e-3) << c.hours << " " << c.reference;
        EXPECT_GE(g_globe.earthAngle, 0.0f);
        EXPECT_LT(g_globe.earthAngle, 360.0f);
    }
    // The matrices: Y by the earth angle, then X by the tilt; the transpose; the sun's orbit.
    Mat4f expected;
    Mat4fIdentity(&expected);
    Mat4fRotateYDeg(&expected, g_globe.earthAngle);
    Mat4fRotateXDeg(&expected, 22.5f);
    for (int r = 0; r < 3; r++)
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(g_globe.earthMatrix.e[4 * r + k], expected.e[4 * r + k]);
            EXPECT_EQ(g_globe.earthMatrixT.e[4 * k + r], expected.e[4 * r + k]);
        }
    EXPECT_NEAR(g_globe.sunOrbitMatrix.e[2], -1.0f, 1e-4);  // +x turns onto -z
    EXPECT_NEAR(g_globe.sunOrbitMatrix.e[8], 1.0f, 1e-4);   // +z onto +x
}

// The first call keeps the start angle; the reference is the eye's longitude plus 180 (less
// 360 from 360 on), taken at the first call that finds the flight started, and never again.
TEST_F(Globe, ReferenceLongitudeIsTakenOnceAfterTheFlightStarted)
{
    g_globe.globeStarted = g_globe.referenceTaken = 0;
    ViewBufferFlags.flightStarted = 0;
    SimClock.timeOfDayUs = 6.0 * kHourUs;
    g_earthEye.eyeLongitude = 250.0;
    GlobeRotationStep();
    EXPECT_EQ(g_globe.earthAngle, 0.0f);
    EXPECT_EQ(g_globe.globeStarted, 1);
    EXPECT_EQ(g_globe.referenceTaken, 0);
    GlobeRotationStep();
    EXPECT_NEAR(g_globe.earthAngle, 0.0f, 1e-3);  // 90 - 0 - 90 + 360, less 360

    ViewBufferFlags.flightStarted = 1;
    GlobeRotationStep();
    EXPECT_EQ(g_globe.referenceTaken, 1);
    EXPECT_FLOAT_EQ(g_globe.referenceLongitude, 70.0f);
    g_earthEye.eyeLongitude = 10.0;
    GlobeRotationStep();
    EXPECT_FLOAT_EQ(g_globe.referenceLongitude, 70.0f);

    g_globe.referenceTaken = 0;
    g_earthEye.eyeLongitude = 100.0;
    GlobeRotationStep();
    EXPECT_FLOAT_EQ(g_globe.referenceLongitude, 280.0f);
}

// The extra library: 512 images, ready, every descriptor empty, with room for a 513th.
TEST_F(Globe, ExtraTextureLibraryRecord)
{
    ImageLib *saved = WorldTexLibs[TEXLIB_XTRA];
    WorldTexLibs[TEXLIB_XTRA] = nullptr;
    GlbTexListInit();
    ImageLib *lib = WorldTexLibs[TEXLIB_XTRA];
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->count, 512);
    EXPECT_EQ(lib->ready, 1);
    for (int i = 0; i < IMAGE_LIB_XTRA_ENTRIES; i++) {
        EXPECT_EQ(lib->entries[i].pixels, nullptr) << i;
        EXPECT_EQ(lib->entries[i].width, 0) << i;
    }
    FreeImageLib(lib);
    MemFreeAndNull(&WorldTexLibs[TEXLIB_XTRA]);
    WorldTexLibs[TEXLIB_XTRA] = saved;
    // Nothing of the earth is drawn or loaded.
    EXPECT_EQ(GlbEarthDraw(2400, 9600, 0), 0);
    EXPECT_EQ(GlbEarthTexLoad("EARTH01.TGA"), 0);
}

TEST_F(Globe, ColourResetWhitensTheFirstFourDoubleVertices)
{
    for (Vertex3dD &v : g_workPolyD.v)
        for (double &e : v.e) e = 0.25;
    GlobeColourReset();
    for (int i = 0; i < 5; i++)
        for (int e = 0; e < V3D_ELEMENTS; e++) {
            bool colour = i < 4 && (e == V3D_R || e == V3D_G || e == V3D_B);
            EXPECT_EQ(g_workPolyD.v[i].e[e], colour ? 1.0 : 0.25) << i << " " << e;
        }
}
