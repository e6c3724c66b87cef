// Terrain cells: the record of one 1/16-degree cell of a region mesh, an 84-byte header and
// 17 x 17 post records of 108 bytes. The mesh buffer addresses its cells by byte offset, so
// the record keeps that layout exactly; fields that refer to other tables hold 32-bit indices.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t {
    TERRAIN_QUADS_PER_SIDE = 16,
    TERRAIN_POSTS_PER_SIDE = 17,
    TERRAIN_POSTS = 17 * 17,
    TERRAIN_QUAD_SIZE = 0x40000,      // offset units
    TERRAIN_CELL_UNITS = 0x4000,      // global units a cell is wide and deep
    TERRAIN_HEADER_BYTES = 84,
    TERRAIN_POST_BYTES = 108,
    TERRAIN_ROW_BYTES = 17 * 108,     // one row of post records
    TERRAIN_CELL_BYTES = 84 + 17 * 17 * 108,
};

// `CellFlags`, the u16 at header byte 36.
enum : uint16_t {
    CELL_LOD_FLAGS_SET = 0x4,
    CELL_TILE_REFS_SET = 0x8,
    CELL_PLANES_BUILT = 0x10,   // the cell has terrain: height queries need the planes
    CELL_GEO_BLOCKS_SET = 0x20,
    CELL_GEO_MARKS_MADE = 0x40,
    CELL_REFINED = 0x80,
};

// `LodFlags`, the u32 at post byte 8: the post's part in the level-of-detail mesh.
enum : uint32_t {
    LOD_TEX_ORIENTATION = 0x7,       // orientation of the terrain texture
    LOD_CHILD_BITS = 0xF0,           // 0x10 << k: child k, which needs this post, is present
    LOD_WANTED = 0x100,              // wanted by distance
    LOD_PRESENT = 0x200,             // present in the mesh
    LOD_ALWAYS = 0x400,              // the corners and the centre
    LOD_BORDER = 0x1000,             // on the cell's first or last row or column
    LOD_EVAL_BITS = 0x1FF0,          // what a fresh set-up of the flags clears
    LOD_NEAR_LIGHT = 0x10000,        // near a dynamic light
    LOD_NORMAL_DISPLAY = 0x20000000,
    LOD_GEO_TEXTURE = 0x80000000u,   // the quad has a geo texture
};

// One post and the quad whose south-west corner it is.
struct TerrainPost {
    float loadedHeight;        // 0: as read from the elevation file
    uint32_t texType;          // 4: terrain texture type, an index into the remap table
    uint32_t lodFlags;         // 8: `LodFlags`; bits 0 to 2 orient the terrain texture
    uint8_t level;             // 12: level of the last evaluation
    uint8_t spare13;
    uint16_t postIndex;        // 14
    float plane[2][4];         // 16, 32: a, b, c, d of the quad's two triangles
    float normal[3];           // 48
    float lastShade;           // 60
    float blendAlpha;          // 64
    float prevMeasure;         // 68
    float measure;             // 72
    float morphHeight;         // 76
    float height;              // 80: scaled height
    uint16_t textureIdPlus1;   // 84
    uint16_t libraryId;        // 86
    uint32_t geoTileState[4];  // 88: tile-state record indices of geo levels 3 to 6
    uint32_t editColour;       // 104: the editor's colour of the post: 0 none, else
                               // TERRAIN_POST_COLOUR_SET | blue | green << 8 | red << 16
};
enum : uint32_t { TERRAIN_POST_COLOUR_SET = 0x01000000u };
static_assert(sizeof(TerrainPost) == TERRAIN_POST_BYTES);
static_assert(offsetof(TerrainPost, plane) == 16 && offsetof(TerrainPost, normal) == 48);
static_assert(offsetof(TerrainPost, lodFlags) == 8 && offsetof(TerrainPost, postIndex) == 14);
static_assert(offsetof(TerrainPost, morphHeight) == 76 && offsetof(TerrainPost, height) == 80);
static_assert(offsetof(TerrainPost, geoTileState) == 88);

struct TerrainCell {
    uint32_t nextEvalTime;     // 0: ms
    float lodMeasure;          // 4
    uint32_t quadsX;           // 8: 16 for a full cell
    uint32_t quadsZ;           // 12
    uint32_t quadSizeX;        // 16: offset units
    uint32_t quadSizeZ;        // 20
    uint32_t cellWidth;        // 24: global units
    uint32_t cellDepth;        // 28
    uint32_t rowBytes;         // 32: bytes of one row of post records
    uint16_t cellFlags;        // 36: `CellFlags`
    uint8_t geoStamp;          // 38: geo-window stamp
    uint8_t reevalRequest;     // 39
    uint32_t geoBlockRef[4];   // 40: geo block references of levels 3 to 6
    int16_t lowest;            // 56: lowest post height / 256
    int16_t highest;           // 58: highest post height / 256
    uint32_t degreeColumn;     // 60: column of the cell inside its degree, 0..15
    uint32_t degreeRow;        // 64: row inside its degree
    float watchedCornerDist;   // 68
    uint16_t watchedCorner;    // 72: post index
    uint16_t spare74;
    uint32_t roadList;         // 76: byte offset of the cell's road list in its region's
                               // .ROD image, 0 for none; nothing sets it yet
    uint32_t spare80;
    TerrainPost posts[TERRAIN_POSTS];  // row by row, row 0 south, post 0 west
};
static_assert(sizeof(TerrainCell) == TERRAIN_CELL_BYTES && TERRAIN_CELL_BYTES == 31296);
static_assert(offsetof(TerrainCell, cellFlags) == 36 && offsetof(TerrainCell, lowest) == 56);
static_assert(offsetof(TerrainCell, degreeColumn) == 60 && offsetof(TerrainCell, roadList) == 76);
static_assert(offsetof(TerrainCell, posts) == TERRAIN_HEADER_BYTES);
static_assert(offsetof(TerrainCell, lodMeasure) == 4 && offsetof(TerrainCell, rowBytes) == 32);
static_assert(offsetof(TerrainCell, geoStamp) == 38 && offsetof(TerrainCell, reevalRequest) == 39);
static_assert(offsetof(TerrainCell, geoBlockRef) == 40 && offsetof(TerrainCell, watchedCornerDist) == 68);
static_assert(offsetof(TerrainCell, watchedCorner) == 72);
static_assert(alignof(TerrainCell) == 4, "cells lie at offsets that are multiples of 4");
