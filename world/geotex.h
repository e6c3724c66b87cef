// Geo textures: the ground's image tiles at six levels of detail. Owns the six geo texture
// libraries (GEO0 to GEO5), the window of tile blocks each level keeps around the eye with the
// slots its blocks own, the tile-state grids the drawer reads, the tile-image caches of the
// drivers other than Direct3D, and the loading of one tile (path, thread, TGA then PCX,
// registration, tile state). The entry points start-up, shut-down and the scenery update call
// are declared in world/world.h.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "gfx/g2dimage.h"
#include "gfx/glidetex.h"

struct ImageLib;

enum : int32_t {
    GEO_LEVEL_COUNT = 6,        // level index i: geo level 3 + i, library 4 + i, GEO<i>
    GEO_FIRST_LEVEL = 3,
    GEO_LIB_TEXTURES = 1296,    // 81 block slots of 16 tiles
    GEO_WINDOW_ENTRIES = 81,    // a window of at most 9 x 9 blocks
    GEO_BLOCK_TILES = 16,       // 4 x 4 tiles a block
    GEO_CACHE_SIDE = 32,
    GEO_LEVELS_IN_USE = 3,      // the highest level index the windows keep
};

// Tile-state flags.
enum : uint32_t {
    GEO_TILE_REQUESTED = 0x1,   // a load is pending
    GEO_TILE_HAS_IDS = 0x2,     // the tile has a library and a texture id
    GEO_TILE_LOADED = 0x4,
    GEO_TILE_STALE = 0x8,       // its block left the window while its load was pending
};

// Tiles per degree on a side at geo level k (3..8).
constexpr int32_t GeoTilesPerSide(int32_t level) { return 256 >> level; }
// The tile index around the world of a global coordinate (0x40000 per degree), truncating.
constexpr int32_t GeoTileIndex(int32_t coordinate, int32_t level) { return coordinate / (1024 << level); }
// The tile index inside the coordinate's degree, with the coordinate's sign.
constexpr int32_t GeoLocalTileIndex(int32_t coordinate, int32_t level)
{
    int32_t inside = (coordinate < 0 ? -coordinate : coordinate) & 0x3FFFF;
    return (coordinate < 0 ? -inside : inside) / (1024 << level);
}
// The block index (4 x 4 tiles) at geo level k.
constexpr int32_t GeoBlockIndex(int32_t coordinate, int32_t level) { return GeoTileIndex(coordinate, level + 2); }
// Blocks around the world in x (z has half as many) at level index i.
constexpr int32_t GeoBlocksAroundX(int32_t levelIndex) { return 2880 >> levelIndex; }
// The geo level of a level index as the loader maps it: 0..4 -> 3..7, any other 8.
constexpr int32_t GeoLevelOfIndex(int32_t levelIndex)
{
    return levelIndex >= 0 && levelIndex <= 4 ? GEO_FIRST_LEVEL + levelIndex : 8;
}

// One block of a level's window.
struct GeoWindowEntry {
    uint32_t flags;              // bit 0: the block's slot is assigned
    uint32_t slot;               // 0..80
    uint32_t dx, dz;             // blocks from the window centre when the entry was made
    int32_t blockX, blockZ;
    uint32_t tileWords[GEO_BLOCK_TILES];  // bit 0: (re)assigned and not drawn since
};

// One tile's record. The loader thread and the main thread both reach it: every access goes
// through atomic operations, and the ids are written before the flags that publish them.
struct GeoTileState {
    uint32_t flags;
    uint32_t library;
    uint32_t texture;
};
static_assert(sizeof(GeoTileState) == 12);

struct GeoTexCacheEntry {
    uint32_t flags;              // bit 0 valid
    int32_t tileX, tileZ;
    G2dBitmap image;             // owns its pixels
};
// A cache level: the head, side x side entries, then spare room.
struct GeoTexCache {
    uint32_t count, reserved0, reserved1, side;
    GeoTexCacheEntry entries[GEO_CACHE_SIDE * GEO_CACHE_SIDE];
    uint8_t spare[256];
};

// The module's globals.
struct GeoTexStateRec {
    uint8_t cacheOn;                 // decided at allocation: the driver was not Direct3D
    uint8_t requestsOn;              // set by the first list update unless geo textures are off
    uint8_t cachesStarted;
    int32_t levelsInUse;             // 3
    int32_t lowestLevel;             // the lowest level index
    int32_t lowestDrawnLevel;
    int32_t highestCreated;          // -1 until the first object list exists
    uint32_t windowStamp;            // window rebuilds, compared by the cells
    int32_t lastBlockX[GEO_LEVEL_COUNT], lastBlockZ[GEO_LEVEL_COUNT];
    int32_t levelBias;               // 2 when the cache fill found nothing
    int32_t eyeColumnX, eyeColumnZ;
    int32_t sides[GEO_LEVEL_COUNT];  // window sides in blocks
    int32_t windowCount[GEO_LEVEL_COUNT];
    GeoWindowEntry windows[GEO_LEVEL_COUNT][GEO_WINDOW_ENTRIES];
    GeoTileState *tileStates[GEO_LEVEL_COUNT];  // geo levels 3 to 8
    GeoTexCache *caches[GEO_LEVEL_COUNT];
    // Per block slot, a count raised every time the slot is given to a block: a pending load
    // whose count no longer matches lands nowhere.
    uint32_t slotGeneration[GEO_LEVEL_COUNT][GEO_WINDOW_ENTRIES];
    // Per texture id, 1 when the library descriptor owns its pixels (a streamed tile), 0 when
    // they are a cache entry's or there are none.
    uint8_t ownsPixels[GEO_LEVEL_COUNT][GEO_LIB_TEXTURES];
    int32_t loadedCount[GEO_LEVEL_COUNT];  // tiles loaded by either thread (atomic counts)
    // Glide reads GEO0 to GEO3 from these directories, kept in step with the descriptors.
    GlideTexDirEntry glideEntries[4][GEO_LIB_TEXTURES];
    GlideTexDirectory glideDirs[4];
};
extern GeoTexStateRec GeoTex;
// Tiles loaded in this frame, by either thread; the drawer's budget reads it.
extern std::atomic<int32_t> geoLoadsThisFrame;
// Held by the window rebuild and by a finished load while it checks and fills its slot.
std::recursive_mutex &GeoTexMutex(void);

// The library of a level index (null when absent).
ImageLib *GeoTexLibrary(int32_t levelIndex);
// The tile-state record of tile (x, z) at a level index, null without its grid.
GeoTileState *GeoTileStateOf(int32_t tileX, int32_t tileZ, int32_t levelIndex);
uint32_t GeoTileFlags(const GeoTileState *state);

int32_t UpdateGeoTexLevelLists(void);
void RebuildGeoTexWindow(int32_t levelIndex, int32_t level, int32_t half, int32_t side, int32_t blockX,
                         int32_t blockZ);
void FetchGeoTextureBlock(int32_t levelIndex, GeoWindowEntry *entry, int32_t slot, int32_t half);
// StartGeoTextureCaches is declared in world/sceneworld.h.
int InitGeoTextureCache(GeoTexCache *cache, int32_t x, int32_t z, int32_t side, int32_t levelIndex,
                        int32_t level);
void SetGeoTileState(int32_t tileX, int32_t tileZ, int32_t levelIndex, int32_t loaded, int32_t library,
                     int32_t texture, int32_t stale);

// The tile's path relative to the application folder, "scenery\...\GEOnn_mm.TGA".
void GeoTexTilePath(char *buffer, size_t size, int32_t tileX, int32_t tileZ, int32_t levelIndex);
// The palette tiles are registered with: the map palette while the map view shows map images.
const uint8_t *GeoTexPalette(void);
// 0 loaded or posted, non-zero failed. generation: the block slot's count at request time.
int LoadGeoTexture(int32_t async, G2dBitmap *descriptor, int32_t tileX, int32_t tileZ, int32_t levelIndex,
                   int32_t library, int32_t texture, const uint8_t *palette, int32_t registerIt,
                   int32_t registerMode, uint32_t generation);
void GeoTexLoadDone(void);
