// Script commands that place objects, send them somewhere and start their take-off: SETPOS and
// its deck, runway and object-relative forms, SEEKPOS, SEEKOBJ, TARGET OBJECT and TAKEOFF, with
// the speed setting they share, the carrier's deck spots and the record's copy of an object's
// position. The same placements serve the player's start and restart. Owns the deck spot table.
#include <algorithm>
#include <cstring>

#include "core/angles.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/flowstate.h"
#include "core/inputstate.h"
#include "core/simglobals.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/scriptops.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "render/modelformat.h"
#include "sim/collscan.h"
#include "sim/controls.h"
#include "sim/flightstart.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/simworld.h"
#include "sim/stepsvc.h"
#include "sim/throttle.h"
#include "sim/weapons.h"
#include "world/airports.h"
#include "world/modellib.h"
#include "world/sceneryobj.h"

// The row index is the spot number a script gives, so reordering rows would move every script's
// placements. Two later rows repeat the leading numbers 3 and 4 with other offsets. The two
// pointers start null. ScriptSetPosDeck fills both when a placement succeeds,
// CarrierDeckSpotRelease drops the holder alone, and CarrierDeckSpotsClear empties both.
CarrierDeckSpot CarrierDeckSpotTable[DECK_SPOT_ROWS] = {
    {0, nullptr, nullptr, 0, 0, 0, 0},
    {1, nullptr, nullptr, -35, -384, 0, 28672},
    {2, nullptr, nullptr, -46, 11520, 0, 34816},
    {3, nullptr, nullptr, 1, -18464, 0, -28672},
    {4, nullptr, nullptr, -61, -11280, 0, -17206},
    {5, nullptr, nullptr, -1350, 22528, 0, 12800},
    {6, nullptr, nullptr, 1350, -19456, 0, -65536},
    {7, nullptr, nullptr, -1350, 22528, 0, -14634},
    {8, nullptr, nullptr, -1350, 21504, 0, -63616},
    {9, nullptr, nullptr, 0, -941, 0, 7784},
    {10, nullptr, nullptr, 80, 8697, 0, 11401},
    {11, nullptr, nullptr, -100, -4096, 0, -46042},
    {12, nullptr, nullptr, 194, 9375, 0, -28553},
    {13, nullptr, nullptr, 900, -19712, 0, -51006},
    {14, nullptr, nullptr, -850, 12495, 0, -46464},
    {15, nullptr, nullptr, 0, 4448, 0, 53248},
    {16, nullptr, nullptr, 0, 256, 0, 49152},
    {17, nullptr, nullptr, 0, -18432, 0, -6144},
    {18, nullptr, nullptr, 0, -18432, 0, -18432},
    {19, nullptr, nullptr, 0, 2304, 0, 49152},
    {20, nullptr, nullptr, 0, 1280, 0, 49152},
    {3, nullptr, nullptr, 1, -21470, 0, -30788},
    {4, nullptr, nullptr, -50, -14288, 0, -17206},
    {-1, nullptr, nullptr, 0, 0, 0, 0},
};

// DeckAllowed strips three flag bits from an object's model code before comparing, so an entry has
// to be listed without those bits or it can never match.
const uint32_t DeckAllowedIds[DECK_ALLOWED_IDS] = {
    0x1C0001, 0x1C0003, 0x1C0004, 0x1A8FA1, 0x1C8FB5, 0x1AAFAF, 0x1AAFA6, 0x1C8FB6, 0x1AAFB1, 0x1AAFA7,
    0x1C8FB7, 0x1AAFB2, 0x1AAFA8, 0x1C8FB8, 0x1AAFB0, 0x1AAFA9, 0x140FA4, 0x140FA5, 0x140FA6,
};

enum : int32_t {
    POWER_FACTOR = 0x2C0B7,
    // The level is stored in a signed byte and, shifted left by 8, in a signed 16-bit word. 120
    // gives 30720, which fits; 128 would overflow both.
    POWER_LEVEL_MAX = 120,
    CAT3_POWER_SCALE = 0xB0,
    GROUND_SPEED_MAX = 60,      // knots, ground vehicles
    SPEED_WORD_FACTOR = 6,      // the speed words hold knots x 6
    // Compared with commandedSpeed, which is in speed-word units, so 540 means 90 knots. The next
    // constant is passed to MissionObjectSpeedSet and is in plain knots.
    TAKEOFF_SPEED_BELOW = 540,  // a commanded speed below this on the ground is not rolling
    TAKEOFF_SPEED = 1000,
    SEEK_SPEED_MIN = 300,       // knots: an aircraft sent slower cannot fly
    RUNWAY_LIFT = 900,          // altitude units above the runway
    DECK_LIFT_FEET = 6,
    DECK_GRACE_SECONDS = 3,
    // In the same 8.8 form as the take-off throttle: 0x800 is level 8.
    DECK_THROTTLE_CATAPULT = 0x800,
    TAKEOFF_THROTTLE = 0x5A00,  // 90 percent in 8.8
    SEEKPOS_TASK = 10,
    SEEKOBJ_TASK = 14,
    SCENERY_TARGET_LIFT_FEET = 1000,
    // Positions inside a zone are fractions in which half a degree is 2^25. A zone is 45 such
    // regions, and a grid cell is 2^22, so a region spans 8 cells and a zone 45 * 8 = 360, the
    // figure in GRID_CELLS_PER_ZONE. These constants have to change together.
    HALF_DEGREE_FRACTION = 1 << 25,
    REGIONS_PER_ZONE = 45,
    GRID_CELLS_PER_ZONE = 360,
    MISSION_ID_MAX = 999,
    DECK_LIST_ENTRIES_MAX = 4096,
};
// Mission records mark an above-ground height with bit 31, while some command words use bit 30.
// The value mask drops both, leaving the low 30 bits as feet.
enum : uint32_t { ALT_AGL_BIT = 0x80000000u, ALT_FILE_AGL_BIT = 0x40000000u, ALT_VALUE_BITS = 0x3FFFFFFFu };
// The first is tested in a command's target word: 0x4005 names scenery 5. The second is added to a
// table slot to form obj->target: slot 3 becomes 0x8003.
enum : uint16_t { TARGET_SCENERY_BIT = 0x4000, TARGET_OBJECT_BASE = 0x8000 };
// The wingman and attack states share the value 3, so aiState alone cannot tell them apart.
enum : uint8_t {
    AI_STATE_OBJECT = 1, AI_STATE_POSITION = 2, AI_STATE_WINGMAN = 3, AI_STATE_NONE = 4,
    AI_STATE_ATTACK = 3, SEEK_MODE_ATTACK = 3,
};
enum : int { WEAPON_KEY_SHIP = 8 };
// The scenery object flag of a bound object that can be sought.
enum : uint32_t { SCENERY_SEEKABLE = 0x10 };
// The seeker's attack flag.
enum : uint8_t { FLAGS10_ATTACK = FLAGS10_NO_DESIGNATION };

// Keeps the refusal message and its trap to one per mission setup, since a refused placement is
// tried again on the next call. CarrierDeckSpotsClear arms it again.
static bool s_deckRefusalLogged;

// ---- What the commands share ------------------------------------------------------------------

int16_t MissionHeadingAngle(int32_t degrees)
{
    // Script headings run clockwise in degrees, internal angles the other way at 80 per degree.
    // Folding into 0..359 first keeps the subtraction below positive: -90 becomes 270.
    int32_t d = degrees % 360;
    if (d < 0) d += 360;
    // For 90 degrees this is a full turn less 7200. For 0 the subtraction yields a whole turn,
    // which the remainder brings back to 0.
    return (int16_t)((kAngleFullTurn - d * 80) % kAngleFullTurn);
}

// The reverse of MissionHeadingAngle, but the result stays in angle units; divide by 80 for
// degrees. Negative angles and angles above a full turn also come out in 0 up to, but not
// including, a full turn.
static int32_t CompassOf(int32_t headingAngle)
{
    int32_t c = (kAngleFullTurn - headingAngle) % kAngleFullTurn;
    return c < 0 ? c + kAngleFullTurn : c;
}

// The C++ remainder keeps the sign of the dividend, so a negative angle needs one turn added: -80
// becomes a full turn less 80.
static int32_t AngleWrap(int32_t a)
{
    a %= kAngleFullTurn;
    return a < 0 ? a + kAngleFullTurn : a;
}

// ScriptSetPosDeck treats a null result as an object without a record and still places it.
static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(obj));
}

// Call this after position, zone and altitude are final, because the record keeps a copy and does
// not follow the object. The altitude word, requested altitude and origin are left alone. A null
// on either side makes it a no-op, which ScriptSetPosDeck relies on for objects without a record.
void MissionRecordFromObject(const MOBJ *obj, MissionObjectRecord *rec)
{
    if (!obj || !rec) return;
    rec->fracX = obj->positionX;
    rec->altitude = obj->altitude;
    rec->fracZ = obj->positionZ;
    rec->zoneX = obj->zoneX;
    rec->zoneZ = obj->zoneZ;
    rec->worldX = ZoneToWorld((int32_t)obj->positionX, obj->zoneX);
    rec->worldZ = ZoneToWorld((int32_t)obj->positionZ, obj->zoneZ);
    // The top ten bits of the fraction are the cell within the zone. Half a degree into zone 2 is
    // 2^25 >> 22 = 8, plus 2 * 360, giving column 728.
    rec->gridColumn = (int32_t)(obj->positionX >> 22) + obj->zoneX * GRID_CELLS_PER_ZONE;
    rec->gridRow = (int32_t)(obj->positionZ >> 22) + obj->zoneZ * GRID_CELLS_PER_ZONE;
}

// Multiplies the speed word by the third column of the 3x3 orientation matrix, so both the speed
// words and the attitude have to be set before the call. The product is taken in 64 bits because
// it can exceed 32 before the shift.
static void VelocityAlongNose(MOBJ *obj)
{
    for (int i = 0; i < 3; i++)
        obj->velocity[i] = (int32_t)(((int64_t)obj->speed * obj->orientation[3 * i + 2]) >> 6);
}

static void SpeedWordsSet(MOBJ *obj, MissionObjectRecord *rec, int32_t knots)
{
    // A script speed can be as large as 65535 knots, and six times that does not fit the word.
    // 5461 knots gives 32766; from 5462 on the word stays at 32767.
    const int16_t w = (int16_t)std::clamp<int64_t>((int64_t)knots * SPEED_WORD_FACTOR, INT16_MIN, INT16_MAX);
    obj->commandedSpeed = obj->speed = obj->airspeed = w;
    if (rec) rec->speedX6 = w;
}

// The host makes a placed object a network entity of its own.
static void HostRegister(MOBJ *obj)
{
    if (NetFlowFlags.hosting) NetRegisterObject(obj);
}

// Leaves the record's speedX6 as it was, unlike SpeedWordsSet.
static void SpeedWordsZero(MOBJ *obj)
{
    obj->commandedSpeed = obj->speed = obj->airspeed = 0;
}

// The throttle that holds the speed in level flight: the air law's thrust target is a quarter
// of the throttle times the type's thrust per percent.
void MissionObjectSpeedSet(MOBJ *obj, MissionObjectRecord *rec, int32_t knots)
{
    if (!obj) return;
    // The thrust figure used further down comes from the shared CurrentPerformance, so this
    // object's type has to be loaded first.
    ObjectPerformanceLoad(obj);
    const int cat = ObjectCategoryOf(obj);
    // The cap comes before the record is written, so speedKnots holds the limited speed as well.
    if (cat == OBJCAT_GROUND && knots > GROUND_SPEED_MAX) knots = GROUND_SPEED_MAX;
    if (rec) rec->speedKnots = knots;
    obj->Flags2 &= (uint8_t)~FLAGS2_AFTERBURNER;
    // Zero knots lowers the gear even in the air. ObjectOnGround is asked here, so a placing
    // command has to set the ground flag before it sets the speed.
    if (ObjectOnGround(obj) || knots == 0) {
        GearExtend(obj);
        PartGroupBSet(obj);
    } else {
        GearRetract(obj);
        if (rec && (rec->flags & MREC_F_NET_SLOT)) {
            PartGroupBClear(obj);
            PartGroupCClear(obj);
            PartGroupDClear(obj);
        }
    }
    obj->Flags6 &= (uint8_t)~FLAGS6_WHEEL_BRAKES;
    // A negative shift count is undefined in C++, so the direction is chosen by sign: a world
    // scale of 0 shifts right by 16, a scale of 18 shifts left by 2.
    const int shift = 16 - (int)WorldScaleShift;
    int64_t p = shift >= 0 ? ((int64_t)knots * POWER_FACTOR) >> shift : ((int64_t)knots * POWER_FACTOR) << -shift;
    int64_t level;
    // Ground vehicles have no thrust figure in the sum. At world scale 0, 5 knots gives 5 * 180407
    // >> 16 = 13, and level 13 * 8 = 104.
    if (cat == OBJCAT_GROUND) {
        level = p * 8;
    } else {
        // Reads the altitude word from the record, so SETPOS writes that word before calling here.
        // While the object is on the ground the bit has no effect.
        const bool terrainFollowing = rec && (rec->altitudeWord & ALT_AGL_BIT) && !ObjectOnGround(obj);
        // Aircraft under an order, or holding a height above ground, get an extra share that
        // depends on their attitude, so the attitude should be set before the speed.
        if (cat == OBJCAT_AIRCRAFT && (obj->order != 0 || terrainFollowing)) p += ObjectAttitudeScore(obj);
        int64_t perPower = CurrentPerformance.p[PERF_THRUST];
        // 0xB0 / 256 is 11/16: a thrust figure of 64 counts as 44, so a helicopter needs a higher
        // level for the same speed.
        if (cat == OBJCAT_HELICOPTER) perPower = (perPower * CAT3_POWER_SCALE) >> 8;
        // At world scale 0, 300 knots gives p = 825; with a thrust figure of 50 and no attitude
        // share that is 3300 / 50 = level 66. A type with zero or negative thrust takes the
        // maximum instead of dividing.
        level = perPower > 0 ? p * 4 / perPower : (int64_t)POWER_LEVEL_MAX;
    }
    level = std::clamp<int64_t>(level, 0, POWER_LEVEL_MAX);
    // The command is 8.8 fixed point and the position is the whole level: level 66 is stored as
    // 0x4200 and as 66.
    obj->throttleCommand = (int16_t)(level << 8);
    obj->throttlePosition = (int8_t)level;
    if (rec) rec->speedLevel = (uint8_t)level;
}

// The command's object: its record (null when invalid) and its object of the table (null when
// it has none).
struct CommandTarget {
    MissionObjectRecord *rec;
    MOBJ *obj;
    ScriptRefKind kind;
};
// An invalid id leaves rec null while kind still reads as "no object yet", so callers have to test
// rec before kind. The handlers answer done for a null rec, and the script does not wait on it.
static CommandTarget TargetOf(const ScriptCommand &cmd)
{
    CommandTarget t{nullptr, nullptr, SCRIPT_REF_NONE};
    MissionLookup look = MissionObjectLookup(cmd.objectId);
    if (look.invalid) return t;
    t.rec = look.record;
    t.kind = ScriptRecordRef(t.rec, &t.obj);
    return t;
}

// A command that needs its object in the world waits, with a trap, while there is none.
static bool ObjectExists(const CommandTarget &t)
{
    if (t.obj) return true;
    DebugTrap();
    return false;
}

static bool InFreeFlight(void) { return FlightKind == 2; }

// Objects that a free flight never places: the flyable aircraft and the cruise missiles.
static bool FreeFlightKeepsOut(const MOBJ *obj)
{
    const int cat = ObjectCategoryOf(obj);
    return InFreeFlight() && !ObjectIsPlayer(obj) && (cat == OBJCAT_AIRCRAFT || cat == OBJCAT_CRUISE_MISSILE);
}

// The object's script-list position as three characters, leading zeros blank.
static void FatalStop(const char *what)
{
    FatalMessageF("Object %3d script set %s - simulation halted\n", ScriptState.entryIndex, what);
    // Control comes back to the handler after the exit code is set, so the handler still has to
    // return an answer; the callers here answer not done.
    SimExitCode = -1;
}

// Both fields are written together so that a state saved before the command cannot be brought back
// after it.
static void AiStateSet(MOBJ *obj, uint8_t state)
{
    obj->aiState = state;
    obj->savedAiState = state;
}

// Turns the target word into a state: no target gives none, 0 gives position, and a table slot
// holding an aircraft of the same side gives wingman. Anything else, including a target that is a
// mission id or an empty slot, stays at the object state.
void ScriptSetAiStateFromTarget(MOBJ *obj)
{
    if (!obj) return;
    uint8_t state = AI_STATE_OBJECT;
    if (obj->target == TARGET_NONE) state = AI_STATE_NONE;
    else if (obj->target == 0) state = AI_STATE_POSITION;
    else if (TargetIsSlot(obj->target)) {
        const MOBJ *t = SimObjectSlot(TargetSlot(obj->target));
        // XOR leaves the side bit clear when both objects have the same side.
        if (t && ObjectCategoryOf(t) == OBJCAT_AIRCRAFT && ((t->Flags0 ^ obj->Flags0) & FLAGS0_SIDE) == 0)
            state = AI_STATE_WINGMAN;
    }
    AiStateSet(obj, state);
}

// A ground height at a zone position; false where no terrain is loaded.
static bool GroundAt(uint32_t x, uint32_t z, uint8_t zoneX, uint8_t zoneZ, int32_t *height)
{
    // The plane pointer is what tells whether terrain was found. The height is written in both
    // cases, so a caller that needs real ground tests the answer rather than the height.
    const float *plane = nullptr;
    *height = g_simWorldOps.GetGroundHeight((int32_t)x, (int32_t)z, zoneX, zoneZ, &plane);
    return plane != nullptr;
}

// A script altitude in feet with bit 30 for above ground: the height without its flag bits in
// units, the flag kept in bit 31.
static uint32_t FileAltitudeUnits(int32_t feet)
{
    // 0x40000000 + 500 is 500 feet above ground: the 500 is converted to units and bit 31 is set
    // in the result. Bit 31 of the input is masked away and has no effect.
    const uint32_t v = (uint32_t)feet;
    uint32_t units = (uint32_t)ClampToWorldMax(FeetToUnits((int32_t)(v & ALT_VALUE_BITS)));
    if (v & ALT_FILE_AGL_BIT) units |= ALT_AGL_BIT;
    return units;
}

// ---- SETPOS -----------------------------------------------------------------------------------

// The position words of a placing command: latitude, longitude and altitude at 4, 8 and 12.
// False, with a trap, when the position lies off the world.
struct CommandPosition {
    int32_t lat = 0, lon = 0, alt = 0;
    ZoneOffset z{}, x{};
};
static bool CommandPositionRead(MissionImageRef img, const ScriptCommand &cmd, CommandPosition *p)
{
    ScriptArgI32(img, cmd, 4, &p->lat);
    ScriptArgI32(img, cmd, 8, &p->lon);
    ScriptArgI32(img, cmd, 12, &p->alt);
    // Both coordinates are checked before either is converted, so on false the zone offsets are
    // still at their defaults and must not be used. Callers answer done, and a bad position does
    // not hold up the script.
    if (!LatitudeMasInRange(p->lat) || !LongitudeMasInRange(p->lon)) {
        DebugTrap();
        return false;
    }
    p->z = LatitudeToZone(p->lat);
    p->x = LongitudeToZone(p->lon);
    return true;
}

// A record-only object made to exist at the command's position; a record placed before stays
// where it was first put.
static ScriptAnswer SetPosRecord(const ScriptCommand &cmd, MissionObjectRecord *rec, bool noAdvance)
{
    MissionImageRef img = MissionImage();
    // A no-advance call skips the list test, the placedBy mark and the list entry, so it can
    // rewrite the position of a record that is already placed.
    if (!noAdvance) {
        if (StaticObjectListContains(rec)) return SCRIPT_DONE;
        rec->placedBy = cmd.position;
    }
    uint16_t heading = 0;
    CommandPosition pos;
    ScriptArgU16(img, cmd, 16, &heading);
    if (!CommandPositionRead(img, cmd, &pos)) return SCRIPT_DONE;
    const ZoneOffset z = pos.z, x = pos.x;
    const int32_t alt = pos.alt;
    rec->fracZ = (uint32_t)z.offset;
    rec->zoneZ = z.zone;
    rec->worldZ = ZoneToWorld(z.offset, z.zone);
    rec->fracX = (uint32_t)x.offset;
    rec->zoneX = x.zone;
    rec->worldX = ZoneToWorld(x.offset, x.zone);
    // Kept clockwise here, so 90 degrees is stored as 7200. SetPosRun stores the reversed internal
    // angle in the same field for an object of the table.
    rec->startHeading = (heading % 360) * 80;
    const uint32_t units = FileAltitudeUnits(alt);
    // These two words keep the above-ground flag; the plain altitude below has it removed.
    rec->requestedAltitude = (int32_t)units;
    rec->altitudeWord = units;
    const int32_t height = (int32_t)(units & ~ALT_AGL_BIT);
    rec->altitude = height;
    // The offset is made unsigned before the shift so that a set top bit is not carried down into
    // the cell number.
    rec->gridColumn = (int32_t)((uint32_t)x.offset >> 22) + x.zone * GRID_CELLS_PER_ZONE;
    rec->gridRow = (int32_t)((uint32_t)z.offset >> 22) + z.zone * GRID_CELLS_PER_ZONE;
    // Placed anew: the scene finds its cell, region and ground again at its next draw.
    rec->terrainCell = rec->terrainCell2 = 0;
    int32_t ground = 0;
    // Without terrain, an above-ground height stands as the altitude itself.
    if (GroundAt(rec->fracX, rec->fracZ, rec->zoneX, rec->zoneZ, &ground) && (units & ALT_AGL_BIT))
        rec->altitude = ground + height;
    // Taken after the ground has been added, since SeekObject aims at origin[1] as the height of a
    // placed record.
    rec->origin[0] = (int32_t)rec->fracX;
    rec->origin[1] = rec->altitude;
    rec->origin[2] = (int32_t)rec->fracZ;
    rec->objectRef = MREC_OBJECT_PLACED;
    // Done last, so the record joins the list complete. Its presence there is what makes the next
    // ordinary SETPOS return early.
    if (!noAdvance) StaticObjectListAdd(rec);
    return SCRIPT_DONE;
}

// The altitude of an object's SETPOS: bit 31 of the value puts it above the ground.
static void SetPosAltitude(MOBJ *obj, MissionObjectRecord *rec, int32_t value)
{
    const int cat = ObjectCategoryOf(obj);
    if (cat == OBJCAT_GROUND || cat == OBJCAT_SHIP) {
        // Whatever altitude the script gave, ground vehicles and ships get the flag alone: zero
        // feet above ground. The ground flag set here also steers the gear choice in
        // MissionObjectSpeedSet.
        value = (int32_t)ALT_AGL_BIT;
        obj->Flags2 |= FLAGS2_ON_GROUND;
    }
    const uint32_t v = (uint32_t)value;
    const int32_t units = ClampToWorldMax(FeetToUnits((int32_t)(v & ~ALT_AGL_BIT)));
    if (rec) rec->altitudeWord = (uint32_t)units | (v & ALT_AGL_BIT);
    int32_t altitude = units;
    int32_t ground = 0;
    // Reads the ground under the object's position and zones, so these have to be written before
    // the call. Without terrain the height is used as it is.
    if ((v & ALT_AGL_BIT) && GroundAt(obj->positionX, obj->positionZ, obj->zoneX, obj->zoneZ, &ground))
        altitude = ground + units;
    obj->altitude = altitude;
    ObjectCollisionInit(obj);
    ObjectPerformanceLoad(obj);
    // What follows is for aircraft alone: the AI state is worked out again from the current
    // target.
    if (cat != OBJCAT_AIRCRAFT) return;
    ScriptSetAiStateFromTarget(obj);
    PartGroupCClear(obj);
}

// Runs one of two placements: a record with no object of the table is filled in by SetPosRecord,
// while an object of the table is moved, turned, given its speed and then made active. Any other
// reference traps and answers not done.
static ScriptAnswer SetPosRun(const ScriptCommand &cmd, bool noAdvance)
{
    CommandTarget t = TargetOf(cmd);
    if (!t.rec) return SCRIPT_DONE;
    if (t.kind == SCRIPT_REF_NONE || t.kind == SCRIPT_REF_PLACED) return SetPosRecord(cmd, t.rec, noAdvance);
    if (t.kind != SCRIPT_REF_TABLE) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    MOBJ *obj = t.obj;
    MissionObjectRecord *rec = t.rec;
    MissionImageRef img = MissionImage();
    uint16_t heading = 0, speed = 0;
    CommandPosition pos;
    ScriptArgU16(img, cmd, 16, &heading);
    ScriptArgU16(img, cmd, 18, &speed);
    // Read before the object is touched, so a position off the world leaves it where it was.
    if (!CommandPositionRead(img, cmd, &pos)) return SCRIPT_DONE;
    ObjectCollisionInit(obj);
    ObjectPerformanceLoad(obj);
    const ZoneOffset z = pos.z, x = pos.x;
    const int32_t alt = pos.alt;
    obj->positionZ = (uint32_t)z.offset;
    obj->zoneZ = z.zone;
    obj->positionX = (uint32_t)x.offset;
    obj->zoneX = x.zone;
    int32_t ground = 0;
    GroundAt(obj->positionX, obj->positionZ, obj->zoneX, obj->zoneZ, &ground);
    // Has to follow the position, since it looks up the ground there, and precede the speed
    // setting, which reads the altitude word and the ground flag it writes.
    SetPosAltitude(obj, rec, alt);
    const int16_t h = MissionHeadingAngle(heading);
    ObjectSetAttitude(obj, 0, h, 0);
    obj->pitchCommand = obj->yawCommand = obj->rollCommand = 0;
    obj->pitchRate = obj->yawRate = obj->rollRate = 0;
    rec->startHeading = h;
    MissionObjectSpeedSet(obj, rec, speed);
    SpeedWordsSet(obj, rec, speed);
    // A helicopter placed in the air at 0 knots comes out at throttle 0; it is raised to level 1.
    // The throttle position and the record's level stay at 0.
    if (ObjectCategoryOf(obj) == OBJCAT_HELICOPTER && !ObjectOnGround(obj) && obj->throttleCommand < 0x100)
        obj->throttleCommand = 0x100;
    ObjectUpdateWorldCoords(obj);
    PartPairAClose(obj);
    // Placed after the attitude and the speed words, the two things it multiplies.
    VelocityAlongNose(obj);
    obj->Flags0 |= FLAGS0_SMOKE_TRAIL;
    if (!ObjectOnGround(obj)) {
        // The object is switched off and the command stays not done. The record does not get the
        // new position, because the copy is made further down.
        if (FreeFlightKeepsOut(obj)) {
            obj->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;
            return SCRIPT_NOT_DONE;
        }
        obj->Flags6 |= FLAGS6_STARTED;
    }
    if (obj->type == 0x100) {
        obj->Flags2 |= FLAGS2_CLIMB_REQUEST;
        obj->Flags2 &= (uint8_t)~FLAGS2_PULLING_UP;
    }
    // Without a model the command is answered not done and the object is neither recorded nor
    // activated by this call. Records with a network slot go on without one.
    if (!(rec->flags & MREC_F_NET_SLOT) && obj->modelHandle == 0) return SCRIPT_NOT_DONE;
    MissionRecordFromObject(obj, rec);
    obj->Flags1 |= FLAGS1_PLACED;
    obj->Flags5 &= (uint8_t)~FLAGS5_AT_REST;
    obj->Flags0 |= FLAGS0_ACTIVE;
    obj->Flags8 &= (uint8_t)~FLAGS8_NET_REPORT_RECEIVED;
    HostRegister(obj);
    // An object placed with a speed is handed to the AI; one placed at 0 keeps the flag it had.
    // Ships load their weapon stations instead of taking the autopilot, and ground vehicles get
    // neither.
    if (obj->commandedSpeed != 0) {
        obj->Flags0 |= FLAGS0_AI_PILOTED;
        const int cat = ObjectCategoryOf(obj);
        if (cat == OBJCAT_SHIP) WeaponLoadStations(obj, WEAPON_KEY_SHIP, 1);
        else if (cat != OBJCAT_GROUND) obj->Flags2 |= FLAGS2_AUTOPILOT;
    }
    ResetObjectTrackSlots(obj);
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpSetPos)
{
    if (!ScriptOpcodeIs(opcode, OP_SETPOS)) return SCRIPT_NOT_DONE;
    return SetPosRun(cmd, ScriptState.noAdvance != 0);
}

ScriptAnswer ScriptSetPosNoAdvance(const ScriptCommand &cmd, MissionObjectRecord *, ScriptListEntry *)
{
    // The flag is shared interpreter state, so the caller's value is put back before returning.
    // The record argument is ignored because SetPosRun looks the object up from the command.
    const uint8_t was = ScriptState.noAdvance;
    ScriptState.noAdvance = 1;
    ScriptAnswer a = ScriptOpcodeIs(cmd.opcode, OP_SETPOS) ? SetPosRun(cmd, true) : SCRIPT_NOT_DONE;
    ScriptState.noAdvance = was;
    return a;
}

// ---- The carrier deck -------------------------------------------------------------------------

void CarrierDeckSpotsClear(void)
{
    for (CarrierDeckSpot &s : CarrierDeckSpotTable) s.onSpot = s.heldBy = nullptr;
    s_deckRefusalLogged = false;
}

// Frees the hold but leaves onSpot in place, so CarrierDeckPlaceOwnSpot can still find the spot
// the object was put on.
void CarrierDeckSpotRelease(const MOBJ *obj)
{
    if (!obj) return;
    for (CarrierDeckSpot &s : CarrierDeckSpotTable)
        if (s.heldBy == obj) s.heldBy = nullptr;
}

static bool DeckAllowed(uint32_t id)
{
    const uint32_t plain = id & ~(OBJID_BIT29 | OBJID_MODEL_BY_ID | OBJID_DYNAMIC);
    for (uint32_t a : DeckAllowedIds)
        if (a == plain) return true;
    return false;
}

// Copies the bytes because an offset in the model need not be aligned for a 32-bit read. The
// offset has to lie inside the model.
static uint32_t ModelU32(const uint8_t *m, uint32_t at)
{
    uint32_t v;
    std::memcpy(&v, m + at, sizeof v);
    return v;
}

// The height (model units) of the carrier model's deck point: the first vertex of the first
// collision face with the deck flag. Models are checked whole where they are loaded; the
// offsets are checked again against the header and the walk is bounded.
static bool DeckPointHeight(const uint8_t *model, int32_t *height)
{
    const uint32_t list = ModelU32(model, MODEL_HDR_COLLISION);
    if (list < MODEL_HDR_BYTES) return false;
    // The list normally ends at an entry of all one bits; the bound stops the walk when none turns
    // up.
    for (int i = 0; i < DECK_LIST_ENTRIES_MAX; i++) {
        const uint32_t entry = list + (uint32_t)i * MODEL_COLLISION_BYTES;
        const uint32_t face = ModelU32(model, entry);
        if (face == 0xFFFFFFFFu) return false;
        if (!(ModelU32(model, entry + 4) & MODEL_COLLISION_DECK)) continue;
        const uint32_t lod = ModelU32(model, MODEL_HDR_LOD_A);
        if (face < MODEL_HDR_BYTES || lod < MODEL_HDR_BYTES) return false;
        const uint32_t block = ModelU32(model, lod + MODEL_LOD_VERTICES);
        if (block < MODEL_HDR_BYTES) return false;
        // This word serves twice: shifted down it is the vertex number checked against the count,
        // and unshifted it is the byte offset of that vertex after the two-byte count. The height
        // lies 4 bytes into the vertex.
        const uint32_t word = ModelU32(model, face + MODEL_FACE_VERTICES);
        int16_t count, y;
        std::memcpy(&count, model + block, sizeof count);
        // The count is signed and the comparison is done in 64 bits, so a negative count refuses
        // every vertex.
        if ((int64_t)(word >> MODEL_VERTEX_SHIFT) >= count) return false;
        std::memcpy(&y, model + block + 2 + word + 4, sizeof y);
        *height = y;
        return true;
    }
    return false;
}

static int64_t ModelToUnits(int32_t v, uint8_t scaleShift)
{
    // A scale shift of 5 multiplies by 8, 8 leaves the value alone, and 10 divides by 4. The cap
    // matters for large shifts: 255 would ask for a right shift of 247, beyond the width of the
    // type.
    const int s = 8 - (int)scaleShift;
    return s >= 0 ? (int64_t)v << std::min(s, 16) : (int64_t)v >> std::min(-s, 16);
}

// Returns the code it stores, so a refusal can be recorded and returned in one statement.
// DECK_WAIT does not go through here, as waiting is not an error.
static int DeckFail(MOBJ *obj, int code)
{
    obj->placementError = (uint16_t)code;
    return code;
}

int ScriptSetPosDeck(MOBJ *obj, int spot)
{
    if (!obj) return DECK_ERR_REFUSED;
    MissionObjectRecord *rec = RecordOf(obj);
    if (rec) {
        // The spot is noted before the checks, so the record keeps the requested spot even when
        // the placement is refused or has to wait.
        rec->deckSpot = (uint8_t)spot;
        rec->invalid = 0;
    }
    if (obj->Flags0 & FLAGS0_LARGE) return DeckFail(obj, DECK_ERR_REFUSED);
    if (!DeckAllowed(obj->modelCode)) {
        obj->Flags10 |= FLAGS10_NO_DECK;
        if (!s_deckRefusalLogged) {
            s_deckRefusalLogged = true;
            DebugMsgHex(0, 0, "ERROR: Object not allowed on carrier deck:", obj->modelCode);
            DebugTrap();
        }
        return DeckFail(obj, DECK_ERR_REFUSED);
    }
    obj->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
    // TAKEOFF halts the simulation for an object without this flag. It is set again below for
    // catapult spots, so an object on another deck spot is not configured for take-off by this
    // placement.
    obj->Flags0 &= (uint8_t)~FLAGS0_SMOKE_TRAIL;
    // Has to come before the table is indexed, since the spot is a signed number taken from the
    // script.
    if (spot < DECK_SPOT_FIRST || spot > DECK_SPOT_LAST) return DeckFail(obj, DECK_ERR_REFUSED);
    CarrierDeckSpot &s = CarrierDeckSpotTable[spot];
    // An object may take its own spot again. Another object's spot is refused to everyone but the
    // player, who evicts the holder: it is invalidated and made inactive.
    if (s.heldBy && s.heldBy != obj) {
        if (!ObjectIsPlayer(obj)) return DeckFail(obj, DECK_ERR_HELD);
        MOBJ *other = s.heldBy;
        MissionObjectInvalidate(other);
        other->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;
        CarrierDeckSpotRelease(other);
        // The release above drops the hold alone. With onSpot left in place, a later own-spot
        // placement would send the evicted object back here.
        for (CarrierDeckSpot &r : CarrierDeckSpotTable)
            if (r.onSpot == other) r.onSpot = nullptr;
    }
    MOBJ *carrier = CarrierObject;
    // No active carrier yet is a reason to wait, not an error: the handler answers not done
    // without a trap and asks again.
    if (!carrier || !(carrier->Flags0 & FLAGS0_ACTIVE)) return DECK_WAIT;

    int32_t ground = 0;
    if (GroundAt(carrier->positionX, carrier->positionZ, carrier->zoneX, carrier->zoneZ, &ground))
        carrier->heightAboveGround = carrier->altitude - ground;
    const uint8_t *model = ModelFromHandle(carrier->modelHandle);
    if (!model) return DeckFail(obj, DECK_ERR_NO_MODEL);
    int32_t deck = 0;
    if (!DeckPointHeight(model, &deck)) return DeckFail(obj, DECK_ERR_NO_DECK);
    // The result lands in the shared g_bodyPointWorld and has to be read before another conversion
    // overwrites it. Only the horizontal place is taken from it; the height comes from the model's
    // deck point.
    ObjectBodyToWorld(carrier, s.x, s.y, s.z);
    obj->positionX = (uint32_t)g_bodyPointWorld.ewOffset;
    obj->zoneX = g_bodyPointWorld.ewZone;
    obj->positionZ = (uint32_t)g_bodyPointWorld.nsOffset;
    obj->zoneZ = g_bodyPointWorld.nsZone;
    // The sum is formed in 64 bits and clamped, since a large model scale could carry it past 32.
    obj->altitude = (int32_t)std::clamp<int64_t>(
        carrier->altitude + ModelToUnits(deck, carrier->sizeClass) + FeetToUnits(DECK_LIFT_FEET), INT32_MIN, INT32_MAX);

    obj->groundContactCountdown = DECK_GRACE_SECONDS;
    SpeedWordsZero(obj);
    std::memset(obj->velocity, 0, sizeof obj->velocity);
    obj->pitchRate = obj->yawRate = obj->rollRate = 0;
    obj->pitchCommand = obj->yawCommand = obj->rollCommand = 0;
    std::memset(obj->steeringWords, 0, sizeof obj->steeringWords);
    std::memset(obj->steeringVector, 0, sizeof obj->steeringVector);
    obj->controlRequest = 0;
    obj->Flags1 &= (uint8_t)~FLAGS1_FALLING;
    obj->Flags6 |= FLAGS6_WHEEL_BRAKES;
    // Judged by the row's kind, not the spot number, so rows that repeat a kind use the same
    // catapult part.
    const bool catapult = s.kind >= 1 && s.kind <= DECK_CATAPULTS;
    if (catapult) {
        obj->catapultNumber = (uint8_t)s.kind;
        // Kinds start at 1, so the first catapult's part is one past the base. The carrier is
        // marked changed along with it.
        carrier->parts[PART_CATAPULT_BASE + s.kind].state |= PART_STATE_DOWN;
        carrier->Flags9 |= FLAGS9_STATE_CHANGED;
        if (rec) rec->markFlags |= MREC_M_CATAPULT;
        obj->Flags4 |= FLAGS4_CATAPULT_HOLD;
        obj->Flags6 |= FLAGS6_WHEEL_BRAKES;
        PartGroupDClear(obj);
        obj->Flags1 |= FLAGS1_PLACED;
        obj->Flags0 |= FLAGS0_SMOKE_TRAIL;
        obj->Flags5 &= (uint8_t)~FLAGS5_AT_REST;
    }
    obj->Flags2 |= FLAGS2_ON_GROUND;
    DeckAttach(obj, carrier);
    // Cleared after DeckAttach as well as before, so the object leaves here with the flag down
    // whatever that call did to it.
    obj->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
    // The offset is added in compass direction and the sum turned back into an internal angle.
    // With the carrier at angle 0, an offset of 100 gives 800, ten degrees clockwise, stored as a
    // full turn less 800. The wrapping takes offsets of either sign and of many turns.
    const int16_t heading = (int16_t)AngleWrap(kAngleFullTurn - AngleWrap(CompassOf(carrier->heading) + s.headingOffset * 8));
    ObjectSetAttitude(obj, 0, heading, 0);
    ObjectUpdateWorldCoords(obj);
    MissionRecordFromObject(obj, rec);
    SpeedWordsZero(obj);
    int32_t throttle = 0;
    // On a catapult the throttle starts at level 8. Elsewhere a player with a throttle lever
    // starts at the lever's setting, so 40 becomes 0x2800, and others start at 0.
    if (catapult) throttle = DECK_THROTTLE_CATAPULT;
    else if (ObjectIsPlayer(obj) && (JoyControllerFlags & JOY_FLAG_THROTTLE)) throttle = JoyControls.throttle << 8;
    obj->throttleCommand = (int16_t)throttle;
    GearExtend(obj);
    PartGroupBSet(obj);
    PartGroupCClear(obj);
    // The spot is claimed once nothing can fail any more, so a refused or waiting object does not
    // block it for others.
    s.onSpot = obj;
    s.heldBy = obj;
    obj->Flags0 |= FLAGS0_ACTIVE;
    obj->Flags1 |= FLAGS1_PLACED;
    obj->Flags5 &= (uint8_t)~FLAGS5_AT_REST;
    obj->Flags8 &= (uint8_t)~FLAGS8_NET_REPORT_RECEIVED;
    obj->placementError = 0;
    HostRegister(obj);
    ResetObjectTrackSlots(obj);
    return DECK_PLACED;
}

int CarrierDeckPlaceOwnSpot(MOBJ *obj)
{
    // An object found on no spot goes to the first one. If several rows name it, the last of them
    // wins.
    int spot = DECK_SPOT_FIRST;
    for (int i = DECK_SPOT_FIRST; i <= DECK_SPOT_LAST; i++)
        if (CarrierDeckSpotTable[i].onSpot == obj) spot = i;
    return ScriptSetPosDeck(obj, spot);
}

SCRIPT_HANDLER(ScriptOpSetPosDeck)
{
    if (!ScriptOpcodeIs(opcode, OP_SETPOS_DECK)) return SCRIPT_NOT_DONE;
    CommandTarget t = TargetOf(cmd);
    if (!ObjectExists(t)) return SCRIPT_NOT_DONE;
    uint16_t spot = 0;
    ScriptArgU16(MissionImage(), cmd, 4, &spot);
    // Read as signed, so a script word of 0xFFFF is spot -1 and fails the range check instead of
    // indexing far past the table.
    const int answer = ScriptSetPosDeck(t.obj, (int16_t)spot);
    if (answer == DECK_PLACED) {
        t.obj->Flags2 |= FLAGS2_AUTOPILOT;
        return SCRIPT_DONE;
    }
    // A refused placement counts an internal error and is tried again next call.
    if (answer != DECK_WAIT) DebugTrap();
    return SCRIPT_NOT_DONE;
}

// ---- Runways ----------------------------------------------------------------------------------

void ScriptSetPosRunway(MOBJ *obj, int32_t runway, int end, int32_t zOffset, int32_t xOffset, int32_t heading)
{
    if (!obj) return;
    // Set before the runway is looked up, so the object counts as being on the ground even when
    // the runway or its airport is not found and it is not moved.
    obj->Flags2 |= FLAGS2_ON_GROUND;
    const RunwayRecord *rw = g_simWorldOps.RunwayAt(runway);
    const AirportRecord *ap = rw ? g_simWorldOps.RunwayAirport(runway) : nullptr;
    if (!ap) return;
    // Region numbers count across the whole world: column 100 is zone 2 with remainder 10, and the
    // remainder becomes 10 * 2^25 of the position below.
    obj->zoneX = (uint8_t)(rw->regionColumn / REGIONS_PER_ZONE);
    obj->zoneZ = (uint8_t)(rw->regionRow / REGIONS_PER_ZONE);
    // The end on the ground where its patches are drawn, not the record's east-west distance.
    const int32_t endX = AirportEndOffsetX(ap, rw->regionRow, end), endZ = end ? ap->end2Z : ap->end1Z;
    obj->positionX = (uint32_t)((rw->regionColumn % REGIONS_PER_ZONE) * HALF_DEGREE_FRACTION + endX);
    obj->positionZ = (uint32_t)((rw->regionRow % REGIONS_PER_ZONE) * HALF_DEGREE_FRACTION + endZ);
    int32_t ground = 0;
    GroundAt(obj->positionX, obj->positionZ, obj->zoneX, obj->zoneZ, &ground);
    obj->altitude = ground + RUNWAY_LIFT;
    // The runway's heading angle, turned half a turn for its second end.
    const int32_t facing = AngleWrap(kAngleFullTurn - ap->heading + (end ? kAngleHalfTurn : 0));
    // Set along the runway first, because the offsets below are measured along and across this
    // heading. The script's own heading is applied only afterwards.
    ObjectSetAttitude(obj, 0, (int16_t)facing, 0);
    if (zOffset != 0 || xOffset != 0) {
        ObjectBodyToWorldByHeading(obj, FeetToUnits(xOffset), 0, FeetToUnits(zOffset));
        obj->positionX = (uint32_t)g_bodyPointWorld.ewOffset;
        obj->zoneX = g_bodyPointWorld.ewZone;
        obj->positionZ = (uint32_t)g_bodyPointWorld.nsOffset;
        obj->zoneZ = g_bodyPointWorld.nsZone;
        // The offset point may lie on other ground, so the height is taken again; without terrain
        // the height found at the runway end stays.
        if (GroundAt(obj->positionX, obj->positionZ, obj->zoneX, obj->zoneZ, &ground))
            obj->altitude = ground + RUNWAY_LIFT;
    }
    // Script degrees run clockwise from the runway's direction, so they are subtracted: 90 takes
    // off 7200.
    ObjectSetAttitude(obj, 0, (int16_t)AngleWrap(facing - heading * 80), 0);
    SpeedWordsZero(obj);
    // Holds the object in place until TAKEOFF releases the brakes.
    obj->Flags6 |= FLAGS6_WHEEL_BRAKES;
    ObjectUpdateWorldCoords(obj);
}

SCRIPT_HANDLER(ScriptOpSetPosRunway)
{
    if (!ScriptOpcodeIs(opcode, OP_SETPOS_RWY_REL)) return SCRIPT_NOT_DONE;
    CommandTarget t = TargetOf(cmd);
    if (!ObjectExists(t)) return SCRIPT_NOT_DONE;
    MissionImageRef img = MissionImage();
    uint16_t runway = 0, end = 0, heading = 0;
    int32_t z = 0, x = 0;
    ScriptArgU16(img, cmd, 4, &runway);
    ScriptArgU16(img, cmd, 6, &end);
    ScriptArgI32(img, cmd, 8, &z);
    ScriptArgI32(img, cmd, 12, &x);
    ScriptArgU16(img, cmd, 16, &heading);
    // A runway outside the table leaves the object where it is, as one without its airport.
    ScriptSetPosRunway(t.obj, runway, end, z, x, (int16_t)heading);
    MissionRecordFromObject(t.obj, t.rec);
    t.obj->Flags0 |= FLAGS0_ACTIVE | FLAGS0_AI_PILOTED;
    t.obj->Flags2 &= (uint8_t)~(FLAGS2_PULLING_UP | FLAGS2_CLIMB_REQUEST);
    t.obj->Flags8 &= (uint8_t)~FLAGS8_NET_REPORT_RECEIVED;
    return SCRIPT_DONE;
}

// ---- SETPOSobj_rel ----------------------------------------------------------------------------

SCRIPT_HANDLER(ScriptOpSetPosObject)
{
    if (!ScriptOpcodeIs(opcode, OP_SETPOS_OBJ_REL)) return SCRIPT_NOT_DONE;
    CommandTarget t = TargetOf(cmd);
    if (!ObjectExists(t)) return SCRIPT_NOT_DONE;
    MOBJ *obj = t.obj;
    MissionImageRef img = MissionImage();
    int16_t refId = 0;
    int32_t z = 0, x = 0, alt = 0;
    uint16_t heading = 0, speed = 0;
    ScriptArgI16(img, cmd, 4, &refId);
    ScriptArgI32(img, cmd, 8, &z);
    ScriptArgI32(img, cmd, 12, &x);
    ScriptArgI32(img, cmd, 16, &alt);
    ScriptArgU16(img, cmd, 20, &heading);
    ScriptArgU16(img, cmd, 22, &speed);
    ObjectCollisionInit(obj);
    if (FreeFlightKeepsOut(obj)) return SCRIPT_NOT_DONE;
    MissionObjectSpeedSet(obj, t.rec, speed);
    SpeedWordsSet(obj, t.rec, speed);
    if (refId < 0 || refId > MISSION_ID_MAX) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    MissionLookup look = MissionObjectLookup(refId);
    if (look.invalid) return SCRIPT_DONE;
    MOBJ *ref = nullptr;
    if (ScriptRecordRef(look.record, &ref) != SCRIPT_REF_TABLE) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    // The reference has to be in the world already; until then the command is tried again.
    if (!(ref->Flags0 & FLAGS0_ACTIVE) || !(ref->Flags0 & FLAGS0_TERRAIN_LOOKAHEAD)) return SCRIPT_NOT_DONE;
    int32_t ground = 0;
    if (GroundAt(ref->positionX, ref->positionZ, ref->zoneX, ref->zoneZ, &ground))
        ref->heightAboveGround = ref->altitude - ground;
    uint32_t a = (uint32_t)alt;
    // The altitude can be a negative offset or carry the above-ground flag in the same bit 31, and
    // size decides. -50 has a magnitude of 50 and stays negative; 0x80000000 + 200 has one above
    // two billion, so the bit is dropped and 200 remains. The 64-bit form keeps the lowest 32-bit
    // value from overflowing in abs.
    if ((a & ALT_AGL_BIT) && std::abs((int64_t)alt) >= 100000) a &= ~ALT_AGL_BIT;
    const int32_t uz = FeetToUnits(z), ux = FeetToUnits(x), ua = ClampToWorldMax(FeetToUnits((int32_t)a));
    // The offset is also kept in the object in units, in the order x, altitude, z.
    obj->parentOffset[0] = ux;
    obj->parentOffset[1] = ua;
    obj->parentOffset[2] = uz;
    ObjectBodyToWorld(ref, ux, ua, uz);
    obj->positionX = (uint32_t)g_bodyPointWorld.ewOffset;
    obj->zoneX = g_bodyPointWorld.ewZone;
    obj->altitude = g_bodyPointWorld.altitude;
    obj->positionZ = (uint32_t)g_bodyPointWorld.nsOffset;
    obj->zoneZ = g_bodyPointWorld.nsZone;
    // Added as compass degrees: a reference heading 350 with 20 more gives 370, and so 10.
    const int32_t degrees = (CompassOf(ref->heading) / 80 + heading) % 360;
    ObjectSetAttitude(obj, 0, MissionHeadingAngle(degrees), 0);
    // Ground vehicles are set down on the terrain, except when placed relative to an AI-piloted
    // aircraft, where they keep the height given relative to it.
    if (ObjectCategoryOf(obj) == OBJCAT_GROUND && !(ObjectCategoryOf(ref) == OBJCAT_AIRCRAFT && (ref->Flags0 & FLAGS0_AI_PILOTED))) {
        obj->Flags2 |= FLAGS2_ON_GROUND;
        if (GroundAt(obj->positionX, obj->positionZ, obj->zoneX, obj->zoneZ, &ground)) obj->altitude = ground;
    }
    ObjectUpdateWorldCoords(obj);
    MissionRecordFromObject(obj, t.rec);
    // TAKEOFF checks this flag, so an object placed with a speed can be given that command later.
    if (obj->commandedSpeed != 0) obj->Flags0 |= FLAGS0_SMOKE_TRAIL;
    obj->Flags1 |= FLAGS1_PLACED;
    obj->Flags5 &= (uint8_t)~FLAGS5_AT_REST;
    obj->Flags0 |= FLAGS0_ACTIVE | FLAGS0_AI_PILOTED;
    obj->Flags2 &= (uint8_t)~(FLAGS2_PULLING_UP | FLAGS2_CLIMB_REQUEST);
    obj->Flags8 &= (uint8_t)~FLAGS8_NET_REPORT_RECEIVED;
    HostRegister(obj);
    const int cat = ObjectCategoryOf(obj);
    if (cat != OBJCAT_SHIP && cat != OBJCAT_GROUND) obj->Flags2 |= FLAGS2_AUTOPILOT;
    VelocityAlongNose(obj);
    ResetObjectTrackSlots(obj);
    PartGroupCClear(obj);
    PartPairAClose(obj);
    return SCRIPT_DONE;
}

// ---- Take-off and seeking ---------------------------------------------------------------------

// An aircraft standing on the ground first gets its take-off speed; the command runs later.
static bool TakeOffFirst(MOBJ *obj, MissionObjectRecord *rec)
{
    // 540 is 90 knots in speed-word units. Setting the speed below changes the throttle but not
    // commandedSpeed, so the seek command keeps answering not done until the object leaves the
    // ground or its commanded speed rises by other means.
    if (ObjectCategoryOf(obj) != OBJCAT_AIRCRAFT || !ObjectOnGround(obj) || obj->commandedSpeed >= TAKEOFF_SPEED_BELOW)
        return false;
    MissionObjectSpeedSet(obj, rec, TAKEOFF_SPEED);
    return true;
}

// The object a seeking command sends on its way; false with the command's answer otherwise:
// done for a record-only object, not done while the object does not exist or, standing on the
// ground, first takes its take-off speed.
static bool SeekerOf(const ScriptCommand &cmd, CommandTarget *t, ScriptAnswer *answer)
{
    *t = TargetOf(cmd);
    *answer = SCRIPT_NOT_DONE;
    if (!t->rec) {
        *answer = SCRIPT_DONE;
        return false;
    }
    // The order matters: TakeOffFirst uses the object, which ObjectExists has just shown to be
    // there.
    return ObjectExists(*t) && !TakeOffFirst(t->obj, t->rec);
}

// The seek speed; false (the program is stopped) for an aircraft sent too slowly.
static bool SeekSpeedSet(MOBJ *obj, MissionObjectRecord *rec, int32_t knots)
{
    // Checked before any speed is changed: 299 knots halts the simulation, 300 is accepted. Other
    // categories have no lower limit.
    if (ObjectCategoryOf(obj) == OBJCAT_AIRCRAFT && knots < SEEK_SPEED_MIN) {
        FatalStop("SEEK at too slow a speed");
        return false;
    }
    MissionObjectSpeedSet(obj, rec, knots);
    SpeedWordsSet(obj, rec, knots);
    return true;
}

SCRIPT_HANDLER(ScriptOpTakeOff)
{
    if (!ScriptOpcodeIs(opcode, OP_TAKEOFF)) return SCRIPT_NOT_DONE;
    if (InFreeFlight()) return SCRIPT_NOT_DONE;
    CommandTarget t = TargetOf(cmd);
    if (!t.rec) return SCRIPT_DONE;
    // Cleared as soon as the record is known, even if the object does not exist yet.
    t.rec->varSeek = 0;
    if (!t.obj) {
        DebugTrap();
        return SCRIPT_NOT_DONE;
    }
    // The flag is left by SETPOS, by a catapult spot or by a relative placement with a speed;
    // without it the simulation is halted.
    if (!(t.obj->Flags0 & FLAGS0_SMOKE_TRAIL)) {
        FatalStop("to TAKEOFF but not configured for it");
        return SCRIPT_NOT_DONE;
    }
    // Opens the throttle and lets go of the brakes that the deck and runway placements put on; the
    // speed words are left alone.
    t.obj->throttleCommand = TAKEOFF_THROTTLE;
    t.obj->Flags6 &= (uint8_t)~FLAGS6_WHEEL_BRAKES;
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpSeekPos)
{
    if (!ScriptOpcodeIs(opcode, OP_SEEKPOS)) return SCRIPT_NOT_DONE;
    CommandTarget t;
    ScriptAnswer answer;
    if (!SeekerOf(cmd, &t, &answer)) return answer;
    MOBJ *obj = t.obj;
    t.rec->varSeek = 0;
    MissionImageRef img = MissionImage();
    int16_t speed = 0;
    CommandPosition pos;
    ScriptArgI16(img, cmd, 16, &speed);
    if (!CommandPositionRead(img, cmd, &pos)) return SCRIPT_DONE;
    const ZoneOffset z = pos.z, x = pos.x;
    const int32_t alt = pos.alt;
    const uint32_t v = (uint32_t)alt;
    // Bit 31 alone is not honoured here: the value below masks it off, and the remaining feet are
    // used as a plain altitude.
    if ((v & ALT_AGL_BIT) && !(v & ALT_FILE_AGL_BIT))
        DebugMsgInt(0, 0, "WARNING: SEEKPOS does not support AGL - see script for mission object Id:", cmd.objectId);
    // Above the ground from bit 30: the ground at the destination, where it is known.
    int32_t units = ClampToWorldMax(FeetToUnits((int32_t)(v & ALT_VALUE_BITS)));
    int32_t ground = 0;
    if ((v & ALT_FILE_AGL_BIT) && GroundAt((uint32_t)x.offset, (uint32_t)z.offset, x.zone, z.zone, &ground))
        units = ClampToWorldMax(units + ground);
    // Seek points are in world coordinates with the altitude divided by 256, unlike obj->altitude.
    // Destination and aim point are the same for a plain position.
    obj->destination[0] = obj->aimPoint[0] = ZoneToWorld(x.offset, x.zone);
    obj->destination[1] = obj->aimPoint[1] = units >> 8;
    obj->destination[2] = obj->aimPoint[2] = ZoneToWorld(z.offset, z.zone);
    // Zero means "fly to the position", matching the state set on the next line.
    obj->target = 0;
    AiStateSet(obj, AI_STATE_POSITION);
    obj->lifetime = SEEKPOS_TASK;
    obj->Flags0 |= FLAGS0_AI_PILOTED;
    if (!SeekSpeedSet(obj, t.rec, speed)) return SCRIPT_NOT_DONE;
    return SCRIPT_DONE;
}

// The seeker's ordnance against a target object, or against a scenery or record-only target.
static bool CanAttack(const MOBJ *seeker, bool objectTarget)
{
    // Against an object of the table any one of the three missile types is enough; against scenery
    // and placed records only the AGM-65 counts.
    if (objectTarget) return seeker->aim9Count + seeker->aim120Count + seeker->aim54Count != 0;
    return seeker->agm65Count != 0;
}

static ScriptAnswer SeekObject(const ScriptCommand &cmd, bool attack)
{
    CommandTarget t;
    ScriptAnswer answer;
    if (!SeekerOf(cmd, &t, &answer)) return answer;
    MOBJ *obj = t.obj;
    // TakeOffFirst has already dealt with an aircraft standing still. This holds back the rest:
    // one still rolling on the ground, or one riding on the deck.
    if (ObjectOnGround(obj) || (obj->Flags7 & FLAGS7_DECK_RIDING)) return SCRIPT_NOT_DONE;
    t.rec->varSeek = 0;
    MissionImageRef img = MissionImage();
    uint16_t target = 0;
    int32_t z = 0, x = 0, alt = 0;
    int16_t speed = 0;
    ScriptArgU16(img, cmd, 4, &target);
    ScriptArgI32(img, cmd, 8, &z);
    ScriptArgI32(img, cmd, 12, &x);
    ScriptArgI32(img, cmd, 16, &alt);
    ScriptArgI16(img, cmd, 20, &speed);
    const int32_t uz = FeetToUnits(z), ux = FeetToUnits(x), ua = ClampToWorldMax(FeetToUnits(alt));

    if (target & TARGET_SCENERY_BIT) {
        const int index = target & ~TARGET_SCENERY_BIT;
        // Without suitable ordnance the command is dropped as done, since repeating it would hold
        // up the script.
        if (attack && !CanAttack(obj, false)) {
            DebugMsgHex2(0, 0, "WARNING: Object couldn't target SCENERY object - no ordnance:", t.rec->typeIdCopy,
                         (uint32_t)index);
            return SCRIPT_DONE;
        }
        if (!MissionSnTableAt(img)) return SCRIPT_DONE;
        const SceneryObject *scenery = MissionSnBoundObject(MissionSnObject(index));
        // Scenery that is not bound yet or cannot be sought makes the command wait, while a
        // mission without a scenery table, just above, skips it.
        if (!scenery || !(scenery->flags & SCENERY_SEEKABLE)) return SCRIPT_NOT_DONE;
        const int32_t sx = scenery->worldX, sy = scenery->altitude >> 8, sz = scenery->worldZ;
        obj->aimPoint[0] = sx;
        obj->aimPoint[1] = sy;
        obj->aimPoint[2] = sz;
        obj->destination[0] = sx + ux;
        // The flight goal lies 1000 feet above the scenery plus the script's offset, while the aim
        // point stays on the scenery itself.
        obj->destination[1] = sy + ((ua + FeetToUnits(SCENERY_TARGET_LIFT_FEET)) >> 8);
        obj->destination[2] = sz + uz;
        obj->target = 0;
    } else {
        if (target > MISSION_ID_MAX) {
            DebugTrap();
            return SCRIPT_NOT_DONE;
        }
        MissionLookup look = MissionObjectLookup(target);
        // An invalid target clears both points, so the seeker does not keep those of an earlier
        // command.
        if (look.invalid) {
            std::memset(obj->destination, 0, sizeof obj->destination);
            std::memset(obj->aimPoint, 0, sizeof obj->aimPoint);
            return SCRIPT_DONE;
        }
        MOBJ *tobj = nullptr;
        const ScriptRefKind kind = ScriptRecordRef(look.record, &tobj);
        // The target has no object yet, so the command waits for it to be placed.
        if (kind == SCRIPT_REF_NONE) return SCRIPT_NOT_DONE;
        if (attack && !CanAttack(obj, kind == SCRIPT_REF_TABLE)) {
            DebugMsgHex2(0, 0, "WARNING: Object couldn't target MISSION object - no ordnance:", t.rec->typeIdCopy,
                         target);
            return SCRIPT_DONE;
        }
        if (kind == SCRIPT_REF_TABLE) {
            // A table object can move, so its slot and the script's offset are stored instead of a
            // fixed destination.
            obj->target = (uint16_t)(TARGET_OBJECT_BASE + ObjectSlotOf(tobj));
            obj->parentOffset[0] = ux;
            obj->parentOffset[1] = ua;
            obj->parentOffset[2] = uz;
        } else if (kind == SCRIPT_REF_PLACED) {
            const MissionObjectRecord *r = look.record;
            // The second destination pair is the record's own position, as for a scenery target:
            // a weapon launched at it under the attack flag flies to that pair.
            obj->aimPoint[0] = ZoneToWorld((int32_t)r->fracX, r->zoneX);
            obj->aimPoint[1] = r->origin[1] >> 8;
            obj->aimPoint[2] = ZoneToWorld((int32_t)r->fracZ, r->zoneZ);
            obj->destination[0] = obj->aimPoint[0] + ux;
            obj->destination[1] = obj->aimPoint[1] + (ua >> 8);
            obj->destination[2] = obj->aimPoint[2] + uz;
            // A placed record has no slot, so its mission id, at most 999, serves as the target
            // word and stays below both flag values.
            obj->target = target;
        } else {
            DebugTrap();
            return SCRIPT_NOT_DONE;
        }
    }
    // Reset first, so a plain seek does not inherit the attack mode of an earlier TARGET OBJECT.
    obj->targetKind = 0;
    if (attack) {
        obj->Flags10 |= FLAGS10_ATTACK;
        obj->targetKind = SEEK_MODE_ATTACK;
    }
    obj->Flags0 |= FLAGS0_AI_PILOTED;
    // A speed that is too low stops here, before the task and AI state are set.
    if (!SeekSpeedSet(obj, t.rec, speed)) return SCRIPT_NOT_DONE;
    obj->lifetime = SEEKOBJ_TASK;
    AiStateSet(obj, AI_STATE_ATTACK);
    return SCRIPT_DONE;
}

SCRIPT_HANDLER(ScriptOpSeekObject)
{
    if (!ScriptOpcodeIs(opcode, OP_SEEKOBJ)) return SCRIPT_NOT_DONE;
    // Without the attack argument the ordnance check is skipped, so an unarmed object can seek
    // too.
    return SeekObject(cmd, false);
}

SCRIPT_HANDLER(ScriptOpTargetObject)
{
    if (!ScriptOpcodeIs(opcode, OP_TARGET_OBJECT)) return SCRIPT_NOT_DONE;
    return SeekObject(cmd, true);
}
