// Mission-object records: the block of 1000 records of 396 bytes (one per mission object, the
// run-time state and the script variables of each), the three id cross tables, the list of
// placed record-only objects and the lookups over them. Owns the block, the tables and the list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/simloop.h"

struct MOBJ;

enum : int { MISSION_OBJECT_RECORDS = 1000, MISSION_OBJECT_BYTES = 396 };

// ---- ObjectTypeId -----------------------------------------------------------------------------
// The kind of an object as scripts and the header give it: the number in bits 0..12, the
// category in bits 13..28, two selector bits and the dynamic bit (the object gets a MOBJ).
enum : uint32_t {
    OBJID_NUMBER_MASK = 0x00001FFF,
    OBJID_CATEGORY_MASK = 0x1FFFE000,
    OBJID_BIT29 = 0x20000000,
    OBJID_MODEL_BY_ID = 0x40000000,  // the model is found by the id in the model reference list
    OBJID_DYNAMIC = 0x80000000,
    OBJID_PLAIN_MAX = 0x1FFFFFF,     // without either selector bit, above this is invalid
    OBJID_DYNAMIC_MAX = 0x1FFFFF,    // a dynamic id above this (without bits 29..31) is out of range
};
// False for an id with neither selector bit whose value without them exceeds 0x1FFFFFF.
inline bool ObjectTypeIdValid(uint32_t id)
{
    if (id & (OBJID_BIT29 | OBJID_MODEL_BY_ID)) return true;
    return (id & ~(OBJID_BIT29 | OBJID_MODEL_BY_ID)) <= OBJID_PLAIN_MAX;
}
// False for a dynamic id whose value without bits 29, 30 and 31 exceeds 0x1FFFFF.
inline bool ObjectTypeIdInRange(uint32_t id)
{
    return !(id & OBJID_DYNAMIC) || (id & ~(OBJID_BIT29 | OBJID_MODEL_BY_ID | OBJID_DYNAMIC)) <= OBJID_DYNAMIC_MAX;
}
inline bool ObjectTypeIdDynamic(uint32_t id) { return (id & OBJID_DYNAMIC) != 0; }

// ---- The record -------------------------------------------------------------------------------
// Scripts address every field by its offset, so the layout is part of the mission format. The
// fields that held addresses hold 32-bit values: the object reference (below), world handles
// of terrain cells, and record references as a record index + 1.
struct MissionStoreSlot {
    uint16_t code;
    uint16_t count;
};
struct MissionObjectRecord {
    uint32_t objectRef;          // 0x000 (below)
    uint32_t scriptStart;        // 0x004 offset of the object's first command
    uint32_t placedBy;           // 0x008 image offset of the SETPOS that placed it; 0 none
    uint32_t fracX;              // 0x00C x zone fraction of the record's own position
    int32_t altitude;            // 0x010 above mean sea level, units
    uint32_t fracZ;              // 0x014
    int32_t requestedAltitude;   // 0x018 units; bit 31 above ground level
    int32_t origin[3];           // 0x01C model origin: x fraction, altitude, z fraction
    uint8_t zoneX;               // 0x028
    uint8_t zoneZ;               // 0x029
    uint16_t opcode;             // 0x02A the command being run
    int32_t id;                  // 0x02C the record's own index
    uint8_t free030[2];
    uint8_t skill;               // 0x032 0..3
    uint8_t samsLaunched;        // 0x033 weapons a record-only site has launched
    int32_t worldX;              // 0x034 zone x 0x5A0000 + (x fraction >> 8)
    int32_t worldZ;              // 0x038
    int32_t gridColumn;          // 0x03C (x fraction >> 22) + zone x 360
    int32_t gridRow;             // 0x040
    uint32_t terrainCell;        // 0x044 world handle of the cell under it; 0 not loaded
    uint32_t terrainCell2;       // 0x048 second cell value of the same query: the world handle
                                 // of that cell's region, 0 while not known
    int32_t takeOff;             // 0x04C 1 once launched from a catapult
    uint32_t flags;              // 0x050 MREC_F_ bits
    uint8_t landing;             // 0x054 MREC_L_ bits
    uint8_t free055;
    uint8_t invalid;             // 0x056 bit 7: every lookup of the id fails
    uint8_t destroyed;           // 0x057 1: a record-only object was destroyed
    int32_t delayDeadline;       // 0x058 mission milliseconds
    int32_t resetWord;           // 0x05C -1 at reset; the AI's engaged-by word: -1 once an
                                 // object reacted to this one, then the attacker's id
    int32_t targetedBy;          // 0x060 objects targeting this record
    int32_t reactedTo;           // 0x064 id of the threat the object last reacted to, -1 none
    int32_t evadeMark;           // 0x068 3 while evading
    int32_t evadeReason;         // 0x06C 1 evading by order, 2 for lack of air-to-air missiles
    uint8_t free070[3];
    uint8_t sideCopy;            // 0x073 copy of the side variable
    int32_t samNextLaunch;       // 0x074 a site's next SAM launch time (sim milliseconds);
                                 // cleared when variable 0x184 is written
    uint8_t projectileHits;      // 0x078 gun hits on a placed record-only object
    uint8_t damage;              // 0x079 damage of a ground target, 0..0x20 (destroyed)
    uint8_t netFlags;            // 0x07A MREC_NET_ bits
    uint8_t free07B[3];
    uint8_t markFlags;           // 0x07E MREC_M_ bits
    uint8_t free07F;
    int16_t gunShotTimer;        // 0x080 a gun site's shot timer: a shot once it is negative
    uint8_t deckSpot;            // 0x082 carrier deck spot
    uint8_t speedLevel;          // 0x083 0..120
    uint32_t typeIdCopy;         // 0x084 the object's ObjectTypeId
    uint32_t vehicleRecord;      // 0x088 always 0 for a record-only object
    uint8_t free08C[4];
    uint32_t burstTarget;        // 0x090 a gun burst's target record: its index + 1, 0 none
    int16_t burstRounds;         // 0x094 shots left in the armed gun burst
    int16_t speedX6;             // 0x096 speed times 6
    uint32_t launchSequence;     // 0x098 a site's launch sequence value (the high byte counts
                                 // launches); its SAMs carry it as their network reference
    uint8_t free09C[6];
    uint16_t modelSlot;          // 0x0A2 model slot of a record-only object
    // The scene's words of a record-only object, in bytes the format leaves free below the
    // script variables: its eye distance (global units) and the variant bytes and model word
    // of its draw.
    uint32_t eyeDistance;        // 0x0A4
    uint8_t variant[2];          // 0x0A8
    uint16_t modelWord;          // 0x0AA
    uint8_t free0AC[20];
    // Script variables from here on.
    uint32_t varType;            // 0x0C0 ObjectTypeId (the script's first OBJVAR)
    int32_t varSkill;            // 0x0C4 0..99
    uint8_t free0C8[4];
    int32_t varSide;             // 0x0CC
    int32_t varDestinationRange; // 0x0D0 units: the destination counts as reached within it
    uint32_t varEndConditions;   // 0x0D4
    uint32_t varDestruction;     // 0x0D8 bit 2 destroyed
    int32_t varScore;            // 0x0DC score value of its kill; the player's own is the mission score
    uint32_t varName;            // 0x0E0 image offset of the object's name; 0 none
    uint8_t free0E4[4];
    int32_t varSeek;             // 0x0E8 cleared by the SEEK commands and TAKEOFF
    uint8_t free0EC[16];
    int32_t varAiMode;           // 0x0FC 1: the player's wingman
    // The AI's reaction codes (0 ignore, 1 attack, 2 attack unless already attacked, 3 evade)
    // and engage ranges in whole miles, by threat slot 0..6 (sim/think.h).
    int32_t varReaction[7];      // 0x100
    int32_t varEngageRange[7];   // 0x11C
    uint8_t free138[20];
    int32_t varFuel;             // 0x14C
    MissionStoreSlot stores[10]; // 0x150 {store code, count}
    uint32_t altitudeWord;       // 0x178 units in bits 0..30; bit 31 above ground / terrain following
    int32_t startHeading;        // 0x17C angle units
    int32_t speedKnots;          // 0x180
    int32_t var184;              // 0x184 a site's SAM reload interval in tenths of a second;
                                 // writing it clears 0x074
    uint8_t free188[4];
};
#define MREC_AT(field, offset) static_assert(offsetof(MissionObjectRecord, field) == (offset), #field)
static_assert(sizeof(MissionObjectRecord) == MISSION_OBJECT_BYTES);
MREC_AT(objectRef, 0x000); MREC_AT(scriptStart, 0x004); MREC_AT(placedBy, 0x008);
MREC_AT(fracX, 0x00C); MREC_AT(altitude, 0x010); MREC_AT(fracZ, 0x014);
MREC_AT(requestedAltitude, 0x018); MREC_AT(origin, 0x01C); MREC_AT(zoneX, 0x028);
MREC_AT(zoneZ, 0x029); MREC_AT(opcode, 0x02A); MREC_AT(id, 0x02C); MREC_AT(skill, 0x032);
MREC_AT(samsLaunched, 0x033); MREC_AT(worldX, 0x034); MREC_AT(worldZ, 0x038);
MREC_AT(gridColumn, 0x03C); MREC_AT(gridRow, 0x040); MREC_AT(terrainCell, 0x044);
MREC_AT(terrainCell2, 0x048); MREC_AT(takeOff, 0x04C); MREC_AT(flags, 0x050);
MREC_AT(landing, 0x054); MREC_AT(invalid, 0x056);
MREC_AT(destroyed, 0x057); MREC_AT(delayDeadline, 0x058); MREC_AT(resetWord, 0x05C);
MREC_AT(targetedBy, 0x060); MREC_AT(reactedTo, 0x064); MREC_AT(evadeMark, 0x068);
MREC_AT(evadeReason, 0x06C); MREC_AT(eyeDistance, 0x0A4); MREC_AT(variant, 0x0A8);
MREC_AT(modelWord, 0x0AA); MREC_AT(varReaction, 0x100); MREC_AT(varEngageRange, 0x11C); MREC_AT(projectileHits, 0x078); MREC_AT(damage, 0x079); MREC_AT(netFlags, 0x07A); MREC_AT(varScore, 0x0DC); MREC_AT(sideCopy, 0x073); MREC_AT(samNextLaunch, 0x074);
MREC_AT(markFlags, 0x07E); MREC_AT(deckSpot, 0x082); MREC_AT(speedLevel, 0x083);
MREC_AT(typeIdCopy, 0x084); MREC_AT(vehicleRecord, 0x088); MREC_AT(burstTarget, 0x090);
MREC_AT(gunShotTimer, 0x080); MREC_AT(burstRounds, 0x094); MREC_AT(launchSequence, 0x098);
MREC_AT(speedX6, 0x096); MREC_AT(modelSlot, 0x0A2); MREC_AT(varType, 0x0C0);
MREC_AT(varSkill, 0x0C4); MREC_AT(varSide, 0x0CC); MREC_AT(varEndConditions, 0x0D4);
MREC_AT(varDestinationRange, 0x0D0); MREC_AT(varDestruction, 0x0D8); MREC_AT(varName, 0x0E0); MREC_AT(varSeek, 0x0E8);
MREC_AT(varAiMode, 0x0FC); MREC_AT(varFuel, 0x14C); MREC_AT(stores, 0x150);
MREC_AT(altitudeWord, 0x178); MREC_AT(startHeading, 0x17C); MREC_AT(speedKnots, 0x180);
MREC_AT(var184, 0x184);
#undef MREC_AT

// Byte offsets of the fields other modules address in the block's bytes.
enum : size_t {
    MREC_OBJECT = offsetof(MissionObjectRecord, objectRef),
    MREC_ID = offsetof(MissionObjectRecord, id),
    MREC_SAMS_LAUNCHED = offsetof(MissionObjectRecord, samsLaunched),
    MREC_FLAGS = offsetof(MissionObjectRecord, flags),
    MREC_INVALID = offsetof(MissionObjectRecord, invalid),
    MREC_DESTRUCTION = offsetof(MissionObjectRecord, varDestruction),
    MREC_FIRST_VARIABLE = offsetof(MissionObjectRecord, varType),
};
enum : uint32_t {
    MREC_F_NO_BIT29 = 0x2,        // the id has no bit 29
    MREC_F_DESTROYED = 0x4,       // destroyed while record-only
    MREC_F_MODEL_BY_ID = 0x8,     // the id has bit 30
    MREC_F_DELAY = 0x200,         // a DELAY is running
    MREC_F_NET_SLOT = 0x400,      // multiplayer slot
    MREC_F_NET_PLAYER = 0x800,    // flown by a network player
    MREC_F_ID_CHECKED = 0x8000,   // id validated
    // The scene's draw flags in the same word: listed in this frame's near list; the model
    // slot word is valid. With MREC_F_NO_BIT29 the model is found in the built-in list, and
    // with MREC_F_MODEL_BY_ID as well in the mission's own list.
    MREC_F_NEAR_LISTED = 0x1,
    MREC_F_SLOT_VALID = 0x1000,
};
// The network byte: the record changed (a building-damage mission sends it to the peers).
enum : uint8_t { MREC_NET_CHANGED = 0x80 };
// The landing byte: the object stands on the ground or a deck; it was ditched or belly-landed.
enum : uint8_t { MREC_L_LANDED = 0x08, MREC_L_DITCHED = 0x10 };
enum : uint8_t {
    MREC_M_NAV_TARGET = 0x01, MREC_M_SPECIAL_TARGET = 0x02, MREC_M_CATAPULT = 0x18,
    // A site's marks: set at three SAM launches out of four (the same bit as the special
    // target's); the gun burst's every-other-call toggle.
    MREC_M_SAM_MARK = 0x02, MREC_M_BURST_TOGGLE = 0x04,
    MREC_M_EDITED = 0x80,
    MREC_INVALID_BIT = 0x80, MREC_INVALID_ALL = 0xFF,
};
// Bits of the destruction variable, the object's events: the player moved under power, the
// object was destroyed or removed, the player came to rest on the carrier deck or an airfield.
enum : uint32_t { MREC_EVENT_MOVED = 0x02, MREC_DESTROYED_BIT = 0x04, MREC_EVENT_AT_REST = 0x08 };

// The object reference of a record: 0 no object, 0x5555 a placed record-only object, -1 the
// object is gone, and 0x00100000 + slot x 0x800 an object of the table. The last are positive
// and above every special value, so a script's compare of the word sees what it always saw.
enum : uint32_t {
    MREC_OBJECT_NONE = 0, MREC_OBJECT_PLACED = 0x5555, MREC_OBJECT_GONE = 0xFFFFFFFF,
    MREC_OBJECT_TABLE_BASE = 0x00100000, MREC_OBJECT_SLOT_STRIDE = 0x800,
};
inline uint32_t MissionRefOfSlot(int slot)
{
    return MREC_OBJECT_TABLE_BASE + (uint32_t)slot * MREC_OBJECT_SLOT_STRIDE;
}
// The slot an object reference names, or -1 when it names no object of the table.
inline int MissionRefSlot(uint32_t ref)
{
    if (ref < MREC_OBJECT_TABLE_BASE) return -1;
    uint32_t d = ref - MREC_OBJECT_TABLE_BASE;
    if (d % MREC_OBJECT_SLOT_STRIDE || d / MREC_OBJECT_SLOT_STRIDE >= (uint32_t)OBJECT_TABLE_SLOTS) return -1;
    return (int)(d / MREC_OBJECT_SLOT_STRIDE);
}

// ---- The block ------------------------------------------------------------------------------
// The 1000 records, or null while no block is allocated.
extern uint8_t *MissionObjectVars;
// Allocates the block through the counted allocator and clears it: 0, or 1 when the heap refuses.
int AllocMisnObjVars(void);
// Logs "DeAllocMisnObjVars()" and frees the block when it exists.
void DeAllocMisnObjVars(void);
// Record `index` (0..999) of the block, as bytes or as the record; null when there is no block
// or no such record.
uint8_t *MissionObjectRecordAt(int index);
MissionObjectRecord *MissionRecord(int index);
// The index of a record of the block, or -1.
int MissionRecordIndex(const MissionObjectRecord *rec);

// ---- Id cross tables ------------------------------------------------------------------------
// Mission-object id to record index. `commands` serves every command, `maskedWaits` the masked
// waits (opcodes 48 and 49), `swap` the simulation's object swap.
struct MissionXrefTables {
    int32_t commands[MISSION_OBJECT_RECORDS];
    int32_t maskedWaits[MISSION_OBJECT_RECORDS];
    int32_t swap[MISSION_OBJECT_RECORDS];
};
extern MissionXrefTables MissionXrefs;
// For each script-list entry of the loaded image, at most 1000, maps its id to itself in all
// three tables: 0, or -1 after counting an internal error when the image has no script list,
// holds more than 1000 entries, runs into the image end or names an id outside 0..999 (the
// others are mapped all the same).
int InitObjectsXrefs(void);

// ---- Lookups ----------------------------------------------------------------------------------
struct MissionLookup {
    MissionObjectRecord *record;  // null for an id outside 0..999 or without a block
    bool invalid;                 // the record's invalid bit, or true without a record
};
// The record of a mission-object id through the first cross table; an id outside 0..999 counts
// an internal error. The commands' second entry point is this one. The masked waits' entry
// maps through the second table.
MissionLookup MissionObjectLookup(int32_t id);
MissionLookup MissionObjectLookupMasked(int32_t id);

// The nearest scripted mission object to a world point within a range (world units, the
// approximate planar distance; a later entry wins a tie): a placed record-only object, a ship
// or an object on the ground that rides no deck. Its record (null when none), its world x and
// z and its record's model-origin altitude >> 8 (mission/missionsvc.cpp). The second entry
// answers the record alone.
struct MissionNearest {
    MissionObjectRecord *record;
    int32_t x, altitude, z;
};
MissionNearest MissionObjectNearest(int32_t x, int32_t z, int32_t range);
MissionObjectRecord *MissionObjectNearestRecord(int32_t x, int32_t z, int32_t range);

// True when a record of the loaded image's script list refers to the object.
bool ObjectReferencedByMission(const MOBJ *obj);
// Marks every record (all 1000) that refers to the object invalid.
void MissionObjectInvalidate(const MOBJ *obj);

// ---- Placed record-only objects --------------------------------------------------------------
// Records in order of placement, ended by the first null entry; the renderer, the radar and
// cockpit pages, the avionics bridge, the projectile hit tests and the network walk it.
enum : int { STATIC_OBJECT_LIST_MAX = 1000 };
extern MissionObjectRecord *StaticObjectList[STATIC_OBJECT_LIST_MAX + 1];
// Appends the record unless it is listed already: 0; a full list counts an internal error, 1.
int StaticObjectListAdd(MissionObjectRecord *rec);
// Takes the record out, moving the later entries down one place: 1, or 0 when it was not listed.
int StaticObjectListRemove(const MissionObjectRecord *rec);
bool StaticObjectListContains(const MissionObjectRecord *rec);
void StaticObjectListClear(void);
