// Terrain mesh memory and level-of-detail topology: the tables every cell shares (the post
// templates with their texture coordinates per geo level, the four triangle trees of the 4-8
// mesh, the parents and level of every post, the edge-match table, the per-cell scratch of
// transformed posts), the flat default cell, and the preparation of one cell's mesh data from
// its loaded heights (ScaleCellHeights, BuildCellPlanes and ComputeMorphHeights are declared
// with the other mesh services in world/world.h). Owns MeshMemory and DefaultTerrainCell.
#pragma once
#include <cstddef>
#include <cstdint>

#include "world/terraincell.h"

struct RegionRecord;

enum : int32_t {
    MESH_LEVEL = 4,              // L: a cell is 2^L quads a side
    MESH_TREES = 4,              // one per quarter of the cell around its centre
    MESH_TREE_LEVELS = 2 * MESH_LEVEL,
    MESH_TREE_NODES = 255,       // a complete tree of 8 levels
    MESH_TREE_ROOM = 1024,       // nodes the tree table has room for; 1,020 are used
    MESH_TEX_SETS = 6,           // geo levels 3 to 8, libraries 4 to 9
    MESH_CENTRE_POST = 144,
    MESH_CORNER_SE = 16,         // post 0 is the south-west corner
    MESH_CORNER_NW = 272,
    MESH_CORNER_NE = 288,
    MESH_XFORM_BYTES = 292,      // one transformed byte per post, rounded up to 4
    MESH_NO_POST = -1,
};

// One texture-coordinate set of a post: geo library 4 + k (geo level 3 + k) for set k.
struct PostTexSet {
    float u, v;           // inside the tile; an edge post has 0, never 1
    uint32_t library;     // 4 + k
    uint32_t block;       // the tile block of the tile; 0 for every post of a 16-quad cell
    uint32_t tile;        // the tile inside its 4 x 4 block
    float step;           // the span of one quad in texture coordinates
};

// What every cell's post of one index shares.
struct PostTemplate {
    float x, z;                       // inside the cell: column and row x 0x40000
    PostTexSet set[MESH_TEX_SETS];
    uint8_t level;                    // refinement level: 0 finest .. 7 centre, 8 corners
};

// A right triangle of the mesh: the apex is its right-angle corner, the base its long edge.
// The children split it through the midpoint of the base; they are indices into the tree
// table, MESH_NO_POST (-1) at the last level.
struct LodTreeNode {
    int32_t apex;
    int32_t base[2];
    int32_t left, right;
};

// The posts that must be present when a post is present, and the bit the post sets in each of
// them (0x10 << k for their child k, counted in ascending post order); -1 and 0 for none.
struct PostParents {
    int32_t first;
    uint32_t firstBit;
    int32_t second;
    uint32_t secondBit;
};

// The posts of the neighbouring cells that lie on the same world point as a border post.
enum : uint32_t {
    EDGE_WEST = 0,        // column 0: post (row, 16) of the cell to the west
    EDGE_EAST = 1,        // column 16: post (row, 0) of the cell to the east
    EDGE_SOUTH = 2,       // row 0: post (16, column) of the cell to the south
    EDGE_NORTH = 3,       // row 16: post (0, column) of the cell to the north
    EDGE_SOUTH_WEST = 4,  // post 0: 288 south-west, 16 west, 272 south
};
struct PostEdgeMatch {
    uint32_t kind;        // all fields 0 for a post inside the cell
    uint32_t post[3];
};

// One post of the cell being drawn, transformed for the strips.
struct XformPost {
    uint32_t post;
    float x, z;                       // the template's position
    float camera[4];                  // camera-space x, y, z and the depth term
    const PostTemplate *tmpl;
    float r, g, b;
    float alpha;
    float fog;
};

// The mesh memory: allocated once at start-up, freed at shut-down. Every table is zero-filled
// before it is built.
struct MeshMemoryRec {
    int32_t quadsPerSide, postsPerSide;
    int32_t quadShift, halfQuadShift;        // 22 - L and 21 - L
    int32_t cornerSE, cornerNW, cornerNE;    // 16, 272, 288
    LodTreeNode *trees;                      // the four trees one after the other, pre-order
    int32_t treeNodes;                       // nodes in use
    int32_t roots[MESH_TREES];               // each tree's root node
    PostParents *parents;                    // one per post
    uint8_t *lodPattern;                     // the level of each post; 0 for the five permanent posts
    PostTemplate *templates;                 // one per post
    PostEdgeMatch *edgeMatch;                // one per post
    XformPost *xformPosts;                   // one per post, then MESH_XFORM_BYTES flag bytes
    uint8_t *xformDone;
    uint32_t postColumn[TERRAIN_POSTS];      // index mod 17
    uint32_t postRow[TERRAIN_POSTS];         // index / 17
};
extern MeshMemoryRec MeshMemory;

// The allocator of the mesh tables (MemAlloc; a test puts a refusing one in its place).
extern void *(*MeshMemoryAllocFn)(size_t size);

// The cell that stands in for a cell that is not a full 16 x 16 cell: room for 32 x 32 quads,
// zero-filled at start-up except its structural words, each post's index and the geo-texture
// mark. Its planes stay zero (flat sea level) until the drawer first prepares it.
extern TerrainCell &DefaultTerrainCell;
// Sets the default cell up as above (the first step of the mesh memory's allocation).
void DefaultTerrainCellInit(void);

// The drawer's replacement for ScaleCellHeights on the default cell: a test pyramid around the
// centre, its posts of row 16 and column 16 kept as they are.
void SetTestCellHeights(TerrainCell *cell);
// Every post's vertex normal from the planes of the quads around it, the quads beyond the cell's
// edges taken from the neighbouring cells (region, region x and z, the cell's column and row
// inside the region locate it); a neighbour that is not loaded, or has no planes, counts as
// level ground.
void ComputeCellNormals(TerrainCell *cell, RegionRecord *region, int32_t regionX, int32_t regionZ,
                        int32_t cellColumn, int32_t cellRow);
// A fresh start of the cell's level-of-detail flags: the five permanent posts present, the
// border posts marked, every other evaluation bit clear; sets CELL_LOD_FLAGS_SET.
void InitCellLodFlags(TerrainCell *cell);
// Each quad's tile-state record indices for geo levels 3 to 6 (the caller sets
// CELL_TILE_REFS_SET).
void SetCellTileStateRefs(TerrainCell *cell, int32_t regionX, int32_t regionZ, int32_t cellColumn,
                          int32_t cellRow);
