// Per-frame terrain view parameters and cell refinement: the evaluation timing with a fake
// clock, the presence of posts and their parents, the geo load budget, the coarse and
// re-evaluation limits, the texel sampler (formats, edges, the sample world's generic
// textures) and the marks of the posts near a light across cell borders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/approx.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/imagelib.h"
#include "gfx/imgformat.h"
#include "gfx/palette.h"
#include "gfx/texslot.h"
#include "gfx/viewparams.h"
#include "tests/support/region_fixture.h"
#include "tests/support/test_support.h"
#include "world/geotex.h"
#include "world/region.h"
#include "world/sceneworld.h"
#include "world/streaming.h"
#include "world/terrainmesh.h"
#include "world/terrainview.h"
#include "world/world.h"
#include "world/worlddata.h"
#include "world/worldtexlists.h"

namespace {

uint32_t s_now;
uint32_t FakeClock() { return s_now; }
int s_meshDraws, s_coarseDraws;
void CountMesh(TerrainCell *, int32_t, int32_t) { s_meshDraws++; }
void CountCoarse(TerrainCell *, int32_t, int32_t) { s_coarseDraws++; }

const int32_t kPermanent[5] = {0, 16, 144, 272, 288};
// The approximate length of a vector along one axis is 15/16 of it: the scale between the two.
float AxisLengthScale()
{
    Vec3f a = {1.0e6f, 0.0f, 0.0f};
    return Vec3fApproxLength(&a) / 1.0e6f;
}
// The distance along one axis of one level of n.
const float kUnitsPerLevel = 2097152.0f / 0.8f / AxisLengthScale();

class TerrainView_ : public ::testing::Test {
protected:
    std::string dir;
    TerrainCell *cell = nullptr;
    uint32_t (*savedClock)(void) = nullptr;

    void SetUp() override
    {
        dir = TestTempDir("terrainview") + "/";
        DebugLogStart(dir.c_str());
        ASSERT_EQ(AllocMeshMemory(), 0);
        cell = static_cast<TerrainCell *>(MemAlloc(sizeof(TerrainCell)));
        std::memset(static_cast<void *>(cell), 0, sizeof(TerrainCell));
        cell->quadsX = cell->quadsZ = TERRAIN_QUADS_PER_SIDE;
        cell->quadSizeX = cell->quadSizeZ = TERRAIN_QUAD_SIZE;
        cell->rowBytes = TERRAIN_ROW_BYTES;
        cell->cellFlags = CELL_PLANES_BUILT | CELL_TILE_REFS_SET;
        for (int32_t i = 0; i < TERRAIN_POSTS; i++) cell->posts[i].postIndex = (uint16_t)i;
        InitCellLodFlags(cell);

        TerrainView = TerrainViewRec{};
        savedClock = TerrainViewClock;
        TerrainViewClock = FakeClock;
        g_terrainDrawCalls = {CountMesh, CountCoarse};
        s_meshDraws = s_coarseDraws = 0;
        g_driverVect = g_driverNoopSet;
        g_viewCore = ViewCoreParams{};
        g_viewCore.ewScaleF = 1.0f;
        g_viewCore.scaleZ = 128;  // fovFactor 1.0
        Mat4f identity{};
        identity.e[0] = identity.e[5] = identity.e[10] = identity.e[15] = 1.0f;
        g_viewParams.viewMatrixF = identity;
        MapViewFlags.mapView = 0;
        RegionWindowRefresh = {};
        g_simConfig.simCalcLodAlways = 0;
        TexLoadsPerMinute = 60.0f;
        s_now = 1000;
        // Two frames with the same zoom and a standing eye: nothing forces an evaluation.
        UpdateTerrainViewParams();
        UpdateTerrainViewParams();
    }
    void TearDown() override
    {
        MemFree(cell);
        FreeMeshMemory();
        TerrainViewClock = savedClock;
        g_terrainDrawCalls = TerrainDrawCallsDefault;
        g_driverVect = DriverVect{};
        SimLogSetOutputs(0);
    }

    // The eye on the post's level ground at distance `units` west of it: every component but x
    // is 0, so the approximate length is the distance itself.
    void PlacePostAt(int32_t post, float units, int32_t *cellX, int32_t *cellZ)
    {
        const PostTemplate &t = MeshMemory.templates[post];
        *cellX = (int32_t)std::lround(units - t.x);
        *cellZ = (int32_t)std::lround(-t.z);
    }
    int32_t PresentCount() const
    {
        int32_t n = 0;
        for (const TerrainPost &p : cell->posts) n += (p.lodFlags & LOD_PRESENT) ? 1 : 0;
        return n;
    }
    // Every present post has its parents present, with the child's bit set in them.
    void ExpectNoCracks(const char *where) const
    {
        for (int32_t i = 0; i < TERRAIN_POSTS; i++) {
            if (!(cell->posts[i].lodFlags & LOD_PRESENT)) continue;
            const PostParents &up = MeshMemory.parents[i];
            const int32_t parents[2] = {up.first, up.second};
            const uint32_t bits[2] = {up.firstBit, up.secondBit};
            for (int k = 0; k < 2; k++) {
                if (bits[k] == 0) continue;
                const uint32_t f = cell->posts[parents[k]].lodFlags;
                ASSERT_TRUE(f & LOD_PRESENT) << where << ": post " << i << " parent " << parents[k];
                ASSERT_TRUE((f & bits[k]) || (f & LOD_ALWAYS)) << where << ": post " << i;
            }
        }
    }
};

// ---- Evaluation timing ------------------------------------------------------------------------

TEST_F(TerrainView_, AStandingEyeEvaluatesACellOfMeasure10Every3000Ms)
{
    EXPECT_EQ(TerrainView.motionFactor, 500.0f);
    EXPECT_EQ(TerrainView.fovChanged, 0);
    // Measure 10: l^2 x 6.2654634e-14 with the centre straight east of the eye.
    const float l = std::sqrt(10.0f / 6.2654634e-14f) / AxisLengthScale();
    const int32_t cellX = (int32_t)std::lround(l) - 0x200000, cellZ = -0x200000;
    cell->nextEvalTime = s_now;
    RefineCellLod(nullptr, cell, 0, 0, 0, 0, cellX, cellZ);
    EXPECT_NEAR(cell->lodMeasure, 10.0f, 1e-3f);
    EXPECT_EQ(cell->nextEvalTime, 1000u + 3000u);
    EXPECT_TRUE(cell->cellFlags & CELL_REFINED);

    cell->cellFlags &= (uint16_t)~CELL_REFINED;
    s_now = 3999;
    RefineCellLod(nullptr, cell, 0, 0, 0, 0, cellX, cellZ);
    EXPECT_FALSE(cell->cellFlags & CELL_REFINED) << "not due yet";
    s_now = 4000;
    RefineCellLod(nullptr, cell, 0, 0, 0, 0, cellX, cellZ);
    EXPECT_TRUE(cell->cellFlags & CELL_REFINED);
    EXPECT_EQ(cell->nextEvalTime, 7000u);

    // Fast motion: 20,000 units in a frame (18,750 as the approximate length) gives 106.7.
    g_viewCore.eyeNsOffset += 20000;
    UpdateTerrainViewParams();
    const float factor = 2000000.0f / (20000.0f * AxisLengthScale());
    EXPECT_FLOAT_EQ(TerrainView.motionFactor, factor);
    s_now = 7000;
    RefineCellLod(nullptr, cell, 0, 0, 0, 0, cellX, cellZ - 20000);
    EXPECT_EQ(cell->nextEvalTime, 7000u + (uint32_t)std::lround(6.0f * factor));
    EXPECT_LT(cell->nextEvalTime, 7000u + 3000u);
}

TEST_F(TerrainView_, AWatchedCornerMovingAwayAsksForAnEvaluation)
{
    int32_t away = -1;
    // All four corners ahead of the eye: the farthest in depth is the north-west one.
    EXPECT_EQ(WatchCellCorner(cell, 0x100000, 0x100000, &away), 1);
    EXPECT_EQ(cell->watchedCorner, MESH_CORNER_NW);
    EXPECT_EQ(away, 0);
    WatchCellCorner(cell, 0x100000, 0x100000 - 0x8000, &away);
    EXPECT_EQ(away, 0) << "coming closer";
    WatchCellCorner(cell, 0x100000, 0x100000 + 0x8000, &away);
    EXPECT_EQ(away, 1);

    // Through DrawTerrain: the cell is not due, but moving away evaluates it.
    cell->nextEvalTime = s_now + 100000;
    cell->cellFlags &= (uint16_t)~CELL_REFINED;
    DrawTerrain(nullptr, cell, 0x100000, 0x100000 + 0x20000, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(cell->cellFlags & CELL_REFINED);
    EXPECT_EQ(cell->reevalRequest, 0) << "the evaluation consumes the request";
}

TEST_F(TerrainView_, AFieldOfViewChangeStartsAfresh)
{
    // A post kept present by a child bit; far away, nothing wants it. Without a fresh start
    // it keeps its state; after a zoom change it is cleared and evaluated.
    const int32_t post = 8;
    struct Case {
        int32_t zoom;
        bool presentAfter;
    } cases[] = {{128, true}, {256, false}};
    for (const Case &c : cases) {
        InitCellLodFlags(cell);
        cell->posts[post].lodFlags |= 0x10 | LOD_PRESENT;
        g_viewCore.scaleZ = c.zoom;
        UpdateTerrainViewParams();
        EXPECT_EQ(TerrainView.fovChanged, c.zoom != 128 ? 1 : 0);
        DrawTerrain(nullptr, cell, 0x10000000, 0x10000000, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ((cell->posts[post].lodFlags & LOD_PRESENT) != 0, c.presentAfter) << c.zoom;
    }
}

// ---- Presence -----------------------------------------------------------------------------------

TEST_F(TerrainView_, AMidEdgePostIsWantedWhileItsLevelIsAtMost6)
{
    const int32_t post = 8;  // row 0, column 8
    ASSERT_EQ(MeshMemory.lodPattern[post], 6);
    struct Case {
        float d;
        int32_t n;
        bool wanted;
    } cases[] = {{5.5f, 5, true}, {6.5f, 6, true}, {6.9f, 6, true}, {7.5f, 7, false}};
    for (const Case &c : cases) {
        // Only this post is evaluated: the others are held as permanent, so no finer post can
        // bring it in through a child link.
        InitCellLodFlags(cell);
        for (int32_t i = 0; i < TERRAIN_POSTS; i++)
            if (i != post) cell->posts[i].lodFlags |= LOD_ALWAYS | LOD_PRESENT;
        int32_t x, z;
        PlacePostAt(post, c.d * kUnitsPerLevel, &x, &z);
        cell->nextEvalTime = s_now;
        RefineCellLod(nullptr, cell, 0, 0, 0, 0, x, z);
        const TerrainPost &p = cell->posts[post];
        EXPECT_EQ(p.level, c.n) << c.d << " measure " << p.measure;
        EXPECT_EQ((p.lodFlags & LOD_WANTED) != 0, c.wanted) << c.d;
        EXPECT_EQ((p.lodFlags & LOD_PRESENT) != 0, c.wanted) << c.d;
    }
}

TEST_F(TerrainView_, FarPostsLeaveOnlyThePermanentOnes)
{
    // First near (many posts present), then far: every n is 7 or more.
    cell->nextEvalTime = s_now;
    RefineCellLod(nullptr, cell, 0, 0, 0, 0, -0x200000, -0x200000);
    EXPECT_GT(PresentCount(), 5);
    // A fresh start with the eye high above the cell's centre: its nearest posts lie just over
    // 7 levels away, and the cell's measure stays below the coarse limit.
    g_simConfig.simCalcLodAlways = 1;
    g_viewCore.eyeAltitude = (int32_t)(7.0f * kUnitsPerLevel);
    DrawTerrain(nullptr, cell, -0x200000, -0x200000, 0, 0, 0, 0, 0, 0);
    EXPECT_LT(cell->lodMeasure, TerrainView.coarseLimit);
    g_simConfig.simCalcLodAlways = 0;
    for (int32_t i = 0; i < TERRAIN_POSTS; i++)
        if (!(cell->posts[i].lodFlags & LOD_ALWAYS)) {
            ASSERT_GE(cell->posts[i].level, 7) << i;
        }
    EXPECT_EQ(PresentCount(), 5);
    for (int32_t p : kPermanent) EXPECT_TRUE(cell->posts[p].lodFlags & LOD_PRESENT) << p;
}

TEST_F(TerrainView_, EnablingALevel0PostBringsItsAncestorsUpToThePermanentPosts)
{
    int32_t post = -1;
    for (int32_t i = 0; i < TERRAIN_POSTS && post < 0; i++)
        if (MeshMemory.lodPattern[i] == 0 && !(cell->posts[i].lodFlags & LOD_ALWAYS)) post = i;
    ASSERT_GE(post, 0);
    TerrainPost &p = cell->posts[post];
    p.lodFlags |= LOD_WANTED | LOD_PRESENT;
    const PostParents &up = MeshMemory.parents[post];
    UpdateParentLink(cell, up.first, up.firstBit, p.lodFlags);
    UpdateParentLink(cell, up.second, up.secondBit, p.lodFlags);
    ASSERT_TRUE(up.firstBit || up.secondBit);
    if (up.firstBit) {
        EXPECT_TRUE(cell->posts[up.first].lodFlags & up.firstBit);
        EXPECT_TRUE(cell->posts[up.first].lodFlags & LOD_PRESENT);
    }
    if (up.secondBit) {
        EXPECT_TRUE(cell->posts[up.second].lodFlags & up.secondBit);
        EXPECT_TRUE(cell->posts[up.second].lodFlags & LOD_PRESENT);
    }
    ExpectNoCracks("enabled");
    // Walk up the parents to a permanent post: every one on the way is present.
    int32_t steps = 0;
    for (int32_t at = post; !(cell->posts[at].lodFlags & LOD_ALWAYS);
         at = MeshMemory.parents[at].firstBit ? MeshMemory.parents[at].first : MeshMemory.parents[at].second) {
        ASSERT_GE(at, 0);
        ASSERT_TRUE(cell->posts[at].lodFlags & LOD_PRESENT) << at;
        ASSERT_LT(++steps, 20);
    }
    EXPECT_GT(PresentCount(), 7);

    // Disabling it again takes every post it brought with it away.
    p.lodFlags &= ~(LOD_WANTED | LOD_PRESENT);
    UpdateParentLink(cell, up.first, up.firstBit, p.lodFlags);
    UpdateParentLink(cell, up.second, up.secondBit, p.lodFlags);
    EXPECT_EQ(PresentCount(), 5);
}

TEST_F(TerrainView_, NoPresentPostLacksAPresentParentOverRandomEyes)
{
    std::mt19937 rng(57);
    std::uniform_real_distribution<float> place(-0x800000, 0xC00000), height(0.0f, 4.0e6f);
    for (TerrainPost &p : cell->posts) p.height = height(rng);
    for (int round = 0; round < 300; round++) {
        g_viewCore.eyeAltitude = (int32_t)height(rng);
        g_viewCore.scaleZ = round % 7 == 0 ? 256 : 128;
        UpdateTerrainViewParams();
        cell->nextEvalTime = s_now;
        // The refinement carries on from the previous round, as frames do.
        DrawTerrain(nullptr, cell, (int32_t)place(rng), (int32_t)place(rng), 0, 0, 0, 0, 0, 0);
        ExpectNoCracks("random");
        if (HasFatalFailure()) return;
    }
}

// ---- Budget ---------------------------------------------------------------------------------------

TEST_F(TerrainView_, TheLoadBudgetGrantsByTheMinuteAndCapsAFrame)
{
    struct Case {
        const char *what;
        float perMinute;
        uint32_t frameMs;
        int frames;
        uint8_t mapView;
        std::vector<int32_t> grantsAt;  // frame: budget > 0
        int32_t lastBudget;
    } cases[] = {
        {"60 a minute, 50 ms frames", 60.0f, 50, 60, 0, {20, 40, 60}, 1},
        {"600 a minute, a 1,000 ms stall", 600.0f, 1000, 1, 0, {1}, 4},
        {"the map view", 60.0f, 50, 3, 1, {1, 2, 3}, 100},
    };
    for (const Case &c : cases) {
        TerrainView.lastBudgetGrant = 0;
        TexLoadsPerMinute = c.perMinute;
        MapViewFlags.mapView = c.mapView;
        s_now = 5000;
        UpdateGeoLoadBudget();  // the first call starts the count
        std::vector<int32_t> grants;
        for (int f = 1; f <= c.frames; f++) {
            s_now += c.frameMs;
            UpdateGeoLoadBudget();
            if (TerrainView.geoLoadBudget > 0) grants.push_back(f);
        }
        EXPECT_EQ(grants, c.grantsAt) << c.what;
        EXPECT_EQ(TerrainView.geoLoadBudget, c.lastBudget) << c.what;
        EXPECT_EQ(geoLoadsThisFrame.load(), 0);
    }
    MapViewFlags.mapView = 0;
}

// ---- Measures -------------------------------------------------------------------------------------

TEST_F(TerrainView_, FarCellsAreDrawnCoarseAndFarRequestsAreDroppedWithoutWork)
{
    struct Case {
        float measure;
        uint8_t request;
        bool coarse;
        bool refined;
    } cases[] = {{10.0f, 0, false, true}, {27.0f, 0, false, true}, {29.0f, 0, true, false},
                 {21.0f, 1, false, false}, {19.0f, 1, false, true}};
    for (const Case &c : cases) {
        InitCellLodFlags(cell);
        const float l = std::sqrt(c.measure / 6.2654634e-14f) / AxisLengthScale();
        cell->nextEvalTime = s_now;
        cell->reevalRequest = c.request;
        s_meshDraws = s_coarseDraws = 0;
        // Step 7's fresh start takes the request; the request alone evaluates the cell.
        cell->nextEvalTime = s_now + 100000;
        if (!c.request) cell->nextEvalTime = s_now;
        cell->watchedCorner = 0xFFFF;
        DrawTerrain(nullptr, cell, (int32_t)std::lround(l) - 0x200000, -0x200000, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(s_coarseDraws, c.coarse ? 1 : 0) << c.measure;
        EXPECT_EQ(s_meshDraws, c.coarse ? 0 : 1) << c.measure;
        EXPECT_EQ((cell->cellFlags & CELL_REFINED) != 0, c.refined) << c.measure;
        EXPECT_EQ(cell->reevalRequest, 0) << c.measure;
    }
}

// ---- Texels ---------------------------------------------------------------------------------------

class TexelSampler : public ::testing::Test {
protected:
    ImageLib *saved = nullptr;
    ImageLib *lib = nullptr;
    std::vector<uint8_t *> pixels;
    uint8_t palette[1024] = {};
    const uint8_t *savedPalette = nullptr;
    TerrainCell cell{};

    void SetUp() override
    {
        saved = WorldTexLibs[TEXLIB_TERRAIN];
        lib = new ImageLib{};
        WorldTexLibs[TEXLIB_TERRAIN] = lib;
        savedPalette = CurrentPalette4;
        for (int i = 0; i < 256; i++) {
            palette[4 * i] = (uint8_t)i;  // blue
            palette[4 * i + 1] = (uint8_t)(i + 1);
            palette[4 * i + 2] = (uint8_t)(i + 2);
            palette[4 * i + 3] = 0xEE;
        }
        CurrentPalette4 = palette;
        g_driverSwitch.currentDriver = DRIVER_SOFTWARE;
        cell.quadSizeX = cell.quadSizeZ = TERRAIN_QUAD_SIZE;
    }
    void TearDown() override
    {
        for (uint8_t *p : pixels) delete[] p;
        delete lib;
        WorldTexLibs[TEXLIB_TERRAIN] = saved;
        CurrentPalette4 = savedPalette;
    }
    // An image of exactly width x height pixels, nothing beyond, so a read outside shows.
    void AddImage(int32_t format, int32_t w, int32_t h, const std::vector<uint16_t> &values)
    {
        const int32_t bytes = format == IMG_RGB_565 ? 2 : 1;
        uint8_t *px = new uint8_t[(size_t)(w * h * bytes)];
        for (int32_t i = 0; i < w * h; i++) {
            if (bytes == 1) px[i] = (uint8_t)values[(size_t)i];
            else std::memcpy(px + 2 * i, &values[(size_t)i], 2);
        }
        pixels.push_back(px);
        G2dBitmap &b = lib->entries[lib->count++];
        b = G2dBitmap{};
        b.width = w, b.height = h, b.pitch = w * bytes, b.format = format, b.pixels = px;
    }
};

TEST_F(TexelSampler, ReadsTheColumnAndItsTwoNeighboursInBothFormats)
{
    // 4 x 2 palette image: row 0 = 10 11 12 13, row 1 = 20 21 22 23.
    AddImage(IMG_PAL_8, 4, 2, {10, 11, 12, 13, 20, 21, 22, 23});
    // 565: one pixel of each primary and white.
    AddImage(IMG_RGB_565, 4, 1, {0xF800, 0x07E0, 0x001F, 0xFFFF});
    uint8_t c1[3], c2[3], c3[3];
    // u = 0.5 -> column round(2 - 0.5) = 2; v = 0.75 -> row round(1.5 - 0.5) = 1.
    ASSERT_EQ(SampleTexel(&cell, 0, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0x20000, 0x30000, c1, c2, c3), 0);
    EXPECT_EQ(c1[0], 22);
    EXPECT_EQ(c1[1], 23);
    EXPECT_EQ(c1[2], 24);
    EXPECT_EQ(c2[0], 21);
    EXPECT_EQ(c3[0], 23);

    // Column 1 (u = 0.375): byte 2 red, 1 green, 0 blue.
    ASSERT_EQ(SampleTexel(&cell, 0, 1, 1.0f, 1.0f, 0.0f, 0.0f, 0x18000, 0, c1, c2, c3), 0);
    EXPECT_EQ(c1[2], 0);
    EXPECT_EQ(c1[1], 0xFC);
    EXPECT_EQ(c1[0], 0);
    EXPECT_EQ(c2[2], 0xF8);
    EXPECT_EQ(c2[1], 0);
    EXPECT_EQ(c3[0], 0xF8);
    EXPECT_EQ(c3[2], 0);

    // Offsets and steps: u = x x 0.5 + 0.5 at x = 0x40000 is 1.0, the last column.
    ASSERT_EQ(SampleTexel(&cell, 0, 0, 0.5f, 0.5f, 0.5f, 0.0f, 0x40000, 0, c1, c2, c3), 0);
    EXPECT_EQ(c1[0], 13);
    EXPECT_EQ(c2[0], 12);
    EXPECT_EQ(c3[0], 13) << "clamped";
}

TEST_F(TexelSampler, EdgeSamplesStayInsideTheImage)
{
    AddImage(IMG_PAL_8, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    AddImage(IMG_RGB_565, 1, 1, {0x1234});
    struct Case {
        int32_t x, z;
        uint8_t c1, c2, c3;  // blue bytes of the palette image
    } cases[] = {
        {0, 0, 1, 1, 2},
        {0x40000, 0, 3, 2, 3},
        {0, 0x40000, 7, 7, 8},
        {0x40000, 0x40000, 9, 8, 9},
        {0x7FFFFFFF, 0x7FFFFFFF, 9, 8, 9},
        {-0x7FFFFFFF, -0x7FFFFFFF, 1, 1, 2},
    };
    uint8_t c1[3], c2[3], c3[3];
    for (const Case &c : cases) {
        ASSERT_EQ(SampleTexel(&cell, 0, 0, 1.0f, 1.0f, 0.0f, 0.0f, c.x, c.z, c1, c2, c3), 0);
        EXPECT_EQ(c1[0], c.c1) << c.x << ", " << c.z;
        EXPECT_EQ(c2[0], c.c2) << c.x << ", " << c.z;
        EXPECT_EQ(c3[0], c.c3) << c.x << ", " << c.z;
        ASSERT_EQ(SampleTexel(&cell, 0, 1, 3.0f, 3.0f, 2.0f, -2.0f, c.x, c.z, c1, c2, c3), 0);
        EXPECT_EQ(c1[0], (0x1234 & 0x1F) * 8);
    }
    // No image, no pixels, another format: 1.
    EXPECT_EQ(SampleTexel(&cell, 0, 7, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0, c1, c2, c3), 1);
    EXPECT_EQ(SampleTexel(&cell, 5, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0, c1, c2, c3), 1);
    lib->entries[0].format = IMG_ARGB_8888;
    EXPECT_EQ(SampleTexel(&cell, 0, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0, c1, c2, c3), 1);
    lib->entries[0].format = IMG_PAL_8;
    lib->entries[0].pixels = nullptr;
    EXPECT_EQ(SampleTexel(&cell, 0, 0, 1.0f, 1.0f, 0.0f, 0.0f, 0, 0, c1, c2, c3), 1);
}

// The sample world's generic terrain textures through the ground's sampler: water (remap value
// 1, texture 0) has the water colour, the ground (texture 1) has not, in every orientation.
TEST(SampleTerrainTextures, WaterPassesTheColourCheckAndGroundFailsIt)
{
    std::string dir = TestTempDir("terraintex") + "/";
    DebugLogStart(dir.c_str());
    AppPathSet(ZR4_GAME_DIR "/");
    ToolMode = 0;
    ImageBuffersAlloc();
    ASSERT_EQ(AllocMeshMemory(), 0);
    PalettesLoad();
    ASSERT_EQ(BuildWorldTextureLibs(), 0);
    ASSERT_NE(WorldTexLibs[TEXLIB_TERRAIN], nullptr);
    const uint8_t *savedPalette = CurrentPalette4;
    CurrentPalette4 = TerrainPalette.bgrx;
    g_driverSwitch.currentDriver = DRIVER_SOFTWARE;
    const uint16_t savedRemap[2] = {TerrainTexRemap[5], TerrainTexRemap[6]};
    TerrainTexRemap[5] = 1, TerrainTexRemap[6] = 7;

    TerrainCell cell{};
    cell.quadSizeX = cell.quadSizeZ = TERRAIN_QUAD_SIZE;
    for (uint32_t type : {5u, 6u}) {
        for (uint32_t orientation = 0; orientation < 8; orientation++) {
            for (int32_t at : {0x8000, 0x20000, 0x3C000}) {
                TerrainPost quad{};
                quad.texType = type;
                quad.lodFlags = orientation;
                uint8_t c1[3], c2[3], c3[3];
                ASSERT_EQ(SampleTerrainTile(&cell, &quad, at, 0x40000 - at, c1, c2, c3), 0);
                EXPECT_EQ(CheckColourRanges(c1, c2, c3), type == 5 ? 1 : 0) << type << " " << orientation << " " << at;
            }
        }
    }
    TerrainTexRemap[5] = savedRemap[0], TerrainTexRemap[6] = savedRemap[1];
    CurrentPalette4 = savedPalette;
    FreeAllTexturesObjLists();
    DeAllocGenTextureLibs();
    ImageBuffersFree();
    FreeMeshMemory();
    AppPathSet("");
    SimLogSetOutputs(0);
}

// ---- Light marks ------------------------------------------------------------------------------------

TEST(GatherPosts, ACellCornerMarksPostsAcrossTheNeighbouringCellsAndFindsTheirTwins)
{
    std::string dir = TestTempDir("gatherposts") + "/";
    DebugLogStart(dir.c_str());
    ASSERT_EQ(AllocMeshMemory(), 0);
    const std::vector<uint8_t> elp = TestElpWithHeights([](int32_t, int32_t) { return 100.0f; });
    // Region 478 x 256 in slot 0; its cell (3, 3) and the three to the south-west of it.
    TestPlaceRegion(0, 478, 256, elp, REGION_LOADED);
    const int32_t column = 478 * 8 + 3, row = 256 * 8 + 3;
    g_viewCore = ViewCoreParams{};
    g_viewCore.eyeEwZone = (uint8_t)(column / 360);
    g_viewCore.eyeNsZone = (uint8_t)(row / 360);
    const int32_t position[3] = {(column % 360) << 22, 0, (row % 360) << 22};
    GatherPosts5x5(position);

    struct Case {
        int32_t dc, dr;
        int32_t c0, c1, r0, r1;  // the marked columns and rows
    } cases[] = {
        {0, 0, 0, 2, 0, 2},
        {-1, 0, 15, 16, 0, 2},
        {0, -1, 0, 2, 15, 16},
        {-1, -1, 15, 16, 15, 16},
    };
    int32_t marked = 0;
    for (const Case &c : cases) {
        TerrainCell *cell = GetTerrainCellC(column + c.dc, row + c.dr);
        ASSERT_NE(cell, nullptr);
        for (int32_t i = 0; i < TERRAIN_POSTS; i++) {
            const int32_t pc = i % 17, pr = i / 17;
            const bool want = pc >= c.c0 && pc <= c.c1 && pr >= c.r0 && pr <= c.r1;
            EXPECT_EQ((cell->posts[i].lodFlags & LOD_NEAR_LIGHT) != 0, want) << c.dc << c.dr << " post " << i;
            marked += want ? 1 : 0;
        }
    }
    EXPECT_EQ(marked, 25);
    TerrainCell *east = GetTerrainCellC(column + 1, row);
    ASSERT_NE(east, nullptr);
    for (const TerrainPost &p : east->posts) EXPECT_FALSE(p.lodFlags & LOD_NEAR_LIGHT);

    // The same corner's posts in the neighbouring cells: south-west, west, south.
    RegionRecord *region = &regionTable[0];
    // The border marks are made by the first refinement of a cell.
    InitCellLodFlags(RegionMeshCell(region->terrainMesh, 3 * 8 + 3));
    InitCellLodFlags(RegionMeshCell(region->terrainMesh, 0));
    TerrainPost *first = nullptr, *second = nullptr, *third = nullptr;
    ASSERT_EQ(GetNeighbourCellPlanes(region, 0, 478, 256, 3, 3, &first, &second, &third), 0);
    EXPECT_EQ(first, &GetTerrainCellC(column - 1, row - 1)->posts[288]);
    EXPECT_EQ(second, &GetTerrainCellC(column - 1, row)->posts[16]);
    EXPECT_EQ(third, &GetTerrainCellC(column, row - 1)->posts[272]);
    ASSERT_EQ(GetNeighbourCellPlanes(region, 8, 478, 256, 3, 3, &first, &second, &third), 0);
    EXPECT_EQ(first, &GetTerrainCellC(column, row - 1)->posts[16 * 17 + 8]);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(GetNeighbourCellPlanes(region, 20, 478, 256, 3, 3, &first, &second, &third), 1) << "inside";
    // The region's own south-west corner: its neighbours lie in regions that are not loaded.
    EXPECT_EQ(GetNeighbourCellPlanes(region, 0, 478, 256, 0, 0, &first, &second, &third), 1);
    EXPECT_EQ(first, nullptr);
    FreeRegionMemory();
    for (RegionRecord &r : regionTable) r = RegionRecord{};
    FreeMeshMemory();
    SimLogSetOutputs(0);
}

// The editor's colour of a post: a corner post colours its twins in the three cells to the
// south-west, an inner post only itself; the quad's samples then answer the colour (blue
// first); a cell of no loaded region and a post outside the cell are refused.
TEST(TerrainPostColour, APostAndItsTwinsTakeTheColourAndTheSamplesAnswerIt)
{
    std::string dir = TestTempDir("postcolour") + "/";
    DebugLogStart(dir.c_str());
    ASSERT_EQ(AllocMeshMemory(), 0);
    const std::vector<uint8_t> elp = TestElpWithHeights([](int32_t, int32_t) { return 100.0f; });
    TestPlaceRegion(0, 478, 256, elp, REGION_LOADED);
    RegionRecord *region = &regionTable[0];
    const int32_t column = 478 * 8 + 3, row = 256 * 8 + 3;
    for (int32_t cell = 0; cell < 64; cell++) InitCellLodFlags(RegionMeshCell(region->terrainMesh, cell));
    const uint8_t rgb[3] = {200, 100, 50};
    const uint32_t set = TERRAIN_POST_COLOUR_SET | 50 | 100 << 8 | 200 << 16;
    ASSERT_EQ(TerrainPostColourSet(column, row, 0, rgb), 1);
    EXPECT_EQ(GetTerrainCellC(column, row)->posts[0].editColour, set);
    EXPECT_EQ(GetTerrainCellC(column - 1, row - 1)->posts[288].editColour, set);
    EXPECT_EQ(GetTerrainCellC(column - 1, row)->posts[16].editColour, set);
    EXPECT_EQ(GetTerrainCellC(column, row - 1)->posts[272].editColour, set);
    EXPECT_EQ(GetTerrainCellC(column, row)->posts[1].editColour, 0u);

    ASSERT_EQ(TerrainPostColourSet(column, row, 20, rgb), 1);  // inside: the post alone
    int32_t coloured = 0;
    for (int32_t dc = -1; dc <= 1; dc++)
        for (int32_t dr = -1; dr <= 1; dr++)
            for (const TerrainPost &p : GetTerrainCellC(column + dc, row + dr)->posts) coloured += p.editColour != 0;
    EXPECT_EQ(coloured, 5);

    TerrainCell *cell = GetTerrainCellC(column, row);
    uint8_t c1[3] = {}, c2[3] = {}, c3[3] = {};
    ASSERT_EQ(SampleTerrainTile(cell, &cell->posts[20], 0x100, 0x100, c1, c2, c3), 0);
    for (const uint8_t *c : {c1, c2, c3}) {
        EXPECT_EQ(c[0], 50);
        EXPECT_EQ(c[1], 100);
        EXPECT_EQ(c[2], 200);
    }
    EXPECT_EQ(TerrainPostColourSet(column, row, TERRAIN_POSTS, rgb), 0);
    EXPECT_EQ(TerrainPostColourSet(column, row, -1, rgb), 0);
    EXPECT_EQ(TerrainPostColourSet(column + 8, row, 0, rgb), 0) << "the next region is not loaded";
    EXPECT_EQ(TerrainPostColourSet(column, row, 0, nullptr), 0);
    FreeRegionMemory();
    for (RegionRecord &r : regionTable) r = RegionRecord{};
    FreeMeshMemory();
    SimLogSetOutputs(0);
}

}  // namespace
