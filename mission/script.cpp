// Mission script interpreter: walks the script list once per call and, for each object, runs
// commands in place until one does not complete. Every position it reads comes through the
// command reader, which refuses a command that does not lie wholly inside the image; a script
// that only jumps is stopped by a per-object budget of completed commands.
#include "mission/script.h"

#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simglobals.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "mission/scriptops.h"
#include "net/netgame.h"
#include "sim/mobj.h"
#include "sim/simloop.h"

int32_t MissionSystemVar0 = -1;
ScriptInterpState ScriptState;
int32_t WatchedMissionObject = -1;
int16_t WatchedMissionOpcode;
// The first bad opcode of a mission is logged; later ones are only counted.
static bool s_badOpcodeLogged;

// ---- Tables -----------------------------------------------------------------------------------

static ScriptAnswer ScriptOpNone(int16_t, const ScriptCommand &, MissionObjectRecord *, ScriptListEntry *)
{
    DebugTrap();
    return SCRIPT_NOT_DONE;
}

const ScriptHandler ScriptHandlers[SCRIPT_OPCODES + 1] = {
    ScriptOpNone,          ScriptOpSysVar,        ScriptOpObjVar,         ScriptOpDelay,
    ScriptOpMessage,       ScriptOpCamera,        ScriptOpSetPos,         ScriptOpSetPosDeck,
    ScriptOpSetPosRunway,  ScriptOpSetPosObject,  ScriptOpTakeOff,        ScriptOpSeekPos,
    ScriptOpSeekObject,    ScriptOpLand,          ScriptOpTaxi,           ScriptOpFollowRoad,
    ScriptOpSetOrd,        ScriptOpDestruct,      ScriptOpRemove,         ScriptOpJump,
    ScriptOpJumpIf,        ScriptOpJumpIf,        ScriptOpJumpIf,         ScriptOpJumpIf,
    ScriptOpWaitIf,        ScriptOpWaitIf,        ScriptOpWaitIf,         ScriptOpWaitIf,
    ScriptOpAddVc,         ScriptOpKeyboard,      ScriptOpPlayerControl,  ScriptOpExitProgram,
    ScriptOpCkBounds,      ScriptOpCollAvoidOn,   ScriptOpCollAvoidOff,   ScriptOpTerFollowOn,
    ScriptOpTerFollowOff,  ScriptOpEndMission,    ScriptOpMultiplayer,    ScriptOpSetSnState,
    ScriptOpWaitSnObj,     ScriptOpWaitSnObj,     ScriptOpWaitSnObj,      ScriptOpWaitSnObj,
    ScriptOpPlaySound,     ScriptOpStartFire,     ScriptOpTargetObject,   ScriptOpClearDestroyed,
    ScriptOpWaitMask,      ScriptOpWaitMask,
};

static ScriptOpcodeNameTable OpcodeNamesBuild(void)
{
    ScriptOpcodeNameTable t{};
    for (int op = 1; op <= SCRIPT_OPCODES; op++) {
        const char *name = ScriptOpcodeTable[op].name;
        if (!*name) continue;  // no name: all NUL
        char *out = t.names[op - 1];
        for (int i = 0; i < SCRIPT_OPCODE_NAME_BYTES - 1; i++) out[i] = ' ';
        for (int i = 0; name[i] && i + 1 < SCRIPT_OPCODE_NAME_BYTES - 1; i++) out[i + 1] = name[i];
    }
    return t;
}
const ScriptOpcodeNameTable ScriptOpcodeNames = OpcodeNamesBuild();

// ---- What the handlers share ------------------------------------------------------------------

bool ScriptOpcodeIn(int16_t opcode, int16_t first, int16_t last)
{
    if (opcode >= first && opcode <= last) return true;
    DebugTrap();
    return false;
}

ScriptRefKind ScriptRecordRef(const MissionObjectRecord *rec, MOBJ **obj)
{
    *obj = nullptr;
    uint32_t ref = rec->objectRef;
    if (ref == MREC_OBJECT_NONE) return SCRIPT_REF_NONE;
    if (ref == MREC_OBJECT_PLACED) return SCRIPT_REF_PLACED;
    int slot = MissionRefSlot(ref);
    if (slot >= 0 && (*obj = SimObjectSlot(slot)) != nullptr) return SCRIPT_REF_TABLE;
    return SCRIPT_REF_OTHER;
}

// ---- The interpreter --------------------------------------------------------------------------

void MissionScriptReset(void) { s_badOpcodeLogged = false; }

static MOBJ *TableObject(const MissionObjectRecord *rec)
{
    MOBJ *obj = nullptr;
    return ScriptRecordRef(rec, &obj) == SCRIPT_REF_TABLE ? obj : nullptr;
}

// While the simulation is paused an active object runs only its positioning commands.
static bool RunsWhilePaused(int16_t opcode)
{
    return (opcode >= OP_SETPOS && opcode <= OP_SETPOS_OBJ_REL) || opcode == OP_MULTIPLAYER;
}

// A ship whose script has ended stops where it is; every other object goes on as it was.
static void ScriptEnded(MOBJ *obj)
{
    if (!obj || ObjectCategoryOf(obj) != OBJCAT_SHIP) return;
    obj->Flags1 &= ~FLAGS1_FLYING;
    obj->commandedSpeed = 0;
    obj->speed = 0;
    obj->airspeed = 0;
}

enum ObjectRun { RUN_NEXT_ENTRY, RUN_STOP_CALL };

// Runs one object's commands until one does not complete: RUN_STOP_CALL when a bad opcode
// stops every script for this call.
static ObjectRun RunObject(MissionImageRef img, ScriptListEntry &entry, MissionObjectRecord *rec)
{
    const bool watched = entry.id == WatchedMissionObject;
    for (int completed = 0;;) {
        if (SimExitCode != 0) return RUN_NEXT_ENTRY;
        MOBJ *obj = TableObject(rec);
        ScriptCommand cmd;
        ScriptReadResult read = ScriptCommandRead(img, entry.position, &cmd);
        if (read == SCRIPT_CMD_END) {
            ScriptEnded(obj);
            return RUN_NEXT_ENTRY;
        }
        if (read == SCRIPT_CMD_OUTSIDE) {  // counted by the reader; retried next call
            ScriptState.turnEnded = 1;
            return RUN_NEXT_ENTRY;
        }
        if (read == SCRIPT_CMD_BAD_OPCODE && cmd.opcode != 0) {
            DebugTrap();
            if (!s_badOpcodeLogged) {
                s_badOpcodeLogged = true;
                SimLog(LOG_ERROR, "ERROR: Script opcode %i of mission object %i at position %u is unknown\n",
                       cmd.opcode, entry.id, entry.position);
            }
            return RUN_STOP_CALL;
        }
        if (obj && (obj->Flags0 & FLAGS0_ACTIVE) && SimPaused != 0 && !RunsWhilePaused(cmd.opcode)) {
            ScriptState.turnEnded = 1;
            return RUN_NEXT_ENTRY;
        }
        rec->opcode = (uint16_t)cmd.opcode;
        if (watched) WatchedMissionOpcode = cmd.opcode;
        ScriptAnswer answer = ScriptHandlers[cmd.opcode](cmd.opcode, cmd, rec, &entry);
        if (answer == SCRIPT_NOT_DONE) {
            ScriptState.turnEnded = 1;
            return RUN_NEXT_ENTRY;
        }
        if (answer == SCRIPT_DONE && !ScriptState.noAdvance) entry.position += cmd.length;
        MissionScriptPositionPut(img, ScriptState.entryIndex, entry.position);
        // A REMOVE made the record invalid: its script is skipped from now on.
        if (rec->invalid & MREC_INVALID_BIT) return RUN_NEXT_ENTRY;
        if (++completed >= SCRIPT_COMMAND_BUDGET) {
            DebugTrap();
            ScriptState.turnEnded = 1;
            return RUN_NEXT_ENTRY;
        }
    }
}

void MissionScriptStep(void)
{
    ScriptState = ScriptInterpState{};
    if (!NetFlowFlags.client) {
        MissionStartPlayer();
        MissionStartViewRetry();
    }
    if (g_missionHooks.MessageLineExpire) g_missionHooks.MessageLineExpire();
    if (NetFlowFlags.client) return;
    MissionPseudoObjectRefresh();

    MissionImageRef img = MissionImage();
    ScriptListEntry entry;
    for (int i = 0; i < SCRIPT_LIST_MAX && MissionScriptEntryRead(img, i, &entry) == MISSION_ENTRY; i++) {
        MissionLookup look = MissionObjectLookup(entry.id);
        if (look.invalid) continue;
        MissionObjectRecord *rec = look.record;
        ScriptState.entryIndex = i;
        ScriptState.entry = &entry;
        ScriptState.turnEnded = 0;
        if (const MOBJ *obj = TableObject(rec)) {
            // A network player flies it, or it is held out of the scripts.
            if ((rec->flags & MREC_F_NET_PLAYER) && (obj->Flags0 & FLAGS0_ACTIVE) && ObjectIsRemote(obj)) continue;
            if (obj->Flags0 & FLAGS0_ENGAGED) continue;
        }
        if (RunObject(img, entry, rec) == RUN_STOP_CALL) break;
    }
    ScriptState.entry = nullptr;
}
