// The mission image: the block the world loads "ZR4X10.DAT" into at start-up and reloads at every
// mission start, addressed by byte offsets from its first byte. This module is the one reader
// of it: every field is a little-endian load that fails unless it lies wholly inside the image,
// texts stop at the image end, and the header, the script list, the script commands, the
// navigation points, the scenery records and the network object list are walked here and
// nowhere else.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// An image and its byte count. Consumers take the loaded one from MissionImage() and hand it
// to the readers below; tests and the sample-world builder hand in images of their own.
struct MissionImageRef {
    uint8_t *data;
    uint32_t size;
};
// The loaded mission block, or {null, 0} while none is loaded.
MissionImageRef MissionImage(void);

// ---- Bounded fields ---------------------------------------------------------------------------
// True when [offset, offset + length) lies inside the image.
bool MissionImageFits(MissionImageRef img, uint32_t offset, uint32_t length);
// Each read answers false, leaving *out 0, when the field does not lie wholly inside the image.
bool MissionImageU8(MissionImageRef img, uint32_t offset, uint8_t *out);
bool MissionImageU16(MissionImageRef img, uint32_t offset, uint16_t *out);
bool MissionImageI16(MissionImageRef img, uint32_t offset, int16_t *out);
bool MissionImageU32(MissionImageRef img, uint32_t offset, uint32_t *out);
bool MissionImageI32(MissionImageRef img, uint32_t offset, int32_t *out);
// The image is written in place while a mission runs; a write outside it is refused.
bool MissionImagePutU16(MissionImageRef img, uint32_t offset, uint16_t value);
bool MissionImagePutU32(MissionImageRef img, uint32_t offset, uint32_t value);
// The zero-terminated text at `offset`, at most maxChars characters, cut at the image end.
// Offset 0 is no text; an offset outside the image is none as well and counts an internal error.
std::string MissionImageText(MissionImageRef img, uint32_t offset, uint32_t maxChars);

// ---- Header -----------------------------------------------------------------------------------
// Byte offsets of the header fields the system reads; every other header byte is carried as is.
enum MissionHeaderOffset : uint32_t {
    MHDR_MISSION_NUMBER = 0x000,   // i16; the override file must carry the same number
    MHDR_START_TIME = 0x14A,       // u16 minutes after midnight
    MHDR_START_VIEW_MODE = 0x154,  // i32 0..3
    MHDR_START_VIEW_A = 0x158,     // i32 mode 1: x offset in feet; mode 3: latitude
    MHDR_START_VIEW_B = 0x15C,     // i32 mode 1: z offset in feet; mode 3: longitude
    MHDR_START_VIEW_ALT = 0x160,   // i32 feet
    MHDR_MISSION_KIND = 0x164,     // i32; 4 allows the landscape traversal key
    MHDR_CLOUD_LOWER = 0x17A,      // u16 feet
    MHDR_CLOUD_UPPER = 0x180,      // u16 feet
    MHDR_PLAYER_START = 0x186,     // i16: -2 latitude start, -1 carrier deck, else a runway index
    MHDR_HOME_RUNWAY = 0x188,      // i16; -1 the carrier is home
    MHDR_DECK_SPOT = 0x18A,        // i16 1..22
    MHDR_START_A = 0x18C,          // i32 latitude, or z offset along the runway in feet
    MHDR_START_B = 0x190,          // i32 longitude, or x offset across the runway in feet
    MHDR_START_ALT = 0x194,        // i32 feet; bit 31 above ground level
    MHDR_START_HEADING = 0x198,    // i32 degrees (runway start: from the runway heading)
    MHDR_START_SPEED = 0x19C,      // i32 knots
    MHDR_SECOND_PART = 0x1A0,      // i32 offset of the image's second part; 0 or less none
    MHDR_VEHICLE = 0x1A4,          // u32 ObjectTypeId of the player's vehicle
    MHDR_FUEL = 0x1AA,             // u16
    MHDR_STORES = 0x1AC,           // u16 x 8, in the order of the player's store loadout
    MHDR_NET_OBJECTS = 0x1BC,      // i32 offset of the network object list; 0 or less none
    MHDR_COUNTERMEASURES = 0x1C0,  // u16 x 2: stores 6001 and 6002
    MHDR_SCRIPT_LIST = 0x1C4,      // i32 offset; 0 or less none
    MHDR_NAV_TABLE = 0x1C8,        // i32 offset; 0 or less none
    MHDR_SN_TABLE = 0x1CC,         // i32 offset; 0 or less none
    MHDR_OPTIONS = 0x1D2,          // u16, copied to the core at mission start
    MHDR_BYTES = 0x1D4,            // the header ends behind the option word
};
enum : int { MHDR_STORE_WORDS = 8, MHDR_COUNTERMEASURE_WORDS = 2 };
// The largest mission image a node takes (from a file or from a host).
enum : uint32_t { MISSION_IMAGE_MAX_BYTES = 4u << 20 };

struct MissionHeader {
    int16_t missionNumber;
    uint16_t startTime;
    int32_t startViewMode, startViewA, startViewB, startViewAltitude;
    int32_t missionKind;
    uint16_t cloudLower, cloudUpper;
    int16_t playerStart, homeRunway, deckSpot;
    int32_t startA, startB, startAltitude, startHeading, startSpeed;
    uint32_t vehicle;
    uint16_t fuel;
    uint16_t stores[MHDR_STORE_WORDS];
    uint16_t countermeasures[MHDR_COUNTERMEASURE_WORDS];
    int32_t scriptList, navTable, snTable;  // as stored
    uint16_t options;
    int32_t netObjects;  // as stored
};
// All named fields; false (and a zeroed header) for an image shorter than the header.
bool MissionHeaderRead(MissionImageRef img, MissionHeader *out);

// The offset of a table of the header, or 0 for none: a stored offset of 0 or less, or one that
// points outside the image (which counts an internal error).
uint32_t MissionScriptListAt(MissionImageRef img);
uint32_t MissionNavTableAt(MissionImageRef img);
uint32_t MissionSnTableAt(MissionImageRef img);
uint32_t MissionNetObjectListAt(MissionImageRef img);

// ---- Tables -----------------------------------------------------------------------------------
// The walks below take an entry by its index from 0 and answer 1 for an entry, 0 at the end
// marker (or with no table), and -1 when the table runs into the image end before its marker,
// which counts an internal error. Walkers go up from 0 and stop at the first answer that is not 1.
enum { MISSION_ENTRY = 1, MISSION_TABLE_END = 0, MISSION_TABLE_CUT = -1 };

// Script list: 8 bytes an entry; an id of -1 ends it. At most 1000 entries are honoured.
enum : int { SCRIPT_LIST_MAX = 1000, SCRIPT_ENTRY_BYTES = 8, SCRIPT_LIST_END = -1 };
struct ScriptListEntry {
    int32_t id;         // mission-object id 0..999 (0 the player)
    uint32_t position;  // offset of the object's current command
};
int MissionScriptEntryRead(MissionImageRef img, int index, ScriptListEntry *out);
// Stores a new script position into entry `index`; false when the entry is not in the image.
bool MissionScriptPositionPut(MissionImageRef img, int index, uint32_t position);

// Navigation points: 32 bytes each, a number of -1 ends the table.
struct NavPointRecord {
    int32_t number;      // -1 ends the table
    uint16_t radius;     // arrival radius, world units
    uint8_t zoneX;       // fixed point: filled at mission start
    uint8_t zoneZ;
    uint8_t flags;       // bit 2: a mission object reached the point
    uint8_t kind;        // 1 and 3 mark a referenced mission object as a navigation target
    uint16_t reference;  // a mission-object id, 0x4000 + a scenery index, or 0xFFFF fixed
    int32_t a;           // fixed: latitude (then zone fraction); referenced: z offset
    int32_t b;           // fixed: longitude (then zone fraction); referenced: x offset
    int32_t altitude;    // feet; fixed: bit 30 keeps the above-ground flag
    uint32_t nameOffset; // 8 characters are shown
    uint32_t textOffset; // 48 characters are shown
};
static_assert(sizeof(NavPointRecord) == 32);
static_assert(offsetof(NavPointRecord, radius) == 4 && offsetof(NavPointRecord, zoneX) == 6 &&
              offsetof(NavPointRecord, zoneZ) == 7 && offsetof(NavPointRecord, flags) == 8 &&
              offsetof(NavPointRecord, kind) == 9 && offsetof(NavPointRecord, reference) == 10 &&
              offsetof(NavPointRecord, a) == 12 && offsetof(NavPointRecord, b) == 16 &&
              offsetof(NavPointRecord, altitude) == 20 && offsetof(NavPointRecord, nameOffset) == 24 &&
              offsetof(NavPointRecord, textOffset) == 28);
enum : uint16_t { NAV_REF_FIXED = 0xFFFF, NAV_REF_SCENERY = 0x4000 };
enum : int { NAV_NAME_CHARS = 8, NAV_TEXT_CHARS = 48 };
int MissionNavPointRead(MissionImageRef img, int index, NavPointRecord *out);
bool MissionNavPointPut(MissionImageRef img, int index, const NavPointRecord &rec);

// Scenery-object records: 20 bytes each, a first dword of -1 ends the table. Commands name a
// record by its index from 0.
struct SnRecord {
    int32_t latitude;      // 0 with a longitude of 0: near the current view point
    int32_t longitude;
    uint32_t key;          // the key of the scenery object to bind
    uint32_t boundObject;  // world handle of the bound scenery object; 0 while unbound
    int32_t state;
};
static_assert(sizeof(SnRecord) == 20);
static_assert(offsetof(SnRecord, key) == 8 && offsetof(SnRecord, boundObject) == 12 &&
              offsetof(SnRecord, state) == 16);
int MissionSnRecordRead(MissionImageRef img, int index, SnRecord *out);
bool MissionSnRecordPut(MissionImageRef img, int index, const SnRecord &rec);
// The bound scenery object of record `index` of the loaded image (bit 0x4000 of the index is
// ignored); 0 with no table. An index at or past the table's end counts an internal error and
// gives 0.
uint32_t MissionSnObject(int index);

// Network object list: the mission-object ids a host registers as its entities when it starts,
// 4 bytes an entry, -1 ends it. At most 1000 entries are honoured.
enum : int { NET_OBJECT_LIST_MAX = 1000 };
int MissionNetObjectRead(MissionImageRef img, int index, int32_t *id);

// ---- Mission text -----------------------------------------------------------------------------
// Section `n` of the loaded "ZR4X10.TXT": sections are separated by '~' and a zero byte ends the
// text. Section 0 is the map name, 4 the orders, 5 the objective. Empty when absent.
enum : int { MTEXT_MAP_NAME = 0, MTEXT_ORDERS = 4, MTEXT_OBJECTIVE = 5 };
std::string MissionTextSection(int n);
