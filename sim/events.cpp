// Crash, kill and hit events: the message lines with the object names, the kill bookkeeping
// with its radio calls, the weapon and kill statistics, the flak bursts and their damage; the
// wingman lookup, the keyboard's orders and the rejoins.
#include "sim/events.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "cockpit/avionics.h"
#include "cockpit/keycommand.h"
#include "cockpit/statusline.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "render/effects.h"
#include "render/head.h"
#include "render/worldrender.h"
#include "sim/aipilot.h"
#include "sim/cheats.h"
#include "sim/collresp.h"
#include "sim/delaycalls.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "world/worlddata.h"

// With several bits in the mask this is true when at least one is set, which is how HitOrExploding
// tests two states in one call.
static bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }
static bool OfPlayerSide(const MOBJ *o) { return Has(o->Flags0, FLAGS0_SIDE); }
static bool HitOrExploding(const MOBJ *o) { return Has(o->Flags1, FLAGS1_DESTROYED | FLAGS1_EXPLODING); }

static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(obj));
}

// ---- Names and lines ----------------------------------------------------------------------------

// The name of a record (and the object it has, or null).
static std::string RecordName(const MissionObjectRecord *rec, const MOBJ *obj)
{
    // A null record yields an empty name even for a live object, so this check comes before the
    // network lookup and an object without a record never gets a player's name.
    if (!rec) return std::string();
    // A network player's aircraft has the player's name, whatever its record is: the host's own
    // start and the other players' copies at a client carry no player mark of their own.
    if (obj) {
        const int slot = NetFindClientByEntity(obj);
        if (slot >= 0 && slot < NET_CLIENT_SLOTS) {
            // The length is bounded by the size of the field, so a name that fills it without a
            // terminating zero is still read correctly.
            const char *name = NetClientSlots[slot].name;
            return std::string(name, strnlen(name, sizeof NetClientSlots[slot].name));
        }
    }
    if (!rec->varName) return std::string("- - - -");
    return MissionImageText(MissionImage(), rec->varName, EVENT_LINE_CHARS);
}

// Goes through the object's mission record, so a null object or one without a record gives an
// empty string and the line is built without a name.
std::string ObjectEventName(const MOBJ *obj) { return obj ? RecordName(RecordOf(obj), obj) : std::string(); }

std::string EventLinePadded(std::string line)
{
    // Pads and cuts alike: a shorter text is filled with spaces to EVENT_LINE_CHARS, and a longer
    // one loses its tail, so every line has the same width.
    line.resize(EVENT_LINE_CHARS, ' ');
    return line;
}

// The name of the weapon's owner: a mission-object record, or the object of that slot.
static std::string OwnerName(const MOBJ *weapon)
{
    // A record owner has no object to pass on, so the name comes from the mission image and the
    // network player names are not consulted.
    if (OwnerIsRecord(weapon->ownerRef)) return RecordName(MissionRecord(OwnerIndex(weapon->ownerRef)), nullptr);
    const MOBJ *owner = SimObjectSlot(OwnerIndex(weapon->ownerRef));
    // The slot may have been emptied since the weapon was launched. An inactive owner gives an
    // empty name rather than a stale one.
    return owner && Has(owner->Flags0, FLAGS0_ACTIVE) ? ObjectEventName(owner) : std::string();
}

static void ShowLine(std::string line) { MessageLineShow(EventLinePadded(std::move(line)).c_str()); }

// ---- Crashes and kills ------------------------------------------------------------------------

void CrashReport(MOBJ *obj, int kind)
{
    // An aircraft already marked destroyed gets no crash line, so the caller has to report before
    // it sets that flag. Objects other than aircraft are ignored.
    if (!obj || ObjectCategoryOf(obj) != OBJCAT_AIRCRAFT || Has(obj->Flags1, FLAGS1_DESTROYED)) return;
    const char *into = kind == 2 ? " into carrier" : kind == 1 ? " into structure" : " into ground";
    ShowLine(ObjectEventName(obj) + " crashed" + into);
}

void KillReport(MOBJ *victim, MOBJ *killer)
{
    if (!victim || !killer) return;
    // A missile given first is the weapon: the victim is what it hit. (Swapped before the
    // record is marked: a missile has no record, and the object it hit must be scored.)
    if (ObjectCategoryOf(victim) == OBJCAT_MISSILE) std::swap(victim, killer);
    // The record is marked before scoring and before the weapon test, so a victim of a collision
    // is marked destroyed too, although no kill line follows for it.
    if (MissionObjectRecord *rec = RecordOf(victim)) {
        rec->flags |= MREC_F_DESTROYED;
        rec->flags &= ~(uint32_t)MREC_F_SLOT_VALID;  // the wreck is drawn by the effects
    }
    MissionObjectScoreKill(victim);
    const int kc = ObjectCategoryOf(killer);
    // Weapons are the killers that are accounted for here. Any other pair falls through to the
    // logged warning, with the victim marked and scored but no call, statistics or message line
    // from this function.
    if (kc == OBJCAT_BOMB || kc == OBJCAT_GUIDED_BOMB || kc == OBJCAT_MISSILE) {
        KillAccount(victim, killer, 0);
        ShowLine(ObjectEventName(victim) + " killed by " + OwnerName(killer));
        return;
    }
    SimLog(LOG_CONFIG, "WARNING: air-to-air collision obj types: %x %x\n", (unsigned)victim->type,
           (unsigned)killer->type);
    ErrorLevelAtLeast4();
}

// The object that answers for a killer: a weapon's launcher, else the killer itself.
static const MOBJ *KillerAircraft(const MOBJ *killer)
{
    const int c = ObjectCategoryOf(killer);
    if (c != OBJCAT_MISSILE && c != OBJCAT_BOMB && c != OBJCAT_GUIDED_BOMB) return killer;
    // A weapon owned by a mission record has no aircraft behind it, so null is returned and
    // KillAccount uses its general call.
    if (OwnerIsRecord(killer->ownerRef)) return nullptr;
    const MOBJ *owner = SimObjectSlot(OwnerIndex(killer->ownerRef));
    // The owner must still be active and must not be the weapon itself, which could otherwise
    // answer for its own kill.
    return owner && owner != killer && Has(owner->Flags0, FLAGS0_ACTIVE) ? owner : nullptr;
}

void KillAccount(MOBJ *victim, MOBJ *killer, int byCollision)
{
    if (!victim || !killer) return;
    // Owner reference 0 stands for object slot 0, the player's slot, so this is true for the
    // player's own weapons.
    const bool byPlayer = killer->ownerRef == 0;
    // A collision passes -1, which matches no weapon type: the kill is counted but no weapon gets
    // a hit. The low 16 bits of the type hold category and subtype, the form FiredOffsetOf
    // expects.
    if (!OfPlayerSide(victim) && byPlayer) HitStatsRecord(byCollision ? -1 : (int32_t)(killer->type & 0xFFFF), victim);
    const int vc = ObjectCategoryOf(victim);
    if (ObjectIsPlayer(victim)) {
        // The cases run from the most specific: the player, then the player's side, then enemies
        // killed by the player or by collision, then the rest. A player riding the deck gets no
        // call at all.
        if (!Has(victim->Flags7, FLAGS7_DECK_RIDING)) DelayedCallArm(7, 1);
    } else if (OfPlayerSide(victim)) {
        if (vc == OBJCAT_SHIP) DelayedCallArm(11, 2);
        else if (vc == OBJCAT_HELICOPTER || vc == OBJCAT_AIRCRAFT) DelayedCallArm(7, 0), DelayedCallArm(11, 2);
    } else if (byCollision || byPlayer) {
        if (vc == OBJCAT_SHIP || ObjectOnGround(victim)) DelayedCallArm(15, 1);
        else if (vc == OBJCAT_CRUISE_MISSILE) DelayedCallArm(5, 1);
        else DelayedCallArm((WorldStepCounter & 1) ? 5 : 6, 1);
    } else {
        const MOBJ *by = KillerAircraft(killer);
        // A killer aircraft with a nonzero order gets a call of its own, 30 for a ship and 31 for
        // anything else. A missing killer or one without an order gives call 12.
        if (by && by->order) DelayedCallArm(vc == OBJCAT_SHIP ? 30 : 31, 2);
        else DelayedCallArm(12, 2);
    }
}

// ---- Statistics ---------------------------------------------------------------------------------

// The fired counter of the weapon type's statistics pair (the hit counter follows it), or -1.
static int32_t FiredOffsetOf(int32_t type)
{
    // The returned value is an offset for RunResultWord, and several types share one pair: 0 and 7
    // both count as RES_SRM_FIRED. Types not listed give -1 and are left out of the hit
    // statistics.
    switch (type) {
    case 0: case 7: return RES_SRM_FIRED;
    case 1: case 6: return RES_MRM_FIRED;
    case 2: return RES_LRM_FIRED;
    case 5: case 8: return RES_AGM_FIRED;
    case 0x600: case 0x602: return RES_LIGHT_BOMB_DROPPED;
    case 0x601: case 0x603: return RES_HEAVY_BOMB_DROPPED;
    case 0x700: return RES_GUIDED_BOMB_DROPPED;
    default: return -1;
    }
}

void HitStatsRecord(int32_t weaponType, MOBJ *victim)
{
    if (!IsNormalFlightMode()) return;
    const int32_t fired = FiredOffsetOf(weaponType);
    if (fired >= 0) {
        // The hit counter lies 4 after its fired counter. It may not pass it: with 3 fired and 2
        // hits the hits become 3, and a further hit goes to DebugTrap and leaves the counter at 3.
        int32_t &hits = RunResultWord(fired + 4);
        if (hits < RunResultWord(fired)) hits++;
        else DebugTrap();
    }
    // The weapon's hit is already counted here, so a null victim or one outside the object table
    // loses only the kill entry.
    if (!victim || ObjectSlotOf(victim) < 0) return;
    int32_t at;
    switch (ObjectCategoryOf(victim)) {
    case OBJCAT_AIRCRAFT: at = Has(victim->Flags0, FLAGS0_LARGE) ? RES_KILLS_1 : RES_KILLS_0; break;
    case OBJCAT_CRUISE_MISSILE: at = RES_KILLS_0; break;
    case OBJCAT_SHIP: at = RES_KILLS_2; break;
    case OBJCAT_GROUND: at = RES_KILLS_5; break;
    default: return;
    }
    // The player side's losses lie in a second block laid out like the first, so one constant
    // shift moves whichever counter was chosen. Categories that reach the default above are not
    // counted.
    if (OfPlayerSide(victim)) at += RES_KILLS_7 - RES_KILLS_0;
    RunResultWord(at)++;
}

void MissileHitPlayerRecord(uint32_t type)
{
    // The category is the second byte of the type and the subtype the lowest. Anything but a
    // missile, or a flight outside the normal mode, leaves the results untouched.
    if (((type >> 8) & 0xFF) != OBJCAT_MISSILE || !IsNormalFlightMode()) return;
    const uint32_t t = type & 0xFF;
    // Subtypes 3 and 4 set one pair of flags and the other subtypes another. The end cause becomes
    // 2 in both cases.
    if (t == 3 || t == 4) RunResultWord(RES_EVENT_FLAG_332) = RunResultWord(RES_EVENT_FLAG_344) = 1;
    else RunResultWord(RES_EVENT_FLAG_328) = RunResultWord(RES_EVENT_FLAG_340) = 1;
    RunResultWord(RES_END_CAUSE) = 2;
}

// ---- Flak -----------------------------------------------------------------------------------------

MOBJ FlakBurstObject;
// The last segment starts at -1, which equals none of the segments 0 to 3, so the first burst is
// free to use any of them.
FlakBurstStateRec FlakBurstState = {-1, 0};

// Limits in the object's own body axes. The side limits are compared with |x| + |y| together and
// the ahead limits with |z|. The hit limits lie inside the far ones.
enum : int32_t {
    FLAK_FAR_SIDE = 45056, FLAK_FAR_AHEAD = 131072, FLAK_HIT_SIDE = 22528, FLAK_HIT_AHEAD = 77824,
    FLAK_SCREEN_LEFT = 0xD07A, FLAK_SCREEN_RIGHT = 0xD07B,
};
// Five points (x, y, z in body axes) form a path of four segments, each running from point n to
// point n + 1. Segment 3 therefore needs the fifth point, and a new segment needs a matching
// change to the random mask.
static const int32_t kFlakPoints[5][3] = {
    {-23040, 28416, -25600}, {-8960, 12160, 204800}, {28160, -25600, -25600},
    {8960, -12160, 230400}, {-38400, -25600, 179200},
};

// The sign of x picks the side, with 0 counting as right. The bits are added to the damage word,
// so hits on both sides leave both set.
void FlakDamagePlayer(MOBJ *obj, int32_t x)
{
    if (!obj || !ObjectIsPlayer(obj)) return;
    if (x < 0) {
        obj->damageWord |= 0x4;
        ScreenIdSet(FLAK_SCREEN_LEFT);
    } else {
        obj->damageWord |= 0x8;
        ScreenIdSet(FLAK_SCREEN_RIGHT);
    }
    VoiceStrcdmg();
}

// Picks a point on one of the path's segments, turns it into a world position for the burst, and
// judges hit, near miss or far from the body coordinates. The effect is started in all three
// cases. Damage needs a hit, and FlakDamagePlayer ignores objects other than the player.
void BurstEffectNearObject(MOBJ *obj)
{
    if (!obj) return;
    const uint32_t random = RandomSeed;
    int segment = (int)(random & 3);
    // Two bursts in a row never share a segment: a repeat moves on to the next, and 3 wraps to 0.
    if (segment == FlakBurstState.lastSegment) segment = (segment + 1) & 3;
    FlakBurstState.lastSegment = segment;
    const uint32_t low = random & 0xFF;
    // Swaps the two halves of the low byte, since its lowest bits already chose the segment. With
    // 0x53 the segment is 3 and r is 0x35, or 53. The point's x is then -38400 + 47360 * 203 / 256
    // = -845, and its z is 219800, which is far.
    const int64_t r = ((low & 0x0F) << 4) | (low >> 4);
    const int32_t *a = kFlakPoints[segment];
    const int32_t *b = kFlakPoints[segment + 1];
    int32_t body[3];
    // The fraction (256 - r) / 256 is measured back from the segment's second point.
    for (int i = 0; i < 3; i++) body[i] = (int32_t)(b[i] - ((int64_t)(b[i] - a[i]) * (256 - r)) / 256);
    ObjectBodyToWorld(obj, body[0], body[1], body[2]);
    const BodyPointWorld &w = g_bodyPointWorld;
    // One shared object carries the position of every burst. The zones and offsets must be filled
    // in before ObjectUpdateWorldCoords derives the world coordinates from them.
    FlakBurstObject.positionX = (uint32_t)w.ewOffset;
    FlakBurstObject.zoneX = w.ewZone;
    FlakBurstObject.positionZ = (uint32_t)w.nsOffset;
    FlakBurstObject.zoneZ = w.nsZone;
    FlakBurstObject.altitude = w.altitude;
    ObjectUpdateWorldCoords(&FlakBurstObject);

    const int32_t x = body[0], y = body[1], z = body[2];
    const int32_t side = std::abs(x) + std::abs(y);
    const bool far = side > FLAK_FAR_SIDE || std::abs(z) > FLAK_FAR_AHEAD;
    const bool hit = !far && side <= FLAK_HIT_SIDE && std::abs(z) <= FLAK_HIT_AHEAD;
    if (hit) {
        // With the no-damage cheat on and not overridden, the burst is counted in a separate word
        // and does no damage. The shake and sound below still follow.
        if (g_cheatFlags.noDamage && !FlakBurstState.noDamageOverride) {
            RunResultWord(RES_DAMAGE_BURSTS_372)++;
        } else {
            FlakDamagePlayer(obj, x);
            RunResultWord(RES_DAMAGE_BURSTS_336)++;
        }
    }
    // A near miss shakes the view only when the burst lies ahead (z > 0), while a hit does so from
    // behind as well. One shake is chosen by the sign of y and another by the sign of x, each with
    // a stronger claim for a hit.
    if (!far && (hit || z > 0)) {
        ViewShakePreset(y >= 0 ? (hit ? 19 : 13) : (hit ? 17 : 10));
        ViewShakePreset(x <= 0 ? (hit ? 6 : 7) : (hit ? 3 : 4));
        // The sound belongs to the cockpit: it needs the inside view and this object as the one
        // being viewed.
        if (CameraSelectors.outsideView == 0 && g_viewCore.viewedObject == obj) SoundHit(0x7FFF);
    }
    ParticleStartDestroyed(&FlakBurstObject);
}

// ---- Call arming ------------------------------------------------------------------------------

void TargetKillCallArm(int countdown) { DelayedCallArm(15, countdown); }
void TargetKillCallArmB(int countdown) { DelayedCallArm(13, countdown); }
void TargetKillCallArmC(int countdown) { DelayedCallArm(14, countdown); }

void TimeCompressionCancel(int32_t value)
{
    // A replay keeps its own speed.
    if (TimeAccelerationLevel == 0 || FlowMode != 1) return;
    TimeAccelerationLevel = 0;
    // The given value becomes the countdown of call 19. Nothing is armed when the acceleration is
    // already 0, so repeated cancels stay silent.
    DelayedCallArm(19, value);
    ScreenRefreshCount = 3;
}

// ---- The wingman ------------------------------------------------------------------------------

MOBJ *FindMarkedMissionObject(void)
{
    // The lowest active slot whose record has AI mode 1 is the wingman. If several records carry
    // that mode, the later slots are not reached.
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (!obj || !Has(obj->Flags0, FLAGS0_ACTIVE)) continue;
        const MissionObjectRecord *rec = RecordOf(obj);
        if (rec && rec->varAiMode == 1) return obj;
    }
    return nullptr;
}

void WingmanPresentMark(void) { RunResultWord(RES_LOSS_CAUSE) = 1; }

// Numbers handed to DelayedCallArm by the wingman orders. Each answer is one of these calls.
enum : int {
    CALL_GOING_DOWN = 9, CALL_NO_ORDNANCE = 16, CALL_NO_WINGMAN = 20, CALL_ATTACK_AIR = 21,
    CALL_ATTACK_GROUND = 22, CALL_HOLDING = 23, CALL_FORMING = 24, CALL_FORMED = 25, CALL_CATCH_UP = 26,
    CALL_NO_TARGET = 27, CALL_TARGETING_ME = 28, CALL_ON_IT = 29, CALL_FRIENDLY = 32, CALL_SHIP_HIT = 33,
    CALL_BANDIT_HIT = 34,
};
enum : uint8_t { ORDER_FORMATION = 2, ORDER_ATTACK_TARGET = 3, ORDER_HOLD = 4, TACTIC_ATTACK = 3 };
enum : uint32_t { FORMED_RANGE = 1435, HOLD_OFFSET = 8192, HOLD_SCREEN = 0x406B };
enum : uint8_t { AI_CONTROL_ORDERED = 0x10, AI_STATE_ATTACK = 1 };

// The refusals all three orders share; the wingman when none applies.
static MOBJ *OrderedWingman(bool destroyedFirst)
{
    MOBJ *w = FindMarkedMissionObject();
    if (!w) {
        DelayedCallArm(CALL_NO_WINGMAN, 0);
        return nullptr;
    }
    const bool destroyed = Has(w->Flags1, FLAGS1_DESTROYED);
    // Both paths test for destruction, and the flag settles only which answer wins for a wreck on
    // the ground: the attack order says going down (9), the other orders no wingman (20).
    if (destroyedFirst && destroyed) {
        DelayedCallArm(CALL_GOING_DOWN, 0);
        return nullptr;
    }
    const MOBJ *player = SimObjectSlot(0);
    if (ObjectOnGround(w) || (player && ObjectOnGround(player))) {
        DelayedCallArm(CALL_NO_WINGMAN, 0);
        return nullptr;
    }
    if (destroyed) {
        DelayedCallArm(CALL_GOING_DOWN, 0);
        return nullptr;
    }
    return w;
}

// Order 2 on the player with the pilot state reset: the rejoin's part of every form-up.
static void RejoinPlayer(MOBJ *w)
{
    w->order = ORDER_FORMATION;
    // Slot 0 is the player, so the formation is flown on the player's aircraft.
    w->target = TargetOfSlot(0);
    w->Flags0 &= (uint8_t)~FLAGS0_ENGAGED;
    AiPilotReset(w);
    // Set after AiPilotReset so that the formation state stands whatever the reset leaves, with
    // the saved state equal to the current one.
    w->aiState = w->savedAiState = AI_STATE_FORMATION;
}

void WingmanFormUpOrder(void)
{
    MOBJ *w = OrderedWingman(false);
    if (!w) return;
    // Repeating the order changes nothing and only reports: from a distance of 1435 upward he is
    // catching up, at 1434 he is formed.
    if (w->order == ORDER_FORMATION) {
        DelayedCallArm(w->targetDistance >= FORMED_RANGE ? CALL_CATCH_UP : CALL_FORMED, 0);
        return;
    }
    RejoinPlayer(w);
    w->Flags6 &= (uint8_t)~FLAGS6_FLIGHT_HOLD;
    w->Flags0 |= FLAGS0_AI_PILOTED;
    w->aiControlBits = AI_CONTROL_ORDERED;
    DelayedCallArm(CALL_FORMING, 0);
}

// Applies the rejoin without the refusals of OrderedWingman: neither a wreck nor an aircraft on
// the ground is turned away here. Success arms no call.
void WingmanRejoin(void)
{
    MOBJ *w = FindMarkedMissionObject();
    if (!w) {
        DelayedCallArm(CALL_NO_WINGMAN, 0);
        return;
    }
    RejoinPlayer(w);
}

// Used by the attack orders when no suitable weapon is left. It stays silent without a wingman,
// and its call has a countdown of 2 where the direct answers use 0.
void WingmanRejoinNoOrdnance(void)
{
    MOBJ *w = FindMarkedMissionObject();
    if (!w) return;
    RejoinPlayer(w);
    DelayedCallArm(CALL_NO_ORDNANCE, 2);
}

void WingmanHoldOrder(void)
{
    MOBJ *w = OrderedWingman(false);
    if (!w) return;
    if (w->order == ORDER_HOLD) {
        ScreenIdSet(HOLD_SCREEN);
        return;
    }
    w->order = ORDER_HOLD;
    // The holding point is the wingman's present position moved by 8192 along world X, at his
    // present altitude. It is fixed once, since a repeated order returns above.
    w->destination[0] = w->worldX + (int32_t)HOLD_OFFSET;
    w->destination[1] = w->worldAltitude;
    w->destination[2] = w->worldZ;
    // Clears the upper four bits and keeps the lower ones: 0x35 becomes 0x05.
    w->counterByte &= 0x0F;
    w->target = TARGET_NONE;
    w->Flags0 |= FLAGS0_AI_PILOTED;
    w->aiControlBits = AI_CONTROL_ORDERED;
    w->aiState = AI_STATE_TURN_BACK;
    DelayedCallArm(CALL_HOLDING, 0);
}

// The common end of both attacks. The callers finish their refusals first and set aiState
// themselves, because from here on the wingman is committed to the target.
static void AttackStart(MOBJ *w, uint16_t t, bool ground)
{
    w->target = t;
    w->Flags0 |= FLAGS0_AI_PILOTED | FLAGS0_ENGAGED;
    w->Flags6 &= (uint8_t)~FLAGS6_FLIGHT_HOLD;
    w->order = ORDER_ATTACK_TARGET;
    w->targetKind = TACTIC_ATTACK;
    DelayedCallArm(ground ? CALL_ATTACK_GROUND : CALL_ATTACK_AIR, 0);
}

// The attack on an object of the table (step 2).
static void AttackObject(MOBJ *w, uint16_t t)
{
    MOBJ *target = SimObjectSlot(TargetSlot(t));
    if (!target || target == w) {
        DelayedCallArm(target ? CALL_TARGETING_ME : CALL_NO_TARGET, 0);
        return;
    }
    const bool ship = ObjectCategoryOf(target) == OBJCAT_SHIP;
    // A destroyed, exploding or damaged target is refused before the side is tested, so a damaged
    // friendly gets the hit answer and not the friendly one.
    if (HitOrExploding(target) || Has(target->Flags5, FLAGS5_DAMAGED)) {
        DelayedCallArm(ship ? CALL_SHIP_HIT : CALL_BANDIT_HIT, 0);
        return;
    }
    if (w->target == t) {
        DelayedCallArm(CALL_ON_IT, 0);
        return;
    }
    if (OfPlayerSide(target)) {
        DelayedCallArm(CALL_FRIENDLY, 0);
        return;
    }
    // Ships need an AGM-65, and other targets any of the three air-to-air types, whose counts are
    // added: 0, 2 and 0 give 2 and the attack goes on. With none left the wingman rejoins.
    const int rounds = ship ? w->agm65Count : w->aim9Count + w->aim120Count + w->aim54Count;
    if (rounds == 0) {
        WingmanRejoinNoOrdnance();
        return;
    }
    w->aiState = AI_STATE_ATTACK;
    AttackStart(w, t, ship);
}

// The attack on a mission object on the ground (step 3): the designated record, else the one the
// player's navigation point names, else none (0).
static void AttackGround(MOBJ *w, const MissionObjectRecord *designated)
{
    if (w->agm65Count == 0) {
        WingmanRejoinNoOrdnance();
        return;
    }
    // 0 means that no mission object is named. The attack can still go ahead on the player's
    // destination alone.
    uint16_t t = 0;
    const MissionObjectRecord *named = designated;
    if (designated) {
        t = (uint16_t)designated->id;
    } else {
        const int index = NavPointCurrentIndex();
        NavPointRecord nav{};
        if (index < 0 || MissionNavPointRead(MissionImage(), index, &nav) != MISSION_ENTRY || nav.number == -1) {
            DelayedCallArm(CALL_NO_TARGET, 0);
            return;
        }
        // Navigation points of kinds 1 and 3 may name an object. References 1 to 0x3FFF are looked
        // up, and one that finds no record leaves t at 0.
        if ((nav.kind == 1 || nav.kind == 3) && nav.reference > 0 && nav.reference != 0xFFFF) {
            if (nav.reference >= 0x4000) return;  // a scenery object: no call
            named = MissionObjectLookup(nav.reference).record;
            if (named) t = nav.reference;
        }
    }
    if (named) {
        if (named->objectRef == MREC_OBJECT_NONE && (named->flags & MREC_F_DESTROYED)) {
            DelayedCallArm(CALL_SHIP_HIT, 0);
            return;
        }
        // Its object is gone: there is nothing left to attack.
        if (named->objectRef == MREC_OBJECT_GONE) {
            DelayedCallArm(CALL_NO_TARGET, 0);
            return;
        }
    }
    const MOBJ *player = SimObjectSlot(0);
    if (!player) return;
    const int32_t *point = player->destination;
    // The destination is compared as well as the target, because two different points without a
    // named object both have t = 0 and would otherwise pass for the same attack.
    if (w->order == ORDER_ATTACK_TARGET && w->target == t && std::memcmp(w->destination, point, sizeof w->destination) == 0) {
        DelayedCallArm(CALL_ON_IT, 0);
        return;
    }
    // The point is copied from the player's destination, so the wingman keeps this one when the
    // player later selects another.
    std::memcpy(w->destination, point, sizeof w->destination);
    w->counterByte &= 0x0F;
    w->aiState = AI_STATE_ATTACK;
    AttackStart(w, t, true);
}

void WingmanAttackOrder(void)
{
    MOBJ *w = OrderedWingman(true);
    if (!w) return;
    // The pod's designation comes before the player's own target. A designation whose object
    // cannot be found ends the order with no target and does not fall back on the player's.
    if (const MissionObjectRecord *d = PodState.designatedRecord) {
        // A record without an object is attacked as a ground target through its id. One with an
        // object is attacked through the object's slot, provided it is still active.
        if (d->objectRef == MREC_OBJECT_NONE) return AttackGround(w, d);
        const int slot = MissionRefSlot(d->objectRef);
        const MOBJ *obj = slot >= 0 ? SimObjectSlot(slot) : nullptr;
        if (obj && Has(obj->Flags0, FLAGS0_ACTIVE)) return AttackObject(w, TargetOfSlot(slot));
        DelayedCallArm(CALL_NO_TARGET, 0);
        return;
    }
    const MOBJ *player = SimObjectSlot(0);
    const uint16_t t = player ? player->target : (uint16_t)TARGET_NONE;
    if (t == TARGET_NONE) {
        DelayedCallArm(CALL_NO_TARGET, 0);
        return;
    }
    // A target that is not an object slot leads to the navigation point, so AttackGround is given
    // no record and finds one itself.
    if (TargetIsSlot(t)) return AttackObject(w, t);
    AttackGround(w, nullptr);
}
