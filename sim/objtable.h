// The object table: the 128 MOBJ slots behind ObjectTableBase (sim/simloop.h), the companion
// tables indexed by the same slot (station rows, extension records), the 1000 situation
// records and the 100 wreck marks cleared with it; slot lookups and checked links, the
// removals, the group operations and the ground-start test. Owns the companion tables.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/trails.h"
#include "sim/mobj.h"
#include "sim/simloop.h"

enum : int {
    // 32 station bytes a slot, and the hardpoint stations 32 to 34 beyond them.
    STATION_ROW_BYTES = 36,
    SITUATION_RECORDS = 1000,
    SITUATION_THREAT_SLOTS = 9,
    WRECK_MARKS = 100,
    WRECK_MARK_BYTES = 128,
};

extern uint8_t StationTable[OBJECT_TABLE_SLOTS][STATION_ROW_BYTES];

// 1,184 bytes a slot; from byte 32 on the part records of two crew-figure skeletons, the
// second 592 bytes after the first.
struct ObjectExtRecord {
    uint8_t head[32];
    PartRecord crewParts[144];
};
static_assert(sizeof(ObjectExtRecord) == 1184);
extern ObjectExtRecord ObjectExtRecords[OBJECT_TABLE_SLOTS];

// The AI's awareness of one mission object, indexed by its mission-object id: the task it
// saved when an engagement started, and its nearest threat of each kind (sim/think.h).
enum : uint32_t { SITUATION_EMPTY = 0x7FFFFFFF };
struct SituationThreat {
    uint32_t distance;  // approximate 3-D distance; SITUATION_EMPTY none
    uint32_t handle;    // ThreatHandle: the threat object or record, 0 none
};
struct SituationRecord {
    uint32_t savedTarget;         // the task saved while engaged: target word
    uint32_t savedTargetType;     // a slot target's type word then
    uint8_t savedTargetFlags;     // and its first flag byte
    uint8_t savedControlFlags;    // the object's third flag byte
    uint8_t savedThrottle;        // the high byte of its throttle command
    int32_t savedDestination[3];
    int32_t savedAimPoint[3];
    SituationThreat threats[SITUATION_THREAT_SLOTS];
};
extern SituationRecord SituationRecords[SITUATION_RECORDS];

// A threat held by a situation record: an object of the table, named by its slot and the
// slot's use count at the time (so a slot freed and used again by another object no longer
// matches), or a mission-object record by its index. 0 names nothing.
enum : uint32_t {
    THREAT_HANDLE_OBJECT = 0x80000000, THREAT_HANDLE_RECORD = 0x40000000,
    THREAT_HANDLE_SLOT_MASK = 0x7F, THREAT_HANDLE_USE_SHIFT = 8, THREAT_HANDLE_USE_MASK = 0xFFFF,
    THREAT_HANDLE_INDEX_MASK = 0x3FF,
};
// Counts the uses of each slot: it moves on every time the slot is freed.
extern uint16_t ObjectSlotUses[OBJECT_TABLE_SLOTS];
// The handle of an object of the table (0 for one outside it) or of a record (0 for none).
uint32_t ThreatHandleOfObject(const MOBJ *obj);
uint32_t ThreatHandleOfRecord(const void *record);
// What a handle names: the object while its slot is still the same use and active, the record
// while it is not invalid; null otherwise and for a handle of the other kind. A handle that
// names neither kind, or a slot or record past its table, is an internal error.
MOBJ *ThreatHandleObject(uint32_t handle);
uint8_t *ThreatHandleRecord(uint32_t handle);
inline bool ThreatHandleIsRecord(uint32_t handle) { return (handle & THREAT_HANDLE_RECORD) != 0; }

// Crash sites and wreck marks: 128-byte records that start with a copy of the crashed
// object's first 128 bytes (their fields are the renderer's, render/trails.h).
extern CrashSite WreckMarks[WRECK_MARKS];
static_assert((int)WRECK_MARKS == (int)CRASH_SITES && (int)WRECK_MARK_BYTES == (int)CRASH_SITE_BYTES);

// 0 when the pointer lies inside the object table's block, 1 otherwise (also with no table).
int IsOutsideObjectPool(const void *pointer);
// The slot of a record of the table (its byte offset / 2,048), or -1 for one outside it.
int ObjectSlotOf(const MOBJ *obj);
// The player's aircraft is the record of slot 0.
inline bool ObjectIsPlayer(const MOBJ *obj) { return ObjectSlotOf(obj) == 0; }
// The object's mission-object record, or null. A handle past the 1000 records, or one whose
// record names another object, is an internal error and gives null.
uint8_t *ObjectMissionRecord(const MOBJ *obj);
// The object's parent (an attached object's), or null. A slot outside the table or naming a
// free slot is an internal error and gives null.
MOBJ *ObjectParent(const MOBJ *obj);
// The situation record of the object's mission object, or null when it has no record.
SituationRecord *ObjectSituation(const MOBJ *obj);
// Frees a slot: every flag byte becomes 0; the other fields stay until the slot is reused.
void ObjectSlotFree(MOBJ *obj);

// The player's weapons in flight become 0; every record of slots 1..127 owned by the player
// (owner reference 0), active or not, has its trail released and is zeroed.
void ObjectSlotsClearFree(void);

// The end of an object's life (its own step, when it expires or is destroyed); the removal
// the network orders; the second entry the group removal uses. Each acts on an active object.
void ObjectRemove(MOBJ *obj);
void ObjectRemoveForNet(MOBJ *obj);
void ObjectRemove_C(MOBJ *obj);
// Removes the other active members of the object's group, keeping the group's own leader
// (the slot its owner reference names).
void ObjectRemoveGroup(MOBJ *obj);
// When a leader referenced by a mission object dies: the first eligible member of its
// formation leads, the others follow it and re-target what targeted the dead one.
void GroupLeaderSuccession(MOBJ *dead);
// After the region window asked for new regions: every active object set on the terrain under
// it and lifted when it lies 25 feet or more below the new ground (sim/flightstart.cpp).
void ObjectsReseatOnTerrain(void);
