// Terrain cells and ground height: the grid, the splits of global and zone positions, the cell
// lookup among the region table's slots 0 to 3, the height on a quad's two triangles, the
// ground colour test, the sort by key and the fixed-point view transforms. Owns TerrainGrid,
// GroundQueryState and TransformHeightWord.
//
// Only a region that carries the loaded flag is read, and only its slot 0 to 3: the loader
// thread never sets that flag, so a mesh found here is complete. No height is a division by
// zero: a plane without a height term answers flat sea level.
#include "world/terrain.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "core/debuglog.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "sim/mobj.h"
#include "world/region.h"
#include "world/terrainmesh.h"
#include "world/world.h"

TerrainGridRec TerrainGrid;
GroundQueryStateRec GroundQueryState;
int32_t TransformHeightWord;

// The plane of flat sea level, answered where a plane has no height term.
static const float kSeaLevelPlane[4] = {0.0f, 1.0f, 0.0f, 0.0f};

// Region slots that answer ground queries: the 2 x 2 regions nearest the viewer.
enum : int32_t { NEAR_REGION_SLOTS = 4 };

void InitTerrainGrid(void)
{
    TerrainGrid.cellsPerRegionX = TerrainGrid.cellsPerRegionZ = TERRAIN_REGION_CELLS_SIDE;
    TerrainGrid.columns = TERRAIN_GRID_COLUMNS;
    TerrainGrid.rows = TERRAIN_GRID_ROWS;
    TerrainGrid.zoneWidthX = TerrainGrid.zoneWidthZ = kZoneWidth;
    TerrainGrid.unitsPerDegree = kUnitsPerDegree;
    TerrainGrid.cellSize = TERRAIN_CELL_OFFSET_UNITS;
    TerrainGrid.regionSize = TERRAIN_REGION_OFFSET_UNITS;
    TerrainGrid.nearEdgeX[0] = TerrainGrid.nearEdgeZ[0] = 6;
    TerrainGrid.nearEdgeX[1] = TerrainGrid.nearEdgeZ[1] = 2;
    // 5,760 columns over 360 degrees and 2,880 rows over 180, 2^22 units a cell: 2^26 each.
    UnitsPerDegreeEW = (int32_t)((int64_t)TerrainGrid.columns * TerrainGrid.cellSize / 360);
    UnitsPerDegreeNS = (int32_t)((int64_t)TerrainGrid.rows * TerrainGrid.cellSize / 180);
    // Nothing is loaded yet; a record that still holds buffers gives them back first.
    for (RegionRecord &r : regionTable) {
        FreeRegion(&r);
        r = RegionRecord{};
    }
}

// ---- Splits ------------------------------------------------------------------------------------
ZoneSplit SplitWorldCoord(int32_t global)
{
    // (global << 8) as a 40-bit value, divided by the zone width.
    uint64_t v = (uint64_t)(uint32_t)global << 8;
    ZoneSplit s;
    s.zone = (uint8_t)(v / (uint32_t)kZoneWidth);
    s.offset = (int32_t)(v % (uint32_t)kZoneWidth);
    return s;
}

void SplitWorldX(int32_t global, int32_t *offset, uint8_t *zone)
{
    ZoneSplit s = SplitWorldCoord(global);
    *offset = s.offset;
    *zone = s.zone;
}

void SplitWorldZ(int32_t global, int32_t *offset, uint8_t *zone) { SplitWorldX(global, offset, zone); }

void SplitWorldPosition(int32_t globalX, int32_t globalZ, int32_t altitude, int32_t *xOffset, uint8_t *zoneX,
                        int32_t *zOffset, uint8_t *zoneZ, int32_t *altitudeOut)
{
    if (globalX == -1) {
        *xOffset = *zOffset = *altitudeOut = 0;
        *zoneX = *zoneZ = 0;
        return;
    }
    SplitWorldX(globalX, xOffset, zoneX);
    SplitWorldZ(globalZ, zOffset, zoneZ);
    *altitudeOut = (int32_t)((uint32_t)altitude << 8);
}

// ---- Cell lookup --------------------------------------------------------------------------------
int FindLoadedRegion(int32_t column, int32_t row, RegionRecord **region, int32_t *cellColumn, int32_t *cellRow)
{
    if (region) *region = nullptr;
    if (column < 0 || row < 0 || column >= TERRAIN_GRID_COLUMNS || row >= TERRAIN_GRID_ROWS) return 0;
    const int32_t x = column / TERRAIN_REGION_CELLS_SIDE, z = row / TERRAIN_REGION_CELLS_SIDE;
    for (int32_t slot = 0; slot < NEAR_REGION_SLOTS; slot++) {
        RegionRecord &r = regionTable[slot];
        if (r.regionX != x || r.regionZ != z) continue;
        // The first record of the region decides.
        if (!(r.stateFlags.load() & REGION_LOADED)) return 0;
        if (region) *region = &r;
        if (cellColumn) *cellColumn = column % TERRAIN_REGION_CELLS_SIDE;
        if (cellRow) *cellRow = row % TERRAIN_REGION_CELLS_SIDE;
        return 1;
    }
    return 0;
}

TerrainCell *GetTerrainCellPtr(int32_t column, int32_t row)
{
    RegionRecord *r;
    int32_t c, w;
    if (!FindLoadedRegion(column, row, &r, &c, &w) || !r->terrainMesh) return nullptr;
    return RegionMeshCell(r->terrainMesh, w * TERRAIN_REGION_CELLS_SIDE + c);
}

TerrainCell *GetTerrainCellC(int32_t column, int32_t row) { return GetTerrainCellPtr(column, row); }

int LocateRegionCell(int32_t column, int32_t row, RegionRecord **region, int32_t *cellColumn, int32_t *cellRow)
{
    return FindLoadedRegion(column, row, region, cellColumn, cellRow) ? 0 : 1;
}

uint8_t *GetCellObjectList(int32_t column, int32_t row)
{
    RegionRecord *r;
    int32_t c, w;
    if (!FindLoadedRegion(column, row, &r, &c, &w) || !r->objects) return nullptr;
    // The image starts with the 64 list offsets; a list needs room for its end mark.
    const int64_t size = r->objectsSize;
    if (size < 4 * REGION_CELLS) return nullptr;
    const uint8_t *p = r->objects + 4 * (w * TERRAIN_REGION_CELLS_SIDE + c);
    uint32_t offset = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    if ((int64_t)offset + 2 > size) return nullptr;
    return r->objects + offset;
}

static int32_t CellColumnOf(int32_t offset, uint8_t zone)
{
    return (offset >> 22) + (int32_t)zone * (TERRAIN_GRID_COLUMNS / 16);
}

TerrainCell *GetTerrainCell(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ)
{
    return GetTerrainCellC(CellColumnOf(xOffset, zoneX), CellColumnOf(zOffset, zoneZ));
}

int LocateTerrainCell(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ, RegionRecord **region,
                      int32_t *cellColumn, int32_t *cellRow)
{
    return LocateRegionCell(CellColumnOf(xOffset, zoneX), CellColumnOf(zOffset, zoneZ), region, cellColumn,
                            cellRow);
}

// ---- Ground height ----------------------------------------------------------------------------
static bool CellHasTerrain(const TerrainCell *cell) { return cell && (cell->cellFlags & CELL_PLANES_BUILT); }

// The cell a height query reads: the flat default cell stands in for one that is not a full
// cell with planes.
static TerrainCell *CellInUse(TerrainCell *cell)
{
    if (cell && cell->quadsX >= (uint32_t)TERRAIN_QUADS_PER_SIDE && CellHasTerrain(cell)) return cell;
    return &DefaultTerrainCell;
}

// h = -(a x + c z + d) / b in single precision, rounded. A plane without a height term
// answers flat sea level, as does a height that is not a number (an internal error, except
// for the default cell, whose planes stay zero until the drawer prepares it).
static int32_t HeightOnPlane(const float **plane, int32_t x, int32_t z, bool defaultCell)
{
    const float *p = *plane;
    if (p[1] == 0.0f) {
        if (!defaultCell) DebugTrap();
        *plane = kSeaLevelPlane;
        return 0;
    }
    float h = -(p[0] * (float)x + p[2] * (float)z + p[3]) / p[1];
    if (!std::isfinite(h)) {
        DebugTrap();
        *plane = kSeaLevelPlane;
        return 0;
    }
    if (h > 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
    if (h <= -2147483648.0f) return INT32_MIN;
    return (int32_t)std::lrint(h);
}

int32_t CalcTerrainCellHeight(TerrainCell *cell, TerrainPost **quad, int32_t *fx, int32_t *fz, int32_t *side,
                              const float **plane, int32_t x, int32_t z)
{
    TerrainCell *used = CellInUse(cell);
    x &= TERRAIN_CELL_MASK;
    z &= TERRAIN_CELL_MASK;
    const int32_t qx = x >> TERRAIN_QUAD_SHIFT, qz = z >> TERRAIN_QUAD_SHIFT;
    const int32_t px = x & TERRAIN_QUAD_MASK, pz = z & TERRAIN_QUAD_MASK;
    TerrainPost *q = &used->posts[qz * TERRAIN_POSTS_PER_SIDE + qx];
    // Even quads are split from south-west to north-east, odd ones the other way.
    int32_t s;
    if (((qx ^ qz) & 1) == 0) s = px <= pz ? 0 : 1;
    else s = TERRAIN_QUAD_SIZE - px >= pz ? 0 : 1;
    const float *p = q->plane[s];
    int32_t h = HeightOnPlane(&p, x, z, used == &DefaultTerrainCell);
    *quad = q;
    *fx = px;
    *fz = pz;
    *side = s;
    *plane = p;
    return h;
}

// The query state of a query that found no terrain.
static void GroundQueryNone(TerrainCell *cell)
{
    GroundQueryState = GroundQueryStateRec{};
    GroundQueryState.cell = cell;
}

// Fills GroundQueryState from a cell that has terrain.
static int32_t GroundQueryOnCell(TerrainCell *cell, int32_t x, int32_t z)
{
    GroundQueryStateRec &q = GroundQueryState;
    q.cell = CellInUse(cell);
    return CalcTerrainCellHeight(cell, &q.quad, &q.fx, &q.fz, &q.side, &q.plane, x, z);
}

int32_t GetCellGroundHeight(TerrainCell *cell, int32_t x, int32_t z)
{
    if (!cell) DebugTrap();
    if (!CellHasTerrain(cell)) {
        GroundQueryNone(cell);
        return TERRAIN_NO_GROUND;
    }
    return GroundQueryOnCell(cell, x, z);
}

int32_t GetGroundHeight(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ, const float **plane)
{
    TerrainCell *cell = GetTerrainCell(xOffset, zOffset, zoneX, zoneZ);
    if (!CellHasTerrain(cell)) {
        GroundQueryNone(cell);
        if (plane) *plane = nullptr;
        return 0;
    }
    int32_t h = GroundQueryOnCell(cell, xOffset & TERRAIN_CELL_MASK, zOffset & TERRAIN_CELL_MASK);
    if (plane) *plane = GroundQueryState.plane;
    return h;
}

int32_t QueryGroundHeight(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ, const float **plane)
{
    return GetGroundHeight(xOffset, zOffset, zoneX, zoneZ, plane);
}

int32_t GetGroundHeightAndColour(int32_t xOffset, int32_t zOffset, uint8_t zoneX, uint8_t zoneZ,
                                 const float **plane, uint8_t c1[3], uint8_t c2[3], uint8_t c3[3])
{
    const float *found = nullptr;
    int32_t h = GetGroundHeight(xOffset, zOffset, zoneX, zoneZ, &found);
    if (plane) *plane = found;
    if (found) {
        const GroundQueryStateRec &q = GroundQueryState;
        SampleTerrainTile(q.cell, q.quad, q.fx, q.fz, c1, c2, c3);
    }
    return h;
}

int GroundHeightAtGlobal(int32_t globalX, int32_t globalZ, int32_t *height)
{
    ZoneSplit x = SplitWorldCoord(globalX), z = SplitWorldCoord(globalZ);
    TerrainCell *cell = GetTerrainCellPtr(CellColumnOf(x.offset, x.zone), CellColumnOf(z.offset, z.zone));
    if (!cell) return 0;
    *height = GetCellGroundHeight(cell, x.offset & TERRAIN_CELL_MASK, z.offset & TERRAIN_CELL_MASK);
    return 1;
}

int ObjectHeightAboveGround(MOBJ *obj, int32_t *height)
{
    if (!obj) {
        DebugTrap();
        return 0;
    }
    if (!AttachObjectToCell(obj)) return 0;
    TerrainCell *cell = GetTerrainCellPtr(obj->gridCellX, obj->gridCellZ);
    if (!cell) return 0;
    int32_t ground = GetCellGroundHeight(cell, (int32_t)(obj->positionX & TERRAIN_CELL_MASK),
                                         (int32_t)(obj->positionZ & TERRAIN_CELL_MASK));
    *height = (int32_t)((uint32_t)obj->altitude - (uint32_t)ground);
    return 1;
}

int32_t GetModelGridHeight(uint8_t *mesh, int32_t x, int32_t z)
{
    if (!mesh || x < 0 || z < 0 || x >= TERRAIN_REGION_OFFSET_UNITS || z >= TERRAIN_REGION_OFFSET_UNITS) {
        DebugTrap();
        return 0;
    }
    const int32_t column = x / TERRAIN_CELL_OFFSET_UNITS, row = z / TERRAIN_CELL_OFFSET_UNITS;
    return GetCellGroundHeight(RegionMeshCell(mesh, row * TERRAIN_REGION_CELLS_SIDE + column),
                               x % TERRAIN_CELL_OFFSET_UNITS, z % TERRAIN_CELL_OFFSET_UNITS);
}

// ---- Ground colour ------------------------------------------------------------------------------
int CheckColourRange(const uint8_t *c)
{
    const uint8_t v = (uint8_t)(c[0] - (c[0] >> 4));
    return v > c[1] && v > c[2] ? 1 : 0;
}

int CheckColourRanges(const uint8_t *c1, const uint8_t *c2, const uint8_t *c3)
{
    return CheckColourRange(c1) && CheckColourRange(c2) && CheckColourRange(c3) ? 1 : 0;
}

int CheckGroundColour(void)
{
    const GroundQueryStateRec &q = GroundQueryState;
    if (!q.quad) return 0;
    uint8_t c1[3], c2[3], c3[3];
    if (SampleTerrainTile(q.cell, q.quad, q.fx, q.fz, c1, c2, c3) != 0) return 0;
    return CheckColourRanges(c1, c2, c3);
}

// ---- Shared routines -----------------------------------------------------------------------------
void SortByKeyAscending(int32_t *keys, const int32_t *payloads, int32_t count, int32_t *output)
{
    const int32_t used = INT32_MIN;  // 0x80000000
    int32_t at = count - 1;
    for (;;) {
        int32_t first = 0;
        while (first < count && keys[first] == used) first++;
        if (first >= count) return;
        if (first == count - 1) {
            output[at] = payloads[first];
            return;
        }
        int32_t largest = first;
        for (int32_t i = first + 1; i < count; i++)
            if (keys[i] != used && keys[i] > keys[largest]) largest = i;
        output[at--] = payloads[largest];
        keys[largest] = used;
    }
}

// Products that wrap at 32 bits, as the fixed-point scene code expects.
static int32_t RowDot32(const int32_t *row, int32_t x, int32_t y, int32_t z)
{
    uint32_t sum = (uint32_t)row[0] * (uint32_t)x + (uint32_t)row[1] * (uint32_t)y + (uint32_t)row[2] * (uint32_t)z;
    return (int32_t)sum;
}

static int32_t RowDot64(const int32_t *row, int32_t x, int32_t y, int32_t z)
{
    uint64_t sum = (uint64_t)((int64_t)row[0] * x) + (uint64_t)((int64_t)row[1] * y) + (uint64_t)((int64_t)row[2] * z);
    return (int32_t)((int64_t)sum >> 8);
}

template <int32_t (*Dot)(const int32_t *, int32_t, int32_t, int32_t)>
static void TransformInto(const int32_t *m, int32_t x, int32_t y, int32_t z, RasterVertex **out)
{
    RasterVertex *v = *out;
    v->x = Dot(m, x, y, z);
    v->y = Dot(m + 3, x, y, z);
    v->z = Dot(m + 6, x, y, z);
    *out = v + 1;
}

void TransformByViewMatrix(int32_t x, int32_t z, RasterVertex **out)
{
    TransformInto<RowDot32>(g_viewCore.viewMatrix, x, TransformHeightWord, z, out);
}

void TransformByViewMatrixWide(int32_t x, int32_t z, RasterVertex **out)
{
    TransformInto<RowDot64>(g_viewCore.viewMatrix, x, TransformHeightWord, z, out);
}

void TransformByEyeMatrix(int32_t x, int32_t y, int32_t z, RasterVertex **out)
{
    TransformInto<RowDot32>(g_viewParams.viewInverseFix32.e, x >> 14, y >> 14, z >> 14, out);
}
