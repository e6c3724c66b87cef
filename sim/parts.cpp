// Aircraft moving parts. A part kind names a part record through the part-kind table; groups of
// parts (gear, hook, group B, air brake, bay doors) are set per aircraft type from the group
// tables; the driven tables turn object fields into angles each frame. Driven inputs are held
// to their row's range before the scaling, so the 16.16 product always fits.
#include "sim/parts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "net/netreport.h"
#include "render/effects.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/weapons.h"
#include "sound/effects.h"
#include "sound/forcefb.h"

// Turns commands and object fields into the state bits and angles of part records, and starts or
// stops the particle effects tied to an object. A group command looks up the type's row list and
// hands it to GroupRun, which writes the target state to the listed parts and, for the instant
// forms, the angle too. ObjectPartsUpdate instead picks tables by type and distance, and
// DrivenPartsApply computes angles straight from object fields. Cues, particles and network
// interpolation go through g_partOps. The vapour flag and each effect point's on byte remember
// what is running, so an effect is not started afresh at every step.
ManualSweepRec ManualSweep;

const SimPartOps SimPartOpsOfOwners = {SIM_PART_OPS(SIM_OPS_FILL)};
// The working copy that the steps below call through. It starts with the same entries as the
// constant table above, so calls work before anything is installed.
SimPartOps g_partOps = {SIM_PART_OPS(SIM_OPS_FILL)};

int SimPartOpsInstall(const SimPartOps *ops) { return SimOpsInstall(g_partOps, ops, SimPartOpsOfOwners); }

// ---- The part-kind table ------------------------------------------------------------------------

namespace {

// The kind table holds byte offsets, so code that indexes a record array divides by this size
// again.
constexpr int32_t kRecord = (int32_t)sizeof(PartRecord);

// Built at compile time. Crew offsets count from the start of a skeleton, the others from the
// object's first part record: kind 71 gives record 1 of a skeleton, kind 112 gives (112 - 70) % 42
// = 0 and kind 134 gives record 22.
constexpr std::array<int32_t, PART_KIND_COUNT> MakeKindTable()
{
    std::array<int32_t, PART_KIND_COUNT> t{};
    // Offset 0 is a real answer (record 0), so a kind without a record needs -1, and
    // zero-initialised entries would all name the first gear part.
    for (int32_t &o : t) o = -1;
    for (int k = 0; k < 70; k++) t[k] = k * kRecord;
    // The crew kinds name a skeleton's 42 records in order, starting again after the last.
    for (int k = PART_CREW_FIRST; k <= PART_CREW_LAST; k++) t[k] = ((k - PART_CREW_FIRST) % PART_CREW_RECORDS) * kRecord;
    // Aliases share a record with a lower kind: 140 and 18 are the same storage, so a write
    // through one is seen through the other.
    t[PART_BAY_DOOR_A] = 18 * kRecord;
    t[PART_BAY_DOOR_B] = 19 * kRecord;
    t[154] = 34 * kRecord;
    t[155] = 35 * kRecord;
    t[160] = 36 * kRecord;
    t[PART_SHIP_RADAR] = PART_SHIP_RADAR_RECORD * kRecord;
    return t;
}
constexpr std::array<int32_t, PART_KIND_COUNT> kKindTable = MakeKindTable();

bool IsCrewKind(int kind) { return kind >= PART_CREW_FIRST && kind <= PART_CREW_LAST; }

// Kinds already reported as naming no record (the last entry for kinds outside the table).
bool s_kindReported[PART_KIND_COUNT + 1];

// Traps on the first bad use of a kind and stays silent afterwards, so a wrong row in a table
// applied every frame does not trap every frame. Kinds outside the table share the one extra slot.
void ReportKindOnce(int kind)
{
    const int at = kind >= 0 && kind < PART_KIND_COUNT ? kind : PART_KIND_COUNT;
    if (s_kindReported[at]) return;
    s_kindReported[at] = true;
    DebugTrap();
}

}  // namespace

// Gives a byte offset, not an index: kind 141 returns 19 * kRecord. Callers must know whether the
// kind is a crew kind, since the number alone does not tell which base it counts from.
int32_t PartKindOffset(int kind)
{
    if (kind < 0 || kind >= PART_KIND_COUNT) return -1;
    return kKindTable[kind];
}

PartRecord *ObjectPart(MOBJ *obj, int kind)
{
    if (!obj) return nullptr;
    const int32_t offset = PartKindOffset(kind);
    // A crew kind has a valid offset, but from a skeleton's base. Used on obj->parts, kind 70
    // would land on record 0, the first gear part, so these kinds are refused here and go through
    // ObjectCrewFigure.
    if (offset < 0 || IsCrewKind(kind)) {
        ReportKindOnce(kind);
        return nullptr;
    }
    return &obj->parts[offset / kRecord];
}

// The skeletons live in the slot's extension record, not in the object, so an object without a
// slot has none. Any nonzero `which` picks the second one, which starts at record 74 although a
// skeleton uses 42 records.
PartRecord *ObjectCrewFigure(MOBJ *obj, int which)
{
    const int slot = ObjectSlotOf(obj);
    if (slot < 0) return nullptr;
    return &ObjectExtRecords[slot].crewParts[which ? PART_CREW_SECOND : 0];
}

// ---- The group tables ---------------------------------------------------------------------------

namespace {

// Short names for the mode column. Rows read kind, mode, on value, off value, rate, jolt; a full
// turn is 28,800, so 80 units make one degree.
constexpr int A = PART_MOTION_ANGLE, L = PART_MOTION_LINEAR;

// Landing gear.
constexpr PartGroupEntry kGear203[] = {{0, A, 28800, 20400, 224, 1}, {2, A, 0, 9200, -224, 1}, {4, A, 0, 9200, -224, 0}};
// An on value of 28800 is the same direction as 0 once StateValue has wrapped it; written this
// way, the row shows the travel down to 26400 without crossing zero. Kind 0 stays first because
// its state decides a toggle and is the one ObjectPartsReset tests.
constexpr PartGroupEntry kGear202[] = {{0, A, 0, 9200, -256, 0},    {154, A, 28800, 26400, 80, 0},
                                       {155, A, 0, 2400, -80, 0},   {2, A, 28800, 21600, 272, 0},
                                       {4, A, 28800, 21600, 272, 0}};
constexpr PartGroupEntry kGear210[] = {{0, A, 0, 7680, -256, 0},     {154, A, 0, 3680, -120, 0},
                                       {155, A, 28800, 25120, 120, 0}, {2, A, 0, 7680, -272, 0},
                                       {4, A, 0, 7680, -272, 0}};
constexpr PartGroupEntry kGear200[] = {{0, A, 0, 7200, -224, 1},   {2, A, 0, 7168, -224, 1},
                                       {4, A, 0, 7168, -224, 0},   {154, A, 0, 7680, -240, 0},
                                       {155, A, 28800, 21120, 240, 0}};

}  // namespace

// The lists: pointers to rows, ended by null.
static const PartGroupEntry *const kGear203L[] = {&kGear203[0], &kGear203[1], &kGear203[2], nullptr};
// The closing null is what stops GroupRun; a list without it would be read past its end. The order
// matters too, as the first row speaks for the whole group.
static const PartGroupEntry *const kGear202L[] = {&kGear202[0], &kGear202[1], &kGear202[2], &kGear202[3], &kGear202[4], nullptr};
static const PartGroupEntry *const kGear210L[] = {&kGear210[0], &kGear210[1], &kGear210[2], &kGear210[3], &kGear210[4], nullptr};
static const PartGroupEntry *const kGear200L[] = {&kGear200[0], &kGear200[1], &kGear200[2], &kGear200[3], &kGear200[4], nullptr};

// 4800 is 60 degrees down. HookDirect uses this row for an object of any type, so a change here
// also reaches types that have no row in the hook table.
static constexpr PartGroupEntry kHook[] = {{6, A, 4800, 0, 224, 0}};
static const PartGroupEntry *const kHookL[] = {&kHook[0], nullptr};

static constexpr PartGroupEntry kGroupB202[] = {{28, A, 2400, 0, 224, 0}, {29, A, 2400, 0, 224, 0}};
static constexpr PartGroupEntry kGroupB203[] = {{28, A, 2000, 0, 224, 0}, {29, A, 2000, 0, 224, 0}};
// Linear rows: -100 is stored as it is. In angle mode the same number would wrap to 28700.
static constexpr PartGroupEntry kGroupB200[] = {{28, L, -100, 0, 15, 0}, {29, L, -100, 0, 15, 0}};
static const PartGroupEntry *const kGroupB202L[] = {&kGroupB202[0], &kGroupB202[1], nullptr};
static const PartGroupEntry *const kGroupB203L[] = {&kGroupB203[0], &kGroupB203[1], nullptr};
static const PartGroupEntry *const kGroupB200L[] = {&kGroupB200[0], &kGroupB200[1], nullptr};

static constexpr PartGroupEntry kBrake202[] = {{20, A, 24560, 28800, -344, 0}};
static constexpr PartGroupEntry kBrake203[] = {{20, A, 24560, 28800, -360, 0}};
// The two parts open by the same amount in opposite directions: 28800 - 24560 = 4240, or 53
// degrees, against 4240 - 0. Kind 160 is the alias of record 36.
static constexpr PartGroupEntry kBrake200[] = {{20, A, 24560, 28800, -360, 0}, {160, A, 4240, 0, 360, 0}};
static const PartGroupEntry *const kBrake202L[] = {&kBrake202[0], nullptr};
static const PartGroupEntry *const kBrake203L[] = {&kBrake203[0], nullptr};
static const PartGroupEntry *const kBrake200L[] = {&kBrake200[0], &kBrake200[1], nullptr};

// Both doors swing 8000 units, 100 degrees, one up from 0 and the other down from 28800. Both shut
// values wrap to 0.
static constexpr PartGroupEntry kBay203[] = {{PART_BAY_DOOR_A, A, 8000, 0, 1024, 0}, {PART_BAY_DOOR_B, A, 20800, 28800, -1024, 0}};
static const PartGroupEntry *const kBay203L[] = {&kBay203[0], &kBay203[1], nullptr};

namespace {
struct TypeListRow {
    int32_t type;
    const PartGroupEntry *const *list;
};
// Find compares against 16-bit types, so this end mark cannot be mistaken for one.
constexpr int32_t kTypeEnd = -1;

// Several types may share one list, so editing a list changes every type that points to it.
const TypeListRow kGearTable[] = {{0x203, kGear203L}, {0x208, kGear203L}, {0x209, kGear203L}, {0x211, kGear203L},
                                  {0x212, kGear203L}, {0x202, kGear202L}, {0x210, kGear210L}, {0x200, kGear200L},
                                  {kTypeEnd, nullptr}};
// Type 0x210 has no row here, so the hook runs leave it alone, while PartGroupCSet and
// PartGroupCClear still act on it.
const TypeListRow kHookTable[] = {{0x202, kHookL}, {0x203, kHookL}, {0x200, kHookL}, {kTypeEnd, nullptr}};
const TypeListRow kGroupBTable[] = {{0x202, kGroupB202L}, {0x210, kGroupB202L}, {0x203, kGroupB203L},
                                    {0x200, kGroupB200L}, {kTypeEnd, nullptr}};
const TypeListRow kAirBrakeTable[] = {{0x202, kBrake202L}, {0x210, kBrake202L}, {0x203, kBrake203L},
                                      {0x200, kBrake200L}, {kTypeEnd, nullptr}};
// One type has a bay. For the others the lookup gives null, and the bay commands below do nothing.
const TypeListRow kBayTable[] = {{0x203, kBay203L}, {kTypeEnd, nullptr}};

// Looks at the low 16 bits of the type alone, so callers may pass obj->type with its upper bits
// set. Null means the type has no such group, which GroupRun and FirstOn accept.
const PartGroupEntry *const *Find(const TypeListRow *table, uint32_t type)
{
    for (const TypeListRow *r = table; r->type != kTypeEnd; r++)
        if ((uint32_t)r->type == (type & 0xFFFF)) return r->list;
    return nullptr;
}

}  // namespace

const PartGroupEntry *const *PartGearList(uint32_t type) { return Find(kGearTable, type); }
const PartGroupEntry *const *PartHookList(uint32_t type) { return Find(kHookTable, type); }
const PartGroupEntry *const *PartGroupBList(uint32_t type) { return Find(kGroupBTable, type); }
const PartGroupEntry *const *PartAirBrakeList(uint32_t type) { return Find(kAirBrakeTable, type); }
const PartGroupEntry *const *PartBayList(uint32_t type) { return Find(kBayTable, type); }

// ---- Group operations -----------------------------------------------------------------------------

namespace {

enum class Run { Off, On, Toggle };

// The value of a state for a row: an angle in 0..28,799, a linear value as it is.
int16_t StateValue(const PartGroupEntry &e, bool on)
{
    int32_t v = on ? e.on : e.off;
    // The second modulo brings negative values into range and turns 28800 into 0. The result is at
    // most 28799, so it fits the 16-bit angle.
    if (e.mode != PART_MOTION_LINEAR) v = ((v % ANGLE_TURN) + ANGLE_TURN) % ANGLE_TURN;
    return (int16_t)v;
}

// Changes the target bit and drops the settled bit, because the part has yet to arrive at its new
// target. Other bits, such as held, are kept: 0x84 switched on becomes 0x05. The settled bit goes
// even when the target is the same as before.
void SetState(PartRecord *p, bool on)
{
    p->state = (uint8_t)((p->state & ~(PART_STATE_DOWN | PART_STATE_SETTLED)) | (on ? PART_STATE_DOWN : 0));
}

// Common path of the group commands. Toggle is resolved to on or off once, before the loop, so
// that changing the first part cannot affect the parts after it.
void GroupRun(MOBJ *obj, const PartGroupEntry *const *list, Run run, bool instant)
{
    if (!obj || !list || !list[0]) return;
    bool on = run == Run::On;
    if (run == Run::Toggle) {
        const PartRecord *first = ObjectPart(obj, list[0]->kind);
        // The first part decides for the group, so parts that had got out of step end up agreeing.
        // If it has no record, the toggle switches on.
        on = !(first && (first->state & PART_STATE_DOWN));
    }
    for (const PartGroupEntry *const *e = list; *e; e++) {
        PartRecord *p = ObjectPart(obj, (*e)->kind);
        if (!p) continue;
        SetState(p, on);
        // An animated run leaves the angle where it is; here the angle jumps to the end of its
        // travel. The settled bit stays clear in both cases.
        if (instant) p->angle = StateValue(**e, on);
    }
    // Set even when the states already had these values, so a repeated command marks the object
    // changed again.
    obj->Flags9 |= FLAGS9_STATE_CHANGED;
}

// Reads the target bit alone: a group still on its way to open already counts as on. A missing
// list or record counts as off.
bool FirstOn(MOBJ *obj, const PartGroupEntry *const *list)
{
    if (!list || !list[0]) return false;
    const PartRecord *p = ObjectPart(obj, list[0]->kind);
    return p && (p->state & PART_STATE_DOWN);
}

uint32_t TypeOf(const MOBJ *obj) { return obj->type & 0xFFFF; }
bool IsViewed(const MOBJ *obj) { return g_viewCore.viewedObject == obj; }

enum : int { BAY_CUE_VOLUME = 0x7FFF };

}  // namespace

// The ground test sits in the three animated gear commands and not in GroupRun, because the other
// groups may move on the ground.
void GearToggle(MOBJ *obj)
{
    if (obj && !ObjectOnGround(obj)) GroupRun(obj, PartGearList(obj->type), Run::Toggle, false);
}
void GearUp(MOBJ *obj)
{
    if (obj && !ObjectOnGround(obj)) GroupRun(obj, PartGearList(obj->type), Run::Off, false);
}
void GearDown(MOBJ *obj)
{
    if (obj && !ObjectOnGround(obj)) GroupRun(obj, PartGearList(obj->type), Run::On, false);
}
void GearRetract(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartGearList(obj->type), Run::Off, true);
}
// Works on the ground as well, which ObjectPartsReset needs to put the gear of a standing object
// back at its angle.
void GearExtend(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartGearList(obj->type), Run::On, true);
}

void HookToggle(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartHookList(obj->type), Run::Toggle, false);
}
void HookUp(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartHookList(obj->type), Run::Off, false);
}
void HookDown(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartHookList(obj->type), Run::On, false);
}

// Sets part and flags together and takes no type list. The record is used without a null test
// because kind 6 is below 70 and so has one for any non-null object.
static void HookDirect(MOBJ *obj, bool down)
{
    if (!obj) return;
    PartRecord *p = ObjectPart(obj, PART_TAIL_HOOK);
    SetState(p, down);
    p->angle = StateValue(kHook[0], down);
    if (down) obj->Flags3 |= FLAGS3_HOOK_DOWN;
    else obj->Flags3 &= (uint8_t)~FLAGS3_HOOK_DOWN;
    // Cleared in both directions, so a hook that has just been lowered starts out not engaged.
    obj->Flags3 &= (uint8_t)~FLAGS3_HOOK_ENGAGED;
    obj->Flags9 |= FLAGS9_STATE_CHANGED;
}
void PartGroupCSet(MOBJ *obj) { HookDirect(obj, true); }
void PartGroupCClear(MOBJ *obj) { HookDirect(obj, false); }

void GroupBToggle(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartGroupBList(obj->type), Run::Toggle, false);
}
void GroupBOff(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartGroupBList(obj->type), Run::Off, false);
}
void GroupBOn(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartGroupBList(obj->type), Run::On, false);
}
// Sets the angles at once, by each row's own mode: type 0x202 gets 2400 as an angle, type 0x200
// gets -100 as a linear value.
void PartGroupBSet(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartGroupBList(obj->type), Run::On, true);
}
void PartGroupBClear(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartGroupBList(obj->type), Run::Off, true);
}

// This command, its On and Off forms and the PartGroupD pair work on the same air-brake list. The
// first three leave the angle to be animated, while the PartGroupD pair writes it at once.
void PartSequenceEToggle(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartAirBrakeList(obj->type), Run::Toggle, false);
}
void PartSequenceEOn(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartAirBrakeList(obj->type), Run::On, false);
}
void PartSequenceEOff(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartAirBrakeList(obj->type), Run::Off, false);
}
void PartGroupDSet(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartAirBrakeList(obj->type), Run::On, true);
}
void PartGroupDClear(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartAirBrakeList(obj->type), Run::Off, true);
}

void PartPairAOpen(MOBJ *obj)
{
    if (!obj) return;
    const PartGroupEntry *const *list = PartBayList(obj->type);
    // Without the FirstOn test a repeated call would clear the doors' settled bit and play the cue
    // again.
    if (!list || FirstOn(obj, list)) return;
    GroupRun(obj, list, Run::On, false);
    if (IsViewed(obj) && TypeOf(obj) == 0x203) g_partOps.SoundBayOpen(BAY_CUE_VOLUME);
}
void PartPairACloseIfOpen(MOBJ *obj)
{
    if (!obj) return;
    const PartGroupEntry *const *list = PartBayList(obj->type);
    // Also the exit for types without a bay, as FirstOn is false for a null list. Doors still
    // opening pass the test and are turned back.
    if (!FirstOn(obj, list)) return;
    GroupRun(obj, list, Run::Off, false);
    g_partOps.SoundBayClose(BAY_CUE_VOLUME);
}
// Sets state and angle with no cue and no test of the present state, so it suits setup rather than
// a command in flight.
void PartPairAOpenSet(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartBayList(obj->type), Run::On, true);
}
void PartPairAClose(MOBJ *obj)
{
    if (obj) GroupRun(obj, PartBayList(obj->type), Run::Off, true);
}

// In spite of the name, 1 means commanded shut and settled. State 0x80 gives 1, while 0x81 (open),
// 0x01 (opening) and 0x00 (still closing) give 0. The held bit is masked out.
int PartBayDoorOpen(const MOBJ *obj)
{
    if (!obj) return 0;
    return (obj->parts[PartKindOffset(PART_BAY_DOOR_A) / kRecord].state & (PART_STATE_DOWN | PART_STATE_SETTLED)) ==
                   PART_STATE_SETTLED
               ? 1
               : 0;
}

// Returns 1 and leaves xy untouched when an argument is null, otherwise 0. The angle field of
// these four parts is read as a distance.
int PartBayRowOffsets(const MOBJ *obj, int32_t xy[4])
{
    if (!obj || !xy) return 1;
    const int kinds[4] = {PART_BAY7_X, PART_BAY7_Y, PART_BAY8_X, PART_BAY8_Y};
    for (int i = 0; i < 4; i++) xy[i] = obj->parts[kinds[i]].angle;
    return 0;
}

void CatapultPartClear(MOBJ *carrier, int number)
{
    if (!carrier || number < 1 || number > 4) return;
    // Catapults 1 to 4 are records 50 to 53, as kinds below 70 equal their record number. The
    // angle is left alone; the state bit and the changed flag are what move.
    SetState(&carrier->parts[PART_CATAPULT_BASE + number], false);
    carrier->Flags9 |= FLAGS9_STATE_CHANGED;
}

// Clears the angles but keeps each group's target state, then uses the instant setters to write
// back the angles those states call for. The zeroing must come first or it would undo them.
void ObjectPartsReset(MOBJ *obj)
{
    if (!obj) return;
    for (PartRecord &p : obj->parts) p.angle = 0;
    if (obj->parts[PART_GEAR].state & PART_STATE_DOWN) GearExtend(obj);
    else GearRetract(obj);
    if (obj->parts[PART_TAIL_HOOK].state & PART_STATE_DOWN) PartGroupCSet(obj);
    else PartGroupCClear(obj);
    if (obj->parts[PART_GROUP_B_FIRST].state & PART_STATE_DOWN) PartGroupBSet(obj);
    else PartGroupBClear(obj);
    // The bay is forced shut whatever its state was, unlike the groups above, and without a cue.
    if (TypeOf(obj) == 0x203) {
        obj->selectedWeaponClass = 0;
        PartPairAClose(obj);
    }
}

// ---- Driven parts ---------------------------------------------------------------------------------

namespace {

constexpr int32_t kThrottle = (int32_t)offsetof(MOBJ, throttlePosition);
constexpr int32_t kSweep = (int32_t)offsetof(MOBJ, wingSweep);
constexpr int32_t kPitch = (int32_t)offsetof(MOBJ, steeringWords);
// The steering words are three 16-bit values in a row: pitch, yaw, roll. The 2 and 4 are byte
// steps, so these lines depend on that layout in MOBJ.
constexpr int32_t kYaw = kPitch + 2;
constexpr int32_t kRoll = kPitch + 4;
constexpr int32_t kNone = -1;
// Kind -1 ends a table. Kind 0 could not serve, since it names a real part.
constexpr DrivenPartRow kEnd = {-1, 0, kNone, DRIVEN_CONSTANT, 0, 0, 0, 0, 0, 0};

// Base angle 0, so the part's angle is the scaled output alone.
constexpr DrivenPartRow Driven(int32_t kind, int32_t mask, int32_t source, int32_t width, int32_t inMin,
                               int32_t inMax, int32_t mode, int32_t outMin, int32_t outMax)
{
    return {kind, 0, mask, source, width, inMin, inMax, mode, outMin, outMax};
}
// The negative source skips the scaling, yet the row still writes its angle each time the table is
// applied, undoing other changes to that part.
constexpr DrivenPartRow Fixed(int32_t kind, int32_t angle) { return {kind, angle, kNone, DRIVEN_CONSTANT, 0, 0, 0, A, 0, 0}; }

// Main tables: the afterburner nozzles open from military power to full afterburner; the
// swing wing's panels follow the sweep word.
const DrivenPartRow kMainJet[] = {
    Driven(10, kNone, kThrottle, DRIVEN_BYTE, 100, 120, L, 1792, 0),
    Driven(11, kNone, kThrottle, DRIVEN_BYTE, 100, 120, L, 1792, 0),
    kEnd};
// At throttle 110 the nozzle rows are half way: 1024 - 2688 / 2 = -320, kept negative in linear
// mode. At sweep 2048 part 21 gets -1680, which wraps to 27120, and part 22 mirrors it at 1680.
const DrivenPartRow kMain200[] = {
    Driven(10, kNone, kThrottle, DRIVEN_BYTE, 100, 120, L, 1024, -1664),
    Driven(11, kNone, kThrottle, DRIVEN_BYTE, 100, 120, L, 1024, -1664),
    Driven(21, kNone, kSweep, DRIVEN_WORD, 0, 4096, A, 0, -3360),
    Driven(22, kNone, kSweep, DRIVEN_WORD, 0, 4096, A, 0, 3360),
    kEnd};

// Near tables: ailerons (the wing damage bits halve their side), stabilators (the tailplane
// bit), rudders (the fin bit) and the leading-edge pair.
constexpr int32_t kLeftWing = 4, kRightWing = 8, kFin = 16, kTail = 32;
// With the roll word at 1024, three quarters of the range, part 30 gets -2400 + 3600 = 1200 and
// part 31 gets -1200, wrapped to 27600. With damage bit 4 set, part 30 drops to 600.
const DrivenPartRow kNear203[] = {
    Driven(30, kLeftWing, kRoll, DRIVEN_WORD, -2048, 2048, A, -2400, 2400),
    Driven(31, kRightWing, kRoll, DRIVEN_WORD, -2048, 2048, A, 2400, -2400),
    Driven(23, kTail, kPitch, DRIVEN_WORD, -2048, 2048, A, -2000, 2000),
    Driven(24, kTail, kPitch, DRIVEN_WORD, -2048, 2048, A, -2000, 2000),
    Driven(14, kFin, kYaw, DRIVEN_WORD, -336, 336, A, -1800, 1800),
    Driven(40, kFin, kYaw, DRIVEN_WORD, -336, 336, A, -1800, 1800),
    Driven(38, kNone, kPitch, DRIVEN_WORD, -2048, 2048, A, 800, -800),
    Driven(39, kNone, kPitch, DRIVEN_WORD, -2048, 2048, A, 800, -800),
    kEnd};
const DrivenPartRow kNear202[] = {
    Driven(30, kLeftWing, kRoll, DRIVEN_WORD, -2048, 2048, A, -2000, 2000),
    Driven(31, kRightWing, kRoll, DRIVEN_WORD, -2048, 2048, A, 2000, -2000),
    Driven(23, kTail, kPitch, DRIVEN_WORD, -2048, 2048, A, -1600, 1600),
    Driven(24, kTail, kPitch, DRIVEN_WORD, -2048, 2048, A, -1600, 1600),
    Driven(14, kFin, kYaw, DRIVEN_WORD, -336, 336, A, -1600, 1600),
    Driven(40, kFin, kYaw, DRIVEN_WORD, -336, 336, A, -1600, 1600),
    Driven(38, kNone, kPitch, DRIVEN_WORD, -2048, 2048, A, 600, -600),
    Driven(39, kNone, kPitch, DRIVEN_WORD, -2048, 2048, A, 600, -600),
    kEnd};
const DrivenPartRow kNear200[] = {
    Driven(30, kLeftWing, kRoll, DRIVEN_WORD, -2048, 2048, A, -1200, 1200),
    Driven(31, kRightWing, kRoll, DRIVEN_WORD, -2048, 2048, A, 1200, -1200),
    Driven(23, kTail, kPitch, DRIVEN_WORD, -2048, 2048, A, -2000, 2000),
    Driven(24, kTail, kPitch, DRIVEN_WORD, -2048, 2048, A, -2000, 2000),
    Driven(14, kFin, kYaw, DRIVEN_WORD, -336, 336, A, -1400, 1400),
    Driven(40, kFin, kYaw, DRIVEN_WORD, -336, 336, A, -1400, 1400),
    Driven(38, kNone, kPitch, DRIVEN_WORD, -2048, 2048, A, 400, -400),
    Driven(39, kNone, kPitch, DRIVEN_WORD, -2048, 2048, A, 400, -400),
    kEnd};
// All three axes reach full travel at 336 here, where the other near tables need 2048 in pitch and
// roll. NearTable also gives this table to types it does not list.
const DrivenPartRow kNear210[] = {
    Driven(30, kLeftWing, kRoll, DRIVEN_WORD, -336, 336, A, -1800, 1800),
    Driven(31, kRightWing, kRoll, DRIVEN_WORD, -336, 336, A, 1800, -1800),
    Driven(23, kTail, kPitch, DRIVEN_WORD, -336, 336, A, -1600, 1600),
    Driven(24, kTail, kPitch, DRIVEN_WORD, -336, 336, A, -1600, 1600),
    Driven(14, kFin, kYaw, DRIVEN_WORD, -336, 336, A, -1200, 1200),
    Driven(40, kFin, kYaw, DRIVEN_WORD, -336, 336, A, -1200, 1200),
    Driven(38, kNone, kPitch, DRIVEN_WORD, -336, 336, A, 300, -300),
    Driven(39, kNone, kPitch, DRIVEN_WORD, -336, 336, A, 300, -300),
    kEnd};

// Crew figures: a seated pilot. The head (kinds 75 and 76) takes the special sources.
constexpr int kCrewRows = 39;
// One angle for each kind from 70 on, with backward angles written as a turn less the amount:
// 27600 is -15 degrees. MakeCrew replaces entry 0 with its own spine angle, and the head rows
// replace entries 5 and 6.
constexpr int16_t kSeated[kCrewRows] = {
    0,     0,     1200,  0,     0,     0,     0,     27600, 26400, 2400,  4800,  27600, 1200,
    26400, 2400,  4800,  1200,  25200, 7200,  21600, 0,     25200, 7200,  21600, 0,     0,
    600,   28200, 0,     0,     0,     0,     0,     0,     0,     0,     0,     0,     0};
// Wraps the rows in a struct so that a constexpr function can return them; the extra row is for
// the end mark.
template <int Rows>
struct Rows_ {
    DrivenPartRow r[Rows + 1];
};
// Covers kinds 70 to 108. That is fewer than a skeleton's 42 records, so no two rows fall on the
// same record.
constexpr Rows_<kCrewRows> MakeCrew(int16_t spine)
{
    Rows_<kCrewRows> t{};
    for (int i = 0; i < kCrewRows; i++) {
        const int kind = PART_CREW_FIRST + i;
        t.r[i] = Fixed(kind, i == 0 ? spine : kSeated[i]);
        if (kind == 75) t.r[i] = {kind, 0, kNone, DRIVEN_HEAD_A, 0, 0, 0, A, 0, 0};
        if (kind == 76) t.r[i] = {kind, 0, kNone, DRIVEN_HEAD_B, 0, 0, 0, A, 0, 0};
    }
    t.r[kCrewRows] = kEnd;
    return t;
}
// The crew of type 0x203 sits further back in its reclined seat.
constexpr Rows_<kCrewRows> kCrew203 = MakeCrew(27600);
// 28400 leans 400 units, 5 degrees, back from upright, against 1200 units or 15 degrees for 27600
// above.
constexpr Rows_<kCrewRows> kCrewOther = MakeCrew(28400);
// Lists the head kinds alone, so applying it leaves the rest of the second skeleton as it was.
const DrivenPartRow kCrewRear200[] = {
    {75, 0, kNone, DRIVEN_HEAD_A, 0, 0, 0, A, 0, 0}, {76, 0, kNone, DRIVEN_HEAD_B, 0, 0, 0, A, 0, 0}, kEnd};

// The seat's figure: 17 joints held to the seated pose.
constexpr Rows_<17> MakeSeat()
{
    Rows_<17> t{};
    for (int i = 0; i < 17; i++) t.r[i] = Fixed(PART_CREW_FIRST + i, kSeated[i]);
    t.r[17] = kEnd;
    return t;
}
constexpr Rows_<17> kSeatFigure = MakeSeat();

// Under the parachute: arms (kinds 80..83) follow the stick's roll, legs (kinds 90..93) its
// pitch; the two canopy parts (kinds 102 and 103) and the rest hang at rest.
constexpr Rows_<35> MakeParachute()
{
    Rows_<35> t{};
    for (int i = 0; i < 35; i++) {
        const int kind = PART_CREW_FIRST + i;
        t.r[i] = Fixed(kind, 0);
        // Even and odd kinds mirror each other about zero, as 24000 equals -4800. Roll 0 gives
        // 4800 and 24000; roll 128 gives 3200 and 25600, which is -3200. Rolls beyond 128 either
        // way add nothing.
        if (kind >= 80 && kind <= 83)
            t.r[i] = {kind, kind & 1 ? 24000 : 4800, kNone, kRoll, DRIVEN_WORD, -128, 128,
                      (int32_t)A, kind & 1 ? -1600 : 1600, kind & 1 ? 1600 : -1600};
        if (kind >= 90 && kind <= 93)
            t.r[i] = {kind, 0, kNone, kPitch, DRIVEN_WORD, -128, 128, (int32_t)A, -1200, 1200};
    }
    t.r[35] = kEnd;
    return t;
}
constexpr Rows_<35> kParachuteFigure = MakeParachute();

// The value of a source field of the object, signed, of its width.
int32_t SourceValue(const MOBJ *obj, int32_t offset, int32_t width)
{
    const int32_t bytes = width == DRIVEN_BYTE ? 1 : width == DRIVEN_WORD ? 2 : 4;
    // Table offsets are plain numbers, so a wrong one is caught before it can read outside the
    // object. It then reads as 0, which the caller scales like any other input.
    if (offset < 0 || offset + bytes > (int32_t)sizeof(MOBJ)) {
        DebugTrap();
        return 0;
    }
    const uint8_t *at = reinterpret_cast<const uint8_t *>(obj) + offset;
    // Signed, so a byte field holds up to 127: the throttle's 120 is read correctly, but 200 would
    // come back as -56.
    if (bytes == 1) return (int8_t)at[0];
    if (bytes == 2) {
        int16_t v;
        // Copied rather than read through a cast pointer, so neither alignment nor the field's
        // declared type matters.
        std::memcpy(&v, at, 2);
        return v;
    }
    int32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// Gives 0..28,799 for negative values too: -320 becomes 28480.
int32_t Wrap(int64_t v) { return (int32_t)(((v % ANGLE_TURN) + ANGLE_TURN) % ANGLE_TURN); }

}  // namespace

const DrivenPartRow *const DrivenSeatFigure = kSeatFigure.r;
const DrivenPartRow *const DrivenParachuteFigure = kParachuteFigure.r;

// Walks the rows to kind -1 and writes base plus scaled input to each part's angle. Without
// DRIVEN_ADD the old angle is replaced, so applying a table twice with the same input gives the
// same result; with it the angle accumulates from call to call.
void DrivenPartsApply(const DrivenPartRow *table, MOBJ *obj, PartRecord *figure, int)
{
    if (!table || !obj) return;
    for (const DrivenPartRow *row = table; row->kind != -1; row++) {
        PartRecord *p = nullptr;
        if (IsCrewKind(row->kind)) {
            // The offset counts from the skeleton's base, so the caller picks the figure by the
            // pointer it passes. Null skips the crew rows and leaves the others working.
            if (figure) p = figure + PartKindOffset(row->kind) / kRecord;
        } else {
            p = ObjectPart(obj, row->kind);
        }
        // A held part keeps its present angle, so whoever set the bit can place the part without
        // this step overwriting it.
        if (!p || (p->state & PART_STATE_HELD)) continue;
        int64_t angle = row->base;
        // The crew head rule gives no value, so the head keeps its base angle.
        if (row->source >= 0) {
            const int64_t range = (int64_t)row->inMax - row->inMin;
            // Input below inMin becomes 0 here and input above inMax is cut two steps on. With
            // throttle 80 on a 100 to 120 row, v is 0 and the output stays at outMin.
            int64_t v = std::max<int64_t>(0, (int64_t)SourceValue(obj, row->source, row->width) - row->inMin);
            int64_t out = row->outMin;
            // An empty or reversed input range gives outMin and avoids dividing by zero.
            if (range > 0) {
                v = std::min(v, range);
                const int64_t fraction = (v << 16) / range;  // 16.16, at most 1.0
                out += (fraction * ((int64_t)row->outMax - row->outMin)) >> 16;
            }
            // Halves the deflection before the base angle is added, so a damaged surface still
            // centres on its base. kNone must be tested first: as a mask, -1 has every bit set and
            // would match any damage.
            if (row->damageMask != kNone && (obj->damageWord & row->damageMask)) out /= 2;
            angle += out;
        }
        // The low byte holds the motion mode; masking removes the DRIVEN_ADD bit, which would
        // otherwise make the comparison fail.
        const bool wraps = (row->mode & 0xFF) == PART_MOTION_ANGLE;
        if (wraps) angle = Wrap(angle);
        if ((uint32_t)row->mode & DRIVEN_ADD) {
            angle += p->angle;
            // Wrapped a second time because two angles each within a turn can add up to more than
            // one, beyond what 16 bits hold.
            if (wraps) angle = Wrap(angle);
        }
        p->angle = (int16_t)angle;
    }
}

namespace {

enum : int32_t { NEAR_DISTANCE = 512 };

// Brings the eye into the object's world units. Offsets and altitude carry 8 fraction bits, and a
// zone is 0x5A0000 units wide: zone 1 with offset 512 gives 5898240 + 2. The sums are 64-bit since
// a zone number of 365 or more would overflow 32.
uint32_t EyeDistance(const MOBJ *obj)
{
    const int64_t eyeX = (int64_t)(uint32_t)g_viewCore.eyeEwOffset / 256 + (int64_t)g_viewCore.eyeEwZone * 0x5A0000;
    const int64_t eyeZ = (int64_t)(uint32_t)g_viewCore.eyeNsOffset / 256 + (int64_t)g_viewCore.eyeNsZone * 0x5A0000;
    const int64_t d[3] = {obj->worldX - eyeX, (int64_t)obj->worldAltitude - (g_viewCore.eyeAltitude >> 8), obj->worldZ - eyeZ};
    // Caps each axis at INT32_MAX, so a very distant object stays distant instead of wrapping
    // round to a small number.
    auto mag = [](int64_t v) { return (uint32_t)std::min<int64_t>(std::llabs(v), INT32_MAX); };
    return ApproxDistance3DCore(mag(d[0]), mag(d[1]), mag(d[2]));
}

const DrivenPartRow *MainTable(uint32_t type)
{
    switch (type) {
    case 0x203: case 0x202: case 0x210: return kMainJet;
    case 0x200: return kMain200;
    // Types without a main table are skipped by the caller, whereas NearTable always returns one.
    default: return nullptr;
    }
}

const DrivenPartRow *NearTable(uint32_t type)
{
    switch (type) {
    case 0x203: return kNear203;
    case 0x202: return kNear202;
    case 0x200: return kNear200;
    default: return kNear210;
    }
}

}  // namespace

// Goes from cheap and general to detailed: the main table at any distance, then the near parts,
// then the crew. Pilots leave before the crew figures, and before the control surfaces as well.
void ObjectPartsUpdate(MOBJ *obj)
{
    if (!obj) return;
    const int category = ObjectCategoryOf(obj);
    if (category != OBJCAT_AIRCRAFT && category != OBJCAT_PILOT) return;
    const uint32_t type = TypeOf(obj);
    if (const DrivenPartRow *main = MainTable(type)) DrivenPartsApply(main, obj, nullptr, 0);
    if (EyeDistance(obj) > (uint32_t)NEAR_DISTANCE) return;
    if (ObjectIsRemote(obj)) {
        // A remote object's control surfaces come from this call, so the near table is not applied
        // over them. Its crew figures are still posed below.
        g_partOps.NetPartsInterpolate(obj);
        if (category == OBJCAT_PILOT) return;
    } else {
        if (category == OBJCAT_PILOT) return;
        DrivenPartsApply(NearTable(type), obj, nullptr, 0);
    }
    // An object without a slot gives a null figure, and the crew rows are then skipped.
    DrivenPartsApply(type == 0x203 ? kCrew203.r : kCrewOther.r, obj, ObjectCrewFigure(obj, 0), 0);
    if (type == 0x200) DrivenPartsApply(kCrewRear200, obj, ObjectCrewFigure(obj, 1), 5);
}

// ---- Wingtip vapour -----------------------------------------------------------------------------

enum : int32_t { VAPOUR_PITCH_RATE = -250, VAPOUR_AIRSPEED = 550 };

void ObjectPartsDeployCheck(MOBJ *obj)
{
    if (!obj || ObjectCategoryOf(obj) != OBJCAT_AIRCRAFT) return;
    // Scales the pitch rate by a 16.16 factor, so the limit is compared with a rate that does not
    // depend on frame length. A rate of -130 with a factor of 2.0 gives -260, which passes the
    // -250 limit; exactly -250 does not.
    const int64_t rate = ((int64_t)obj->pitchRate * SimClock.inverseFrameFactor16) >> 16;
    if (rate < VAPOUR_PITCH_RATE && obj->airspeed > VAPOUR_AIRSPEED) {
        // The flag records that the pair is running, so the start call is made on the change and
        // not every frame. The branch below stops the pair in the same way.
        if (obj->Flags10 & FLAGS10_WINGTIP_VAPOUR) return;
        obj->Flags10 |= FLAGS10_WINGTIP_VAPOUR;
        g_partOps.ParticleStartPartPair(obj);
    } else if (obj->Flags10 & FLAGS10_WINGTIP_VAPOUR) {
        obj->Flags10 &= (uint8_t)~FLAGS10_WINGTIP_VAPOUR;
        g_partOps.ParticleStopPartPair(obj);
    }
}

// ---- Effect points --------------------------------------------------------------------------------

namespace {

enum : int32_t {
    POINT_WINDOW_END = 91,     // the window's decisions end here
    POINT_OFF_AFTER = 183,     // and past this the point is switched off
    POINT_FAST_KIND = 6,
    POINT_FAST_AIRSPEED = 2202,
    POINT_SLOW_AIRSPEED = 55,
    POINT_PART_KIND = 4,       // the first four points of this kind follow a part
};
// None leaves the effect as it is, running or not.
enum class Decision { None, On, Off };

int16_t Rd16(const uint8_t *p)
{
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
void Wr16(uint8_t *p, int16_t v) { std::memcpy(p, &v, 2); }
uint32_t Rd32(const uint8_t *p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void Wr32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

// The sign of the threshold picks the side: with -500, angle -300 is on and -600 off; with 500,
// angle 300 is on and 600 off. Equality is off and a zero threshold decides nothing. The index
// must be 0..3, which the caller checks.
Decision PartDecision(const MOBJ *obj, uint8_t *point, int index)
{
    static const int kParts[4] = {43, 55, 42, 42};
    // A side effect on the point itself: the third and fourth points get this flag whatever the
    // decision turns out to be.
    if (index >= 2) Wr32(point + EFFECT_POINT_FLAGS, Rd32(point + EFFECT_POINT_FLAGS) | EFFECT_POINT_BIT20);
    const int16_t angle = obj->parts[kParts[index]].netAngle;
    const int16_t threshold = Rd16(point + EFFECT_POINT_THRESHOLD);
    if (threshold < 0) return angle > threshold ? Decision::On : Decision::Off;
    if (threshold > 0) return angle < threshold ? Decision::On : Decision::Off;
    return Decision::None;
}

}  // namespace

// Advances each enabled point's counter, decides on or off, then acts on the difference from the
// point's on byte. Counters 0 to 90 are decided afresh at every step, 91 to 183 change nothing,
// and from 184 the point is switched off.
void ObjectEffectPointsStep(MOBJ *obj, int step)
{
    if (!obj) return;
    const int count = std::clamp<int32_t>(obj->modelPointCount, 0, 32);
    const bool large = (obj->Flags0 & FLAGS0_LARGE) != 0;
    const bool deck = (obj->Flags7 & FLAGS7_DECK_RIDING) != 0;
    for (int i = 0; i < count; i++) {
        uint8_t *point = obj->modelPoints[i];
        // Both top bits must be set; a point with one of them is skipped and its counter stands
        // still.
        if ((Rd32(point + EFFECT_POINT_FLAGS) & EFFECT_POINT_ENABLE) != EFFECT_POINT_ENABLE) continue;
        // Stops at 32767. Wrapping to a negative count would put the point back inside its window
        // and start the effect again.
        const int32_t counter = std::min<int32_t>(INT16_MAX, Rd16(point + EFFECT_POINT_COUNTER) + step);
        Wr16(point + EFFECT_POINT_COUNTER, (int16_t)counter);
        const uint8_t kind = point[EFFECT_POINT_KIND];
        Decision d = Decision::None;
        // Large objects skip the window, so for them a point can be switched off but not on.
        if (!large && counter < POINT_WINDOW_END) {
            point[EFFECT_POINT_STATE] |= EFFECT_POINT_WINDOW;
            if (kind == POINT_PART_KIND && i < 4) {
                d = PartDecision(obj, point, i);
            } else {
                const int32_t limit = kind == POINT_FAST_KIND ? POINT_FAST_AIRSPEED : POINT_SLOW_AIRSPEED;
                d = obj->airspeed > limit ? Decision::On : Decision::Off;
            }
        } else if (counter > POINT_OFF_AFTER) {
            point[EFFECT_POINT_STATE] &= (uint8_t)~EFFECT_POINT_WINDOW;
            d = Decision::Off;
        }
        if (d == Decision::On) {
            // While riding the deck, a change of kind since the last step restarts the effect,
            // even if one is running, so that it matches the new kind. Points 2 and 3 are left out
            // and take the plain start below.
            if (deck && i != 2 && i != 3 && kind != point[EFFECT_POINT_LAST_KIND]) {
                // The old effect has to stop first, as the on byte can record one running effect,
                // not two.
                if (point[EFFECT_POINT_ON]) g_partOps.ParticlesOffForParent(obj, point);
                g_partOps.ParticleStartPartEffect(obj, point);
                point[EFFECT_POINT_ON] = 1;
            } else if (!point[EFFECT_POINT_ON]) {
                g_partOps.ParticleStartPartEffect(obj, point);
                point[EFFECT_POINT_ON] = 1;
            }
        } else if (d == Decision::Off && point[EFFECT_POINT_ON]) {
            g_partOps.ParticlesOffForParent(obj, point);
            point[EFFECT_POINT_ON] = 0;
        }
        // Stored after the comparison above and whatever the decision, so the next step compares
        // with the kind of this one.
        point[EFFECT_POINT_LAST_KIND] = kind;
    }
}

// Meant to be asked again until it returns 1: the first call starts the doors, and later calls
// give 0 while they move. Both bits, 0x81, are needed, so doors that are opening (0x01) or shut
// (0x80) do not count. The object must not be null.
int PartBayReadyForLaunch(MOBJ *obj)
{
    const uint8_t open = PART_STATE_DOWN | PART_STATE_SETTLED;
    if ((obj->parts[PartKindOffset(PART_BAY_DOOR_A) / kRecord].state & open) == open) return 1;
    PartPairAOpen(obj);
    return 0;
}

void ObjectPartsExtraSetup(MOBJ *) {}
