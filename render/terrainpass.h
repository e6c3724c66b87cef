// The terrain pass as the scene driver calls it: the sea-level ground under everything, then the
// visible cells of the loaded regions, found by projecting each region's ground rectangle through
// the view, clipping it, projecting it back to the ground and scan-converting it into cell spans,
// drawn back to front towards the eye; the mission's own scenery list, and the fields of a
// scenery object the near pass draws with. Owns TerrainPass. Scenery objects on the cells, the
// airport patches and the light strings are not drawn yet, and no scenery object is listed.
#pragma once
#include <cstdint>

struct SceneNearEntry;
struct SceneDrawItem;
struct RegionRecord;
struct TerrainCell;

enum : int32_t {
    TERRAIN_PASS_FOOTPRINT_MAX = 64,   // vertices a clipped rectangle can have
    TERRAIN_PASS_REGION_CELLS = 8,     // cells a region has in x and in z
    TERRAIN_PASS_DISTANCE_CUT = 0x1000000,
    TERRAIN_PASS_HEIGHT_MAX = 0x541E1E,  // 30,000 ft
    TERRAIN_PASS_TANGENTS = 30,
};

// One row's column span of the visible-cell scan; first -1: the row has no span.
struct TerrainPassSpan {
    int32_t first, last;
};

// The frame's eye in its region and the region being drawn.
struct TerrainPassRec {
    int32_t eyeRemX, eyeRemZ;            // the eye's zone fractions inside its region
    int32_t eyeRegionX, eyeRegionZ;      // the column and row of the eye's region
    int32_t eyeCellColumn, eyeCellRow;   // the eye's cell inside its region
    // The region being drawn: its origin relative to the eye in zone fractions (x not scaled),
    // the same in global units / 256 with x scaled by the longitude factor, and its column and
    // row offsets from the eye's region in cells.
    int64_t originX, originZ;
    int32_t originXs, originZs;
    int32_t offsetColumns, offsetRows;
    // The clipped footprint, back on the ground (global units, x scaled, relative to the eye),
    // and its cells.
    int32_t footprintCount;
    int32_t footprint[TERRAIN_PASS_FOOTPRINT_MAX][2];
    int32_t cellCount;
    int32_t cells[TERRAIN_PASS_FOOTPRINT_MAX][2];  // column, row
    // Rows 0 to 7 of the widened footprint.
    TerrainPassSpan spans[TERRAIN_PASS_REGION_CELLS];
    int32_t referenceOffset;             // the last footprint's reference height offset
};
extern TerrainPassRec TerrainPass;

// The tangent table of the reference height, 8.8.
extern const int32_t TerrainPassTangents[TERRAIN_PASS_TANGENTS];

// The cell and sea-level drawers the pass calls, through a table so that tests can watch the cells drawn.
#define TERRAIN_PASS_CALLS(X) \
    X(DrawTerrain, int, \
      (RegionRecord * region, TerrainCell * cell, int32_t cellX, int32_t cellZ, int32_t blockX, int32_t blockZ, \
       int32_t regionX, int32_t regionZ, int32_t cellColumn, int32_t cellRow)) \
    X(DrawSeaLevelQuad, int, (int32_t x0, int32_t z0, int32_t x1, int32_t z1, int opaque))
struct TerrainPassCalls {
#define TERRAIN_PASS_CALL_SLOT(name, ret, args) ret(*name) args;
    TERRAIN_PASS_CALLS(TERRAIN_PASS_CALL_SLOT)
#undef TERRAIN_PASS_CALL_SLOT
};
extern const TerrainPassCalls TerrainPassCallsDefault;
extern TerrainPassCalls g_terrainPassCalls;

void SceneTerrainPass(void);
void SceneDrawMissionScenery(void);
// Fills the draw item from a listed scenery object's record (its expanded position, its flags,
// type, variant and slot) and gives its eye distance word; 0 when filled, 1 when the record
// cannot be read.
int SceneNearSceneryFill(const SceneNearEntry *entry, SceneDrawItem *item, uint32_t *distance);

// The eye's place in its region (TerrainPass eye fields) from the eye position.
void SceneTerrainEyeSetup(void);
// One region slot: its visible cells, back to front towards the eye.
void SceneDrawRegion(int32_t slot);
// The region's origin and offsets relative to the eye into TerrainPass.
void SceneRegionOrigin(const RegionRecord *region);
// The reference height offset (global units / 256) for a region at halved distance d.
int32_t SceneReferenceOffset(uint32_t d, uint32_t pitch, int32_t eyeAltitude);
// 1 and the back-projected footprint in TerrainPass when the region can be seen, else 0.
int SceneRegionFootprint(const RegionRecord *region);
// The footprint's vertices as the region's cells, repeats dropped.
void SceneFootprintToCells(void);
// The cells' convex hull as row spans (rows not crossed get first -1).
void SceneFootprintScan(void);
// Every span one cell wider in every direction, within the region.
void SceneSpansWiden(void);
// One row of cells, from both ends towards the start column.
void SceneDrawCellRow(RegionRecord *region, int32_t row, int32_t first, int32_t last, int32_t startColumn);
void SceneDrawCellChecked(RegionRecord *region, int32_t column, int32_t row);
void SceneDrawCell(RegionRecord *region, int32_t column, int32_t row);
void SceneDrawCellTerrain(RegionRecord *region, TerrainCell *cell, int32_t column, int32_t row);
