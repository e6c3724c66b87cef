// Missile, bomb and shell guidance: the think steps of the objects the AI does not task, the
// launch countdown, the explosion cue near the eye and the angle of attack.
#include "sim/guidance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cockpit/statusline.h"
#include "core/angles.h"
#include "core/clockfactor.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "net/netentity.h"
#include "net/netgame.h"
#include "render/modelformat.h"
#include "sim/aipilot.h"
#include "sim/collresp.h"
#include "sim/controls.h"
#include "sim/eject.h"
#include "sim/events.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/projectiles.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/stepsvc.h"
#include "sim/weapons.h"
#include "world/modellib.h"
#include "world/worlddata.h"

// Gives launched weapons and ejected pieces their next speed, velocity and aim point on each think
// step. An air missile first runs its launch countdown, then takes one path: dying, coasting, or
// homing on a decoy or target, with the speed ramp last. The steps remember their state in the
// object itself, mainly in throttleCommand, destination, lifetime and the flag bytes. The cruise
// and coast speeds sit in a shared table instead, so one missile can change them for the others.
// Remote objects get the countdown but not the steering.
const GuidanceOps GuidanceOpsOfOwners = {GUIDANCE_OPS(SIM_OPS_FILL)};
// Starts as a copy, so installing another set leaves the owners' table intact for going back.
GuidanceOps g_guidanceOps = GuidanceOpsOfOwners;

int GuidanceOpsInstall(const GuidanceOps *ops)
{
    return SimOpsInstall(g_guidanceOps, ops, GuidanceOpsOfOwners);
}

// ---- Helpers ------------------------------------------------------------------------------------

static int16_t ApproachWord(int32_t current, int32_t target, int32_t step)
{
    // The step must not be negative. It is clipped at the target from either side: from 100 by 50,
    // a target of 500 gives 150 and a target of 130 gives 130.
    if (current < target) return (int16_t)std::min(current + step, target);
    return (int16_t)std::max(current - step, target);
}

// A launched weapon's launcher: the object of its owner slot (none for a record-only site).
static MOBJ *LauncherOf(const MOBJ *weapon)
{
    if (OwnerIsRecord(weapon->ownerRef)) return nullptr;
    MOBJ *launcher = SimObjectSlot(OwnerIndex(weapon->ownerRef));
    // An owner slot that leads back to the weapon itself counts as no launcher.
    return launcher && launcher != weapon ? launcher : nullptr;
}

// Horizontal drag of a fast piece: both components lose `num / 65536` of themselves once the
// larger is at least the threshold.
static void HorizontalDrag(MOBJ *obj, int64_t num)
{
    const int64_t threshold = SimConst(SC_CRASH_DRAG_THRESHOLD);
    if (std::max(std::llabs(obj->velocity[0]), std::llabs(obj->velocity[2])) < threshold) return;
    // With num = 64 a component loses 1/1024 of itself, so 1024000 drops by 1000. The vertical
    // component is left to ParachuteVerticalStep.
    obj->velocity[0] -= (int32_t)(obj->velocity[0] * num / 65536);
    obj->velocity[2] -= (int32_t)(obj->velocity[2] * num / 65536);
}

// ---- Launch countdown ---------------------------------------------------------------------------

void MissileLaunchCountdownStep(MOBJ *m)
{
    const int32_t step = ControlRate(CRW_GUIDANCE);
    int32_t c = m->throttleCommand;
    // throttleCommand serves as the countdown. FLAGS5_LIFT_OFF makes it climb toward full, and
    // without the flag it falls to 0; both ends are clipped.
    if (m->Flags5 & FLAGS5_LIFT_OFF)
        c = std::min(c + step, (int32_t)LAUNCH_COUNTDOWN_FULL);
    else
        c = std::max(c - step, 0);
    m->throttleCommand = (int16_t)c;
    if (NetFlowFlags.hosting && c <= LAUNCH_COUNTDOWN_HAND_OVER && !ObjectIsNetOwned(m))
        g_guidanceOps.NetHostCall(m);
    if (c <= LAUNCH_COUNTDOWN_RADIO && FriendlyLaunch == m) g_guidanceOps.LaunchRadioCall(m);
    // The flag is cleared even when the launcher is gone, so the bay is dealt with once per
    // weapon.
    if ((m->Flags3 & FLAGS3_BAY_OPEN) && c <= LAUNCH_COUNTDOWN_BAY_CLOSE) {
        if (MOBJ *launcher = LauncherOf(m)) g_guidanceOps.PartPairACloseIfOpen(launcher);
        m->Flags3 &= (uint8_t)~FLAGS3_BAY_OPEN;
    }
}

// ---- Air-to-air missile ---------------------------------------------------------------------------

// The acceleration word rises to its cap and the commanded speed follows the wanted speed by
// a sixteenth of it a step, never past it.
static void MissileSpeedRamp(MOBJ *m, int32_t wanted)
{
    // bankSine holds the acceleration word here. A value of 480 allows a change of 30 a step, and
    // a negative one allows none.
    m->bankSine = (int16_t)std::min((int32_t)m->bankSine + SimConst(SC_MISSILE_ACCEL_STEP), (int32_t)MISSILE_ACCEL_CAP);
    m->commandedSpeed = ApproachWord(m->commandedSpeed, wanted, std::max(m->bankSine / 16, 0));
    m->speed = m->commandedSpeed;
}

// The box half-size inside which the target notices the missile, by the target's skill.
static int32_t MissileWarningBox(const MOBJ *target)
{
    const MissionObjectRecord *rec = (const MissionObjectRecord *)ObjectMissionRecord(target);
    static const int32_t boxes[4] = {0, 1536, 3072, 4096};
    // Without a mission record the skill is 0 and the box is 0, and since the caller tests with
    // >=, such a target never notices the missile.
    const int skill = rec ? rec->skill : 0;
    int32_t box = boxes[skill < 0 ? 0 : skill > 3 ? 3 : skill];
    // The marked object gets a doubled box at all times; the others get a quarter of theirs in two
    // seconds out of every four. Skill 2 gives 3072, so 6144 when marked and 768 in the reduced
    // seconds.
    if (rec && rec->varAiMode != 0 && g_guidanceOps.FindMarkedMissionObject() == target)
        box *= 2;
    else if (SimClock.realSeconds & 2)
        box /= 4;
    return box;
}

static void MissileWarning(MOBJ *m, MOBJ *target)
{
    if (ObjectIsPlayer(target) || ObjectIsRemote(target)) return;
    const int cat = ObjectCategoryOf(target);
    if ((cat != OBJCAT_AIRCRAFT && cat != OBJCAT_HELICOPTER) || target->airspeed < 440) return;
    // The warned flag sits on the missile, so each missile warns at most once. One that has lost
    // its target no longer warns.
    if (m->Flags5 & FLAGS5_LOST_TARGET || m->Flags8 & FLAGS8_MISSILE_WARNED) return;
    const int64_t box = MissileWarningBox(target);
    if (std::llabs((int64_t)m->worldX - target->worldX) >= box ||
        std::llabs((int64_t)m->worldAltitude - target->worldAltitude) >= box ||
        std::llabs((int64_t)m->worldZ - target->worldZ) >= box)
        return;
    m->Flags8 |= FLAGS8_MISSILE_WARNED;
    // The count is 2 or 3, picked by one bit of the target's position.
    const int n = 2 + (int)((target->positionX >> 1) & 1);
    const int type = (int)(m->type & 0xFF);
    if (type == 0 || type == 3 || type == 7) {
        // The request byte holds two counts, and types 0, 3 and 7 use the upper half. With 0x02
        // stored and n = 3 the result is 0x32, so the other count survives.
        target->countermeasureRequest = (uint8_t)((target->countermeasureRequest & 0x0F) | (n << 4));
        g_guidanceOps.NetSendEntityEvent(target, 1, n);
    } else {
        target->countermeasureRequest = (uint8_t)((target->countermeasureRequest & 0xF0) | n);
        g_guidanceOps.NetSendEntityEvent(target, 2, n);
    }
    target->shotTimer = 0;
}

// The cruise speed, raised for the rest of the flight by a missile launched faster than it.
static int32_t MissileCruiseSpeed(const MOBJ *m)
{
    const int k = WorldScaleShift;
    // These are references into the shared table, so raising them affects every later reader of
    // the two speeds.
    int16_t &cruise = g_worldScaleTables.words[SC_MISSILE_CRUISE.group][SC_MISSILE_CRUISE.index];
    int16_t &coast = g_worldScaleTables.words[SC_MISSILE_COAST.group][SC_MISSILE_COAST.index];
    // With k = 0 and a cruise speed of 3000, an airspeed of 3120 raises cruise to 4320 and coast
    // to 3420. The minimum keeps the sum within 16 bits.
    if (m->airspeed >= cruise + (120 << k)) {
        cruise = (int16_t)std::min(m->airspeed + (1200 << k), 32767);
        coast = (int16_t)(cruise - (900 << k));
    }
    return cruise;
}

// The aim point on a live target: its position led by its velocity, a ship's at its top.
static void MissileAimAtTarget(MOBJ *m, MOBJ *target)
{
    // A damaged ship remains a valid target as long as it is active; other targets are given up
    // once damaged. FLAGS5_LIFT_OFF also turns the countdown upward again.
    if (!(target->Flags0 & FLAGS0_ACTIVE) ||
        (ObjectCategoryOf(target) != OBJCAT_SHIP && (target->Flags5 & FLAGS5_DAMAGED)))
        m->Flags5 |= FLAGS5_LOST_TARGET | FLAGS5_LIFT_OFF;
    // The lead is the velocity divided by 16384: a component of 163840 moves the aim point by 10.
    m->destination[0] = target->worldX + (target->velocity[0] >> 14);
    m->destination[1] = target->worldAltitude + (ObjectOnGround(target) ? 0 : target->velocity[1] >> 14);
    m->destination[2] = target->worldZ + (target->velocity[2] >> 14);
    if (ObjectCategoryOf(target) == OBJCAT_SHIP) {
        if (const uint8_t *model = ModelFromHandle(target->modelHandle)) {
            int32_t height;
            std::memcpy(&height, model + MODEL_HDR_HEIGHT, sizeof height);
            m->destination[1] = target->worldAltitude + (FeetToUnits((height - 64) >> 3) >> 8);
        }
    }
    // This must stay last, because the lines above have already written a target altitude. A lost
    // target sends the missile toward altitude 0.
    if (m->Flags5 & FLAGS5_LOST_TARGET) m->destination[1] = 0;
}

// Homing on the decoy of the link: its position, and what reaching it does.
static void MissileHomeOnDecoy(MOBJ *m)
{
    // The link is an index plus one. AirMissileThink calls this only for a nonzero link that it
    // has checked against the table size.
    ProjectileRecord &p = ProjectileTable[m->parentSlot - 1];
    // A grid column spans 16384 units, and localX carries eight fraction bits: column 3 with
    // localX 2560 gives 49152 + 10 = 49162.
    m->destination[0] = (int32_t)(((uint32_t)p.column << 14) + (uint32_t)(p.localX >> 8));
    m->destination[1] = p.altitude >> 8;
    m->destination[2] = (int32_t)(((uint32_t)p.row << 14) + (uint32_t)(p.localZ >> 8));
    // The decoy is reached when all three axes are within the limit. FLAGS2_HIT_ALERT then stops
    // the part below from running twice for one missile.
    if (std::llabs((int64_t)m->destination[0] - m->worldX) >= MISSILE_DECOY_REACH ||
        std::llabs((int64_t)m->destination[1] - m->worldAltitude) >= MISSILE_DECOY_REACH ||
        std::llabs((int64_t)m->destination[2] - m->worldZ) >= MISSILE_DECOY_REACH || (m->Flags2 & FLAGS2_HIT_ALERT))
        return;
    m->Flags2 |= FLAGS2_HIT_ALERT;
    g_guidanceOps.ObjectMarkDamagedAi(m);
    const bool flare = p.flags[1] & PROJ_FLAGS1_FLARE, chaff = p.flags[1] & PROJ_FLAGS1_CHAFF;
    // The mark on the decoy gives its effect to the first missile that reaches it; later ones skip
    // the count and the lifetime cut.
    if (!(flare || chaff) || (p.flags[1] & PROJ_FLAGS1_DECOY_COUNTED)) return;
    p.flags[1] |= PROJ_FLAGS1_DECOY_COUNTED;
    if (chaff) m->lifetime = 0;
    if (!(p.flags[0] & PROJ_FLAGS0_SITE) && p.ownerWord == 0)
        RunResultWord(chaff ? RES_CHAFF_DECOYED : RES_FLARES_DECOYED)++;
}

// The order of the tests sets the priority: a dead missile no longer coasts, and a coasting one
// follows neither decoy nor target.
void AirMissileThink(MOBJ *m)
{
    ObjectsThoughtCount++;
    MissileLaunchCountdownStep(m);
    if (ObjectIsRemote(m)) return;
    const int32_t dead = SimConst(SC_MISSILE_DEAD_SPEED);
    if (!(m->Flags1 & FLAGS1_EXPLODING) && m->lifetime < 0) {
        m->Flags1 |= FLAGS1_DESTROYED;
        g_guidanceOps.DeathViewStart(m, MISSILE_END_LINGER);
    }
    if ((m->Flags1 & FLAGS1_EXPLODING) || m->lifetime < 0) {
        // A dead missile slows step by step to the dead speed while its aim altitude drops to 0.
        m->commandedSpeed = ApproachWord(m->commandedSpeed, dead, SimConst(SC_MISSILE_DEAD_STEP));
        m->destination[1] = 0;
        return;
    }
    if (m->lifetime < SimConst(SC_GUIDANCE_SECONDS)) {
        m->Flags5 |= FLAGS5_LOST_TARGET | FLAGS5_LIFT_OFF;
        // Written on each coasting step, this holds the countdown at the coast value whatever
        // MissileLaunchCountdownStep did above.
        m->throttleCommand = LAUNCH_COUNTDOWN_COAST;
        m->destination[1] = MISSILE_COAST_ALTITUDE;
        MissileSpeedRamp(m, SimConst(SC_MISSILE_COAST));
        return;
    }
    // A decoy link names a projectile record (index + 1); a link outside the table is dropped
    // before anything is read through it.
    if (m->parentSlot > PROJECTILE_RECORDS) m->parentSlot = 0;
    if (TargetIsSlot(m->target)) {
        // A decoy link takes precedence over the target, which then gets no lead and no warning
        // from this missile.
        if (m->parentSlot) {
            MissileHomeOnDecoy(m);
        } else if (MOBJ *target = SimObjectSlot(TargetSlot(m->target)); target && target != m) {
            MissileAimAtTarget(m, target);
            MissileWarning(m, target);
        }
    }
    MissileSpeedRamp(m, MissileCruiseSpeed(m));
}

// ---- Bombs and shells -----------------------------------------------------------------------------

void BombThink(MOBJ *b)
{
    ObjectsThoughtCount++;
    MissileLaunchCountdownStep(b);
    if (ObjectIsRemote(b)) return;
    HorizontalDrag(b, 64);
    ParachuteVerticalStep(b, SimConst(SC_BOMB_TERMINAL_SPEED), SimConst(SC_GRAVITY_STEP), 5, 16);
    // Only a bomb with the AI flag is steered; the others just fall under the two steps above.
    if (b->Flags0 & FLAGS0_AI_PILOTED) g_guidanceOps.AiSteerToDestination(b, g_simConfig.gbuAgility);
}

void ShellThink(MOBJ *obj)
{
    if (!FlightRunning()) return;
    // A remote shell goes on even while exploding; a local one stops here.
    if (!ObjectIsRemote(obj) && (obj->Flags1 & FLAGS1_EXPLODING)) return;
    const uint32_t type = obj->type & 0xFFFF;
    if (type >= 0xA01 && type <= 0xA04) return;
    if (type == SHELL_TYPE_SEAT) g_guidanceOps.EjectionSeatStep(obj);
    if (type == SHELL_TYPE_CANOPY || type == SHELL_TYPE_SEAT) {
        if (ObjectIsRemote(obj)) return;
        // The drag is scaled by the frame factor: 65536 gives 768, and 32768 gives half of that,
        // 384.
        HorizontalDrag(obj, (int64_t)768 * FrameFactor16 >> 16);
        ParachuteVerticalStep(obj, SHELL_TERMINAL_SPEED, SimConst(SC_GRAVITY_STEP), 5, 16);
        return;
    }
    g_guidanceOps.ParachuteStep(obj);
}

void TimedObjectThink(MOBJ *obj)
{
    const int64_t now = SimClock.simTimeMs;
    // The left side is 0 or 256, depending on one bit of the clock, so an object can go up to 256
    // ms before its timer. With a timer of 1000 it stays at 700, where 0 < 300, and goes at 800,
    // where 256 >= 200.
    if ((now & 256) >= (int64_t)obj->secondTimer - now) g_guidanceOps.ObjectRemove(obj);
}

// ---- Explosion cue and angle of attack ------------------------------------------------------------

void ExplosionNearEyeCue(MOBJ *obj)
{
    if (!obj) return;
    obj->Flags5 |= FLAGS5_EXPLOSION_SHOWN;
    // The distance is unsigned, so it is capped before the cast to keep it from turning negative.
    g_guidanceOps.BlastSoundCueSet(0x100, (int32_t)std::min<uint32_t>(EyeDistanceApprox(obj), INT32_MAX));
}

AngleOfAttack ObjectAngleOfAttack(const MOBJ *obj)
{
    const double vx = obj->velocity[0], vy = obj->velocity[1], vz = obj->velocity[2];
    const double length = std::sqrt(vx * vx + vy * vy + vz * vz);
    // Without motion there is no direction to divide by. The result is then 0 degrees with 1 <<
    // 28, which stands for one, since both factors of the products below carry 14 fraction bits.
    if (length == 0) return {0, 1 << 28, 0};
    const int64_t v[3] = {std::llround(vx * 16384 / length), std::llround(vy * 16384 / length),
                          std::llround(vz * 16384 / length)};
    const int32_t *o = obj->orientation;
    // Projects the unit velocity on the orientation's third column here and on its second column
    // in the next line.
    const int32_t c = (int32_t)(v[0] * o[2] + v[1] * o[5] + v[2] * o[8]);
    const int32_t s = (int32_t)(v[0] * o[1] + v[1] * o[4] + v[2] * o[7]);
    int32_t degrees = (kAngleQuarterTurn - ArcCosFixed(s)) / 80;
    if (s >= 0) degrees = -degrees;
    return {degrees, c, s};
}
