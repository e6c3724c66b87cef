// Script commands on variables, jumps, waits and areas: the system variable, the record
// variables and what writing some of them does at once to the object, the DELAY deadline, the
// jumps and waits on a variable, and CK BOUNDS, which tests an object against polygons drawn
// on the map. Every record offset a command names must lie wholly inside the record.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/simclock.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/scriptops.h"
#include "sim/events.h"
#include "sim/mobj.h"
#include "sim/simloop.h"

// The variables whose writes act on the object or the record.
enum : uint32_t {
    VAR_TYPE = offsetof(MissionObjectRecord, varType),
    VAR_SKILL = offsetof(MissionObjectRecord, varSkill),
    VAR_SIDE = offsetof(MissionObjectRecord, varSide),
    VAR_AI_MODE = offsetof(MissionObjectRecord, varAiMode),
    VAR_FUEL = offsetof(MissionObjectRecord, varFuel),
    VAR_184 = offsetof(MissionObjectRecord, var184),
};
// The types that make a navigation target of a record-only object a special target.
enum : uint32_t { SPECIAL_TARGET_TYPE = 0x14805A, SPECIAL_TARGET_CATEGORY = 0x142000 };
enum : int32_t { SKILL_MAX = 99, SKILL_STEP = 25, SIDE_ENEMY = 2 };
// The AI mode byte a positive AI-mode variable gives; the variable's value 1 marks the wingman.
enum : uint8_t { AI_MODE_FORMATION = 2 };
enum : int { CKB_MAX_VERTICES = 22 };

static int32_t VarGet(const MissionObjectRecord *rec, uint32_t offset)
{
    int32_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(rec) + offset, sizeof v);
    return v;
}

static void VarPut(MissionObjectRecord *rec, uint32_t offset, int32_t v)
{
    std::memcpy(reinterpret_cast<uint8_t *>(rec) + offset, &v, sizeof v);
}

// ---- SYSVAR, OBJVAR, ADDVC ---------------------------------------------------------------------

SCRIPT_HANDLER(ScriptOpSysVar)
{
    if (!ScriptOpcodeIs(opcode, OP_SYSVAR)) return SCRIPT_NOT_DONE;
    int32_t value = 0;
    // The variable number is the head's id word; there is only variable 0.
    if (cmd.objectId != 0) DebugTrap();
    else if (ScriptArgI32(MissionImage(), cmd, 4, &value)) MissionSystemVar0 = value;
    return SCRIPT_DONE;
}

static bool PlayerNotPlaced(void)
{
    const MOBJ *p = SimObjectSlot(0);
    return !p || (p->positionX == 0 && p->altitude == 0 && p->positionZ == 0 && p->zoneX == 0 && p->zoneZ == 0);
}

// OBJVAR and ADDVC: the effects of the write come first, in order, then the write itself, so
// the player's fuel variable holds the value as written even when the fuel was capped.
static ScriptAnswer VariableSet(const ScriptCommand &cmd, bool add)
{
    MissionImageRef img = MissionImage();
    int16_t at = 0;
    int32_t value = 0;
    ScriptArgI16(img, cmd, 4, &at);
    // Offsets compare signed: 0x8000 and up lie below the variables as well.
    if (at < (int16_t)MREC_FIRST_VARIABLE || !ScriptRecordOffsetFits((uint32_t)at)) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    const uint32_t offset = (uint32_t)at;
    MissionLookup look = MissionObjectLookup(cmd.objectId);
    if (look.invalid) return SCRIPT_DONE;
    MissionObjectRecord *target = look.record;
    ScriptArgI32(img, cmd, 8, &value);
    if (add) value = (int32_t)((uint32_t)value + (uint32_t)VarGet(target, offset));

    if (offset == VAR_FUEL && MissionRecordIndex(target) == 0) {
        if (PlayerNotPlaced()) return SCRIPT_NOT_DONE;  // waits until the player is placed
        MissionSetPlayerFuel(value);
    }
    if (offset == VAR_SKILL) target->skill = (uint8_t)(std::min((uint32_t)value, (uint32_t)SKILL_MAX) / SKILL_STEP);
    if (offset == VAR_SIDE) target->sideCopy = (uint8_t)value;

    MOBJ *obj = nullptr;
    switch (ScriptRecordRef(target, &obj)) {
    case SCRIPT_REF_NONE:
    case SCRIPT_REF_PLACED:
        if (offset == VAR_TYPE && value != 0) {
            uint32_t id = (uint32_t)value & ~OBJID_MODEL_BY_ID;
            if ((target->markFlags & MREC_M_NAV_TARGET) &&
                (id == SPECIAL_TARGET_TYPE || (id & OBJID_CATEGORY_MASK) == SPECIAL_TARGET_CATEGORY))
                target->markFlags |= MREC_M_SPECIAL_TARGET;
        }
        if (offset == VAR_184) target->samNextLaunch = 0;
        break;
    case SCRIPT_REF_TABLE:
        if (offset == VAR_SIDE && value == SIDE_ENEMY) obj->Flags0 &= ~FLAGS0_SIDE;
        if (offset == VAR_AI_MODE) {
            obj->order = value > 0 ? AI_MODE_FORMATION : 0;
            if (value == 1) WingmanPresentMark();
        }
        break;
    case SCRIPT_REF_OTHER:
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    VarPut(target, offset, value);
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpObjVar)
{
    if (!ScriptOpcodeIs(opcode, OP_OBJVAR)) return SCRIPT_NOT_DONE;
    return VariableSet(cmd, false);
}

SCRIPT_HANDLER(ScriptOpAddVc)
{
    if (!ScriptOpcodeIs(opcode, OP_ADDVC)) return SCRIPT_NOT_DONE;
    return VariableSet(cmd, true);
}

// ---- DELAY ----------------------------------------------------------------------------------

SCRIPT_HANDLER(ScriptOpDelay)
{
    if (!ScriptOpcodeIs(opcode, OP_DELAY)) return SCRIPT_NOT_DONE;
    MissionLookup look = MissionObjectLookup(cmd.objectId);
    if (look.invalid) return SCRIPT_DONE;
    MissionObjectRecord *target = look.record;
    const int32_t now = SimClock.simTimeMs;
    if (!(target->flags & MREC_F_DELAY)) {
        uint16_t tenths = 0;
        ScriptArgU16(MissionImage(), cmd, 4, &tenths);
        target->delayDeadline = (int32_t)((uint32_t)now + (uint32_t)tenths * 100u);
        target->flags |= MREC_F_DELAY;
    }
    // Signed, as a difference, so the compare holds across the clock's wrap.
    if ((int32_t)((uint32_t)target->delayDeadline - (uint32_t)now) > 0) return SCRIPT_NOT_DONE;
    target->flags &= ~MREC_F_DELAY;
    return SCRIPT_DONE;
}

// ---- Jumps and waits ----------------------------------------------------------------------------

// A jump whose target has no command head inside the image is refused and tried again next call.
static ScriptAnswer JumpTo(ScriptListEntry *entry, uint32_t target)
{
    if (!MissionImageFits(MissionImage(), target, SCRIPT_HEAD_BYTES)) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    entry->position = target;
    return SCRIPT_JUMPED;
}

SCRIPT_HANDLER(ScriptOpJump)
{
    if (!ScriptOpcodeIs(opcode, OP_JUMP)) return SCRIPT_NOT_DONE;
    uint32_t target = 0;
    ScriptArgU32(MissionImage(), cmd, 4, &target);
    return JumpTo(entry, target);
}

enum VarTest { TEST_HOLDS, TEST_FAILS, TEST_BAD_OFFSET, TEST_NO_RECORD };

// The record variable at the command's record offset (u16 at 4) against the i32 at 8: equal,
// greater, less, not equal by the opcode's place from `first`. The record is read even when
// it is marked invalid; an id without a record was counted by the lookup.
static VarTest VariableTest(int16_t opcode, int16_t first, const ScriptCommand &cmd)
{
    MissionImageRef img = MissionImage();
    uint16_t offset = 0;
    int32_t c = 0;
    ScriptArgU16(img, cmd, 4, &offset);
    ScriptArgI32(img, cmd, 8, &c);
    if (!ScriptRecordOffsetFits(offset)) {
        DebugTrap();
        return TEST_BAD_OFFSET;
    }
    const MissionObjectRecord *target = MissionObjectLookup(cmd.objectId).record;
    if (!target) return TEST_NO_RECORD;
    const int32_t v = VarGet(target, offset);
    bool holds;
    switch (opcode - first) {
    case 0: holds = v == c; break;
    case 1: holds = v > c; break;
    case 2: holds = v < c; break;
    default: holds = v != c; break;
    }
    return holds ? TEST_HOLDS : TEST_FAILS;
}

SCRIPT_HANDLER(ScriptOpJumpIf)
{
    if (!ScriptOpcodeIn(opcode, OP_JVEC, OP_JVNC)) return SCRIPT_NOT_DONE;
    switch (VariableTest(opcode, OP_JVEC, cmd)) {
    case TEST_BAD_OFFSET: return SCRIPT_NOT_DONE;
    case TEST_HOLDS: {
        uint32_t target = 0;
        ScriptArgU32(MissionImage(), cmd, 12, &target);
        return JumpTo(entry, target);
    }
    default: return SCRIPT_DONE;  // no jump
    }
}

SCRIPT_HANDLER(ScriptOpWaitIf)
{
    if (!ScriptOpcodeIn(opcode, OP_WAITVEC, OP_WAITVNC)) return SCRIPT_NOT_DONE;
    return VariableTest(opcode, OP_WAITVEC, cmd) == TEST_HOLDS ? SCRIPT_DONE : SCRIPT_NOT_DONE;
}

// 48 waits until no bit of the mask is set in the variable, 49 until one is; the object is
// found through the masked waits' own cross table.
SCRIPT_HANDLER(ScriptOpWaitMask)
{
    if (!ScriptOpcodeIn(opcode, OP_WAIT_MASK_CLEAR, OP_WAIT_MASK_SET)) return SCRIPT_NOT_DONE;
    MissionImageRef img = MissionImage();
    uint16_t offset = 0;
    uint32_t mask = 0;
    ScriptArgU16(img, cmd, 4, &offset);
    ScriptArgU32(img, cmd, 8, &mask);
    if (!ScriptRecordOffsetFits(offset)) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    const MissionObjectRecord *target = MissionObjectLookupMasked(cmd.objectId).record;
    if (!target) return SCRIPT_NOT_DONE;
    const bool anySet = ((uint32_t)VarGet(target, offset) & mask) != 0;
    return anySet == (opcode == OP_WAIT_MASK_SET) ? SCRIPT_DONE : SCRIPT_NOT_DONE;
}

// ---- CK BOUNDS ------------------------------------------------------------------------------

// Whether the world point lies in any polygon of the command's area list, walked only inside
// the command (a list cut by the command's end counts an internal error through the argument
// read and ends the walk).
static bool AreaContains(MissionImageRef img, const ScriptCommand &cmd, int32_t x, int32_t z)
{
    int32_t polygon[1 + 2 * CKB_MAX_VERTICES];
    uint32_t at = CKB_AREAS_AT;
    for (;;) {
        int32_t n = 0;
        for (;;) {
            int32_t latitude, longitude;
            if (!ScriptArgI32(img, cmd, at, &latitude)) return false;
            at += 4;
            if (latitude == CKB_END) break;
            if (!ScriptArgI32(img, cmd, at, &longitude)) return false;
            at += 4;
            if (n == CKB_MAX_VERTICES) {
                DebugTrap();  // each vertex past the 22nd is counted and skipped
                continue;
            }
            ZoneOffset lon = LongitudeToZone(longitude), lat = LatitudeToZone(latitude);
            polygon[1 + 2 * n] = ZoneToWorld(lon.offset, lon.zone);
            polygon[2 + 2 * n] = ZoneToWorld(lat.offset, lat.zone);
            n++;
        }
        polygon[0] = n;
        if (n < 3) DebugTrap();  // contains nothing
        else if (PointInPolygon2D(x, z, polygon)) return true;
        int32_t next;
        if (!ScriptArgI32(img, cmd, at, &next)) return false;
        if (next == CKB_END) return false;
    }
}

SCRIPT_HANDLER(ScriptOpCkBounds)
{
    if (!ScriptOpcodeIs(opcode, OP_CK_BOUNDS)) return SCRIPT_NOT_DONE;
    MissionImageRef img = MissionImage();
    uint16_t offset = 0, sense = 0;
    ScriptArgU16(img, cmd, 4, &offset);
    ScriptArgU16(img, cmd, 6, &sense);
    if (!ScriptRecordOffsetFits(offset)) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    MissionLookup look = MissionObjectLookup(cmd.objectId);
    if (look.invalid) return SCRIPT_NOT_DONE;
    MissionObjectRecord *target = look.record;
    VarPut(target, offset, 0);
    int32_t x, z;
    MOBJ *obj = nullptr;
    switch (ScriptRecordRef(target, &obj)) {
    case SCRIPT_REF_PLACED:
        x = target->worldX;
        z = target->worldZ;
        break;
    case SCRIPT_REF_TABLE:
        x = obj->worldX;
        z = obj->worldZ;
        break;
    case SCRIPT_REF_NONE:
        return SCRIPT_NOT_DONE;  // not placed yet
    default:
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    const bool inside = AreaContains(img, cmd, x, z);
    if ((sense == 0 && inside) || (sense == 1 && !inside)) VarPut(target, offset, 1);
    // The reader took the stored length when it was usable and walked the list otherwise;
    // a walked length is kept in the command for the later runs.
    uint32_t stored = 0;
    ScriptArgU32(img, cmd, CKB_LENGTH_AT, &stored);
    if (stored != cmd.length) MissionImagePutU32(img, cmd.position + CKB_LENGTH_AT, cmd.length);
    return SCRIPT_DONE;
}
