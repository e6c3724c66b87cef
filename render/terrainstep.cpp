// Terrain neighbour steps: one cell in a compass direction from TerrainCursor, into the next
// region when the step crosses a region border. Only the region table's slots 0 to 3 are
// searched and a region counts only once it carries the loaded flag; region indices move by
// the step alone, without wrapping. Owns TerrainCursor.
#include "render/terrainstep.h"

#include "world/region.h"
#include "world/terrain.h"

TerrainCursorRec TerrainCursor;

// The first of slots 0 to 3 that holds region (x, z), when it is loaded: the lookup of the
// region's south-west cell.
static RegionRecord *NearRegion(int32_t x, int32_t z)
{
    RegionRecord *r = nullptr;
    return FindLoadedRegion(x * TERRAIN_REGION_CELLS_SIDE, z * TERRAIN_REGION_CELLS_SIDE, &r, nullptr, nullptr) ? r
                                                                                                               : nullptr;
}

// One index of the cursor moved by d (-1, 0, 1) inside a region of n cells: the region step.
static int32_t StepIndex(int32_t &index, int32_t d, int32_t n)
{
    index += d;
    if (index < 0) {
        index = n - 1;
        return -1;
    }
    if (index >= n) {
        index = 0;
        return 1;
    }
    return 0;
}

static TerrainCell *CursorStep(int32_t dx, int32_t dz)
{
    TerrainCursorRec &c = TerrainCursor;
    const int32_t n = TERRAIN_REGION_CELLS_SIDE;
    const int32_t stepX = StepIndex(c.cellColumn, dx, n);
    const int32_t stepZ = StepIndex(c.cellRow, dz, n);
    bool lookZ = stepZ != 0;
    if (stepX != 0) {
        c.regionX = (int16_t)(c.regionX + stepX);
        c.region = NearRegion(c.regionX, c.regionZ);
        // Without the east-west region there is no north-south one to look up; the row index
        // still moves, so the cursor's indices name the cell it stands on.
        if (!c.region) lookZ = false;
    }
    if (stepZ != 0) {
        c.regionZ = (int16_t)(c.regionZ + stepZ);
        if (lookZ) c.region = NearRegion(c.regionX, c.regionZ);
    }
    if (!c.region || !c.region->terrainMesh) return nullptr;
    return RegionMeshCell(c.region->terrainMesh, c.cellRow * n + c.cellColumn);
}

static TerrainCell *ArgumentStep(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn,
                                 int32_t cellRow, int32_t dx, int32_t dz)
{
    const TerrainCursorRec saved = TerrainCursor;
    TerrainCursor = TerrainCursorRec{region, regionX, regionZ, cellColumn, cellRow};
    TerrainCell *cell = CursorStep(dx, dz);
    TerrainCursor = saved;
    return cell;
}

#define TERRAIN_STEP(Name, dx, dz)                                                                            \
    TerrainCell *TerrainCursorStep##Name(void) { return CursorStep(dx, dz); }                                 \
    TerrainCell *TerrainStep##Name(RegionRecord *region, int16_t regionX, int16_t regionZ, int32_t cellColumn, \
                                   int32_t cellRow)                                                           \
    {                                                                                                         \
        return ArgumentStep(region, regionX, regionZ, cellColumn, cellRow, dx, dz);                           \
    }
TERRAIN_STEP_DIRECTIONS(TERRAIN_STEP)
#undef TERRAIN_STEP
