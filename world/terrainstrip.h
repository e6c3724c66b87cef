// Terrain strips: the drawing of one refined cell as an adaptive triangle strip or as two
// triangles, the geo-texture marks and block references of a cell, the per-level tile and
// texture-coordinate offsets of the cell being drawn and the choice of a quad's texture. Owns
// TerrainStripState. Not built yet but the offsets: nothing is drawn, no quad has a geo
// texture, every block reference is "not in the window" and every quad takes its generic
// terrain texture.
#pragma once
#include <cstdint>

struct TerrainCell;
struct TerrainPost;

enum : int32_t {
    TERRAIN_OFFSET_LEVELS = 5,   // geo levels 3 to 7 (level indices 0 to 4)
    GEO_BLOCK_NOT_IN_WINDOW = 255,
};

// The cell being drawn: its tile offsets inside the 4 x 4 tile blocks and its texture
// coordinate offsets per level index, and the texture the last SelectGeoTexture chose.
struct TerrainStripStateRec {
    int32_t tileOffset[TERRAIN_OFFSET_LEVELS];
    float uOffset[TERRAIN_OFFSET_LEVELS];
    float vOffset[TERRAIN_OFFSET_LEVELS];
    int32_t chosenLevel;
    int32_t chosenLibrary;
    int32_t chosenTexture;
};
extern TerrainStripStateRec TerrainStripState;

// The tile offset and the u and v offsets of level index i (4 or more: the level-7 row) for a
// cell at column c and row r of its degree (0..15).
void TerrainLevelOffsets(uint32_t degreeColumn, uint32_t degreeRow, int32_t levelIndex, int32_t *tileOffset,
                         float *uOffset, float *vOffset);
// TerrainLevelOffsets for every level into TerrainStripState, from the cell's degree column and row.
void SetCellLevelOffsets(const TerrainCell *cell);

// The cell (relative position cell x, cell z) as the adaptive strip of its present posts, or
// as the two triangles of its corners.
void DrawCellMesh(TerrainCell *cell, int32_t cellX, int32_t cellZ);
void DrawCellCoarse(TerrainCell *cell, int32_t cellX, int32_t cellZ);
// Marks the quads that have a loaded geo tile (LOD_GEO_TEXTURE).
void MarkCellGeoTextures(TerrainCell *cell);
// The cell's window entries of geo levels 3 to 6 for its blocks (block x and z relative to the
// eye column); sets CELL_GEO_BLOCKS_SET and clears CELL_GEO_MARKS_MADE.
void SetCellGeoBlockRefs(TerrainCell *cell, int32_t blockX, int32_t blockZ);
// The quad's texture at level index `level` into TerrainStripState: 0 from the level's window,
// 1 when the block is not in the window (the generic texture of the quad's terrain type,
// library 0).
int SelectGeoTexture(TerrainCell *cell, TerrainPost *quad, int32_t level);
