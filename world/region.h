// Scenery regions: the region table and its retired twin, the loading of one half-degree
// region's files into a table slot (directly or through the loader thread), the build of its
// 8 x 8 terrain cells from the elevation file, and the release of every buffer a region
// owns. Owns both tables and the load-failure count.
#pragma once
#include <atomic>
#include <cstdint>

#include "world/regionname.h"
#include "world/terraincell.h"

struct ModelRefList;

enum : int32_t { REGION_TABLE_SLOTS = 100 };

// State flags of a region record.
enum : uint32_t {
    REGION_QUEUED = 0x1,          // queued for a load on the loader thread
    REGION_FINISHED = 0x2,        // loaded on the loader thread, waiting for the main thread
    REGION_LOADED = 0x4,          // loaded and usable
    REGION_ELP_TRIED = 0x8,
    REGION_ELP_READ = 0x10,
    REGION_MESH_BUILT = 0x20,
    REGION_OBJECTS_READ = 0x40,
    REGION_AIRPORTS_BUILT = 0x80,
    REGION_FILES_READ = 0x100,
    REGION_OBJECTS_EDITED = 0x800,       // the .OVR file is written at release
    REGION_SUPPLEMENTAL_EDITED = 0x1000, // the .SUP file is written at release
};

// The record's state word, shared with the loader thread. Records are copied whole (the
// window update reorders the table while it holds the busy half of regionTableLock), so the
// word copies by value.
struct RegionStateWord : std::atomic<uint32_t> {
    constexpr RegionStateWord(uint32_t v = 0) noexcept : std::atomic<uint32_t>(v) {}
    RegionStateWord(const RegionStateWord &o) : std::atomic<uint32_t>(o.load()) {}
    RegionStateWord &operator=(const RegionStateWord &o)
    {
        store(o.load());
        return *this;
    }
    using std::atomic<uint32_t>::operator=;
};

// The elevation file: 64 cell block offsets, then per cell an 84-byte header and 17 x 17
// posts of 8 bytes (f32 height, u16 texture type, u16 orientation word).
enum : int32_t {
    ELP_CELL_BLOCK_BYTES = 84 + 17 * 17 * 8,            // 2,396
    ELP_FILE_BYTES = 260 + 64 * ELP_CELL_BLOCK_BYTES,   // 153,604: the least accepted
    ELP_POST_BYTES = 8,
};
// The mesh buffer: 64 cell offsets (index row * 8 + column), the cells from byte 260, and
// 256 bytes behind them.
enum : int32_t {
    REGION_CELLS = 64,
    REGION_MESH_CELLS_AT = 260,
    REGION_MESH_BYTES = 260 + 64 * TERRAIN_CELL_BYTES + 256,  // 2,003,460
};
// Feet of the cell extremes to the record's altitude units.
constexpr float REGION_GROUND_SCALE = 183.7628f;
// The version word of an .OVR file this system reads.
enum : uint32_t { OVR_FILE_VERSION = 7231999 };

// One half-degree region in a slot of the region table. It owns every buffer it points to;
// a pointer is null while its file is absent.
struct RegionRecord {
    char name[32] = {};               // "W123N37D"
    RegionStateWord stateFlags;
    int16_t regionX = 0;              // column 0..719; -1 (0xFFFF) holds no region
    int16_t regionZ = 0;              // row 0..359
    uint8_t zoneX = 0;                // x / 45
    uint8_t zoneZ = 0;                // z / 45
    int32_t highestGround = 0;        // altitude units
    int32_t lowestGround = 0;
    uint8_t *elevationData = nullptr; // the .ELP image while the mesh is built
    int32_t elevationSize = 0;        // its bytes
    uint8_t *terrainMesh = nullptr;   // REGION_MESH_BYTES: offsets and 64 cells
    ModelRefList *modelList = nullptr;    // .MRF, attached as a model reference list
    uint8_t *objects = nullptr;           // .ORF: 64 per-cell object lists
    int32_t objectsSize = 0;
    uint8_t *overrideObjects = nullptr;   // .OVR
    int32_t overrideObjectsSize = 0;
    uint8_t *supplementalObjects = nullptr;  // per-cell lists built from the .SUP file
    int32_t supplementalObjectsSize = 0;
    uint8_t *airports = nullptr;          // .APT: airport records completed in place
    int32_t airportsSize = 0;
    uint8_t *navigation = nullptr;        // .NAV
    uint8_t *roads = nullptr;             // .ROD: the cells' road lists (raised-surface strips)
    int32_t roadsSize = 0;
    uint8_t *lights = nullptr;            // .LIT
};

// The first usedSlots records are in use (the region window decides); slots 0 to 3 hold the
// 2 x 2 regions nearest the viewer. The window update copies the old table into
// retiredRegionTable before it reassigns slots.
extern RegionRecord regionTable[REGION_TABLE_SLOTS];
extern RegionRecord retiredRegionTable[REGION_TABLE_SLOTS];

// Loads whose elevation file could not be read; the streaming window reads it.
extern std::atomic<int32_t> RegionLoadFailCount;

// Called with the full path before every try of a scenery file read; null except in tests.
extern void (*SceneryFileOpenHook)(const char *path);

// Reads "scenery\" + relPath of the application folder into a new buffer (an object file
// through LoadSceneryObjectFile with x and z), tried twice. With report set, a file that
// neither try read logs "FILE READ ERROR:" and the path. The size (when asked) is stored on
// success. Returns the bytes of the last try, 0 or less on failure; *outBuffer is then null.
int32_t LoadSceneryFile(const char *relPath, void **outBuffer, int32_t *outSize, int32_t size, int32_t offset,
                        int objectFile, int32_t x, int32_t z, int report);

// Loads the region whose column and row the record of `slot` holds. With the loader, streaming
// on (asyncLoadingOn, SceneryStreamingOn[1]) and mode 1: the state becomes exactly 0x1 and the
// load is posted (the post's result; a refused post leaves the record empty). Otherwise
// LoadRegionFiles runs here; a load on the main thread frees the retired records only while the
// loader has no command pending, which might still use their model lists.
int LoadRegion(int32_t slot, int32_t resolution, int32_t mode);
// LoadRegionFiles (declared in world/world.h): 0 when the elevation file was read, 1 when not.

// Builds the 64 cells of the record's mesh from its elevation data, which it then frees.
void BuildRegionMesh(RegionRecord *record);
// Fills one cell from an elevation-file block of `available` bytes (what the file holds from
// the block's offset on). Returns the ELP_CELL_ findings; a cell whose block is bad is left
// without terrain (not a full cell).
enum : uint32_t {
    ELP_CELL_BAD_BLOCK = 0x1,      // outside the file, or more than 16 quads a side
    ELP_CELL_NOT_FULL = 0x2,       // structural words of a cell that is not 16 x 16
    ELP_CELL_RUNTIME_WORDS = 0x4,  // non-zero run-time words, ignored
    ELP_CELL_NONFINITE = 0x8,      // heights that read as 0
    ELP_CELL_TEXTURE_TYPE = 0x10,  // texture types outside the remap table, made ground
};
uint32_t BuildCellFromElp(const uint8_t *block, int64_t available, TerrainCell *cell);
// Cell `index` (row * 8 + column) of a mesh buffer.
TerrainCell *RegionMeshCell(uint8_t *mesh, int32_t index);

// The steps of a loader-thread load that touch main-thread data, run when the main thread
// takes the region over: the load tone, the runway links, the mission's scenery binding and
// the ground placement of its objects (through g_sceneryWindowCalls, world/streaming.h).
void RegionTakeOverSteps(RegionRecord *record);

// 1 when the record owns any buffer.
int RegionHoldsBuffers(const RegionRecord *record);
// 1 while the record of `slot` still waits for the posted load of region (x, z): queued, not
// finished, and naming that region. A region command runs only then, so the loader never
// writes into a record the window has given to another region since the post.
int RegionAwaitsLoad(int32_t slot, int32_t x, int32_t z);
// Frees every record of the retired table that is not in use (lacks 0x4), whatever the
// window's size: the regions the window updates dropped.
void FreeRetiredRegions(void);

// Frees and nulls every buffer of the record, then clears its state flags.
void FreeRegion(RegionRecord *record);
// Clears the state flags (edit marks included), so the next region load frees the record
// without writing its edits.
void MarkRegionForFree(RegionRecord *record);
// FreeRegionMemory (world/world.h): once the loader is idle, every record of the region table,
// then the retired ones.
