// World data at start-up and shut-down: loads the remap table, the building texture table and
// the world's data files, allocates the object table block and the work buffers, writes the
// edited building textures and the run results back, and frees it all. Every name goes
// through the file layer's resolver; the building texture text is parsed only within the
// bytes that were read.
#include "world/worlddata.h"

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "cockpit/editor.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/fileutil.h"
#include "core/framestate.h"
#include "core/viewcore.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "sim/simloop.h"
#include "world/airports.h"
#include "world/world.h"

static_assert(MOBJ_TABLE_BYTES == OBJECT_TABLE_SLOTS * 2048);
// The block leaves the process as it lies in memory: its words must be little-endian.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(RunResultBlock) == RES_BLOCK_BYTES);

uint16_t TerrainTexRemap[TERRAIN_REMAP_ENTRIES];
WorldDataFilesRec WorldDataFiles;
SuppObjectBufferRec SuppObjects;
uint8_t *ScratchBuffer36K;
uint8_t *DecompressionBuffer;
uint8_t *ModelSlotBlock;
RunResultBlock g_runResultBlock;

// The object table block; ObjectTableBase is the simulation's view of it.
static uint8_t *s_mobjBlock;

// A data-file name of the application folder, kept apart from the shared path buffer.
static std::string DataPath(const char *folder, const char *name) { return MakeDataPath(folder, name); }

// ---- Terrain texture remap -----------------------------------------------------------------

int LoadTerrainTexRemap(void)
{
    if (ToolMode) return 0;
    for (int32_t i = 0; i < TERRAIN_REMAP_ENTRIES; ++i) TerrainTexRemap[i] = (uint16_t)(i + 1);
    uint8_t bytes[TERRAIN_REMAP_FILE_MAX];
    std::string path = DataPath("simdata\\", "ZR3X01A.DAT");
    int32_t got = FileLoadInto(path.c_str(), bytes, (int32_t)sizeof bytes, 1);
    // The file's bytes lie over the start of the table, an odd last byte over an entry's low
    // byte only.
    for (int32_t b = 0; b < got; ++b) {
        uint16_t &entry = TerrainTexRemap[b / 2];
        entry = (b & 1) ? (uint16_t)((entry & 0x00FF) | (bytes[b] << 8)) : (uint16_t)((entry & 0xFF00) | bytes[b]);
    }
    return got > 0 ? 0 : 1;
}

// ---- Building textures -----------------------------------------------------------------------

BuildingTexRecord BuildingTextures[BUILDING_TEX_RECORDS + 1];

void BuildingTexturesReset(void)
{
    for (int32_t i = 0; i < BUILDING_TEX_RECORDS; ++i)
        BuildingTextures[i] = BuildingTexRecord{(uint32_t)(14 + i), 84, 576, 280, 8, 8, 0, 0, 64};
    BuildingTextures[BUILDING_TEX_RECORDS] = BuildingTexRecord{BUILDING_TEX_END, 0, 0, 0, 0, 0, 0, 0, 0};
}

static const bool s_buildingTexturesBuiltIn = [] {
    BuildingTexturesReset();
    return true;
}();

static const char kBuildingTexWrite[] = "Roof = %08x  Thit = %08x  Twid = %08x  Tcen = %08x  Ttop = %08x\r\n";
static const char kBuildingTexRead[] = "Roof = %x  Thit = %x  Twid = %x  Tcen = %x  Ttop = %x";
// A line's text without its line end: 83 characters. A line needs that much; the line end
// is not counted, so the last line of a file with LF ends, or with none, is read as well.
enum : int32_t { BUILDING_TEX_LINE_TEXT = BUILDING_TEX_LINE_BYTES - 2 };

int32_t BuildingTexturesParse(const char *text, int32_t size)
{
    (void)s_buildingTexturesBuiltIn;
    if (!text || size <= 0) return 0;
    int32_t pos = 0, parsed = 0;
    for (BuildingTexRecord *r = BuildingTextures; r->key != BUILDING_TEX_END && pos < size; ++r) {
        if (size - pos < BUILDING_TEX_LINE_TEXT) break;
        int32_t end = pos;
        while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
        // The line's text as a zero-ended copy, so the parse cannot run past the bytes read.
        char line[2 * BUILDING_TEX_LINE_BYTES];
        size_t n = (size_t)(end - pos) < sizeof line - 1 ? (size_t)(end - pos) : sizeof line - 1;
        std::memcpy(line, text + pos, n);
        line[n] = 0;
        unsigned v[5] = {r->roof, r->hit, r->width, r->centre, r->top};
        std::sscanf(line, kBuildingTexRead, &v[0], &v[1], &v[2], &v[3], &v[4]);
        r->roof = v[0];
        r->hit = v[1];
        r->width = v[2];
        r->centre = v[3];
        r->top = v[4];
        ++parsed;
        // Past the line end: a CR LF pair, or a lone LF or CR.
        if (end < size && text[end] == '\r' && end + 1 < size && text[end + 1] == '\n')
            pos = end + 2;
        else
            pos = end + 1;
    }
    return parsed;
}

int32_t BuildingTexturesFormat(char *out, int32_t outSize)
{
    int32_t len = 0;
    for (const BuildingTexRecord *r = BuildingTextures; r->key != BUILDING_TEX_END; ++r) {
        if (outSize - len <= BUILDING_TEX_LINE_BYTES) break;
        len += std::snprintf(out + len, (size_t)(outSize - len), kBuildingTexWrite, r->roof, r->hit, r->width,
                             r->centre, r->top);
    }
    return len;
}

int ReadBuildingTextures(void)
{
    std::string path = DataPath("simdata\\", "BDGTEX.TXT");
    SimLog(LOG_CONFIG, "Reading %s - ", path.c_str());
    char buffer[BUILDING_TEX_FILE_MAX];
    int32_t got = FileLoadInto(path.c_str(), buffer, (int32_t)sizeof buffer, 0);
    if (got <= 0) {
        SimLog(LOG_CONFIG, "failed\n");
        return 1;
    }
    SimLog(LOG_CONFIG, "success\n");
    BuildingTexturesParse(buffer, got);
    return 0;
}

int WriteBuildingTextures(void)
{
    if (!BuildingTexEdited) return 1;
    char text[(BUILDING_TEX_RECORDS + 1) * BUILDING_TEX_LINE_BYTES];
    int32_t len = BuildingTexturesFormat(text, (int32_t)sizeof text);
    // The application folder itself: the file read at start-up in "simdata\" stays as it is.
    std::string path = DataPath("", "BDGTEX.TXT");
    SimLog(LOG_STARTSTOP, "Writing %s - ", path.c_str());
    if (FileSave(path.c_str(), text, len) != 0) {
        SimLog(LOG_STARTSTOP, "failed (WARNING)\n");
        return 1;
    }
    SimLog(LOG_STARTSTOP, "success\n");
    return 0;
}

// ---- Data files ------------------------------------------------------------------------------

int LoadWorldDataFiles(void)
{
    if (ToolMode) return 0;
    WorldDataFilesRec &f = WorldDataFiles;
    if (FileLoadAlloc(DataPath("simdata\\", "ZR4RWYS.DAT").c_str(), &f.runwayFile, &f.runwaySize, 1) > 0) {
        SimLog(LOG_CONFIG, "Building runways\n");
        RunwaysBuild(f.runwayFile, f.runwaySize);
    }
    FileLoadAlloc(DataPath("simdata\\", "ZR4X10.TXT").c_str(), &f.missionText, &f.missionTextSize, 1);
    FileLoadAlloc(DataPath("simdata\\", "ZR4X10.DAT").c_str(), &f.missionData, &f.missionDataSize, 1);
    f.missionDataEnd = f.missionData ? f.missionData + f.missionDataSize : nullptr;
    uint8_t *genList = nullptr;
    int32_t genBytes = FileLoadAlloc(DataPath("simdata\\", "GEN.MRF").c_str(), &genList, &f.genModelListSize, 1);
    if (genList) f.genModelList = ModelRefListAttach(genList, genBytes, "GEN.MRF");
    return 0;
}

int ReloadMissionDataFile(void)
{
    WorldDataFilesRec &f = WorldDataFiles;
    std::string path = DataPath("simdata\\", "ZR4X10.DAT");
    // Without a block any file is longer than it; the helper logs that or the missing file.
    uint8_t none = 0;
    uint8_t *block = f.missionData ? f.missionData : &none;
    int32_t size = f.missionData ? f.missionDataSize : 0;
    // From the file's first byte, as at start-up, so every offset into the image stays valid.
    int32_t got = FileLoadInto(path.c_str(), block, size, 1);
    if (got <= 0) return 1;
    // What a shorter file leaves behind is zeroed as the start-up load would have left it.
    std::memset(block + got, 0, (size_t)(size - got));
    return 0;
}

void DeAllocReadFiles(void)
{
    SimLog(LOG_STARTSTOP, "DeAllocReadFiles()\n");
    WorldDataFilesRec &f = WorldDataFiles;
    if (f.genModelList) {
        SimLog(LOG_STARTSTOP, "glbObjMem2 (before) = 0x%" PRIxPTR "\n", (uintptr_t)f.genModelList);
        SimLog(LOG_STARTSTOP, "DeAllocObjects()\n");
        DeAllocObjects(f.genModelList);
        SimLog(LOG_STARTSTOP, "glbObjMem2 (after) = 0x%" PRIxPTR "\n", (uintptr_t)f.genModelList);
        ModelRefListClose(&f.genModelList);
    }
    if (f.missionText) MemFreeAndNull(&f.missionText);
    if (f.missionData) MemFreeAndNull(&f.missionData);
    if (f.missionSnapshot) MemFreeAndNull(&f.missionSnapshot);
    SimLog(LOG_STARTSTOP, "Freeing runways\n");
    RunwaysFree();
    if (f.runwayFile) MemFreeAndNull(&f.runwayFile);
    f = WorldDataFilesRec{};
}

// ---- Blocks ------------------------------------------------------------------------------------

int AllocMobjTable(void)
{
    if (!s_mobjBlock) s_mobjBlock = static_cast<uint8_t *>(MemAlloc(MOBJ_TABLE_BYTES));
    ObjectTableBase = s_mobjBlock;
    if (!s_mobjBlock) return 1;
    std::memset(s_mobjBlock, 0, MOBJ_TABLE_BYTES);
    return 0;
}

void FreeMobjTable(void)
{
    SimLog(LOG_STARTSTOP, "Freeing mobjs\n");
    if (!s_mobjBlock) return;
    if (ObjectTableBase == s_mobjBlock) ObjectTableBase = nullptr;
    // The view never follows a record of a freed table.
    const uint8_t *viewed = reinterpret_cast<const uint8_t *>(g_viewCore.viewedObject);
    if (viewed >= s_mobjBlock && viewed < s_mobjBlock + MOBJ_TABLE_BYTES) g_viewCore.viewedObject = nullptr;
    MemFreeAndNull(&s_mobjBlock);
}

int AllocSuppObjects(void)
{
    if (ToolMode || !g_simConfig.simDevMode) return 0;
    SuppObjects.data = static_cast<uint8_t *>(MemAlloc(SUPP_OBJECT_BYTES));
    if (!SuppObjects.data) {
        DebugMsg(0, 0, "ERROR: insufficient memory for Supplemental objects\n");
        return 1;
    }
    SuppObjects.data[0] = 0xFF;  // the empty list's end mark 0xFFFF
    SuppObjects.data[1] = 0xFF;
    SuppObjects.capacity = SUPP_OBJECT_BYTES;
    SuppObjects.writePos = 0;
    return 0;
}

void DeAllocSuppObjects(void)
{
    SimLog(LOG_STARTSTOP, "DeAllocSuppObjects()\n");
    if (SuppObjects.data) MemFreeAndNull(&SuppObjects.data);
    SuppObjects = SuppObjectBufferRec{};
}

int AllocScratchBuffer36K(void)
{
    if (!ScratchBuffer36K) ScratchBuffer36K = static_cast<uint8_t *>(MemAlloc(SCRATCH_BUFFER_BYTES));
    if (!ScratchBuffer36K) return 1;
    std::memset(ScratchBuffer36K, 0, SCRATCH_BUFFER_BYTES);
    return 0;
}

void FreeScratchBuffer36K(void)
{
    if (ScratchBuffer36K) MemFreeAndNull(&ScratchBuffer36K);
}

int AllocDecompressionBuffer(void)
{
    if (ToolMode) return 0;
    if (!DecompressionBuffer) DecompressionBuffer = static_cast<uint8_t *>(MemAlloc(DECOMPRESSION_BUFFER_BYTES));
    if (!DecompressionBuffer) {
        DebugMsg(0, 0, "ERROR: insufficient memory for decompression\n");
        return 1;
    }
    DebugMsgInt(0, 0, "Decompression memory allocated: ", DECOMPRESSION_BUFFER_BYTES);
    return 0;
}

void FreeDecompressionBuffer(void)
{
    if (DecompressionBuffer) MemFreeAndNull(&DecompressionBuffer);
}

void ClearModelSlots(void)
{
    if (ModelSlotBlock) std::memset(ModelSlotBlock, 0, MODEL_SLOT_BLOCK_BYTES);
}

// ---- Run results --------------------------------------------------------------------------------

const RunResultOffset RunResultPairs[RUN_RESULT_PAIRS][2] = {
    {RES_GUN_FIRED, RES_GUN_HITS},
    {RES_SRM_FIRED, RES_SRM_HITS},
    {RES_MRM_FIRED, RES_MRM_HITS},
    {RES_AGM_FIRED, RES_AGM_HITS},
    {RES_LIGHT_BOMB_DROPPED, RES_LIGHT_BOMB_HITS},
    {RES_HEAVY_BOMB_DROPPED, RES_HEAVY_BOMB_HITS},
    {RES_LRM_FIRED, RES_LRM_HITS},
    {RES_GUIDED_BOMB_DROPPED, RES_GUIDED_BOMB_HITS},
    {RES_PROJECTILE_A_FIRED, RES_PROJECTILE_A_HITS},
    {RES_PROJECTILE_B_FIRED, RES_PROJECTILE_B_HITS},
};

int32_t &RunResultWord(int32_t offset)
{
    static int32_t s_scratch;
    if (offset < 0 || offset >= RES_BLOCK_BYTES || (offset & 3) != 0) {
        DebugErrorCount();
        return s_scratch = 0;
    }
    if (offset == RES_EXIT_MODE) return g_runResultBlock.exitMode;
    return g_runResultBlock.words[offset / 4 - 1];
}

int SaveResFile(void)
{
    std::string path = DataPath("simdata\\", "ZR4.RES");
    if (FileSave(path.c_str(), &g_runResultBlock, (int32_t)sizeof g_runResultBlock) != 0) {
        SimLog(LOG_STARTSTOP, "FILE WRITE ERROR: %s\n", path.c_str());
        return 1;
    }
    return 0;
}
