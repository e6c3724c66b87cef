// Script commands in the image: the opcode table with each command's length and argument
// layout, the CK BOUNDS length walk and the bounded reads of a command and its arguments.
#include "mission/scriptcmd.h"

#include "core/debuglog.h"

#define A(off, kind) ScriptArgLayout{off, SARG_##kind}
// A u16 at 4 (a record offset or a scenery index) and an i32 at 8.
#define U16_I32 A(4, U16), A(8, I32)
#define SEEK_ARGS 5, {A(4, U16), A(8, I32), A(12, I32), A(16, I32), A(20, I16)}

const ScriptOpcodeInfo ScriptOpcodeTable[SCRIPT_OPCODES + 1] = {
    {"", 0, 0, {}},
    {"SYSVAR", 8, 1, {A(4, I32)}},  // the variable number is the head's id word
    {"OBJVAR", 12, 2, {U16_I32}},
    {"DELAY", 6, 1, {A(4, U16)}},
    {"MESSAGE", 12, 1, {A(8, TEXT)}},
    {"CAMERA", 20, 1, {A(4, I32)}},
    {"SETPOS", 20, 5, {A(4, I32), A(8, I32), A(12, I32), A(16, U16), A(18, U16)}},
    {"SETPOSdeck", 6, 1, {A(4, U16)}},
    {"SETPOSrwy_rel", 18, 5, {A(4, U16), A(6, U16), A(8, I32), A(12, I32), A(16, U16)}},
    {"SETPOSobj_rel", 24, 6, {A(4, I16), A(8, I32), A(12, I32), A(16, I32), A(20, U16), A(22, U16)}},
    {"TAKEOFF", 4, 0, {}},
    {"SEEKPOS", 18, 4, {A(4, I32), A(8, I32), A(12, I32), A(16, I16)}},
    {"SEEKOBJ", 22, SEEK_ARGS},
    {"LAND", 6, 1, {A(4, U16)}},
    {"TAXI", 6, 1, {A(4, U16)}},
    {"FOLLOWROAD", 8, 1, {A(4, U32)}},
    {"SETORD", 12, 3, {A(4, U16), A(8, U16), A(10, U16)}},
    {"DESTRUCT", 4, 0, {}},
    {"REMOVE", 4, 0, {}},
    {"JUMP", 8, 1, {A(4, POSITION)}},
    {"JVEC", 16, 3, {U16_I32, A(12, POSITION)}},
    {"JVGC", 16, 3, {U16_I32, A(12, POSITION)}},
    {"JVLC", 16, 3, {U16_I32, A(12, POSITION)}},
    {"JVNC", 16, 3, {U16_I32, A(12, POSITION)}},
    {"WAITVEC", 12, 2, {U16_I32}},
    {"WAITVGC", 12, 2, {U16_I32}},
    {"WAITVLC", 12, 2, {U16_I32}},
    {"WAITVNC", 12, 2, {U16_I32}},
    {"ADDVC", 12, 2, {U16_I32}},
    {"KEYBRD", 8, 1, {A(4, U16)}},
    {"PLY CTRL", 8, 1, {A(4, I32)}},
    {"EXIT PROGRAM", 4, 0, {}},
    {"CK BOUNDS", 0, 2, {A(4, U16), A(6, U16)}},  // then its length and the areas
    {"COLL AVOID ON", 4, 0, {}},
    {"COLL AVOID OFF", 4, 0, {}},
    {"TER FOLLOW ON", 8, 1, {A(4, I32)}},
    {"TER FOLLOW OFF", 4, 0, {}},
    {"END MISSION", 8, 1, {A(4, I32)}},
    {"MULTIPLAYER", 4, 0, {}},
    {"SET SN STATE", 12, 2, {U16_I32}},
    {"WAIT SN OBJ EC", 12, 2, {U16_I32}},
    {"WAIT SN OBJ GC", 12, 2, {U16_I32}},
    {"WAIT SN OBJ LC", 12, 2, {U16_I32}},
    {"WAIT SN OBJ NC", 12, 2, {U16_I32}},
    {"PLAYSND", 140, 3, {A(4, CHARS), A(132, I32), A(136, I32)}},
    {"START A FIRE", 16, 4, {A(4, I16), A(6, U16), A(8, I32), A(12, I32)}},
    {"TARGET OBJECT", 22, SEEK_ARGS},
    {"", 4, 0, {}},
    {"", 12, 2, {A(4, U16), A(8, U32)}},
    {"", 12, 2, {A(4, U16), A(8, U32)}},
};
#undef SEEK_ARGS
#undef U16_I32
#undef A
static_assert(OP_WAIT_MASK_SET == 49 && OP_CK_BOUNDS == 32 && OP_PLAYSND == 44);

uint32_t ScriptCkBoundsWalk(MissionImageRef img, uint32_t position)
{
    uint64_t p = (uint64_t)position + CKB_AREAS_AT;
    int32_t v;
    for (;;) {
        if (p > UINT32_MAX || !MissionImageI32(img, (uint32_t)p, &v)) return 0;
        if (v != CKB_END) {
            p += 8;  // a vertex pair
            continue;
        }
        p += 4;  // a polygon's end; a second -1 ends the list
        if (p > UINT32_MAX || !MissionImageI32(img, (uint32_t)p, &v)) return 0;
        if (v == CKB_END) return (uint32_t)(p + 4 - position);
    }
}

ScriptReadResult ScriptCommandRead(MissionImageRef img, uint32_t position, ScriptCommand *out)
{
    *out = ScriptCommand{position, 0, 0, 0};
    if (!MissionImageI16(img, position, &out->opcode) || !MissionImageI16(img, position + 2, &out->objectId)) {
        DebugTrap();
        return SCRIPT_CMD_OUTSIDE;
    }
    int16_t op = out->opcode;
    if (op == OP_END) return SCRIPT_CMD_END;
    if (op < 1 || op > SCRIPT_OPCODES) return SCRIPT_CMD_BAD_OPCODE;
    uint32_t length = ScriptOpcodeTable[op].length;
    if (op == OP_CK_BOUNDS) {
        // A stored length is taken when it covers the fixed head and lies inside the image.
        uint32_t stored = 0;
        MissionImageU32(img, position + CKB_LENGTH_AT, &stored);
        length = (stored >= CKB_AREAS_AT && MissionImageFits(img, position, stored)) ? stored
                                                                                   : ScriptCkBoundsWalk(img, position);
    }
    if (length == 0 || !MissionImageFits(img, position, length)) {
        DebugTrap();
        return SCRIPT_CMD_OUTSIDE;
    }
    out->length = length;
    return SCRIPT_CMD_OK;
}

template <typename T>
static bool Arg(MissionImageRef img, const ScriptCommand &cmd, uint32_t at, T *out,
                bool (*read)(MissionImageRef, uint32_t, T *))
{
    if (at > cmd.length || sizeof(T) > cmd.length - at) {
        *out = 0;
        DebugTrap();
        return false;
    }
    return read(img, cmd.position + at, out);
}
bool ScriptArgU16(MissionImageRef img, const ScriptCommand &cmd, uint32_t at, uint16_t *out)
{
    return Arg(img, cmd, at, out, MissionImageU16);
}
bool ScriptArgI16(MissionImageRef img, const ScriptCommand &cmd, uint32_t at, int16_t *out)
{
    return Arg(img, cmd, at, out, MissionImageI16);
}
bool ScriptArgU32(MissionImageRef img, const ScriptCommand &cmd, uint32_t at, uint32_t *out)
{
    return Arg(img, cmd, at, out, MissionImageU32);
}
bool ScriptArgI32(MissionImageRef img, const ScriptCommand &cmd, uint32_t at, int32_t *out)
{
    return Arg(img, cmd, at, out, MissionImageI32);
}

// The lengths live in the commands of the image, which the mission start reloads.
void ScriptCkBoundsCacheClear(void) {}
