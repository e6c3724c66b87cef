// Lighting: the light level, fog colour and glass shade by daylight (through the sky colour
// step and the drivers' light colour update), the light terms and the reflection, the dynamic
// light table and its accumulation with the hue-keeping clamp, vertex lighting, and the haze,
// far fade and depth-write cache.
#include "render/lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/framestate.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/d3dops.h"
#include "gfx/drvvect.h"
#include "gfx/gfxhooks.h"
#include "gfx/glide2d.h"
#include "gfx/palette.h"
#include "gfx/scenestate.h"
#include "gfx/simdrawbytes.h"
#include "gfx/skyramp.h"
#include "render/models.h"
#include "render/polypipe.h"
#include "render/sky.h"
#include "world/sceneworld.h"

namespace {

float g_fogSeen[3];
int g_fogCalls, g_maskOn, g_maskOff;

const float kFogBase[3] = {0.725f, 0.83f, 0.96f};

class Lighting : public ::testing::Test {
protected:
    DriverVect savedDriver = g_driverVect;
    GfxHooks savedHooks = g_gfxHooks;
    ViewCoreParams savedCore = g_viewCore;
    ModelDrawContextRec savedModel = g_modelDraw;
    SceneLightVectorRec savedLight = g_sceneLightVector;
    SceneSkyState savedSky = g_sceneSky;
    SimConfig savedConfig = g_simConfig;
    uint8_t savedDirect = RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX];

    void SetUp() override {
        g_driverVect = g_driverNoopSet;
        g_driverVect.FogColorSetRgb = [](const float *rgb) {
            std::memcpy(g_fogSeen, rgb, sizeof g_fogSeen);
            g_fogCalls++;
        };
        g_driverVect.DepthMaskOn = [] { g_maskOn++; };
        g_driverVect.DepthMaskOff = [] { g_maskOff++; };
        g_fogCalls = g_maskOn = g_maskOff = 0;
        g_simConfig.fogRed = kFogBase[0], g_simConfig.fogGrn = kFogBase[1], g_simConfig.fogBlu = kFogBase[2];
        g_sceneSky = SceneSkyState{};
        SceneTint = ScreenTint{};
        TargetPodMode = 0;
        SimPaused = 0;
        LightTableClear();
        LightMixWeightsSet(0x8000);
        g_lightPipe.termMode = LIGHT_TERM_BOTH;
        g_lightPipe.modelNearLight = 0;
        HazeFadeCacheInvalidate();
        g_terrainHaze = TerrainHazeRec{};
        g_viewCore.eyeEwOffset = g_viewCore.eyeAltitude = g_viewCore.eyeNsOffset = 0;
        g_viewCore.ewScaleF = g_viewCore.ewScaleInverseF = 1.0f;
        g_viewCore.scaleZ = 128;
        g_modelDraw = ModelDrawContextRec{};
        g_modelDraw.orientation[0] = g_modelDraw.orientation[4] = g_modelDraw.orientation[8] = 1.0f;
        g_modelDraw.modelScale = 1.0f;
        g_sceneLightVector = {{0, -16384, 0}, {0.0f, -1.0f, 0.0f}};
        RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = 1;
    }
    void TearDown() override {
        g_driverVect = savedDriver;
        GfxHooksInstall(&savedHooks);
        g_viewCore = savedCore;
        g_modelDraw = savedModel;
        g_sceneLightVector = savedLight;
        g_sceneSky = savedSky;
        g_simConfig = savedConfig;
        RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = savedDirect;
        LightTableClear();
        TargetPodMode = 0;
    }
    static void Daylight(uint32_t d) { g_sceneSky.daylight = d; }
};

// ---- light level, fog colour, glass shade ----

TEST_F(Lighting, LightLevelByDaylightAndPodView) {
    struct Case {
        uint32_t daylight;
        uint8_t pod;
        float level;
    } cases[] = {
        {0, 0, 0.2f},     {32768, 0, 0.2f + 0.8f * 32768.0f / 65535.0f}, {65535, 0, 1.0f},
        {0, 1, 1.0f},     {32768, 1, 1.0f},                              {65535, 3, 1.0f},
    };
    for (const Case &c : cases) {
        Daylight(c.daylight);
        TargetPodMode = c.pod;
        SkyFogColorByTime();
        EXPECT_NEAR(LightLevel, c.level, 1e-6) << c.daylight << " pod " << (int)c.pod;
        EXPECT_NEAR(HazeColour[0], c.level * 0.99f, 1e-6);
        EXPECT_NEAR(HazeColour[1], c.level * 0.4f, 1e-6);
        EXPECT_NEAR(HazeColour[2], c.level * 0.45f, 1e-6);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(g_fogSeen[i], c.level * kFogBase[i], 1e-6);
    }
    EXPECT_EQ(g_fogCalls, 6);
}

TEST_F(Lighting, TheSkyColourStepHandsTheDriverTheFogColourByDaylight) {
    GfxHooks hooks{};
    hooks.SkyFogColorByTime = SkyFogColorByTime;
    GfxHooksInstall(&hooks);
    for (uint32_t d : {0u, 65535u}) {
        Daylight(d);
        g_sceneSky.daylightSquare = (d * d) >> 16;
        g_fogCalls = 0;
        SkyColorsUpdate();
        ASSERT_EQ(g_fogCalls, 1);
        float level = d ? 1.0f : 0.2f;
        for (int i = 0; i < 3; i++) EXPECT_NEAR(g_fogSeen[i], level * kFogBase[i], 1e-6) << d << " " << i;
    }
}

TEST_F(Lighting, TheSceneTintPullsTheFogTowardItsColour) {
    Daylight(65535);
    SceneTint = {0xFFFF, 63 * 256, 32 * 256, 0};  // a full-weight orange tint
    SkyFogColorByTime();
    float s = 65535.0f / 65536.0f;
    float f = s * s * s * s * 0.5f;
    const float tint[3] = {252.0f / 256.0f, 128.0f / 256.0f, 0.0f};
    for (int i = 0; i < 3; i++) EXPECT_NEAR(FogColour[i], kFogBase[i] + (tint[i] - kFogBase[i]) * f, 1e-6);
    // A half-weight tint pulls by (1/2)^4 / 2.
    SceneTint.alpha = 0x8000;
    SkyFogColorByTime();
    EXPECT_NEAR(FogColour[2], kFogBase[2] * (1.0f - 1.0f / 32.0f), 1e-6);
}

TEST_F(Lighting, GlassShadeAndTheDriversSpriteLightFollowTheDaylight) {
    GfxHooks hooks{};
    hooks.AmbientFromTimeOfDay = AmbientFromTimeOfDay;
    GfxHooksInstall(&hooks);
    struct Case {
        uint32_t daylight;
        float glass;
        int sprite;  // the drivers' 160 x ((ambient >> 2) + 0xC000) >> 16
    } cases[] = {{0, 0.375f, 120}, {32768, 0.4375f, 140}, {65535, 0.5f, 159}};
    for (const Case &c : cases) {
        Daylight(c.daylight);
        LightColorUpdate_D3D();
        EXPECT_NEAR(GlassShade[0], c.glass, 1e-5) << c.daylight;
        EXPECT_EQ(GlassShade[0], GlassShade[1]);
        EXPECT_EQ(GlassShade[1], GlassShade[2]);
        EXPECT_EQ(SceneLightLevel, c.daylight);
        EXPECT_FLOAT_EQ(SpriteLightColour[0], c.sprite / 256.0f);
        // The sprite light is 160 / 256 of the glass shade's g, to within one step.
        EXPECT_NEAR(SpriteLightColour[0], 2.0f * GlassShade[0] * 160.0f / 256.0f, 1.0 / 256);
        LightColorUpdate_Glide();
        EXPECT_FLOAT_EQ(SpriteLightColour[2], c.sprite / 256.0f);
    }
}

// ---- light terms ----

TEST_F(Lighting, LightTermMarginAndModes) {
    // A floor facing up at the origin; the light comes in at n . l = c along x, and the eye
    // sits on the mirrored ray, so the specular term is the full scale whenever computed.
    const float n[3] = {0.0f, 1.0f, 0.0f};
    const int32_t p[3] = {0, 0, 0};
    struct Case {
        float nl;
        uint8_t mode;
        float expected;  // times the scale
    } cases[] = {
        {0.2f, 1, 0.0f},  {0.2f, 2, 0.0f},  {0.2f, 3, 0.0f},   // faces away past the margin
        {0.05f, 1, 0.0f}, {0.05f, 2, 1.0f}, {0.05f, 3, 0.5f},  // inside the margin: specular only
        {-1.0f, 1, 1.0f}, {-1.0f, 2, 1.0f}, {-1.0f, 3, 1.0f},  // straight on
        {-0.6f, 1, 0.6f}, {-0.6f, 0, 0.0f},
    };
    for (const Case &c : cases) {
        float side = std::sqrt(1.0f - c.nl * c.nl);
        const float l[3] = {side, c.nl, 0.0f};
        // Reflected ray (side, -nl, 0); the eye 10,000 units back along it from the point.
        g_viewCore.eyeEwOffset = (int32_t)std::lround(side * 10000.0f);
        g_viewCore.eyeAltitude = (int32_t)std::lround(-c.nl * 10000.0f);
        EXPECT_NEAR(LightTerm(p, n, l, c.mode, 2.0f), c.expected * 2.0f, 2e-4) << c.nl << " mode " << (int)c.mode;
    }
    // The eye on the light's side sees no highlight.
    const float l[3] = {0.0f, -1.0f, 0.0f};
    g_viewCore.eyeEwOffset = 0, g_viewCore.eyeAltitude = -10000;
    EXPECT_FLOAT_EQ(LightTerm(p, n, l, LIGHT_TERM_SPECULAR, 1.0f), 0.0f);
    // The mix weights.
    LightMixWeightsSet(0x4000);
    EXPECT_FLOAT_EQ(g_lightPipe.specularWeight, 0.25f);
    EXPECT_FLOAT_EQ(g_lightPipe.diffuseWeight, 0.75f);
    const float slant[3] = {0.8f, -0.6f, 0.0f};
    g_viewCore.eyeEwOffset = 8000, g_viewCore.eyeAltitude = 6000;  // on the mirrored ray
    EXPECT_NEAR(LightTerm(p, n, slant, LIGHT_TERM_BOTH, 1.0f), 0.6f * 0.75f + 1.0f * 0.25f, 1e-5);
    const int32_t fixedUp[3] = {0, 16384, 0};
    EXPECT_FLOAT_EQ(LightTermFixedNormal(p, fixedUp, slant, LIGHT_TERM_DIFFUSE, 1.0f), 0.6f);
    EXPECT_FLOAT_EQ(LightDiffuseTerm(n, slant, 2.0f), 1.2f);
    const float fromBelow[3] = {0.0f, 1.0f, 0.0f};
    EXPECT_FLOAT_EQ(LightDiffuseTerm(n, fromBelow, 1.0f), 0.0f);
}

TEST(LightReflect, MatchesThePlainFormulaWhicheverComponentPivots) {
    const float v[3] = {0.3f, -0.7f, 0.65f};
    const float normals[][3] = {
        {3.0f, 1.0f, -2.0f},  {-5.0f, 0.5f, 0.25f},            // x the largest
        {0.5f, -4.0f, 1.0f},  {0.0f, 1.0f, 0.0f},              // y
        {1.0f, 2.0f, -5.0f},  {0.0f, 0.0f, 1.0f},              // z
        {1.0f, 1.0f, 1.0f},   {-2.0f, 0.0f, 2.0f}, {0.0f, 3.0f, -3.0f}, {1.0f, -1.0f, 0.5f},  // equal magnitudes
    };
    for (const auto &n : normals) {
        float out[3];
        ReflectVector(v, n, out);
        float vn = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
        float nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(out[i], v[i] - 2.0f * vn / nn * n[i], 1e-6) << n[0] << "," << n[1] << "," << n[2] << " " << i;
    }
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    float out[3];
    ReflectVector(v, zero, out);
    for (int i = 0; i < 3; i++) EXPECT_EQ(out[i], v[i]);
}

// ---- the light table ----

TEST_F(Lighting, TheTableFillsReusesAndCountsOnlyActiveLights) {
    const int32_t pos[3] = {100, 200, 300};
    const float colour[3] = {1.0f, 0.7f, 0.25f};
    DynLight *lights[DYN_LIGHTS];
    for (int i = 0; i < DYN_LIGHTS; i++) {
        lights[i] = LightAdd(1, 1000 + i, pos, 5000, 1, colour);
        ASSERT_EQ(lights[i], &g_lightTable.lights[i]);
    }
    EXPECT_EQ(g_lightTable.count, 16);
    EXPECT_EQ(lights[3]->diffuseWeight, 0.5f);
    EXPECT_EQ(lights[3]->specularWeight, 0.5f);
    EXPECT_EQ(lights[3]->falloff, 1);
    EXPECT_EQ(LightAdd(1, 99, pos, 5000, 1, colour), nullptr);
    EXPECT_EQ(g_lightTable.count, 16);

    EXPECT_EQ(LightRemove(lights[5]), 0);
    EXPECT_EQ(g_lightTable.count, 15);
    // A second removal of the same light, and a pointer that is not in the table, change nothing.
    EXPECT_EQ(LightRemove(lights[5]), 1);
    DynLight stray = *lights[6];
    EXPECT_EQ(LightRemove(&stray), 1);
    EXPECT_EQ(LightRemove(nullptr), 1);
    EXPECT_EQ(g_lightTable.count, 15);
    EXPECT_EQ(LightAdd(2, 77, pos, 100, 0, colour), lights[5]);
    EXPECT_EQ(g_lightTable.count, 16);

    EXPECT_EQ(LightRemoveByOwner(1, 1009), 0);
    EXPECT_FALSE(g_lightTable.lights[9].flags & DYN_LIGHT_ACTIVE);
    EXPECT_EQ(LightRemoveByOwner(1, 1009), 1);
    EXPECT_EQ(LightRemoveByOwner(2, 1010), 1);  // the kind is part of the key
    EXPECT_EQ(g_lightTable.count, 15);

    LightTableClear();
    EXPECT_EQ(g_lightTable.count, 0);
    EXPECT_FALSE(g_lightTable.lights[0].flags & DYN_LIGHT_ACTIVE);
}

TEST_F(Lighting, NoLightIsAddedWhilePaused) {
    const int32_t pos[3] = {0, 0, 0};
    const float colour[3] = {1.0f, 1.0f, 1.0f};
    for (int8_t paused : {1, -1}) {
        SimPaused = paused;
        EXPECT_EQ(LightAdd(1, 1, pos, 10, 0, colour), nullptr);
    }
    EXPECT_EQ(g_lightTable.count, 0);
    SimPaused = 0;
    EXPECT_NE(LightAdd(1, 1, pos, 10, 0, colour), nullptr);
}

TEST_F(Lighting, UpdateMovesTheLightAndKeepsItsFalloff) {
    const int32_t pos[3] = {0, 0, 0}, moved[3] = {-400, 50, 9000};
    const float colour[3] = {1.0f, 0.7f, 0.25f}, dim[3] = {0.5f, 0.1f, 0.0f};
    DynLight *l = LightAdd(1, 42, pos, 20000, 1, colour);
    ASSERT_NE(l, nullptr);
    l->diffuseWeight = 0.9f;
    EXPECT_EQ(LightUpdate(1, 42, moved, 300, dim), 0);
    EXPECT_EQ(l->position[2], 9000);
    EXPECT_EQ(l->radius, 300);
    EXPECT_EQ(l->colour[0], 0.5f);
    EXPECT_EQ(l->falloff, 1);
    EXPECT_EQ(l->diffuseWeight, 0.5f);
    EXPECT_EQ(LightUpdate(1, 43, moved, 300, dim), 1);
    EXPECT_EQ(LightUpdate(2, 42, moved, 300, dim), 1);
    LightRemove(l);
    EXPECT_EQ(LightUpdate(1, 42, moved, 300, dim), 1);
}

TEST_F(Lighting, NearPointTestsEachAxisShifted) {
    const int32_t pos[3] = {1000, -2000, 3000};
    const float colour[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(LightNearPoint(1000, -2000, 3000, 0), 0);  // no light yet
    LightAdd(1, 1, pos, 100, 0, colour);
    struct Case {
        int32_t x, y, z;
        int shift;
        int near;
    } cases[] = {
        {1000, -2000, 3000, 0, 1}, {1099, -1901, 2901, 0, 1}, {1100, -2000, 3000, 0, 0},
        {1000, -2100, 3000, 0, 0}, {1000, -2000, 2900, 0, 0}, {1000 + 1599, -2000, 3000 - 1584, 4, 1},
        {1000 + 1600, -2000, 3000, 4, 0},
        {1000, -2000, 3000 - 1599, 4, 0},  // the shift rounds down: -1599 >> 4 is -100
        {INT32_MIN, -2000, 3000, 0, 0},  // the difference does not wrap into range
    };
    for (const Case &c : cases)
        EXPECT_EQ(LightNearPoint(c.x, c.y, c.z, c.shift), c.near) << c.x << " " << c.y << " " << c.z;
    g_lightTable.lights[0].flags = 0;
    EXPECT_EQ(LightNearPoint(1000, -2000, 3000, 0), 0);
}

// ---- dynamic lights on a point ----

TEST_F(Lighting, ALightOnThePointGivesTheFullScale) {
    const int32_t p[3] = {5000, 6000, 7000};
    const float colour[3] = {1.0f, 0.5f, 0.25f};
    const float down[3] = {0.0f, -1.0f, 0.0f};  // a light at the point shines up onto it
    for (int32_t falloff : {0, 1}) {
        LightTableClear();
        LightAdd(1, 1, p, 1000, falloff, colour);
        Vertex3d v{};
        v.e[V3D_R] = v.e[V3D_G] = v.e[V3D_B] = 0.1f;
        AccumulateDynamicLights(p, down, &v, LIGHT_TERM_DIFFUSE, 0.5f, 0.0f, 1.0f);
        // k = scale / 1: each channel gains 0.5 x colour x the diffuse weight 0.5.
        EXPECT_FLOAT_EQ(v.e[V3D_R], 0.1f + 0.25f) << falloff;
        EXPECT_FLOAT_EQ(v.e[V3D_G], 0.1f + 0.125f);
        EXPECT_FLOAT_EQ(v.e[V3D_B], 0.1f + 0.0625f);
        EXPECT_FLOAT_EQ(v.e[V3D_SPEC_R], 0.25f);
        EXPECT_FLOAT_EQ(v.e[V3D_SPEC_B], 0.0625f);
    }
}

TEST_F(Lighting, TwoLightsPastTheClampKeepTheirHue) {
    const int32_t p[3] = {0, 0, 0};
    const float a[3] = {1.0f, 0.5f, 0.0f}, b[3] = {0.8f, 0.2f, 0.1f};
    const float down[3] = {0.0f, -1.0f, 0.0f};
    LightAdd(1, 1, p, 1000, 0, a);
    LightAdd(1, 2, p, 1000, 1, b);
    Vertex3d v{};
    AccumulateDynamicLights(p, down, &v, LIGHT_TERM_DIFFUSE, 2.0f, 0.0f, 1.0f);
    // Sums (1.8, 0.7, 0.1), scaled so that red is exactly the clamp.
    EXPECT_EQ(v.e[V3D_R], 1.0f);
    EXPECT_FLOAT_EQ(v.e[V3D_G], 0.7f / 1.8f);
    EXPECT_FLOAT_EQ(v.e[V3D_B], 0.1f / 1.8f);
    EXPECT_EQ(v.e[V3D_SPEC_R], 1.0f);
    EXPECT_FLOAT_EQ(v.e[V3D_SPEC_G], 0.7f / 1.8f);
}

TEST_F(Lighting, TheBoxCullAndTheFalloffs) {
    const int32_t at[3] = {0, 0, 0};
    const float white[3] = {1.0f, 1.0f, 1.0f};
    const float facing[3] = {-1.0f, 0.0f, 0.0f};  // faces back toward a light on the -x side
    struct Case {
        int32_t dx;
        int32_t falloff;
        float minDistance;
        float k;  // expected intensity, 0 when culled
    } cases[] = {
        {2000, 0, 0.0f, 0.0f},                      // half of 2000 is not below the radius 1000
        {1999, 0, 0.0f, 1.0f / (2.999f * 2.999f)},  // inverse square of dist / radius + 1
        {1999, 1, 0.0f, 1.0f / (2.999f * 2.999f * 2.999f)},
        {500, 0, 1000.0f, 0.25f},                   // the distance is raised to the minimum
    };
    for (const Case &c : cases) {
        LightTableClear();
        LightAdd(1, 1, at, 1000, c.falloff, white);
        const int32_t p[3] = {c.dx, 0, 0};
        Vertex3d v{};
        v.e[V3D_SPEC_G] = 0.7f;  // left as it was when no light passes
        AccumulateDynamicLights(p, facing, &v, LIGHT_TERM_DIFFUSE, 1.0f, c.minDistance, 1.0f);
        EXPECT_NEAR(v.e[V3D_R], c.k * 0.5f, 1e-6) << c.dx << " " << c.falloff;
        EXPECT_NEAR(v.e[V3D_SPEC_G], c.k ? c.k * 0.5f : 0.7f, 1e-6);
    }
}

// ---- vertex lighting ----

TEST_F(Lighting, VertexLightBySide) {
    LightLevel = 0.5f;
    g_lightPipe.termMode = LIGHT_TERM_DIFFUSE;
    g_intVertices[3][0] = g_intVertices[3][1] = g_intVertices[3][2] = 0;
    const int32_t down[3] = {0, -16384, 0}, sideways[3] = {16384, 0, 0};
    struct Case {
        uint32_t flags;
        const int32_t *normal;
        int side;
        float shade, k;
    } cases[] = {
        {FACE_LIT_SUN, sideways, 0, 0.7f, 0.7f},   // side 0 faces up: fully lit
        {FACE_LIT_SUN, down, 2, 0.7f, 0.7f},       // side 2 turns the normal round
        {FACE_LIT_SUN, down, 1, 0.2f, 0.2f},       // facing away: the base 0.4 only
        {FACE_LIT_DYNAMIC, sideways, 1, 0.2f, 0.2f},
        {FACE_LIT_SUN | FACE_SHADE_INTENSITY, sideways, 0, 0.5f, 0.7f},
        {0, sideways, 0, 1.0f, 1.0f},              // unlit: colour kept, shade 1.0
    };
    for (const Case &c : cases) {
        Vertex3d v{};
        v.e[V3D_R] = 1.0f, v.e[V3D_G] = 0.5f, v.e[V3D_B] = 0.2f;
        VertexLight(c.flags, c.normal, 3, c.side, &v);
        EXPECT_FLOAT_EQ(v.e[V3D_SHADE], c.shade) << std::hex << c.flags << " side " << c.side;
        EXPECT_FLOAT_EQ(v.e[V3D_R], c.k);
        EXPECT_FLOAT_EQ(v.e[V3D_G], 0.5f * c.k);
        EXPECT_FLOAT_EQ(v.e[V3D_B], 0.2f * c.k);
    }
}

TEST_F(Lighting, VertexLightTurnsTheNormalWithTheObject) {
    LightLevel = 1.0f;
    g_lightPipe.termMode = LIGHT_TERM_DIFFUSE;
    // The object is rolled so that its +x axis points up: N_y = n_x M[1][0].
    float *m = g_modelDraw.orientation;
    for (int i = 0; i < 9; i++) m[i] = 0.0f;
    m[1 * 3 + 0] = 1.0f;
    m[0 * 3 + 1] = -1.0f;
    m[2 * 3 + 2] = 1.0f;
    const int32_t modelX[3] = {16384, 0, 0};
    Vertex3d v{};
    v.e[V3D_R] = v.e[V3D_G] = v.e[V3D_B] = 0.5f;
    VertexLight(FACE_LIT_SUN, modelX, 0, 1, &v);
    EXPECT_FLOAT_EQ(v.e[V3D_SHADE], 1.0f);  // 0.4 + 1, limited to 1.0
    EXPECT_FLOAT_EQ(v.e[V3D_R], 0.7f);      // 0.5 x 1.4
}

TEST_F(Lighting, VertexLightAddsTheNearLightsAtTheVertexWorldPoint) {
    LightLevel = 0.5f;
    g_lightPipe.termMode = LIGHT_TERM_DIFFUSE;
    g_viewCore.eyeAltitude = 5020;  // level with the vertex: the dynamic light gives no highlight
    g_viewCore.ewScaleInverseF = 2.0f;
    g_modelDraw.modelScale = 0.5f;
    g_modelDraw.objectPosition[0] = 100000, g_modelDraw.objectPosition[1] = 5000, g_modelDraw.objectPosition[2] = -70000;
    g_intVertices[7][0] = 100, g_intVertices[7][1] = 40, g_intVertices[7][2] = -60;
    // The vertex's world point: (100 x 0.5 x 2, 40 x 0.5, -60 x 0.5) + the object; a light of
    // radius 1 only reaches it there.
    const int32_t world[3] = {100100, 5020, -70030};
    const float red[3] = {1.0f, 0.0f, 0.0f};
    LightAdd(1, 1, world, 1, 0, red);
    const int32_t down[3] = {0, -16384, 0};
    struct Case {
        uint32_t flags;
        uint8_t near;
        float red;
    } cases[] = {
        {FACE_LIT_DYNAMIC, 1, 0.2f + 3.0f * 0.5f * 0.5f},  // sun base 0.2, then the light at k = 3
        {FACE_LIT_DYNAMIC, 0, 0.2f},                      // the object was not marked near a light
        {FACE_LIT_SUN, 1, 0.2f},                          // sun-lit faces take no dynamic light
    };
    for (const Case &c : cases) {
        g_lightPipe.modelNearLight = c.near;
        Vertex3d v{};
        v.e[V3D_R] = 1.0f;
        VertexLight(c.flags, down, 7, 1, &v);
        EXPECT_FLOAT_EQ(v.e[V3D_R], c.red > 1.0f ? 1.0f : c.red) << std::hex << c.flags << " " << (int)c.near;
    }
    // Elsewhere the light is out of reach.
    g_lightPipe.modelNearLight = 1;
    g_intVertices[7][0] = 50;
    Vertex3d v{};
    v.e[V3D_R] = 1.0f;
    VertexLight(FACE_LIT_DYNAMIC, down, 7, 1, &v);
    EXPECT_FLOAT_EQ(v.e[V3D_R], 0.2f);
}

TEST_F(Lighting, TheRasterShadeWithoutDirectVertices) {
    RenderFeatureFlags[RENDER_FEATURE_DIRECT_VERTEX] = 0;
    LightLevel = 1.0f;
    g_lightPipe.termMode = LIGHT_TERM_DIFFUSE;
    const int32_t up[3] = {0, 16384, 0};
    Vertex3d v{};
    v.e[V3D_R] = 0.5f;
    VertexLight(FACE_LIT_SUN, up, 0, 1, &v);
    EXPECT_FLOAT_EQ(v.e[V3D_RASTER_SHADE], 1.0f);  // k = 1.4, limited
    EXPECT_FLOAT_EQ(v.e[V3D_R], 0.7f);
    v = Vertex3d{};
    v.e[V3D_RASTER_SHADE] = 0.8f;
    VertexLight(0, up, 0, 1, &v);
    EXPECT_EQ(v.e[V3D_RASTER_SHADE], 0.0f);  // unlit: k = 0
    // A vertex number outside the array lights nothing.
    v = Vertex3d{};
    v.e[V3D_R] = 3.0f, v.e[V3D_SHADE] = 0.3f, v.e[V3D_RASTER_SHADE] = 0.8f;
    VertexLight(FACE_LIT_SUN, up, -1, 1, &v);
    VertexLight(FACE_LIT_SUN, up, CAM_VERTEX_CAPACITY, 1, &v);
    EXPECT_EQ(v.e[V3D_R], 3.0f);
    EXPECT_EQ(v.e[V3D_SHADE], 0.3f);
    EXPECT_EQ(v.e[V3D_RASTER_SHADE], 0.0f);
}

// ---- haze and far fade ----

TEST_F(Lighting, FarFadeByDistance) {
    // (a, 0, a) has the approximate length (2a + a + a) x 0.3125 = 1.25 a.
    struct Case {
        float a;
        float fade;
    } cases[] = {
        {0.0f, 1.0f},      {3200000.0f, 1.0f},  // 4,000,000
        {6533334.0f, 0.5f},                     // 8,166,667.5
        {9866668.0f, 0.0f},                     // 12,333,335
        {16000000.0f, 0.0f},
    };
    for (const Case &c : cases) {
        const float p[3] = {c.a, 0.0f, c.a};
        HazeFadeFactors(p, 1.0f);
        if (c.fade == 0.5f)
            EXPECT_NEAR(g_lightPipe.farFade, 0.5f, 1e-6);
        else
            EXPECT_EQ(g_lightPipe.farFade, c.fade) << c.a;
    }
    // The length grows with the scale and the zoom, and x is taken in view scale.
    const float p[3] = {3200000.0f, 0.0f, 3200000.0f};
    g_viewCore.scaleZ = 256;
    HazeFadeFactors(p, 0.5f);
    EXPECT_EQ(g_lightPipe.farFade, 1.0f);
    HazeFadeFactors(p, 1.0f);
    EXPECT_NEAR(g_lightPipe.farFade, 0.52f, 1e-4);  // length 8,000,000
    g_viewCore.scaleZ = 128;
    g_viewCore.ewScaleF = 2.0f;
    HazeFadeFactors(p, 1.0f);  // (2 x 2a + 2a + a) x 0.3125 = 7,000,000
    EXPECT_NEAR(g_lightPipe.farFade, 0.64f, 1e-4);
}

TEST_F(Lighting, HazeByDensityAndMode) {
    const float p[3] = {3200000.0f, 0.0f, 3200000.0f};  // length 4,000,000
    EXPECT_EQ(HazeFadeFactors(p, 1.0f), 0.0f);          // no haze until the terrain sets a density
    g_terrainHaze.density = 1e-6f;
    EXPECT_NEAR(HazeFadeFactors(p, 1.0f), 0.4f, 1e-6);
    EXPECT_NEAR(g_lightPipe.hazeAmount, 0.4f, 1e-6);
    g_terrainHaze.mode = TERRAIN_HAZE_SQUARED;
    EXPECT_EQ(HazeFadeFactors(p, 1.0f), 1.0f);          // limited to 1.0
    g_terrainHaze.density = 1e-13f;
    EXPECT_NEAR(HazeFadeFactors(p, 1.0f), 0.16f, 1e-5);
}

TEST_F(Lighting, DepthWritesSwitchOncePerChangeOfTheFade) {
    const float nearP[3] = {0.0f, 0.0f, 1000.0f};
    const float farP[3] = {8000000.0f, 0.0f, 8000000.0f};
    struct Step {
        const float *p;
        bool invalidate;
        int on, off;  // the totals after the step
    } steps[] = {
        {nearP, false, 1, 0}, {nearP, false, 1, 0}, {farP, false, 1, 1}, {farP, false, 1, 1},
        {nearP, false, 2, 1}, {nearP, true, 3, 1},  {farP, true, 3, 2},  {farP, false, 3, 2},
    };
    for (const Step &s : steps) {
        if (s.invalidate) HazeFadeCacheInvalidate();
        HazeFadeFactors(s.p, 1.0f);
        EXPECT_EQ(g_maskOn, s.on);
        EXPECT_EQ(g_maskOff, s.off);
    }
}

}  // namespace
