// Airport light strings and surface patches seen through an identity view: the distance
// classes with their decimation (glows near, every other point farther, nothing past the
// string's class or for an empty string), the bias of a string at the eye, the colours by
// elevation angle, the running-light timer and runner, and the patches' texture records,
// hidden and gated quads, far restriction and table order.
#include "render/airportlights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/viewparams.h"
#include "render/lighting.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/workvert.h"
#include "tests/render/poly_recorder.h"
#include "world/airports.h"
#include "world/sceneworld.h"

namespace {

using polyrec::calls;
using polyrec::drawn;

std::vector<Vertex3d> s_points;

// The recorder's 640 x 480 view with an identity view matrix (record x right, altitude up, z
// ahead), the eye at altitude 0, no haze, the light classes 2,000 / 4,000 / 8,000 apart and a
// current airport of its own at the eye.
class AirportLights : public ::testing::Test {
protected:
    polyrec::Recorder rec;
    std::unique_ptr<AirportRecord> airport = std::make_unique<AirportRecord>();
    SceneDistancesRec savedDistances = g_sceneDistances;
    TerrainHazeRec savedHaze = g_terrainHaze;
    ViewCoreParams savedCore = g_viewCore;
    AirportPlacementRec savedPlacement = AirportPlacement;
    uint8_t savedBrightness = LightStringBrightness;
    LightStringTimerRec savedTimer = LightStringTimer;
    ModelDrawContextRec savedDraw = g_modelDraw;
    uint32_t savedTick = SimClock.tickNow;
    int8_t savedPaused = SimPaused;
    float savedLight = LightLevel;

    void SetUp() override
    {
        s_points.clear();
        g_driverVect.PointDraw3dB = [](const Vertex3d *v) { s_points.push_back(*v); };
        g_driverVect.TexClamp = [] { calls.push_back("TexClamp"); };
        g_driverVect.TexWrap = [] { calls.push_back("TexWrap"); };
        Mat4f &m = g_viewParams.viewMatrixF;
        m = Mat4f{};
        m.e[0] = m.e[5] = m.e[10] = m.e[15] = 1.0f;
        g_viewCore.eyeAltitude = 0;
        g_viewCore.ewScaleF = 1.0f;
        g_viewCore.scaleZ = 128;
        g_terrainHaze = {0.0f, 0};
        const uint32_t lod[SCENE_LIGHT_LODS] = {0x350000, 2000, 4000, 8000, 16000};
        for (int i = 0; i < SCENE_LIGHT_LODS; i++) g_sceneDistances.lightLod[i] = lod[i];
        *airport = AirportRecord{};
        AirportPlacement = {airport.get(), 0, 0, 1.0f, 1.0f, 0, 0, 10};
        LightStringBrightness = 0;
        LightStringTimer = {0, 0};
        SimPaused = 0;
        LightLevel = 0.75f;
    }
    void TearDown() override
    {
        g_sceneDistances = savedDistances;
        g_terrainHaze = savedHaze;
        g_viewCore = savedCore;
        AirportPlacement = savedPlacement;
        LightStringBrightness = savedBrightness;
        LightStringTimer = savedTimer;
        g_modelDraw = savedDraw;
        SimClock.tickNow = savedTick;
        SimPaused = savedPaused;
        LightLevel = savedLight;
    }
    // The glows drawn (the sprite quads of mode 5).
    static size_t Glows()
    {
        size_t n = 0;
        for (const polyrec::Drawn &d : drawn) n += d.renderMode == LIGHT_GLOW_MODE;
        return n;
    }
};

// A string of n lights across the view at depth z, from x = -1,000 to x = 1,000.
LightString Across(int32_t z, int32_t count, int32_t lodClass = 3, uint16_t flags = 0)
{
    LightString s{};
    s.lodClass = lodClass;
    s.a[0] = -1000, s.a[2] = z;
    s.b[0] = 1000, s.b[2] = z;
    s.count = count;
    s.colourA = 0xFF800000 | 0xFF, s.colourB = 0x0000FFFF;
    s.flags = flags;
    return s;
}

TEST_F(AirportLights, AStringIsDrawnByItsDistanceClassWithFewerLightsFarAway)
{
    struct Case {
        int32_t depth, count, lodClass;
        size_t glows, points;
        float spacing;  // camera x between two points drawn
    } cases[] = {
        {1000, 10, 3, 11, 0, 0.0f},     // class 0: every light a glow
        {3000, 10, 3, 6, 0, 0.0f},      // class 1: glows, every other one (k = 1)
        {5000, 10, 3, 0, 6, 400.0f},    // class 2, k = 1: every other light, twice as far apart
        {10000, 10, 3, 0, 6, 400.0f},   // class 3, but k is at most n >> 3 = 1
        {10000, 64, 3, 0, 9, 250.0f},   // class 3, k = 3: every eighth
        {5000, 0, 3, 0, 0, 0.0f},       // no lights
        {5000, -3, 3, 0, 0, 0.0f},
        {5000, 10, 1, 0, 0, 0.0f},      // class 2 above the string's highest class
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " count " + std::to_string(c.count));
        drawn.clear(), s_points.clear();
        LightString s = Across(c.depth, c.count, c.lodClass);
        LightStringsDraw(&s, 0);
        EXPECT_EQ(Glows(), c.glows);
        ASSERT_EQ(s_points.size(), c.points);
        if (c.points >= 2) {
            EXPECT_FLOAT_EQ(s_points[0].e[V3D_X], -1000.0f);
            EXPECT_FLOAT_EQ(s_points[1].e[V3D_X] - s_points[0].e[V3D_X], c.spacing);
            EXPECT_FLOAT_EQ(s_points.back().e[V3D_X], 1000.0f);
        }
    }

    // A string centred at the eye takes the largest bias rather than dividing by 0; far ones
    // the smallest.
    calls.clear();
    LightString atEye = Across(0, 2);
    LightStringsDraw(&atEye, 0);
    EXPECT_EQ(calls.front(), "DepthBias 15");
    calls.clear();
    LightString far = Across(0x4000000, 2);
    LightStringsDraw(&far, 0);
    EXPECT_EQ(calls.front(), "DepthBias 2");
}

TEST_F(AirportLights, ColoursFollowTheAlternationOrTheAngleTheEyeSeesTheLightAt)
{
    // The eye above a light 10,000 units away, and straight above it.
    struct Case {
        double degrees;
        int32_t horizontal;
        uint32_t colour;
    } cases[] = {
        {5.0, 10000, LIGHT_COLOUR_LOW},
        {10.0, 10000, LIGHT_COLOUR_ON_PATH},
        {30.0, 10000, LIGHT_COLOUR_HIGH},
        {0.0, 0, LIGHT_COLOUR_HIGH},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.degrees);
        LightString s = Across(c.horizontal, 2, 3, LIGHT_STRING_ELEVATION);
        s.a[0] = 0;
        g_viewCore.eyeAltitude = c.horizontal ? (int32_t)std::lround(c.horizontal * std::tan(c.degrees * M_PI / 180.0)) : 500;
        EXPECT_EQ(LightColourByElevation(&s), c.colour);
    }

    // Alternating strings: A on the even side, B on the odd, swapped for end 2's strings; a
    // plain string is always A.
    g_viewCore.eyeAltitude = 0;
    struct Alt {
        uint16_t flags;
        int32_t parity;
        float red;
    } alts[] = {
        {LIGHT_STRING_ALTERNATE, 0, 1.0f},
        {LIGHT_STRING_ALTERNATE, 1, 0.0f},
        {LIGHT_STRING_ALTERNATE | LIGHT_STRING_END2, 0, 0.0f},
        {LIGHT_STRING_ALTERNATE | LIGHT_STRING_END2, 1, 1.0f},
        {LIGHT_STRING_END2, 1, 1.0f},
    };
    for (const Alt &a : alts) {
        drawn.clear();
        LightString s = Across(1000, 1, 3, a.flags);
        LightStringsDraw(&s, a.parity);
        ASSERT_FALSE(drawn.empty());
        EXPECT_NEAR(drawn[0].colour[0], a.red * 255.0f / 256.0f, 1e-6) << a.flags << " " << a.parity;
    }
}

TEST_F(AirportLights, TheTimerGivesSixteenSubStepsPerSixtyMillisecondsInBursts)
{
    struct Step {
        uint32_t tick;
        int32_t subSteps;
    } steps[] = {
        {1000, 0},   // the first frame only takes its mark
        {1033, 0},   // under 60 ms
        {1059, 0},
        {1066, 17},  // 66 ms: 66 x 16 / 60, the mark moves on to 1060
        {1100, 0},
        {1130, 18},  // 70 ms since 1060: the mark at 1120
        {1300, 48},  // 180 ms: the mark at 1300
        {1360, 0},   // exactly 60 is not past the mark
    };
    for (const Step &s : steps) {
        SimClock.tickNow = s.tick;
        LightStringTimerStep();
        EXPECT_EQ(LightStringTimer.subSteps, s.subSteps) << s.tick;
    }
}

TEST_F(AirportLights, TheRunnerCyclesThroughTheStringAndStandsStillWhilePaused)
{
    // Four lights (five points) near the eye; 16 sub-steps a frame.
    LightString s = Across(1500, 4, 3, LIGHT_STRING_RUNNING);
    auto runner = [&]() {
        drawn.clear();
        LightStringsDraw(&s, 0);
        for (size_t i = 0; i < drawn.size(); i++)
            if (drawn[i].colour[0] == 0.999f) return (int)i;
        return -1;
    };
    LightStringTimer.subSteps = 16;
    std::vector<int> seen;
    for (int frame = 0; frame < 8; frame++) seen.push_back(runner());
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0}));
    // The runner's glow is larger: 7 x 12,000 at this distance.
    LightStringTimer.subSteps = 0;
    const int at = runner();
    ASSERT_EQ(at, 0);
    const float runnerHalf = drawn[0].v[2].e[V3D_X] - drawn[0].v[0].e[V3D_X];
    const float plainHalf = drawn[1].v[2].e[V3D_X] - drawn[1].v[0].e[V3D_X];
    EXPECT_GT(runnerHalf, 5 * plainHalf);

    // Paused: no runner and the counter keeps its place.
    LightStringTimer.subSteps = 16;
    s.counter = 40;
    SimPaused = 1;
    EXPECT_EQ(runner(), -1);
    EXPECT_EQ(s.counter, 40);
    // Farther than the fifth distance it stands still too; in class 2 the runner is the only glow
    // among the points, dimmer on the odd side.
    SimPaused = 0;
    LightString far = Across(5000, 4, 3, LIGHT_STRING_RUNNING);
    drawn.clear(), s_points.clear();
    LightStringsDraw(&far, 1);
    EXPECT_EQ(far.counter, 16);
    ASSERT_EQ(Glows(), 1u);
    EXPECT_EQ(drawn[0].colour[0], 0.75f);
    EXPECT_EQ(s_points.size(), 4u);
    LightString beyond = Across(20000, 4, 3, LIGHT_STRING_RUNNING);
    LightStringsDraw(&beyond, 0);
    EXPECT_EQ(beyond.counter, 0);
}

// ---- patches ----

// Quad k of the test airport: a square 200 wide and deep at depth 1,000 + 300 k below the eye.
void PlaceQuad(AirportRecord &a, int32_t offset, int32_t k, uint16_t textureWord = 0, uint16_t flags = 0)
{
    AirportPatchQuad *q = AirportQuadAt(&a, offset);
    ASSERT_NE(q, nullptr);
    q->flags = flags;
    q->textureWord = textureWord;
    const int32_t z = 1000 + 300 * k, c[4][2] = {{-100, z}, {100, z}, {100, z + 200}, {-100, z + 200}};
    for (int i = 0; i < 4; i++) q->corners[i][0] = c[i][0], q->corners[i][1] = -100, q->corners[i][2] = c[i][1];
}

AirportPatchEntry Entry(int32_t quad, int32_t kind) { return {0, 0, 0, 0, 20, 24, quad, kind}; }

TEST_F(AirportLights, PatchesTakeTheirTextureRecordAndSkipHiddenGatedAndFarQuads)
{
    AirportRecord &a = *airport;
    a.textureRepeat = 5.5f;
    LightStringBrightness = 64;
    PlaceQuad(a, 148, 0);            // kind 2, the main surface
    PlaceQuad(a, 408, 1, 12);        // kind 5, the letter: the second table's record 12
    PlaceQuad(a, 460, 2, 11);        // kind 6 with record 11, whose id is 0
    PlaceQuad(a, 512, 3, 1, AIRPORT_PATCH_HIDDEN);
    PlaceQuad(a, 0x60, 4);           // end 1's threshold, shown while its switch is on
    PlaceQuad(a, 0x4D8, 5);          // end 2's
    a.threshold1 = 1, a.threshold2 = 0;
    const AirportPatchEntry table[] = {Entry(148, 2), Entry(408, 5), Entry(460, 6), Entry(512, 7),
                                       Entry(0x60, 0), Entry(0x4D8, 0), {-1, 0, 0, 0, 0, 0, 0, 0}};

    // Each is drawn as a decal at the draw context's distance (the overlay byte set around it).
    static std::vector<std::pair<uint8_t, uint32_t>> decals;
    decals.clear();
    g_driverVect.DrawPolygon = [] {
        decals.push_back({ScenePolyState.overlayDecal, ScenePolyState.decalDistance});
        return polyrec::RecDrawPolygon();
    };
    g_modelDraw.distance = 6;
    AirportPlacement.forward = 1;
    AirportPatchListDraw(airport.get(), table);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(decals, (std::vector<std::pair<uint8_t, uint32_t>>(3, {1, 6})));
    EXPECT_EQ(ScenePolyState.overlayDecal, 0);
    EXPECT_EQ(drawn[0].texture, AirportKindTextures[2].textureId + 1);
    EXPECT_EQ(drawn[1].texture, AirportSecondTextures[12].textureId + 1);
    EXPECT_EQ(drawn[2].texture, AirportKindTextures[0].textureId + 1);
    for (const polyrec::Drawn &d : drawn) {
        EXPECT_EQ(d.renderMode, 10);
        EXPECT_EQ(d.library, 1);
        EXPECT_EQ(d.blend, 1);
        ASSERT_EQ(d.v.size(), 4u);
        EXPECT_FLOAT_EQ(d.v[0].e[V3D_R], 0.75f);
        EXPECT_FLOAT_EQ(d.v[0].e[V3D_SHADE], 1.0f);
        EXPECT_FLOAT_EQ(d.v[0].e[V3D_FOG], 0.25f);
    }
    // Kind 2 runs its texture to the airport's repeat, the letter to its record's v1.
    const AirportPatchTexture &main = AirportKindTextures[2], &letter = AirportSecondTextures[12];
    EXPECT_FLOAT_EQ(drawn[0].v[0].e[V3D_U], main.u0);
    EXPECT_FLOAT_EQ(drawn[0].v[2].e[V3D_U], main.u1);
    EXPECT_FLOAT_EQ(drawn[0].v[2].e[V3D_V], 5.5f);
    EXPECT_FLOAT_EQ(drawn[1].v[2].e[V3D_V], letter.v1);
    // Every entry starts clamped; the surfaces of kinds 0 to 3 wrap; the list ends wrapped.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "TexClamp"), 6);
    EXPECT_EQ(calls.back(), "TexWrap");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "TexWrap"), 3);

    // Backwards from the last entry; the end-2 threshold now switched on.
    drawn.clear();
    a.threshold2 = 1;
    AirportPlacement.forward = 0;
    AirportPatchListDraw(airport.get(), table);
    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_GT(drawn[0].v[0].e[V3D_Z], drawn[1].v[0].e[V3D_Z]);
    EXPECT_EQ(drawn[3].texture, AirportKindTextures[2].textureId + 1);

    // Far from the eye only the main surface.
    drawn.clear();
    AirportPlacement.kind2Only = 1;
    AirportPatchListDraw(airport.get(), table);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].texture, AirportKindTextures[2].textureId + 1);

    // A patch behind the eye is not drawn and steps the draw context's depth ladder.
    drawn.clear();
    AirportPlacement.kind2Only = 0;
    AirportQuadAt(&a, 148)->corners[0][2] = AirportQuadAt(&a, 148)->corners[1][2] = -1000;
    AirportQuadAt(&a, 148)->corners[2][2] = AirportQuadAt(&a, 148)->corners[3][2] = -800;
    g_modelDraw.biasLadder[BIAS_CURRENT] = 0, g_modelDraw.biasLadder[BIAS_STEP] = -2;
    AirportPatchDraw(&table[0]);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(g_modelDraw.biasLadder[BIAS_CURRENT], -2);
}

}  // namespace
