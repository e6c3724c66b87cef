// Object think and AI tasking. The threat slots hold handles that are checked when read: a
// threat that died, was removed or whose slot another object took since the scan is dropped
// from its slot when the tasking meets it.
#include "sim/think.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/approx.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "sim/ainav.h"
#include "sim/eject.h"
#include "sim/events.h"
#include "sim/flightstart.h"
#include "sim/guidance.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/sites.h"
#include "sound/effects.h"
#include "sound/voices.h"

// Decides, one object per call, what an AI object does next. ObjectThink sends weapons and falling
// pieces to their own guidance, and ships and aircraft on to AiTaskingStep. That step walks the
// situation record's threat slots, lets the first accepted threat take the object over through
// AiReactToThreat or AiRetarget, and hands the old task back once no threat holds it.
// AiSteerTarget then turns the chosen target into a destination, which has to happen before the
// navigation call reads it. ThinkScratch carries the target and ticks between these steps and is
// cleared at the start of each think.
const ThinkOps ThinkOpsOfOwners = {THINK_OPS(SIM_OPS_FILL)};
ThinkOps g_thinkOps = ThinkOpsOfOwners;

int ThinkOpsInstall(const ThinkOps *ops) { return SimOpsInstall(g_thinkOps, ops, ThinkOpsOfOwners); }

ThinkScratchRec ThinkScratch;
int32_t EngageCallNextSecond;

enum : uint8_t { AI_STATE_ATTACK = 1, AI_STATE_EVADE = 2, AI_STATE_GROUND_TARGET = 9 };
enum : uint8_t { ORDER_AUTONOMOUS = 0, ORDER_FORMATION = 2, ORDER_ATTACK = 3, ORDER_HOLD = 4 };
enum : uint16_t { FREE_FLIGHT_KIND = 2 };
// The crash dive's point in the body frame (fraction units) and its drop below the object.
enum : int32_t { CRASH_AHEAD_X = 0x20000, CRASH_AHEAD_Y = 0x100, CRASH_AHEAD_Z = 0x30000, CRASH_DROP = 1024 };
// 2.28 products of 2.14 unit vectors: -0.984, 0.984, 0.75 and -0.75.
enum : int64_t {
    // The casts to int32_t make the two high-bit patterns negative before they widen to 64 bits.
    // Without them 0xF0400000 would be a large positive number and the "pointed at" test would
    // pass for every geometry.
    DOT_POINTED_AT = (int32_t)0xF0400000, DOT_STRAIGHT_AHEAD = 0x0FC00000, DOT_ALIGNED = 0x0C000000,
    DOT_OPPOSED = (int32_t)0xF4000000,
};
// The attacker counts at which code 2 passes over a slot-0 candidate, and any other.
enum : int32_t { CLAIMED_AIRCRAFT = 2, CLAIMED_OTHER = 1 };

static bool IsActive(const MOBJ *obj) { return obj && (obj->Flags0 & FLAGS0_ACTIVE); }
static bool IsEngaged(const MOBJ *obj) { return (obj->Flags0 & FLAGS0_ENGAGED) != 0; }
static bool IsAircraft(const MOBJ *obj)
{
    const int cat = ObjectCategoryOf(obj);
    return cat == OBJCAT_AIRCRAFT || cat == OBJCAT_HELICOPTER;
}
static uint16_t TypeWord(const MOBJ *obj) { return (uint16_t)(obj->type & 0xFFFF); }

static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(obj));
}

// Moves one step toward the target without overshooting: from 100 to 130 by 20 gives 120, then
// 130.
static int16_t ApproachWord(int32_t current, int32_t target, int32_t step)
{
    if (current < target) return (int16_t)std::min(current + step, target);
    return (int16_t)std::max(current - step, target);
}

// Saturates instead of wrapping, so a point computed beyond the world's 32-bit range stays on the
// correct side.
static int32_t ClampToI32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }

// ---- Small services ----------------------------------------------------------------------------

bool HasAirToAirMissiles(const MOBJ *obj)
{
    return (int)obj->aim9Count + obj->aim120Count + obj->aim54Count >= 1;
}

bool HasAirToGroundMissiles(const MOBJ *obj) { return obj->agm65Count >= 1; }

// The product is taken in 64 bits because it passes 0x7FFFFFFF from 566619 miles on. A setting of
// 20 miles gives 75800 units; zero and negative settings give 0, which ThreatSearch treats as out
// of range even at distance 0.
uint32_t EngageRangeUnits(int32_t miles)
{
    if (miles <= 0) return 0;
    return (uint32_t)std::min<int64_t>((int64_t)miles * UNITS_PER_MILE, 0x7FFFFFFF);
}

// The tests run from the most specific to the general: a listed type decides alone, then the side
// bit, and only a side-bit object is asked for its order. A slot target counts as ordered only
// together with ORDER_ATTACK.
int32_t AiCruiseSpeed(const MOBJ *obj)
{
    const uint16_t type = TypeWord(obj);
    if (type == 0x100 || type == 0x102) return SimConst(SC_AI_CRUISE_TYPE1);
    if (type == 0x101) return 2 * SimConst(SC_AI_CRUISE_TYPE1);
    if (!(obj->Flags0 & FLAGS0_SIDE)) return SimConst(SC_AI_CRUISE_DEFAULT);
    if (TargetIsSlot(obj->target) && obj->order == ORDER_ATTACK) return SimConst(SC_AI_CRUISE_ORDERED);
    return SimConst(SC_AI_CRUISE_FRIENDLY);
}

// The target word itself stays as it is; a caller that wants no target has to set it, as
// AiTaskRestore does.
void AiTargetClear(MOBJ *obj)
{
    obj->targetKind = TARGET_KIND_NONE;
    obj->Flags1 &= (uint8_t)~FLAGS1_AI_WEAPON_CHOSEN;
    obj->selectedWeaponClass = 0;
}

void ObjectThinkReset(void)
{
    ThinkScratch.target = nullptr;
    ThinkScratch.fastTick = ThinkScratch.slowTick = 0;
}

// ThinkScratch keeps a bare pointer, so a removed object must be taken out here before the fire
// decision reads it.
void AiForgetThreat(const MOBJ *obj)
{
    if (obj && ThinkScratch.target == obj) ThinkScratch.target = nullptr;
}

// ---- Evasion point -------------------------------------------------------------------------------

// Of the two points a quarter turn off the line from the threat, the one farther from where
// the threat will be.
static EvadePoint EvadeFrom(const MOBJ *obj, int32_t threatX, int32_t threatZ, int64_t aheadX, int64_t aheadZ)
{
    const int64_t dx = (int64_t)obj->worldX - threatX, dz = (int64_t)obj->worldZ - threatZ;
    const int64_t px = dz, pz = -dx;
    const int64_t qx = threatX + aheadX, qz = threatZ + aheadZ;
    const int64_t ax = obj->worldX + px, az = obj->worldZ + pz;
    const int64_t bx = obj->worldX - px, bz = obj->worldZ - pz;
    // Twice the longer side plus the shorter one: a length estimate without a square root, good
    // enough because the two scores are only compared with each other.
    auto far = [&](int64_t x, int64_t z) {
        return (uint64_t)std::llabs(x - qx) + (uint64_t)std::llabs(z - qz) +
               std::max((uint64_t)std::llabs(x - qx), (uint64_t)std::llabs(z - qz));
    };
    const bool first = far(ax, az) >= far(bx, bz);
    return {ClampToI32(first ? ax : bx), obj->worldAltitude, ClampToI32(first ? az : bz)};
}

EvadePoint EvadePointFromObject(const MOBJ *obj, const MOBJ *threat)
{
    // The lead is the threat's velocity without its 16 low bits, added to its position. A record
    // has no velocity to offer, so EvadePointFromRecord passes zeros.
    return EvadeFrom(obj, threat->worldX, threat->worldZ, threat->velocity[0] >> 16, threat->velocity[2] >> 16);
}

EvadePoint EvadePointFromRecord(const MOBJ *obj, const MissionObjectRecord *threat)
{
    return EvadeFrom(obj, threat->worldX, threat->worldZ, 0, 0);
}

// ---- Engagement call and the saved task -----------------------------------------------------------

void AiEngageRadioCall(const MOBJ *obj, const MissionObjectRecord *rec, ThreatRef threat)
{
    if (!(obj->Flags0 & FLAGS0_SIDE)) return;
    const int32_t now = SimClock.simSeconds;
    if (now < EngageCallNextSecond) return;
    // The window is taken before the evasion test, so an evading object makes no call yet still
    // silences the others for 7 seconds: at second 100 the next call may come at 107.
    // AiReactToThreat sets or clears evadeMark before the task is saved, so the mark tested below
    // already belongs to the new reaction.
    EngageCallNextSecond = now + ENGAGE_CALL_SECONDS;
    if (rec && rec->evadeMark == EVADE_MARK) return;
    g_thinkOps.TimeCompressionCancel(0);
    if (threat.object) {
        if (ObjectCategoryOf(threat.object) == OBJCAT_SHIP) g_thinkOps.RadioShipdet();
        else g_thinkOps.RadioBndtdet();
    } else if (threat.record) {
        g_thinkOps.RadioTargdet();
    }
}

// Must run before the reaction overwrites target, destination or aim point, since it copies the
// fields as they stand.
void AiTaskSave(MOBJ *obj, ThreatRef threat)
{
    AiEngageRadioCall(obj, RecordOf(obj), threat);
    SituationRecord *sit = ObjectSituation(obj);
    if (!sit) {
        DebugTrap();
        return;
    }
    // Only the high byte of the throttle is kept: 0x1234 is saved as 0x12 and comes back as
    // 0x1200.
    sit->savedThrottle = (uint8_t)((uint16_t)obj->throttleCommand >> 8);
    sit->savedControlFlags = obj->Flags2;
    sit->savedTarget = obj->target;
    // A slot can pass to another object during the engagement, so the type and flags are kept to
    // recognise the old target again. AiTaskRestore compares them only for slot targets.
    if (TargetIsSlot(obj->target)) {
        const MOBJ *t = SimObjectSlot(TargetSlot(obj->target));
        sit->savedTargetType = t ? t->type : 0;
        sit->savedTargetFlags = t ? t->Flags0 : 0;
    }
    std::memcpy(sit->savedDestination, obj->destination, sizeof sit->savedDestination);
    std::memcpy(sit->savedAimPoint, obj->aimPoint, sizeof sit->savedAimPoint);
}

// The engaged flag and evasion marks are cleared before the situation record is looked up, so the
// engagement ends even when there is no saved task to take back.
void AiTaskRestore(MOBJ *obj)
{
    obj->Flags0 &= (uint8_t)~FLAGS0_ENGAGED;
    AiTargetClear(obj);
    // The engagement is over, and with it any evasion.
    if (MissionObjectRecord *rec = RecordOf(obj)) rec->evadeMark = rec->evadeReason = 0;
    SituationRecord *sit = ObjectSituation(obj);
    if (!sit) {
        DebugTrap();
        return;
    }
    obj->throttleCommand = (int16_t)(uint16_t)(sit->savedThrottle << 8);
    // Only the afterburner bit comes from the saved flags; every other bit keeps its present
    // value, since it may have changed during the engagement.
    obj->Flags2 = (uint8_t)((obj->Flags2 & ~FLAGS2_AFTERBURNER) | (sit->savedControlFlags & FLAGS2_AFTERBURNER));
    obj->controlRequest = 0;
    obj->lifetime = 0;
    obj->target = (uint16_t)sit->savedTarget;
    bool changed = false;
    if (TargetIsSlot(obj->target)) {
        const MOBJ *t = SimObjectSlot(TargetSlot(obj->target));
        // The same slot counts as the same target only if it is occupied, the type matches and the
        // side bit is equal. Masking the XOR with the side bit lets the other flags differ, as
        // they can on an object that is still the same one.
        changed = !t || t->type != sit->savedTargetType || ((t->Flags0 ^ sit->savedTargetFlags) & FLAGS0_SIDE);
    }
    if (changed) {
        // With the old target lost, its destination and aim point are not taken back either; the
        // object keeps the ones it has.
        obj->target = TARGET_NONE;
    } else {
        std::memcpy(obj->destination, sit->savedDestination, sizeof obj->destination);
        std::memcpy(obj->aimPoint, sit->savedAimPoint, sizeof obj->aimPoint);
        obj->counterByte &= 0x0F;
    }
    ScriptSetAiStateFromTarget(obj);
}

// ---- Reaction ---------------------------------------------------------------------------------------

// What a reaction that takes the object over sets.
struct TakeOver {
    // The state is applied only when an engagement starts; an object already engaged keeps its
    // aiState and its running lifetime.
    uint8_t kind, state;
    uint16_t target;
    bool destination;  // the destination (and for a record the second one) is set
    EvadePoint point;
    bool aimPoint;
};

static void ApplyTakeOver(MOBJ *obj, ThreatRef threat, const TakeOver &t)
{
    // The save happens only on entry. Repeating it while engaged would overwrite the original task
    // with the engagement's own target, and AiTaskRestore could never return to it.
    if (!IsEngaged(obj)) {
        AiTaskSave(obj, threat);
        obj->Flags0 |= FLAGS0_ENGAGED;
        obj->aiState = t.state;
        obj->lifetime = ENGAGE_LIFETIME;
        obj->counterByte &= 0x0F;
    }
    if (t.destination) {
        obj->destination[0] = t.point.x;
        obj->destination[1] = t.point.altitude;
        obj->destination[2] = t.point.z;
    }
    if (t.aimPoint) {
        obj->aimPoint[0] = t.point.x;
        obj->aimPoint[1] = t.point.altitude;
        obj->aimPoint[2] = t.point.z;
    }
    obj->targetKind = t.kind;
    obj->target = t.target;
    obj->Flags0 |= FLAGS0_AI_PILOTED;
}

static bool IsWarshipType(uint16_t type) { return type == 0x403 || type == 0x404 || type == 0x40B; }

// Evasion is settled first, then the ship case, then an object to attack, then a record to attack.
// False means the object was not taken over and lets ThreatSearch try the next slot; the distance
// is not used.
bool AiReactToThreat(MOBJ *obj, MissionObjectRecord *rec, ThreatRef threat, int32_t code, uint32_t)
{
    if (!threat.object && !threat.record) return false;
    if (code != REACT_EVADE && code != REACT_ATTACK && code != REACT_ATTACK_UNCLAIMED) return false;
    MissionObjectRecord *threatRec = threat.record ? threat.record : RecordOf(threat.object);
    // Starts at -1 for any accepted code; only the two attack branches below replace it with this
    // object's id.
    if (threatRec) threatRec->resetWord = -1;
    rec->reactedTo = threatRec ? threatRec->id : -1;

    const bool aircraft = IsAircraft(obj);
    // For an aircraft this comes before the look at the threat's kind, so one without air-to-air
    // missiles evades whatever the attack code says, a ground record included.
    if (code == REACT_EVADE || (aircraft && !HasAirToAirMissiles(obj))) {
        rec->evadeMark = EVADE_MARK;
        rec->evadeReason = code == REACT_EVADE ? EVADE_BY_ORDER : EVADE_NO_MISSILES;
        TakeOver t{TARGET_KIND_EVADE, AI_STATE_EVADE, 0, true, {}, false};
        t.point = threat.object ? EvadePointFromObject(obj, threat.object) : EvadePointFromRecord(obj, threat.record);
        ApplyTakeOver(obj, threat, t);
        return true;
    }
    if (ObjectCategoryOf(obj) == OBJCAT_SHIP) {
        // Warships answer with their own weapons and keep their course.
        if (IsWarshipType(TypeWord(obj)) && threat.object) g_thinkOps.SiteLaunchSam(obj, rec, threat.object);
        // The ship is not taken over, so the search goes on and it can answer threats from several
        // slots in one pass.
        return false;
    }
    if (threat.object) {
        if (!aircraft) return false;
        const int slot = ObjectSlotOf(threat.object);
        if (slot < 0) return false;
        if (threatRec) threatRec->resetWord = rec->id;
        rec->evadeMark = rec->evadeReason = 0;
        // No destination is given, because AiSteerTarget derives it from the target slot at the
        // end of the tasking step.
        ApplyTakeOver(obj, threat, {TARGET_KIND_ATTACK, AI_STATE_ATTACK, TargetOfSlot(slot), false, {}, false});
        return true;
    }
    if (!HasAirToGroundMissiles(obj)) return false;
    threatRec->resetWord = rec->id;
    rec->evadeMark = rec->evadeReason = 0;
    // The record's altitude carries 8 fraction bits: 0x6400 becomes 100. The point has to be
    // stored here because AiSteerTarget follows a record id only under ORDER_ATTACK.
    const EvadePoint at{threatRec->worldX, threatRec->origin[1] >> 8, threatRec->worldZ};
    ApplyTakeOver(obj, threat, {TARGET_KIND_ATTACK, AI_STATE_ATTACK, (uint16_t)threatRec->id, true, at, true});
    return true;
}

// ---- Engagement geometry ------------------------------------------------------------------------------

static int64_t Dot(const int32_t *a, const int32_t *b)
{
    return (int64_t)a[0] * b[0] + (int64_t)a[1] * b[1] + (int64_t)a[2] * b[2];
}

// Compares three unit vectors: u from this object to the threat, f its own forward axis and g the
// threat's. A strongly negative u·g means the threat's nose is on this object, within about 10
// degrees. Then f·g tells a chaser (both heading alike, 0.75 or more) from a head-on pass (below
// -0.75). The threat's aim is tested first, so it outranks having the threat ahead.
uint8_t EngageGeometryClassify(const MOBJ *obj, const MOBJ *threat)
{
    const int64_t ew = (int64_t)g_eastWestScale.scale;
    // East-west differences go through a 16-bit-fraction scale to match the north-south unit;
    // unscaled, the direction to the threat would be skewed.
    const int64_t dx = ((int64_t)threat->worldX - obj->worldX) * ew >> 16;
    const int64_t dy = (int64_t)threat->worldAltitude - obj->worldAltitude;
    const int64_t dz = (int64_t)threat->worldZ - obj->worldZ;
    // Scaled down together until the components fit the length routine.
    int64_t big = std::max({std::llabs(dx), std::llabs(dy), std::llabs(dz)});
    // One shift serves all three components, which keeps the direction: a largest component of
    // 0x50000000 needs a shift of 1, giving 0x28000000.
    int shift = 0;
    while ((big >> shift) > 0x3FFFFFFF) shift++;
    const Vec3i u3 = VectorScaleToLength((int32_t)(dx >> shift), (int32_t)(dy >> shift), (int32_t)(dz >> shift), 16384);
    const int32_t u[3] = {u3.x, u3.y, u3.z};
    const int32_t f[3] = {obj->orientation[2], obj->orientation[5], obj->orientation[8]};
    const int32_t g[3] = {threat->orientation[2], threat->orientation[5], threat->orientation[8]};
    const int64_t ug = Dot(u, g), uf = Dot(u, f), fg = Dot(f, g);
    uint8_t cls = ENGAGE_OPEN;
    if (ug <= DOT_POINTED_AT) {
        cls = ENGAGE_POINTED_AT;
        if (fg >= DOT_ALIGNED) cls = ENGAGE_ON_OUR_TAIL;
        else if (fg < DOT_OPPOSED) cls = ENGAGE_HEAD_ON;
    } else if (uf > DOT_STRAIGHT_AHEAD) {
        cls = ENGAGE_AHEAD;
        if (fg >= DOT_ALIGNED) cls = ENGAGE_ON_ITS_TAIL;
    }
    ThinkScratch.engageClass = cls;
    return cls;
}

// Turns an object that is already engaged to evasion without saving a task or touching the evasion
// marks. Kind EVADE keeps AiSteerTarget from replacing the point set here. The lifetime restarts
// only on entering the attack state, so repeated calls do not prolong it.
static void Defend(MOBJ *obj, const MOBJ *threat)
{
    const EvadePoint p = EvadePointFromObject(obj, threat);
    obj->destination[0] = p.x;
    obj->destination[1] = p.altitude;
    obj->destination[2] = p.z;
    obj->targetKind = TARGET_KIND_EVADE;
    obj->target = 0;
    if (obj->aiState != AI_STATE_ATTACK) obj->lifetime = ENGAGE_LIFETIME;
    obj->aiState = AI_STATE_ATTACK;
    obj->Flags0 |= FLAGS0_AI_PILOTED;
}

// A hit alert is answered at once, while everything else waits for the slow tick. A threat ahead
// leaves the present course alone, one pointing at the object forces evasion, and only the open
// geometry lets the reaction code decide.
void EngageGeometryReact(MOBJ *obj, MOBJ *threat, int32_t code)
{
    if (obj->order != ORDER_AUTONOMOUS) return;
    if (obj->Flags2 & FLAGS2_HIT_ALERT) {
        Defend(obj, threat);
        return;
    }
    if (!ThinkScratch.slowTick) return;
    switch (EngageGeometryClassify(obj, threat)) {
    case ENGAGE_AHEAD:
    case ENGAGE_ON_ITS_TAIL: return;
    case ENGAGE_POINTED_AT:
    case ENGAGE_ON_OUR_TAIL:
    case ENGAGE_HEAD_ON: Defend(obj, threat); return;
    default: break;
    }
    if (code == REACT_EVADE) {
        Defend(obj, threat);
    } else if (code == REACT_ATTACK || code == REACT_ATTACK_UNCLAIMED) {
        const int slot = ObjectSlotOf(threat);
        if (slot < 0) return;
        obj->target = TargetOfSlot(slot);
        obj->targetKind = TARGET_KIND_ATTACK;
        obj->aiState = AI_STATE_ATTACK;
        obj->Flags0 |= FLAGS0_AI_PILOTED;
    }
}

bool AiRetarget(MOBJ *obj, MissionObjectRecord *rec, ThreatRef candidate, int32_t code, uint32_t distance)
{
    const int slot = candidate.object ? ObjectSlotOf(candidate.object) : -1;
    if (slot < 0) return AiReactToThreat(obj, rec, candidate, code, distance);
    const MissionObjectRecord *candidateRec = RecordOf(candidate.object);
    rec->reactedTo = candidateRec ? candidateRec->id : -1;
    if (obj->target != TargetOfSlot(slot)) obj->target = TargetOfSlot(slot);
    if (!IsEngaged(obj)) {
        DebugTrap();
        return true;
    }
    // On false, ThreatSearch passes the same candidate to AiReactToThreat, where an aircraft
    // without these missiles evades.
    if (!HasAirToAirMissiles(obj)) return false;
    EngageGeometryReact(obj, candidate.object, code);
    // True even on a step where the geometry changed nothing, so the search stays with this
    // candidate.
    return true;
}

// ---- Tasking --------------------------------------------------------------------------------------------

static void SlotDrop(SituationThreat &t)
{
    t.distance = SITUATION_EMPTY;
    t.handle = 0;
}

// True when the threat object no longer counts: dead or dying, and for the aircraft and
// ship slots also hit (and for aircraft falling). A missile's damaged bit means it lost its
// target, which the missile slot leaves to the scan.
static bool ObjectGone(const MOBJ *o, bool candidate, bool fallingCounts)
{
    if (!IsActive(o)) return true;
    if (o->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) return true;
    if (!candidate) return false;
    if (fallingCounts && (o->Flags1 & FLAGS1_FALLING)) return true;
    return (o->Flags5 & FLAGS5_DAMAGED) != 0;
}

// The candidate already counts as the object's current target.
static bool IsCurrentTarget(const MOBJ *obj, ThreatRef t)
{
    if (t.object) return obj->target == TargetOfSlot(ObjectSlotOf(t.object));
    return t.record && !TargetIsSlot(obj->target) && obj->target == (uint16_t)t.record->id;
}

// Code 2 leaves a candidate that is not the current target to others once enough attack it.
static bool ClaimedByOthers(const MOBJ *obj, int slot, ThreatRef t)
{
    if (IsCurrentTarget(obj, t)) return false;
    const MissionObjectRecord *r = t.record ? t.record : RecordOf(t.object);
    const int32_t attackers = r ? r->targetedBy : 0;
    return attackers >= (slot == THREAT_AIRCRAFT ? CLAIMED_AIRCRAFT : CLAIMED_OTHER);
}

// The order is the priority: the search ends at the first threat that takes the object over, so an
// incoming missile outranks everything else.
static const int kThreatOrder[] = {THREAT_MISSILE, THREAT_SAM_SITE, THREAT_AIRCRAFT, THREAT_GUN_SITE,
                                   THREAT_LARGE_AIRCRAFT, THREAT_SHIP, THREAT_GROUND_TARGET};

// Tests the threat slots in order; true when a reaction took the object over.
static bool ThreatSearch(MOBJ *obj, MissionObjectRecord *rec, SituationRecord *sit)
{
    for (int slot : kThreatOrder) {
        // The missile slot lies beyond the scripted variables, so its reaction and range are fixed
        // here and the arrays are not indexed with it.
        int32_t code = slot == THREAT_MISSILE ? REACT_EVADE : rec->varReaction[slot];
        const uint32_t range = slot == THREAT_MISSILE ? MISSILE_THREAT_RANGE : EngageRangeUnits(rec->varEngageRange[slot]);
        if (code == REACT_IGNORE) continue;
        SituationThreat &t = sit->threats[slot];
        // The distance must be strictly below the range: with 3790 units, 3789 passes and 3790
        // does not.
        if (t.distance + 1u > range) continue;
        ThreatRef threat{ThreatHandleObject(t.handle),
                         reinterpret_cast<MissionObjectRecord *>(ThreatHandleRecord(t.handle))};
        const bool objectSlot = slot == THREAT_AIRCRAFT || slot == THREAT_LARGE_AIRCRAFT || slot == THREAT_SHIP ||
                                slot == THREAT_MISSILE;
        // A slot whose threat died, was removed or whose slot is now another object's.
        if (objectSlot ? !threat.object : !threat.record) {
            SlotDrop(t);
            continue;
        }
        if (objectSlot) {
            const bool aircraftSlot = slot == THREAT_AIRCRAFT || slot == THREAT_LARGE_AIRCRAFT;
            if (ObjectGone(threat.object, slot != THREAT_MISSILE, aircraftSlot)) {
                SlotDrop(t);
                continue;
            }
            // A parked aircraft answers to the ground target reaction, and only codes 2 and 3 go
            // on from here. The slot is kept, since the aircraft is still a valid threat once it
            // flies.
            if (aircraftSlot && ObjectOnGround(threat.object)) {
                code = rec->varReaction[THREAT_GROUND_TARGET];
                if (code == REACT_IGNORE || code == REACT_ATTACK) continue;
            }
        } else if (threat.record->destroyed || (threat.record->flags & MREC_F_DESTROYED)) {
            SlotDrop(t);
            continue;
        }
        if (code == REACT_ATTACK_UNCLAIMED && ClaimedByOthers(obj, slot, threat)) continue;
        if (slot == THREAT_AIRCRAFT && t.distance + 1u < RETARGET_RANGE && IsEngaged(obj) &&
            AiRetarget(obj, rec, threat, code, t.distance))
            return true;
        if (AiReactToThreat(obj, rec, threat, code, t.distance)) return true;
    }
    return false;
}

// Only an autonomous object searches for threats; one under ORDER_ATTACK just has its slot target
// checked. The steering runs in each of these cases, free flight included, so formation and
// ordered targets are still followed.
void AiTaskingStep(MOBJ *obj, MissionObjectRecord *rec, SituationRecord *sit)
{
    if (!rec || !sit) {
        DebugTrap();
        return;
    }
    rec->reactedTo = -1;
    if (FlightKind == FREE_FLIGHT_KIND) {
        // Free flight: nobody fights.
    } else if (obj->order != ORDER_AUTONOMOUS) {
        if (obj->order == ORDER_ATTACK && TargetIsSlot(obj->target)) {
            MOBJ *t = SimObjectSlot(TargetSlot(obj->target));
            // The code is not checked against other attackers here, since that test belongs to
            // ThreatSearch. A target that is no longer active, or having no air-to-air missiles
            // left, leads to the no-ordnance call.
            const bool taken = IsActive(t) && AiRetarget(obj, rec, {t, nullptr}, REACT_ATTACK_UNCLAIMED, obj->targetDistance);
            if (!taken) g_thinkOps.WingmanRejoinNoOrdnance();
        }
    } else if (!ThreatSearch(obj, rec, sit) && IsEngaged(obj)) {
        AiTaskRestore(obj);
    }
    AiSteerTarget(obj);
}

void ThinkRateUpdate(MOBJ *obj, MissionObjectRecord *rec, SituationRecord *sit)
{
    if (obj->speed == 0 || (obj->Flags6 & FLAGS6_WHEEL_BRAKES)) return;
    const uint32_t d = obj->targetDistance;
    // Each value is a power of two of world steps between ticks. At distance 300 fast is 1 and
    // slow 0, so they tick every 2 steps and every step; at 5000 they are 3 and 2, for every 8 and
    // 4 steps; from 8192 on slow is 4, for every 16. The tasking below runs on every call
    // regardless, and reads slowTick, so the ticks must be set first.
    const uint32_t fast = std::clamp<uint32_t>(d >> 8, 1, 3), slow = std::min<uint32_t>(d >> 11, 4);
    ThinkScratch.fastTick = (WorldStepCounter & ((1u << fast) - 1)) == 0;
    ThinkScratch.slowTick = (WorldStepCounter & ((1u << slow) - 1)) == 0;
    AiTaskingStep(obj, rec, sit);
}

// ---- Steering point --------------------------------------------------------------------------------------

void AiSteerTarget(MOBJ *obj)
{
    // An evading object already has its destination, which following a target would overwrite.
    if (obj->targetKind == TARGET_KIND_EVADE || obj->target == TARGET_NONE) return;
    MOBJ *target = nullptr;
    if (!TargetIsSlot(obj->target)) {
        if (obj->target == 0 || obj->order != ORDER_ATTACK) return;
        const MissionObjectRecord *r = MissionObjectLookup(obj->target).record;
        if (!r) return;
        const int slot = MissionRefSlot(r->objectRef);
        MOBJ *live = slot >= 0 ? SimObjectSlot(slot) : nullptr;
        if (!IsActive(live)) {
            if (r->invalid >= 0x20) g_thinkOps.WingmanRejoin();
            else if (obj->weaponsInFlight == 0 && !HasAirToGroundMissiles(obj)) g_thinkOps.WingmanRejoinNoOrdnance();
            return;
        }
        target = live;
    } else {
        target = SimObjectSlot(TargetSlot(obj->target));
    }
    if (!IsActive(target) || (target->Flags5 & FLAGS5_DAMAGED)) {
        if (obj->order == ORDER_ATTACK) g_thinkOps.WingmanRejoin();
        else AiTargetClear(obj);
        return;
    }
    // Set only after every check has passed; the earlier returns leave the null from the start of
    // the think, so the fire decision finds no target.
    ThinkScratch.target = target;
    int32_t off[3];
    if (IsEngaged(obj))
        for (int i = 0; i < 3; i++) off[i] = obj->velocity[i] >> 12;
    else
        std::memcpy(off, obj->parentOffset, sizeof off);
    // The offset is laid out along the target's heading. An engaged object uses its own velocity
    // as the offset, any other its parentOffset, which holds it at a fixed place beside the
    // target.
    ObjectBodyToWorldByHeading(target, off[0], off[1], off[2]);
    const BodyPointWorld &b = g_bodyPointWorld;
    obj->destination[0] = ZoneToWorld(b.ewOffset, b.ewZone);
    obj->destination[1] = b.altitude >> 8;
    obj->destination[2] = ZoneToWorld(b.nsOffset, b.nsZone);
    if (ObjectOnGround(target) && obj->order == ORDER_FORMATION) {
        obj->aiState = AI_STATE_GROUND_TARGET;
        obj->order = ORDER_HOLD;
    }
}

// ---- Dispatch --------------------------------------------------------------------------------------------

// A damaged aircraft that still moves dives ahead at the crash speed.
static void CrashDive(MOBJ *obj)
{
    // Zero and not TARGET_NONE, so that ObjectThink still runs the navigation toward the dive
    // point.
    obj->target = 0;
    obj->Flags0 |= FLAGS0_AI_PILOTED;
    ObjectBodyToWorld(obj, CRASH_AHEAD_X, CRASH_AHEAD_Y, CRASH_AHEAD_Z);
    const BodyPointWorld &b = g_bodyPointWorld;
    obj->destination[0] = ZoneToWorld(b.ewOffset, b.ewZone);
    obj->destination[2] = ZoneToWorld(b.nsOffset, b.nsZone);
    // Taken from the present altitude on each think, so the point keeps sinking ahead of the
    // aircraft and is not reached.
    obj->destination[1] = obj->worldAltitude - CRASH_DROP;
    int32_t speed = SimConst(SC_AI_CRASH_SPEED), step = SimConst(SC_SPEED_DECEL);
    // Both values are quartered for a helicopter, so it needs about as many steps to reach its
    // lower speed.
    if (ObjectCategoryOf(obj) == OBJCAT_HELICOPTER) speed /= 4, step /= 4;
    obj->commandedSpeed = ApproachWord(obj->commandedSpeed, speed, step);
    obj->speed = obj->commandedSpeed;
    obj->Flags2 &= (uint8_t)~FLAGS2_AFTERBURNER;
}

void ObjectThink(MOBJ *obj)
{
    // Cleared before any return, or the fire decision could act on the previous object's target
    // and ticks.
    ThinkScratch = ThinkScratchRec{};
    if (!obj || !FlightRunning()) return;
    if ((obj->Flags1 & FLAGS1_EXPLODING) && !(obj->Flags5 & FLAGS5_EXPLOSION_SHOWN)) g_thinkOps.ExplosionNearEyeCue(obj);
    switch (ObjectCategoryOf(obj)) {
    case OBJCAT_BOMB:
    case OBJCAT_GUIDED_BOMB: g_thinkOps.BombThink(obj); return;
    case OBJCAT_MISSILE: g_thinkOps.AirMissileThink(obj); return;
    case OBJCAT_EJECTION:
    case OBJCAT_PILOT: g_thinkOps.ShellThink(obj); return;
    case OBJCAT_TIMED: g_thinkOps.TimedObjectThink(obj); return;
    default: break;
    }
    ObjectsSimulatedCount++;
    g_thinkOps.ObjectEjectStep(obj);
    MissionObjectRecord *rec = RecordOf(obj);
    // A remote object gets no tasking or navigation here; only its record's gun burst is stepped.
    if (ObjectIsRemote(obj)) {
        if (rec) g_thinkOps.SiteGunBurstStep(rec);
        return;
    }
    SituationRecord *sit = rec ? ObjectSituation(obj) : nullptr;
    if (!sit) {
        DebugTrap();
        return;
    }
    CurrentSituation = sit;
    SkillLevels.current = rec->skill;
    // Ships branch off before the speed test, so a stopped ship still looks for threats. They also
    // skip ThinkRateUpdate, which leaves both their ticks at 0.
    if (ObjectCategoryOf(obj) == OBJCAT_SHIP) {
        AiTaskingStep(obj, rec, sit);
        g_thinkOps.AiNavigateAndSelectWeapon(obj);
        return;
    }
    if (obj->speed == 0) return;
    // A damaged aircraft no longer reacts to threats; the dive replaces the whole tasking step.
    if (obj->Flags5 & FLAGS5_DAMAGED) CrashDive(obj);
    else ThinkRateUpdate(obj, rec, sit);
    if (obj->target != TARGET_NONE) g_thinkOps.AiNavigateAndSelectWeapon(obj);
}
