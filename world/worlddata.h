// World data at start-up and shut-down: the terrain texture remap table, the building texture
// table and its text file, the runway, mission and "GEN.MRF" files read whole, the object table
// block, the editor's supplemental object buffer, the work and decompression buffers and the
// run-result words. The routines start-up and shut-down call are declared in world/world.h.
#pragma once
#include <cstdint>

struct ModelRefList;

// ---- Terrain texture remap ---------------------------------------------------------------
// Entry i holds i + 1 unless "ZR3X01A.DAT" gave another value. A remap value of 1 selects the
// generic water texture (terrain id 0), any other the generic ground texture (id 1).
enum : int32_t { TERRAIN_REMAP_ENTRIES = 2048, TERRAIN_REMAP_FILE_MAX = 4096 };
extern uint16_t TerrainTexRemap[TERRAIN_REMAP_ENTRIES];

// ---- Building textures ---------------------------------------------------------------------
// One record per box-building style (keys 14 to 24, the style's wall texture); a record whose
// key is 0xFFFFFFFF ends the table. The text file supplies roof, hit, width, centre and top.
struct BuildingTexRecord {
    uint32_t key;         // wall texture number
    uint32_t roof;        // roof texture number
    uint32_t storeyHeight;
    uint32_t bayWidth;
    uint32_t hit;         // texture v units per storey
    uint32_t width;       // texture u units per bay
    uint32_t centre;      // texture u offset
    uint32_t top;         // texture v offset
    uint32_t textureSize; // texture units across the texture
};
enum : int32_t {
    BUILDING_TEX_RECORDS = 11,
    BUILDING_TEX_FILE_MAX = 1024,  // bytes of "BDGTEX.TXT" that are read
    BUILDING_TEX_LINE_BYTES = 85,  // one written line with its CR LF
};
enum : uint32_t { BUILDING_TEX_END = 0xFFFFFFFFu };
extern BuildingTexRecord BuildingTextures[BUILDING_TEX_RECORDS + 1];
// Restores the built-in values of every record.
void BuildingTexturesReset(void);
// Parses `size` bytes of building texture lines into the table, one line per record in order.
// Only those bytes are looked at; the text need not end with a zero byte. Returns the count
// of lines parsed.
int32_t BuildingTexturesParse(const char *text, int32_t size);
// Formats the table as the text file's lines into out (room for the whole table); the bytes.
int32_t BuildingTexturesFormat(char *out, int32_t outSize);

// ---- Files read whole at start-up ------------------------------------------------------------
// Each block holds the file and 16 zero bytes; the sizes count them. Null while absent.
struct WorldDataFilesRec {
    uint8_t *runwayFile;          // "ZR4RWYS.DAT"
    int32_t runwaySize;
    char *missionText;            // "ZR4X10.TXT"
    int32_t missionTextSize;
    uint8_t *missionData;         // "ZR4X10.DAT", read again at each mission start
    int32_t missionDataSize;
    uint8_t *missionDataEnd;      // missionData + missionDataSize
    ModelRefList *genModelList;   // "GEN.MRF" attached: the generic objects' model list
    int32_t genModelListSize;
    uint8_t *missionSnapshot;     // the editor's copy of the mission data, freed with the files
    int32_t missionSnapshotSize;  // its bytes: the data's size + 256
};
extern WorldDataFilesRec WorldDataFiles;
// At each mission start: reads "ZR4X10.DAT" again from its first byte into the block of the
// start-up load when it fits. 0 when read; 1 for a missing or longer file (logged) or no block.
int ReloadMissionDataFile(void);

// ---- Blocks ---------------------------------------------------------------------------------
enum : int32_t {
    MOBJ_TABLE_BYTES = 128 * 2048,
    SUPP_OBJECT_BYTES = 128000,
    SCRATCH_BUFFER_BYTES = 36000,
    DECOMPRESSION_BUFFER_BYTES = 0x200000,
    MODEL_SLOT_BLOCK_BYTES = 32000,
};
// The editor's objects added in developer mode: a list whose first u16 0xFFFF marks it empty.
struct SuppObjectBufferRec {
    uint8_t *data;      // null outside developer mode
    int32_t capacity;   // bytes
    int32_t writePos;   // offset of the next record
};
extern SuppObjectBufferRec SuppObjects;
// The model work buffer (self-shadow planes, simulation work) and the scenery readers' buffer.
extern uint8_t *ScratchBuffer36K;
extern uint8_t *DecompressionBuffer;
// Slots 3 to 502 of the model slot table (500 of 64 bytes): set by the table's owner, null while no table
// exists. ClearModelSlots zeroes it at each mission reset.
extern uint8_t *ModelSlotBlock;
void ClearModelSlots(void);

// ---- Run results ---------------------------------------------------------------------------
// Byte offsets of the words of RunResultBlock (world/world.h).
enum RunResultOffset : int32_t {
    RES_EXIT_MODE = 0,
    RES_RESULT_KIND = 0,          // the player's landing: 0 landed, 1 on a deck, 7 crashed
    RES_END_CAUSE = 4,            // the player's cause of loss (6 ground crash, 7 with hull contact)
    RES_END_FLAG = 8,             // 0 or 1, set with the exit mode
    RES_PLAYER_OBJECT_WORD = 12,  // a word of the player's mission-object record
    RES_END_CLOCK = 16,
    RES_LOSS_CAUSE = 20,
    RES_LANDING_STATE = 96,       // 0 or -1
    RES_LANDING_100 = 100,
    RES_LANDING_104 = 104,        // cleared by the ground contact
    RES_LANDING_108 = 108,
    RES_LANDING_112 = 112,
    RES_LANDING_124 = 124,
    RES_LANDING_128 = 128,
    RES_PLAYER_FRAME_VALUE = 160,
    RES_GUN_FIRED = 164, RES_GUN_HITS = 168,
    RES_MRM_FIRED = 172, RES_MRM_HITS = 176,        // types 1 and 6
    RES_SRM_FIRED = 180, RES_SRM_HITS = 184,        // types 0 and 7
    RES_LRM_FIRED = 188, RES_LRM_HITS = 192,        // type 2
    RES_AGM_FIRED = 196, RES_AGM_HITS = 200,        // types 5 and 8
    RES_LIGHT_BOMB_DROPPED = 204, RES_LIGHT_BOMB_HITS = 208,    // 0x600, 0x602
    RES_HEAVY_BOMB_DROPPED = 212, RES_HEAVY_BOMB_HITS = 216,    // 0x601, 0x603
    RES_GUIDED_BOMB_DROPPED = 220, RES_GUIDED_BOMB_HITS = 224,  // 0x700
    RES_PROJECTILE_A_FIRED = 244, RES_PROJECTILE_A_HITS = 248,
    RES_PROJECTILE_B_FIRED = 252, RES_PROJECTILE_B_HITS = 256,
    // The countermeasure pairs: expended and decoyed.
    RES_FLARES_EXPENDED = 244, RES_FLARES_DECOYED = 248, RES_CHAFF_EXPENDED = 252, RES_CHAFF_DECOYED = 256,
    RES_KILLS_0 = 260, RES_KILLS_1 = 264, RES_KILLS_2 = 268, RES_KILLS_3 = 272, RES_KILLS_4 = 276,
    RES_KILLS_5 = 280, RES_KILLS_6 = 284, RES_KILLS_7 = 288, RES_KILLS_8 = 292, RES_KILLS_9 = 296,
    RES_KILLS_10 = 308,
    RES_EVENT_FLAG_328 = 328, RES_EVENT_FLAG_332 = 332, RES_EVENT_FLAG_340 = 340,
    RES_EVENT_FLAG_344 = 344,
    RES_DAMAGE_BURSTS_336 = 336, RES_DAMAGE_BURSTS_372 = 372,
    RES_HITS_352 = 352, RES_HITS_364 = 364, RES_HITS_368 = 368,
    RES_KEY_COUNT_356 = 356, RES_KEY_COUNT_360 = 360,
    RES_LARGEST_380 = 380, RES_LARGEST_384 = 384,
    RES_BLOCK_BYTES = 648,
};
// The ten fired / hits pairs in the order the statistics close checks them.
enum : int { RUN_RESULT_PAIRS = 10 };
extern const RunResultOffset RunResultPairs[RUN_RESULT_PAIRS][2];
// The word at a byte offset of g_runResultBlock. An offset outside the block or not on a word
// counts an internal error and gives a scratch word, so no write lands outside the block.
int32_t &RunResultWord(int32_t offset);
