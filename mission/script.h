// Mission script interpreter: once per world step (and twice at the mission start) it walks the
// script list and runs each object's commands in place until one of them does not complete.
// Owns the handler table, the opcode name table, the interpreter's per-call state, system
// variable 0 and the watched object's published opcode.
#pragma once
#include <cstdint>

#include "mission/missionimage.h"
#include "mission/scriptcmd.h"

struct MissionObjectRecord;

// Runs every mission object's script for one world step.
void MissionScriptStep(void);
// A new mission: the bad-opcode line is logged again the first time it happens.
void MissionScriptReset(void);

// System variable 0, the start-view state: negative while the start view must be set up again
// at the next interpreter call (every mission start sets -1).
extern int32_t MissionSystemVar0;

// What a command handler answers. Done: the position advances by the command's length (unless
// the no-advance flag is set) and the object's next command runs at once. Jumped: done, with
// the position already set by the handler. Not done: the object's turn ends for this call and
// the same command runs again next call.
enum ScriptAnswer : int { SCRIPT_NOT_DONE = 0, SCRIPT_DONE = 1, SCRIPT_JUMPED = 2 };
// A handler receives the opcode it was reached with, the command as read (lying wholly inside
// the image), the list entry's record and the entry itself (a jump sets entry->position).
using ScriptHandler = ScriptAnswer (*)(int16_t opcode, const ScriptCommand &cmd, MissionObjectRecord *rec,
                                       ScriptListEntry *entry);
// Indexed by opcode 0..49; entry 0 counts an internal error and ends the turn.
extern const ScriptHandler ScriptHandlers[SCRIPT_OPCODES + 1];

// The interpreter's state, valid during one call of MissionScriptStep.
struct ScriptInterpState {
    int entryIndex;       // the object's place in the script list, from 0
    ScriptListEntry *entry;  // the entry being run, null between entries
    uint8_t noAdvance;    // set only while a placement runs on behalf of the editor
    uint8_t turnEnded;    // the current object's turn has ended
};
extern ScriptInterpState ScriptState;

// After this many completed commands of one object in one call its turn ends and one internal
// error is counted: a script that only jumps would otherwise never end the call.
enum : int { SCRIPT_COMMAND_BUDGET = 1024 };

// The cockpit overlay's names of the opcodes: entry op - 1 for opcode op, a blank, the name,
// blanks to 15 characters and a NUL; the entries of opcodes 47 to 49 are all NUL.
enum : int { SCRIPT_OPCODE_NAME_BYTES = 16 };
struct ScriptOpcodeNameTable {
    char names[SCRIPT_OPCODES][SCRIPT_OPCODE_NAME_BYTES];
};
extern const ScriptOpcodeNameTable ScriptOpcodeNames;

// The mission-object id whose script the developer overlay shows (-1 none; the overlay sets
// it), and the opcode of that object's current command as the interpreter last published it.
extern int32_t WatchedMissionObject;
extern int16_t WatchedMissionOpcode;
