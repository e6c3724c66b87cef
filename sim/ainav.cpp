// AI navigation, weapon choice and the fire decision. The navigation step is paced by the
// re-evaluation counter (the high nibble of counterByte); the weapon choice and the fire
// decision read the think scratch the think step of the same object just left.
#include "sim/ainav.h"

#include <algorithm>
#include <cstdlib>

#include "cockpit/panel.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "net/netgame.h"
#include "render/rays.h"
#include "sim/aipilot.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simworld.h"
#include "sim/think.h"
#include "sound/effects.h"
#include "sound/voices.h"
#include "sound/tones.h"

const AiNavOps AiNavOpsOfOwners = {AINAV_OPS(SIM_OPS_FILL)};
AiNavOps g_aiNavOps = AiNavOpsOfOwners;

int AiNavOpsInstall(const AiNavOps *ops) { return SimOpsInstall(g_aiNavOps, ops, AiNavOpsOfOwners); }

uint16_t AiNavLastAnnounced = NAV_ANNOUNCED_NONE;
const MOBJ *LockAnnouncer;
int32_t AiResupplyDeadline;

static int32_t Clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }
static bool IsActive(const MOBJ *obj) { return obj && (obj->Flags0 & FLAGS0_ACTIVE); }
static bool IsDamaged(const MOBJ *obj) { return (obj->Flags5 & FLAGS5_DAMAGED) != 0; }
static uint16_t TypeWord(const MOBJ *obj) { return (uint16_t)(obj->type & 0xFFFF); }

static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(obj));
}

// The way from one world position to another, the east-west component scaled by the latitude.
struct Way {
    int32_t x, y, z;
};
static Way WayBetween(int32_t fromX, int32_t fromAlt, int32_t fromZ, int32_t toX, int32_t toAlt, int32_t toZ)
{
    const int64_t dx = ((int64_t)toX - fromX) * g_eastWestScale.scale / 65536;
    return {Clamp32(dx), Clamp32((int64_t)toAlt - fromAlt), Clamp32((int64_t)toZ - fromZ)};
}
static Way WayToDestination(const MOBJ *obj)
{
    return WayBetween(obj->worldX, obj->worldAltitude, obj->worldZ, obj->destination[0], obj->destination[1],
                      obj->destination[2]);
}

// A way scaled down until its components fit the length routine, then to length 0x4000.
static Vec3i UnitWay(Way w)
{
    int64_t big = std::max({std::llabs(w.x), std::llabs(w.y), std::llabs(w.z)});
    int shift = 0;
    while ((big >> shift) > 0x3FFFFFFF) shift++;
    return VectorScaleToLength(w.x >> shift, w.y >> shift, w.z >> shift, 0x4000);
}

static void CounterClear(MOBJ *obj) { obj->counterByte &= 0x0F; }

// The AI mode of a wingman flying formation on the player: it never fires on its own.
enum : uint8_t { ORDER_FORMATION = 2 };

// ---- State changes ------------------------------------------------------------------------

void AiDestinationReached(MOBJ *obj)
{
    if (obj->aiState == AI_STATE_ORBIT) return;
    CounterClear(obj);
    obj->target = TARGET_NONE;
    obj->Flags0 |= FLAGS0_AI_PILOTED;
    obj->aiControlBits = AICB_RESET;
    obj->aiState = AI_STATE_ORBIT;
}

void AiBreakOff(MOBJ *obj)
{
    if (obj->aiState == AI_STATE_TURN_BACK) return;
    CounterClear(obj);
    obj->aiControlBits = AICB_RESET;
    if (obj->aiState != AI_STATE_RECOVER) obj->savedAiState = obj->aiState;
    obj->aiState = AI_STATE_TURN_BACK;
    obj->lifetime = AINAV_BREAK_LIFETIME;
}

// ---- Line of sight --------------------------------------------------------------------------

int ObjectLosBlocked(const MOBJ *from, const MOBJ *to)
{
    if (!from || !to) return 0;
    const Way w = WayBetween(from->worldX, from->worldAltitude, from->worldZ, to->worldX, to->worldAltitude, to->worldZ);
    const Vec3i u = UnitWay(w);
    RayDirection[0] = u.x, RayDirection[1] = u.y, RayDirection[2] = u.z;
    int32_t hit = RAY_MISS_DISTANCE;
    if (!g_simWorldOps.ModelSegmentHit(from, &hit)) return 0;
    return ApproxDistance3D(w.x, w.y, w.z) >= (uint32_t)std::max(hit, 0) ? 1 : 0;
}

void LockAnnounceRelease(const MOBJ *obj)
{
    if (obj && LockAnnouncer == obj) LockAnnouncer = nullptr;
}

// ---- Navigation -------------------------------------------------------------------------------

// The two nose-cone flags for the way to the destination.
static void NoseConeFlags(MOBJ *obj)
{
    obj->Flags4 &= (uint8_t)~(FLAGS4_TARGET_AHEAD | FLAGS4_TARGET_NEAR_NOSE);
    if (obj->target == TARGET_NONE) return;
    const Vec3i u = UnitWay(WayToDestination(obj));
    const int64_t d = (int64_t)u.x * obj->orientation[2] + (int64_t)u.y * obj->orientation[5] +
                      (int64_t)u.z * obj->orientation[8];
    if (d >= AINAV_CONE_29) obj->Flags4 |= FLAGS4_TARGET_AHEAD;
    if (d >= AINAV_CONE_9) obj->Flags4 |= FLAGS4_TARGET_NEAR_NOSE;
}

// The player under the autopilot at a reached point: the next point is asked for, or at the
// last one the announcements end.
static void AutopilotAnnounce(void)
{
    if (AiNavLastAnnounced == NAV_ANNOUNCED_ENDED) return;
    if ((uint16_t)NavSelected != AiNavLastAnnounced) {
        AiNavLastAnnounced = (uint16_t)NavSelected;
        NavStepRequest = 1;
        NavForceNormal = 1;
        g_aiNavOps.ToneCue10();
    } else {
        g_aiNavOps.ToneCue11();
        AiNavLastAnnounced = NAV_ANNOUNCED_ENDED;
    }
}

// The player in a network game near the selected navigation point, a resupply point, is
// re-armed at most once every resupply delay.
static void ResupplyStep(MOBJ *obj, int64_t p)
{
    if (!NetFlowFlags.hosting && !NetFlowFlags.client) return;
    NavPointRecord point{};
    if (MissionNavPointRead(MissionImage(), NavSelected, &point) != MISSION_ENTRY) return;
    if (point.kind != NAV_KIND_RESUPPLY) return;
    const MissionObjectRecord *rec = RecordOf(obj);
    const int64_t range = std::max<int64_t>(AINAV_RESUPPLY_RANGE, rec ? rec->varDestinationRange : 0);
    const int32_t now = SimClock.simSeconds;
    if (p > range || now < AiResupplyDeadline || obj->ejectionState != 0) return;
    AiResupplyDeadline = now + std::max<int32_t>(g_netGameData.resupplyDelay, AINAV_RESUPPLY_DELAY);
    if (NetFlowFlags.client) g_aiNavOps.NetSendRestartRequest(obj);
    else g_aiNavOps.NetSendRestart(NetFlowFlags.clientId);
    g_aiNavOps.ToneCue10();
}

// Following a route: the destination range and the reached leg. False when the step ends.
static bool RouteStep(MOBJ *obj)
{
    const Way w = WayToDestination(obj);
    const int32_t planar[2] = {w.x, w.z};
    const int64_t p = Vec2iApproxLength(planar);
    if (ObjectIsPlayer(obj)) ResupplyStep(obj, p);
    MissionObjectRecord *rec = RecordOf(obj);
    if (!rec) {
        if (!NetFlowFlags.client) DebugTrap();
        return false;
    }
    if (rec->varDestinationRange <= 0) {
        DebugMsgInt(0, 0, "WARNING: Need to set destination range for mission object: ", rec->id);
        rec->varDestinationRange = AINAV_DEFAULT_RANGE;
    }
    if (p > rec->varDestinationRange || (obj->Flags10 & FLAGS10_NO_DESIGNATION)) return true;
    rec->varSeek = 1;
    const bool player = ObjectIsPlayer(obj);
    const bool autopilot = (obj->Flags2 & FLAGS2_AUTOPILOT) != 0;
    if (!player || autopilot) {
        if (player) AutopilotAnnounce();
        obj->lifetime = std::max<int16_t>(obj->lifetime, AINAV_LEG_LIFETIME);
    }
    const int cat = ObjectCategoryOf(obj);
    if (obj->target != TARGET_NONE && !(obj->target & TARGET_SLOT_BIT) && cat != OBJCAT_CRUISE_MISSILE &&
        cat != OBJCAT_SHIP)
        AiDestinationReached(obj);
    return true;
}

// Engaged: close in on the target the run is over (a slow slot target only).
static void EngagedStep(MOBJ *obj)
{
    if (obj->targetDistance > AINAV_BREAK_OFF_RANGE) return;
    if (!TargetIsSlot(obj->target)) {
        AiBreakOff(obj);
        return;
    }
    const MOBJ *t = ThinkScratch.target;
    if (!t) {
        if (obj->targetKind != TARGET_KIND_EVADE) DebugTrap();
        return;
    }
    if (t->airspeed <= AINAV_SLOW_TARGET) AiBreakOff(obj);
}

// ---- Weapon choice ------------------------------------------------------------------------------

static void NoWeapon(MOBJ *obj, bool clearScriptAttack)
{
    if (clearScriptAttack) obj->Flags10 &= (uint8_t)~FLAGS10_NO_DESIGNATION;
    obj->selectedWeaponClass = WCLASS_NONE;
}

static void Choose(MOBJ *obj, uint8_t cls)
{
    obj->Flags1 |= FLAGS1_AI_WEAPON_CHOSEN;
    obj->selectedWeaponClass = cls;
}

static void AirRules(MOBJ *obj)
{
    const bool b = TypeWord(obj) == 0x210;
    const uint32_t d = obj->targetDistance;
    uint8_t cls = WCLASS_NONE;
    if (d < AINAV_GUN_RANGE) cls = WCLASS_GUN;
    else if (d < AINAV_SHORT_RANGE)
        cls = obj->aim9Count ? (b ? WCLASS_SHORT_B : WCLASS_SHORT) : obj->aim120Count ? (b ? WCLASS_MEDIUM_B : WCLASS_MEDIUM) : 0;
    else if (d < AINAV_MEDIUM_RANGE) cls = obj->aim120Count ? (b ? WCLASS_MEDIUM_B : WCLASS_MEDIUM) : 0;
    else if (d < AINAV_LONG_RANGE) cls = obj->aim54Count ? WCLASS_LONG : 0;
    else {
        NoWeapon(obj, false);
        return;
    }
    if (cls) Choose(obj, cls);
    else NoWeapon(obj, true);
}

static void GroundRules(MOBJ *obj, const MOBJ *thinkTarget)
{
    const MissionObjectRecord *r =
        TargetIsSlot(obj->target) ? (thinkTarget ? RecordOf(thinkTarget) : nullptr) : MissionObjectLookup(obj->target).record;
    if (r && r->invalid >= 0x20) {
        NoWeapon(obj, true);
        return;
    }
    const bool agm = obj->agm65Count >= 1;
    const uint32_t d = obj->targetDistance;
    if (agm && d >= AINAV_GROUND_MIN && d <= AINAV_GROUND_MAX) {
        Choose(obj, TypeWord(obj) == 0x210 ? WCLASS_AGM_B : WCLASS_AGM);
        return;
    }
    NoWeapon(obj, !agm);
}

static void WeaponChoice(MOBJ *obj)
{
    if (ObjectIsPlayer(obj)) return;
    if (obj->targetKind != TARGET_KIND_ATTACK && obj->targetKind != TARGET_KIND_CLOSE) return;
    const bool slot = TargetIsSlot(obj->target);
    if (slot && obj->targetDistance <= AINAV_CLOSE_TOGGLE)
        obj->targetKind = obj->targetDistance <= AINAV_CLOSE_ATTACK ? TARGET_KIND_CLOSE : TARGET_KIND_ATTACK;
    if (slot && !ThinkScratch.slowTick) return;
    obj->Flags1 &= (uint8_t)~FLAGS1_AI_WEAPON_CHOSEN;
    if (!(obj->Flags4 & FLAGS4_TARGET_AHEAD)) {
        obj->selectedWeaponClass = WCLASS_NONE;
        return;
    }
    if (ObjectCategoryOf(obj) == OBJCAT_CRUISE_MISSILE) return;
    const MOBJ *t = ThinkScratch.target;
    if (slot) {
        if (!t) {
            NoWeapon(obj, true);
            return;
        }
        if (ObjectLosBlocked(obj, t)) {
            obj->selectedWeaponClass = WCLASS_NONE;
            return;
        }
    }
    const bool ground = !slot || (t && (ObjectCategoryOf(t) == OBJCAT_SHIP || ObjectOnGround(t)));
    if (ground) GroundRules(obj, t);
    else AirRules(obj);
}

void AiNavigateAndSelectWeapon(MOBJ *obj)
{
    if (!obj) return;
    const uint8_t n = (uint8_t)(((obj->counterByte >> 4) + 1) & 0x0F);
    obj->counterByte = (uint8_t)((obj->counterByte & 0x0F) | (n << 4));
    if (obj->targetDistance < AINAV_PACED_DISTANCE || n >= 3) {
        CounterClear(obj);
        NoseConeFlags(obj);
        if (obj->destination[0] < 0) {
            DebugTrap();
            return;
        }
        const Way w = WayToDestination(obj);
        obj->targetDistance = ApproxDistance3D(w.x, w.y, w.z);
        if (!(obj->Flags0 & FLAGS0_ENGAGED)) {
            if (!RouteStep(obj)) return;
        } else {
            EngagedStep(obj);
        }
    }
    WeaponChoice(obj);
}

// ---- Fire decision --------------------------------------------------------------------------------

static bool IsBombClass(uint8_t c)
{
    return c == WCLASS_BOMB_A || c == WCLASS_BOMB_B || c == WCLASS_BOMB_C || c == WCLASS_BOMB_D;
}
static bool IsMissileClass(uint8_t c)
{
    return c == WCLASS_SHORT || c == WCLASS_MEDIUM || c == WCLASS_LONG || c == WCLASS_MEDIUM_B || c == WCLASS_SHORT_B;
}

// Whether the AI fires now, before the held trigger is let go on a refusal.
static bool FireWanted(MOBJ *obj)
{
    if (!ThinkScratch.slowTick || AiPilot.holdFire || obj->order == ORDER_FORMATION) return false;
    if (!(obj->Flags1 & FLAGS1_AI_WEAPON_CHOSEN)) return false;
    if (obj->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING | FLAGS1_FALLING)) return false;
    if (IsDamaged(obj) || !IsActive(obj) || obj->target == TARGET_NONE) return false;
    // Turning away from a threat leaves target word 0, which names nothing, with the weapon
    // chosen for the attack still selected: a launch then would go off with no target at all.
    if (obj->target == 0) return false;
    const MOBJ *t = ThinkScratch.target;
    const bool slot = TargetIsSlot(obj->target);
    if (slot) {
        // A record target (a record-only object) has no think target: only a slot target needs one.
        const MOBJ *s = SimObjectSlot(TargetSlot(obj->target));
        if (!IsActive(s) || IsDamaged(s) || !t) return false;
    }
    const uint8_t cls = obj->selectedWeaponClass;
    const bool ahead = (obj->Flags4 & FLAGS4_TARGET_AHEAD) != 0;
    if (!slot || ObjectCategoryOf(t) == OBJCAT_SHIP || ObjectOnGround(t)) {
        if (IsBombClass(cls)) return obj->airspeed <= AINAV_BOMB_AIRSPEED;
        return ahead;
    }
    const bool atPlayer = ObjectIsPlayer(t);
    bool fire = false;
    if (ahead) {
        if (IsMissileClass(cls)) fire = true;
        else if (cls == WCLASS_GUN) fire = (obj->Flags4 & FLAGS4_TARGET_NEAR_NOSE) != 0;
    }
    if (fire) {
        if (atPlayer && !LockAnnouncer) {
            LockAnnouncer = obj;
            g_aiNavOps.RadioImlockd();
        }
        return true;
    }
    if (atPlayer && LockAnnouncer == obj && obj->weaponsInFlight == 0) LockAnnouncer = nullptr;
    return false;
}

int AiFireDecision(MOBJ *obj)
{
    if (!obj) return 0;
    if (FireWanted(obj)) return 1;
    if (obj->Flags3 & FLAGS3_GUN_TRIGGER) {
        obj->Flags3 &= (uint8_t)~FLAGS3_GUN_TRIGGER;
        obj->Flags9 |= FLAGS9_FIRED_ON_COMMAND;
    }
    return 0;
}
