// The sky: the band edges and colours the two passes hand to the 2D drawers (with the sky frame
// the identity, so view y is the sky frame's y x 256), the altitude rules, the black sky of
// space, the glare and flare decisions as a table, the lens flare line and the star field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cockpit/views.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/viewcore.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/glide2d.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "render/earth.h"
#include "render/scene.h"
#include "render/sky.h"
#include "render/workvert.h"
#include "render/worldrender.h"

namespace {

// One polygon handed to the flat or shaded drawer: its highest and lowest edge (sky frame y)
// with the colour index there.
struct BandDraw {
    bool shaded;
    int top, topColour, bottom, bottomColour;
};
std::vector<BandDraw> g_draws;
int g_fills, g_points;

void RecordDraw(bool shaded)
{
    const RasterVertexList *l = g_rasterLists.current;
    BandDraw d = {shaded, -1 << 30, 0, 1 << 30, 0};
    for (int i = 0; i < l->count; ++i) {
        int y = l->v[i].y / 256, c = (int)((uint32_t)l->v[i].shade >> 16);
        if (y > d.top) d.top = y, d.topColour = c;
        if (y < d.bottom) d.bottom = y, d.bottomColour = c;
    }
    if (!shaded) d.topColour = d.bottomColour = G2dTextState.colourIndex;
    g_draws.push_back(d);
}

struct SkyFixture : ::testing::Test {
    DriverVect driver = g_driverVect;
    ViewParams view = g_viewParams;
    ViewCoreParams core = g_viewCore;
    SkyFrameStateRec frame = g_skyFrame;
    SceneSkyState sky = g_sceneSky;
    SunMoonState sunMoon = g_sunMoon;
    CameraSelectorsRec selectors = CameraSelectors;
    ViewSectorBytesRec sectors = ViewSectorBytes;
    DriverSwitchState drvSwitch = g_driverSwitch;
    G2dTextStateRec text = G2dTextState;
    PolyDrawState polyDraw = g_polyDraw;
    PolyPipelineState pipe = g_polyPipe;
    RasterVertexList *current = g_rasterLists.current;
    int32_t daylight = DaylightLevel;
    uint8_t latch = SceneDrawnFlag;
    uint32_t samples = visibleSampleCount;

    void SetUp() override
    {
        g_draws.clear();
        g_fills = g_points = 0;
        DriverVect &d = g_driverVect;
        d.G2dPolyFlat = [] { return RecordDraw(false), 1; };
        d.G2dPolyShaded = [] { return RecordDraw(true), 1; };
        d.DrawPolygon = [] { return ++g_fills, 1; };
        d.PointDraw3dB = [](const Vertex3d *) { ++g_points; };
        d.FogOff = d.TexFilterBilinear = d.TexFilterPoint = d.TexFilterModeA = d.ColorSetArgb = [] {};
        ViewParams &v = g_viewParams;
        v = ViewParams{};
        v.focal = 160;
        v.centreY = 160;
        v.offsetY = 120;
        v.clipAspect = 3 << 14;  // 0.75
        v.width = v.right = 320;
        v.height = v.bottom = 240;
        v.aspect = (240 << 16) / 320;
        v.projBounds[PROJ_LEFT] = -320.0f, v.projBounds[PROJ_RIGHT] = 320.0f;
        v.projBounds[PROJ_LOW] = -240.0f, v.projBounds[PROJ_HIGH] = 240.0f;
        // The view looks level along +z: every matrix the identity.
        for (int i = 0; i < 3; ++i) {
            v.horizonMatrixFix32.e[4 * i] = 16384;
            v.viewMatrixFix32.e[4 * i] = 16384;
            v.viewMatrixF.e[5 * i] = 1.0f;
        }
        v.viewMatrixF.e[15] = 1.0f;
        g_viewCore = ViewCoreParams{};
        for (int i = 0; i < 3; ++i) g_viewCore.viewMatrix[4 * i] = 16384;
        g_skyFrame = SkyFrameStateRec{};
        CameraSelectors.viewSequence = -1;
        CameraSelectors.outsideView = 0;
        ViewSectorBytes = ViewSectorBytesRec{};
        g_driverSwitch.currentDriver = DRIVER_SOFTWARE;
        g_rasterLists.current = &g_rasterLists.lists[0];
        // Sun and moon below the horizon: their sprites are not drawn.
        g_sunMoon.sunDirection16 = {0, -16384, 0};
        g_sunMoon.moonDirection16 = {0, -16384, 0};
        visibleSampleCount = 100;
        DaylightLevel = 65535;
        SceneDrawnFlag = 1;
    }
    void TearDown() override
    {
        g_driverVect = driver;
        g_viewParams = view;
        g_viewCore = core;
        g_skyFrame = frame;
        g_sceneSky = sky;
        g_sunMoon = sunMoon;
        CameraSelectors = selectors;
        ViewSectorBytes = sectors;
        g_driverSwitch = drvSwitch;
        G2dTextState = text;
        g_polyDraw = polyDraw;
        g_polyPipe = pipe;
        g_rasterLists.current = current;
        DaylightLevel = daylight;
        SceneDrawnFlag = latch;
        visibleSampleCount = samples;
        StarFieldBuild();
    }
};

void ExpectBand(const BandDraw &d, bool shaded, int top, int topColour, int bottom, int bottomColour, int line)
{
    SCOPED_TRACE(line);
    EXPECT_EQ(d.shaded, shaded);
    if (top != INT32_MIN) {
        EXPECT_EQ(d.top, top);
        EXPECT_EQ(d.topColour, topColour);
    }
    EXPECT_EQ(d.bottom, bottom);
    EXPECT_EQ(d.bottomColour, bottomColour);
}
constexpr int kClipped = INT32_MIN;  // band 0's top is cut by the view's top plane

}  // namespace

TEST_F(SkyFixture, FullDaylightOnTheGroundGivesTheBandEdgesAndColours)
{
    SkyDraw();
    ASSERT_EQ(g_draws.size(), 5u);
    // Upper pass: 0x30 down to 2686, a ramp 0x30 to 0x36 down to 766, 0x3A to 0x3F down to the
    // horizon; the cap lies above the view. Lower pass: band 0 is not drawn, then 0xF1 at -1440
    // to 0xF0 at -4608 and 0xF3 at the horizon to 0xF1 at -1440.
    ExpectBand(g_draws[0], false, kClipped, 0, 2686, 0x30, __LINE__);
    ExpectBand(g_draws[1], true, 2686, 0x30, 766, 0x36, __LINE__);
    ExpectBand(g_draws[2], true, 766, 0x3A, 0, 0x3F, __LINE__);
    ExpectBand(g_draws[3], true, -1440, 0xF1, -4608, 0xF0, __LINE__);
    ExpectBand(g_draws[4], true, 0, 0xF3, -1440, 0xF1, __LINE__);
    EXPECT_EQ(SkyUpperTable[0].height, 1791);
    EXPECT_EQ(SkyUpperTable[1].height, 511);
    EXPECT_EQ(g_points, 0);  // too bright for stars
    EXPECT_EQ(g_fills, 0);
}

TEST_F(SkyFixture, AtNightTheUpperRampCollapsesOntoTheHorizonAndTheNightTableIsUsed)
{
    DaylightLevel = 0;
    SkyDraw();
    EXPECT_EQ(SkyUpperTable[0].height, 256);
    EXPECT_EQ(SkyUpperTable[1].height, 0);
    ASSERT_EQ(g_draws.size(), 5u);
    ExpectBand(g_draws[0], false, kClipped, 0, 384, 0x30, __LINE__);
    ExpectBand(g_draws[1], true, 384, 0x30, 0, 0x36, __LINE__);
    EXPECT_EQ(g_draws[2].top, 0);
    EXPECT_EQ(g_draws[2].bottom, 0);
    ExpectBand(g_draws[3], true, -576, 0xF1, -4608, 0xF0, __LINE__);
    EXPECT_GT(g_points, 0);  // the stars
}

TEST_F(SkyFixture, NothingIsDrawnBeforeTheSceneDriverHasRun)
{
    SceneDrawnFlag = 0;
    SkyDraw();
    EXPECT_TRUE(g_draws.empty());
    EXPECT_EQ(g_fills + g_points, 0);
}

TEST_F(SkyFixture, ASpecialCameraDrawsTheGroundBandsButSinksTheHorizon)
{
    g_viewCore.eyeAltitude = 0x1000000;  // the horizon dips 1664
    CameraSelectors.viewSequence = 4;
    SkyDraw();
    ASSERT_EQ(g_draws.size(), 5u);
    EXPECT_EQ(g_draws[0].bottom, 2686 - 1664);
    EXPECT_EQ(g_draws[2].bottom, -1664);
    EXPECT_EQ(g_draws[3].top, -1440 - 1664);
    // Without it the altitude term (128) narrows the upper bands.
    g_draws.clear();
    CameraSelectors.viewSequence = -1;
    SkyDraw();
    ASSERT_EQ(g_draws.size(), 5u);
    EXPECT_EQ(g_draws[0].bottom, 1791 - 1664);
    EXPECT_EQ(g_draws[2].bottom, -1664);
}

TEST_F(SkyFixture, TheHighAltitudeTablesTakeOverOneUnitAboveTheirAltitude)
{
    g_viewCore.eyeAltitude = HIGH_SKY_ALTITUDE;
    SkyDraw();
    EXPECT_EQ(g_draws.size(), 5u);
    g_draws.clear();
    g_viewCore.eyeAltitude = HIGH_SKY_ALTITUDE + 1;
    SkyDraw();
    // One flat band of 0x30 down to the horizon line, then the lower table's drawn bands but the
    // last, which lies wholly below the view.
    ASSERT_EQ(g_draws.size(), 8u);
    ExpectBand(g_draws[0], false, kClipped, 0, -2080, 0x30, __LINE__);
    EXPECT_EQ(g_fills, 0);
}

TEST_F(SkyFixture, AtTheSpaceAltitudeOnlyTheBlackFillAndTheStars)
{
    g_viewCore.eyeAltitude = SPACE_ALTITUDE;
    SkyDraw();
    EXPECT_TRUE(g_draws.empty());
    EXPECT_EQ(g_fills, 1);
    EXPECT_EQ(G2dTextState.colourIndex, 0);
    EXPECT_GT(g_points, 0);
}

TEST_F(SkyFixture, GlareAndFlareDecisions)
{
    const double kDegree = 3.14159265358979 / 180.0;
    auto off = [&](double degrees) {
        return std::vector<int32_t>{(int32_t)std::lround(16384 * std::sin(degrees * kDegree)), 0,
                                    (int32_t)std::lround(16384 * std::cos(degrees * kDegree))};
    };
    struct Case {
        const char *what;
        std::vector<int32_t> sun;
        int8_t outside;
        uint8_t driver;
        uint32_t pixels;
        uint32_t glare;
        uint8_t flare;
    } cases[] = {
        {"ahead, outside, pixels at the threshold", off(0), -1, DRIVER_SOFTWARE, 2, 0x5000, 1},
        {"ahead, cockpit", off(0), 0, DRIVER_SOFTWARE, 2, 0xA000, 0},
        {"ahead, outside, too few pixels", off(0), -1, DRIVER_SOFTWARE, 1, 0x5000 * 0x90 >> 8, 2},
        {"ahead, outside, Direct3D", off(0), -1, DRIVER_D3D, 15, 0x5000 * 0x90 >> 8, 2},
        {"ahead, outside, Direct3D at its threshold", off(0), -1, DRIVER_D3D, 16, 0x5000, 1},
        {"30 degrees off, outside", off(30), -1, DRIVER_SOFTWARE, 2, 0, 1},
        {"30 degrees off, cockpit", off(30), 0, DRIVER_SOFTWARE, 2, 0, 0},
        {"24 degrees off", off(24), 0, DRIVER_SOFTWARE, 2, 0, 0},
        {"behind", off(180), -1, DRIVER_SOFTWARE, 2, 0, 0},
        {"at the sun's low limit", {0, -0x200, 16376}, 0, DRIVER_SOFTWARE, 2, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_skyFrame = SkyFrameStateRec{};
        for (int i = 0; i < 3; ++i) g_skyFrame.sunDirection[i] = c.sun[i];
        CameraSelectors.outsideView = c.outside;
        g_driverSwitch.currentDriver = c.driver;
        visibleSampleCount = c.pixels;
        g_sceneSky.glareStrength = 0x1234;
        SunVisibilityUpdate();
        EXPECT_EQ(g_sceneSky.glareStrength, c.glare);
        // 2: the sun ray test decides, which the sample world leaves unblocked.
        if (c.flare != 2) {
            EXPECT_EQ(g_skyFrame.flareWanted, c.flare);
        }
        EXPECT_EQ(g_skyFrame.glareComputed, 1);
        // A second call of the frame only moves the sun's view point.
        g_sceneSky.glareStrength = 7;
        SunVisibilityUpdate();
        EXPECT_EQ(g_sceneSky.glareStrength, 7u);
        EXPECT_EQ(g_skyFrame.sunViewPoint[2], c.sun[2] * 16384);
    }
    // 23.5 degrees off still glares.
    g_skyFrame = SkyFrameStateRec{};
    std::vector<int32_t> d = off(23.5);
    for (int i = 0; i < 3; ++i) g_skyFrame.sunDirection[i] = d[i];
    CameraSelectors.outsideView = 0;
    SunVisibilityUpdate();
    EXPECT_GE(g_sceneSky.glareStrength, 0x1000u);
    EXPECT_LT(g_sceneSky.glareStrength, 0x1100u);
}

TEST_F(SkyFixture, TheLensFlareStopsAtTheFirstPointOffTheScreen)
{
    g_skyFrame.flareWanted = 1;
    g_skyFrame.sunViewPoint[2] = 0x10000000;  // straight ahead
    LensFlareDraw();
    // Points 1 to 4 lie on the screen centre; the fifth lies behind the eye.
    EXPECT_EQ(g_skyFrame.flarePoints, 4);
    // A sun below the view: its first point is already off the screen.
    g_skyFrame.sunViewPoint[1] = -0x10000000;
    g_skyFrame.sunViewPoint[2] = 0;
    LensFlareDraw();
    EXPECT_EQ(g_skyFrame.flarePoints, 0);
    g_skyFrame.flareWanted = 0;
    g_skyFrame.sunViewPoint[1] = 0;
    g_skyFrame.sunViewPoint[2] = 0x10000000;
    LensFlareDraw();
    EXPECT_EQ(g_skyFrame.flarePoints, 0);
    EXPECT_EQ(LensFlareTable[4].radius, -1);
    EXPECT_EQ(LensFlareTable[10].radius, -1);
    // A sun point far off the axis walks past the 32-bit range before it leaves the screen: the
    // walk stops there. It overflowed, which the sanitizer build of this test reports.
    g_skyFrame.flareWanted = 1;
    for (int32_t y : {143500000, INT32_MAX, INT32_MIN}) {
        g_skyFrame.sunViewPoint[0] = 0;
        g_skyFrame.sunViewPoint[1] = y;
        g_skyFrame.sunViewPoint[2] = 100000;
        LensFlareDraw();
    }
    g_skyFrame.flareWanted = 0;
    g_skyFrame.sunViewPoint[1] = 0;
}

TEST_F(SkyFixture, TheStarFieldIsFixedAndItsFirstStarFollowsTheGenerators)
{
    StarFieldBuild();
    std::vector<StarRecord> first(g_stars, g_stars + STAR_CAPACITY);
    uint32_t after = RandomSeed;
    StarFieldBuild();
    EXPECT_EQ(RandomSeed, after);
    for (int i = 0; i < STAR_CAPACITY; ++i) {
        ASSERT_EQ(g_stars[i].x, first[i].x) << i;
        ASSERT_EQ(g_stars[i].y, first[i].y) << i;
        ASSERT_EQ(g_stars[i].z, first[i].z) << i;
    }
    EXPECT_EQ(g_starCount, 196);
    for (int i = 196; i < STAR_CAPACITY; ++i) EXPECT_EQ(g_stars[i].x | g_stars[i].y | g_stars[i].z, 0) << i;
    // The first star: polar angle 13600 plus its jitter, azimuth its jitter.
    uint32_t a = (0x180E3u * 0x65D + 1) & 0xFFFFF, b = (0x784ABu * 0x65D + 1) & 0xFFFFF;
    int32_t ja = (int32_t)((a >> 8) * 1511 >> 11), jb = (int32_t)((b >> 8) * 1511 >> 11);
    int32_t d[3];
    SphereDirection(13600 + ja, jb, d);
    EXPECT_EQ(g_stars[0].x, d[0] >> 8);
    EXPECT_EQ(g_stars[0].y, d[1] >> 8);
    EXPECT_EQ(g_stars[0].z, d[2] >> 8);
    // Every built star is a unit direction.
    for (int i = 0; i < 196; ++i) {
        double l = std::sqrt((double)g_stars[i].x * g_stars[i].x + (double)g_stars[i].y * g_stars[i].y +
                             (double)g_stars[i].z * g_stars[i].z);
        EXPECT_NEAR(l, 16384.0, 64.0) << i;
    }
}

TEST_F(SkyFixture, StarsOnlyInsideTheViewArePlotted)
{
    for (StarRecord &s : g_stars) s = {};
    g_stars[0] = {0, 0, 16384};     // the view's centre
    g_stars[1] = {8192, 0, 8192};   // on the right side plane
    g_stars[2] = {0, 0, -16384};    // behind
    g_stars[3] = {-4096, 0, 16384}; // inside
    StarPointsDraw();
    EXPECT_EQ(g_points, 2);
}
