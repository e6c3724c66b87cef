// Scenery regions: the region table and its retired twin, region loads (direct or posted to
// the loader thread), the terrain mesh built from the elevation file, and the release of a
// region's buffers. Owns both tables and the load-failure count.
//
// A load runs on the loader thread when its record carries 0x1, otherwise on the main thread.
// On the loader it writes only its own record and the retired records it frees, and publishes
// the record with 0x2 after every buffer is in place; the steps that touch main-thread data
// (the tone, the runway links, the mission steps) wait for the main thread's takeover.
//
// Every offset and count of the elevation file is checked before it is used: a block must lie
// inside the file with at most 16 quads a side, and only a full 16 x 16 cell is built.
#include "world/region.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "world/airports.h"
#include "world/loader.h"
#include "world/sceneryobj.h"
#include "world/streaming.h"
#include "world/world.h"
#include "world/worlddata.h"

RegionRecord regionTable[REGION_TABLE_SLOTS];
RegionRecord retiredRegionTable[REGION_TABLE_SLOTS];
std::atomic<int32_t> RegionLoadFailCount{0};
void (*SceneryFileOpenHook)(const char *path);

// ---- Little-endian loads ----------------------------------------------------------------------
static uint32_t ElpU32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
static uint16_t ElpU16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
static float ElpF32(const uint8_t *p)
{
    uint32_t bits = ElpU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// ---- Scenery files ----------------------------------------------------------------------------
static int32_t SceneryReadTry(const char *path, void **buffer, int32_t size, int32_t offset, int objectFile,
                              int32_t x, int32_t z)
{
    if (SceneryFileOpenHook) SceneryFileOpenHook(path);
    int32_t got = objectFile ? LoadSceneryObjectFile(path, buffer, size, offset, x, z)
                             : FileLoadOrAlloc(path, buffer, size, offset);
    // An empty file still got a block of its own.
    if (got <= 0 && size == 0 && *buffer) MemFreeAndNull(buffer);
    return got;
}

int32_t LoadSceneryFile(const char *relPath, void **outBuffer, int32_t *outSize, int32_t size, int32_t offset,
                        int objectFile, int32_t x, int32_t z, int report)
{
    if (!outBuffer) return 0;
    char path[APP_PATH_MAX + 160];
    int n = snprintf(path, sizeof path, "%sscenery\\%s", AppPathText(), relPath ? relPath : "");
    if (n < 0 || (size_t)n >= sizeof path) {
        DebugErrorCount();
        return 0;
    }
    int32_t got = SceneryReadTry(path, outBuffer, size, offset, objectFile, x, z);
    if (got <= 0) {
        // The second try reads from the settings' data drive; names here carry no drive, so
        // it reads the same path once more.
        got = SceneryReadTry(path, outBuffer, size, offset, objectFile, x, z);
        if (got <= 0 && report) DebugMsgStr(0, 0, "FILE READ ERROR:", path);
    }
    if (got > 0 && outSize) *outSize = got;
    return got;
}

// ---- Terrain cells from the elevation file ------------------------------------------------
static int16_t HeightToI16(float v)
{
    if (v > 32767.0f) v = 32767.0f;
    if (v < -32768.0f) v = -32768.0f;
    return (int16_t)std::lround(v);
}

// The structural words of a full cell, at header bytes 8 to 32.
static const uint32_t kFullCellWords[7] = {
    TERRAIN_QUADS_PER_SIDE, TERRAIN_QUADS_PER_SIDE, TERRAIN_QUAD_SIZE, TERRAIN_QUAD_SIZE,
    TERRAIN_CELL_UNITS,     TERRAIN_CELL_UNITS,     TERRAIN_ROW_BYTES,
};
// Header bytes that only the running system writes: evaluation time and measure, the cell
// flags with the geo bytes and block references, the watched corner and the road-list word.
static const struct {
    int32_t from, to;
} kRuntimeBytes[3] = {{0, 8}, {36, 56}, {68, 80}};

uint32_t BuildCellFromElp(const uint8_t *block, int64_t available, TerrainCell *cell)
{
    std::memset(static_cast<void *>(cell), 0, sizeof *cell);
    if (!block || available < TERRAIN_HEADER_BYTES) return ELP_CELL_BAD_BLOCK;
    uint32_t n = ElpU32(block + 8);
    if (n > TERRAIN_QUADS_PER_SIDE ||
        TERRAIN_HEADER_BYTES + (int64_t)(n + 1) * (n + 1) * ELP_POST_BYTES > available)
        return ELP_CELL_BAD_BLOCK;
    for (int i = 0; i < 7; i++)
        if (ElpU32(block + 8 + 4 * i) != kFullCellWords[i]) return ELP_CELL_NOT_FULL;

    uint32_t findings = 0;
    for (const auto &range : kRuntimeBytes)
        for (int32_t b = range.from; b < range.to; b++)
            if (block[b]) findings |= ELP_CELL_RUNTIME_WORDS;

    cell->quadsX = cell->quadsZ = TERRAIN_QUADS_PER_SIDE;
    cell->quadSizeX = cell->quadSizeZ = TERRAIN_QUAD_SIZE;
    cell->cellWidth = cell->cellDepth = TERRAIN_CELL_UNITS;
    cell->rowBytes = TERRAIN_ROW_BYTES;
    float highest = -1e8f, lowest = 1e8f;
    for (int i = 0; i < TERRAIN_POSTS; i++) {
        const uint8_t *p = block + TERRAIN_HEADER_BYTES + i * ELP_POST_BYTES;
        TerrainPost &post = cell->posts[i];
        float h = ElpF32(p);
        if (!std::isfinite(h)) {
            h = 0.0f;
            findings |= ELP_CELL_NONFINITE;
        }
        uint32_t type = ElpU16(p + 4);
        if (type >= (uint32_t)TERRAIN_REMAP_ENTRIES) {
            type = 1;  // with the identity remap, the generic ground texture
            findings |= ELP_CELL_TEXTURE_TYPE;
        }
        post.loadedHeight = h;
        post.texType = type;
        post.lodFlags = ElpU16(p + 6);
        post.prevMeasure = 1000000.0f;
        if (h > highest) highest = h;
        if (h < lowest) lowest = h;
    }
    cell->highest = HeightToI16(highest / 256.0f);
    cell->lowest = HeightToI16(lowest / 256.0f);
    return findings;
}

TerrainCell *RegionMeshCell(uint8_t *mesh, int32_t index)
{
    if (!mesh || index < 0 || index >= REGION_CELLS) {
        DebugTrap();
        return nullptr;
    }
    uint32_t offset;
    std::memcpy(&offset, mesh + 4 * index, sizeof offset);
    return reinterpret_cast<TerrainCell *>(mesh + offset);
}

static const struct {
    uint32_t finding;
    const char *text;
} kElpFindingLines[] = {
    {ELP_CELL_BAD_BLOCK, "ERROR: Terrain ELP cell block is not inside the file: %s, cell %i\n"},
    {ELP_CELL_NOT_FULL, "ERROR: Terrain ELP cell is not a full 16 x 16 cell: %s, cell %i\n"},
    {ELP_CELL_RUNTIME_WORDS, "ERROR: Terrain ELP cell header has run-time words set (ignored): %s, cell %i\n"},
    {ELP_CELL_NONFINITE, "ERROR: Terrain ELP cell height is not a number (read as 0): %s, cell %i\n"},
    {ELP_CELL_TEXTURE_TYPE, "ERROR: Terrain ELP cell texture type outside the remap table (ground used): %s, cell %i\n"},
};

void BuildRegionMesh(RegionRecord *r)
{
    if (!r || !r->terrainMesh) return;
    uint8_t *mesh = r->terrainMesh;
    const uint8_t *elp = r->elevationData;
    int64_t fileBytes = elp && r->elevationSize >= 4 * REGION_CELLS ? r->elevationSize : 0;
    char file[sizeof r->name + 8];
    snprintf(file, sizeof file, "%s.ELP", r->name);
    std::memset(mesh, 0, REGION_MESH_BYTES);
    int32_t highest = INT32_MIN, lowest = INT32_MAX;
    for (int32_t row = 0; row < 8; row++) {
        for (int32_t column = 0; column < 8; column++) {
            int32_t i = row * 8 + column;
            uint32_t offset = (uint32_t)(REGION_MESH_CELLS_AT + i * TERRAIN_CELL_BYTES);
            std::memcpy(mesh + 4 * i, &offset, sizeof offset);
            TerrainCell *cell = RegionMeshCell(mesh, i);
            uint32_t at = fileBytes ? ElpU32(elp + 4 * i) : 0;
            int64_t available = at < fileBytes ? fileBytes - at : 0;
            uint32_t findings = BuildCellFromElp(available ? elp + at : nullptr, available, cell);
            cell->degreeColumn = (uint32_t)(column + 8 * (r->regionX & 1));
            cell->degreeRow = (uint32_t)(row + 8 * (r->regionZ & 1));
            for (const auto &line : kElpFindingLines) {
                if (!(findings & line.finding)) continue;
                DebugErrorCount();
                SimLog(LOG_ERROR, line.text, file, (int)i);
            }
            // The record's extremes are taken from the loaded heights, before the cell's
            // preparation scales them; a prepared cell answers height queries at once.
            if (cell->highest > highest) highest = cell->highest;
            if (cell->lowest < lowest) lowest = cell->lowest;
            if (cell->quadsX == TERRAIN_QUADS_PER_SIDE) {
                ScaleCellHeights(cell);
                BuildCellPlanes(cell);
                ComputeMorphHeights(cell);
            }
        }
    }
    r->highestGround = (int32_t)std::lround((float)highest * REGION_GROUND_SCALE);
    r->lowestGround = (int32_t)std::lround((float)lowest * REGION_GROUND_SCALE);
    if (r->elevationData) MemFreeAndNull(&r->elevationData);
    r->elevationSize = 0;
}

// ---- Loading ----------------------------------------------------------------------------------
// A field the main thread may be reading while the loader runs is written only when its value
// changes (the window update stored the region's column and row before it posted the load).
template <typename T>
static void StoreIfDifferent(T &field, T value)
{
    if (field != value) field = value;
}

void FreeRetiredRegions(void)
{
    for (RegionRecord &retired : retiredRegionTable)
        if (!(retired.stateFlags.load() & REGION_LOADED)) FreeRegion(&retired);
}

// Reads one optional file of the region (no error report): the bytes read, 0 when absent.
static int32_t ReadRegionFile(const char *stem, const char *extension, void **buffer, int32_t *size,
                              int objectFile, int32_t x, int32_t z)
{
    char path[REGION_PATH_BYTES + 8];
    snprintf(path, sizeof path, "%s.%s", stem, extension);
    *buffer = nullptr;
    int32_t got = LoadSceneryFile(path, buffer, size, 0, 0, objectFile, x, z, 0);
    return got > 0 ? got : 0;
}

template <typename T>
static int32_t ReadRegionFileInto(const char *stem, const char *extension, T **field, int32_t *size,
                                  int32_t x, int32_t z, int objectFile = 0)
{
    void *buffer = nullptr;
    int32_t got = ReadRegionFile(stem, extension, &buffer, size, objectFile, x, z);
    *field = static_cast<T *>(buffer);
    return got;
}

int LoadRegion(int32_t slot, int32_t resolution, int32_t mode)
{
    if (slot < 0 || slot >= REGION_TABLE_SLOTS) {
        DebugTrap();
        return 1;
    }
    RegionRecord &r = regionTable[slot];
    if (SimTcpControl && SceneryStreamingOn[SCENERY_ASYNC_ON] && mode == 1) {
        r.stateFlags = REGION_QUEUED;
        int posted = TcpLoadRegionAsync(SimTcpControl, slot, r.regionX, r.regionZ, resolution);
        // A refused post queued nothing: the record must not wait for a load that never runs.
        if (posted != 0) r.stateFlags = 0;
        return posted;
    }
    return LoadRegionFiles(slot, r.regionX, r.regionZ, resolution);
}

int LoadRegionFiles(int32_t slot, int32_t x, int32_t z, int32_t resolution)
{
    if (slot < 0 || slot >= REGION_TABLE_SLOTS || x < 0 || x >= REGION_COLUMNS || z < 0 || z >= REGION_ROWS) {
        DebugTrap();
        return 1;
    }
    RegionRecord &r = regionTable[slot];
    const uint32_t queued = r.stateFlags.load() & REGION_QUEUED;
    const bool onLoader = queued != 0;
    // The loader runs its commands in order, so none of its queue can still use what the
    // window dropped; a load on this thread leaves it while the loader has work queued.
    if (onLoader || TcpPendingCount(SimTcpControl) == 0) FreeRetiredRegions();
    // A record loaded again first releases what it held.
    if (RegionHoldsBuffers(&r)) FreeRegion(&r);
    r.stateFlags = queued;
    StoreIfDifferent(r.regionX, (int16_t)x);
    StoreIfDifferent(r.regionZ, (int16_t)z);
    StoreIfDifferent(r.zoneX, (uint8_t)(x / 45));
    StoreIfDifferent(r.zoneZ, (uint8_t)(z / 45));
    char name[REGION_NAME_BYTES] = {};
    MakeRegionName(name, sizeof name, x, z);
    if (std::strncmp(name, r.name, sizeof r.name) != 0) std::memcpy(r.name, name, sizeof r.name - 1);
    char plain[REGION_PATH_BYTES], withRes[REGION_PATH_BYTES];
    MakeRegionPath(plain, sizeof plain, x, z, -1);
    MakeRegionPath(withRes, sizeof withRes, x, z, resolution);

    // The elevation file, read twice before it counts as missing.
    char elpPath[REGION_PATH_BYTES + 8];
    snprintf(elpPath, sizeof elpPath, "%s.ELP", withRes);
    void *elp = nullptr;
    int32_t got = LoadSceneryFile(elpPath, &elp, nullptr, 0, 0, 0, x, z, 1);
    if (got <= 0) {
        SimLog(LOG_ERROR, "ERROR: Terrain ELP file not read - attempting again: %s\n", elpPath);
        got = LoadSceneryFile(elpPath, &elp, nullptr, 0, 0, 0, x, z, 1);
    }
    if (got >= 1 && got < ELP_FILE_BYTES) {
        DebugErrorCount();
        SimLog(LOG_ERROR, "ERROR: Terrain ELP file size is not what was expected: %s, size = %i\n", elpPath, got);
        MemFreeAndNull(&elp);
    }
    const bool elpRead = got >= ELP_FILE_BYTES;
    if (elpRead) {
        r.elevationData = static_cast<uint8_t *>(elp);
        r.elevationSize = got;
        r.terrainMesh = static_cast<uint8_t *>(MemAlloc(REGION_MESH_BYTES));
    }
    r.stateFlags |= REGION_ELP_TRIED;
    if (!elpRead) {
        r.stateFlags &= ~REGION_QUEUED;
        RegionLoadFailCount.fetch_add(1);
        return 1;
    }

    r.stateFlags |= REGION_ELP_READ;
    const SceneryWindowCalls &calls = g_sceneryWindowCalls;
    if (g_simConfig.simBeepOnLoad && !onLoader) calls.ToneCue10();
    if (r.terrainMesh) {
        BuildRegionMesh(&r);
        r.stateFlags |= REGION_MESH_BUILT;
    } else {
        MemFreeAndNull(&r.elevationData);  // nothing is built from it
        r.elevationSize = 0;
    }

    uint8_t *mrf = nullptr;
    int32_t mrfBytes = ReadRegionFileInto(withRes, "MRF", &mrf, nullptr, x, z);
    if (mrf) {
        char mrfName[REGION_PATH_BYTES + 8];
        snprintf(mrfName, sizeof mrfName, "%s.MRF", withRes);
        r.modelList = ModelRefListAttach(mrf, mrfBytes, mrfName);
    }
    if (ReadRegionFileInto(withRes, "ORF", &r.objects, &r.objectsSize, x, z) > 0) {
        char orfPath[REGION_PATH_BYTES + 8];
        snprintf(orfPath, sizeof orfPath, "%s.ORF", withRes);
        CheckSceneryObjectLists(&r.objects, &r.objectsSize, orfPath);
    }
    if (ReadRegionFileInto(withRes, "OVR", &r.overrideObjects, &r.overrideObjectsSize, x, z) > 0 &&
        (r.overrideObjectsSize < 4 || ElpU32(r.overrideObjects) != OVR_FILE_VERSION)) {
        MemFreeAndNull(&r.overrideObjects);
        r.overrideObjectsSize = 0;
        char ovrPath[REGION_PATH_BYTES + 8];
        snprintf(ovrPath, sizeof ovrPath, "%s.OVR", withRes);
        DebugMsgStr(0, 0, "WARNING: Incompatible version:", ovrPath);
    }
    if (ReadRegionFileInto(withRes, "SUP", &r.supplementalObjects, &r.supplementalObjectsSize, x, z, 1) > 0)
        ResetRegionObjectStates(&r, r.supplementalObjects, 1);
    r.stateFlags |= REGION_OBJECTS_READ;

    if (ReadRegionFileInto(plain, "APT", &r.airports, &r.airportsSize, x, z) > 0) {
        if (!r.terrainMesh) DebugErrorCount();
        BuildRegionAirports(&r);
        r.stateFlags |= REGION_AIRPORTS_BUILT;
        if (!onLoader) calls.LinkRunwaysToAirports();
    }
    ReadRegionFileInto(plain, "NAV", &r.navigation, nullptr, x, z);
    ReadRegionFileInto(withRes, "ROD", &r.roads, &r.roadsSize, x, z);
    ReadRegionFileInto(withRes, "LIT", &r.lights, nullptr, x, z);
    r.stateFlags |= REGION_FILES_READ;

    if (!onLoader) calls.MissionBindSnObjects();
    if (!r.terrainMesh) {
        // Reported before a loader load is published, so the record is final once 0x2 shows.
        DebugErrorCount();
        SimLog(LOG_ERROR, "ERROR: NULL TERRAIN POINTER for %s\n", r.name);
    }
    if (onLoader) {
        r.stateFlags |= REGION_FINISHED;
    } else if (r.terrainMesh) {
        r.stateFlags |= REGION_LOADED;
        calls.MissionPlaceObject();
    }
    return 0;
}

void RegionTakeOverSteps(RegionRecord *r)
{
    if (!r) return;
    const SceneryWindowCalls &calls = g_sceneryWindowCalls;
    if (g_simConfig.simBeepOnLoad) calls.ToneCue10();
    if (r->stateFlags.load() & REGION_AIRPORTS_BUILT) calls.LinkRunwaysToAirports();
    calls.MissionBindSnObjects();
    if (r->terrainMesh) calls.MissionPlaceObject();
}

int RegionHoldsBuffers(const RegionRecord *r)
{
    return r && (r->terrainMesh || r->elevationData || r->modelList || r->objects || r->overrideObjects ||
                 r->supplementalObjects || r->airports || r->navigation || r->roads || r->lights)
               ? 1
               : 0;
}

int RegionAwaitsLoad(int32_t slot, int32_t x, int32_t z)
{
    if (slot < 0 || slot >= REGION_TABLE_SLOTS) return 0;
    const RegionRecord &r = regionTable[slot];
    uint32_t f = r.stateFlags.load(std::memory_order_acquire);
    return (f & REGION_QUEUED) && !(f & REGION_FINISHED) && r.regionX == x && r.regionZ == z ? 1 : 0;
}

// ---- Release ----------------------------------------------------------------------------------
template <typename T>
static void FreeIfHeld(T **buffer)
{
    if (*buffer) MemFreeAndNull(buffer);
}

void FreeRegion(RegionRecord *r)
{
    if (!r) return;
    SaveRegionSceneryEdits(r);
    FreeIfHeld(&r->terrainMesh);
    FreeIfHeld(&r->elevationData);
    r->elevationSize = 0;
    if (r->modelList) {
        DeAllocObjects(r->modelList);
        ModelRefListClose(&r->modelList);
    }
    FreeIfHeld(&r->objects);
    r->objectsSize = 0;
    FreeIfHeld(&r->overrideObjects);
    r->overrideObjectsSize = 0;
    FreeIfHeld(&r->supplementalObjects);
    r->supplementalObjectsSize = 0;
    // No runway link may outlive the airports it names.
    RunwayLinksClearRegion(r);
    FreeIfHeld(&r->airports);
    r->airportsSize = 0;
    FreeIfHeld(&r->navigation);
    FreeIfHeld(&r->roads);
    r->roadsSize = 0;
    FreeIfHeld(&r->lights);
    r->stateFlags = 0;
}

void MarkRegionForFree(RegionRecord *r)
{
    if (r) r->stateFlags = 0;
}

void FreeRegionMemory(void)
{
    SimLog(LOG_STARTSTOP, "FreeRegionMemory()\n");
    // A region command still running writes into these records: it completes first.
    TcpWaitIdle(SimTcpControl);
    for (RegionRecord &r : regionTable) FreeRegion(&r);
    FreeRetiredRegions();
}
