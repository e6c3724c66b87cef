// Script commands on objects, stores, scenery, sound, messages and the mission's end: the
// message line, the store setter the loadouts share, destruction and removal, the collision
// and terrain switches, the player-control byte and the key feed, the scenery states and their
// waits, fires and script sounds, the network slot and END MISSION. Owns the store setter.
#include <cmath>
#include <cstring>
#include <string>

#include "cockpit/keycommand.h"
#include "cockpit/statusline.h"
#include "cockpit/viewcmds.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/keystate.h"
#include "core/simglobals.h"
#include "core/worldpos.h"
#include "mission/endcheck.h"
#include "mission/mission.h"
#include "mission/scriptops.h"
#include "platform/plfile.h"
#include "render/effects.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/weapons.h"
#include "sound/effects.h"

// The index of an offset here is also its index in the record's stores array, so the order must
// follow the record's layout: 0x158 is entry 2 and stands for stores[2].
const uint32_t MissionStoreSlotOffsets[MISSION_STORE_SLOTS] = {0x150, 0x154, 0x158, 0x15C, 0x160,
                                                               0x164, 0x168, 0x16C, 0x170, 0x174};

enum : uint8_t {
    FLAGS2_COLL_AVOID = 0x20,     // collision avoidance on
    FLAGS2_TER_FOLLOW = 0x04,     // terrain following on
    FLAGS2_TER_FOLLOW_UP = 0x02,  // its pull-up
    FLAGS6_HOLD = 0x40,
    AI_STATE_DESTROYED = 2,
    DESTRUCT_COUNTDOWN = 6,
};
// The two TYPE values are compared with the whole type id, the two CAT values with what
// OBJID_CATEGORY_MASK leaves of it.
enum : uint32_t { EXEMPT_TYPE_A = 0x14805A, EXEMPT_TYPE_B = 0x14805B, EXEMPT_CAT_A = 0x142000, EXEMPT_CAT_B = 0x144000 };
enum : int32_t { BLAST_INTENSITY = 0x100 };
// Top bit of a record's altitudeWord; TER FOLLOW ON sets it beside the height in the lower 31
// bits.
enum : uint32_t { ALT_ABOVE_GROUND = 0x80000000u };

bool MissionStoreExempt(uint32_t typeId)
{
    const uint32_t cat = typeId & OBJID_CATEGORY_MASK;
    return typeId == EXEMPT_TYPE_A || typeId == EXEMPT_TYPE_B || cat == EXEMPT_CAT_A || cat == EXEMPT_CAT_B;
}

// ---- The store setter -------------------------------------------------------------------------

int SetStoreCount(uint16_t code, int32_t count, uint32_t slotOffset, MissionObjectRecord *rec, MOBJ *obj,
                  uint32_t typeId)
{
    // Stays null for an exempt type, which skips both the cap and the object's own stations
    // further down.
    const StoreRow *store = nullptr;
    if (!MissionStoreExempt(typeId)) {
        store = StoreRowOf(code);
        if (!store) return 1;
        // Without an object the cap applies too, since only an existing ship escapes it. With a
        // maximum of 4, a count of 6 becomes 4.
        if (!(obj && ObjectCategoryOf(obj) == OBJCAT_SHIP) && count > store->maxCount) count = store->maxCount;
    }
    int slot = -1;
    // Turns the record offset into an array index: 0x15C gives 3, while 0x152 matches nothing and
    // fails before the record or the object is written.
    for (int i = 0; i < MISSION_STORE_SLOTS; i++)
        if (MissionStoreSlotOffsets[i] == slotOffset) slot = i;
    if (slot < 0) return 1;
    if (rec) {
        rec->stores[slot].code = code;
        rec->stores[slot].count = (uint16_t)count;
    } else {
        DebugTrap();
    }
    // An exempt site keeps its stocks in its record alone: no station and no count field.
    if (obj && store) {
        // In both key and countField -1 means the store has none, so a store may load stations,
        // set a count field, do both or do neither.
        if (store->key != -1) WeaponLoadStations(obj, store->key, count);
        if (store->countField != -1) {
            // The width is the field's size in bytes at that offset in the object. A size other
            // than 1 or 2 traps and leaves the field alone, yet the call still answers success.
            if (store->width == 1) MobjSet<uint8_t>(obj, (size_t)store->countField, (uint8_t)count);
            else if (store->width == 2) MobjSet<int16_t>(obj, (size_t)store->countField, (int16_t)count);
            else DebugTrap();
        }
    }
    return 0;
}

int SetStoreCount_C(MOBJ *obj, MissionObjectRecord *rec, uint32_t slotOffset, uint16_t code, int32_t count)
{
    // Type 0 is in no exempt group, so a loadout's code must be in the store table. Note that the
    // argument order differs between the two functions.
    return SetStoreCount(code, count, slotOffset, rec, obj, 0);
}

// ---- What the commands share ------------------------------------------------------------------

// The command's object: its record (null when the lookup failed or the record is invalid) and
// what its reference names.
struct Target {
    MissionObjectRecord *rec;
    // Set only when kind is SCRIPT_REF_TABLE, null otherwise.
    MOBJ *obj;
    ScriptRefKind kind;
};
static Target TargetOf(int32_t id)
{
    // A failed lookup leaves the same kind as a valid record without an object, so callers must
    // test rec before they look at kind.
    Target t{nullptr, nullptr, SCRIPT_REF_NONE};
    MissionLookup look = MissionObjectLookup(id);
    if (look.invalid) return t;
    t.rec = look.record;
    t.kind = ScriptRecordRef(t.rec, &t.obj);
    return t;
}
// For commands that need no record but must have no effect once their object is invalid.
static bool Looks(const ScriptCommand &cmd) { return !MissionObjectLookup(cmd.objectId).invalid; }

// The scenery record `index` of the loaded image when it lies before the table's end marker.
// Without a table the answer is false with *table false; an index at or past the end counts
// an internal error.
static bool SnRecordAt(int index, SnRecord *out, bool *table)
{
    MissionImageRef img = MissionImage();
    *table = MissionSnTableAt(img) != 0;
    if (!*table) return false;
    // The table's end shows only by walking to it, so each record up to the index is read and
    // overwrites the last: index 2 reads 0, 1 and 2. The caller may use *out only after a true
    // answer.
    for (int i = 0; i <= index; i++) {
        int r = MissionSnRecordRead(img, i, out);
        if (r == MISSION_TABLE_CUT) return false;  // counted by the walk
        if (r == MISSION_TABLE_END) {
            DebugTrap();
            return false;
        }
    }
    return true;
}

// ---- Messages -----------------------------------------------------------------------------------

void MessageLineShow(const char *line)
{
    // Without an installed hook the line is dropped, and MESSAGE still completes.
    if (g_missionHooks.MessageLineShow) g_missionHooks.MessageLineShow(line);
}

std::string MissionMessageLine(const MissionObjectRecord *rec, uint32_t textOffset)
{
    MissionImageRef img = MissionImage();
    // A zero name offset means the record has no name; the text then starts after the nine
    // characters of "NO NAME: ".
    std::string line = rec->varName ? MissionImageText(img, rec->varName, MESSAGE_CHARS) : std::string("NO NAME");
    line += ": ";
    line += MissionImageText(img, textOffset, MESSAGE_CHARS);
    // Brings the line to exactly MESSAGE_CHARS: a short one is padded with blanks, a long one
    // loses its tail.
    line.resize(MESSAGE_CHARS, ' ');
    return line;
}

SCRIPT_HANDLER(ScriptOpMessage)
{
    // The handler table is positional, so this check keeps a handler reached under another opcode
    // from reading arguments laid out for a different command.
    if (!ScriptOpcodeIs(opcode, OP_MESSAGE)) return SCRIPT_NOT_DONE;
    MissionLookup look = MissionObjectLookup((uint16_t)cmd.objectId);
    // Unlike most commands here, an invalid record is not passed over: the script stays on the
    // message and tries again next call.
    if (look.invalid) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    uint32_t text = 0;
    ScriptArgU32(MissionImage(), cmd, 8, &text);
    MessageLineShow(MissionMessageLine(look.record, text).c_str());
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpCamera)
{
    if (!ScriptOpcodeIs(opcode, OP_CAMERA)) return SCRIPT_NOT_DONE;
    Target t = TargetOf(cmd.objectId);
    // Of the four kinds only SCRIPT_REF_OTHER gets in here. In every other case, an invalid record
    // included, the command completes without doing anything.
    if (t.rec && t.kind != SCRIPT_REF_NONE && t.kind != SCRIPT_REF_PLACED && t.kind != SCRIPT_REF_TABLE) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    return SCRIPT_DONE;
}

// The ground movements have no effect of their own.
SCRIPT_NOT_BUILT(ScriptOpLand, OP_LAND, OP_LAND)
SCRIPT_NOT_BUILT(ScriptOpTaxi, OP_TAXI, OP_TAXI)
SCRIPT_NOT_BUILT(ScriptOpFollowRoad, OP_FOLLOWROAD, OP_FOLLOWROAD)

// ---- Stores, destruction and removal ------------------------------------------------------------

SCRIPT_HANDLER(ScriptOpSetOrd)
{
    if (!ScriptOpcodeIs(opcode, OP_SETORD)) return SCRIPT_NOT_DONE;
    Target t = TargetOf(cmd.objectId);
    if (!t.rec) return SCRIPT_DONE;
    // A player object at exactly 0, 0, 0 is taken as not yet placed, so the command stays current
    // until it has a position.
    if (t.obj && ObjectIsPlayer(t.obj) && t.obj->positionX == 0 && t.obj->altitude == 0 && t.obj->positionZ == 0)
        return SCRIPT_NOT_DONE;
    MissionImageRef img = MissionImage();
    uint16_t slot = 0, code = 0, count = 0;
    // The slot argument is a record offset such as 0x150, not an index from 0 to 9.
    ScriptArgU16(img, cmd, 4, &slot);
    ScriptArgU16(img, cmd, 8, &code);
    ScriptArgU16(img, cmd, 10, &count);
    // Code 0 does not empty the slot; it leaves the stores as they are.
    if (code == 0) return SCRIPT_DONE;
    // A count above the maximum is capped and succeeds. Only an unknown code or slot offset fails,
    // and that holds the script on this command.
    if (SetStoreCount(code, count, slot, t.rec, t.obj, t.rec->varType) != 0) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpDestruct)
{
    if (!ScriptOpcodeIs(opcode, OP_DESTRUCT)) return SCRIPT_NOT_DONE;
    Target t = TargetOf(cmd.objectId);
    if (!t.rec) return SCRIPT_DONE;
    switch (t.kind) {
    case SCRIPT_REF_TABLE: {
        MOBJ *obj = t.obj;
        // An object already exploding or damaged is left alone, so a repeated DESTRUCT does not
        // restart the countdown or the effect.
        if (!(obj->Flags1 & FLAGS1_EXPLODING) && !(obj->Flags5 & FLAGS5_DAMAGED)) {
            obj->Flags1 |= FLAGS1_EXPLODING;
            obj->Flags5 |= FLAGS5_DAMAGED;
            obj->Flags6 &= (uint8_t)~FLAGS6_HOLD;
            obj->aiState = AI_STATE_DESTROYED;
            // The saved state is set along with the current one, so copying it back would still
            // leave the object destroyed.
            obj->savedAiState = AI_STATE_DESTROYED;
            obj->lifetime = DESTRUCT_COUNTDOWN;
            ParticleStartObjectEffect(obj, nullptr);
        }
        return SCRIPT_DONE;
    }
    // A valid record without an object shares the path of a placed one: the destruction is kept in
    // the record, not in a MOBJ.
    case SCRIPT_REF_NONE:
    case SCRIPT_REF_PLACED:
        t.rec->varDestruction |= MREC_DESTROYED_BIT;
        t.rec->destroyed = 1;
        t.rec->flags |= MREC_F_DESTROYED;
        BlastSoundCueSet(BLAST_INTENSITY, (int32_t)t.rec->eyeDistance);
        MissionObjectExplode(t.rec);
        // The answer follows the fire: until it starts the command stays current, and this whole
        // case runs again next call.
        return MissionObjectStartFire(t.rec) ? SCRIPT_DONE : SCRIPT_NOT_DONE;
    case SCRIPT_REF_OTHER:
        break;
    }
    return SCRIPT_NOT_DONE;
}

SCRIPT_HANDLER(ScriptOpRemove)
{
    if (!ScriptOpcodeIs(opcode, OP_REMOVE)) return SCRIPT_NOT_DONE;
    Target t = TargetOf(cmd.objectId);
    if (!t.rec) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    if (t.kind == SCRIPT_REF_PLACED) {
        // Unlinked while the record still holds its placed reference, which is overwritten below.
        StaticObjectListRemove(t.rec);
    } else if (t.kind == SCRIPT_REF_TABLE) {
        // The object only stops being active; its table slot is not released here.
        t.obj->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;
    } else {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    // The record is invalid from now on, so the interpreter skips its script for good.
    t.rec->objectRef = MREC_OBJECT_NONE;
    // The interpreter tests this on the record of the running entry. If the command names another
    // object, the running script goes on and only the other object's script stops. A second REMOVE
    // of the same object finds no record and holds its script in the trap above.
    t.rec->invalid = MREC_INVALID_ALL;
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpClearDestroyed)
{
    if (!ScriptOpcodeIs(opcode, OP_CLEAR_DESTROYED)) return SCRIPT_NOT_DONE;
    Target t = TargetOf(cmd.objectId);
    if (!t.rec) return SCRIPT_DONE;
    // A table object cannot be restored this way; the warning is logged and the script moves on
    // instead of waiting.
    if (t.kind == SCRIPT_REF_TABLE) {
        SimLog(LOG_ERROR, "Script WARNING: Cannot RESET dynamic object: %i\n", (int)cmd.objectId);
        return SCRIPT_DONE;
    }
    if (t.kind == SCRIPT_REF_OTHER) return SCRIPT_NOT_DONE;
    // Clears the whole word, not just the MREC_DESTROYED_BIT that DESTRUCT sets.
    t.rec->varDestruction = 0;
    t.rec->destroyed = 0;
    return SCRIPT_DONE;
}

// ---- Keys, control and the program ---------------------------------------------------------------

SCRIPT_HANDLER(ScriptOpKeyboard)
{
    if (!ScriptOpcodeIs(opcode, OP_KEYBRD)) return SCRIPT_NOT_DONE;
    if (Looks(cmd)) {
        uint16_t key = 0;
        ScriptArgU16(MissionImage(), cmd, 4, &key);
        // Only the low byte of the 16-bit argument is the key: 0x0141 is fed as 0x41.
        KeyCommand((uint8_t)key);
    }
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpPlayerControl)
{
    if (!ScriptOpcodeIs(opcode, OP_PLY_CTRL)) return SCRIPT_NOT_DONE;
    if (Looks(cmd)) {
        int32_t value = 0;
        ScriptArgI32(MissionImage(), cmd, 4, &value);
        PlayerControlEnabled = (uint8_t)value;
        ViewStateResetA();
        ViewStateResetB();
    }
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpExitProgram)
{
    if (!ScriptOpcodeIs(opcode, OP_EXIT_PROGRAM)) return SCRIPT_NOT_DONE;
    // This command still completes, but RunObject tests the exit code before each read, so no
    // further command of any object runs in this call.
    if (Looks(cmd)) SimExitCode = -1;
    return SCRIPT_DONE;
}

// The switches act only on an object of the table: an invalid record is done, another
// reference retries.
static ScriptAnswer TableSwitch(const ScriptCommand &cmd, MOBJ **obj, MissionObjectRecord **rec = nullptr)
{
    Target t = TargetOf(cmd.objectId);
    if (!t.rec) return SCRIPT_DONE;
    if (t.kind != SCRIPT_REF_TABLE) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    *obj = t.obj;
    if (rec) *rec = t.rec;
    // Used only between this helper and its callers, which must turn it into SCRIPT_DONE. Passed
    // on to the interpreter it would leave the position unchanged and rerun the command until the
    // budget is spent.
    return SCRIPT_JUMPED;  // go on with the switch
}

SCRIPT_HANDLER(ScriptOpCollAvoidOn)
{
    if (!ScriptOpcodeIs(opcode, OP_COLL_AVOID_ON)) return SCRIPT_NOT_DONE;
    MOBJ *obj = nullptr;
    ScriptAnswer a = TableSwitch(cmd, &obj);
    if (a != SCRIPT_JUMPED) return a;
    obj->Flags2 |= FLAGS2_COLL_AVOID;
    return SCRIPT_DONE;
}
SCRIPT_HANDLER(ScriptOpCollAvoidOff)
{
    if (!ScriptOpcodeIs(opcode, OP_COLL_AVOID_OFF)) return SCRIPT_NOT_DONE;
    MOBJ *obj = nullptr;
    ScriptAnswer a = TableSwitch(cmd, &obj);
    if (a != SCRIPT_JUMPED) return a;
    obj->Flags2 &= (uint8_t)~FLAGS2_COLL_AVOID;
    return SCRIPT_DONE;
}
SCRIPT_HANDLER(ScriptOpTerFollowOn)
{
    if (!ScriptOpcodeIs(opcode, OP_TER_FOLLOW_ON)) return SCRIPT_NOT_DONE;
    MOBJ *obj = nullptr;
    MissionObjectRecord *target = nullptr;
    ScriptAnswer a = TableSwitch(cmd, &obj, &target);
    if (a != SCRIPT_JUMPED) return a;
    // Sets following and drops a pull-up left from before in one write: 0x22 becomes 0x24.
    obj->Flags2 = (uint8_t)((obj->Flags2 | FLAGS2_TER_FOLLOW) & ~FLAGS2_TER_FOLLOW_UP);
    uint32_t height = 0;
    ScriptArgU32(MissionImage(), cmd, 4, &height);
    // The tag bit must go before the comparison, or a tagged height would count as huge and be
    // clamped. 0x800003E8 is compared as 1000 and, if within the limit, stored as 0x800003E8
    // again; a plain 1000 gives the same word.
    height &= ~ALT_ABOVE_GROUND;
    if (height > (uint32_t)kWorldMaxAltitude) height = (uint32_t)kWorldMaxAltitude;
    target->altitudeWord = height | ALT_ABOVE_GROUND;
    return SCRIPT_DONE;
}
SCRIPT_HANDLER(ScriptOpTerFollowOff)
{
    if (!ScriptOpcodeIs(opcode, OP_TER_FOLLOW_OFF)) return SCRIPT_NOT_DONE;
    MOBJ *obj = nullptr;
    ScriptAnswer a = TableSwitch(cmd, &obj);
    if (a != SCRIPT_JUMPED) return a;
    // The record's altitudeWord is not touched and keeps the height that TER FOLLOW ON wrote.
    obj->Flags2 &= (uint8_t)~(FLAGS2_TER_FOLLOW | FLAGS2_TER_FOLLOW_UP);
    return SCRIPT_DONE;
}

// ---- The mission's end and the network slot ----------------------------------------------------

SCRIPT_HANDLER(ScriptOpEndMission)
{
    if (!ScriptOpcodeIs(opcode, OP_END_MISSION)) return SCRIPT_NOT_DONE;
    // An invalid record completes the command without ending the mission.
    if (MissionObjectLookup(cmd.objectId).invalid) return SCRIPT_DONE;
    int32_t outcome = 0;
    ScriptArgI32(MissionImage(), cmd, 4, &outcome);
    switch (outcome) {
    case 0:
        // Flight kind 2 ignores outcome 0, and the script goes on behind the command.
        if (FlightKind == 2) break;
        // With the event flag set, outcome 0 ends the flight exactly as outcome 1 does.
        if (EndByEventFlag) FlightEndSequence(-4, 1, 0);
        else FlightEndSequence(-1, 1, 0);
        break;
    case 1:
        FlightEndSequence(-4, 1, 0);
        break;
    case 2:
        MissionHitPromptBlank();
        FlightEndSequence(-2, 0, 8);
        break;
    case 3:
        FlightEndSequence(-3, 0, 0);
        break;
    default:
        break;
    }
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpMultiplayer)
{
    if (!ScriptOpcodeIs(opcode, OP_MULTIPLAYER)) return SCRIPT_NOT_DONE;
    // Works on the running entry's own record, not on the command's object id. The slot flag is
    // set again on each call, and the script waits here until MREC_F_NET_PLAYER appears; the
    // interpreter lets this command run even while paused.
    rec->flags |= MREC_F_NET_SLOT;
    return (rec->flags & MREC_F_NET_PLAYER) ? SCRIPT_DONE : SCRIPT_NOT_DONE;
}

// ---- Scenery ----------------------------------------------------------------------------------

SCRIPT_HANDLER(ScriptOpSetSnState)
{
    if (!ScriptOpcodeIs(opcode, OP_SET_SN_STATE)) return SCRIPT_NOT_DONE;
    MissionImageRef img = MissionImage();
    uint16_t index = 0;
    int32_t state = 0;
    ScriptArgU16(img, cmd, 4, &index);
    ScriptArgI32(img, cmd, 8, &state);
    SnRecord sn{};
    bool table = false;
    // The whole record is read, changed and put back, so its other fields survive. A missing table
    // or record is passed over, as waiting could not help.
    if (SnRecordAt(index, &sn, &table)) {
        sn.state = state;
        MissionSnRecordPut(img, index, sn);
    }
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpWaitSnObj)
{
    if (!ScriptOpcodeIn(opcode, OP_WAIT_SN_OBJ_EC, OP_WAIT_SN_OBJ_NC)) return SCRIPT_NOT_DONE;
    // No scenery wait is judged during the first frames, even one whose condition already holds.
    if (FlowSimMarks.firstFrames) return SCRIPT_NOT_DONE;
    MissionImageRef img = MissionImage();
    uint16_t index = 0;
    int32_t c = 0;
    ScriptArgU16(img, cmd, 4, &index);
    ScriptArgI32(img, cmd, 8, &c);
    SnRecord sn{};
    bool table = false;
    if (!SnRecordAt(index, &sn, &table)) return SCRIPT_DONE;  // no table, or no such record
    const int32_t s = sn.state;
    bool met = false;
    // The record's state stands on the left: state 3 against argument 2 meets GC and NC, but not
    // EC or LC. The range check above leaves only NC for the default.
    switch (opcode) {
    case OP_WAIT_SN_OBJ_EC: met = s == c; break;
    case OP_WAIT_SN_OBJ_GC: met = s > c; break;
    case OP_WAIT_SN_OBJ_LC: met = s < c; break;
    default: met = s != c; break;
    }
    return met ? SCRIPT_DONE : SCRIPT_NOT_DONE;
}

SCRIPT_HANDLER(ScriptOpStartFire)
{
    if (!ScriptOpcodeIs(opcode, OP_START_A_FIRE)) return SCRIPT_NOT_DONE;
    MissionImageRef img = MissionImage();
    int16_t objectId = 0;
    uint16_t sceneryNumber = 0;
    int32_t lat = 0, lon = 0;
    ScriptArgI16(img, cmd, 4, &objectId);
    ScriptArgU16(img, cmd, 6, &sceneryNumber);
    ScriptArgI32(img, cmd, 8, &lat);
    ScriptArgI32(img, cmd, 12, &lon);
    // The first non-zero argument picks the form: an object id wins over a scenery number, and the
    // position counts only when both are 0.
    if (objectId != 0) {
        MissionLookup look = MissionObjectLookup(objectId);
        if (!look.record || look.record->objectRef == MREC_OBJECT_GONE) return SCRIPT_NOT_DONE;
        return MissionObjectStartFire(look.record) ? SCRIPT_DONE : SCRIPT_NOT_DONE;
    }
    if (sceneryNumber != 0) {
        SnRecord sn{};
        bool table = false;
        // Scenery numbers start at 1 here because 0 means none, so 1 is record 0. SET SN STATE and
        // the scenery waits take the index from 0.
        if (!SnRecordAt(sceneryNumber - 1, &sn, &table)) return SCRIPT_DONE;
        return SnObjectStartFire(sn.boundObject) ? SCRIPT_DONE : SCRIPT_NOT_DONE;
    }
    // A position fire reports no result, so this form completes at once and is not retried.
    PositionStartFire(lat, lon);
    return SCRIPT_DONE;
}

// ---- Sound ----------------------------------------------------------------------------------

SCRIPT_HANDLER(ScriptOpPlaySound)
{
    if (!ScriptOpcodeIs(opcode, OP_PLAYSND)) return SCRIPT_NOT_DONE;
    MissionImageRef img = MissionImage();
    // The command lies wholly inside the image, its name field with it.
    const char *field = reinterpret_cast<const char *>(img.data + cmd.position + 4);
    if (field[0] == 0) {
        SimLog(LOG_IMAGE, "WARNING: object #%i  PLAYSND script command had NULL sound filename\n", (int)cmd.objectId);
        return SCRIPT_DONE;
    }
    // The terminator must lie within the field, which limits a name to 127 characters. This is
    // tested first because the path call below needs a terminated string.
    const void *end = std::memchr(field, 0, SCRIPT_SOUND_NAME_CHARS);
    char path[1024];
    // The resolved path serves only to accept or refuse the name; the sound call gets the name as
    // stored in the command. A refused sound does not hold the script.
    if (!end || PlPathResolveOutside("", field, path, sizeof path) != 0) {
        SimLog(LOG_ERROR, "ERROR: object #%i  PLAYSND sound filename refused\n", (int)cmd.objectId);
        return SCRIPT_DONE;
    }
    int32_t loops = 0;
    uint32_t panBits = 0;
    ScriptArgI32(img, cmd, 132, &loops);
    ScriptArgU32(img, cmd, 136, &panBits);
    float pan;
    // The pan is stored as the bits of a float; copying the bytes keeps them unchanged, where a
    // numeric conversion would not.
    std::memcpy(&pan, &panBits, sizeof pan);
    // NaN and infinities become 0; a finite value is passed on without a range limit.
    if (!std::isfinite(pan)) pan = 0.0f;
    // Loop counts below 1 play once: 0 and -3 both become 1, while 5 stays 5.
    SoundPlayScript(field, loops < 1 ? 1 : loops, pan);
    return SCRIPT_DONE;
}
