// Terrain neighbour steps: from a cursor on one terrain cell, the cell next to it in one of
// the eight compass directions, across the border of its half-degree region into the
// neighbouring region when the step leaves it. Owns TerrainCursor.
#pragma once
#include <cstdint>

struct RegionRecord;
struct TerrainCell;

// The cell the steps start from and end on. x grows eastwards, z northwards.
struct TerrainCursorRec {
    RegionRecord *region;  // holding the cell; null once a step left the loaded regions
    int16_t regionX;       // half-degree column 0..719
    int16_t regionZ;       // half-degree row 0..359
    int32_t cellColumn;    // 0..7 inside the region
    int32_t cellRow;
};
extern TerrainCursorRec TerrainCursor;

// The eight directions: name, column step, row step.
#define TERRAIN_STEP_DIRECTIONS(X) \
    X(West, -1, 0)                 \
    X(East, 1, 0)                  \
    X(South, 0, -1)                \
    X(North, 0, 1)                 \
    X(SouthWest, -1, -1)           \
    X(SouthEast, 1, -1)            \
    X(NorthWest, -1, 1)            \
    X(NorthEast, 1, 1)

// Two forms for each direction, TerrainCursorStepWest .. TerrainCursorStepNorthEast and
// TerrainStepWest .. TerrainStepNorthEast.
// - The cursor form moves TerrainCursor one cell and returns the new cell, or null when its
//   region is not loaded in slots 0 to 3 (the cursor's indices move all the same). A step
//   whose east-west move finds no region does not look the north-south one up.
// - The argument form takes the cell to step from (region, region x, region z, cell column,
//   cell row), steps as the cursor form does and leaves TerrainCursor as it was.
#define TERRAIN_STEP_DECLARE(Name, dx, dz)   \
    TerrainCell *TerrainCursorStep##Name(void); \
    TerrainCell *TerrainStep##Name(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn, \
                                   int32_t cellRow);
TERRAIN_STEP_DIRECTIONS(TERRAIN_STEP_DECLARE)
#undef TERRAIN_STEP_DECLARE
