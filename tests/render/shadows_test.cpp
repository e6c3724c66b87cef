// Object shadows on flat built terrain: the darkness curve; the shadow node walk (the first
// entry whatever its limit, a negative limit ending the list, the self-shadow groups, a walk
// running past the block) and the model load check over it; the settings and the overhead-light
// pass; the entry limits by height; the plain mode's cancelled polygons by category and the
// exact mode's conditions; and the box buildings' budget, corner sets and failed corners.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cockpit/views.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/polydraw.h"
#include "gfx/viewparams.h"
#include "render/earth.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/rays.h"
#include "render/shadows.h"
#include "render/sky.h"
#include "render/terrainstep.h"
#include "render/workvert.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "tests/render/poly_recorder.h"
#include "tests/support/region_fixture.h"
#include "tools/mkworld/mkw_model.h"
#include "tools/mkworld/mkw_modelshapes.h"
#include "world/loader.h"
#include "world/placement.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"

namespace {

constexpr int64_t kRegion = 0x2000000, kCell = 0x400000, kZone = 0x5A000000;
constexpr int32_t kX = 478, kZ = 256;

void Put32(std::vector<uint8_t> &b, size_t at, int32_t v)
{
    if (b.size() < at + 4) b.resize(at + 4, 0);
    std::memcpy(&b[at], &v, 4);
}
void Put16(std::vector<uint8_t> &b, size_t at, int16_t v)
{
    if (b.size() < at + 2) b.resize(at + 2, 0);
    std::memcpy(&b[at], &v, 2);
}

// A hand-made block: faces of the given vertex numbers from offset 0x40, then the node data.
struct Block {
    std::vector<uint8_t> bytes;
    std::vector<int32_t> faces;  // offsets
    size_t node = 0;

    int32_t Face(std::vector<int32_t> vertices)
    {
        const size_t at = std::max<size_t>(0x40, (bytes.size() + 3) & ~(size_t)3);
        Put16(bytes, at + MODEL_FACE_NORMAL + 2, MODEL_NORMAL_ONE);
        Put16(bytes, at + MODEL_FACE_COUNT, (int16_t)vertices.size());
        for (size_t i = 0; i < vertices.size(); i++) Put32(bytes, at + MODEL_FACE_VERTICES + 4 * i, vertices[i] << 4);
        faces.push_back((int32_t)at);
        return (int32_t)at;
    }
    // Node data: the entries {limit, face}, then `tail` words.
    void Node(std::vector<std::pair<int32_t, int32_t>> entries, std::vector<int32_t> tail)
    {
        node = (bytes.size() + 3) & ~(size_t)3;
        size_t at = node;
        for (auto [limit, face] : entries) {
            Put32(bytes, at, limit);
            Put32(bytes, at + 4, 1);  // no facing test
            Put32(bytes, at + 8, face);
            at += 12;
        }
        for (int32_t w : tail) Put32(bytes, at, w), at += 4;
    }
    uint8_t *Data() { return bytes.data() + node; }
};

// The polygons drawn: their render mode, the colour word and vertex count.
struct Drawn {
    int32_t mode;
    uint32_t colour;
    uint32_t count;
};
std::vector<Drawn> s_drawn;

class Shadows : public ::testing::Test {
protected:
    polyrec::Recorder recorder;
    int32_t ground = 0;
    MOBJ obj{};
    SimConfig config = g_simConfig;
    ViewCoreParams core = g_viewCore;
    ViewParams view = g_viewParams;
    ModelDrawContextRec draw = g_modelDraw;
    EastWestScale scale = g_eastWestScale;
    Vec3i sun = g_sunMoon.sunDirectionCapped;
    SceneLightVectorRec light = g_sceneLightVector;
    CameraSelectorsRec cameras = CameraSelectors;
    ShadowFrameStateRec frame = g_shadowFrame;
    int32_t eyeHeight = EyeHeightAboveGround;
    TerrainCursorRec cursor = TerrainCursor;

    void SetUp() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        DefaultTerrainCellInit();
        auto flat = [](int32_t, int32_t) { return 100.0f; };
        for (int s = 0; s < 4; s++)
            TestPlaceRegion(s, kX + s % 2, kZ + s / 2, TestElpWithHeights(flat), REGION_LOADED);
        g_eastWestScale.scale = g_eastWestScale.inverse = 65536;
        g_viewCore.ewScaleF = g_viewCore.ewScaleInverseF = 1.0f;
        // The object over the middle of a cell of the first region, the eye at its place.
        const int64_t east = kX * kRegion + 4 * kCell + kCell / 2, north = kZ * kRegion + 4 * kCell + kCell / 2;
        obj.zoneX = (uint8_t)(east / kZone), obj.positionX = (uint32_t)(east % kZone);
        obj.zoneZ = (uint8_t)(north / kZone), obj.positionZ = (uint32_t)(north % kZone);
        obj.gridCellX = (uint16_t)(east / kCell), obj.gridCellZ = (uint16_t)(north / kCell);
        const float *plane = nullptr;
        ground = GetGroundHeight((int32_t)obj.positionX, (int32_t)obj.positionZ, obj.zoneX, obj.zoneZ, &plane);
        ASSERT_NE(plane, nullptr);
        obj.altitude = ground + 6000;
        obj.heightAboveGround = 6000;
        obj.type = 0x100;  // category 1
        obj.eyeDistance = 0x10000;
        g_viewCore.eyeEwOffset = (int32_t)obj.positionX;
        g_viewCore.eyeNsOffset = (int32_t)obj.positionZ;
        g_viewCore.eyeAltitude = obj.altitude + 20000;
        g_viewCore.viewedObject = nullptr;
        g_viewCore.scaleZ = g_viewParams.zoomZBase = 256;
        g_viewParams.eyeColumnX = (int16_t)obj.gridCellX, g_viewParams.eyeColumnZ = (int16_t)obj.gridCellZ;
        g_viewParams.panelFillsView = 0;
        EyeHeightAboveGround = 0x100000;
        CameraSelectors.outsideView = -1;
        // Looking north, level: the ground below the object ahead lies in view.
        g_viewParams.viewMatrixF = Mat4f{};
        g_viewParams.viewMatrixF.e[0] = g_viewParams.viewMatrixF.e[5] = g_viewParams.viewMatrixF.e[10] = 1.0f;
        g_sunMoon.sunDirectionCapped = {3000, -15000, 2000};
        ModelDrawContextRec &m = g_modelDraw;
        m = ModelDrawContextRec{};
        m.currentObject = &obj;
        m.drawnFromObject = 1;
        m.modelScale = 256.0f;  // a vertex unit is 256 world units
        m.origin[0] = 0, m.origin[1] = -20000, m.origin[2] = 40000;
        m.orientation[0] = m.orientation[4] = m.orientation[8] = 1.0f;
        m.biasLadder[BIAS_START] = m.biasLadder[BIAS_CURRENT] = 100;
        m.biasLadder[BIAS_STEP] = -6, m.biasLadder[BIAS_LOWER] = 1, m.biasLadder[BIAS_UPPER] = 200;
        g_simConfig.staticObjShadows = g_simConfig.dynamicObjShadows = 1;
        s_drawn.clear();
        g_driverVect.DrawPolygon = [] {
            const WorkPoly *w = static_cast<const WorkPoly *>(g_polyDraw.floatPolygon);
            s_drawn.push_back({g_polyDraw.renderMode, g_polyDraw.constantColour, w ? w->count : 0});
            return 0;
        };
        // Vertices: a square 20 units above the object (0..3), another (4..7), a triangle with
        // a corner 60 units below it, under the ground (8..10).
        const int32_t v[][3] = {{-10, 20, -10}, {10, 20, -10}, {10, 20, 10}, {-10, 20, 10}, {-5, 5, -5}, {5, 5, -5},
                                {5, 5, 5},      {-5, 5, 5},    {0, 0, 0},   {10, 0, 0},    {0, -60, 10}};
        std::memcpy(g_intVertices, v, sizeof v);
    }
    void TearDown() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        g_simConfig = config;
        g_viewCore = core;
        g_viewParams = view;
        g_modelDraw = draw;
        g_eastWestScale = scale;
        g_sunMoon.sunDirectionCapped = sun;
        g_sceneLightVector = light;
        CameraSelectors = cameras;
        g_shadowFrame = frame;
        EyeHeightAboveGround = eyeHeight;
        TerrainCursor = cursor;
        ShadowAxis = ShadowAxisRec{};
    }
    // Three faces: the high square, the low square, the triangle reaching under the ground.
    Block Model(std::vector<int32_t> limits, std::vector<int32_t> tail = {-1, 0})
    {
        Block b;
        const int32_t f[3] = {b.Face({0, 1, 2, 3}), b.Face({4, 5, 6, 7}), b.Face({8, 9, 10})};
        std::vector<std::pair<int32_t, int32_t>> entries;
        for (size_t i = 0; i < limits.size(); i++) entries.push_back({limits[i], f[i % 3]});
        b.Node(entries, tail);
        g_modelDraw.model = b.bytes.data();
        return b;
    }
    size_t DrawDynamic(Block &b)
    {
        g_modelDraw.model = b.bytes.data();
        s_drawn.clear();
        DynamicShadowDraw(b.Data());
        return s_drawn.size();
    }
};

TEST(ShadowAlphaCurve, FallsWithTheCubeOfTheDistanceToNothingAt2240)
{
    const struct {
        int64_t distance;
        int32_t alpha;
    } cases[] = {{0, 143}, {1120, 125}, {2239, 1}, {2240, 0}, {5000, 0}, {-5, 143}};
    for (const auto &c : cases) EXPECT_EQ(ShadowAlpha(c.distance), c.alpha) << c.distance;
    EXPECT_GT(ShadowAlpha(600), ShadowAlpha(1800));
}

TEST(ShadowNodeWalkTest, EntriesGroupsAndReceiversInsideTheBlockOnly)
{
    Block b;
    const int32_t f0 = b.Face({0, 1, 2}), f1 = b.Face({0, 1, 2, 3});
    // Two entries, the end mark with its self-shadow group: caster f1 onto receivers f0, f1.
    b.Node({{0, f0}, {5, f1}}, {-1, SHADOW_SELF_MARK, SHADOW_GROUP_START, -1, 1, f1, 0, f0, 0, f1, -1, 0});
    std::vector<int32_t> seen;
    auto walk = [&](int64_t size) {
        seen.clear();
        return ShadowNodeWalk(b.bytes.data(), size, (int64_t)b.node, [&](int32_t face, int64_t) {
            seen.push_back(face);
            return true;
        });
    };
    EXPECT_TRUE(walk((int64_t)b.bytes.size()));
    EXPECT_EQ(seen, (std::vector<int32_t>{f0, f1, f1, f0, f1}));
    // Cut inside the receivers, inside the entries: the walk fails.
    EXPECT_FALSE(walk((int64_t)b.bytes.size() - 12));
    EXPECT_FALSE(walk((int64_t)b.node + 16));
    // A list without its end: entries run to the block's end.
    Block open;
    const int32_t g = open.Face({0, 1, 2});
    open.Node({{0, g}, {0, g}}, {});
    EXPECT_FALSE(ShadowNodeWalk(open.bytes.data(), (int64_t)open.bytes.size(), (int64_t)open.node,
                                [](int32_t, int64_t) { return true; }));
}

TEST(ShadowNodeWalkTest, TheModelLoadCheckRefusesAReceiverOutsideTheBlock)
{
    MkwMesh mesh;
    mesh.Box({-10, 0, -10}, {10, 5, 10}, MkwMaterial{100, 100, 100});
    MkwModel model = MkwModelOf(mesh, MkwMaterial{100, 100, 100});
    MkwLevel &level = model.levels[0];
    MkwShadowOutlines(level, model.scale, {{{-10, 5, -10}, {10, 5, -10}, {10, 5, 10}, {-10, 5, 10}}});
    level.selfShadows.push_back({{0, 1, 0}, {0, 1}});
    std::vector<uint8_t> bytes = MkwModelBytes(model);
    ASSERT_EQ(ModelBlockCheck(bytes.data(), (int32_t)bytes.size()), 0);
    // The second receiver's polygon offset, found by its pattern after the group's start.
    const int32_t nodes = ShadowRd32(bytes.data() + ShadowRd32(bytes.data() + ShadowRd32(bytes.data() + MODEL_HDR_LOD_A) + MODEL_LOD_NODES) + 4);
    int32_t at = nodes + 4;
    while (ShadowRd32(bytes.data() + at) >= 0) at += SHADOW_ENTRY_BYTES;
    ASSERT_EQ(ShadowRd32(bytes.data() + at + 8), SHADOW_GROUP_START);
    const int32_t receiver = at + 8 + SHADOW_GROUP_RECEIVERS + SHADOW_RECEIVER_BYTES + 4;
    const int32_t outside = (int32_t)bytes.size() + 64;
    std::memcpy(&bytes[(size_t)receiver], &outside, 4);
    EXPECT_NE(ModelBlockCheck(bytes.data(), (int32_t)bytes.size()), 0);
}

TEST_F(Shadows, NothingWithBothSettingsOffButStaticShadowsInTheOverheadPass)
{
    Block b = Model({0});
    SceneDrawItem item{};
    item.worldX = obj.positionX, item.worldZ = obj.positionZ, item.altitude = obj.altitude;
    g_modelDraw.item = &item;
    g_modelDraw.lodDistance = 100;
    // On: both draw.
    ASSERT_EQ(DrawDynamic(b), 1u);
    EXPECT_EQ(s_drawn[0].colour, (uint32_t)SHADOW_DYNAMIC_ALPHA);
    EXPECT_EQ(s_drawn[0].mode, 8);
    g_modelDraw.drawnFromObject = 0;
    s_drawn.clear();
    Put16(b.bytes, b.node, 500);  // the static distance limit
    StaticShadowDraw(b.Data());
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].colour, (uint32_t)ShadowAlpha(100));

    g_simConfig.staticObjShadows = g_simConfig.dynamicObjShadows = 0;
    EXPECT_EQ(DrawDynamic(b), 0u);
    s_drawn.clear();
    StaticShadowDraw(b.Data());
    EXPECT_EQ(s_drawn.size(), 0u);
    g_modelDraw.overheadLight = 1;
    StaticShadowDraw(b.Data());
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].mode, 10);  // textured in the overhead pass
    g_modelDraw.overheadLight = 0;
    // The panel filling the view, and an eye too high, stop dynamic shadows.
    g_simConfig.dynamicObjShadows = 1;
    g_viewParams.panelFillsView = 1;
    EXPECT_EQ(DrawDynamic(b), 0u);
    g_viewParams.panelFillsView = 0;
    g_viewCore.eyeAltitude = SHADOW_EYE_CEILING + 1;
    EXPECT_EQ(DrawDynamic(b), 0u);
}

TEST_F(Shadows, TheDynamicShadowEndsOnTheNormalCompare)
{
    // Every pass draws its models with the normal compare: a shadow that left it inverted
    // made the model's later faces, and every model after it, fail against the ground.
    static int lastCompare;  // 1 normal, 2 inverted
    g_driverVect.DepthFuncNormal = [] { lastCompare = 1; };
    g_driverVect.DepthFuncInvert = [] { lastCompare = 2; };
    Block b = Model({0});
    SceneDrawItem item{};
    item.worldX = obj.positionX, item.worldZ = obj.positionZ, item.altitude = obj.altitude;
    g_modelDraw.item = &item;
    g_modelDraw.lodDistance = 100;
    g_modelDraw.shadowMode = 0;
    lastCompare = 0;
    ASSERT_EQ(DrawDynamic(b), 1u);
    EXPECT_EQ(lastCompare, 1);
}

TEST_F(Shadows, TheFirstEntryAlwaysDrawsLaterOnesWhileHighEnoughANegativeLimitEnds)
{
    const int32_t height = obj.heightAboveGround >> 8;
    const struct {
        std::vector<int32_t> limits;
        size_t drawn;
    } cases[] = {
        {{0}, 1},                                // limit 0, the object higher: drawn all the same
        {{0, height, height - 1, height}, 2},    // the third is lower: it ends the list
        {{height + 5, -1, height}, 1},           // a negative limit ends it
        {{-1}, 0},                               // a negative first entry: no terrain shadow
    };
    for (const auto &c : cases) {
        std::vector<int32_t> limits = c.limits;
        // Only the squares: the triangle reaching under the ground is the next test's.
        Block b;
        const int32_t f[2] = {b.Face({0, 1, 2, 3}), b.Face({4, 5, 6, 7})};
        std::vector<std::pair<int32_t, int32_t>> entries;
        for (size_t i = 0; i < limits.size(); i++) entries.push_back({limits[i], f[i % 2]});
        b.Node(entries, {-1, 0});
        EXPECT_EQ(DrawDynamic(b), c.drawn) << c.limits.size();
    }
}

TEST_F(Shadows, APointProjectedAboveItsVertexCancelsThePolygonByCategoryAndMode)
{
    Block b = Model({0, 0x7FFFFFFF, 0x7FFFFFFF});
    const struct {
        uint32_t type;
        uint8_t flags4, flags7;
        size_t drawn;
    } cases[] = {
        {0x100, 0, 0, 2},                                     // plain, category 1: cancelled
        {0x400, 0, 0, 3},                                     // plain, a ship: drawn
        {0x900, 0, 0, 3},                                     // plain, category 9: drawn
        {0x400, 0, FLAGS7_EXACT_SHADOW, 2},                   // exact: cancelled even for a ship
        {0x400, FLAGS4_CONTACTS_FILLED, FLAGS7_EXACT_SHADOW, 3},  // no exact mode with 0x40
        {0x400, FLAGS4_PLACEMENT_MARK, FLAGS7_EXACT_SHADOW, 3},   // nor with 0x80
    };
    for (const auto &c : cases) {
        obj.type = c.type, obj.Flags4 = c.flags4, obj.Flags7 = c.flags7;
        EXPECT_EQ(DrawDynamic(b), c.drawn) << std::hex << c.type << " " << (int)c.flags4 << " " << (int)c.flags7;
    }
    // A near object seen from a low eye is exact when it is not a ship.
    obj.type = 0x100, obj.Flags4 = 0, obj.Flags7 = 0;
    obj.eyeDistance = 0x100;
    EyeHeightAboveGround = 1000;
    EXPECT_EQ(DrawDynamic(b), 2u);
    obj.type = 0x400;
    EXPECT_EQ(DrawDynamic(b), 3u);
    // The deck-riding flag and shadow mode 2 leave the terrain shadow out.
    obj.Flags7 = FLAGS7_DECK_RIDING;
    EXPECT_EQ(DrawDynamic(b), 0u);
}

TEST_F(Shadows, APointProjectsAlongTheLightOntoTheGroundUnderIt)
{
    Block b = Model({0});
    // One draw sets the light and the cell up; then the plane under the object.
    DrawDynamic(b);
    const int64_t at[3] = {(int64_t)(obj.positionX & 0x3FFFFF), obj.altitude, (int64_t)(obj.positionZ & 0x3FFFFF)};
    int32_t plane[4];
    ASSERT_EQ(ShadowPlaneUnder(at, plane, 0, nullptr), 1);
    int64_t q[3];
    ASSERT_EQ(ShadowPointProject(at, plane, q), 1);
    const Vec3i &l = g_sunMoon.sunDirectionCapped;
    const double t = (double)(obj.altitude - ground) / -l.y;
    EXPECT_NEAR((double)q[1], ground, 8.0);
    EXPECT_NEAR((double)q[0], at[0] + t * l.x, 8.0);
    EXPECT_NEAR((double)q[2], at[2] + t * l.z, 8.0);
    // Ground that does not face the light enough takes no shadow.
    g_sunMoon.sunDirectionCapped = {16000, -200, 0};
    DrawDynamic(b);
    EXPECT_EQ(ShadowPlaneUnder(at, plane, 0, nullptr), 0);
}

// ---- Box buildings -------------------------------------------------------------------------

class BoxShadows : public Shadows {
protected:
    SceneDrawItem Building(void)
    {
        SceneDrawItem item{};
        item.typeCode = MODEL_TYPE_BOX_BUILDING;
        item.drawFlags = DRAW_ITEM_TYPED;
        item.worldX = obj.positionX, item.worldZ = obj.positionZ, item.altitude = ground;
        item.distance = 1000;
        item.boxHeight = 100;
        const int16_t footprint[4] = {40, 40, -30, 30};
        std::memcpy(item.boxFootprint, footprint, sizeof footprint);
        item.wallNormal[0] = 16384, item.wallNormal[1] = 0;
        ModelBoxHeaderVertices(&item);
        return item;
    }
    void Light(int32_t x, int32_t y, int32_t z)
    {
        g_sunMoon.sunDirectionCapped = {x, y, z};
        g_sceneLightVector.fix[0] = x, g_sceneLightVector.fix[1] = y, g_sceneLightVector.fix[2] = z;
    }
    static void Vertex(const SceneDrawItem &item, int k, int32_t out[3])
    {
        for (int c = 0; c < 3; c++) {
            int16_t w;
            std::memcpy(&w, item.headerVertices + k * 6 + 2 * c, 2);
            out[c] = w;
        }
    }
};

TEST_F(BoxShadows, AFourthBuildingWaitsForTheNextFrameAndAnIdleFrameStartsANewCycle)
{
    Light(-3000, -15000, -2000);
    std::vector<SceneDrawItem> items(4, Building());
    g_shadowFrame = {SHADOW_BOX_BUDGET, 0, 0};
    for (SceneDrawItem &i : items) BoxShadowUpdate(&i);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(items[k].headerVertexCount, BOX_HEADER_COUNT_SHADOW) << k;
        EXPECT_TRUE(items[k].drawFlags & DRAW_ITEM_SHADOW_VALID) << k;
    }
    EXPECT_EQ(items[3].headerVertexCount, BOX_HEADER_COUNT_PLAIN);
    EXPECT_FALSE(items[3].drawFlags & (DRAW_ITEM_SHADOW_VALID | DRAW_ITEM_SHADOW_REFRESHED));
    EXPECT_EQ(g_shadowFrame.boxComputed, 1);
    // The next frame: the budget goes to the fourth, the three keep theirs.
    g_shadowFrame = {SHADOW_BOX_BUDGET, 0, 0};
    for (SceneDrawItem &i : items) BoxShadowUpdate(&i);
    EXPECT_EQ(items[3].headerVertexCount, BOX_HEADER_COUNT_SHADOW);
    EXPECT_EQ(g_shadowFrame.boxBudget, SHADOW_BOX_BUDGET - 1);
    // A frame that computed nothing: the next one refreshes again.
    g_shadowFrame = {SHADOW_BOX_BUDGET, 0, 0};
    for (SceneDrawItem &i : items) BoxShadowUpdate(&i);
    EXPECT_EQ(g_shadowFrame.boxComputed, 0);
    g_shadowFrame = {SHADOW_BOX_BUDGET, 0, 1};
    BoxShadowUpdate(&items[0]);
    EXPECT_EQ(g_shadowFrame.boxComputed, 1);
    // A valid shadow beyond 3584 is not refreshed.
    g_shadowFrame = {SHADOW_BOX_BUDGET, 0, 1};
    items[1].distance = SHADOW_STATIC_RANGE + 1;
    BoxShadowUpdate(&items[1]);
    EXPECT_EQ(g_shadowFrame.boxBudget, SHADOW_BOX_BUDGET);
    EXPECT_TRUE(items[1].drawFlags & DRAW_ITEM_SHADOW_VALID);
}

TEST_F(BoxShadows, TheCornerSetFollowsTheSidesOfTheWallsTheLightFallsOn)
{
    // Wall 0's normal is (-16384, 0), wall 1's (0, -16384): d0 >= 0 with the light's x <= 0,
    // d1 >= 0 with its z <= 0.
    const struct {
        int32_t lx, lz;
        int sources[5];
    } cases[] = {
        {-3000, -2000, {4, 0, 6, 7, 1}},
        {-3000, 2000, {0, 3, 2, 5, 4}},
        {3000, -2000, {1, 4, 5, 2, 3}},
        {3000, 2000, {3, 1, 7, 6, 0}},
    };
    for (const auto &c : cases) {
        Light(c.lx, -15000, c.lz);
        SceneDrawItem item = Building();
        g_shadowFrame = {SHADOW_BOX_BUDGET, 0, 0};
        BoxShadowUpdate(&item);
        ASSERT_TRUE(item.drawFlags & DRAW_ITEM_SHADOW_VALID);
        for (int k = 0; k < 5; k++) {
            int32_t src[3], got[3];
            Vertex(item, c.sources[k], src);
            Vertex(item, BOX_SHADOW_FIRST_CORNER + k, got);
            // On the ground under the corner, or projected there from the roof: 16 world units
            // a model unit, the light's drop per unit 15000.
            const double t = src[1] * 16.0 / 15000.0;
            EXPECT_NEAR(got[0], src[0] + t * c.lx / 16.0, 1.0) << c.lx << " " << c.lz << " corner " << k;
            EXPECT_NEAR(got[1], 0, 1.0) << k;
            EXPECT_NEAR(got[2], src[2] + t * c.lz / 16.0, 1.0) << k;
        }
    }
}

TEST_F(BoxShadows, ACornerWithoutAPlaneLeavesTheShadowInvalid)
{
    SceneDrawItem item = Building();
    // The ground does not face a light this low.
    Light(16000, -200, 0);
    g_shadowFrame = {SHADOW_BOX_BUDGET, 0, 0};
    BoxShadowUpdate(&item);
    EXPECT_FALSE(item.drawFlags & DRAW_ITEM_SHADOW_VALID);
    EXPECT_EQ(item.headerVertexCount, BOX_HEADER_COUNT_PLAIN);
    // Over no loaded terrain: the same.
    Light(-3000, -15000, -2000);
    item = Building();
    item.worldX += 8 * kRegion;
    g_shadowFrame = {SHADOW_BOX_BUDGET, 0, 0};
    BoxShadowUpdate(&item);
    EXPECT_FALSE(item.drawFlags & DRAW_ITEM_SHADOW_VALID);
    EXPECT_EQ(item.headerVertexCount, BOX_HEADER_COUNT_PLAIN);
}

}  // namespace

TEST(ShadowSampleModels, EveryGenericModelWithItsShadowNodePassesTheLoadCheck)
{
    int withShadows = 0;
    for (int32_t i = 0; i < MODEL_GENERIC_ENTRIES; i++) {
        const MkwModel model = MkwGenericModel(i);
        for (const MkwLevel &l : model.levels) withShadows += !l.shadow.empty();
        const std::vector<uint8_t> bytes = MkwModelBytes(model);
        const int32_t bad = ModelBlockCheck(bytes.data(), (int32_t)bytes.size());
        EXPECT_EQ(bad, 0) << "model " << i << " at 0x" << std::hex << bad;
    }
    EXPECT_GT(withShadows, 3);
}
