// Terrain cells and ground height: the grid set-up, the splits of global coordinates, the
// lookup among slots 0 to 3 with the loaded flag and the grid's bounds, heights on the two
// triangles of a quad (the parity split, a tilted surface, cells without terrain, planes
// without a height term), the height queries by zone, global and object position, the colour
// ranges, the sort by key, the fixed-point transforms, a change of the elevation scale, and
// the sample world's ground at its airfields, its water and across region borders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "sim/mobj.h"
#include "tests/support/region_fixture.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_airfields.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/loader.h"
#include "world/region.h"
#include "world/sceneworld.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"

namespace {

// One quad edge is 0x40000 units, so shifting a cell-relative position right by 18 gives the quad,
// and masking with 0x3FFFF gives the place inside it. Sixteen quads make the 0x400000 of a cell.
constexpr int32_t S = TERRAIN_QUAD_SIZE;

// Feet of post (px, pz) counted from a region's or a cell's south-west corner.
using Surface = std::function<float(int32_t px, int32_t pz)>;

// A full cell prepared from the surface, as the region mesh build prepares it.
std::unique_ptr<TerrainCell> MakeCell(const Surface &feet)
{
    auto cell = std::make_unique<TerrainCell>();
    // Everything not set below starts at zero, including the flags that BuildCellPlanes marks when
    // the planes are ready.
    std::memset(static_cast<void *>(cell.get()), 0, sizeof *cell);
    cell->quadsX = cell->quadsZ = 16;
    cell->quadSizeX = cell->quadSizeZ = S;
    // Posts lie in rows of 17 from south to north, one more than the quads, so post 18 is column
    // 1, row 1.
    for (int32_t i = 0; i < TERRAIN_POSTS; i++) cell->posts[i].loadedHeight = feet(i % 17, i / 17);
    // The order matters: scaling turns loadedHeight into height with the current elevation factor,
    // and the planes are then built from those heights.
    ScaleCellHeights(cell.get());
    BuildCellPlanes(cell.get());
    return cell;
}

// A surface that is not a plane, so the triangle a point lies on matters.
float Saddle(int32_t px, int32_t pz) { return 100.0f + 3.0f * px + 2.0f * pz + 2.0f * (float)((px * 7 + pz * 3) % 5); }

// Linear inside the triangle the quad's parity and the point choose, from the post heights.
double ExpectedHeight(const TerrainCell &c, int32_t x, int32_t z)
{
    // In feet, Saddle gives 100, 107, 108 and 105 at posts (0, 0), (1, 0), (0, 1) and (1, 1). A
    // plane through the first three would put the fourth at 115, so the two triangles of that quad
    // really differ.
    int32_t qx = x >> 18, qz = z >> 18;
    double u = (x & 0x3FFFF) / (double)S, v = (z & 0x3FFFF) / (double)S;
    auto h = [&](int32_t dx, int32_t dz) { return (double)c.posts[(qz + dz) * 17 + qx + dx].height; };
    double sw = h(0, 0), se = h(1, 0), nw = h(0, 1), ne = h(1, 1);
    // Even quads are cut from south-west to north-east, odd ones from north-west to south-east. On
    // the cut both formulas agree: the middle of quad (0, 0) is the mean of its south-west and
    // north-east posts, 102.5 feet for Saddle.
    if (((qx ^ qz) & 1) == 0) return u <= v ? sw + (ne - nw) * u + (nw - sw) * v : sw + (se - sw) * u + (ne - se) * v;
    return u + v <= 1.0 ? sw + (se - sw) * u + (nw - sw) * v : ne + (ne - nw) * (u - 1.0) + (ne - se) * (v - 1.0);
}

// The zone offset of cell column c (0..7) of region column x, plus a point inside the cell.
int32_t OffsetIn(int32_t regionIndex, int32_t cell, int32_t inside)
{
    // A zone is 45 regions wide, so the index wraps there and the caller passes the zone
    // separately. Region 476 is number 26 of zone 10; cell 3 and 0x123456 inside it give
    // 0x34D23456.
    return (regionIndex % 45) * TERRAIN_REGION_OFFSET_UNITS + cell * TERRAIN_CELL_OFFSET_UNITS + inside;
}

// The region table, the elevation scale and the default cell are global, so each test starts from
// an empty table and leaves the scale as it found it.
class Terrain : public ::testing::Test {
protected:
    int32_t allocs = 0, frees = 0;
    float blendBefore = 0.0f;

    void SetUp() override
    {
        // The blocks go back before the records are blanked, because blanking first would lose the
        // pointers to them.
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        // The counters are read after the clearing, so what an earlier test left in the table does
        // not enter this test's balance.
        allocs = MemAllocCount.load();
        frees = MemFreeCount.load();
        blendBefore = g_simConfig.elevBlend;
        DefaultTerrainCellInit();
    }
    void TearDown() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        // The counters run on through the whole process, so their growth since SetUp is compared,
        // not their values. This runs after FreeRegionMemory, when the regions the test placed are
        // gone.
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << "allocations balance";
        g_simConfig.elevBlend = blendBefore;
        // The factor is derived from elevBlend and has to be worked out again after the setting is
        // put back.
        UpdateElevScaleFactor();
    }

    // Region (x, z) in `slot` with the state flags, its mesh built from an elevation file whose
    // heights are the surface's (the sample's own without one).
    static RegionRecord &Place(int32_t slot, int32_t x, int32_t z, uint32_t flags = REGION_LOADED,
                               const Surface &feet = {})
    {
        // An empty function tests false, and then the same elevation file is used whatever x and z
        // are. Two regions placed without a surface therefore get equal heights, which the
        // rescaling test relies on.
        return TestPlaceRegion(slot, x, z, feet ? TestElpWithHeights(feet) : MkwElpFile(478, 256), flags);
    }
    static TerrainCell *CellOf(const RegionRecord &r, int32_t column, int32_t row)
    {
        // The 64 cells of a region are stored row by row, eight to a row: column 3, row 5 is cell
        // 43.
        return RegionMeshCell(r.terrainMesh, row * 8 + column);
    }
};

TEST_F(Terrain, GridSetUpKeepsTheUnitsPerDegreeAndClearsTheRegionTable)
{
    Place(0, 10, 20);
    // A slot far beyond the four that the lookup searches shows that the whole table is cleared.
    regionTable[99].regionX = 5;
    regionTable[99].stateFlags = REGION_QUEUED;
    // Zeroed first, so the values checked below must come from InitTerrainGrid.
    UnitsPerDegreeEW = UnitsPerDegreeNS = 0;
    InitTerrainGrid();
    // At 2^26 units a degree, a cell of 0x400000 is 1/16 degree and a region half a degree. Hence
    // 360 * 16 = 5760 columns, 180 * 16 = 2880 rows, and a zone of 0x5A000000 units is 22.5
    // degrees.
    EXPECT_EQ(UnitsPerDegreeEW, 1 << 26);
    EXPECT_EQ(UnitsPerDegreeNS, 1 << 26);
    EXPECT_EQ(TerrainGrid.columns, 5760);
    EXPECT_EQ(TerrainGrid.rows, 2880);
    EXPECT_EQ(TerrainGrid.cellsPerRegionX, 8);
    EXPECT_EQ(TerrainGrid.zoneWidthZ, 0x5A000000);
    EXPECT_EQ(TerrainGrid.cellSize, 0x400000);
    EXPECT_EQ(TerrainGrid.regionSize, 0x2000000);
    EXPECT_EQ(TerrainGrid.nearEdgeX[0], 6);
    EXPECT_EQ(TerrainGrid.nearEdgeZ[1], 2);
    for (const RegionRecord &r : regionTable) {
        EXPECT_EQ(r.regionX, 0);
        EXPECT_EQ(r.stateFlags.load(), 0u);
        EXPECT_EQ(r.terrainMesh, nullptr);  // and what it held is given back (TearDown counts)
    }
}

TEST_F(Terrain, GlobalCoordinatesSplitIntoZoneAndOffset)
{
    // The last global unit of the sixteenth zone, one below 16 * 0x5A0000.
    const int32_t lastOfZone15 = 15 * 0x5A0000 + 0x59FFFF;
    const struct {
        int32_t global;
        uint8_t zone;
        int32_t offset;
    } cases[] = {
        {0x5A0000, 1, 0},
        {0x59FFFF, 0, 0x59FFFF00},
        {0, 0, 0},
        {lastOfZone15, 15, 0x59FFFF00},
        {3 * 0x5A0000 + 0x123456, 3, 0x12345600},
    };
    // The zone is the quotient by 0x5A0000 and the offset is the remainder times 256, so 0x59FFFF
    // stays in zone 0 with offset 0x59FFFF00. The low 8 bits of an offset come out zero, which
    // lets ZoneToWorld restore the exact global value.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.global);
        ZoneSplit s = SplitWorldCoord(c.global);
        EXPECT_EQ(s.zone, c.zone);
        EXPECT_EQ(s.offset, c.offset);
        int32_t offset = -1;
        uint8_t zone = 0xFF;
        SplitWorldX(c.global, &offset, &zone);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(zone, c.zone);
        SplitWorldZ(c.global, &offset, &zone);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(zone, c.zone);
        EXPECT_EQ(ZoneToWorld(s.offset, s.zone), c.global) << "splits back to itself";
    }
}

TEST_F(Terrain, TheNetworksStoredPositionSplitsUnlessItsXIsMinusOne)
{
    // Non-zero starting values make it visible that the outputs are written.
    int32_t xo = 1, zo = 1, alt = 1;
    uint8_t zx = 1, zz = 1;
    // The altitude is shifted left by 8 as the offsets are: 0x1234 becomes 0x123400, and the 7
    // units past the start of zone 4 become 0x700.
    SplitWorldPosition(2 * 0x5A0000 + 0x100, 0x5A0000 * 4 + 7, 0x1234, &xo, &zx, &zo, &zz, &alt);
    EXPECT_EQ(zx, 2);
    EXPECT_EQ(xo, 0x10000);
    EXPECT_EQ(zz, 4);
    EXPECT_EQ(zo, 0x700);
    EXPECT_EQ(alt, 0x123400);
    // An x of -1 zeroes all five outputs, even though z and the altitude passed here are usable.
    // The outputs still hold the previous split, so the zeros are newly written.
    SplitWorldPosition(-1, 0x5A0000, 0x1234, &xo, &zx, &zo, &zz, &alt);
    EXPECT_EQ(xo | zo | alt | zx | zz, 0);
}

TEST_F(Terrain, OnlyLoadedRegionsOfTheFirstFourSlotsAreFound)
{
    RegionRecord &r = Place(2, 0, 1);
    RegionRecord *found = nullptr;
    int32_t column = -1, row = -1;
    // Global columns and rows divide by 8: column 7 is cell 7 of region 0, row 8 is cell 0 of
    // region 1. The return values differ between the functions: this one gives 1 when found, while
    // the two Locate functions below give 0.
    ASSERT_EQ(FindLoadedRegion(7, 8, &found, &column, &row), 1) << "column 7, row 8: region (0, 1)";
    EXPECT_EQ(found, &r);
    EXPECT_EQ(column, 7);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(FindLoadedRegion(7, 8), 3u) << "the scene's handle: slot + 1";
    EXPECT_EQ(GetTerrainCellPtr(7, 8), CellOf(r, 7, 0));
    EXPECT_EQ(GetTerrainCellC(7, 8), CellOf(r, 7, 0));
    EXPECT_EQ(LocateRegionCell(7, 8, &found, &column, &row), 0);
    EXPECT_EQ(found, &r);
    EXPECT_EQ(GetTerrainCell(OffsetIn(0, 7, 0x1234), OffsetIn(1, 0, 0), 0, 0), CellOf(r, 7, 0));
    // 0x3FFFFF is the last unit of a cell, so the row must still be 6 and not 7.
    ASSERT_EQ(LocateTerrainCell(OffsetIn(0, 3, 5), OffsetIn(1, 6, 0x3FFFFF), 0, 0, &found, &column, &row), 0);
    EXPECT_EQ(found, &r);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 6);

    // Not found: outside the grid (the region is there), in slot 4, or not loaded.
    Place(0, 720, 1);
    // Regions 720 and 360 start at column 5760 and row 2880, one past the last of each. Both are
    // loaded, so it is the bounds check that must turn them away, not a missing record.
    Place(1, 3, 360);
    Place(4, 5, 5);
    Place(3, 6, 6, REGION_FINISHED | REGION_MESH_BUILT);
    const struct {
        const char *what;
        int32_t column, row;
    } missing[] = {
        {"column 5760", 5760, 8},  {"row 2880", 24, 2880},   {"negative column", -1, 8},
        {"negative row", 7, -8},   {"slot 4", 40, 40},       {"finished, not loaded", 48, 48},
        {"no record", 100, 100},
    };
    for (const auto &m : missing) {
        SCOPED_TRACE(m.what);
        // Set to a real record each time, so the null afterwards shows that a failed lookup clears
        // the pointer.
        found = &r;
        EXPECT_EQ(FindLoadedRegion(m.column, m.row, &found, &column, &row), 0);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(FindLoadedRegion(m.column, m.row), 0u);
        EXPECT_EQ(GetTerrainCellPtr(m.column, m.row), nullptr);
        EXPECT_EQ(LocateRegionCell(m.column, m.row, &found, &column, &row), 1);
        EXPECT_EQ(GetCellObjectList(m.column, m.row), nullptr);
    }
    // The first record of a region decides: a loaded copy behind an unloaded one is not used.
    Place(1, 0, 1, REGION_QUEUED);
    EXPECT_EQ(FindLoadedRegion(7, 8, &found, &column, &row), 0);
}

TEST_F(Terrain, CellObjectListsComeFromTheObjectFileImage)
{
    RegionRecord &r = Place(0, 10, 10);
    EXPECT_EQ(GetCellObjectList(80, 80), nullptr) << "no .ORF";
    const int32_t size = 300;
    // The record takes over this block: it comes from MemAlloc so that TearDown's FreeRegionMemory
    // can give it back and the counts balance.
    r.objects = static_cast<uint8_t *>(MemAlloc(size));
    r.objectsSize = size;
    std::memset(r.objects, 0, size);
    // The image opens with 64 offsets of 4 bytes, one per cell, which is why the first list can
    // start at 256. Cell (81, 81) is column 1, row 1 of region 10, so entry 9.
    auto offsetOf = [&](int32_t index, uint32_t v) { std::memcpy(r.objects + 4 * index, &v, 4); };
    offsetOf(0, 256);
    offsetOf(9, 298);          // the end mark fits
    offsetOf(10, 299);         // it does not
    // Read as a signed number this offset is -16, which a plain upper limit would let through.
    offsetOf(11, 0xFFFFFFF0u);
    // A list must leave room for its two-byte end mark: 298 + 2 = 300 just fits the image, 299 + 2
    // does not.
    EXPECT_EQ(GetCellObjectList(80, 80), r.objects + 256);
    EXPECT_EQ(GetCellObjectList(81, 81), r.objects + 298);
    EXPECT_EQ(GetCellObjectList(82, 81), nullptr);
    EXPECT_EQ(GetCellObjectList(83, 81), nullptr);
    r.objectsSize = 255;  // shorter than the offset table
    EXPECT_EQ(GetCellObjectList(80, 80), nullptr);
    r.objectsSize = size;
}

// Points exactly on the cut belong to side 0 in both kinds of quad: fx <= fz in an even quad, fx +
// fz <= 0x40000 in an odd one. The cases step one unit across each limit, for example 0x30000 +
// 0x10000 against 0x30001 + 0x10000.
TEST_F(Terrain, TheQuadsParityChoosesTheDiagonal)
{
    auto cell = MakeCell(Saddle);
    const struct {
        int32_t x, z, side;
    } cases[] = {
        {0x10000, 0x10000, 0},          // even quad (0, 0): fx = fz
        {0x10001, 0x10000, 1},
        {0x3FFFF, 0x3FFFF, 0},
        {0x40000 * 2 + 5, 0x40000 * 4 + 5, 0},
        {0x40000 + 0x30000, 0x10000, 0},  // odd quad (1, 0): fx + fz = 0x40000
        {0x40000 + 0x30001, 0x10000, 1},
        {0x40000 + 0x30000, 0x0FFFF, 0},
        {0x40000 * 3, 0x40000 * 6 + 0x40000 - 1, 0},  // odd quad (3, 6): fx 0, fz 0x3FFFF
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.x << ", " << c.z);
        TerrainPost *quad = nullptr;
        int32_t fx = -1, fz = -1, side = -1;
        const float *plane = nullptr;
        CalcTerrainCellHeight(cell.get(), &quad, &fx, &fz, &side, &plane, c.x, c.z);
        EXPECT_EQ(side, c.side);
        EXPECT_EQ(quad, &cell->posts[(c.z >> 18) * 17 + (c.x >> 18)]);
        EXPECT_EQ(fx, c.x & 0x3FFFF);
        EXPECT_EQ(fz, c.z & 0x3FFFF);
        // The south-west post of a quad carries the planes of both its triangles, and the side is
        // the index into them.
        EXPECT_EQ(plane, quad->plane[c.side]);
    }
}

TEST_F(Terrain, HeightsAreExactAtThePostsAndLinearInsideEachTriangle)
{
    auto cell = MakeCell(Saddle);
    EXPECT_EQ(cell->cellFlags, CELL_PLANES_BUILT);
    uint32_t errors = DebugInternalErrors();
    // Every post the cell answers for (the last row and column belong to the next cells).
    for (int32_t pz = 0; pz < 16; pz++) {
        for (int32_t px = 0; px < 16; px++) {
            // Post (px, pz) is the south-west corner of its own quad, so both offsets inside the
            // quad are 0. The result is the post height rounded to a whole unit.
            int32_t h = GetCellGroundHeight(cell.get(), px * S, pz * S);
            ASSERT_EQ(h, std::lrint(cell->posts[pz * 17 + px].height)) << px << ", " << pz;
        }
    }
    // The points fall on both sides of even and odd quads. The last unit of the cell lies in quad
    // (15, 15), which needs the posts of row and column 16.
    const struct {
        int32_t x, z;
    } inside[] = {
        {S / 2, S / 4},        {S / 4, S / 2},         {S + S / 3, S / 3},     {S + S - 100, S - 100},
        {7 * S + 12345, 9 * S + 200000}, {15 * S + S - 1, 15 * S + S - 1}, {0x3FFFFF, 0}, {0, 0x3FFFFF},
        {5 * S + S / 2, 2 * S + S / 2},  {10 * S + 1, 11 * S + S - 2},
    };
    for (const auto &p : inside) {
        SCOPED_TRACE(testing::Message() << std::hex << p.x << ", " << p.z);
        // The query returns whole units worked out from float planes, so one unit of difference is
        // allowed.
        EXPECT_NEAR(GetCellGroundHeight(cell.get(), p.x, p.z), ExpectedHeight(*cell, p.x, p.z), 1.0);
        // A query leaves the cell, quad and plane it used in this global, where later checks such
        // as CheckGroundColour find them.
        EXPECT_EQ(GroundQueryState.cell, cell.get());
        EXPECT_EQ(GroundQueryState.quad, &cell->posts[(p.z >> 18) * 17 + (p.x >> 18)]);
    }
    EXPECT_EQ(DebugInternalErrors(), errors);
}

TEST_F(Terrain, CellsWithoutTerrainAndPlanesWithoutHeight)
{
    auto cell = MakeCell(Saddle);
    uint32_t errors = DebugInternalErrors();
    // A cell without planes: 32767 and no quad.
    cell->cellFlags = 0;
    // 0x7FFF marks a cell without terrain. It is a normal state, so the error count must not move.
    EXPECT_EQ(GetCellGroundHeight(cell.get(), 0x100000, 0x100000), 0x7FFF);
    EXPECT_EQ(GroundQueryState.quad, nullptr);
    EXPECT_EQ(DebugInternalErrors(), errors);
    // A null cell counts an internal error.
    EXPECT_EQ(GetCellGroundHeight(nullptr, 0, 0), 0x7FFF);
    EXPECT_EQ(GroundQueryState.quad, nullptr);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    // A cell that is not a full cell is answered by the default cell: flat sea level, with
    // no error while the default cell's planes are still zero.
    cell->cellFlags = CELL_PLANES_BUILT;
    cell->quadsX = 8;
    EXPECT_EQ(GetCellGroundHeight(cell.get(), 0x100000, 0x100000), 0);
    EXPECT_EQ(GroundQueryState.cell, &DefaultTerrainCell);
    ASSERT_NE(GroundQueryState.plane, nullptr);
    EXPECT_EQ(GroundQueryState.plane[1], 1.0f) << "the plane of flat sea level";
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    // Any other plane without a height term: 0, and an internal error.
    cell->quadsX = 16;
    // Element 1 is the factor of the height, and solving the plane for the height divides by it.
    // The point queried next lies in quad (0, 0), whose planes are those of post 0.
    std::memset(cell->posts[0].plane, 0, sizeof cell->posts[0].plane);
    EXPECT_EQ(GetCellGroundHeight(cell.get(), 0x100, 0x200), 0);
    EXPECT_EQ(GroundQueryState.plane[1], 1.0f);
    EXPECT_EQ(DebugInternalErrors(), errors + 2);
    // A plane that gives no number: the same.
    cell->posts[1].plane[0][3] = NAN;
    // With a usable height factor the check for a zero term passes, so the bad value must be
    // caught in the result. The point is in odd quad (1, 0) with 0x100 + 0x200 far below 0x40000,
    // hence side 0 and plane[0].
    cell->posts[1].plane[0][1] = 1.0f;
    EXPECT_EQ(GetCellGroundHeight(cell.get(), S + 0x100, 0x200), 0);
    EXPECT_EQ(DebugInternalErrors(), errors + 3);
}

TEST_F(Terrain, HeightQueriesByZoneGlobalAndObjectPosition)
{
    RegionRecord &r = Place(1, 476, 254, REGION_LOADED, Saddle);
    // Region (476, 254) lies in zone 10 and zone 5, as region number 26 and 29 there.
    const uint8_t zoneX = 476 / 45, zoneZ = 254 / 45;
    const int32_t x = OffsetIn(476, 3, 0x123456), z = OffsetIn(254, 5, 0x2ABCDE);
    TerrainCell *cell = CellOf(r, 3, 5);
    const int32_t expected = GetCellGroundHeight(cell, 0x123456, 0x2ABCDE);
    // A failed query answers 0, so the expected height must differ from it for the comparisons
    // below to mean anything.
    ASSERT_NE(expected, 0);

    const float *plane = nullptr;
    EXPECT_EQ(GetGroundHeight(x, z, zoneX, zoneZ, &plane), expected);
    EXPECT_EQ(plane, GroundQueryState.plane);
    EXPECT_EQ(GroundQueryState.cell, cell);
    EXPECT_EQ(QueryGroundHeight(x, z, zoneX, zoneZ, nullptr), expected);
    uint8_t c1[3] = {1, 2, 3}, c2[3] = {}, c3[3] = {};
    EXPECT_EQ(GetGroundHeightAndColour(x, z, zoneX, zoneZ, &plane, c1, c2, c3), expected);
    EXPECT_NE(plane, nullptr);

    int32_t h = 0;
    ASSERT_EQ(GroundHeightAtGlobal(ZoneToWorld(x, zoneX), ZoneToWorld(z, zoneZ), &h), 1);
    EXPECT_EQ(h, GetCellGroundHeight(cell, 0x123400, 0x2ABC00)) << "global units drop the low 8 bits";

    // Here the position counts from the corner of the region, without zone or region index.
    EXPECT_EQ(GetModelGridHeight(r.terrainMesh, 3 * 0x400000 + 0x123456, 5 * 0x400000 + 0x2ABCDE), expected);

    MOBJ obj{};
    obj.gridCellX = (uint16_t)(476 * 8 + 3);
    obj.gridCellZ = (uint16_t)(254 * 8 + 5);
    obj.positionX = (uint32_t)x, obj.positionZ = (uint32_t)z;
    obj.zoneX = zoneX, obj.zoneZ = zoneZ;
    // Set 5000 units above the ground found before, so that difference is what must come back.
    obj.altitude = expected + 5000;
    ASSERT_EQ(ObjectHeightAboveGround(&obj, &h), 1);
    EXPECT_EQ(h, 5000);

    // Where nothing is loaded, or the cell has no terrain: 0, no plane, no quad.
    const int32_t elsewhere = OffsetIn(478, 0, 0);
    // Any address that is not null will do; it is not read, and shows that the query writes null.
    plane = reinterpret_cast<const float *>(&h);
    EXPECT_EQ(GetGroundHeight(elsewhere, z, zoneX, zoneZ, &plane), 0);
    EXPECT_EQ(plane, nullptr);
    EXPECT_EQ(GroundQueryState.quad, nullptr);
    EXPECT_EQ(CheckGroundColour(), 0);
    // A failed global query leaves the caller's height alone, unlike GetGroundHeight, which
    // returns 0 and clears the plane.
    h = 77;
    EXPECT_EQ(GroundHeightAtGlobal(ZoneToWorld(elsewhere, zoneX), ZoneToWorld(z, zoneZ), &h), 0);
    EXPECT_EQ(h, 77);
    // The position still points into the loaded region and only the cell index has changed, so the
    // 0 shows that the object's grid cell decides which region is used.
    obj.gridCellX = (uint16_t)(478 * 8);
    EXPECT_EQ(ObjectHeightAboveGround(&obj, &h), 0);
    // For such a cell GetCellGroundHeight gives 0x7FFF; GetGroundHeight must turn that into 0 with
    // a null plane.
    cell->cellFlags = 0;
    plane = reinterpret_cast<const float *>(&h);
    EXPECT_EQ(GetGroundHeight(x, z, zoneX, zoneZ, &plane), 0);
    EXPECT_EQ(plane, nullptr);

    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(GetModelGridHeight(nullptr, 0, 0), 0);
    // 0x2000000 is eight cells, the first position past the region. Like the null mesh it counts
    // one internal error.
    EXPECT_EQ(GetModelGridHeight(r.terrainMesh, 0x2000000, 0), 0);
    EXPECT_EQ(DebugInternalErrors(), errors + 2);
}

TEST_F(Terrain, ColourRanges)
{
    const struct {
        uint8_t c[3];
        int pass;
    } cases[] = {
        {{32, 29, 29}, 1},   // v = 30
        {{16, 15, 0}, 0},    // v = 15
        {{255, 239, 10}, 1}, // v = 240
        {{255, 10, 240}, 0},
        {{0, 0, 0}, 0},
        {{200, 100, 188}, 0},  // v = 188
    };
    for (const auto &c : cases) EXPECT_EQ(CheckColourRange(c.c), c.pass) << (int)c.c[0] << " " << (int)c.c[1];
    // The first colour passes and the second fails in the table above. With land in second and
    // then in third place, one failing colour is enough to fail all three.
    const uint8_t water[3] = {32, 29, 29}, land[3] = {16, 15, 0};
    EXPECT_EQ(CheckColourRanges(water, water, water), 1);
    EXPECT_EQ(CheckColourRanges(water, land, water), 0);
    EXPECT_EQ(CheckColourRanges(water, water, land), 0);
}

TEST_F(Terrain, SortByKeyAscending)
{
    // The sort overwrites a key with INT32_MIN once it is taken and skips such keys on entry, so
    // that value cannot serve as a real key.
    const int32_t used = INT32_MIN;
    const struct {
        const char *what;
        std::vector<int32_t> keys, payloads;
        std::vector<int32_t> output;  // of the same length, -1 where nothing was written
        std::vector<int32_t> keysAfter;
    } cases[] = {
        {"5, 2, 9", {5, 2, 9}, {50, 20, 90}, {20, 50, 90}, {used, used, used}},
        {"used keys on entry", {used, 3, used, 1}, {-2, 30, -2, 10}, {-1, -1, 10, 30}, {used, used, used, 1}},
        {"equal keys: the first found is the larger", {4, 4, 1}, {40, 41, 10}, {10, 41, 40}, {used, used, 1}},
        {"the last key left is written unmarked", {5, 1}, {50, 10}, {10, 50}, {used, 1}},
        {"negative keys", {-3, 7, -9}, {30, 70, 90}, {90, 30, 70}, {used, used, -9}},
        {"all used", {used, used}, {-2, -2}, {-1, -1}, {used, used}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int32_t> keys = c.keys, output(c.keys.size(), -1);
        // The largest key left is taken on each pass and the output is filled from its end, so
        // skipped keys leave gaps at the front. For 4, 4, 1 the payloads are written as 40, 41, 10
        // from back to front. When only the last array element is left it is written without being
        // marked, as the 1 there; in 5, 2, 9 the 2 in the middle is marked.
        SortByKeyAscending(keys.data(), c.payloads.data(), (int32_t)keys.size(), output.data());
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(keys, c.keysAfter);
    }
}

TEST_F(Terrain, FixedPointTransformsWriteOneVertexEach)
{
    const int32_t m[9] = {11585, 0, -11585, 3000, 16384, -200, 11585, 0, 11585};
    const int32_t inverse[9] = {16000, -300, 2000, 100, 16384, -50, -2000, 0, 16000};
    const ViewCoreParams viewBefore = g_viewCore;
    const Mat32 inverseBefore = g_viewParams.viewInverseFix32;
    std::memcpy(g_viewCore.viewMatrix, m, sizeof m);
    std::memcpy(g_viewParams.viewInverseFix32.e, inverse, sizeof inverse);
    const struct {
        int32_t x, y, z;
        int32_t narrow[3], wide[3];
    } cases[] = {
        {0x10000, 0x2000, -0x8000, {1138851840, 337379328, 379617280}, {4448640, 1317888, 1482880}},
        // The 32-bit products wrap; the wide ones do not.
        {0x300000, -0x50000, 0x123456, {1146984490, -465101616, -1274910762}, {88366488, 14960412, 196346471}},
    };
    RasterVertex v[3];
    // The pattern shows afterwards which fields were left untouched.
    std::memset(v, 0x55, sizeof v);
    for (const auto &c : cases) {
        // The height reaches both transforms through this global, since they take only x and z as
        // arguments.
        TransformHeightWord = c.y;
        RasterVertex *out = v;
        TransformByViewMatrix(c.x, c.z, &out);
        TransformByViewMatrixWide(c.x, c.z, &out);
        // Each call writes one vertex and moves the pointer on by one, so the narrow result is in
        // v[0] and the wide one in v[1].
        EXPECT_EQ(out, v + 2);
        EXPECT_EQ(v[0].x, c.narrow[0]);
        EXPECT_EQ(v[0].y, c.narrow[1]);
        EXPECT_EQ(v[0].z, c.narrow[2]);
        // The wide form keeps the full sum and shifts it right by 8. In the second case x sums to
        // 22621820970, which gives 88366488, while the narrow form keeps the low 32 bits,
        // 1146984490.
        EXPECT_EQ(v[1].x, c.wide[0]);
        EXPECT_EQ(v[1].y, c.wide[1]);
        EXPECT_EQ(v[1].z, c.wide[2]);
    }
    // Each input shifted right by 14 first: (8191, -4, 3).
    RasterVertex *out = &v[2];
    TransformByEyeMatrix(0x7FFFFFF, -0x10000, 0x4000 * 3 + 5, &out);
    EXPECT_EQ(out, v + 3);
    // The first matrix row times the shifted input: 16000 * 8191 + 300 * 4 + 2000 * 3.
    EXPECT_EQ(v[2].x, 131063200);
    EXPECT_EQ(v[2].y, 753414);
    EXPECT_EQ(v[2].z, -16334000);
    EXPECT_EQ(v[2].sx, 0x55555555) << "only x, y and z are written";
    // The checks above are EXPECT and not ASSERT, so a wrong value still lets the test reach this
    // point and put the global matrices back.
    g_viewCore = viewBefore;
    g_viewParams.viewInverseFix32 = inverseBefore;
    TransformHeightWord = 0;
}

TEST_F(Terrain, ElevationScaleFactorFollowsTheNormalisedScale)
{
    const struct {
        float blend, factor;
    } cases[] = {{0.0f, 183.0f}, {1.0f, 915.0f}, {0.5f, 549.0f}, {0.25f, 366.0f}, {1.5f, 915.0f}, {-1.0f, 183.0f}};
    // The factor is 183 * (1 + 4 * blend) with the blend held to 0 to 1: 0.25 gives 366, while 1.5
    // gives the same 915 as 1.
    for (const auto &c : cases) {
        g_simConfig.elevBlend = c.blend;
        UpdateElevScaleFactor();
        EXPECT_FLOAT_EQ(TerrainElevScale.factor, c.factor) << c.blend;
    }
}

TEST_F(Terrain, AChangedElevationScaleRescalesHeightsAndTheCellExtremes)
{
    auto elevScale = [](float value) {
        g_simConfig.elevBlend = (value - 1.0f) / 4.0f;  // as the configuration derives it
        UpdateElevScaleFactor();
    };
    elevScale(1.086f);
    const float before = TerrainElevScale.factor;
    RegionRecord &r = Place(0, 476, 254);
    // Positions counted from the region's corner. The third is the last unit of cell column 0 and
    // of the whole region northwards; the fourth is the first unit of column 6.
    const int32_t points[][2] = {{0x123456, 0x2ABCDE}, {0, 0}, {0x3FFFFF, 0x1FFFFFF}, {0x1800000, 0x40000}};
    std::vector<int32_t> heights;
    for (const auto &p : points) heights.push_back(GetModelGridHeight(r.terrainMesh, p[0], p[1]));

    elevScale(3.0f);
    const float after = TerrainElevScale.factor;
    EXPECT_FLOAT_EQ(after, 549.0f);
    // What the drawer does in the frame the scale changed.
    for (int32_t i = 0; i < 64; i++) {
        // The heights are worked out again from the loaded ones, so repeated changes do not add up
        // rounding. The planes must follow, or queries would still answer with the old scale.
        ScaleCellHeights(RegionMeshCell(r.terrainMesh, i));
        BuildCellPlanes(RegionMeshCell(r.terrainMesh, i));
    }
    for (size_t i = 0; i < heights.size(); i++) {
        // With a height of 0 the comparison by ratio would pass whatever the scale did.
        EXPECT_GT(heights[i], 0);
        // The old height was rounded to within half a unit, which the ratio of about 2.76
        // stretches to 1.4; half a unit for the new rounding stays below 2.
        EXPECT_NEAR(GetModelGridHeight(r.terrainMesh, points[i][0], points[i][1]), heights[i] * after / before, 2.0)
            << i;
    }
    // The extremes equal those of a cell freshly loaded with the new factor.
    RegionRecord &fresh = Place(1, 476, 254);
    for (int32_t i = 0; i < 64; i++) {
        const TerrainCell *a = RegionMeshCell(r.terrainMesh, i), *b = RegionMeshCell(fresh.terrainMesh, i);
        EXPECT_EQ(a->lowest, b->lowest) << i;
        EXPECT_EQ(a->highest, b->highest) << i;
        // Post 100, column 15 of row 5, stands for the posts in between the extremes.
        EXPECT_EQ(a->posts[100].height, b->posts[100].height) << i;
    }
    EXPECT_GT(RegionMeshCell(fresh.terrainMesh, 0)->highest, 0);
}

// ---- The sample world ------------------------------------------------------------------------
class TerrainSample : public Terrain {
protected:
    std::string logDir;
    TcpControl *loaderBefore = nullptr;

    void SetUp() override
    {
        // The base runs first because it saves elevBlend; after the assignment below it would save
        // this test's scale instead.
        Terrain::SetUp();
        logDir = TestTempDir("terrain") + "/";
        DebugLogStart(logDir.c_str());
        AppPathSet(ZR4_GAME_DIR "/");
        loaderBefore = SimTcpControl;
        SimTcpControl = nullptr;
        // The blend is 0.0215, which gives a factor of about 198.74 height units to the foot.
        g_simConfig.elevBlend = (1.086f - 1.0f) / 4.0f;  // the default "ElevScale"
        UpdateElevScaleFactor();
    }
    void TearDown() override
    {
        Terrain::TearDown();
        SimTcpControl = loaderBefore;
        AppPathSet("");
        SimLogSetOutputs(0);
    }
    // Regions (x, z) to (x + 1, z + 1) into slots 0 to 3 from the game tree.
    void LoadAround(int32_t x, int32_t z)
    {
        for (int32_t slot = 0; slot < 4; slot++) {
            // Bit 0 of the slot steps east and bit 1 north, so slot 3 holds (x + 1, z + 1).
            int32_t rx = x + (slot & 1), rz = z + (slot >> 1);
            // The lookup compares these two fields with the region it wants.
            regionTable[slot].regionX = (int16_t)rx, regionTable[slot].regionZ = (int16_t)rz;
            // ASSERT leaves only this function, not the test that called it; the caller goes on
            // with the regions loaded so far.
            ASSERT_EQ(LoadRegionFiles(slot, rx, rz, 0), 0) << rx << ", " << rz;
            ASSERT_TRUE(regionTable[slot].stateFlags.load() & REGION_LOADED);
        }
    }
    struct Where {
        int32_t x, z;
        uint8_t zoneX, zoneZ;
    };
    static Where At(double lat, double lon)
    {
        Where w;
        LatitudeDegToZone(lat, &w.zoneZ, &w.z);
        LongitudeDegToZone(lon, &w.zoneX, &w.x);
        return w;
    }
    static int32_t HeightAt(const Where &w) { return GetGroundHeight(w.x, w.z, w.zoneX, w.zoneZ, nullptr); }
    // The factor is the number of height units in a foot, so this gives the unit that
    // GetGroundHeight answers in.
    static float Feet(float feet) { return feet * TerrainElevScale.factor; }
};

TEST_F(TerrainSample, TheRunwayThresholdsLieAtTheFieldElevation)
{
    const struct {
        const char *runway;
        int32_t x, z;  // the south-west region of the four loaded
    } fields[] = {{"KSFO_01R", 474, 255}, {"KTVL_18", 479, 257}};
    for (const auto &f : fields) {
        SCOPED_TRACE(f.runway);
        const MkwAirfield *field = nullptr;
        for (const MkwAirfield &a : MkwAirfields)
            if (std::string(a.runway) == f.runway) field = &a;
        ASSERT_NE(field, nullptr);
        LoadAround(f.x, f.z);
        for (const MkwLatLon &end : {field->end1, field->end2}) {
            Where w = At(end.lat, end.lon);
            const float *plane = nullptr;
            int32_t h = GetGroundHeight(w.x, w.z, w.zoneX, w.zoneZ, &plane);
            // A height of 0 can mean sea level or nothing loaded; a plane that is not null tells
            // the two apart.
            ASSERT_NE(plane, nullptr);
            EXPECT_NEAR(h, Feet((float)field->fieldFt), TerrainElevScale.factor) << "within one foot";
        }
        // The next field loads into the same four slots, so their blocks go back first.
        FreeRegionMemory();
    }
}

TEST_F(TerrainSample, TheBayAndTheOceanLieAtSeaLevelAndLakeTahoeAtItsOwn)
{
    // With half-degree regions, 474 / 2 is 237 degrees east, or 123 W, and 255 / 2 - 90 is 37.5 N.
    // The four slots cover 123 to 122 W and 37.5 to 38.5 N.
    LoadAround(474, 255);
    EXPECT_EQ(HeightAt(At(37.58, -122.17)), 0) << "south bay";
    EXPECT_EQ(HeightAt(At(37.50, -122.85)), 0) << "Pacific";
    EXPECT_GT(HeightAt(At(37.75, -122.20)), Feet(50.0f)) << "the hills east of the bay";
    FreeRegionMemory();
    LoadAround(479, 257);
    // Both points on the lake must give the same level to one height unit, far finer than the one
    // foot allowed at the runways.
    EXPECT_NEAR(HeightAt(At(39.09, -120.04)), Feet(6225.0f), 1.0) << "Lake Tahoe";
    EXPECT_NEAR(HeightAt(At(39.05, -120.03)), Feet(6225.0f), 1.0);
    EXPECT_GT(HeightAt(At(38.80, -120.10)), Feet(5000.0f)) << "the crest south of the lake";
}

// Queries every 0x1000 units (1/64 of a quad) along a line across a region border: no step
// exceeds what the steepest edge of the quads the line crosses allows, plus rounding.
TEST_F(TerrainSample, ALineAcrossARegionBorderHasNoStepLargerThanTheSlopeAllows)
{
    LoadAround(479, 257);
    const struct {
        const char *what;
        bool alongX;
        double lat, lon;  // the crossing point: 120 degrees west, or 39 degrees north
    } lines[] = {{"east across 120 W", true, 38.95, -120.0}, {"north across 39 N", false, 39.0, -120.2}};
    for (const auto &line : lines) {
        SCOPED_TRACE(line.what);
        Where border = At(line.lat, line.lon);
        // A reference to the coordinate that runs along the line; the other one stays fixed.
        int32_t &along = line.alongX ? border.x : border.z;
        // Region borders are multiples of 0x2000000 inside a zone. 120 W is 30 regions into zone
        // 10 and 39 N is 33 into zone 5, so two quads either way stay within the zone.
        ASSERT_EQ(along % 0x2000000, 0) << "the point lies on the border";
        const int32_t step = 0x1000, half = 2 * S;
        // The steepest post difference along the line in the two post rows beside it, on both
        // sides of the border.
        double steepest = 0.0;
        for (int32_t side : {-1, 1}) {
            Where w = border;
            (line.alongX ? w.x : w.z) += side * half;
            TerrainCell *cell = GetTerrainCell(w.x, w.z, w.zoneX, w.zoneZ);
            ASSERT_NE(cell, nullptr);
            // The row, or column, of quads the line runs through; its posts are this one and the
            // next, at most 15 and 16.
            const int32_t across = ((line.alongX ? w.z : w.x) & 0x3FFFFF) >> 18;
            for (int32_t k = across; k <= across + 1; k++) {
                for (int32_t i = 0; i < 16; i++) {
                    // Each triangle has one edge parallel to the line, and its slope in that
                    // direction is the height difference along that edge. The steepest such edge
                    // therefore bounds every step.
                    const TerrainPost &a = cell->posts[line.alongX ? k * 17 + i : i * 17 + k];
                    const TerrainPost &b = cell->posts[line.alongX ? k * 17 + i + 1 : (i + 1) * 17 + k];
                    steepest = std::max(steepest, (double)std::fabs(b.height - a.height));
                }
            }
        }
        // A step is 1/64 of a quad, so a steepest difference of 6400 allows 100, plus 2 for the
        // rounding of the two heights compared.
        const double allowed = steepest * step / S + 2.0;
        int32_t previous = 0, samples = 0;
        for (int32_t d = -half; d <= half; d += step, samples++) {
            Where w = border;
            int32_t &p = line.alongX ? w.x : w.z;
            p += d;
            const float *plane = nullptr;
            int32_t h = GetGroundHeight(w.x, w.z, w.zoneX, w.zoneZ, &plane);
            ASSERT_NE(plane, nullptr) << d;
            // The first sample has no predecessor to compare with.
            if (samples) {
                ASSERT_LE(std::abs(h - previous), allowed) << "at " << d << ": " << previous << " to " << h;
            }
            previous = h;
        }
        // The line is 0x100000 units long, which makes 256 steps and 257 samples.
        EXPECT_EQ(samples, 2 * half / step + 1);
        // On flat ground the limit would be rounding alone and the line would test no slope.
        EXPECT_GT(steepest, 0.0);
    }
}

}  // namespace
