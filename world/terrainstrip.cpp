// Terrain strips. Built: the per-level offsets. Least forms until the strip drawing lands:
// the drawers draw nothing, no geo marks are made, every block is outside the window and a
// quad's texture is its generic terrain texture.
#include "world/terrainstrip.h"

#include "world/terraincell.h"
#include "world/worlddata.h"

TerrainStripStateRec TerrainStripState;

void TerrainLevelOffsets(uint32_t degreeColumn, uint32_t degreeRow, int32_t levelIndex, int32_t *tileOffset,
                         float *uOffset, float *vOffset)
{
    const int32_t c = (int32_t)(degreeColumn & 15), r = (int32_t)(degreeRow & 15);
    int32_t tile = 0;
    float u = 0.0f, v = 0.0f;
    switch (levelIndex < 0 ? 0 : levelIndex) {
    case 0: tile = (r & 1) * 8 + (c & 1) * 2; break;
    case 1: tile = (c & 3) + (r & 3) * 4; break;
    case 2:
        tile = ((c & 6) >> 1) + (r & 6) * 2;
        u = (float)(c & 1) * 0.5f, v = (float)(r & 1) * 0.5f;
        break;
    case 3:
        tile = ((c & 12) >> 2) + (r & 12);
        u = (float)(c & 3) * 0.25f, v = (float)(r & 3) * 0.25f;
        break;
    default:
        // A cell column inside a degree is below 16, so bit 4 of the level-7 row is always 0.
        tile = ((c & 24) >> 3) + ((r & 24) >> 1);
        u = (float)(c & 7) * 0.125f, v = (float)(r & 7) * 0.125f;
        break;
    }
    if (tileOffset) *tileOffset = tile;
    if (uOffset) *uOffset = u;
    if (vOffset) *vOffset = v;
}

void SetCellLevelOffsets(const TerrainCell *cell)
{
    for (int32_t i = 0; i < TERRAIN_OFFSET_LEVELS; i++)
        TerrainLevelOffsets(cell->degreeColumn, cell->degreeRow, i, &TerrainStripState.tileOffset[i],
                            &TerrainStripState.uOffset[i], &TerrainStripState.vOffset[i]);
}

void DrawCellMesh(TerrainCell *, int32_t, int32_t) {}
void DrawCellCoarse(TerrainCell *, int32_t, int32_t) {}
void MarkCellGeoTextures(TerrainCell *) {}

void SetCellGeoBlockRefs(TerrainCell *cell, int32_t, int32_t)
{
    for (uint32_t &ref : cell->geoBlockRef) ref = GEO_BLOCK_NOT_IN_WINDOW;
    cell->cellFlags = (uint16_t)((cell->cellFlags | CELL_GEO_BLOCKS_SET) & ~CELL_GEO_MARKS_MADE);
}

int SelectGeoTexture(TerrainCell *, TerrainPost *quad, int32_t level)
{
    const uint32_t type = quad->texType;
    const bool water = type < (uint32_t)TERRAIN_REMAP_ENTRIES && TerrainTexRemap[type] == 1;
    TerrainStripState.chosenLevel = level;
    TerrainStripState.chosenLibrary = 0;
    TerrainStripState.chosenTexture = water ? 0 : 1;
    quad->textureIdPlus1 = (uint16_t)(TerrainStripState.chosenTexture + 1);
    quad->libraryId = 0;
    return 1;
}
