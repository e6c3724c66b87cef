// Terrain strips: the two triangles of a coarse cell; the adaptive strip over random sets of
// present posts (it covers the cell once, all in one winding, with every present post a vertex
// and no post inside an edge); the morph heights and the level of a post the refinement did
// not evaluate; the normal display; and the texture of a triangle (generic with its
// orientation, a coarser loaded level, the two blended passes, the block references and the
// tile requests within the budget).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cockpit/editor.h"
#include "core/approx.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/imagelib.h"
#include "gfx/texslot.h"
#include "gfx/viewparams.h"
#include "render/lighting.h"
#include "render/scene.h"
#include "tests/render/poly_recorder.h"
#include "tests/support/test_support.h"
#include "world/geotex.h"
#include "world/loader.h"
#include "world/terrainmesh.h"
#include "world/terrainstrip.h"
#include "world/terrainview.h"
#include "world/world.h"
#include "world/worlddata.h"
#include "world/worldtexlists.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t P = TERRAIN_POSTS_PER_SIDE;
int32_t Post(int32_t column, int32_t row) { return row * P + column; }

struct Pass {
    int32_t tri[3];
    int32_t level;
    float alpha;
};
std::vector<Pass> s_passes;
bool s_passOn = false;  // record and also draw
void RecordPass(int32_t level, float alpha)
{
    const TerrainStripStateRec &st = TerrainStripState;
    s_passes.push_back({{st.tri[0], st.tri[1], st.tri[2]}, level, alpha});
    if (s_passOn) DrawTexturedTriangle(level, alpha);
}

// The view straight down from above: camera x east, camera y north, depth downwards.
Mat4f LookingDown()
{
    Mat4f m{};
    m.e[0] = 1.0f;
    m.e[4 * 2 + 1] = 1.0f;
    m.e[4 * 1 + 2] = -1.0f;
    m.e[15] = 1.0f;
    return m;
}

class TerrainStrip : public ::testing::Test {
protected:
    std::unique_ptr<TerrainCell> cell;
    SimConfig savedConfig;

    void SetUp() override
    {
        ASSERT_EQ(AllocMeshMemory(), 0);
        savedConfig = g_simConfig;
        cell = std::make_unique<TerrainCell>();
        std::memset(static_cast<void *>(cell.get()), 0, sizeof *cell);
        cell->quadsX = cell->quadsZ = TERRAIN_QUADS_PER_SIDE;
        cell->quadSizeX = cell->quadSizeZ = TERRAIN_QUAD_SIZE;
        cell->rowBytes = TERRAIN_ROW_BYTES;
        for (int32_t i = 0; i < TERRAIN_POSTS; i++) cell->posts[i].postIndex = (uint16_t)i;
        InitCellLodFlags(cell.get());
        TerrainView = TerrainViewRec{};
        TerrainView.lodScale = 0.8f / 2097152.0f;
        TerrainView.fogScale = TerrainView.lodScale * 0.1f;
        TerrainView.fovFactor = 1.0f;
        TerrainView.blendRamp[0] = 0.6f / 7.0f;
        TerrainView.blendRamp[1] = 0.6f / 4.0f;
        TerrainView.blendRamp[2] = 0.6f / 3.0f;
        g_viewCore = ViewCoreParams{};
        g_viewCore.ewScaleF = 1.0f;
        g_viewCore.eyeAltitude = 0x400000;
        g_viewParams.viewMatrixF = LookingDown();
        MapViewFlags = {0, 0, 0};
        LightLevel = 1.0f;
        s_passes.clear();
        s_passOn = false;
        g_terrainStripCalls.DrawTexturedTriangle = RecordPass;
    }
    void TearDown() override
    {
        g_terrainStripCalls = TerrainStripCallsDefault;
        EditNormalDisplayMode = 0;
        EditSelectedTerrainPost = nullptr;
        g_simConfig = savedConfig;
        FreeMeshMemory();
    }

    // Makes the post present as the refinement does: its parents, and theirs, follow.
    void MakePresent(int32_t post)
    {
        TerrainPost &p = cell->posts[post];
        if (p.lodFlags & LOD_PRESENT) return;
        p.lodFlags |= LOD_WANTED | LOD_PRESENT;
        const PostParents &up = MeshMemory.parents[post];
        UpdateParentLink(cell.get(), up.first, up.firstBit, p.lodFlags);
        UpdateParentLink(cell.get(), up.second, up.secondBit, p.lodFlags);
    }
    // Starts a strip by hand and emits the posts (the second twice, as a strip's first
    // triangle needs), so that the third draws the triangle (first, second, third).
    void EmitTriangle(int32_t p0, int32_t p1, int32_t p2)
    {
        TerrainStripStateRec &st = TerrainStripState;
        st.cell = cell.get();
        st.coarse = 0;
        st.count = 0;
        st.parity = 0;
        std::memset(MeshMemory.xformDone, 0, MESH_XFORM_BYTES);
        for (int32_t p : {p0, p1, p1, p2}) EmitVertex(cell.get(), p);
    }
};

// Twice the signed area of a triangle of posts in (column, row).
int32_t Area2(const int32_t t[3])
{
    const int32_t x0 = t[0] % P, z0 = t[0] / P, x1 = t[1] % P, z1 = t[1] / P, x2 = t[2] % P, z2 = t[2] / P;
    return (x1 - x0) * (z2 - z0) - (x2 - x0) * (z1 - z0);
}

bool Inside(const int32_t t[3], double x, double z)
{
    double s[3];
    for (int k = 0; k < 3; k++) {
        const int32_t a = t[k], b = t[(k + 1) % 3];
        s[k] = (double)(b % P - a % P) * (z - a / P) - (double)(b / P - a / P) * (x - a % P);
    }
    return (s[0] > 0 && s[1] > 0 && s[2] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0);
}

TEST_F(TerrainStrip, ACoarseCellIsTwoTriangles)
{
    DrawCellCoarse(cell.get(), -0x200000, -0x200000);
    ASSERT_EQ(s_passes.size(), 2u);
    const int32_t expect[2][3] = {{0, 16, 272}, {272, 16, 288}};
    for (int k = 0; k < 2; k++)
        for (int i = 0; i < 3; i++) EXPECT_EQ(s_passes[k].tri[i], expect[k][i]) << k << " " << i;
    EXPECT_EQ(TerrainView.xformCount, 4);
}

TEST_F(TerrainStrip, TheAdaptiveStripCoversTheCellOnceWithoutTJunctions)
{
    std::mt19937 random(12345);
    for (int trial = 0; trial < 60; trial++) {
        InitCellLodFlags(cell.get());
        // From the five permanent posts alone up to every post present.
        const int32_t wanted = trial == 0 ? 0 : trial == 1 ? TERRAIN_POSTS : (int32_t)(random() % 120);
        for (int32_t k = 0; k < wanted; k++) MakePresent(trial == 1 ? k : (int32_t)(random() % TERRAIN_POSTS));
        s_passes.clear();
        DrawCellMesh(cell.get(), -0x200000, -0x200000);

        std::vector<const Pass *> tris;
        int32_t area = 0;
        std::set<int32_t> vertices;
        for (const Pass &p : s_passes) {
            const int32_t a = Area2(p.tri);
            if (a == 0) continue;  // the strip's swaps give empty triangles
            // One winding for all, the coarse cell's (positive in column, row).
            ASSERT_GT(a, 0) << "trial " << trial << ": " << p.tri[0] << " " << p.tri[1] << " " << p.tri[2];
            area += a;
            tris.push_back(&p);
            for (int32_t v : p.tri) vertices.insert(v);
        }
        ASSERT_EQ(area, 2 * 16 * 16) << "trial " << trial;
        // Points off every edge and diagonal: each lies in exactly one triangle.
        for (int i = 0; i < 64; i++)
            for (int j = 0; j < 64; j++) {
                const double x = (i + 0.31) / 4.0, z = (j + 0.43) / 4.0;
                int in = 0;
                for (const Pass *t : tris) in += Inside(t->tri, x, z) ? 1 : 0;
                ASSERT_EQ(in, 1) << "trial " << trial << " at " << x << ", " << z;
            }
        for (int32_t post = 0; post < TERRAIN_POSTS; post++) {
            const bool present = (cell->posts[post].lodFlags & LOD_PRESENT) != 0;
            ASSERT_EQ(vertices.count(post) == 1, present) << "trial " << trial << " post " << post;
        }
        // No present post lies inside an edge.
        for (const Pass *t : tris)
            for (int k = 0; k < 3; k++) {
                const int32_t a = t->tri[k], b = t->tri[(k + 1) % 3];
                const int32_t dx = b % P - a % P, dz = b / P - a / P;
                const int32_t steps = std::max(std::abs(dx), std::abs(dz));
                for (int32_t s = 1; s < steps; s++) {
                    if ((dx * s) % steps || (dz * s) % steps) continue;
                    const int32_t mid = Post(a % P + dx * s / steps, a / P + dz * s / steps);
                    ASSERT_FALSE(cell->posts[mid].lodFlags & LOD_PRESENT)
                        << "trial " << trial << ": post " << mid << " on edge " << a << "-" << b;
                }
            }
        // Each post once per cell, however many triangles share it.
        ASSERT_EQ(TerrainView.xformCount, (int32_t)vertices.size()) << "trial " << trial;
        TerrainView.xformCount = 0;
    }
}

TEST_F(TerrainStrip, PostsMorphTowardTheirHeightWithoutThemAtTheEdgeOfTheirRange)
{
    struct Case {
        int32_t post;
        int32_t level;
        float measure;
        float towardMorph;  // 0 full height .. 1 the morph height
    } cases[] = {
        {Post(1, 0), 0, 0.5f, 0.0f},  // f = 0: its full height
        {Post(1, 0), 0, 0.9f, 0.8f},
        {Post(1, 0), 0, 0.3f, 0.0f},
        {Post(1, 1), 1, 1.5f, 0.5f},  // a level-1 post
        {Post(1, 1), 0, 0.9f, 0.0f},  // below its template level: not morphed
    };
    cell->cellFlags |= CELL_REFINED;
    g_viewCore.eyeAltitude = 0;
    for (const Case &c : cases) {
        TerrainPost &p = cell->posts[c.post];
        p.height = 1000.0f;
        p.morphHeight = 200.0f;
        p.level = (uint8_t)c.level;
        p.measure = c.measure;
        EmitTriangle(c.post, Post(8, 8), Post(0, 0));
        // Looking down, camera depth is minus the height relative to the eye.
        const float y = -MeshMemory.xformPosts[c.post].camera[2];
        EXPECT_NEAR(y, 1000.0f - 800.0f * c.towardMorph, 0.05f) << c.post << " d " << c.measure;
    }
    // A post the refinement did not evaluate in this frame, at the eye: level 0, a blend alpha
    // from the level-0 ramp.
    cell->cellFlags &= (uint16_t)~CELL_REFINED;
    const int32_t at = Post(3, 2);
    cell->posts[at].height = 0.0f;
    TerrainStripState.cellX = -(int32_t)MeshMemory.templates[at].x;
    TerrainStripState.cellZ = -(int32_t)MeshMemory.templates[at].z;
    EmitTriangle(at, Post(8, 8), Post(0, 0));
    EXPECT_EQ(cell->posts[at].level, 0);
    EXPECT_EQ(cell->posts[at].blendAlpha, 0.0f);
    EXPECT_EQ(cell->posts[at].measure, 0.0f);
}

TEST_F(TerrainStrip, TheNormalDisplayDrawsMarkedPostsAlongTheirNormals)
{
    polyrec::Recorder rec;
    std::vector<float> lineLengths;
    std::vector<int> biases;
    static std::vector<float> *lines;
    static std::vector<int> *bias;
    lines = &lineLengths;
    bias = &biases;
    g_driverVect.DepthBias = [](int b) { bias->push_back(b); };
    g_terrainStripCalls.DrawTexturedTriangle = [](int32_t, float) {};
    for (TerrainPost &p : cell->posts) p.normal[1] = 1.0f;
    cell->posts[Post(3, 3)].lodFlags |= LOD_NORMAL_DISPLAY;
    EditSelectedTerrainPost = &cell->posts[0];
    EditNormalDisplayMode = 1;
    // Looking down, a line along an upward normal is as long as its ends differ in depth.
    g_driverVect.Line3dDraw = [](const Vertex3d *v) {
        lines->push_back(v[0].e[V3D_Z] - v[1].e[V3D_Z]);
        return 0;
    };
    DrawCellCoarse(cell.get(), -0x200000, -0x200000);
    // The coarse cell shows its selected corner only.
    ASSERT_EQ(lineLengths.size(), 1u);
    EXPECT_NEAR(lineLengths[0], (float)TERRAIN_NORMAL_LENGTH_CORNER, 1.0f);
    ASSERT_EQ(biases.size(), 2u);
    EXPECT_EQ(biases[0], TERRAIN_NORMAL_DEPTH_BIAS);
    EXPECT_EQ(biases[1], 0);
    // In the higher modes every post; a marked inner post has the short line.
    lineLengths.clear();
    MakePresent(Post(3, 3));
    EditNormalDisplayMode = 1;
    DrawCellMesh(cell.get(), -0x200000, -0x200000);
    bool shortSeen = false;
    for (float l : lineLengths) shortSeen |= std::fabs(l - (float)TERRAIN_NORMAL_LENGTH) < 1.0f;
    EXPECT_TRUE(shortSeen);
    const size_t lowMode = lineLengths.size();
    lineLengths.clear();
    EditNormalDisplayMode = 3;
    DrawCellMesh(cell.get(), -0x200000, -0x200000);
    EXPECT_GT(lineLengths.size(), lowMode);
}

// ---- Texture choice ------------------------------------------------------------------------------

int RecordRegister(int, int, int freeSource, G2dBitmap *image, const uint8_t *)
{
    if (freeSource == 1 && image && image->pixels) MemFreeAndNull(&image->pixels);
    return 0;
}
int RecordFree(int, int) { return 0; }

// The geo windows around a cell of region (2, 3), its column 5 and row 6, with the eye above
// the cell's quad (4, 4), the strip's triangle drawn into a polygon recorder.
class TerrainTexture : public TerrainStrip {
protected:
    std::string dir;
    uint8_t savedDriver = 0;
    static constexpr int32_t kRegionX = 2, kRegionZ = 3, kColumn = 5, kRow = 6;
    int32_t quad = Post(4, 4);
    std::unique_ptr<polyrec::Recorder> rec;

    void SetUp() override
    {
        TerrainStrip::SetUp();
        dir = TestTempDir("terrainstrip") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        rec = std::make_unique<polyrec::Recorder>();
        g_driverVect.RegisterTexture = RecordRegister;
        g_driverVect.FreeTexture = RecordFree;
        savedDriver = g_driverSwitch.currentDriver;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        g_simConfig.simGeoPreload = 0;
        g_simConfig.simNoGeoTexture = 0;
        g_simConfig.simUseLoaderThread = 1;
        g_simConfig.simLoadNearbyTexImmediately = 0;
        g_simConfig.blendGeoTex = 0;
        SceneryStreamingOn[0] = SceneryStreamingOn[1] = 0;
        SimTcpControl = nullptr;
        GeoTexLowestLevel = 0;
        g_sceneState.active = 1;
        ImageBuffersAlloc();
        AllocGeoMemory();
        const int32_t sides[5] = {3, 5, 5, 5, 5};
        GeoWindowListsClear();
        GeoTileBlockSidesSet(sides);

        const int32_t column = kRegionX * 8 + kColumn, row = kRegionZ * 8 + kRow;
        g_viewParams.eyeGlobalX = column * TERRAIN_CELL_UNITS + 0x1000;
        g_viewParams.eyeGlobalZ = row * TERRAIN_CELL_UNITS + 0x1000;
        g_viewParams.eyeColumnX = column;
        g_viewParams.eyeColumnZ = row;
        g_viewCore.eyeEwOffset = (column * TERRAIN_CELL_UNITS + 0x1000) << 8;
        g_viewCore.eyeNsOffset = (row * TERRAIN_CELL_UNITS + 0x1000) << 8;
        ASSERT_EQ(UpdateGeoTextureLists(), 0);
        ASSERT_EQ(GeoTex.highestCreated, 3);
        ASSERT_EQ(GeoTex.requestsOn, 1);

        cell->degreeColumn = (uint32_t)(kColumn + 8 * (kRegionX & 1));
        cell->degreeRow = (uint32_t)(kRow + 8 * (kRegionZ & 1));
        SetCellTileStateRefs(cell.get(), kRegionX, kRegionZ, kColumn, kRow);
        SetCellGeoBlockRefs(cell.get(), column - GeoTex.eyeColumnX, row - GeoTex.eyeColumnZ);
        SetCellLevelOffsets(cell.get());
        TerrainView.regionX = kRegionX, TerrainView.regionZ = kRegionZ;
        TerrainView.cellColumn = kColumn, TerrainView.cellRow = kRow;
        TerrainView.geoLoadBudget = 0;
        geoLoadsThisFrame.store(0);
        cell->cellFlags |= CELL_REFINED;
        TerrainStripState.cellX = -(int32_t)MeshMemory.templates[quad].x;
        TerrainStripState.cellZ = -(int32_t)MeshMemory.templates[quad].z;
        g_viewCore.eyeAltitude = 0x100000;
        s_passOn = true;
    }
    void TearDown() override
    {
        FreeGeoMemory();
        DeAllocGenTextureLibs();
        FreeAllTexturesObjLists();
        rec.reset();
        g_driverSwitch.currentDriver = savedDriver;
        g_sceneState.active = 0;
        AppPathSet("");
        SimLogSetOutputs(0);
        fs::remove_all(dir);
        TerrainStrip::TearDown();
    }
    // The tile of level index i that covers the quad, as loaded.
    void LoadTile(int32_t i)
    {
        const int32_t qx = (kColumn + kRegionX * 8) * 16 + 4, qz = (kRow + kRegionZ * 8) * 16 + 4;
        SetGeoTileState(qx >> (3 + i), qz >> (3 + i), i, 1, TEXLIB_GEO0 + i, 1, 0);
    }
    // The triangle (4, 4), (5, 4), (4, 5) with every vertex at level n and measure n + f.
    void DrawAtLevel(int32_t n, float f)
    {
        for (int32_t p : {quad, quad + 1, quad + P}) {
            cell->posts[p].level = (uint8_t)n;
            cell->posts[p].measure = (float)n + f;
        }
        polyrec::drawn.clear();
        s_passes.clear();
        EmitTriangle(quad, quad + 1, quad + P);
    }
};

TEST_F(TerrainTexture, ChoosesTheGenericTextureALoadedLevelOrTwoBlendedPasses)
{
    struct Case {
        const char *what;
        uint32_t texType;      // remap entry 1: water
        uint32_t orientation;
        int32_t loaded[4];     // level indices whose tile is loaded
        int32_t blend;
        float f;
        int32_t library[2];    // the passes drawn, -1 none
        int32_t level[2];
    } cases[] = {
        {"generic land", 1, 0, {0, 0, 0, 0}, 0, 0.5f, {0, -1}, {3, -1}},
        {"generic water", 0, 5, {0, 0, 0, 0}, 0, 0.5f, {0, -1}, {3, -1}},
        {"level 0 loaded", 1, 0, {1, 0, 0, 0}, 0, 0.5f, {TEXLIB_GEO0, -1}, {0, -1}},
        {"level 1 in place of 0", 1, 0, {0, 1, 0, 0}, 0, 0.5f, {TEXLIB_GEO0 + 1, -1}, {1, -1}},
        {"blended", 1, 0, {1, 1, 0, 0}, 1, 0.9f, {TEXLIB_GEO0 + 1, TEXLIB_GEO0}, {1, 0}},
        {"no blend without alpha", 1, 0, {1, 1, 0, 0}, 1, 0.5f, {TEXLIB_GEO0, -1}, {0, -1}},
        {"no blend when stepped up", 1, 0, {0, 1, 0, 0}, 1, 0.9f, {TEXLIB_GEO0 + 1, -1}, {1, -1}},
    };
    TerrainTexRemap[0] = 1;
    TerrainTexRemap[1] = 7;
    for (const Case &c : cases) {
        for (int32_t i = 0; i < 4; i++) {
            const int32_t qx = (kColumn + kRegionX * 8) * 16 + 4, qz = (kRow + kRegionZ * 8) * 16 + 4;
            SetGeoTileState(qx >> (3 + i), qz >> (3 + i), i, c.loaded[i], c.loaded[i] ? TEXLIB_GEO0 + i : 0,
                            c.loaded[i] ? 1 : 0, 0);
        }
        for (TerrainPost &p : cell->posts) {
            p.texType = c.texType;
            p.lodFlags = (p.lodFlags & ~(LOD_TEX_ORIENTATION | LOD_GEO_TEXTURE)) | c.orientation;
        }
        MarkCellGeoTextures(cell.get());
        g_simConfig.blendGeoTex = c.blend;
        DrawAtLevel(0, c.f);
        const size_t passes = c.library[1] < 0 ? 1 : 2;
        ASSERT_EQ(polyrec::drawn.size(), passes) << c.what;
        ASSERT_EQ(s_passes.size(), passes) << c.what;
        for (size_t k = 0; k < passes; k++) {
            const polyrec::Drawn &d = polyrec::drawn[k];
            EXPECT_EQ(d.library, c.library[k]) << c.what;
            EXPECT_EQ(s_passes[k].level, c.level[k]) << c.what;
            EXPECT_EQ(d.renderMode, 9) << c.what;
            EXPECT_EQ(d.blend, 1) << c.what;
            if (c.library[k] == 0) {
                EXPECT_EQ(d.texture, c.texType == 0 ? 1 : 2) << c.what;
            } else {
                // The window's slot of the block and the cell's tile in it, inside the library.
                EXPECT_GT(d.texture, 0) << c.what;
                EXPECT_LE(d.texture, GEO_LIB_TEXTURES) << c.what;
                const GeoWindowEntry &e = GeoTex.windows[c.level[k]][cell->geoBlockRef[c.level[k]] & 0xFF];
                EXPECT_EQ((d.texture - 1) / GEO_BLOCK_TILES, (int32_t)e.slot) << c.what;
            }
        }
        if (passes == 2) {
            EXPECT_EQ(s_passes[0].alpha, 1.0f);
            EXPECT_NEAR(s_passes[1].alpha, 1.0f - cell->posts[quad].blendAlpha, 1e-6f) << c.what;
            EXPECT_GT(cell->posts[quad].blendAlpha, 0.0f);
        }
    }
    // The orientation turns the generic texture: 5 gives (1 - v, 1 - u) of the plain one.
    for (TerrainPost &p : cell->posts) p.lodFlags &= ~(LOD_TEX_ORIENTATION | LOD_GEO_TEXTURE);
    for (int32_t i = 0; i < 4; i++) {
        const int32_t qx = (kColumn + kRegionX * 8) * 16 + 4, qz = (kRow + kRegionZ * 8) * 16 + 4;
        SetGeoTileState(qx >> (3 + i), qz >> (3 + i), i, 0, 0, 0, 0);
    }
    DrawAtLevel(0, 0.5f);
    ASSERT_EQ(polyrec::drawn.size(), 1u);
    const std::vector<Vertex3d> plain = polyrec::drawn[0].v;
    cell->posts[quad].lodFlags |= 5;
    DrawAtLevel(0, 0.5f);
    ASSERT_EQ(polyrec::drawn.size(), 1u);
    ASSERT_EQ(polyrec::drawn[0].v.size(), plain.size());
    for (size_t k = 0; k < plain.size(); k++) {
        EXPECT_NEAR(polyrec::drawn[0].v[k].e[V3D_U], 1.0f - plain[k].e[V3D_V], 1e-5f);
        EXPECT_NEAR(polyrec::drawn[0].v[k].e[V3D_V], 1.0f - plain[k].e[V3D_U], 1e-5f);
    }
}

TEST_F(TerrainTexture, TilesAreRequestedWithinTheBudgetOrNearbyWhenAskedTo)
{
    struct Case {
        const char *what;
        int32_t budget;
        int32_t nearby;
        float fog;
        bool requested;
    } cases[] = {
        {"no budget", 0, 0, 0.1f, false},
        {"budget", 1, 0, 0.1f, true},
        {"budget, far", 1, 0, 0.85f, false},
        {"budget, middle", 1, 0, 0.5f, true},
        {"nearby without budget", 0, 1, 0.2f, true},
        {"nearby but too far", 0, 1, 0.4f, false},
    };
    // The fog of vertex A: its distance is 0.4 of the eye's height straight above it.
    g_viewCore.eyeAltitude = 0x1000000;
    Vec3f far = {0.0f, 0.4f * (float)g_viewCore.eyeAltitude, 0.0f};
    const float gFar = Vec3fApproxLength(&far) - 1000000.0f;
    for (const Case &c : cases) {
        for (int32_t i = 0; i < 4; i++) {
            const int32_t qx = (kColumn + kRegionX * 8) * 16 + 4, qz = (kRow + kRegionZ * 8) * 16 + 4;
            std::memset(GeoTileStateOf(qx >> (3 + i), qz >> (3 + i), i), 0, sizeof(GeoTileState));
        }
        TerrainView.geoLoadBudget = c.budget;
        TerrainView.fogScale = c.fog / gFar;
        g_simConfig.simLoadNearbyTexImmediately = c.nearby;
        DrawAtLevel(0, 0.5f);
        EXPECT_NEAR(MeshMemory.xformPosts[quad].fog, c.fog, 1e-4f) << c.what;
        // A request of a missing file leaves the tile with its ids and without the loaded bit.
        uint32_t flags = 0;
        for (int32_t i = 0; i < 4; i++) flags |= QuadTileFlags(&cell->posts[quad], i);
        EXPECT_EQ((flags & GEO_TILE_HAS_IDS) != 0, c.requested) << c.what;
        EXPECT_EQ(flags & GEO_TILE_LOADED, 0u) << c.what;
    }
    // With geo textures off nothing is asked for.
    g_simConfig.simNoGeoTexture = 1;
    TerrainView.geoLoadBudget = 4;
    TerrainView.fogScale = 0.1f / gFar;
    for (int32_t i = 0; i < 4; i++) {
        const int32_t qx = (kColumn + kRegionX * 8) * 16 + 4, qz = (kRow + kRegionZ * 8) * 16 + 4;
        std::memset(GeoTileStateOf(qx >> (3 + i), qz >> (3 + i), i), 0, sizeof(GeoTileState));
    }
    DrawAtLevel(0, 0.5f);
    uint32_t flags = 0;
    for (int32_t i = 0; i < 4; i++) flags |= QuadTileFlags(&cell->posts[quad], i);
    EXPECT_EQ(flags, 0u);
}

TEST_F(TerrainTexture, BlockReferencesNameTheWindowAndFallBackOutsideIt)
{
    // The cell's own blocks are in every window; a cell far away is in none.
    for (int32_t i = 0; i < GEO_BLOCK_REF_LEVELS; i++) {
        const uint32_t ref = cell->geoBlockRef[i] & 0xFF;
        ASSERT_LT(ref, (uint32_t)GeoTex.windowCount[i]) << i;
        const GeoWindowEntry &e = GeoTex.windows[i][ref];
        EXPECT_EQ(e.blockX, (kRegionX * 8 + kColumn) / (2 << i)) << i;
        EXPECT_EQ(e.blockZ, (kRegionZ * 8 + kRow) / (2 << i)) << i;
    }
    EXPECT_TRUE(cell->cellFlags & CELL_GEO_BLOCKS_SET);
    EXPECT_EQ(SelectGeoTexture(cell.get(), &cell->posts[quad], 1), 0);
    EXPECT_EQ(TerrainStripState.chosenLibrary, TEXLIB_GEO0 + 1);
    EXPECT_LT(TerrainStripState.chosenTexture, GEO_LIB_TEXTURES);
    EXPECT_EQ(cell->posts[quad].textureIdPlus1, TerrainStripState.chosenTexture + 1);
    // A level without block references, and a cell outside every window: the generic texture.
    TerrainTexRemap[3] = 1;
    cell->posts[quad].texType = 3;
    EXPECT_EQ(SelectGeoTexture(cell.get(), &cell->posts[quad], 4), 1);
    EXPECT_EQ(TerrainStripState.chosenLibrary, 0);
    EXPECT_EQ(TerrainStripState.chosenTexture, 0);
    SetCellGeoBlockRefs(cell.get(), 100, -100);
    for (int32_t i = 0; i < GEO_BLOCK_REF_LEVELS; i++) EXPECT_EQ(cell->geoBlockRef[i], 0xFFFFFFFFu) << i;
    EXPECT_EQ(SelectGeoTexture(cell.get(), &cell->posts[quad], 0), 1);
    EXPECT_EQ(TerrainStripState.chosenLibrary, 0);
}

}  // namespace
