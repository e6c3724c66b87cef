// Terrain neighbour steps: steps inside a region and across its borders in all eight
// directions, the diagonal that looks up two regions, neighbours that are missing (slot 4 or
// above, not loaded, no region there), indices that do not wrap, and the argument forms,
// which leave the cursor as they found it.
#include <gtest/gtest.h>

#include <cstring>

#include "core/memory.h"
#include "render/terrainstep.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/world.h"

namespace {

constexpr int16_t kX = 475, kZ = 255;

class TerrainStep : public ::testing::Test {
protected:
    TerrainCursorRec cursorBefore{};

    void SetUp() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        cursorBefore = TerrainCursor;
        // The start region and its east, north and north-east neighbours in slots 0 to 3;
        // the west neighbour in slot 4, loaded but beyond the four near slots.
        Place(0, kX, kZ);
        Place(1, kX + 1, kZ);
        Place(2, kX, kZ + 1);
        Place(3, kX + 1, kZ + 1);
        Place(4, kX - 1, kZ);
    }
    void TearDown() override
    {
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        TerrainCursor = cursorBefore;
    }
    // A loaded record whose mesh buffer has its 64 cell offsets; the cells stay empty.
    static void Place(int32_t slot, int32_t x, int32_t z, uint32_t flags = REGION_LOADED)
    {
        RegionRecord &r = regionTable[slot];
        FreeRegion(&r);
        r.regionX = (int16_t)x, r.regionZ = (int16_t)z;
        r.terrainMesh = static_cast<uint8_t *>(MemAlloc(REGION_MESH_BYTES));
        for (int32_t i = 0; i < REGION_CELLS; i++) {
            uint32_t offset = (uint32_t)(REGION_MESH_CELLS_AT + i * TERRAIN_CELL_BYTES);
            std::memcpy(r.terrainMesh + 4 * i, &offset, sizeof offset);
        }
        r.stateFlags = flags;
    }
    static TerrainCell *CellOf(int32_t slot, int32_t column, int32_t row)
    {
        return RegionMeshCell(regionTable[slot].terrainMesh, row * 8 + column);
    }
    static void Start(int32_t slot, int32_t column, int32_t row)
    {
        TerrainCursor = TerrainCursorRec{&regionTable[slot], regionTable[slot].regionX, regionTable[slot].regionZ,
                                         column, row};
    }
};

using CursorStep = TerrainCell *(*)(void);
using ArgumentStep = TerrainCell *(*)(RegionRecord *, int16_t, int16_t, int32_t, int32_t);

struct Direction {
    const char *name;
    CursorStep cursor;
    ArgumentStep argument;
};
const Direction kWest{"west", TerrainCursorStepWest, TerrainStepWest};
const Direction kEast{"east", TerrainCursorStepEast, TerrainStepEast};
const Direction kSouth{"south", TerrainCursorStepSouth, TerrainStepSouth};
const Direction kNorth{"north", TerrainCursorStepNorth, TerrainStepNorth};
const Direction kSouthWest{"south-west", TerrainCursorStepSouthWest, TerrainStepSouthWest};
const Direction kSouthEast{"south-east", TerrainCursorStepSouthEast, TerrainStepSouthEast};
const Direction kNorthWest{"north-west", TerrainCursorStepNorthWest, TerrainStepNorthWest};
const Direction kNorthEast{"north-east", TerrainCursorStepNorthEast, TerrainStepNorthEast};

TEST_F(TerrainStep, StepsInsideAndAcrossRegionsInAllEightDirections)
{
    const struct {
        const Direction &d;
        int32_t slot, column, row;  // from
        int32_t toSlot;             // -1: no cell there
        int16_t toX, toZ;
        int32_t toColumn, toRow;
    } cases[] = {
        // Inside the start region.
        {kEast, 0, 3, 3, 0, kX, kZ, 4, 3},
        {kWest, 0, 3, 3, 0, kX, kZ, 2, 3},
        {kNorth, 0, 3, 3, 0, kX, kZ, 3, 4},
        {kSouth, 0, 3, 3, 0, kX, kZ, 3, 2},
        {kNorthEast, 0, 3, 3, 0, kX, kZ, 4, 4},
        {kSouthWest, 0, 3, 3, 0, kX, kZ, 2, 2},
        {kNorthWest, 0, 3, 3, 0, kX, kZ, 2, 4},
        {kSouthEast, 0, 3, 3, 0, kX, kZ, 4, 2},
        // Across a border: column 7 east to column 0 of x + 1, and back west to column 7.
        {kEast, 0, 7, 5, 1, kX + 1, kZ, 0, 5},
        {kWest, 1, 0, 5, 0, kX, kZ, 7, 5},
        {kNorth, 0, 2, 7, 2, kX, kZ + 1, 2, 0},
        {kSouth, 2, 2, 0, 0, kX, kZ, 2, 7},
        // The corner (7, 7) north-east: both indices change, the region from two lookups.
        {kNorthEast, 0, 7, 7, 3, kX + 1, kZ + 1, 0, 0},
        {kSouthWest, 3, 0, 0, 0, kX, kZ, 7, 7},
        {kNorthWest, 1, 0, 7, 2, kX, kZ + 1, 7, 0},
        {kSouthEast, 2, 7, 0, 1, kX + 1, kZ, 0, 7},
        // Missing: the west neighbour lies in slot 4; nothing holds the south ones.
        {kWest, 0, 0, 4, -1, kX - 1, kZ, 7, 4},
        {kSouth, 0, 4, 0, -1, kX, kZ - 1, 4, 7},
        {kSouthWest, 0, 0, 0, -1, kX - 1, kZ - 1, 7, 7},
        // Inside a region the region is not looked up again.
        {kEast, 4, 3, 3, 4, kX - 1, kZ, 4, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.d.name << " from slot " << c.slot << " (" << c.column << ", " << c.row
                                        << ")");
        TerrainCell *expected = c.toSlot >= 0 ? CellOf(c.toSlot, c.toColumn, c.toRow) : nullptr;
        RegionRecord *expectedRegion = c.toSlot >= 0 ? &regionTable[c.toSlot] : nullptr;
        // The argument form first: it leaves the cursor as it found it.
        TerrainCursor = TerrainCursorRec{nullptr, 1, 2, 3, 4};
        RegionRecord &from = regionTable[c.slot];
        EXPECT_EQ(c.d.argument(&from, from.regionX, from.regionZ, c.column, c.row), expected);
        EXPECT_EQ(TerrainCursor.region, nullptr);
        EXPECT_EQ(TerrainCursor.regionX, 1);
        EXPECT_EQ(TerrainCursor.regionZ, 2);
        EXPECT_EQ(TerrainCursor.cellColumn, 3);
        EXPECT_EQ(TerrainCursor.cellRow, 4);
        // The cursor form stays on the new cell, its indices moved also when it is missing.
        Start(c.slot, c.column, c.row);
        EXPECT_EQ(c.d.cursor(), expected);
        EXPECT_EQ(TerrainCursor.region, expectedRegion);
        EXPECT_EQ(TerrainCursor.regionX, c.toX);
        EXPECT_EQ(TerrainCursor.regionZ, c.toZ);
        EXPECT_EQ(TerrainCursor.cellColumn, c.toColumn);
        EXPECT_EQ(TerrainCursor.cellRow, c.toRow);
    }
}

TEST_F(TerrainStep, TheDiagonalsSecondLookupStartsFromTheFirstsIndices)
{
    // Without the east neighbour the north-east step finds nothing, although the region
    // north-east of the start is loaded: the north-south move is not looked up.
    MarkRegionForFree(&regionTable[1]);
    Start(0, 7, 7);
    EXPECT_EQ(TerrainCursorStepNorthEast(), nullptr);
    EXPECT_EQ(TerrainCursor.region, nullptr);
    EXPECT_EQ(TerrainCursor.regionX, kX + 1);
    EXPECT_EQ(TerrainCursor.regionZ, kZ + 1);
    // Going on from there: west back into the start region's column, north of it.
    EXPECT_EQ(TerrainCursorStepWest(), CellOf(2, 7, 0));
    // From the north-east region south-west: the first lookup (x - 1 at z + 1) succeeds, the
    // second one (x - 1 at z) is the start region.
    Start(3, 0, 0);
    EXPECT_EQ(TerrainCursorStepSouthWest(), CellOf(0, 7, 7));
    // A region that is only finished on the loader thread is not used yet.
    regionTable[1].stateFlags = REGION_FINISHED;
    Start(0, 7, 1);
    EXPECT_EQ(TerrainCursorStepEast(), nullptr);
}

TEST_F(TerrainStep, RegionIndicesDoNotWrapAndARegionWithoutAMeshHasNoCell)
{
    // The last region column and the first one side by side in the table.
    Place(0, 719, kZ);
    Place(1, 0, kZ);
    Start(0, 7, 3);
    EXPECT_EQ(TerrainCursorStepEast(), nullptr);
    EXPECT_EQ(TerrainCursor.regionX, 720);
    Start(1, 0, 3);
    EXPECT_EQ(TerrainCursorStepWest(), nullptr);
    EXPECT_EQ(TerrainCursor.regionX, -1);
    // A loaded record without its mesh.
    MemFreeAndNull(&regionTable[2].terrainMesh);
    EXPECT_EQ(TerrainStepNorth(nullptr, kX, kZ, 3, 7), nullptr);
}

}  // namespace
