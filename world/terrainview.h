// Per-frame terrain view parameters and cell refinement: the frame's level-of-detail, elevation,
// field-of-view and eye-motion parameters with the geo-texture load budget, and for each visible
// cell its preparation, the choice of the posts present in this frame (kept free of cracks by
// the parent links), and its hand-over to the strip drawer. Also the terrain cell entry points
// of the editor, the effects and the ground colour queries (the surface colour under a point,
// the neighbour posts of a border post), the marks near a moving light and the sea-level quad.
// Owns TerrainView. UpdateTerrainViewParams and GatherPosts5x5 are declared in
// world/sceneworld.h, SampleTerrainTile in world/world.h.
#pragma once
#include <cstdint>

struct RegionRecord;
struct TerrainCell;
struct TerrainPost;

enum : int32_t {
    TERRAIN_MOTION_FACTOR_MAX = 500,
    TERRAIN_BUDGET_MAX = 4,
    TERRAIN_BUDGET_REFRESH = 100,   // in the map view and during a refresh
    TERRAIN_LEVEL_MAX = 16,
    TERRAIN_CONSTANT_COLOUR = 0x104020FF,
};

// The frame's parameters, set by UpdateTerrainViewParams before any cell is drawn, and the
// drawing helpers' record of the cell being drawn.
struct TerrainViewRec {
    float lodScale;             // distance to level: 0.8 / 2^21
    float fogScale;             // lodScale x 0.1
    uint8_t forceLod;           // the slew camera moves, or a refresh runs
    uint8_t elevScaleChanged;   // the normalised elevation scale changed in this frame
    uint8_t fovChanged;         // the zoom differs from the previous frame's
    float coarseLimit;          // cells of a greater measure are drawn as two triangles
    float blendRamp[3];         // texture blend ramps of vertex levels 0, 1 and 2 or more
    float fovFactor;            // (zoom / 128 + 1) / 2
    int32_t fovFactorInt;       // round(fovFactor x 256)
    int32_t previousZoom;       // the zoom of the previous frame
    float motionFactor;         // min(500, 2,000,000 / eye motion)
    uint8_t eyeKnown;           // lastEye holds a position
    int64_t lastEye[3];         // x and z in zone fractions across zones, the altitude
    int32_t geoLoadBudget;      // geo loads allowed in this frame
    uint32_t lastBudgetGrant;   // ms of the last non-zero grant, 0 none yet
    // The cell being drawn.
    int32_t xformCount;
    int32_t regionX, regionZ;
    int32_t cellColumn, cellRow;
    uint8_t drawing;            // 1 while a cell is drawn
};
extern TerrainViewRec TerrainView;

// The millisecond clock of the budget and the evaluation times (the platform tick of the
// frame); a test puts a fake in its place.
extern uint32_t (*TerrainViewClock)(void);

// The load budget of this frame: 100 in the map view or during a refresh, else the loads per
// minute accumulated since the last grant, at most 4.
void UpdateGeoLoadBudget(void);

// The strip drawer's two entries DrawTerrain chooses between, through one table so that tests
// can watch the choice; each slot holds the function of that name (world/terrainstrip.h).
#define TERRAIN_DRAW_CALLS(X) \
    X(DrawCellMesh, void, (TerrainCell * cell, int32_t cellX, int32_t cellZ)) \
    X(DrawCellCoarse, void, (TerrainCell * cell, int32_t cellX, int32_t cellZ))
struct TerrainDrawCalls {
#define TERRAIN_DRAW_CALL_SLOT(name, ret, args) ret(*name) args;
    TERRAIN_DRAW_CALLS(TERRAIN_DRAW_CALL_SLOT)
#undef TERRAIN_DRAW_CALL_SLOT
};
extern const TerrainDrawCalls TerrainDrawCallsDefault;
extern TerrainDrawCalls g_terrainDrawCalls;

// One visible cell (world position of its low corner relative to the eye; block column and row
// relative to the eye column; its region and its column and row there): prepared, refined and
// drawn. 0.
int DrawTerrain(RegionRecord *region, TerrainCell *cell, int32_t cellX, int32_t cellZ, int32_t blockX,
                int32_t blockZ, int32_t regionX, int32_t regionZ, int32_t cellColumn, int32_t cellRow);
// Decides which posts of the cell are present when it is due for an evaluation. 0.
int RefineCellLod(RegionRecord *region, TerrainCell *cell, int32_t regionX, int32_t regionZ, int32_t cellColumn,
                  int32_t cellRow, int32_t cellX, int32_t cellZ);
// Sets or clears `bit` in the parent's LodFlags by the child's presence and carries a change
// of the parent's presence on to its own parents. Nothing for bit 0.
void UpdateParentLink(TerrainCell *cell, int32_t parent, uint32_t bit, uint32_t childFlags);
// Watches the corner of greatest camera depth: *movingAway 1 when it is the corner watched
// before and its distance grew. 1.
int WatchCellCorner(TerrainCell *cell, int32_t cellX, int32_t cellZ, int32_t *movingAway);

// The colour of the texel under (x, z) of the cell's quad size (step and offsets in texture
// coordinates): three samples of three bytes (blue first) at the column, the one before and
// the one after. 0, or 1 when the image is missing or of another format.
int SampleTexel(TerrainCell *cell, int32_t library, int32_t texture, float stepU, float stepV, float u0, float v0,
                int32_t x, int32_t z, uint8_t *c1, uint8_t *c2, uint8_t *c3);

// The posts of the neighbouring cells on the same world point as a border post (null where
// that cell is not loaded): 0 when any was found, 1 otherwise or for a post inside the cell.
int GetNeighbourCellPlanes(RegionRecord *region, int32_t post, int32_t regionX, int32_t regionZ, int32_t cellColumn,
                           int32_t cellRow, TerrainPost **first, TerrainPost **second, TerrainPost **third);
// The editor's colour of post `post` (0 .. 288) of the cell at grid column and row: the post and,
// for a border post, the matching posts of the loaded neighbour cells take it (red, green,
// blue), so one world point keeps one colour; the quad's colour samples then answer it. 1 set;
// 0 when no loaded region holds the cell or the post is outside it. It lives while the region
// does: the elevation file keeps no colour of a post.
int TerrainPostColourSet(int32_t column, int32_t row, int32_t post, const uint8_t rgb[3]);

// The flat sea-level quad from (x0, z0) to (x1, z1) (units of 2^16, relative to the eye): the
// submission's result. Its shade is 0 and it is submitted with the blend flag set, unless it is
// opaque (shade 1, no blend): the ground the scene lays under the regions.
int DrawSeaLevelQuad(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int opaque = 0);
