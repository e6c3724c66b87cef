// The handlers of the script commands, one per opcode (a few share one over a run of opcodes),
// and the rules they share. The interpreter (mission/script.h) calls them through its table;
// each handler first checks that it was reached with its own opcode.
#pragma once
#include <cstdint>

#include "mission/misnobj.h"
#include "mission/script.h"

struct MOBJ;

// True when `opcode` lies in first..last; otherwise an internal error is counted and the
// handler ends the turn.
bool ScriptOpcodeIn(int16_t opcode, int16_t first, int16_t last);
inline bool ScriptOpcodeIs(int16_t opcode, int16_t expected) { return ScriptOpcodeIn(opcode, expected, expected); }

// What a record's object reference names: no object yet, a placed record-only object, an
// object of the table (its MOBJ through `obj`), or anything else (the object is gone, or a
// word no handler can use).
enum ScriptRefKind { SCRIPT_REF_NONE, SCRIPT_REF_PLACED, SCRIPT_REF_TABLE, SCRIPT_REF_OTHER };
ScriptRefKind ScriptRecordRef(const MissionObjectRecord *rec, MOBJ **obj);

#define SCRIPT_HANDLER(name)                                                                      \
    ScriptAnswer name(int16_t opcode, [[maybe_unused]] const ScriptCommand &cmd,                   \
                      [[maybe_unused]] MissionObjectRecord *rec, [[maybe_unused]] ScriptListEntry *entry)

// A handler whose command is not built yet: done without effect when reached with its own
// opcodes.
inline ScriptAnswer ScriptNotBuilt(int16_t opcode, int16_t first, int16_t last)
{
    return ScriptOpcodeIn(opcode, first, last) ? SCRIPT_DONE : SCRIPT_NOT_DONE;
}
#define SCRIPT_NOT_BUILT(name, first, last) \
    SCRIPT_HANDLER(name) { return ScriptNotBuilt(opcode, first, last); }

// ---- Variables, jumps, waits and areas (mission/scriptvars.cpp) ------------------------------
SCRIPT_HANDLER(ScriptOpSysVar);       // 1
SCRIPT_HANDLER(ScriptOpObjVar);       // 2
SCRIPT_HANDLER(ScriptOpDelay);        // 3
SCRIPT_HANDLER(ScriptOpJump);         // 19
SCRIPT_HANDLER(ScriptOpJumpIf);       // 20..23: JVEC, JVGC, JVLC, JVNC
SCRIPT_HANDLER(ScriptOpWaitIf);       // 24..27: WAITVEC, WAITVGC, WAITVLC, WAITVNC
SCRIPT_HANDLER(ScriptOpAddVc);        // 28
SCRIPT_HANDLER(ScriptOpCkBounds);     // 32
SCRIPT_HANDLER(ScriptOpWaitMask);     // 48, 49
// A record variable a command may use lies wholly inside the record.
inline bool ScriptRecordOffsetFits(uint32_t offset) { return offset + 4 <= MISSION_OBJECT_BYTES; }

// ---- Placement, seeking and take-off (mission/scriptplace.cpp) -------------------------------
SCRIPT_HANDLER(ScriptOpSetPos);       // 6
SCRIPT_HANDLER(ScriptOpSetPosDeck);   // 7
SCRIPT_HANDLER(ScriptOpSetPosRunway); // 8
SCRIPT_HANDLER(ScriptOpSetPosObject); // 9
SCRIPT_HANDLER(ScriptOpTakeOff);      // 10
SCRIPT_HANDLER(ScriptOpSeekPos);      // 11
SCRIPT_HANDLER(ScriptOpSeekObject);   // 12
SCRIPT_HANDLER(ScriptOpTargetObject); // 46

// ---- Objects, stores, scenery, sound, messages and mission end (mission/scriptobjcmds.cpp) ---
SCRIPT_HANDLER(ScriptOpMessage);        // 4
SCRIPT_HANDLER(ScriptOpCamera);         // 5
SCRIPT_HANDLER(ScriptOpLand);           // 13
SCRIPT_HANDLER(ScriptOpTaxi);           // 14
SCRIPT_HANDLER(ScriptOpFollowRoad);     // 15
SCRIPT_HANDLER(ScriptOpSetOrd);         // 16
SCRIPT_HANDLER(ScriptOpDestruct);       // 17
SCRIPT_HANDLER(ScriptOpRemove);         // 18
SCRIPT_HANDLER(ScriptOpKeyboard);       // 29
SCRIPT_HANDLER(ScriptOpPlayerControl);  // 30
SCRIPT_HANDLER(ScriptOpExitProgram);    // 31
SCRIPT_HANDLER(ScriptOpCollAvoidOn);    // 33
SCRIPT_HANDLER(ScriptOpCollAvoidOff);   // 34
SCRIPT_HANDLER(ScriptOpTerFollowOn);    // 35
SCRIPT_HANDLER(ScriptOpTerFollowOff);   // 36
SCRIPT_HANDLER(ScriptOpEndMission);     // 37
SCRIPT_HANDLER(ScriptOpMultiplayer);    // 38
SCRIPT_HANDLER(ScriptOpSetSnState);     // 39
SCRIPT_HANDLER(ScriptOpWaitSnObj);      // 40..43
SCRIPT_HANDLER(ScriptOpPlaySound);      // 44
SCRIPT_HANDLER(ScriptOpStartFire);      // 45
SCRIPT_HANDLER(ScriptOpClearDestroyed); // 47
