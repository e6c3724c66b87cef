// Geo textures: the six geo libraries, the block windows around the eye and the slots their
// blocks own, the tile-state grids, the tile-image caches of the drivers other than Direct3D,
// and the loading of one tile in the game thread or through the loader thread.
#include "world/geotex.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/imagelib.h"
#include "gfx/palette.h"
#include "gfx/texslot.h"
#include "gfx/viewparams.h"
#include "render/scene.h"
#include "world/regionname.h"
#include "world/sceneworld.h"
#include "world/world.h"
#include "world/worldtexlists.h"

// Keeps the terrain tiles around the eye in texture slots, one square window of blocks for a
// detail level, 16 tiles to a block. UpdateGeoTextureLists notices when the eye enters another
// block and rebuilds that level's window; blocks that stay keep their slots, entering blocks take
// the freed ones and are filled from a cache or from disk. RequestGeoTexture covers tiles that
// were not preloaded, and LoadGeoTexJob finishes such a load for the loader thread. The shared
// state is GeoTex: tile flags are atomic words, windows and slots change under GeoTexMutex, and a
// slot's generation number tells a late load that its slot has moved on. AllocGeoMemory has to run
// before the rest.
GeoTexStateRec GeoTex;
// Raised by one for a tile image that loads and is kept, cache fills included. It is atomic
// because the loader thread and the game thread both add to it.
std::atomic<int32_t> geoLoadsThisFrame{0};

// Recursive because RebuildGeoTexWindow holds it while it loads tiles, and a load that registers
// its tile takes it again on the same thread. Where both locks are needed, this one is taken first
// and TexSlotMutex inside it; the opposite order could deadlock.
std::recursive_mutex &GeoTexMutex(void)
{
    static std::recursive_mutex m;
    return m;
}

// ---- Tile state -----------------------------------------------------------------------------

static uint32_t AtomicLoad(const uint32_t &word, std::memory_order order = std::memory_order_acquire)
{
    // atomic_ref needs a non-const object, so the const is cast away; the load itself writes
    // nothing.
    return std::atomic_ref<uint32_t>(const_cast<uint32_t &>(word)).load(order);
}
// The release default pairs with the acquire default of AtomicLoad: whoever sees new flags also
// sees the ids stored before them.
static void AtomicStore(uint32_t &word, uint32_t value, std::memory_order order = std::memory_order_release)
{
    std::atomic_ref<uint32_t>(word).store(value, order);
}

// Gives null for an index out of range and also for a level whose library could not be allocated,
// so callers need only this one test.
ImageLib *GeoTexLibrary(int32_t levelIndex)
{
    if (levelIndex < 0 || levelIndex >= GEO_LEVEL_COUNT) return nullptr;
    return WorldTexLibs[TEXLIB_GEO0 + levelIndex];
}

// The grid covers the globe by wrapping: tiles that lie a whole grid side apart share one record.
// A window must therefore never be wider than the grid, or two visible tiles would overwrite each
// other's state.
GeoTileState *GeoTileStateOf(int32_t tileX, int32_t tileZ, int32_t levelIndex)
{
    if (levelIndex < 0 || levelIndex >= GEO_LEVEL_COUNT || !GeoTex.tileStates[levelIndex]) return nullptr;
    const int32_t side = GeoTileStateSide(GEO_FIRST_LEVEL + levelIndex);
    // The second modulo brings negative numbers into range: with a side of 20, -1 gives -1 + 20 =
    // 19, and 25 gives 5.
    auto wrap = [side](int32_t v) { return ((v % side) + side) % side; };
    return &GeoTex.tileStates[levelIndex][wrap(tileZ) * side + wrap(tileX)];
}

// A missing record reads as 0, that is neither loaded nor requested.
uint32_t GeoTileFlags(const GeoTileState *state) { return state ? AtomicLoad(state->flags) : 0; }

// Replaces the whole state of a tile. The ids are stored first with relaxed order and the flags
// last with release, so a reader that finds the loaded bit also finds the matching ids.
void SetGeoTileState(int32_t tileX, int32_t tileZ, int32_t levelIndex, int32_t loaded, int32_t library,
                     int32_t texture, int32_t stale)
{
    GeoTileState *s = GeoTileStateOf(tileX, tileZ, levelIndex);
    if (!s) return;
    uint32_t flags = AtomicLoad(s->flags);
    if (loaded) {
        flags |= GEO_TILE_LOADED;
        AtomicStore(s->library, (uint32_t)library, std::memory_order_relaxed);
        AtomicStore(s->texture, (uint32_t)texture, std::memory_order_relaxed);
    } else {
        flags &= ~GEO_TILE_LOADED;
        AtomicStore(s->library, 0, std::memory_order_relaxed);
        AtomicStore(s->texture, 0, std::memory_order_relaxed);
    }
    // Dropping the requested bit also cancels a load still under way: GeoTexLoadImage discards a
    // loader result whose tile is no longer marked as requested.
    flags &= ~(GEO_TILE_REQUESTED | GEO_TILE_STALE | GEO_TILE_HAS_IDS);
    if (stale) flags |= GEO_TILE_STALE;
    if (library || texture) flags |= GEO_TILE_HAS_IDS;
    AtomicStore(s->flags, flags);
}

// ---- Slots: descriptor, Glide directory entry and pixel ownership together ------------------

// Puts an image into a library descriptor. owns: the slot frees the pixels when it lets them
// go; otherwise they belong to a cache entry. The slot's earlier pixels are freed when it
// owned them.
static void GeoSlotPut(int32_t levelIndex, int32_t texture, const G2dBitmap *image, bool owns)
{
    ImageLib *lib = GeoTexLibrary(levelIndex);
    if (!lib || texture < 0 || texture >= GEO_LIB_TEXTURES) return;
    G2dBitmap &d = lib->entries[texture];
    uint8_t &own = GeoTex.ownsPixels[levelIndex][texture];
    // Putting the same pixels back must not free them, hence the pointer comparison; an empty
    // image frees whatever the slot owned.
    if (own && d.pixels && (!image || d.pixels != image->pixels)) MemFree(d.pixels);
    if (image)
        G2dBitmapCopy(&d, image);
    else
        G2dBitmapClear(&d);
    // A slot without pixels is never marked as an owner, so the flag alone can decide later
    // whether there is something to free.
    own = (owns && d.pixels) ? 1 : 0;
    // The Glide entry repeats the descriptor's pixel pointer and has to change with it, or it
    // would go on pointing at freed pixels. Only the first four levels have such entries.
    if (levelIndex < 4)
        GeoTex.glideEntries[levelIndex][texture] = GlideTexDirEntry{d.width, d.format, 0, d.pixels, d.height};
}

// Returns 0 for success, as the callers expect, and 1 when the driver has no registering function.
// The slot tables are locked for the length of the driver's call.
static int GeoRegister(int32_t library, int32_t texture, int32_t mode, G2dBitmap *image, const uint8_t *palette)
{
    if (!g_driverVect.RegisterTexture) return 1;
    std::lock_guard<std::recursive_mutex> hold(TexSlotMutex());
    return g_driverVect.RegisterTexture(library, texture, mode, image, palette);
}

// ---- Memory -----------------------------------------------------------------------------------

int AllocGeoMemory(void)
{
    // The choice between cache and no cache is made here once, so the current driver must be known
    // before this call.
    GeoTex.cacheOn = g_driverSwitch.currentDriver != DRIVER_D3D;
    // While this count is not 0, FetchGeoTexture preloads the whole window instead of just the
    // blocks near the eye. StartGeoTextureCaches counts it down.
    RegionWindowRefresh.countdown = 2;
    GeoTex.levelsInUse = GEO_LEVELS_IN_USE;
    GeoTex.lowestLevel = GeoTexLowestLevel < 0 ? 0 : GeoTexLowestLevel;
    GeoTex.lowestDrawnLevel = GeoTex.lowestLevel;
    GeoTex.highestCreated = -1;
    GeoTex.requestsOn = 0;
    GeoTex.cachesStarted = 0;
    GeoTex.levelBias = 0;
    for (int i = 0; i < GEO_LEVEL_COUNT; i++) {
        // -1 stands for no block yet, so that the first update sees a change of block and builds
        // the window.
        GeoTex.lastBlockX[i] = GeoTex.lastBlockZ[i] = -1;
        GeoTex.loadedCount[i] = 0;
    }
    // Ownership flags, and the descriptors below, are wiped without freeing any pixels. Before a
    // second call FreeGeoMemory must have released them, or they are lost.
    std::memset(GeoTex.ownsPixels, 0, sizeof GeoTex.ownsPixels);
    std::memset(GeoTex.glideEntries, 0, sizeof GeoTex.glideEntries);

    // The block is sized by hand: the library's header up to its entries, then one descriptor for
    // each of the GEO_LIB_TEXTURES textures.
    const size_t libBytes = offsetof(ImageLib, entries) + sizeof(G2dBitmap) * (size_t)GEO_LIB_TEXTURES;
    for (int i = 0; i < GEO_LEVEL_COUNT; i++) {
        ImageLib *&lib = WorldTexLibs[TEXLIB_GEO0 + i];
        if (!lib) lib = static_cast<ImageLib *>(MemAlloc(libBytes));
        if (!lib) {
            SimLog(LOG_MODULE, "Insufficient memory for textureLibGeo%i\n", i);
            // A level without a library is left out rather than ending the setup; GeoTexLibrary
            // then gives null for it and its window is not built.
            continue;
        }
        std::memset(static_cast<void *>(lib), 0, libBytes);
        lib->count = GEO_LIB_TEXTURES;
        lib->ready = 1;
        if (i < 4) {
            GeoTex.glideDirs[i] = GlideTexDirectory{GLIDE_DIR_LIST, GEO_LIB_TEXTURES, GeoTex.glideEntries[i]};
            GlideTexDirectorySet(TEXLIB_GEO0 + i, &GeoTex.glideDirs[i]);
        }
    }
    if (GeoTex.cacheOn) {
        for (int i = 0; i < GEO_LEVEL_COUNT; i++) {
            if (!GeoTex.caches[i]) GeoTex.caches[i] = static_cast<GeoTexCache *>(MemAlloc(sizeof(GeoTexCache)));
            if (!GeoTex.caches[i]) {
                SimLog(LOG_IMAGE, "Insufficient memory for geoTextureCache%i\n", i);
                continue;
            }
            std::memset(static_cast<void *>(GeoTex.caches[i]), 0, sizeof(GeoTexCache));
            GeoTex.caches[i]->count = GEO_CACHE_SIDE * GEO_CACHE_SIDE;
            GeoTex.caches[i]->side = GEO_CACHE_SIDE;
            SimLog(LOG_MODULE, "AllocGeoTextureCache(LOD%i)\n", i);
        }
    }
    int result = 0;
    for (int i = 0; i < GEO_LEVEL_COUNT; i++) {
        const int32_t side = GeoTileStateSide(GEO_FIRST_LEVEL + i);
        const size_t bytes = sizeof(GeoTileState) * (size_t)side * (size_t)side;
        if (!GeoTex.tileStates[i]) GeoTex.tileStates[i] = static_cast<GeoTileState *>(MemAlloc(bytes));
        if (GeoTex.tileStates[i]) std::memset(GeoTex.tileStates[i], 0, bytes);
        result = GeoTex.tileStates[i] ? 0 : 1;
    }
    return result;
}

// Frees the images the entries own but not the cache block, which the caller frees afterwards.
static void FreeGeoTextureCache(GeoTexCache *cache)
{
    for (GeoTexCacheEntry &e : cache->entries) {
        if (!e.image.pixels) continue;
        SimLog(LOG_TEXFREE, "freeing: 0x%08x\n", (unsigned)(uintptr_t)e.image.pixels);
        MemFreeAndNull(&e.image.pixels);
    }
}

void FreeGeoMemory(void)
{
    SimLog(LOG_STARTSTOP, "FreeGeoMemory()\n");
    // Held to the end, so that a loader result cannot be put into a slot while the slots are being
    // emptied.
    std::lock_guard<std::recursive_mutex> hold(GeoTexMutex());
    for (int i = GEO_LEVEL_COUNT - 1; i >= 0; i--) MemFreeAndNull(&GeoTex.tileStates[i]);
    // Streamed tiles' pixels belong to their slots; the libraries' blocks go with the others.
    for (int i = 0; i < GEO_LEVEL_COUNT; i++) {
        // The directory is withdrawn before the pixels its entries point to are freed.
        if (i < 4) GlideTexDirectorySet(TEXLIB_GEO0 + i, nullptr);
        // Slots that own nothing are passed over: their pixels belong to a cache entry and are
        // freed with the cache below. A buffer has one owner at a time, which keeps it from being
        // freed twice.
        for (int t = 0; t < GEO_LIB_TEXTURES; t++)
            if (GeoTex.ownsPixels[i][t]) GeoSlotPut(i, t, nullptr, false);
    }
    if (GeoTex.cacheOn) {
        for (int i = GEO_LEVEL_COUNT - 1; i >= 0; i--) {
            if (!GeoTex.caches[i]) continue;
            SimLog(LOG_MEMFREE, "FreeGeoTextureCache(LOD%i)\n", i);
            FreeGeoTextureCache(GeoTex.caches[i]);
            MemFreeAndNull(&GeoTex.caches[i]);
        }
    }
    // With a count of 0 the next rebuild finds no old blocks to keep, so it cannot reuse slots
    // whose pixels are gone.
    for (int i = 0; i < GEO_LEVEL_COUNT; i++) GeoTex.windowCount[i] = 0;
}

void GeoWindowListsClear(void)
{
    std::memset(GeoTex.windows, 0, sizeof GeoTex.windows);
    for (int i = 0; i < GEO_LEVEL_COUNT; i++) GeoTex.windowCount[i] = 0;
}

// Takes an array of five sides, the fifth serving any higher level too, or null for 3 everywhere.
// Values are held to 1 to 9, the range RebuildGeoTexWindow accepts.
void GeoTileBlockSidesSet(const int32_t *sides)
{
    for (int i = 0; i < GEO_LEVEL_COUNT; i++) {
        int32_t s = sides ? sides[i < 5 ? i : 4] : 3;
        if (s < 1) s = 1;
        if (s > 9) s = 9;
        // Level index 3's tile-state grid is 20 tiles, 5 blocks, a side: a wider window would
        // map two of its tiles onto one record.
        if (i == 3 && s > 5) s = 5;
        GeoTex.sides[i] = s;
    }
}

// ---- Windows ----------------------------------------------------------------------------------

int UpdateGeoTextureLists(void)
{
    if (!g_sceneState.active) return 1;
    GeoTex.eyeColumnX = g_viewParams.eyeColumnX;
    GeoTex.eyeColumnZ = g_viewParams.eyeColumnZ;
    for (int32_t i = 0; i <= 3; i++) UpdateGeoTexLevel(i, GEO_FIRST_LEVEL + i);
    if (!g_simConfig.simNoGeoTexture) GeoTex.requestsOn = 1;
    // Drawing must not start at a level that has no object list, so the lowest level comes down to
    // the highest one created. If none was created both become -1, which still lets level index 0
    // through on the next update.
    if (GeoTex.lowestLevel > GeoTex.highestCreated) {
        GeoTex.lowestLevel = GeoTex.lowestDrawnLevel = GeoTex.highestCreated;
    } else {
        GeoTex.lowestDrawnLevel = GeoTex.lowestLevel;
    }
    return 0;
}

int UpdateGeoTexLevel(int32_t levelIndex, int32_t level)
{
    if (levelIndex < GeoTex.lowestLevel || levelIndex > GeoTex.levelsInUse) return 0;
    const int32_t bx = GeoBlockIndex(g_viewParams.eyeGlobalX, level);
    const int32_t bz = GeoBlockIndex(g_viewParams.eyeGlobalZ, level);
    // The usual way out: nothing needs doing until the eye crosses into another block of this
    // level.
    if (bx == GeoTex.lastBlockX[levelIndex] && bz == GeoTex.lastBlockZ[levelIndex]) return 0;
    const int32_t lib = TEXLIB_GEO0 + levelIndex;
    // The object list is made on first use. On failure the function returns before the block is
    // noted, so the next update tries again.
    if (!WorldTexObjLists[lib]) {
        SimLog(LOG_TEXCREATE, "\nCreateTextureObjList(GEO %i)\n", levelIndex);
        if (CreateTextureObjList(0, lib, WorldTexLibs[lib], &WorldTexObjLists[lib], TerrainPalette.rgb)) return 1;
        if (GeoTex.highestCreated < levelIndex) GeoTex.highestCreated = levelIndex;
    }
    GeoTex.lastBlockX[levelIndex] = bx;
    GeoTex.lastBlockZ[levelIndex] = bz;
    const int32_t side = GeoTex.sides[levelIndex] ? GeoTex.sides[levelIndex] : 3;
    // The third argument is how many blocks from the eye are preloaded once the start-up count has
    // run out: a side of 5 gives 1, the 3 by 3 blocks around the eye; a side of 3 gives 0, the
    // eye's own block; a side of 1 gives -1, no preloading at all.
    RebuildGeoTexWindow(levelIndex, level, side / 2 - 1, side, bx, bz);
    return 0;
}

// Modulo that stays non-negative: Wrap(-1, 360) is 359.
static int32_t Wrap(int32_t v, int32_t n) { return ((v % n) + n) % n; }

// Builds the new window beside the old one, carries over the blocks found in both, and gives the
// slots of the blocks that left to those that entered. When a window of side 3 moves one block
// sideways, 6 blocks stay untouched and 3 are fetched.
void RebuildGeoTexWindow(int32_t levelIndex, int32_t level, int32_t half, int32_t side, int32_t bx, int32_t bz)
{
    (void)level;
    if (!GeoTexLibrary(levelIndex) || side < 1 || side > 9) return;
    std::lock_guard<std::recursive_mutex> hold(GeoTexMutex());
    GeoTex.windowStamp++;
    GeoWindowEntry *old = GeoTex.windows[levelIndex];
    const int32_t oldCount = GeoTex.windowCount[levelIndex];
    GeoWindowEntry next[GEO_WINDOW_ENTRIES] = {};
    uint8_t used[GEO_WINDOW_ENTRIES] = {};
    // During the rebuild bit 0 of an old entry means that its block stays; it starts cleared and
    // is set again when the block is found in the new window.
    for (int32_t k = 0; k < oldCount; k++) old[k].flags &= ~1u;

    // Blocks run through 360 degrees in x but 180 in z, hence half as many.
    const int32_t aroundX = GeoBlocksAroundX(levelIndex), aroundZ = aroundX / 2;
    for (int32_t r = 0; r < side; r++) {
        for (int32_t c = 0; c < side; c++) {
            GeoWindowEntry &e = next[r * side + c];
            e.blockX = Wrap(bx - side / 2 + c, aroundX);
            e.blockZ = Wrap(bz - side / 2 + r, aroundZ);
            e.dx = (uint32_t)std::abs(e.blockX - bx);
            e.dz = (uint32_t)std::abs(e.blockZ - bz);
            for (int32_t k = 0; k < oldCount; k++) {
                if (old[k].blockX != e.blockX || old[k].blockZ != e.blockZ) continue;
                // Set before the copy, so the new entry carries the bit too and the fetching loop
                // below passes it over.
                old[k].flags |= 1u;
                e = old[k];
                // Reserves the slot, so that an entering block cannot be given one whose tiles are
                // still shown.
                used[old[k].slot] = 1;
                break;
            }
        }
    }
    // A block that left: its tiles are not loaded; one whose load is still pending is stale,
    // so that the load lands nowhere and a later request reloads it.
    for (int32_t k = 0; k < oldCount; k++) {
        if (old[k].flags & 1u) continue;
        for (int32_t t = 0; t < GEO_BLOCK_TILES; t++) {
            // The low two bits of t are the column and the next two the row: t = 6 is column 2,
            // row 1 of the block. FetchGeoTexture uses the same numbering.
            const int32_t tx = old[k].blockX * 4 + (t & 3), tz = old[k].blockZ * 4 + (t >> 2);
            const bool pending = GeoTileFlags(GeoTileStateOf(tx, tz, levelIndex)) & GEO_TILE_REQUESTED;
            SetGeoTileState(tx, tz, levelIndex, 0, 0, 0, pending ? 1 : 0);
        }
    }
    // Fetching has to come after the departed tiles were reset. The state grid wraps, so an
    // entering block can share its records with one that just left; the other order would wipe the
    // state of the tiles just loaded.
    for (int32_t k = 0; k < side * side; k++) {
        if (next[k].flags & 1u) continue;
        // Takes the lowest free slot. There is always one, since the window has as many slots as
        // blocks and this block has none yet.
        int32_t slot = 0;
        while (slot < side * side && used[slot]) slot++;
        FetchGeoTextureBlock(levelIndex, &next[k], slot, half);
        used[slot] = 1;
    }
    // Copies the full array, so that entries beyond a window that became smaller are zeroed.
    std::memcpy(old, next, sizeof next);
    GeoTex.windowCount[levelIndex] = side * side;
}

// Loads or takes from the cache the 16 tiles of a block into its slot.
static int FetchGeoTexture(GeoTexCache *cache, GeoWindowEntry *entry, int32_t slot, int32_t levelIndex,
                           int32_t level, int32_t half)
{
    const int32_t library = TEXLIB_GEO0 + levelIndex;
    ImageLib *lib = GeoTexLibrary(levelIndex);
    if (!lib) return 1;
    if (GeoTex.cacheOn && !cache) {
        SimLog(LOG_TEXCREATE, "WARNING: No geoTextureCache(lod= %i)\n", levelIndex);
        return 1;
    }
    const int32_t n = GeoTilesPerSide(level), regionDiv = n / 2 > 0 ? n / 2 : 1;
    for (int32_t t = 0; t < GEO_BLOCK_TILES; t++) {
        const int32_t tx = entry->blockX * 4 + (t & 3), tz = entry->blockZ * 4 + (t >> 2);
        // A texture number holds slot and tile together: slot 2, tile 6 is texture 38, and 38 / 16
        // gives slot 2 again. The loading code relies on this to find the slot's generation.
        const int32_t tex = slot * 16 + t;
        // Emptied first, so that a tile that is neither cached nor loaded does not leave the
        // former block's image in the slot.
        GeoSlotPut(levelIndex, tex, nullptr, false);
        if (cache) {
            GeoTexCacheEntry *found = nullptr;
            for (GeoTexCacheEntry &c : cache->entries)
                if ((c.flags & 1u) && c.tileX == tx && c.tileZ == tz) {
                    found = &c;
                    break;
                }
            if (found) {
                // Passed as not owned: the cache entry keeps the pixels and the slot merely shows
                // them.
                GeoSlotPut(levelIndex, tex, &found->image, false);
                GeoRegister(library, tex, 0, &lib->entries[tex], GeoTexPalette());
                if (!found->image.pixels)
                    SimLog(LOG_MODULE, "WARNING: Fetching NULL data from cache! (lib= %i  tex= %i)\n", library, tex);
                SetGeoTileState(tx, tz, levelIndex, 1, library, tex, 0);
                continue;
            }
        }
        // Without preloading a tile that is not cached stays empty until RequestGeoTexture asks
        // for it.
        if (!g_simConfig.simGeoPreload) continue;
        // After the start-up count has reached 0, only blocks near the eye are loaded here; the
        // outer ones wait until they are requested.
        if (RegionWindowRefresh.countdown == 0 && ((int32_t)entry->dx > half || (int32_t)entry->dz > half)) continue;

        GeoTexCacheEntry *target = nullptr;
        if (cache) {
            // Takes the first unused entry or, when the cache is full, the one farthest from the
            // wanted tile, counted as columns plus rows. Starting at -1 lets the first entry
            // qualify even at distance 0.
            int32_t far = -1;
            for (GeoTexCacheEntry &c : cache->entries) {
                if (!(c.flags & 1u)) {
                    target = &c;
                    break;
                }
                const int32_t d = std::abs(c.tileX - tx) + std::abs(c.tileZ - tz);
                if (d > far) {
                    far = d;
                    target = &c;
                }
            }
            if (target && target->image.pixels) {
                // A slot that still shows the evicted tile keeps its pixels as its own.
                bool kept = false;
                for (int32_t i = 0; i < GEO_LIB_TEXTURES && !kept; i++)
                    if (lib->entries[i].pixels == target->image.pixels) {
                        // Ownership passes from the cache to the slot, which will free the pixels
                        // when it gets another image. Freeing them here would leave the slot
                        // pointing at freed memory.
                        GeoTex.ownsPixels[levelIndex][i] = 1;
                        kept = true;
                    }
                if (!kept) MemFree(target->image.pixels);
            }
            if (target) {
                // Emptied before loading, so that a failed load leaves an unused entry and not one
                // that still claims the old tile.
                G2dBitmapClear(&target->image);
                target->flags = 0;
            }
        }
        G2dBitmap local = {};
        G2dBitmap *into = target ? &target->image : &local;
        // On Direct3D without a cache the load itself fills the slot, registers the tile and sets
        // its state. In the other cases this is done below, after the load.
        const bool loaderRegisters = !GeoTex.cacheOn && g_driverSwitch.currentDriver == DRIVER_D3D;
        if (LoadGeoTexture(0, into, tx, tz, levelIndex, library, tex, GeoTexPalette(), loaderRegisters ? 1 : 0,
                           loaderRegisters ? 1 : 0, GeoTex.slotGeneration[levelIndex][slot]) != 0) {
            if (target) target->flags &= ~1u;
            continue;
        }
        SimLog(LOG_TEXCREATE, "LOADED NEW GEO TEXTURE: xRegn= %x  zRegn= %x  xLocTile= %i  zLocTile= %i\n",
               (unsigned)(tx / regionDiv), (unsigned)(tz / regionDiv), (int)(tx % n), (int)(tz % n));
        if (target) {
            target->flags = 1u;
            target->tileX = tx;
            target->tileZ = tz;
        }
        if (!loaderRegisters) {
            // The cache keeps its pixels; a tile loaded without a cache belongs to its slot.
            GeoSlotPut(levelIndex, tex, into, target == nullptr);
            if (GeoRegister(library, tex, 0, &lib->entries[tex], GeoTexPalette()) == 0)
                SimLog(LOG_TEXCREATE, "  Successfully REGISTERED new geo texture\n");
            SetGeoTileState(tx, tz, levelIndex, 1, library, tex, 0);
        }
    }
    return 0;
}

// Moves a slot to another block. RebuildGeoTexWindow calls it with GeoTexMutex held, which the
// owner check in GeoTexLoadImage needs: the generation must not change between that check and the
// landing of the tile.
void FetchGeoTextureBlock(int32_t levelIndex, GeoWindowEntry *entry, int32_t slot, int32_t half)
{
    // Loads still pending for the slot's former block now land nowhere.
    std::atomic_ref<uint32_t>(GeoTex.slotGeneration[levelIndex][slot]).fetch_add(1, std::memory_order_acq_rel);
    FetchGeoTexture(GeoTex.cacheOn ? GeoTex.caches[levelIndex] : nullptr, entry, slot, levelIndex,
                    GEO_FIRST_LEVEL + levelIndex, half);
    for (uint32_t &w : entry->tileWords) w = 1;
    entry->slot = (uint32_t)slot;
    // Set whether or not the tiles loaded: the block holds its slot from now on, and missing tiles
    // can still be requested one by one.
    entry->flags |= 1u;
}

// ---- Caches -----------------------------------------------------------------------------------

void StartGeoTextureCaches(void)
{
    if (GeoTex.cacheOn && !GeoTex.cachesStarted) {
        // The filling happens once after AllocGeoMemory; later calls only count down.
        GeoTex.cachesStarted = 1;
        // Starts as a failure, so that the level bias is also set when the lowest level is above 2
        // and no cache gets filled.
        int ret = 1;
        for (int32_t i = 0; i <= 2; i++) {
            if (i < GeoTex.lowestLevel) continue;
            ret = InitGeoTextureCache(GeoTex.caches[i], g_viewParams.eyeGlobalX, g_viewParams.eyeGlobalZ,
                                      GEO_CACHE_SIDE, i, GEO_FIRST_LEVEL + i);
            SimLog(LOG_TEXCREATE, "InitGeoTextureCache(%i), ret = %i\n", i, ret);
        }
        if (ret != 0) GeoTex.levelBias = 2;
    }
    // Counted on every call, with or without a cache: from 2, the second call ends the preloading
    // of whole windows.
    if (RegionWindowRefresh.countdown) RegionWindowRefresh.countdown--;
}

// Fills the cache with a square of tiles around a position. Returns 0 as soon as one tile could be
// loaded, since files may be missing for parts of the square.
int InitGeoTextureCache(GeoTexCache *cache, int32_t x, int32_t z, int32_t side, int32_t levelIndex, int32_t level)
{
    if (!cache) return 1;
    if (!GeoTex.cacheOn) {
        SimLog(LOG_MODULE, "Not using cache - nothing loaded\n");
        return 1;
    }
    if (g_switchFlags.geoCacheLimit4 && side > 4) side = 4;
    if (side > GEO_CACHE_SIDE) side = GEO_CACHE_SIDE;
    const int32_t aroundX = GeoTilesPerSide(level) * 360;
    const int32_t tx = GeoTileIndex(x, level), tz = GeoTileIndex(z, level);
    // Columns wrap around the globe but rows do not. With side 4 and the eye in tile column 1,
    // col0 is -1 and becomes aroundX - 1, so the columns are aroundX - 1, 0, 1 and 2; a negative
    // first row is moved up to 0.
    int32_t row0 = tz - side / 2, col0 = tx - side / 2;
    if (row0 < 0) row0 = 0;
    if (col0 < 0) col0 += aroundX;
    int loadedAny = 0, k = 0;
    for (int32_t r = 0; r < side; r++) {
        for (int32_t c = 0; c < side; c++, k++) {
            GeoTexCacheEntry &e = cache->entries[k];
            if (e.image.pixels) MemFree(e.image.pixels);
            G2dBitmapClear(&e.image);
            const int32_t cx = (col0 + c) % aroundX, cz = row0 + r;
            // Texture -1 marks a plain cache fill: nothing is registered and no tile state
            // changes, because the tile is in no slot yet.
            if (LoadGeoTexture(0, &e.image, cx, cz, levelIndex, TEXLIB_GEO0 + levelIndex, -1, GeoTexPalette(), 0,
                               0, 0) == 0) {
                e.flags = 1u;
                e.tileX = cx;
                e.tileZ = cz;
                loadedAny = 1;
            } else {
                e.flags &= ~1u;
            }
        }
    }
    return loadedAny ? 0 : 1;
}

// ---- Loading ----------------------------------------------------------------------------------

void GeoTexTilePath(char *buffer, size_t size, int32_t tileX, int32_t tileZ, int32_t levelIndex)
{
    const int32_t n = GeoTilesPerSide(GeoLevelOfIndex(levelIndex));
    // Level 8 has one tile per degree: its regions are counted by the tile.
    const int32_t regionDiv = n / 2 > 0 ? n / 2 : 1;
    char rel[REGION_PATH_BYTES];
    // The region is counted in half-degree steps but the local tile over a whole degree: with n =
    // 8, tile 13 lies in region 13 / 4 = 3 as local tile 13 % 8 = 5.
    MakeGeoTexPath(rel, sizeof rel, tileX / regionDiv, tileZ / regionDiv, levelIndex, tileX % n, tileZ % n);
    snprintf(buffer, size, "scenery\\%s.TGA", rel);
}

// The map's palette applies only when the map view is open and its textures are on; otherwise
// tiles use the terrain palette.
const uint8_t *GeoTexPalette(void)
{
    return MapViewFlags.mapView && MapViewFlags.mapTextures ? MapPalette.rgb : TerrainPalette.rgb;
}

void GeoTexLoadDone(void) {}

// Reads a tile; with registerIt, puts it into its slot and registers it. checkOwner: a load
// the loader ran, which lands only while its slot still belongs to its block.
static int GeoTexLoadImage(const char *fileName, G2dBitmap *descriptor, int32_t tileX, int32_t tileZ,
                           int32_t levelIndex, int32_t library, int32_t texture, const uint8_t *palette,
                           int32_t registerIt, int32_t registerMode, bool checkOwner, uint32_t generation)
{
    char path[(size_t)APP_PATH_MAX + (size_t)REGION_PATH_BYTES + 32];
    snprintf(path, sizeof path, "%s%s", AppPathText(), fileName ? fileName : "");
    SimLog(LOG_TEXCREATE, "\nG2dImageLoadTGA(%s)", fileName ? fileName : "");
    G2dBitmap image = {};
    // An image that loads in another format than 8-bit palette counts as failed too, and the PCX
    // file is tried instead.
    int failed = G2dImageLoadTGA(path, &image) != 0 || !image.pixels || image.format != IMG_PAL_8;
    if (failed) {
        if (image.pixels) MemFreeAndNull(&image.pixels);
        G2dBitmapClear(&image);
        char *dot = std::strrchr(path, '.');
        // Overwrites the extension in place. The length test, a dot and three letters, guarantees
        // that the new one with its end mark fits exactly.
        if (dot && std::strlen(dot) == 4) snprintf(dot, 5, ".PCX");
        char relPcx[REGION_PATH_BYTES + 32];
        snprintf(relPcx, sizeof relPcx, "%s", fileName ? fileName : "");
        char *relDot = std::strrchr(relPcx, '.');
        if (relDot && std::strlen(relDot) == 4) snprintf(relDot, 5, ".PCX");
        SimLog(LOG_TEXCREATE, "\nG2dImageLoadPCX(%s)", relPcx);
        // The PCX decoder works in buffers shared by all loads, so the game thread and the loader
        // thread must take turns.
        std::lock_guard<std::mutex> hold(ImageBuffers.lock);
        ImageBuffersAlloc();
        failed = G2dImageLoadPCX(path, &image, IMG_PAL_8, ImageBuffers.fileBuf, ImageBuffers.fileBufSize,
                                 ImageBuffers.decodeBuf, ImageBuffers.decodeBufSize) != 0 ||
                 !image.pixels;
    }
    int result = 0, loaded = 0;
    if (failed) {
        if (image.pixels) MemFreeAndNull(&image.pixels);
        if (!g_simConfig.simNoGeoTexture) SimLog(LOG_TEXCREATE, " - failed\n");
        result = 1;
    } else {
        SimLog(LOG_TEXCREATE, " - allocated: 0x%08x\n", (unsigned)(uintptr_t)image.pixels);
        loaded = 1;
    }
    const int32_t li = levelIndex;
    const int32_t slot = texture / 16;
    if (checkOwner) {
        // The slot's owner and the tile's flags change only under this lock on the main side.
        std::lock_guard<std::recursive_mutex> hold(GeoTexMutex());
        // A generation other than the one noted at the request means that the slot has since been
        // given to another block.
        const bool owned = li >= 0 && li < GEO_LEVEL_COUNT && slot >= 0 && slot < GEO_WINDOW_ENTRIES &&
                           AtomicLoad(GeoTex.slotGeneration[li][slot]) == generation;
        GeoTileState *s = GeoTileStateOf(tileX, tileZ, li);
        uint32_t flags = GeoTileFlags(s);
        // A late result is thrown away and its pixels freed; slot and flags stay as they are, for
        // they may already describe another tile.
        if (!owned || !s || !(flags & GEO_TILE_REQUESTED) || (flags & GEO_TILE_STALE)) {
            if (image.pixels) MemFreeAndNull(&image.pixels);
            return 1;
        }
        if (loaded) {
            // The new image is registered before GeoSlotPut frees the slot's former pixels. The
            // result is the driver's, so it can be a failure although the file was read.
            result = GeoRegister(library, texture, registerMode, &image, palette);
            GeoSlotPut(li, texture, &image, true);
            geoLoadsThisFrame.fetch_add(1);
            std::atomic_ref<int32_t>(GeoTex.loadedCount[li]).fetch_add(1);
        }
        AtomicStore(s->library, loaded ? (uint32_t)library : 0u, std::memory_order_relaxed);
        AtomicStore(s->texture, loaded ? (uint32_t)texture : 0u, std::memory_order_relaxed);
        const uint32_t want = (flags & ~(GEO_TILE_REQUESTED | GEO_TILE_STALE | GEO_TILE_LOADED)) |
                              ((library || texture) ? GEO_TILE_HAS_IDS : 0u) | (loaded ? GEO_TILE_LOADED : 0u);
        // Written only if the flags are still those read above: RequestGeoTexture changes them
        // without taking GeoTexMutex, and a plain store could undo its change.
        std::atomic_ref<uint32_t>(s->flags).compare_exchange_strong(flags, want, std::memory_order_release,
                                                                   std::memory_order_relaxed);
        return result;
    }
    if (loaded) {
        if (registerIt == 1) {
            std::lock_guard<std::recursive_mutex> hold(GeoTexMutex());
            result = GeoRegister(library, texture, registerMode, &image, palette);
            // From here the slot owns the pixels. A caller that also gets the descriptor must not
            // free them, and the callers here simply let theirs go.
            GeoSlotPut(li, texture, &image, true);
            if (descriptor) G2dBitmapCopy(descriptor, &image);
        } else if (descriptor) {
            // Without registering, the caller takes over the pixels, as a cache entry or by
            // putting them into a slot itself.
            G2dBitmapCopy(descriptor, &image);
        } else {
            MemFreeAndNull(&image.pixels);
        }
        geoLoadsThisFrame.fetch_add(1);
        if (li >= 0 && li < GEO_LEVEL_COUNT) std::atomic_ref<int32_t>(GeoTex.loadedCount[li]).fetch_add(1);
    }
    // A cache fill (no texture id) loads into the cache alone: no tile is in a slot yet.
    if (texture >= 0) SetGeoTileState(tileX, tileZ, li, loaded, library, texture, 0);
    return result;
}

// Loads at once in the calling thread. No owner check is made, so the generation passed on is an
// unused 0.
int LoadGeoTexImage(const char *fileName, void *descriptor, int32_t tileX, int32_t tileZ, int32_t levelIndex,
                    int32_t library, int32_t texture, void *palette, int32_t registerIt, int32_t registerMode)
{
    return GeoTexLoadImage(fileName, static_cast<G2dBitmap *>(descriptor), tileX, tileZ, levelIndex, library,
                           texture, static_cast<const uint8_t *>(palette), registerIt, registerMode, false, 0);
}

// The loader's side of a posted request. The generation is the one noted when the request was
// made, while the palette is the one in force when the job runs.
int LoadGeoTexJob(const char *fileName, int32_t tileX, int32_t tileZ, int32_t levelIndex, int32_t library,
                  int32_t texture, uint32_t generation)
{
    G2dBitmap local = {};
    return GeoTexLoadImage(fileName, &local, tileX, tileZ, levelIndex, library, texture, GeoTexPalette(), 1, 1,
                           true, generation);
}

// With async 1, a loader and streaming on, the load is posted and the result tells whether the
// post was accepted, not whether the tile loaded. Otherwise the file is read here, with a logged
// warning if async is 0 although streaming could have served it. The generation matters to posted
// loads alone.
int LoadGeoTexture(int32_t async, G2dBitmap *descriptor, int32_t tileX, int32_t tileZ, int32_t levelIndex,
                   int32_t library, int32_t texture, const uint8_t *palette, int32_t registerIt,
                   int32_t registerMode, uint32_t generation)
{
    char path[REGION_PATH_BYTES + 32];
    GeoTexTilePath(path, sizeof path, tileX, tileZ, levelIndex);
    // Leaves before the tile's state is touched, so a requested bit is still set and the caller
    // has to clear it.
    if (g_simConfig.simNoGeoTexture) return 1;
    const bool loader = SimTcpControl != nullptr, asyncOn = SceneryStreamingOn[SCENERY_ASYNC_ON] != 0;
    if (loader && asyncOn && async == 1)
        return TcpLoadGeoTexAsync(SimTcpControl, path, tileX, tileZ, levelIndex, library, texture, generation);
    const bool warn = loader && asyncOn && async == 0;
    if (warn) {
        DebugErrorCount();
        SimLog(LOG_IMAGE, "WARNING - LOADING GEOTEX IN GAME THREAD: %s\n", path);
    }
    const int r = GeoTexLoadImage(path, descriptor, tileX, tileZ, levelIndex, library, texture, palette,
                                  registerIt, registerMode, false, 0);
    if (warn) SimLog(LOG_IMAGE, r == 0 ? "          Load was successful\n" : "          Load failed\n");
    return r;
}

// Returns 0 when the tile is already loaded, was loaded now or has been posted, 1 without a state
// grid and 3 when the library has no slots; other values come from the load.
int RequestGeoTexture(void *, int32_t regionX, int32_t regionZ, int32_t cellColumn, int32_t cellRow,
                      int32_t levelIndex, int32_t quadColumn, int32_t quadRow, int32_t library, int32_t texture)
{
    if (library < 0 || library >= TEX_LIB_COUNT || !TexSlotArrays[library].slots) return 3;
    // A level index outside 0 to 3 uses the last grid, number 4.
    const int32_t gridIndex = levelIndex >= 0 && levelIndex <= 3 ? levelIndex : 4;
    if (!GeoTex.tileStates[gridIndex]) {
        DebugErrorCount();
        return 1;
    }
    const int32_t k = GEO_FIRST_LEVEL + gridIndex;
    // A region is 8 cells wide and a cell 16 quads, while a tile covers 2 to the power k quads.
    // Region 2, cell 3, quad 5 is quad (3 + 16) * 16 + 5 = 309, which for k = 4 lies in tile 19.
    const int32_t qx = (cellColumn + regionX * 8) * 16 + quadColumn, qz = (cellRow + regionZ * 8) * 16 + quadRow;
    const int32_t tx = qx / (1 << k), tz = qz / (1 << k);
    GeoTileState *s = GeoTileStateOf(tx, tz, gridIndex);
    uint32_t flags = GeoTileFlags(s);
    if (flags & GEO_TILE_LOADED) return 0;
    // Set before the load is posted: the loader may finish at once, and it discards a tile that is
    // not marked as requested.
    std::atomic_ref<uint32_t>(s->flags).fetch_or(GEO_TILE_REQUESTED, std::memory_order_acq_rel);
    // Registered like on Direct3D with every driver: with the cache on a tile loaded without
    // registering would own no texture and never show.
    int32_t async = g_simConfig.simUseLoaderThread;
    // The tile's block left the window while a load was pending. The mark has to go or the new
    // load would be discarded as well; the slot's generation is what keeps the old one out.
    if (flags & GEO_TILE_STALE) {
        std::atomic_ref<uint32_t>(s->flags).fetch_and(~GEO_TILE_STALE, std::memory_order_acq_rel);
        std::lock_guard<std::recursive_mutex> hold(TexSlotMutex());
        if (TexSlot *slot = TexSlotGet(library, texture)) slot->reloadPending = 1;
        async = SceneryStreamingOn[SCENERY_ASYNC_ON];
    }
    const int32_t slot = texture / 16;
    // Noted before posting. If the window moves and the slot changes hands meanwhile, the numbers
    // differ and the finished load is dropped.
    const uint32_t generation =
        gridIndex < GEO_LEVEL_COUNT && slot >= 0 && slot < GEO_WINDOW_ENTRIES
            ? AtomicLoad(GeoTex.slotGeneration[gridIndex][slot])
            : 0;
    G2dBitmap local = {};
    const int r = LoadGeoTexture(async, &local, tx, tz, levelIndex, library, texture, GeoTexPalette(), 1, 1,
                                 generation);
    // A post the ring refused: the drawer may ask again on a later frame.
    if (r != 0 && (GeoTileFlags(s) & GEO_TILE_REQUESTED))
        std::atomic_ref<uint32_t>(s->flags).fetch_and(~GEO_TILE_REQUESTED, std::memory_order_acq_rel);
    return r;
}
