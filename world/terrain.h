// Terrain cells and ground height: the grid of 1/16-degree cells, the split of a global or
// zone position into a cell and a point inside it, the lookup of a cell among the four
// regions nearest the viewer, the height of the ground on the two triangles of a cell's quad,
// the colour test of the ground under the last height query, and the small shared routines of
// the world and scene code (the sort by key and the fixed-point view transforms). Owns the
// grid record, the result of the last height query and the transforms' height word.
#pragma once
#include <cstdint>

struct MOBJ;
struct RasterVertex;
struct RegionRecord;
struct TerrainCell;
struct TerrainPost;

// ---- The grid --------------------------------------------------------------------------------
enum : int32_t {
    TERRAIN_GRID_COLUMNS = 5760,           // around the world, 16 a degree
    TERRAIN_GRID_ROWS = 2880,              // pole to pole
    TERRAIN_REGION_CELLS_SIDE = 8,         // cells a region has east-west and north-south
    TERRAIN_CELL_OFFSET_UNITS = 0x400000,  // a cell in zone-offset units
    TERRAIN_REGION_OFFSET_UNITS = 0x2000000,
    TERRAIN_CELL_MASK = 0x3FFFFF,          // the point inside a cell
    TERRAIN_QUAD_SHIFT = 18,
    TERRAIN_QUAD_MASK = 0x3FFFF,           // the point inside a quad
    TERRAIN_NO_GROUND = 0x7FFF,            // the height of a cell without terrain
};

// The grid constants InitTerrainGrid sets: the cell layout and the near-edge thresholds of the
// region window (east-west and north-south, two pairs).
struct TerrainGridRec {
    int32_t cellsPerRegionX, cellsPerRegionZ;
    int32_t columns, rows;
    int32_t zoneWidthX, zoneWidthZ;  // offset units
    int32_t unitsPerDegree;          // offset units; global units are this >> 8
    int32_t cellSize, regionSize;    // offset units
    int32_t nearEdgeX[2], nearEdgeZ[2];
};
extern TerrainGridRec TerrainGrid;

// Sets the record above and from it UnitsPerDegreeEW and UnitsPerDegreeNS (2^26 each), and
// clears every record of the region table. Runs once at start-up, before any latitude
// conversion and before any region is loaded.
void InitTerrainGrid(void);

// ---- Splits ------------------------------------------------------------------------------------
struct ZoneSplit {
    int32_t offset;
    uint8_t zone;
};
// A global coordinate (zone x 0x5A0000 + offset >> 8) back into zone and offset.
ZoneSplit SplitWorldCoord(int32_t global);
void SplitWorldX(int32_t global, int32_t *offset, uint8_t *zone);
void SplitWorldZ(int32_t global, int32_t *offset, uint8_t *zone);
// The stored global position of the network's player report: when x is not -1, x and z split
// into offset and zone and the altitude << 8; otherwise all five results are 0.
void SplitWorldPosition(int32_t globalX, int32_t globalZ, int32_t altitude, int32_t *xOffset, uint8_t *zoneX,
                        int32_t *zOffset, uint8_t *zoneZ, int32_t *altitudeOut);

// ---- Cell lookup --------------------------------------------------------------------------------
// The loaded region of slots 0 to 3 that holds cell (column, row), with the cell's column and
// row inside it. 1 found; 0 when the column or row lies outside the grid, no record of the
// four holds the region, or the first that does is not loaded (0x4).
int FindLoadedRegion(int32_t column, int32_t row, RegionRecord **region, int32_t *cellColumn, int32_t *cellRow);
// The cell of a grid column and row, or null (two entries of one behaviour).
TerrainCell *GetTerrainCellPtr(int32_t column, int32_t row);
TerrainCell *GetTerrainCellC(int32_t column, int32_t row);
// 0 found (region, column and row inside it set); 1 not (the region null).
int LocateRegionCell(int32_t column, int32_t row, RegionRecord **region, int32_t *cellColumn, int32_t *cellRow);
// The cell's list in the region's .ORF image, or null (region not loaded, no .ORF, or an
// offset that points outside the image).
uint8_t *GetCellObjectList(int32_t column, int32_t row);
// The cell of a zone position: column (x offset >> 22) + zone x 360, row likewise. These two
// belong to the per-frame terrain code; the height queries come first.
TerrainCell *GetTerrainCell(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ);
// 0 found (region and the cell's column and row inside it), 1 not.
int LocateTerrainCell(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ, RegionRecord **region,
                      int32_t *cellColumn, int32_t *cellRow);

// ---- Ground height ----------------------------------------------------------------------------
// The result of the last height query (main thread): a query without terrain leaves the quad
// null. CheckGroundColour and the ground placement of objects read it right after their query.
struct GroundQueryStateRec {
    TerrainCell *cell;
    TerrainPost *quad;    // the post record of the quad's south-west corner
    int32_t fx, fz;       // the point inside the quad, 0..0x3FFFF
    int32_t side;         // 0 or 1, the triangle
    const float *plane;   // its a, b, c, d: a x + b h + c z + d = 0 in cell-local units
};
extern GroundQueryStateRec GroundQueryState;

// The height (altitude units, rounded) at cell-local x and z (0..0x3FFFFF) on the triangle the
// quad's parity and the point choose. A cell that is not a full 16 x 16 cell with planes is
// answered by the flat default cell. A plane without height (b = 0) gives 0: the default
// cell's until the drawer first prepares it, any other with an internal error counted.
int32_t CalcTerrainCellHeight(TerrainCell *cell, TerrainPost **quad, int32_t *fx, int32_t *fz, int32_t *side,
                              const float **plane, int32_t x, int32_t z);
// The same into GroundQueryState. A null cell (an internal error) or a cell without planes
// gives TERRAIN_NO_GROUND and a null quad.
int32_t GetCellGroundHeight(TerrainCell *cell, int32_t x, int32_t z);
// The ground height at a zone position; 0 and a null plane when no terrain is loaded there.
// `plane` may be null. QueryGroundHeight is the same entry.
int32_t GetGroundHeight(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ, const float **plane);
int32_t QueryGroundHeight(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ, const float **plane);
// GetGroundHeight, and where a plane was found the surface colour at the point: three
// samples of three bytes each (left as they were when the surface cannot be sampled).
int32_t GetGroundHeightAndColour(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ,
                                 const float **plane, uint8_t c1[3], uint8_t c2[3], uint8_t c3[3]);
// The ground height at a global (x, z): 1 when its cell is loaded (height set), else 0.
int GroundHeightAtGlobal(int32_t globalX, int32_t globalZ, int32_t *height);
// Attaches the object to its cell and gives its altitude minus the ground height under it:
// 1 found (height set), 0 when its cell is not loaded.
int ObjectHeightAboveGround(MOBJ *obj, int32_t *height);
// The height at region-local x and z (0..0x1FFFFFF) of a region mesh buffer; a null mesh or a
// point outside the region counts an internal error and gives 0.
int32_t GetModelGridHeight(uint8_t *mesh, int32_t x, int32_t z);

// ---- Ground colour ------------------------------------------------------------------------------
// 1 when the surface at the point of the last height query has the water colour in all three
// samples; 0 otherwise, also when there was no terrain or the surface cannot be sampled.
int CheckGroundColour(void);
// 1 when CheckColourRange passes for c1, c2 and c3 (tested in order, stopping at a failure).
int CheckColourRanges(const uint8_t *c1, const uint8_t *c2, const uint8_t *c3);
// With v = c[0] - c[0] / 16: 1 when v exceeds both c[1] and c[2], else 0.
int CheckColourRange(const uint8_t *c);

// ---- Shared routines -----------------------------------------------------------------------------
// Writes the payloads in ascending order of their keys into the last elements of `output`
// (largest key last). Keys of 0x80000000 are skipped and mark the keys used, so the keys are
// destroyed; on equal keys the first one found is taken as the larger.
void SortByKeyAscending(int32_t *keys, const int32_t *payloads, int32_t count, int32_t *output);

// The y the view-matrix transforms use, set by the scene code before a run of them.
extern int32_t TransformHeightWord;
// (x, TransformHeightWord, z) times the zoomed 32-bit view matrix into the vertex's x, y, z,
// then the output advances by one vertex: 32-bit products (wrapping), or 64-bit products
// summed and shifted right by 8.
void TransformByViewMatrix(int32_t x, int32_t z, RasterVertex **out);
void TransformByViewMatrixWide(int32_t x, int32_t z, RasterVertex **out);
// (x, y, z), each shifted right by 14, times the inverse view matrix, 32-bit products.
void TransformByEyeMatrix(int32_t x, int32_t y, int32_t z, RasterVertex **out);
