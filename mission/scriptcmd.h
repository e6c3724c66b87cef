// Script commands as they lie in the mission image: a 16-bit opcode, the 16-bit mission-object id
// the command acts on and arguments of a length fixed per opcode (CK BOUNDS carries its own).
// Owns the opcode table (names, lengths, argument layouts) and reads commands and their
// arguments through the image's bounded reader.
#pragma once
#include <cstdint>

#include "mission/missionimage.h"

enum ScriptOpcode : int16_t {
    OP_END = -1,  // ends a script; the position stays on it
    OP_SYSVAR = 1, OP_OBJVAR, OP_DELAY, OP_MESSAGE, OP_CAMERA, OP_SETPOS, OP_SETPOS_DECK,
    OP_SETPOS_RWY_REL, OP_SETPOS_OBJ_REL, OP_TAKEOFF, OP_SEEKPOS, OP_SEEKOBJ, OP_LAND, OP_TAXI,
    OP_FOLLOWROAD, OP_SETORD, OP_DESTRUCT, OP_REMOVE, OP_JUMP, OP_JVEC, OP_JVGC, OP_JVLC, OP_JVNC,
    OP_WAITVEC, OP_WAITVGC, OP_WAITVLC, OP_WAITVNC, OP_ADDVC, OP_KEYBRD, OP_PLY_CTRL,
    OP_EXIT_PROGRAM, OP_CK_BOUNDS, OP_COLL_AVOID_ON, OP_COLL_AVOID_OFF, OP_TER_FOLLOW_ON,
    OP_TER_FOLLOW_OFF, OP_END_MISSION, OP_MULTIPLAYER, OP_SET_SN_STATE, OP_WAIT_SN_OBJ_EC,
    OP_WAIT_SN_OBJ_GC, OP_WAIT_SN_OBJ_LC, OP_WAIT_SN_OBJ_NC, OP_PLAYSND, OP_START_A_FIRE,
    OP_TARGET_OBJECT, OP_CLEAR_DESTROYED, OP_WAIT_MASK_CLEAR, OP_WAIT_MASK_SET,
    SCRIPT_OPCODES = OP_WAIT_MASK_SET,  // opcodes 1..49
};

// How an argument is stored. A position is the image offset of a command (jump targets), a
// text the image offset of a zero-terminated text; both are u32.
enum ScriptArgKind : uint8_t { SARG_I16, SARG_U16, SARG_I32, SARG_U32, SARG_POSITION, SARG_TEXT, SARG_CHARS };
enum : int { SCRIPT_HEAD_BYTES = 4, SCRIPT_MAX_ARGS = 6, SCRIPT_SOUND_NAME_CHARS = 128 };
struct ScriptArgLayout {
    uint8_t offset;  // from the start of the command
    ScriptArgKind kind;
};
struct ScriptOpcodeInfo {
    const char *name;  // "" for the three opcodes that have no name
    uint16_t length;   // bytes with the head; 0 for CK BOUNDS, which stores its own
    uint8_t argCount;
    ScriptArgLayout args[SCRIPT_MAX_ARGS];
};
// Indexed by opcode; entry 0 is no opcode (length 0, no name).
extern const ScriptOpcodeInfo ScriptOpcodeTable[SCRIPT_OPCODES + 1];

// CK BOUNDS: a record offset and a sense, the command's length at offset 8 (0 until it is
// known) and, from offset 12, polygons of {i32 latitude, i32 longitude} each ended by -1; a
// second -1 behind a polygon's end ends the list.
enum : uint32_t { CKB_LENGTH_AT = 8, CKB_AREAS_AT = 12 };
enum : int32_t { CKB_END = -1 };
// The length of the CK BOUNDS command at `position` found by walking its area list up to the
// image end: the offset just behind the final -1, counted from the command; 0 when no end lies
// inside the image. Nothing is written.
uint32_t ScriptCkBoundsWalk(MissionImageRef img, uint32_t position);

struct ScriptCommand {
    uint32_t position;  // image offset of the command
    int16_t opcode;
    int16_t objectId;
    uint32_t length;    // bytes the command takes; 0 for an opcode outside 1..49
};
enum ScriptReadResult {
    SCRIPT_CMD_OK,          // a command of a known opcode lying wholly inside the image
    SCRIPT_CMD_END,         // opcode -1: the script has ended
    SCRIPT_CMD_BAD_OPCODE,  // opcode 0 or outside -1..49 (its head was read; length 0)
    SCRIPT_CMD_OUTSIDE,     // the head or the command's length runs past the image end
};
// Reads the command at `position`. CK BOUNDS takes its stored length when that is at least its
// fixed head and lies inside the image, and otherwise the length its area list walks to.
// SCRIPT_CMD_OUTSIDE counts an internal error; the other answers count nothing.
ScriptReadResult ScriptCommandRead(MissionImageRef img, uint32_t position, ScriptCommand *out);

// Arguments at an offset from the command's start. Each read answers false (an internal error:
// the caller asked past its own command) when the argument does not lie inside the command.
bool ScriptArgU16(MissionImageRef img, const ScriptCommand &cmd, uint32_t at, uint16_t *out);
bool ScriptArgI16(MissionImageRef img, const ScriptCommand &cmd, uint32_t at, int16_t *out);
bool ScriptArgU32(MissionImageRef img, const ScriptCommand &cmd, uint32_t at, uint32_t *out);
bool ScriptArgI32(MissionImageRef img, const ScriptCommand &cmd, uint32_t at, int32_t *out);

// Empties the cache of CK BOUNDS lengths found by walking (a new mission's image). The
// interpreter keeps each length it walks to in its command, in the image that every mission
// start reads afresh, so nothing else is held to empty.
void ScriptCkBoundsCacheClear(void);

struct MissionObjectRecord;
struct MOBJ;
// The record offsets a store slot may have: the ten {store code, count} slots from 0x150.
enum : int { MISSION_STORE_SLOTS = 10 };
extern const uint32_t MissionStoreSlotOffsets[MISSION_STORE_SLOTS];
// The types the store table does not cap: two site types and two categories.
bool MissionStoreExempt(uint32_t typeId);
// The store setter: {store code, count} into the record's store slot at `slotOffset` and, when
// the object exists, onto its stations and count field. Unless the type is exempt the code must
// be in the store table and the count is capped at the store's maximum (not on a ship). 0
// success, 1 failure (an unknown code or slot offset; no record counts an internal error and
// writes no slot).
int SetStoreCount(uint16_t code, int32_t count, uint32_t slotOffset, MissionObjectRecord *rec, MOBJ *obj,
                  uint32_t typeId);
// The network loadout's form: type 0; 0 success, 1 failure.
int SetStoreCount_C(MOBJ *obj, MissionObjectRecord *rec, uint32_t slotOffset, uint16_t code, int32_t count);
