// Missions: initialisation of the mission data and objects, and the mission-object variable
// block (1000 records of 396 bytes).
#pragma once
#include <cstddef>
#include <cstdint>

struct MOBJ;

enum : int { MISSION_OBJECT_RECORDS = 1000, MISSION_OBJECT_BYTES = 396 };

// 0 on success; a failure shows "MISSION INITIALIZATION ERROR", sets exit code -1, gives -1.
int MissionInit(void);
void MissionReset(void);
void AllocMisnObjVars(void);
void DeAllocMisnObjVars(void);
// The mission-object variable block, or null.
extern uint8_t *MissionObjectVars;
// The start view from the mission header; the SN records bound to their scenery objects;
// the empty hook of a mission start.
void MissionSetStartView(void);
void MissionBindSnObjects(void);
void MissionStartHook(void);
// 1 lets the mission script step.
extern uint8_t MissionScriptGate;

// Fields of a mission-object record the simulation reads and writes, by offset.
enum : size_t {
    MREC_OBJECT = 0x000,         // u32 object reference (below)
    MREC_ID = 0x02C,             // i32 mission-object id (the record's own index)
    MREC_SAMS_LAUNCHED = 0x033,  // u8 weapons a record-only site has launched
    MREC_FLAGS = 0x050,          // u32; 0x800 flown by a network player
    MREC_INVALID = 0x056,        // u8; bit 7 makes every lookup of the id fail
    MREC_DESTRUCTION = 0x0D8,    // u32 script variable; bit 2 (4) destroyed or removed
};
// The object reference of a record: 0 none, slot + 1 an object of the table, 0x5555 a placed
// record-only object, 0xFFFFFFFF the object is gone.
enum : uint32_t {
    MREC_OBJECT_NONE = 0, MREC_OBJECT_PLACED = 0x5555, MREC_OBJECT_GONE = 0xFFFFFFFF,
    MREC_INVALID_ALL = 0xFF, MREC_DESTROYED_BIT = 0x04, MREC_FLAG_NET_PLAYER = 0x800,
};
// Record `index` (0..999) of the block, or null when there is no block or no such record.
uint8_t *MissionObjectRecordAt(int index);
// True when a mission-object record refers to the object.
bool ObjectReferencedByMission(const MOBJ *obj);
// Marks every record that refers to the object invalid.
void MissionObjectInvalidate(const MOBJ *obj);
// Swaps the mission-object bookkeeping (scripts and id cross tables) of two objects when a
// new formation leader takes over. Not built yet: no scripts are loaded, so nothing moves.
void MissionObjectSwap(MOBJ *a, MOBJ *b);
