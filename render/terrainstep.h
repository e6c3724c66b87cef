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

// Cursor forms: move TerrainCursor one cell and return the new cell, or null when its region
// is not loaded in slots 0 to 3 (the cursor's indices are moved all the same). A step whose
// east-west move finds no region does not look the north-south one up.
TerrainCell *TerrainCursorStepWest(void);
TerrainCell *TerrainCursorStepEast(void);
TerrainCell *TerrainCursorStepSouth(void);
TerrainCell *TerrainCursorStepNorth(void);
TerrainCell *TerrainCursorStepSouthWest(void);
TerrainCell *TerrainCursorStepSouthEast(void);
TerrainCell *TerrainCursorStepNorthWest(void);
TerrainCell *TerrainCursorStepNorthEast(void);

// Argument forms: the same step from the given cell, leaving TerrainCursor as it was.
TerrainCell *TerrainStepWest(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn,
                             int32_t cellRow);
TerrainCell *TerrainStepEast(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn,
                             int32_t cellRow);
TerrainCell *TerrainStepSouth(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn,
                              int32_t cellRow);
TerrainCell *TerrainStepNorth(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn,
                              int32_t cellRow);
TerrainCell *TerrainStepSouthWest(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn,
                                  int32_t cellRow);
TerrainCell *TerrainStepSouthEast(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn,
                                  int32_t cellRow);
TerrainCell *TerrainStepNorthWest(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn,
                                  int32_t cellRow);
TerrainCell *TerrainStepNorthEast(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn,
                                  int32_t cellRow);
