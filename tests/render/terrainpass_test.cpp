// The terrain pass over hand-made regions seen straight down: the region order by the slot
// under the eye with the far slots first, the back-to-front cell order inside a region, the
// footprint of a single cell, the back projection of a region's rectangle (plain and zoomed),
// a cell offset outside its mesh, the reference height by pitch, and the sea-level ground laid
// first without depth writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/debuglog.h"
#include "core/viewcore.h"
#include "gfx/drvvect.h"
#include "gfx/viewparams.h"
#include "render/airportlights.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/worldrender.h"
#include "world/airports.h"
#include "world/sceneryobj.h"
#include "render/terrainpass.h"
#include "world/region.h"
#include "world/streaming.h"
#include "world/terrainview.h"

namespace {

struct Drawn {
    int32_t regionX, regionZ, column, row;
};
std::vector<Drawn> s_drawn;
std::vector<std::string> s_events;

int RecordCell(RegionRecord *, TerrainCell *, int32_t, int32_t, int32_t, int32_t, int32_t regionX, int32_t regionZ,
               int32_t column, int32_t row)
{
    s_drawn.push_back({regionX, regionZ, column, row});
    return 0;
}
int RecordSea(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int opaque)
{
    s_events.push_back("sea " + std::to_string(x0) + " " + std::to_string(z0) + " " + std::to_string(x1) + " " +
                       std::to_string(z1) + " " + std::to_string(opaque));
    return 0;
}

constexpr int kZone = 5;
constexpr int kRegions = 6;

struct TerrainPassFixture : ::testing::Test {
    std::vector<std::vector<uint8_t>> meshes;
    DriverVect savedDriver = g_driverVect;
    ViewParams savedView = g_viewParams;
    ViewCoreParams savedCore = g_viewCore;
    SceneStateRec savedScene = g_sceneState;
    SceneDistancesRec savedDistances = g_sceneDistances;
    TerrainViewRec savedTerrainView = TerrainView;

    void SetUp() override
    {
        s_drawn.clear();
        s_events.clear();
        g_terrainPassCalls.DrawTerrain = RecordCell;
        g_terrainPassCalls.DrawSeaLevelQuad = RecordSea;
        g_driverVect.DepthBias = [](int) {};
        g_driverVect.DepthMaskOff = [] { s_events.push_back("mask off"); };
        g_driverVect.DepthMaskOn = [] { s_events.push_back("mask on"); };
        g_driverVect.TexWrap = [] {};
        g_driverVect.FogOff = [] { s_events.push_back("fog off"); };
        g_driverVect.FogOn = [] {};
        g_driverVect.TexFilterModeA = [] {};
        g_driverVect.TexPaletteLoad = [](const uint32_t *) { return 0; };
        g_driverVect.DepthFuncNormal = [] {};
        g_driverVect.DepthFuncInvert = [] {};
        g_sceneState.terrainPass = 1;
        g_sceneState.objectModeBits = 7;
        g_sceneState.lonScale = 0x10000;
        g_sceneState.scaledCellWidth = 0x40;
        g_sceneDistances.cellRange = 0x7FFFFFFF;
        TerrainView.fovFactorInt = 256;
        g_viewParams.clipAspect = 0x10000;
        g_viewParams.viewPitchRoll[0] = 7200;  // straight down
        Zoom(256);
        meshes.assign(kRegions, std::vector<uint8_t>(REGION_MESH_BYTES));
        for (auto &m : meshes)
            for (uint32_t i = 0; i < REGION_CELLS; i++) {
                const uint32_t offset = REGION_MESH_CELLS_AT + i * TERRAIN_CELL_BYTES;
                std::memcpy(m.data() + 4 * i, &offset, 4);
                TerrainCell *c = reinterpret_cast<TerrainCell *>(m.data() + offset);
                c->quadsX = c->quadsZ = 16;
                c->cellWidth = c->cellDepth = TERRAIN_CELL_UNITS;
            }
        RegionWindow.usedSlots = 0;
    }
    void TearDown() override
    {
        for (RegionRecord &r : regionTable) {
            r.terrainMesh = nullptr;
            r.stateFlags = 0;
            r.objects = nullptr;
            r.objectsSize = 0;
            r.airports = nullptr;
            r.airportsSize = 0;
        }
        g_sceneCalls = SceneCallsDefault;
        g_sceneNearList.count = 0;
        RegionWindow.usedSlots = 0;
        g_terrainPassCalls = TerrainPassCallsDefault;
        g_driverVect = savedDriver;
        g_viewParams = savedView;
        g_viewCore = savedCore;
        g_sceneState = savedScene;
        g_sceneDistances = savedDistances;
        TerrainView = savedTerrainView;
    }
    // The straight-down view: camera x = world x, camera y = world z, depth = minus world y;
    // the forward matrix zoomed by rows, the inverse (8.8) divided by the zoom by columns.
    void Zoom(int32_t zoom)
    {
        const int32_t f[9] = {16384 * zoom / 256, 0, 0, 0, 0, 16384 * zoom / 256, 0, -16384, 0};
        std::memcpy(g_viewCore.viewMatrix, f, sizeof f);
        const int32_t inv[9] = {256 * 256 / zoom, 0, 0, 0, 0, -256, 0, 256 * 256 / zoom, 0};
        std::memcpy(g_viewParams.viewInverseFix32.e, inv, sizeof inv);
    }
    // The eye in the zone at a region column and row (of the zone), a cell and a place in it.
    void Eye(int32_t regionX, int32_t regionZ, int32_t column, int32_t row, int32_t altitude, int32_t inCell = 0x200000)
    {
        g_viewCore.eyeEwZone = g_viewCore.eyeNsZone = kZone;
        g_viewCore.eyeEwOffset = regionX * 0x2000000 + column * 0x400000 + inCell;
        g_viewCore.eyeNsOffset = regionZ * 0x2000000 + row * 0x400000 + inCell;
        g_viewCore.eyeAltitude = altitude;
    }
    void Region(int slot, int32_t regionX, int32_t regionZ)
    {
        RegionRecord &r = regionTable[slot];
        r.terrainMesh = meshes[slot].data();
        r.regionX = (int16_t)(kZone * 45 + regionX);
        r.regionZ = (int16_t)(kZone * 45 + regionZ);
        r.stateFlags = REGION_LOADED;
        RegionWindow.usedSlots = std::max<int32_t>(RegionWindow.usedSlots, slot + 1);
    }
    int SlotOf(const Drawn &d)
    {
        for (int s = 0; s < kRegions; s++)
            if (regionTable[s].terrainMesh && regionTable[s].regionX == d.regionX && regionTable[s].regionZ == d.regionZ)
                return s;
        return -1;
    }
};

TEST_F(TerrainPassFixture, RegionsAreDrawnFarSlotsFirstThenByTheSlotUnderTheEye)
{
    // The eye over the shared corner of the 2 x 2 regions, high enough to see them all and the
    // two far regions beside them.
    Region(0, 10, 10), Region(1, 11, 10), Region(2, 10, 11), Region(3, 11, 11);
    Region(4, 12, 10), Region(5, 9, 10);
    Eye(11, 11, 0, 0, 0x3000000, 0);
    const std::vector<int> orders[4] = {{4, 5, 3, 2, 1, 0}, {4, 5, 2, 0, 3, 1}, {4, 5, 1, 3, 0, 2}, {4, 5, 0, 1, 2, 3}};
    for (int q = 0; q < 4; q++) {
        viewerRegionSlot = (uint8_t)q;
        s_drawn.clear();
        SceneTerrainPass();
        std::vector<int> slots;
        for (const Drawn &d : s_drawn)
            if (slots.empty() || slots.back() != SlotOf(d)) slots.push_back(SlotOf(d));
        EXPECT_EQ(slots, orders[q]) << "q " << q;
    }
    // Without the far-region bit only slots 0 to 3 are drawn.
    g_sceneState.objectModeBits = 3;
    viewerRegionSlot = 3;
    s_drawn.clear();
    SceneTerrainPass();
    ASSERT_FALSE(s_drawn.empty());
    EXPECT_EQ(SlotOf(s_drawn.front()), 0);
}

TEST_F(TerrainPassFixture, CellsAreDrawnBackToFrontTowardsTheEyesCell)
{
    Region(0, 10, 10);
    Eye(10, 10, 3, 5, 0x3000000);
    viewerRegionSlot = 0;
    SceneTerrainPass();
    ASSERT_EQ(s_drawn.size(), 64u);
    EXPECT_EQ(s_drawn.back().column, 3);
    EXPECT_EQ(s_drawn.back().row, 5);
    // Rows come whole, the eye's row last; rows below it upwards, rows above it downwards.
    std::vector<int> rows;
    for (const Drawn &d : s_drawn)
        if (rows.empty() || rows.back() != d.row) rows.push_back(d.row);
    EXPECT_EQ(rows, (std::vector<int>{0, 1, 2, 3, 4, 7, 6, 5}));
    // In every row the eye's column is last, columns from both ends towards it.
    for (size_t i = 0; i < s_drawn.size(); i += 8) {
        std::vector<int> columns;
        for (size_t k = i; k < i + 8; k++) columns.push_back(s_drawn[k].column);
        EXPECT_EQ(columns, (std::vector<int>{0, 1, 2, 7, 6, 5, 4, 3})) << "row " << s_drawn[i].row;
    }
    // The sea-level ground comes first, over the cell range, with depth writes off.
    ASSERT_GE(s_events.size(), 3u);
    EXPECT_EQ(s_events[0], "mask off");
    EXPECT_EQ(s_events[1], "sea -8388607 -8388607 8388607 8388607 1");
    EXPECT_EQ(s_events[2], "mask on");
}

TEST_F(TerrainPassFixture, ASingleCellFootprintDrawsItsCellAndItsNeighboursInTheRegion)
{
    struct Case {
        int32_t column, row;
        std::vector<std::pair<int, int>> cells;  // in drawing order
    };
    const Case cases[] = {
        {3, 5, {{2, 4}, {4, 4}, {3, 4}, {2, 6}, {4, 6}, {3, 6}, {2, 5}, {4, 5}, {3, 5}}},
        {0, 0, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
        {7, 7, {{6, 6}, {7, 6}, {6, 7}, {7, 7}}},
    };
    Region(0, 10, 10);
    viewerRegionSlot = 0;
    for (const Case &c : cases) {
        Eye(10, 10, c.column, c.row, 0x100000);
        s_drawn.clear();
        SceneTerrainPass();
        std::vector<std::pair<int, int>> got;
        for (const Drawn &d : s_drawn) got.push_back({d.column, d.row});
        EXPECT_EQ(got, c.cells) << c.column << "," << c.row;
    }
}

TEST_F(TerrainPassFixture, TheBackProjectedFootprintOfARegionSeenStraightDownIsItsRectangle)
{
    Region(0, 10, 10);
    for (int32_t zoom : {256, 512}) {
        Zoom(zoom);
        Eye(10, 10, 2, 6, 0x6000000, 0x123456);
        SceneTerrainEyeSetup();
        SceneRegionOrigin(&regionTable[0]);
        ASSERT_EQ(SceneRegionFootprint(&regionTable[0]), 1) << zoom;
        ASSERT_EQ(TerrainPass.footprintCount, 4) << zoom;
        const int32_t x0 = TerrainPass.originXs, z0 = TerrainPass.originZs;
        const int32_t corners[4][2] = {{x0, z0}, {x0 + 0x200, z0}, {x0 + 0x200, z0 + 0x200}, {x0, z0 + 0x200}};
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(TerrainPass.footprint[k][0] / 256.0, corners[k][0], 1.0) << zoom << " " << k;
            EXPECT_NEAR(TerrainPass.footprint[k][1] / 256.0, corners[k][1], 1.0) << zoom << " " << k;
        }
        SceneFootprintToCells();
        SceneFootprintScan();
        for (int row = 0; row < 8; row++) {
            EXPECT_EQ(TerrainPass.spans[row].first, 0) << row;
            EXPECT_EQ(TerrainPass.spans[row].last, 7) << row;
        }
    }
    // Looking straight up nothing survives the clip.
    const int32_t up[9] = {16384, 0, 0, 0, 0, 16384, 0, 16384, 0};
    std::memcpy(g_viewCore.viewMatrix, up, sizeof up);
    EXPECT_EQ(SceneRegionFootprint(&regionTable[0]), 0);
}

TEST_F(TerrainPassFixture, ACellOffsetOutsideTheMeshCountsAnErrorAndIsSkipped)
{
    Region(0, 10, 10);
    const uint32_t bad = REGION_MESH_BYTES - 8;
    std::memcpy(meshes[0].data() + 4 * (2 * 8 + 4), &bad, 4);
    // A cell with too few quads is left out quietly, one with no quads in z counts an error.
    reinterpret_cast<TerrainCell *>(meshes[0].data() + REGION_MESH_CELLS_AT + 9 * TERRAIN_CELL_BYTES)->quadsX = 8;
    reinterpret_cast<TerrainCell *>(meshes[0].data() + REGION_MESH_CELLS_AT + 10 * TERRAIN_CELL_BYTES)->quadsZ = 0;
    Eye(10, 10, 3, 5, 0x3000000);
    viewerRegionSlot = 0;
    const uint32_t before = DebugInternalErrors();
    SceneTerrainPass();
    EXPECT_EQ(DebugInternalErrors() - before, 2u);
    EXPECT_EQ(s_drawn.size(), 61u);
    for (const Drawn &d : s_drawn) {
        EXPECT_FALSE(d.column == 4 && d.row == 2);
        EXPECT_FALSE(d.column == 1 && d.row == 1);
        EXPECT_FALSE(d.column == 2 && d.row == 1);
    }
    // A loaded region without a mesh counts an error too.
    regionTable[0].terrainMesh = nullptr;
    SceneTerrainPass();
    EXPECT_EQ(DebugInternalErrors() - before, 3u);
}

TEST(TerrainPassReference, TheReferenceHeightFollowsThePitch)
{
    struct Case {
        uint32_t pitch;
        int32_t offset;
    };
    // d = 0x1000 and the eye at 0x100000: a shallow look down raises the plane towards the
    // eye, a steep one puts it on the ground, a look up (or past the vertical, folded beyond
    // the table) lifts it to the 30,000 ft cap.
    const Case cases[] = {
        {2000, (0x100000 - 0x1000 * 106 - 0x100000) / 65536},
        {3519, (0x100000 - 0x1000 * 227 - 0x100000) / 65536},
        {3520, -16},
        {7680, -16},
        {14400, -16},
        {20000, (0x541E1E - 0x100000) / 65536},
        {21120, (0x541E1E - 0x100000) / 65536},
        {28000, (0x100000 + 0x1000 * 43 - 0x100000) / 65536},
    };
    for (const Case &c : cases) EXPECT_EQ(SceneReferenceOffset(0x1000, c.pitch, 0x100000), c.offset) << c.pitch;
    // The plane never goes below the ground: a far look down at a low eye stays at 0.
    EXPECT_EQ(SceneReferenceOffset(0x100000, 2000, 0x10000), -1);
}

}  // namespace

// ---- cell objects and airports ------------------------------------------------------------------

namespace {

int s_objectDraws;
std::vector<std::string> s_airportCalls;

// A region's object lists with one list holding the records at `cell`, every other list empty.
std::vector<uint8_t> ObjectLists(int cell, const std::vector<SceneryObject> &records)
{
    std::vector<uint8_t> image(SCENERY_LIST_TABLE_BYTES + 4, 0xFF);  // the shared end mark
    const uint32_t empty = SCENERY_LIST_TABLE_BYTES, own = (uint32_t)image.size();
    for (int i = 0; i < 64; i++) std::memcpy(image.data() + 4 * i, i == cell ? &own : &empty, 4);
    for (SceneryObject r : records) {
        r.size = SCENERY_OBJECT_BYTES;
        const uint8_t *b = reinterpret_cast<const uint8_t *>(&r);
        image.insert(image.end(), b, b + sizeof r);
    }
    image.insert(image.end(), {0xFF, 0xFF, 0, 0});
    return image;
}

// A box building at the middle of its cell, on the ground.
SceneryObject Box(int16_t height)
{
    SceneryObject r{};
    r.typeCode = SCENERY_BOX_TYPE;
    r.flags = SCENERY_TYPED;
    r.x = r.z = SCENERY_CELL_UNITS / 2;
    r.transform[0] = height;
    return r;
}

SceneryObject *Record(std::vector<uint8_t> &image, int k)
{
    return reinterpret_cast<SceneryObject *>(image.data() + SCENERY_LIST_TABLE_BYTES + 4 + k * SCENERY_OBJECT_BYTES);
}

}  // namespace

// The eye over the middle of cell (3, 5): a low box building there is drawn after its cell up to
// 0x800000 (about 45,650 ft) and not above it; a box 0x2000 high goes into the near list instead;
// with an object range of 0 (above 70,000 ft) only the cell right under the eye collects.
TEST_F(TerrainPassFixture, CellObjectsByAltitudeAndTheNearList)
{
    Region(0, 10, 10);
    viewerRegionSlot = 0;
    g_sceneCalls.ModelDrawObject = [](uint32_t) { s_objectDraws++; };
    g_sceneDistances.objectRange = 0x7FFFFFFF;
    std::vector<uint8_t> image = ObjectLists(5 * 8 + 3, {Box(100), Box(0x2000)});
    regionTable[0].objects = image.data();
    regionTable[0].objectsSize = (int32_t)image.size();
    // At 0x100000 the high box lies within 0x2000 of the eye and is listed; at 0x800000 both are
    // farther and drawn after the cell; above it neither.
    struct Case {
        int32_t altitude;
        int draws, listed;
    } cases[] = {{0x100000, 1, 1}, {0x800000, 2, 0}, {0x800001, 0, 0}};
    for (const Case &c : cases) {
        s_objectDraws = 0;
        g_sceneNearList.count = 0;
        Eye(10, 10, 3, 5, c.altitude);
        SceneTerrainPass();
        EXPECT_EQ(s_objectDraws, c.draws) << c.altitude;
        ASSERT_EQ(g_sceneNearList.count, c.listed) << c.altitude;
        EXPECT_EQ((Record(image, 1)->flags & 0x1) != 0, c.listed == 1) << c.altitude;
        EXPECT_FALSE(Record(image, 0)->flags & 0x1);
        if (c.listed) {
            EXPECT_EQ(g_sceneNearList.entries[0].object, Record(image, 1));
            EXPECT_EQ(g_sceneNearList.entries[0].regionHandle, 1u);
        }
    }
    // Expanded once to zone fractions of the region's zone and given its eye distance.
    const SceneryObject *low = Record(image, 0);
    EXPECT_EQ(low->x, ((10 * 8 + 3) << 22) + ((SCENERY_CELL_UNITS / 2) << 8));
    EXPECT_EQ(low->zoneX, kZone);
    EXPECT_EQ(low->eyeDistance, SceneGlobalDistance(low->worldX, low->altitude, low->worldZ));
    EXPECT_TRUE(low->flags & SCENERY_MET);

    // Object range 0: the eye's cell collects, its neighbour (4, 5) does not.
    std::vector<uint8_t> near = ObjectLists(5 * 8 + 3, {Box(100)}), beside = ObjectLists(5 * 8 + 4, {Box(100)});
    g_sceneDistances.objectRange = 0;
    for (auto *img : {&near, &beside}) {
        regionTable[0].objects = img->data();
        regionTable[0].objectsSize = (int32_t)img->size();
        Eye(10, 10, 3, 5, 0x1000000);
        SceneTerrainPass();
    }
    EXPECT_TRUE(Record(near, 0)->flags & SCENERY_MET);
    EXPECT_EQ(Record(near, 0)->eyeDistance, 0x7FFF) << "capped";
    EXPECT_FALSE(Record(beside, 0)->flags & SCENERY_MET);
}

// The airport passes after the cells: patches up to 0x2000000, then depth bias 15, fog off and
// the light strings up to 0x3000000, with patch mode 10 and the shared depth word 0x100000.
TEST_F(TerrainPassFixture, AirportPassesByAltitude)
{
    Region(0, 10, 10);
    viewerRegionSlot = 0;
    std::vector<uint8_t> image(8 + sizeof(AirportRecord), 0);
    const uint32_t at = 8;
    std::memcpy(image.data(), &at, 4);
    AirportRecord *a = reinterpret_cast<AirportRecord *>(image.data() + at);
    a->end1X = a->end2X = 3 * 0x400000 + 0x200000;  // under the eye
    a->end1Z = a->end2Z = 5 * 0x400000 + 0x200000;
    regionTable[0].airports = image.data();
    regionTable[0].airportsSize = (int32_t)image.size();
    g_sceneDistances.hazeBase = 0;
    g_sceneDistances.altitudeHaze = 0;
    g_sceneDistances.hazeScale = 1;
    g_terrainPassCalls.AirportPatchListDraw = [](AirportRecord *, const AirportPatchEntry *) {
        s_airportCalls.push_back("patches " + std::to_string(AirportPlacement.patchMode) + " " +
                                 std::to_string(g_sceneDrawBytes.drawDepthWord));
    };
    g_terrainPassCalls.DrawAirportLightStrings = [](AirportRecord *) { s_airportCalls.push_back("strings"); };
    g_driverVect.DepthBias = [](int b) { s_airportCalls.push_back("bias " + std::to_string(b)); };
    g_driverVect.FogOff = [] { s_airportCalls.push_back("fog off"); };
    struct Case {
        int32_t altitude;
        std::vector<std::string> calls;
    } cases[] = {
        {0x2000000, {"patches 10 1048576", "bias 15", "fog off", "strings", "bias 0"}},
        {0x2000001, {"bias 15", "fog off", "strings", "bias 0"}},
        {0x3000001, {"bias 15", "fog off", "bias 0"}},
    };
    for (const Case &c : cases) {
        Eye(10, 10, 3, 5, c.altitude);
        s_airportCalls.clear();
        SceneTerrainPass();
        // From the first call after the cells (the pass starts with bias 0).
        std::vector<std::string> after(std::find(s_airportCalls.begin() + 1, s_airportCalls.end(), "bias 15"),
                                       s_airportCalls.end());
        auto patches = std::find_if(s_airportCalls.begin(), s_airportCalls.end(),
                                    [](const std::string &x) { return x.rfind("patches", 0) == 0; });
        if (patches != s_airportCalls.end()) after.insert(after.begin(), *patches);
        EXPECT_EQ(after, c.calls) << c.altitude;
    }
    // Without the far-region bit no airport is drawn.
    g_sceneState.objectModeBits = 3;
    Eye(10, 10, 3, 5, 0x100000);
    s_airportCalls.clear();
    SceneTerrainPass();
    EXPECT_EQ(std::count(s_airportCalls.begin(), s_airportCalls.end(), "strings"), 0);
}
