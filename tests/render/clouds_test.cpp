// Clouds through a recording driver: the layer set-up from the mission image's words as a table
// (clamps, the write-back, the 64-bit feet conversion, no image or a short one); the gates of
// the clouds-on byte, the map view, the visibility and the pause over drawing and drift, with
// the drift's fold; the deck's shade by distance and its tile corners; the deck's depth state
// in both passes; the puff-grid origin on its grid; the above-base fade; the puffs' height above
// the ground over a flat region and over terrain that is not loaded, their fades and give-up;
// and the nearest puff and the in-cloud tint it gives the palette.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/framestate.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/palette.h"
#include "gfx/renderopts.h"
#include "render/clouds.h"
#include "render/earth.h"
#include "render/lighting.h"
#include "render/scene.h"
#include "tests/render/poly_recorder.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

using polyrec::calls;
using polyrec::drawn;

int32_t FeetUnits(int32_t feet) { return (int32_t)(((int64_t)feet * 0xB7C2) >> 8); }

// The driver state a polygon was drawn with.
struct DrawState {
    uint8_t lessEqual, depthTest;
    float depthScale;
};
std::vector<DrawState> s_drawStates;

// The eye over region (475, 255), east of KSFO, offsets in 16-unit steps chosen so that the
// first puff of the centre field lies right at the eye with the drift at 0: the grid origin is
// then (-344064, -442368).
constexpr int32_t kEyeX = 16 * (101 * 0x80000 + 81920), kEyeZ = 16 * (120 * 0x80000 + 180224);
constexpr int16_t kRegionX = 475, kRegionZ = 255;

class Clouds : public ::testing::Test {
protected:
    polyrec::Recorder recorder;
    ViewCoreParams savedCore = g_viewCore;
    ViewParams savedView = g_viewParams;
    RenderOptions savedOptions = g_renderOptions;
    uint32_t savedHaze = g_sceneDistances.hazeBase;
    MapViewFlagsRec savedMap = MapViewFlags;
    int8_t savedPaused = SimPaused;
    double savedFactor = SimClock.frameFactor;
    int32_t savedDaylight = DaylightLevel;
    float savedLightLevel = LightLevel;
    SceneSkyState savedSky = g_sceneSky;
    WorldDataFilesRec savedFiles = WorldDataFiles;
    float savedBlend = g_simConfig.elevBlend;
    std::vector<uint8_t> image;
    int32_t allocs = 0, frees = 0;

    void SetUp() override
    {
        s_drawStates.clear();
        DriverVect &d = g_driverVect;
        d.DrawPolygon = [] {
            s_drawStates.push_back({g_d3dScene.DepthLessEqual, RenderStateCache.depthTest, g_d3dScene.D3dDepthScale});
            return polyrec::RecDrawPolygon();
        };
        d.TexFilterModeA = [] { calls.push_back("FilterA"); };
        d.DepthTestOn = [] {
            RenderStateCache.depthTest = 1;
            calls.push_back("DepthTestOn");
        };
        d.DepthTestOff = [] {
            RenderStateCache.depthTest = 0;
            calls.push_back("DepthTestOff");
        };
        g_renderOptions.clouds = 1;
        g_sceneDistances.hazeBase = 0x0F000000;
        MapViewFlags.mapView = 0;
        SimPaused = 0;
        SimClock.frameFactor = 1.0;
        DaylightLevel = 65535;
        LightLevel = 1.0f;
        CloudDrift = CloudDriftRec{};
        g_sceneSky = SceneSkyState{};
        g_d3dScene.DepthLessEqual = 0;
        g_d3dScene.D3dDepthScale = 1.0f;
        RenderStateCache.depthTest = 1;
        WorldDataFiles = WorldDataFilesRec{};
        g_viewCore.eyeEwZone = 10, g_viewCore.eyeNsZone = 5;
        g_viewCore.eyeEwOffset = kEyeX, g_viewCore.eyeNsOffset = kEyeZ;
        LookUp();
        CloudLayerSetup();  // the least layer: 4,000 to 15,840 ft
        g_viewCore.eyeAltitude = FeetUnits(3000);
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
    }
    void TearDown() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        g_viewCore = savedCore;
        g_viewParams = savedView;
        g_renderOptions = savedOptions;
        g_sceneDistances.hazeBase = savedHaze;
        MapViewFlags = savedMap;
        SimPaused = savedPaused;
        SimClock.frameFactor = savedFactor;
        DaylightLevel = savedDaylight;
        LightLevel = savedLightLevel;
        g_sceneSky = savedSky;
        WorldDataFiles = savedFiles;
        g_d3dScene.DepthLessEqual = 0;
        g_d3dScene.D3dDepthScale = 1.0f;
        CloudDrift = CloudDriftRec{};
        g_simConfig.elevBlend = savedBlend;
        UpdateElevScaleFactor();
    }

    // Camera x = world x, camera y = world z and the view axis straight up or straight down.
    static void Look(float up)
    {
        Mat4f &m = g_viewParams.viewMatrixF;
        m = Mat4f{};
        m.e[0] = 1.0f;
        m.e[9] = 1.0f;
        m.e[6] = up;
        m.e[15] = 1.0f;
    }
    static void LookUp() { Look(1.0f); }
    static void LookDown() { Look(-1.0f); }

    // A mission image of `size` bytes with the two cloud words.
    void Image(uint32_t size, uint16_t base, uint16_t top)
    {
        image.assign(size, 0);
        auto put = [&](uint32_t at, uint16_t v) {
            if (at + 2 <= size) std::memcpy(&image[at], &v, 2);
        };
        put(0x17A, base);
        put(0x180, top);
        WorldDataFiles.missionData = image.data();
        WorldDataFiles.missionDataSize = (int32_t)size;
    }
    uint16_t Word(uint32_t at) const
    {
        uint16_t v = 0;
        if (at + 2 <= image.size()) std::memcpy(&v, &image[at], 2);
        return v;
    }

    // Region (kRegionX, kRegionZ) in slot 0, its ground flat at `feet`.
    static void FlatRegion(float feet)
    {
        DefaultTerrainCellInit();
        std::vector<uint8_t> elp = MkwElpFile(kRegionX, kRegionZ);
        for (int32_t cell = 0; cell < 64; cell++) {
            uint32_t block;
            std::memcpy(&block, &elp[4 * cell], 4);
            for (int32_t post = 0; post < 289; post++) std::memcpy(&elp[block + 84 + 8 * post], &feet, 4);
        }
        RegionRecord &r = regionTable[0];
        r = RegionRecord{};
        r.regionX = kRegionX, r.regionZ = kRegionZ;
        r.elevationData = static_cast<uint8_t *>(MemAlloc(elp.size()));
        std::memcpy(r.elevationData, elp.data(), elp.size());
        r.elevationSize = (int32_t)elp.size();
        r.terrainMesh = static_cast<uint8_t *>(MemAlloc(REGION_MESH_BYTES));
        BuildRegionMesh(&r);
        r.stateFlags = REGION_LOADED;
    }
    static int32_t GroundAtEye()
    {
        return GetGroundHeight(kEyeX, kEyeZ, 10, 5, nullptr);
    }
};

TEST_F(Clouds, LayerSetUpClampsTheMissionWordsAndWritesThemBack)
{
    struct Case {
        uint32_t size;  // 0: no image
        uint16_t base, top;
        int32_t baseFt, topFt;
        uint16_t baseAfter, topAfter;  // the image's words afterwards
    } cases[] = {
        {0x200, 2000, 9000, 4000, 15840, 4000, 15840},
        {0x200, 9000, 12000, 9000, 19000, 9000, 19000},
        {0x200, 60000, 20000, 55535, 65535, 55535, 65535},  // the top still fits the word
        {0x200, 5000, 30000, 5000, 30000, 5000, 30000},
        {0x200, 5840, 15840, 5840, 15840, 5840, 15840},     // exactly 10,000 ft apart
        {0, 0, 0, 4000, 15840, 0, 0},
        {0x180, 2000, 9000, 4000, 15840, 2000, 0},          // the top's word lies beyond the image
        {0x181, 2000, 9000, 4000, 15840, 2000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.base) + " " + std::to_string(c.top));
        if (c.size) {
            Image(c.size, c.base, c.top);
        } else {
            image.clear();
            WorldDataFiles.missionData = nullptr;
            WorldDataFiles.missionDataSize = 0;
        }
        CloudBase = CloudTop = -1;
        CloudLayerSetup();
        EXPECT_EQ(CloudBase, FeetUnits(c.baseFt));
        EXPECT_EQ(CloudTop, FeetUnits(c.topFt));
        EXPECT_EQ(g_sceneSky.cloudDeckAltitude, CloudTop);
        EXPECT_EQ(Word(0x17A), c.baseAfter);
        EXPECT_EQ(Word(0x180), c.topAfter);
    }
    // The feet go to world units through a 64-bit product.
    EXPECT_EQ(FeetUnits(4000), 735031);
    EXPECT_EQ(FeetUnits(65535), 12042568);
}

// What one deck draw and one puff pass draw and how the drift moves.
TEST_F(Clouds, GatesOverDrawingAndDrift)
{
    FlatRegion(0.0f);
    struct Case {
        const char *what;
        uint8_t clouds, mapView;
        int8_t paused;
        uint32_t haze;
        bool drawn, drifts;
    } cases[] = {
        {"visibility level 0", 1, 0, 0, 0x0F000000, true, true},
        {"visibility level 1", 1, 0, 0, 0x1A000000, true, true},
        {"visibility level 2", 1, 0, 0, 0x38000000, false, true},
        {"level 2, paused", 1, 0, 1, 0x38000000, false, false},
        {"paused", 1, 0, -1, 0x0F000000, true, false},
        {"clouds off", 0, 0, 0, 0x0F000000, false, false},
        {"map view", 1, 1, 0, 0x0F000000, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_renderOptions.clouds = c.clouds;
        MapViewFlags.mapView = c.mapView;
        SimPaused = c.paused;
        g_sceneDistances.hazeBase = c.haze;
        CloudDrift = CloudDriftRec{};
        SimClock.frameFactor = 2.0;
        drawn.clear();
        CloudDeckDrawPass1();
        size_t deck = drawn.size();
        EXPECT_EQ(deck > 0, c.drawn) << deck;
        EXPECT_FLOAT_EQ(CloudDrift.deckU, c.drifts ? -0.001f : 0.0f);
        EXPECT_FLOAT_EQ(CloudDrift.puffX, c.drifts ? 0.001f : 0.0f);
        EXPECT_EQ(CloudDrift.deckV, 0.0f);
        EXPECT_EQ(CloudDrift.puffZ, 0.0f);
        drawn.clear();
        g_viewCore.eyeAltitude = FeetUnits(3000);
        CloudGridOriginSet();
        CloudPuffsDraw();
        EXPECT_EQ(!drawn.empty(), c.drawn) << drawn.size();
        for (const polyrec::Drawn &p : drawn) {
            EXPECT_GE(p.texture, 24);
            EXPECT_LE(p.texture, 28);
        }
    }
    // Every value folds into [-1, 1], the deck's u downwards and the puffs' x upwards.
    g_renderOptions.clouds = 1;
    MapViewFlags.mapView = 0;
    SimPaused = 0;
    CloudDrift = CloudDriftRec{-0.9995f, 0.0f, 0.9995f, 0.0f};
    SimClock.frameFactor = 2.0;
    CloudDeckDrawPass0();
    EXPECT_NEAR(CloudDrift.deckU, -0.0005f, 1e-6f);
    EXPECT_NEAR(CloudDrift.puffX, 0.0005f, 1e-6f);
}

TEST_F(Clouds, DeckTilesFadeWithDistanceToNothingAt87Point7MillionUnits)
{
    // From far above, every tile lies wholly in view and is drawn as it was given.
    LookDown();
    g_viewCore.eyeAltitude = CloudTop + 400000000;
    g_polyDraw.renderMode = CLOUD_RENDER_MODE;
    for (float &c : g_cloudFrame.colour) c = 0.9f;
    const float tile = 33554432.0f, step = 1.3e-16f * tile * tile;
    struct Case {
        int32_t eyeX, tx;
        float shades[4];  // corners (x0, z0), (x1, z0), (x1, z1), (x0, z1)
    } cases[] = {
        // The eye at a tile corner: its own tile's corners lie 0, 1, 1.5 and 1 tiles away.
        {0, 0, {1.0f, 1.0f - step, 1.0f - 2.25f * step, 1.0f - step}},
        // The nearest corner of tile 3 at 87,700,000 units, just inside the fade.
        {3 * 33554432 - 87700000, 3, {1.0f - 87700000.0f * 87700000.0f * 1.3e-16f, 0.0f, 0.0f, 0.0f}},
        {3 * 33554432 - 87720000, 3, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.eyeX);
        g_cloudFrame.deckEyeX = c.eyeX;
        g_cloudFrame.deckEyeZ = 0;
        CloudDrift.deckU = 0.25f;
        drawn.clear();
        CloudDeckTileDraw(c.tx, 0);
        ASSERT_EQ(drawn.size(), 1u);
        const polyrec::Drawn &p = drawn[0];
        EXPECT_EQ(p.polygon, &g_workPoly);  // not clipped: the corners in their order
        EXPECT_EQ(p.texture, CLOUD_DECK_TEXTURE);
        EXPECT_EQ(p.blend, 1);
        ASSERT_EQ(p.count, 4u);
        const float u[4] = {0.25f, 4.25f, 4.25f, 0.25f}, v[4] = {0, 0, 4, 4};
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(p.v[k].e[V3D_SHADE], c.shades[k], 1e-5f) << k;
            EXPECT_FLOAT_EQ(p.v[k].e[V3D_U], u[k]);
            EXPECT_FLOAT_EQ(p.v[k].e[V3D_V], v[k]);
            EXPECT_FLOAT_EQ(p.v[k].e[V3D_R], 0.9f);
            EXPECT_EQ(p.v[k].e[V3D_FOG], 0.0f);
        }
        EXPECT_EQ(ScenePolyState.translucentQueue, 0);
    }
    EXPECT_GT(cases[1].shades[0], 0.0f);
    EXPECT_LT(cases[1].shades[0], 0.001f);
}

TEST_F(Clouds, DeckDrawnWholeWithItsColoursAndTheDepthStateOfItsPass)
{
    // From far above all 36 tiles lie in view.
    LookDown();
    g_viewCore.eyeAltitude = CloudTop + 400000000;
    struct Case {
        int pass;
        uint8_t depthBefore;
        uint8_t depthWhileDrawn;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 1, 0, {"FilterA", "DepthTestOff", "DepthTestOn"}},
        {0, 0, 1, {"FilterA", "DepthTestOn", "DepthTestOff"}},
        {0, 0xFF, 0, {"FilterA", "DepthTestOff", "DepthTestOn"}},  // unknown counts as on
        {1, 1, 1, {"FilterA", "DepthTestOn", "DepthTestOn"}},
        {1, 0, 1, {"FilterA", "DepthTestOn", "DepthTestOff"}},
    };
    DaylightLevel = 0;  // night: the shades at three quarters, the deck lit as the ground is
    LightLevel = 0.4f;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.pass) + " " + std::to_string(c.depthBefore));
        RenderStateCache.depthTest = c.depthBefore;
        drawn.clear();
        calls.clear();
        s_drawStates.clear();
        CloudDeckDraw(c.pass);
        std::vector<std::string> state;
        for (const std::string &s : calls)
            if (s.rfind("poly", 0) != 0) state.push_back(s);
        EXPECT_EQ(state, c.calls);
        ASSERT_EQ(drawn.size(), 36u);
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_EQ(drawn[i].renderMode, 0x0B);
            EXPECT_EQ(drawn[i].library, 2);
            EXPECT_EQ(drawn[i].texture, 22);
            EXPECT_EQ(s_drawStates[i].lessEqual, 1);
            EXPECT_EQ(s_drawStates[i].depthTest, c.depthWhileDrawn);
            EXPECT_FLOAT_EQ(s_drawStates[i].depthScale, D3D_DECK_DEPTH_SCALE);
        }
        EXPECT_EQ(g_d3dScene.DepthLessEqual, 0);
        EXPECT_EQ(g_d3dScene.D3dDepthScale, 1.0f);
        EXPECT_EQ(RenderStateCache.depthTest, c.depthBefore == 0 ? 0 : 1);
        EXPECT_FLOAT_EQ(g_polyRender.colour[0], 0.99f * 0.75f * 0.4f);
        for (float t : g_sceneSky.cloudColour) EXPECT_FLOAT_EQ(t, 0.7f * 0.75f);
    }
    DaylightLevel = 65535;
    LightLevel = 1.0f;
    CloudDeckDraw(1);
    EXPECT_FLOAT_EQ(g_cloudFrame.colour[2], 0.99f);
    EXPECT_FLOAT_EQ(g_sceneSky.cloudColour[1], 0.7f);
    EXPECT_FLOAT_EQ(CloudShadeByTime(1.0f), 1.0f);
    DaylightLevel = 32768;
    EXPECT_NEAR(CloudShadeByTime(1.0f), 0.875f, 1e-4f);
}

TEST_F(Clouds, PuffGridStaysOnItsWorldGridAndSlidesWithTheDrift)
{
    const int32_t eyes[] = {0, 16, 0x40000 * 16 - 16, 0x40000 * 16, 0x7FFFF * 16, kEyeX, 0x59FFFFF0, 1000000007};
    for (float drift : {0.0f, 0.25f, -0.5f}) {
        for (int32_t eye : eyes) {
            SCOPED_TRACE(std::to_string(eye) + " " + std::to_string(drift));
            CloudDrift.puffX = drift;
            g_viewCore.eyeEwOffset = eye;
            g_viewCore.eyeNsOffset = eye;
            CloudGridOriginSet();
            int32_t slide = (int32_t)(0x80000 * drift);
            int32_t e = (eye >> 4) & 0x3FFFFF;
            int32_t o = CloudGridOrigin.x - slide;
            EXPECT_GT(o, -0x80000);
            EXPECT_LE(o, 0);
            // The fields lie half a grid step off the grid lines.
            EXPECT_EQ((e + o) & 0x7FFFF, 0x40000);
            EXPECT_EQ(CloudGridOrigin.z, o);  // no drift along z
            // The eye moving one step east moves the fields one step west of it, until they
            // jump a whole grid step.
            g_viewCore.eyeEwOffset = eye + 16;
            CloudGridOriginSet();
            int32_t moved = CloudGridOrigin.x - slide;
            EXPECT_TRUE(moved == o - 1 || moved == o - 1 + 0x80000) << moved;
        }
    }
    // The layer set-up sets it first.
    CloudDrift.puffX = 0.0f;
    g_viewCore.eyeEwOffset = kEyeX;
    g_viewCore.eyeNsOffset = kEyeZ;
    CloudGridOrigin = CloudGridOriginRec{};
    CloudLayerSetup();
    EXPECT_EQ(CloudGridOrigin.x, -344064);
    EXPECT_EQ(CloudGridOrigin.z, -442368);
}

TEST_F(Clouds, AboveBaseFadeIsZeroAtTheBaseAndGrowsAboveIt)
{
    const struct {
        int32_t aboveBase;
        float fade;
    } cases[] = {{-1000, 0.0f}, {0, 0.0f}, {1, 7.0e-9f}, {1000000, 0.007f}};
    for (const auto &c : cases) {
        g_viewCore.eyeAltitude = CloudBase + c.aboveBase;
        g_cloudFrame.aboveBaseFade = -1.0f;
        CloudPuffFieldsDraw();
        EXPECT_FLOAT_EQ(g_cloudFrame.aboveBaseFade, c.fade) << c.aboveBase;
    }
}

TEST_F(Clouds, PuffsStandOnTheGroundBeneathThemAndFade)
{
    FlatRegion(100.0f);
    const int32_t ground = GroundAtEye();
    ASSERT_GT(ground, 0);
    // Over the loaded region and one region east of it, which is not loaded.
    EXPECT_EQ(HeightAboveGround(1000, 2000, ground + 5000), 5000);
    EXPECT_EQ(HeightAboveGround(-1000, 0, ground - 7), -7);
    EXPECT_EQ(HeightAboveGround(0x200000, 0, ground + 5000), 0);

    // The eye well below, so that every puff's corners lie in view.
    const int32_t eye = ground - 2000000;
    g_viewCore.eyeAltitude = eye;
    g_cloudFrame.aboveBaseFade = 0.0f;
    const int32_t feet5000 = 918789;
    struct Case {
        int32_t x, height, d;
        int drawn;
        float shade;
    } cases[] = {
        {0, feet5000 + 1, 0, 2, 1.0f},
        {0, feet5000, 0, 2, 1.0f},
        {0, 367515, 0, 2, 1.0f - (918789 - 367515) * 8.2e-8f},  // 2,000 ft: faded
        {0, 1, 0, 2, 1.0f - 918788 * 8.2e-8f},
        {0, 0, 0, 0, 0.0f},                                     // on the ground
        {0, -100, 0, 0, 0.0f},                                  // below it
        {0x200000, feet5000 * 2, 0, 0, 0.0f},                   // no terrain there
        {0, feet5000 * 2, 1000000, 2, 0.25f},                   // far: 10^12 x 7.5e-13
        {0, feet5000 * 2, 1040000, 0, 0.0f},                    // beyond the give-up
        {0, 1, 1000000, 0, 0.0f},                               // both fades together
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " " + std::to_string(c.d));
        drawn.clear();
        int32_t altitude = ground + c.height;
        CloudPuffDraw(c.x, 0, (altitude - eye) >> 4, c.d, altitude, 26);
        ASSERT_EQ((int)drawn.size(), c.drawn);
        for (const polyrec::Drawn &p : drawn) {
            EXPECT_EQ(p.texture, 26);
            ASSERT_EQ(p.count, 3u);
            for (const Vertex3d &v : p.v) EXPECT_NEAR(v.e[V3D_SHADE], c.shade, 1e-5f);
        }
    }
    // Two triangles over the template's corners: (0, 1, 2) and (0, 2, 3), seen from below.
    drawn.clear();
    CloudPuffDraw(0, 0, (ground + feet5000 - eye) >> 4, 0, ground + feet5000, 24);
    ASSERT_EQ(drawn.size(), 2u);
    const float u[2][3] = {{0, 0, 1}, {0, 1, 1}}, v[2][3] = {{1, 0, 0}, {1, 0, 1}};
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(drawn[t].polygon, &g_workPoly);
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(drawn[t].v[k].e[V3D_U], u[t][k]);
            EXPECT_FLOAT_EQ(drawn[t].v[k].e[V3D_V], v[t][k]);
            EXPECT_FLOAT_EQ(drawn[t].v[k].e[V3D_G], 0.99f);
        }
    }
    // Seen from above while looking up, no corner lies ahead: nothing is drawn.
    drawn.clear();
    g_viewCore.eyeAltitude = ground + 2 * feet5000;
    CloudPuffDraw(0, 0, -(feet5000 >> 4), 0, ground + feet5000, 24);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(Clouds, TheNearestPuffGivesTheScreenItsCloudTint)
{
    FlatRegion(0.0f);
    // Just below the first puff of the centre field, which lies at the eye.
    const int32_t puffAltitude = CloudBase + CloudPuff[0].altitudeOffset;
    g_viewCore.eyeAltitude = puffAltitude - 0x100;
    CloudDeckDrawPass1();  // the tint colour
    CloudDrift = CloudDriftRec{};
    CloudLayerSetup();
    CloudPuffsDraw();
    EXPECT_EQ(g_sceneSky.puffFieldNearer, 1);
    EXPECT_EQ(g_sceneSky.nearestPuffDistance, 0);
    EXPECT_EQ(g_sceneSky.nearestPuffAltitude, puffAltitude);
    EXPECT_FALSE(drawn.empty());

    // The palette's in-cloud tint of the scene picks the cloud colour up.
    g_driverSwitch.currentDriver = DRIVER_D3D;
    PalRestoreBase();
    PalEffectsReset();
    g_palEffects = PalEffectsState{};
    FlightActive = 1;
    FadeLevel = FadeTarget = 0;
    PalEffectUpdate();
    EXPECT_EQ(SceneTint.alpha, 0xFF00u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(PalTable[223][i], 45);  // 0.7 x 64
    FlightActive = 0;

    // Nearer the top than the base, the deck is the nearer layer: no puff is recorded.
    g_viewCore.eyeAltitude = CloudTop - 1000;
    CloudPuffsDraw();
    EXPECT_EQ(g_sceneSky.puffFieldNearer, 0);
    EXPECT_EQ(g_sceneSky.nearestPuffDistance, 0x7FFFFFFF);
    // In the map view the puff pass leaves the values as they were.
    MapViewFlags.mapView = 1;
    g_sceneSky.nearestPuffDistance = 5;
    CloudPuffsDraw();
    EXPECT_EQ(g_sceneSky.nearestPuffDistance, 5);
    PalEffectsReset();
}

}  // namespace
