// The terrain pass as the scene driver calls it: the sea-level ground under everything, then the
// visible cells of the loaded regions, found by projecting each region's ground rectangle through
// the view, clipping it, projecting it back to the ground and scan-converting it into cell spans,
// drawn back to front towards the eye, each with its scenery objects (the big near ones into the
// near list, the others drawn after the cell); the airports of the four near regions, their
// surface patches and light strings; the mission's own scenery list. Owns TerrainPass and the
// cell context of the object walks.
#pragma once
#include <cstdint>

struct SceneNearEntry;
struct SceneDrawItem;
struct RegionRecord;
struct TerrainCell;
struct AirportRecord;
struct AirportPatchEntry;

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
    int64_t cellDistance;                // the last cell's distance (global units)
};
extern TerrainPassRec TerrainPass;

// The tangent table of the reference height, 8.8.
extern const int32_t TerrainPassTangents[TERRAIN_PASS_TANGENTS];

// The cell, sea-level and airport drawers the pass calls, through a table so that tests can watch
// what is drawn.
#define TERRAIN_PASS_CALLS(X) \
    X(DrawTerrain, int, \
      (RegionRecord * region, TerrainCell * cell, int32_t cellX, int32_t cellZ, int32_t blockX, int32_t blockZ, \
       int32_t regionX, int32_t regionZ, int32_t cellColumn, int32_t cellRow)) \
    X(DrawSeaLevelQuad, int, (int32_t x0, int32_t z0, int32_t x1, int32_t z1, int opaque)) \
    X(AirportPatchListDraw, void, (AirportRecord * airport, const AirportPatchEntry *table)) \
    X(DrawAirportLightStrings, void, (AirportRecord * airport))
struct TerrainPassCalls {
#define TERRAIN_PASS_CALL_SLOT(name, ret, args) ret(*name) args;
    TERRAIN_PASS_CALLS(TERRAIN_PASS_CALL_SLOT)
#undef TERRAIN_PASS_CALL_SLOT
};
extern const TerrainPassCalls TerrainPassCallsDefault;
extern TerrainPassCalls g_terrainPassCalls;

void SceneTerrainPass(void);
void SceneDrawMissionScenery(void);
// A listed scenery object drawn by the near pass: the draw item from its record and the cell
// the entry names, its model reference list, ModelDrawObject, and the slot kept in the record.
void SceneNearSceneryDraw(const SceneNearEntry *entry);
// One object list of a cell (records by their size word, a size of -1 ends it), in the cell
// context of the cell being drawn: the objects not in the near list, far big ones included.
struct SceneryObject;
void SceneDrawObjectList(uint8_t *list, int32_t bytes);
// The record's position expanded to zone fractions and global units, and its model's footprint
// centre once the model is loaded.
void SceneObjectPrepare(SceneryObject *rec);
// The cell's objects into the near list (the second list, then the first with its first-seen
// work), their ground placement and eye distances.
void SceneCellObjectsCollect(void);
void SceneCellObjectListCollect(uint8_t *list, int32_t bytes, bool first);
void SceneAirportLightsPass(void);
void SceneRunwayLightsPass(void);

// The cell whose objects are being walked: its region and slot, the cell and its place in the
// region and relative to the eye's cell, its origin (zone fractions of the region's zone) and
// the cell distance; terrain 0 for the mission's own list.
struct SceneCellContextRec {
    RegionRecord *region;
    uint32_t regionHandle;      // region table slot + 1
    TerrainCell *cell;
    int32_t column, row;
    int32_t relColumn, relRow;
    int64_t originX, originZ;
    uint8_t zoneX, zoneZ;
    int64_t distance;
    uint8_t terrain;
    uint8_t nearListFull;       // the near list ran full this frame: no more walks
};
extern SceneCellContextRec SceneCell;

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
