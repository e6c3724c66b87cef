// Scenery objects: the object record of the per-cell lists (also the .ORF file's layout), the
// stored record of the .SUP and .OVR files and the conversion between the two, the lists built
// from a .SUP file, the check of an .ORF image at load, the state reset after a load, the
// override of an .ORF object by its .OVR record, the files written back when a region is
// released, and the shut-down save of the editor's added objects. Every walk over a list or a
// file image is bounded by the image; no count read from a file sizes anything unchecked.
#pragma once
#include <cstddef>
#include <cstdint>

struct RegionRecord;

// One object of a per-cell list, as the lists hold it in memory and the .ORF file on disk.
// Fields marked run-time are written by the scene renderer while it draws and are cleared
// before the editor's objects are saved; the words at 72 hold handles (the region's model
// list, a ModelRefList handle, in the first) or stay zero.
struct SceneryObject {
    uint16_t size;               // bytes to the next record; 0xFFFF here ends the list
    uint16_t spare2;
    uint16_t eyeDistance;        // run-time, at most 32767
    int16_t objectWord;          // a box building's style
    uint32_t flags;              // SCENERY_ flags below
    uint32_t typeCode;           // selects the model; 0 = no object
    uint8_t state[2];            // first (damage) and second (variant) state byte
    int16_t cellColumn;          // 0..5759
    int16_t cellRow;             // 0..2879
    uint16_t runtime22;
    int32_t x, z;                // inside the cell, 0..16383 (256 offset units); full zone
                                 // offsets with SCENERY_FULL_OFFSETS
    int32_t altitude;            // run-time: ground height + height above ground
    int32_t heightAboveGround;
    int32_t heading;             // angle units, 28,800 a turn
    int32_t keyX, keyZ, keyHeight, keyHeading;  // as first met in this run
    uint8_t zoneX, zoneZ;        // objects of the editor's buffer
    uint16_t runtime62;
    int32_t worldX, worldZ;      // run-time, global units
    uint32_t runtimeWords[4];
    uint8_t spare88[16];
    uint8_t resetStates;         // the state bytes are reset when the .SUP file is loaded
    uint8_t runtime105;
    int16_t transform[3];        // a box building's height, width and depth
    int16_t footprint[4];        // a, b, c, d: corners (a, c), (b, d) and their opposites
    int32_t directionX, directionZ;  // the heading as a unit direction times 16384
};
static_assert(sizeof(SceneryObject) == 128);
static_assert(offsetof(SceneryObject, eyeDistance) == 4 && offsetof(SceneryObject, objectWord) == 6);
static_assert(offsetof(SceneryObject, flags) == 8 && offsetof(SceneryObject, typeCode) == 12);
static_assert(offsetof(SceneryObject, state) == 16 && offsetof(SceneryObject, cellColumn) == 18);
static_assert(offsetof(SceneryObject, cellRow) == 20 && offsetof(SceneryObject, runtime22) == 22);
static_assert(offsetof(SceneryObject, x) == 24 && offsetof(SceneryObject, z) == 28);
static_assert(offsetof(SceneryObject, altitude) == 32 && offsetof(SceneryObject, heightAboveGround) == 36);
static_assert(offsetof(SceneryObject, heading) == 40 && offsetof(SceneryObject, keyX) == 44);
static_assert(offsetof(SceneryObject, keyZ) == 48 && offsetof(SceneryObject, keyHeight) == 52);
static_assert(offsetof(SceneryObject, keyHeading) == 56 && offsetof(SceneryObject, zoneX) == 60);
static_assert(offsetof(SceneryObject, zoneZ) == 61 && offsetof(SceneryObject, runtime62) == 62);
static_assert(offsetof(SceneryObject, worldX) == 64 && offsetof(SceneryObject, worldZ) == 68);
static_assert(offsetof(SceneryObject, runtimeWords) == 72 && offsetof(SceneryObject, resetStates) == 104);
static_assert(offsetof(SceneryObject, runtime105) == 105 && offsetof(SceneryObject, transform) == 106);
static_assert(offsetof(SceneryObject, footprint) == 112 && offsetof(SceneryObject, directionX) == 120);
static_assert(offsetof(SceneryObject, directionZ) == 124);

enum : uint32_t {
    SCENERY_TYPED = 0x2,                 // a built-in kind: its type code is the model slot
    SCENERY_MISSION_MODELS = 0x8,        // its model comes from the mission's list
    SCENERY_FULL_OFFSETS = 0x10,         // x and z are full zone offsets
    SCENERY_SWITCHABLE = 0x80,           // the editor's switchable mark (Backspace), stored
    SCENERY_SLOT_KNOWN = 0x1000,         // run-time: the slot word names its model's slot
    SCENERY_ON_GROUND = 0x2000,          // run-time: the altitude was computed
    SCENERY_TAKEN = 0x10000,             // run-time: written by the current save
    SCENERY_MET = 0x20000,               // run-time: met by the renderer in this run
    SCENERY_STATE_CHANGED = 0x40000,     // written to the .OVR file
    SCENERY_FROM_SUP = 0x200000,         // run-time: read from a .SUP file
    SCENERY_NOT_SAVED = 0x400000,        // not saved with the editor's objects
    SCENERY_NEVER_STORED = 0x800000,
    SCENERY_DECODE_MASK = 0x14808A,      // the stored flags an object takes
    SCENERY_SAVE_KEEP_MASK = 0x40800A,   // the flags kept when run-time fields are cleared
    SCENERY_BOX_TYPE = 2,                // type code of a box building
};

enum : int32_t {
    SCENERY_OBJECT_BYTES = 128,
    // A box building of an .ORF file also carries the header vertex count (u16 at 128) and
    // 13 header vertices of three i16 (from 130) that its drawing writes.
    SCENERY_BOX_OBJECT_BYTES = 208,
    SCENERY_LIST_END = 0xFFFF,
    SCENERY_LIST_TABLE_BYTES = 64 * 4,   // the 64 list offsets, index row * 8 + column
    SCENERY_CELL_UNITS = 16384,          // x and z inside a cell
};

// The .SUP and .OVR files: u32 version, u32 count, count stored records, an end record.
enum : uint32_t {
    SUP_FILE_VERSION = 7221999,
    // OVR_FILE_VERSION (7231999) is in world/region.h.
    SCENERY_COORD_MASK = 0x5A3C96E1,     // the stored x and z are exclusive-ored with it
};
enum : int32_t {
    SCENERY_FILE_HEADER_BYTES = 8,
    SCENERY_STORED_BYTES = 104,          // 26 u32
    SCENERY_FILE_MAX_RECORDS = 999,
    SCENERY_FILE_BUFFER_BYTES = 8 + (999 + 1) * 104,
};
// Byte offsets of the stored record's words.
enum : int32_t {
    STORED_PRESENT_AT = 0, STORED_TYPE_AT = 4, STORED_OBJECT_WORD_AT = 8, STORED_FLAGS_AT = 12,
    STORED_Z_AT = 48, STORED_X_AT = 52, STORED_HEIGHT_AT = 56, STORED_HEADING_AT = 60,
    STORED_KEY_Z_AT = 64, STORED_KEY_X_AT = 68, STORED_KEY_HEIGHT_AT = 72, STORED_TRANSFORM_AT = 76,
    STORED_COLUMN_AT = 88, STORED_ROW_AT = 92, STORED_STATE_AT = 96,
};
// The kinds of WriteSceneryObjectFile.
enum : int32_t { SCENERY_WRITE_OVR = 1, SCENERY_WRITE_SUP = 2 };

// ---- Records -------------------------------------------------------------------------------------
// The stored record (104 bytes) of an object, and an object from a stored record (it keeps
// only its own SCENERY_MET; simOriginalScnStates decides the state bytes; a box building's
// footprint is rebuilt by the editor's reset).
void EncodeSceneryObject(const SceneryObject *object, uint8_t *stored);
void DecodeSceneryObject(const uint8_t *stored, SceneryObject *object);
// Clears the run-time words and bytes and keeps only SCENERY_SAVE_KEEP_MASK of the flags.
void ClearSceneryRuntimeFields(SceneryObject *object);

// ---- Lists ---------------------------------------------------------------------------------------
// The first object of cell `cell` (row * 8 + column) of a list buffer of `size` bytes, and the
// object after `object`: null at the list's end (the end mark, a size word below 128 or not a
// multiple of 4, or a record that the buffer does not hold whole).
SceneryObject *SceneryFirstObject(uint8_t *buffer, int32_t size, int32_t cell);
SceneryObject *SceneryNextObject(uint8_t *buffer, int32_t size, SceneryObject *object);

// Checks an .ORF image as read: each list's offset, its records (size word at least 128, a
// multiple of 4, inside the image, on no bytes another list or the offset table uses) and its
// end mark. A list that fails is emptied with an error line naming `name` and the cell (the
// image then grows by an end mark of its own); an image too short for its offset table is
// freed with an error line. Returns the number of lists emptied.
int32_t CheckSceneryObjectLists(uint8_t **image, int32_t *size, const char *name);

// Reads a .SUP file and builds the 64 lists of region (x, z) into a new buffer: its size, or 0
// (buffer null) when the file cannot be read, is of another version or too short. At most
// (file size - 8) / 104 and at most 999 records are taken; a count beyond them logs an error.
// (Declared in world/world.h, with ResetRegionObjectStates.)
// Sorts the stored records of a .SUP image (`records` of them) into the lists of region (x, z)
// behind the offset table of `lists`; the bytes written.
int32_t BuildCellObjectLists(const uint8_t *image, int32_t records, uint8_t *lists, int32_t x, int32_t z);
// The state reset of one list: 1 when an object of it changed.
int ResetCellObjectStates(uint8_t *buffer, int32_t size, int32_t cell);

// Applies the .OVR record whose key matches the object's x, z and height above ground (the
// first of them) with DecodeSceneryObject. Nothing without an image; the walk stops at the
// image's end. 1 when a record was applied.
int RestoreSceneryObjectPos(const uint8_t *overrideImage, int32_t size, SceneryObject *object);

// Writes the region's .OVR (kind 1, from its .ORF lists) or .SUP (kind 2) file through the
// core's replace-by-rename save: at most 999 objects, with "WARNING: HIT MAX # OUTPUT SUPP
// OBJECTS" when that count is reached. 0 written; 1 when nothing could be written.
int WriteSceneryObjectFile(RegionRecord *region, int32_t kind);
// The release's first step: the edited files written, unless switch SS or simFreezeScenery.
void SaveRegionSceneryEdits(RegionRecord *region);
