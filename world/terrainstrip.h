// Terrain strips: the drawing of one refined cell as an adaptive triangle strip over the four
// triangle trees or as two triangles, the shading of every post once per cell (morph height,
// texture blend, fog, sun and dynamic lights), the texture of each triangle (the geo tile of
// the right level, a coarser loaded one, or the generic terrain texture), the requests for
// missing tiles within the frame's budget, the geo-texture marks and block references of a
// cell, and the editor's normal display. Owns TerrainStripState.
#pragma once
#include <cstdint>

struct TerrainCell;
struct TerrainPost;
struct XformPost;
struct Vertex3d;

enum : int32_t {
    TERRAIN_OFFSET_LEVELS = 5,   // geo levels 3 to 7 (level indices 0 to 4)
    GEO_BLOCK_NOT_IN_WINDOW = 255,
    GEO_BLOCK_REF_LEVELS = 4,    // geo levels 3 to 6 keep block references
    TERRAIN_NORMAL_LENGTH = 100000,
    TERRAIN_NORMAL_LENGTH_CORNER = 400000,
    TERRAIN_NORMAL_DEPTH_BIAS = 10,
};

// The cell being drawn and its strip. Valid while one cell is drawn.
struct TerrainStripStateRec {
    TerrainCell *cell;
    int32_t cellX, cellZ;          // the cell's low corner relative to the eye
    uint8_t coarse;                // 1 for the two-triangle form
    // The strip: the two previous vertices A and B and the new one (post indices) with their
    // levels, the vertex count (0..3), the orientation parity, the two last emitted posts with
    // the selector between them, and the depth of the last emitted vertex.
    int32_t a, b, next;
    int32_t levelA, levelB, levelNext;
    int32_t count;
    int32_t parity;
    int32_t lastEmitted[2];
    int32_t selector;
    int32_t lastDepth;
    // The triangle being drawn, in drawing order, and its quad.
    int32_t tri[3];
    int32_t quad;
    // Per level index: the cell's tile offset inside the 4 x 4 tile blocks and its texture
    // coordinate offsets.
    int32_t tileOffset[TERRAIN_OFFSET_LEVELS];
    float uOffset[TERRAIN_OFFSET_LEVELS];
    float vOffset[TERRAIN_OFFSET_LEVELS];
    // The texture the last SelectGeoTexture chose and the tile word of its block (the dummy
    // word when there is none).
    int32_t chosenLevel;
    int32_t chosenLibrary;
    int32_t chosenTexture;
    uint32_t *tileWord;
    uint32_t dummyTileWord;
};
extern TerrainStripStateRec TerrainStripState;

// The triangle and textured-triangle drawers the strip calls, through one table so that tests
// can watch the triangles and the texture passes; each slot holds the function of that name.
#define TERRAIN_STRIP_CALLS(X) \
    X(DrawTerrainTriangle, void, (void)) \
    X(DrawTexturedTriangle, void, (int32_t level, float alpha))
struct TerrainStripCalls {
#define TERRAIN_STRIP_CALL_SLOT(name, ret, args) ret(*name) args;
    TERRAIN_STRIP_CALLS(TERRAIN_STRIP_CALL_SLOT)
#undef TERRAIN_STRIP_CALL_SLOT
};
extern const TerrainStripCalls TerrainStripCallsDefault;
extern TerrainStripCalls g_terrainStripCalls;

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
// Adds a post to the strip, transforming and shading it first unless it already was in this
// cell; every third vertex on draws a triangle.
void EmitVertex(TerrainCell *cell, int32_t post);
// Exchanges the strip's vertices A and B with their levels.
void StripSwap(void);
// The strip's triangle (A, B and the new vertex by the parity): its texture level, the step up
// to a loaded level, and one or two textured passes.
void DrawTerrainTriangle(void);
// One pass of the triangle at level index `level` with the vertices' alpha; asks for the
// tile when a load is wanted and the budget allows.
void DrawTexturedTriangle(int32_t level, float alpha);
// The working vertex of a transformed post at the current texture level: a u (v) of 0 becomes
// 1 when the post lies beyond one of the other two in x (z), on the far edge of the tile.
void BuildPipelineVertex(const XformPost *post, Vertex3d *vertex, const XformPost *other1, const XformPost *other2);
// The generic texture turned by the quad's orientation bits, on working vertices 0 to 2.
void OrientTerrainTexture(void);

// The tile-state flags of the quad's tile at level index 0..3; 0 for any other level or
// without the grid.
uint32_t QuadTileFlags(const TerrainPost *quad, int32_t level);
// Marks the quads that have a loaded geo tile (LOD_GEO_TEXTURE).
void MarkCellGeoTextures(TerrainCell *cell);
// 0 (and the quad marked) when one of its tiles from level index 0 up to the highest created
// level is loaded, else 1.
int QuadHasGeoTexture(TerrainPost *quad);
// Marks the posts of the block of 2^(level + 3) quads around the current triangle's quad.
void MarkGeoTexturedBlock(int32_t level);
// The cell's window entries of geo levels 3 to 6 for its blocks (block x and z relative to the
// eye column); sets CELL_GEO_BLOCKS_SET and clears CELL_GEO_MARKS_MADE.
void SetCellGeoBlockRefs(TerrainCell *cell, int32_t blockX, int32_t blockZ);
// The quad's texture at level index `level` into TerrainStripState: 0 from the level's window,
// 1 when the block is not in the window or the level keeps no window (the generic texture of
// the quad's terrain type, library 0).
int SelectGeoTexture(TerrainCell *cell, TerrainPost *quad, int32_t level);
