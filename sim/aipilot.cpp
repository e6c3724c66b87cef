// The AI pilot: the state machine over the AI state byte, the terrain pull-up and altitude
// hold, formation keeping and the steering law. All steering arithmetic is fixed point: 2.14
// axes against a steering vector of length 192, so errors reach about 0x300000.
#include "sim/aipilot.h"

#include <algorithm>
#include <cstdlib>

#include "cockpit/keycommand.h"
#include "cockpit/panel.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/simconfig.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "sim/ainav.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/stepsvc.h"
#include "sim/think.h"
#include "sound/voices.h"

// Turns an object's AI state byte into pitch, yaw and roll commands. AiPilotStateStep clears the
// per-step flags in AiPilot, may let the terrain check use up the step, and otherwise dispatches
// through the state table. States that head somewhere build a direction vector and pass it to
// Steer, whose steering law corrects either the lateral or the vertical error in one step. AiPilot
// is scratch shared by all objects, so a flag set early, such as holdFire in a pull-up, changes
// what the later stages of the same step do. Control bits, timers and commands live in the object
// and carry over to its next step.
const AiPilotOps AiPilotOpsOfOwners = {AIPILOT_OPS(SIM_OPS_FILL)};
AiPilotOps g_aiPilotOps = AiPilotOpsOfOwners;
int AiPilotOpsInstall(const AiPilotOps *ops) { return SimOpsInstall(g_aiPilotOps, ops, AiPilotOpsOfOwners); }

AiPilotRec AiPilot;

namespace {

// Angles count 80 units to the degree: 28800 is a full turn and 7200 is 90 degrees.
constexpr int32_t kFullTurn = 28800, kHalfTurn = 14400;
// The agility a weapon's own guidance asked for (AiSteerToDestination), 0 for none.
int32_t s_weaponGain;
constexpr int32_t Degrees(int32_t d) { return d * 80; }

// True when at least one bit of the mask is set, not when all are; callers pass several flags
// joined together and rely on this.
bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }
bool Damaged(const MOBJ *obj) { return Has(obj->Flags5, FLAGS5_DAMAGED); }
bool Large(const MOBJ *obj) { return Has(obj->Flags0, FLAGS0_LARGE); }
bool Climbing(const MOBJ *obj) { return Has(obj->Flags2, FLAGS2_PULLING_UP | FLAGS2_CLIMB_REQUEST); }
bool HoldMode(const MOBJ *obj) { return obj->order == 4; }
int16_t RecoverTimer(const MOBJ *obj) { return HoldMode(obj) ? 56 : 14; }

int32_t Angle(int32_t a)  // 0..28799
{
    // The remainder keeps the sign of the dividend, so a negative angle needs one turn added: -100
    // becomes 28700.
    a %= kFullTurn;
    return a < 0 ? a + kFullTurn : a;
}
int32_t Fold(int32_t d)  // -14400..14399
{
    // Gives the short way round: a difference of 28000 becomes -800. Exactly half a turn comes out
    // as -14400.
    d = Angle(d);
    return d >= kHalfTurn ? d - kFullTurn : d;
}
int32_t FoldedBank(const MOBJ *obj)
{
    // Bank without its side, 0 to 14400: a roll of 28000 and one of 800 both give 800.
    const int32_t r = Angle(obj->roll);
    return r > kHalfTurn ? kFullTurn - r : r;
}
int16_t Clamp16(int64_t v) { return (int16_t)std::clamp<int64_t>(v, INT16_MIN, INT16_MAX); }
int32_t Clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }
int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

void Axis(const MOBJ *obj, int column, int64_t *out)
{
    // The orientation is stored row by row and an axis is a column of it: 0 is the wing axis, 1
    // the up axis, 2 the nose.
    for (int i = 0; i < 3; i++) out[i] = obj->orientation[3 * i + column];
}
int64_t DotAxis(const int32_t *v, const MOBJ *obj, int column)
{
    int64_t a[3];
    Axis(obj, column, a);
    return v[0] * a[0] + v[1] * a[1] + v[2] * a[2];
}

MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    return reinterpret_cast<MissionObjectRecord *>(ObjectMissionRecord(obj));
}

void ZeroCommands(MOBJ *obj) { obj->pitchCommand = obj->yawCommand = obj->rollCommand = 0; }
void Idle(MOBJ *obj)
{
    obj->aiControlBits = 0;
    ZeroCommands(obj);
}

bool ThinkTargetNear(const MOBJ *obj, const MOBJ **leader)
{
    const MOBJ *t = ThinkScratch.target;
    // The think scratch may hold no target, so a slot target is looked up directly. An object that
    // targets itself has no leader.
    if (!t && TargetIsSlot(obj->target)) t = SimObjectSlot(TargetSlot(obj->target));
    if (!t || t == obj) return false;
    *leader = t;
    // The leader is already written when the range test fails, so a caller may use it only after a
    // true result.
    return obj->targetDistance < (uint32_t)AI_FORMATION_RANGE;
}

// ---- Terrain avoidance -------------------------------------------------------------------------

// The altitude-hold vector: along the slope of the terrain ahead, raised toward the hold
// height while a pull-up runs.
void AltitudeHoldVector(MOBJ *obj, bool starting, int32_t *out)
{
    // The step scratch is used only when it belongs to this object and saw an obstacle; otherwise
    // the normal kept from an earlier step still serves.
    if (ObjectStep.object == obj && ObjectStep.obstacleHit)
        for (int i = 0; i < 3; i++) obj->terrainNormalAhead[i] = ObjectStep.obstaclePlane[i];
    int32_t normal[3] = {obj->terrainNormalAhead[0], obj->terrainNormalAhead[1], obj->terrainNormalAhead[2]};
    if (!normal[0] && !normal[1] && !normal[2]) normal[1] = 16384;  // nothing seen yet: level ground
    int32_t right[3] = {obj->orientation[0], obj->orientation[3], obj->orientation[6]};
    int32_t along[3];
    // A vector at right angles to both the wing axis and the terrain normal lies in the terrain
    // surface and points fore or aft, so following it follows the slope.
    VecCrossFixed32(right, normal, along);
    // The slope direction the nose follows, whichever way round the cross product turns.
    int64_t nose[3];
    Axis(obj, 2, nose);
    if (along[0] * nose[0] + along[1] * nose[1] + along[2] * nose[2] < 0)
        for (int &i : along) i = -i;
    for (int i = 0; i < 3; i++) out[i] = along[i];
    // Outside a pull-up the bare slope is the answer, downhill included.
    if (!Has(obj->Flags2, FLAGS2_PULLING_UP) && !AiPilot.holdFire) return;
    // During a pull-up a falling slope counts as level ground, so the nose is not led down into a
    // valley.
    out[1] = std::max(out[1], 0);
    // The hold height is the largest of the fixed floor, 256 times the airspeed and the record's
    // altitude without its top bit. An airspeed of 600 asks for at least 153600.
    int64_t hold = std::max<int64_t>(AI_HOLD_HEIGHT_FLOOR, (int64_t)obj->airspeed * 256);
    if (const MissionObjectRecord *rec = RecordOf(obj))
        hold = std::max<int64_t>(hold, rec->altitudeWord & 0x7FFFFFFF);
    // A quarter of the missing height, limited on both sides: 8000 too low adds 2000, and 16384 or
    // more adds the full 0x1000.
    int64_t correction = std::clamp<int64_t>((hold - obj->heightAboveGround) / 4, -0x3000, 0x1000);
    if (Has(obj->Flags2, FLAGS2_PULLING_UP)) correction = std::max<int64_t>(correction, 0);
    // For a slot target a fixed raise replaces the one worked out from the height.
    if (obj->target & TARGET_SLOT_BIT) correction = Has(obj->Flags2, FLAGS2_CLIMB_REQUEST | FLAGS2_PULLING_UP) ? 0x1400 : 0x2000;
    // The first step of a pull-up takes the whole correction. Later steps take a quarter of it,
    // and only while the obstacle is nearer than 0x1000.
    if (starting) out[1] = Clamp32(out[1] + correction);
    else if (obj->obstacleDistance < 0x1000) out[1] = Clamp32(out[1] + correction / 4);
}

void Steer(MOBJ *obj, const int32_t *wanted);

void PullUp(MOBJ *obj, bool starting)
{
    // The timer loses 32 for a frame factor of 65536, so the shortest pull-up of 256 lasts eight
    // such frames.
    const int64_t drop = (int64_t)32 * FrameFactor16 / 65536;
    obj->pullUpTimer = (int32_t)std::max<int64_t>(obj->pullUpTimer - drop, 0);
    // Both flags must be set before AltitudeHoldVector runs, which otherwise returns the bare
    // slope. VerticalLarge also reads holdFire, for its stronger pitch gain.
    AiPilot.holdFire = 1;
    obj->Flags2 |= FLAGS2_PULLING_UP;
    int32_t v[3];
    AltitudeHoldVector(obj, starting, v);
    if (starting) {
        AiPilot.pullUpStarted = 1;
        // A steeper climb runs longer: a vertical part of 4096 gives 512, twice the minimum.
        obj->pullUpTimer = std::max(std::abs(v[1]) / 8, 256);
    }
    Steer(obj, v);
}

bool AboveClimbCeiling(const MOBJ *obj)
{
    // Only level or climbing flight counts. The larger the predicted drop, the lower the ceiling
    // at which this answers true.
    return obj->velocity[1] >= 0 && (int64_t)obj->altitude > (int64_t)AI_CLIMB_CEILING - AiPilot.predictedDrop;
}

// The terrain check of the entry and the recover state: true when it steered.
bool TerrainCheck(MOBJ *obj)
{
    // A climb request with terrain look-ahead is served first and without PullUp, so neither
    // holdFire nor the pull-up timer is touched.
    if (Has(obj->Flags2, FLAGS2_CLIMB_REQUEST) && Has(obj->Flags0, FLAGS0_TERRAIN_LOOKAHEAD)) {
        int32_t v[3];
        AltitudeHoldVector(obj, false, v);
        Steer(obj, v);
        return true;
    }
    // The order matters: fresh danger restarts the pull-up with a new timer, and only without
    // danger does a running one continue. The call also leaves the predicted drop that
    // AboveClimbCeiling reads below.
    if (TerrainDanger(obj)) {
        PullUp(obj, true);
        return true;
    }
    if (obj->pullUpTimer > 0) {
        PullUp(obj, false);
        return true;
    }
    if (AboveClimbCeiling(obj)) {
        obj->aiState = AI_STATE_FLY;
        obj->lifetime = RecoverTimer(obj);
        FormationAttitudeStep(obj);
        return true;
    }
    return false;
}

// ---- The steering law ------------------------------------------------------------------------------

int32_t MissileGain(const MOBJ *obj)
{
    if (Damaged(obj)) return 4;
    int32_t gain = (obj->type & 0xFF) == 5 ? g_simConfig.missileAgility : 200;
    const int32_t countdown = obj->throttleCommand;
    // From 1024 up the countdown replaces the agility: the gain is 256 at 1024, 128 at 2560 and 0
    // at 4096.
    if (countdown >= 1024) gain = 256 - 256 * (countdown - 1024) / 3072;
    return gain;
}

// An error of 0x40000 yields a yaw equal to the gain, and AI_YAW_CAP limits larger results. The
// sign is left to the caller.
int16_t YawFromGain(int64_t absW, int64_t gain) { return (int16_t)std::min<int64_t>(absW * gain >> 18, AI_YAW_CAP); }

// The roll command rule: a command the roll rate already reaches is released.
void ApplyRoll(MOBJ *obj, int32_t roll)
{
    ZeroCommands(obj);
    if ((roll > 0 && obj->rollRate >= roll) || (roll < 0 && obj->rollRate <= roll)) return;
    obj->rollCommand = Clamp16(roll);
}

void LateralLarge(MOBJ *obj, int64_t W, bool ahead);
void VerticalLarge(MOBJ *obj, int64_t V);

// Projects the steering vector on the wing and up axes and works on one of the two errors, W. A
// small error ahead just releases commands; anything else goes to LateralLarge or VerticalLarge.
void SteeringLaw(MOBJ *obj)
{
    const int category = ObjectCategoryOf(obj);
    const MOBJ *leader = nullptr;
    // FormationKeep may decline, for instance when the attitudes differ too much. Then
    // formationHold stays 0 and the object is steered toward its destination like any other.
    if (obj->aiState == AI_STATE_FORMATION && ThinkTargetNear(obj, &leader)) {
        FormationKeep(obj, leader);
        if (AiPilot.formationHold) {
            FormationAttitudeStep(obj);
            return;
        }
    }
    // Outside a formation hold the closing speed starts over, so a later hold builds it up from
    // zero.
    obj->closingSpeed = 0;
    for (int i = 0; i < 3; i++) obj->steeringVector[i] = AiPilot.steer[i];
    const int64_t L = DotAxis(AiPilot.steer, obj, 0), V = DotAxis(AiPilot.steer, obj, 1);
    obj->steeringErrors[0] = Clamp32(L), obj->steeringErrors[1] = Clamp32(V);
    const bool ahead = DotAxis(AiPilot.steer, obj, 2) >= 0;

    bool lateralDominant;
    // The first matching rule wins, and a pull-up must work on pitch. The last rule favours
    // turning: with V at 0x80000 an L of 0x28000 exceeds the quarter, 0x20000, and is lateral,
    // while a missile with the same errors works vertically.
    if (Has(obj->Flags7, FLAGS7_LARGE_ATTITUDE_ERROR)) lateralDominant = false;
    else if (category == OBJCAT_MISSILE) lateralDominant = Abs64(L) > Abs64(V);
    else if (AiPilot.holdFire) lateralDominant = false;
    else lateralDominant = Abs64(L) > Abs64(V) / 4;
    const int32_t pitch = Angle(obj->pitch);
    // Ships and ground objects are taken as lateral whatever the comparison said, and so is the
    // player with the nose more than 25 degrees above or below level.
    bool lateral = lateralDominant || category == OBJCAT_SHIP || category == OBJCAT_GROUND ||
                   (ObjectIsPlayer(obj) && pitch > Degrees(25) && pitch < Degrees(335));
    // Every 32nd world step the choice is reversed after all the rules above, so an axis that
    // keeps losing the comparison still gets its turn.
    if (WorldStepCounter % 32 == 0) lateral = !lateral;  // the dither
    if (lateral) obj->aiControlBits &= (uint8_t)~AICB_VERTICAL_MODE;
    else obj->aiControlBits |= AICB_VERTICAL_MODE;

    const int64_t W = lateral ? L : V, absW = Abs64(W);
    if (W >= 0) obj->aiControlBits |= AICB_ERROR_SIGN;
    else obj->aiControlBits &= (uint8_t)~AICB_ERROR_SIGN;
    const int32_t roll = Angle(obj->roll);
    // A destination below the object while it is banked 20 to 340 degrees counts as a small error:
    // the pitch command is released instead of pushing the nose down in the bank.
    const bool banked = !lateral && W < 0 && category != OBJCAT_MISSILE && category != OBJCAT_CRUISE_MISSILE &&
                        category != OBJCAT_GUIDED_BOMB && roll >= 1600 && roll <= 27200;
    bool small = absW <= (lateral ? AiPilot.thresholdB : AiPilot.thresholdA) || banked;
    if (category == OBJCAT_MISSILE) small = false;
    bool bookkeeping = true;
    if (small) {
        if (lateral) obj->rollCommand = 0;
        else obj->pitchCommand = 0;
        obj->yawCommand = 0;
        if (ahead) {
            if (lateral) obj->aiControlBits |= AICB_SMALL_LATERAL | AICB_AHEAD;
            else {
                obj->aiControlBits |= AICB_SMALL_VERTICAL | AICB_AHEAD_VERTICAL;
                if (banked) obj->aiControlBits |= AICB_SMALL_LATERAL | AICB_AHEAD;
            }
            obj->aiControlBits ^= AICB_VERTICAL_MODE;
            obj->aiControlBits |= AICB_STEERED;
            FormationAttitudeStep(obj);
            return;
        }
        // A small error with the nose pointing away can mean the destination lies almost dead
        // astern. The turn is still made, but the control bits keep what they held.
        bookkeeping = false;
    }
    uint8_t &bits = obj->aiControlBits;
    if (bookkeeping) {
        if (lateral) {
            // For an aircraft outside formation a lateral error of 0x20000 is below both E
            // (0xA0000) and D (0x2AAAA): it counts as fine and, with the nose toward it, as ahead.
            // Below D but facing away, everything except the sign, mode and steered bits is
            // dropped, the fine bit included.
            if (absW <= AiPilot.thresholdE) bits |= AICB_FINE;
            if (absW >= AiPilot.thresholdD) bits &= (uint8_t)~AICB_AHEAD;
            else if (ahead) bits |= AICB_AHEAD;
            else bits &= AICB_ERROR_SIGN | AICB_VERTICAL_MODE | AICB_STEERED;
            bits &= (uint8_t)~AICB_SMALL_LATERAL;
        } else {
            if (Abs64(V) < AiPilot.thresholdE && ahead) bits |= AICB_AHEAD_VERTICAL;
            else bits &= (uint8_t)~AICB_AHEAD_VERTICAL;
            bits &= (uint8_t)~AICB_SMALL_VERTICAL;
        }
    }
    if (lateral) LateralLarge(obj, W, ahead);
    else VerticalLarge(obj, V);
    FormationAttitudeStep(obj);
}

// Whether an aircraft of category 2 yaws instead of rolling, and the rate it turns at.
bool AircraftYaws(const MOBJ *obj, int32_t r)
{
    const int32_t roll = Angle(obj->roll), pitch = Angle(obj->pitch);
    // A large undamaged aircraft yaws only when banked 75 degrees or more to either side, or
    // pitched more than 20 degrees from level.
    if (Large(obj) && !Damaged(obj))
        return (roll >= Degrees(75) && roll <= Degrees(285)) || (pitch > Degrees(20) && pitch < Degrees(340));
    const int bankSide = roll == 0 || roll == kHalfTurn ? 0 : roll < kHalfTurn ? 1 : -1;
    // This reads the roll command of an earlier step, so the test has to run before ZeroCommands.
    // Yawing is allowed only when that command pointed to the side already banked.
    const int commandSide = obj->rollCommand > 0 ? 1 : obj->rollCommand < 0 ? -1 : 0;
    if (commandSide == 0 || commandSide != bankSide) return false;
    int32_t rateWindow = 80, bankWindow = 400;
    const MOBJ *t = ThinkScratch.target;
    // Near a target that hardly pitches or rolls, the windows slide with the distance. The bank
    // window is 1600 (20 degrees) at distance 0, 1000 at 4096 and the usual 400 (5 degrees) at
    // 8192.
    if (t && std::abs(t->pitchRate) <= 32 && std::abs(t->rollRate) <= 32 && obj->targetDistance < 8192) {
        const int64_t d = obj->targetDistance;
        rateWindow = (int32_t)(AiRollRateA(9) + (80 - AiRollRateA(9)) * d / 8192);
        bankWindow = (int32_t)(1600 + (400 - 1600) * d / 8192);
    }
    return std::abs(r) <= rateWindow && FoldedBank(obj) <= bankWindow;
}

// The roll toward the error with its load, the bank limits and the release rule.
void RollToward(MOBJ *obj, int32_t r, int64_t absW, bool ahead)
{
    uint8_t &bits = obj->aiControlBits;
    int64_t g = absW;
    if (!ahead) {
        // Past abeam the error shrinks again although the turn still to make grows, so it is
        // mirrored about 0x300000 and the load stays at its maximum.
        g = 0x600000 - absW;
        bits &= AICB_ERROR_SIGN | AICB_VERTICAL_MODE | AICB_STEERED;
    }
    // An error of 0x80000 gives a load of 0x1800, and 0x100000 reaches the cap of 0x3000. Smaller
    // loads are lifted to 0x1800, except almost none, which gets 0x1000.
    int32_t load = (int32_t)std::clamp<int64_t>(g * 0x300 >> 16, 0, 0x3000);
    if (load <= 0x20) load = 0x1000;
    else if (load < 0x1800) load = 0x1800;
    const bool engaged = Has(obj->Flags0, FLAGS0_ENGAGED);
    const bool bothAhead = (bits & (AICB_AHEAD | AICB_AHEAD_VERTICAL)) == (AICB_AHEAD | AICB_AHEAD_VERTICAL);
    const int32_t roll = Angle(obj->roll);
    // The limits hold for an object that is not engaged and for a large one in an attack. An AI
    // object is freed from them once the load reaches 0x2000, so it can bank steeply into a hard
    // turn.
    const bool limits = (!engaged || (Large(obj) && (obj->targetKind == TARGET_KIND_ATTACK || obj->targetKind == TARGET_KIND_CLOSE))) &&
                        !(!ObjectIsPlayer(obj) && load >= 0x2000);
    if (limits) {
        // Bank is contained at about 40 degrees, alike on both sides. With a positive r, a roll of
        // 3000 (37.5 degrees) stops the roll, and 3600 (45 degrees) turns r to -240 to take bank
        // off. A bank already past 90 degrees is not caught by the 40 degree rule.
        if (r < 0) {
            if (bothAhead && roll >= Degrees(180) && roll <= Degrees(350)) r = 240;
            else if (roll >= Degrees(270) && roll < Degrees(320)) r = 240;
            else if (roll >= Degrees(320) && roll < Degrees(325)) r = 0;
        } else if (r > 0) {
            if (bothAhead && roll >= Degrees(10) && roll <= Degrees(180)) r = -240;
            else if (roll > Degrees(40) && roll <= Degrees(90)) r = -240;
            else if (roll > Degrees(35) && roll <= Degrees(40)) r = 0;
        }
    }
    const int state = obj->aiState;
    // In other states the commands and the turn limit stay as they were.
    if (!(state <= AI_STATE_ROUTE || (state == AI_STATE_FORMATION && !ObjectOnGround(obj)))) return;
    const int category = ObjectCategoryOf(obj);
    if (bothAhead) {
        ZeroCommands(obj);
    } else if (category == OBJCAT_MISSILE || category == OBJCAT_CRUISE_MISSILE || category == OBJCAT_GUIDED_BOMB) {
        ZeroCommands(obj);
        obj->rollCommand = Clamp16(r);
    } else if (engaged && (bits & AICB_FINE) && roll >= Degrees(5) && roll <= Degrees(355)) {
        // An engaged aircraft with a fine error only eases its bank toward level, at 16, instead
        // of rolling further in.
        ApplyRoll(obj, roll <= Degrees(180) ? -16 : 16);
    } else {
        ApplyRoll(obj, r);
    }
    // Replaces the default load that AiPilotStateStep set for this step; formation flight gets
    // half.
    obj->seatLinkOrTurnLimit = (int16_t)(state == AI_STATE_FORMATION ? load / 2 : load);
}

void LateralLarge(MOBJ *obj, int64_t W, bool ahead)
{
    const int category = ObjectCategoryOf(obj);
    const int64_t absW = Abs64(W);
    if (category == OBJCAT_AIRCRAFT) {
        // The table index grows by one for each 0x40000 of error: 0x100000 reads entry 4, and
        // errors past the table use its last entry.
        const int i = (int)std::min<int64_t>(absW >> 18, AI_RATE_ENTRIES - 1);
        const bool tableB = HoldMode(obj) || (Large(obj) && !Damaged(obj));
        int32_t r = tableB ? AiRollRateB(i) : AiRollRateA(i);
        if (obj->aiState == AI_STATE_ROUTE) r = r * 3 / 4;
        if (W < 0) r = -r;
        if (AircraftYaws(obj, r)) {
            ZeroCommands(obj);
            // The sign differs by airframe: a large undamaged aircraft takes r as it is, the
            // others its opposite.
            obj->yawCommand = Clamp16(Large(obj) && !Damaged(obj) ? r : -r);
            return;
        }
        RollToward(obj, r, absW, ahead);
        return;
    }
    int16_t yaw;
    if (category == OBJCAT_MISSILE) yaw = YawFromGain(absW, MissileGain(obj));
    else if (category == OBJCAT_GUIDED_BOMB) yaw = YawFromGain(absW, 16);
    else if (category == OBJCAT_SHIP) yaw = Clamp16(absW * 32 >> 22);
    else yaw = YawFromGain(absW, 64);
    ZeroCommands(obj);
    obj->yawCommand = (int16_t)(W >= 0 ? -yaw : yaw);
}

void VerticalLarge(MOBJ *obj, int64_t V)
{
    const int category = ObjectCategoryOf(obj);
    const bool lifting = Climbing(obj) || AiPilot.holdFire;
    int64_t gain;
    if (category == OBJCAT_CRUISE_MISSILE || category == OBJCAT_AIRCRAFT || category == OBJCAT_HELICOPTER) {
        // A pull-up doubles the normal gain of 8, whatever the size of the aircraft; otherwise
        // large ones and those in hold mode get 2.
        gain = AiPilot.holdFire ? 16 : (HoldMode(obj) || Large(obj)) ? 2 : 8;
    } else if (category == OBJCAT_MISSILE) {
        gain = MissileGain(obj);
    } else {
        gain = s_weaponGain ? s_weaponGain : g_simConfig.gbuAgility;
    }
    // On the ground there is no pitching, unless a climb or pull-up is what lifts the object off.
    if (ObjectOnGround(obj) && !lifting) {
        ZeroCommands(obj);
        return;
    }
    // With a gain of 8 an error of 0x100000 asks for 128. With the pull-up gain of 16 the cap of
    // 512 is reached at 0x200000.
    int32_t p = (int32_t)std::min<int64_t>(Abs64(V) * gain >> 16, 512);
    if (obj->aiState == AI_STATE_ROUTE && !lifting) p = p * 3 / 4;
    // The nose rises with a negative pitch command.
    int32_t wanted = V >= 0 ? -p : p;
    // A pitch rate that already meets the wanted value needs no further command, so the command is
    // led back to zero.
    if ((wanted < 0 && obj->pitchRate <= wanted) || (wanted > 0 && obj->pitchRate >= wanted)) wanted = 0;
    // Moving the command toward nose-up goes twice as fast as moving it toward nose-down.
    const int32_t rate = wanted < obj->pitchCommand ? 0x80 : 0x40;
    obj->pitchCommand = Clamp16(ApproachByRate(obj->pitchCommand, wanted, rate));
    obj->yawCommand = obj->rollCommand = 0;
}

void Steer(MOBJ *obj, const int32_t *wanted)
{
    // Only the direction of the wanted vector counts. The fixed length of 192 is what gives the
    // thresholds below a meaning as angles.
    const Vec3i v = VectorScaleToLength(wanted[0], wanted[1], wanted[2], 192);
    AiPilot.steer[0] = v.x, AiPilot.steer[1] = v.y, AiPilot.steer[2] = v.z;
    const int category = ObjectCategoryOf(obj);
    AiPilotRec &p = AiPilot;
    if (obj->aiState == AI_STATE_FORMATION) p.thresholdA = 0x18000, p.thresholdB = 0x20000, p.thresholdD = 0x40000, p.thresholdE = 0x80000;
    else if (category == OBJCAT_AIRCRAFT) p.thresholdA = 0x10000, p.thresholdB = 0x15555, p.thresholdD = 0x2AAAA, p.thresholdE = 0xA0000;
    else p.thresholdA = p.thresholdB = 0x10000, p.thresholdD = p.thresholdE = 0x20000;
    p.thresholdC = p.thresholdB;
    // The two ahead bits are left standing on purpose of the law: one step sets only one channel's
    // bit, and RollToward needs both together.
    obj->aiControlBits &= (uint8_t)~(AICB_SMALL_LATERAL | AICB_SMALL_VERTICAL | AICB_FINE);
    SteeringLaw(obj);
}

// ---- The states ------------------------------------------------------------------------------------

void UpsideDownRecovery(MOBJ *obj)
{
    // Recover copies the saved state back when it ends, so the object returns to formation.
    obj->savedAiState = AI_STATE_FORMATION;
    obj->aiState = AI_STATE_RECOVER;
    obj->lifetime = 10;
    ZeroCommands(obj);
    FormationAttitudeStep(obj);
}

void RouteBody(MOBJ *obj)
{
    const int category = ObjectCategoryOf(obj);
    const bool player = ObjectIsPlayer(obj);
    if (obj->aiState == AI_STATE_FORMATION) {
        const int32_t pitch = Angle(obj->pitch), roll = Angle(obj->roll);
        // The nose is within 45 degrees of level and the bank is from 90 to just under 270
        // degrees, so the object is on its back.
        if ((pitch < 0xE10 || pitch >= 0x6270) && roll >= 0x1C20 && roll <= 0x545F) {
            UpsideDownRecovery(obj);
            return;
        }
    } else if (!player && category != OBJCAT_CRUISE_MISSILE && category != OBJCAT_SHIP &&
               category != OBJCAT_GUIDED_BOMB && category != OBJCAT_GROUND && obj->lifetime < 0) {
        // An expired leg timer far from the target is renewed if the destination is ahead; if not,
        // an aircraft or helicopter is switched to turning back. The rest of this step still
        // steers, and TurnBack takes over at the next dispatch.
        if (obj->targetDistance > (uint32_t)AI_NEAR_TARGET) {
            if (DestinationAheadFlags(obj) & DESTINATION_AHEAD) {
                obj->lifetime = 5;
            } else {
                obj->savedAiState = obj->aiState;
                if (category == OBJCAT_AIRCRAFT || category == OBJCAT_HELICOPTER) obj->aiState = AI_STATE_TURN_BACK;
                obj->lifetime = 20;
            }
        } else {
            obj->lifetime = 7;
        }
    }
    const bool holdSteer = Has(obj->Flags0, FLAGS0_TERRAIN_LOOKAHEAD) && Climbing(obj);
    if (!player) {
        // A missile whose countdown still stands at 4096 or more does not steer yet. Like an
        // object without a destination, it goes idle unless a climb has to be held.
        const bool launching = category == OBJCAT_MISSILE && obj->throttleCommand >= 4096;
        if (launching || obj->destination[0] < 0 || obj->target == TARGET_NONE) {
            if (!holdSteer) {
                Idle(obj);
                return;
            }
            int32_t v[3];
            AltitudeHoldVector(obj, false, v);
            Steer(obj, v);
            return;
        }
    }
    int64_t destinationAltitude = obj->destination[1];
    if (!Damaged(obj) && (category == OBJCAT_HELICOPTER || (category == OBJCAT_AIRCRAFT && !Large(obj)))) {
        // These calls protect the states that AiPilotStateStep dispatches without a terrain check.
        // Danger or a running pull-up takes the whole step, and the destination is ignored.
        if (TerrainDanger(obj)) {
            PullUp(obj, true);
            return;
        }
        if (obj->pullUpTimer > 0) {
            PullUp(obj, false);
            return;
        }
        // The altitude is kept in 256ths of a world unit, hence the shift. A climbing object at
        // the ceiling is aimed no higher than it.
        if (obj->velocity[1] >= 0 && obj->altitude >= AI_CLIMB_CEILING)
            destinationAltitude = std::min<int64_t>(destinationAltitude, AI_CLIMB_CEILING >> 8);
    }
    const int64_t dx = ((int64_t)obj->destination[0] - obj->worldX) * g_eastWestScale.scale / 65536;
    const int64_t dy = destinationAltitude - obj->worldAltitude;
    const int64_t dz = (int64_t)obj->destination[2] - obj->worldZ;
    // Scaled down together so the direction survives the 32-bit scaling.
    int64_t m = std::max({Abs64(dx), Abs64(dy), Abs64(dz)});
    int shift = 0;
    while ((m >> shift) > 0x3FFFFFFF) shift++;
    int32_t w[3] = {(int32_t)(dx >> shift), (int32_t)(dy >> shift), (int32_t)(dz >> shift)};
    if (holdSteer) {
        // Scaled to 16384 so that it can be averaged with the hold vector. The heading is then
        // half destination and half terrain slope, while the climb comes from the hold vector
        // alone.
        const Vec3i u = VectorScaleToLength(w[0], w[1], w[2], 16384);
        int32_t h[3];
        AltitudeHoldVector(obj, false, h);
        w[0] = (u.x + h[0]) / 2, w[1] = h[1], w[2] = (u.z + h[2]) / 2;
    }
    Steer(obj, w);
}

void Recover(MOBJ *obj)
{
    const int category = ObjectCategoryOf(obj);
    if ((category != OBJCAT_AIRCRAFT && category != OBJCAT_HELICOPTER) || Damaged(obj)) {
        FormationAttitudeStep(obj);
        return;
    }
    const bool hasTarget = obj->target != TARGET_NONE;
    // Recovery ends when its time is up or the target is near, and the state saved on entry
    // resumes.
    if (obj->lifetime < 0 || (hasTarget && obj->targetDistance <= (uint32_t)AI_NEAR_TARGET)) {
        obj->aiState = obj->savedAiState;
        obj->aiControlBits &= 0x19;
        obj->lifetime = RecoverTimer(obj);
        FormationAttitudeStep(obj);
        return;
    }
    if (!hasTarget) obj->Flags2 |= FLAGS2_ORBIT_HOLD;
    // The distance at which to pull up grows with the commanded speed: at 1024 it starts with an
    // obstacle 4 or nearer.
    if ((int64_t)obj->commandedSpeed * 16 >= (int64_t)obj->obstacleDistance * 4096) {
        PullUp(obj, true);
        return;
    }
    if (obj->pullUpTimer > 0) {
        PullUp(obj, false);
        return;
    }
    if (AboveClimbCeiling(obj)) {
        obj->aiState = AI_STATE_FLY;
        obj->lifetime = RecoverTimer(obj);
        FormationAttitudeStep(obj);
        return;
    }
    if (ObjectStep.terrainFound && obj->heightAboveGround >= AI_HOLD_HEIGHT_FLOOR) {
        // Wings level: roll back toward an upright up axis.
        const int32_t r = Fold(obj->roll), cap = AiRollRateA(6);
        // A roll of 28000 folds to -800 and gives a command of 100 back toward level, limited by
        // the table rate.
        ApplyRoll(obj, std::clamp(-r / 8, -cap, cap));
    } else {
        obj->pitchCommand = 0;
    }
    FormationAttitudeStep(obj);
}

// Orbit and turn back: a held bank on the side of the present bank.
void HoldBank(MOBJ *obj, int32_t bank, int32_t tolerance)
{
    if (!Climbing(obj)) obj->Flags2 |= FLAGS2_ORBIT_HOLD;
    // The bank is kept on its present side, and level counts as the positive one. In an orbit a
    // roll of 27600 aims at 26000; the difference of -1600 exceeds the tolerance of 800, so the
    // command is negative. Within the tolerance it stays zero.
    const int32_t target = Angle(obj->roll) > kHalfTurn ? kFullTurn - bank : bank;
    const int32_t d = Fold(target - obj->roll);
    ZeroCommands(obj);
    if (std::abs(d) > tolerance) obj->rollCommand = (int16_t)(d > 0 ? AiRollRateA(6) : -AiRollRateA(6));
    FormationAttitudeStep(obj);
}

void Orbit(MOBJ *obj) { HoldBank(obj, Degrees(35), Degrees(10)); }

void TurnBack(MOBJ *obj)
{
    HoldBank(obj, Degrees(20), Degrees(8));
    // In hold mode the turn goes on after the timer has run out; otherwise the saved state resumes
    // on the next step.
    if (!HoldMode(obj) && obj->lifetime < 0) obj->aiState = obj->savedAiState;
}

void Dispatch(MOBJ *obj)
{
    using StateFn = void (*)(MOBJ *);
    static const StateFn table[AI_STATE_COUNT] = {
        RouteBody, RouteBody, RouteBody, Recover, Recover, Idle, RouteBody, RouteBody,  // 1..8
        Orbit, Idle, Idle, Idle, TurnBack,                                              // 9..13
    };
    int state = obj->aiState;
    if (state > AI_STATE_COUNT) {
        // No part stores such a state, but a peer can send one: never a table index.
        DebugTrap();
        state = 0;
    }
    // State 0 has no table entry and must be caught before state - 1 is used as an index.
    if (state == 0 || !table[state - 1]) {
        Idle(obj);
        return;
    }
    table[state - 1](obj);
}

}  // namespace

bool TerrainDanger(MOBJ *obj)
{
    // Cleared first so that the early return does not leave another object's value behind.
    AiPilot.predictedDrop = 0;
    if (!Has(obj->Flags2, FLAGS2_AUTOPILOT) || Has(obj->Flags4, FLAGS4_CATAPULT_HOLD)) {
        obj->Flags2 &= (uint8_t)~FLAGS2_PULLING_UP;
        return false;
    }
    // Speed and bank both raise the estimate. An airspeed of 1000 with 30 degrees of bank gives
    // 128000 + 153600 = 281600; without look-ahead that is danger at a height of 70400 or less.
    int64_t e = (int64_t)obj->airspeed * 128 + (int64_t)FoldedBank(obj) * 64;
    bool danger;
    if (!Has(obj->Flags0, FLAGS0_TERRAIN_LOOKAHEAD)) {
        danger = e >= (int64_t)obj->heightAboveGround * 4;
    } else {
        if (ObjectStep.object == obj && ObjectStep.obstacleHit) {
            const Vec3i &f = ObjectStep.velocityDirection;
            // Both 2.14: the product is 2.28, as the constant.
            const int64_t n = (int64_t)ObjectStep.obstaclePlane[0] * f.x + (int64_t)ObjectStep.obstaclePlane[1] * f.y +
                              (int64_t)ObjectStep.obstaclePlane[2] * f.z;
            const int64_t k = std::clamp<int64_t>((n + 0x10100000) / 256, 0x2000, 0x10000);
            e = e * k / 65536;
        }
        danger = e >= (int64_t)obj->obstacleDistance * 4096 || e >= (int64_t)obj->destinationLineDistance * 4096;
    }
    AiPilot.predictedDrop = Clamp32(e);
    const int state = obj->aiState;
    const bool circling = state == 9 || state == 10 || state == 11 || state == 13;
    // Very low flight is danger whatever the estimate says, with a separate height for the
    // circling states.
    if (obj->heightAboveGround <= (circling ? AI_DANGER_HEIGHT_CIRCLING : AI_DANGER_HEIGHT)) danger = true;
    // The flag is only taken away here; PullUp sets it.
    if (!danger) obj->Flags2 &= (uint8_t)~FLAGS2_PULLING_UP;
    return danger;
}

void FormationKeep(MOBJ *obj, const MOBJ *leader)
{
    // Each early return leaves formationHold at 0, which tells SteeringLaw to steer normally.
    if (AiPilot.holdFire || ObjectOnGround(leader)) return;
    const int32_t d[3] = {Fold(leader->pitch - obj->pitch), Fold(leader->heading - obj->heading),
                          Fold(leader->roll - obj->roll)};
    // A difference of 70 degrees or more on one axis is too much for copying the leader's
    // attitude.
    if (std::abs(d[0]) >= 5600 || std::abs(d[1]) >= 5600 || std::abs(d[2]) >= 5600) return;
    AiPilot.largestDifference = std::max({std::abs(d[0]), std::abs(d[1]), std::abs(d[2])});
    AiPilot.leaderAttitude[0] = leader->pitch, AiPilot.leaderAttitude[1] = leader->heading;
    AiPilot.leaderAttitude[2] = leader->roll;
    // Behind a slower leader the attitude is still matched, but no position correction is made.
    if (leader->airspeed >= 1500) {
        AiPilot.leaderAirspeed = leader->airspeed;
        AiPilot.leaderCommandedSpeed = leader->commandedSpeed;
        const int64_t dx = ((int64_t)obj->destination[0] - obj->worldX) * g_eastWestScale.scale / 65536;
        const int64_t dy = (int64_t)obj->destination[1] - obj->worldAltitude;
        const int64_t dz = (int64_t)obj->destination[2] - obj->worldZ;
        const uint32_t distance = ApproxDistance3D(Clamp32(dx), Clamp32(dy), Clamp32(dz));
        // The closing speed is eight times the distance to the station, so 100 gives 800 and the
        // cap of 0xC00 applies from 384 on.
        const int32_t target = (int32_t)std::min<int64_t>((int64_t)distance * 0x800 / 256, 0xC00);
        obj->closingSpeed = ApproachByFrameTime(obj->closingSpeed, target, 0x30);
        // The speed times the frame factor is the length of this frame's correction, which points
        // at the station.
        const int32_t length = (int32_t)((int64_t)obj->closingSpeed * FrameFactor16 / 65536);
        const Vec3i c = VectorScaleToLength(Clamp32(dx), Clamp32(dy), Clamp32(dz), length);
        AiPilot.correction[0] = c.x, AiPilot.correction[1] = c.y, AiPilot.correction[2] = c.z;
        AiPilot.formationCorrection = 1;
    } else {
        obj->closingSpeed = 0;
    }
    AiPilot.formationHold = 1;
    ZeroCommands(obj);
}

void FormationAttitudeStep(MOBJ *obj)
{
    // Many states end with this call; it changes commands only during a formation hold with no
    // climb or pull-up running.
    if (!AiPilot.formationHold || AiPilot.holdFire || Climbing(obj)) return;
    // The better the match, the quicker the commands follow: a largest difference of 800 gives a
    // rate of 46, and 1024 or more gives the minimum of 32.
    const int32_t rate = std::max(0x60 - AiPilot.largestDifference / 16, 0x20);
    const int16_t own[3] = {obj->pitch, obj->heading, obj->roll};
    int16_t *commands[3] = {&obj->pitchCommand, &obj->yawCommand, &obj->rollCommand};
    for (int i = 0; i < 3; i++)
        *commands[i] = Clamp16(ApproachByFrameTime(*commands[i], Fold(AiPilot.leaderAttitude[i] - own[i]), rate));
}

void AiPilotStateStep(MOBJ *obj)
{
    if (!obj) return;
    const int category = ObjectCategoryOf(obj);
    if (category == OBJCAT_PILOT) return;
    if (category == OBJCAT_EJECTION) {
        Idle(obj);
        return;
    }
    // These flags belong to the step, not to the object; left standing, one object's pull-up would
    // change how the next one steers.
    AiPilot.holdFire = AiPilot.pullUpStarted = AiPilot.formationHold = AiPilot.formationCorrection = 0;
    if (ObjectIsPlayer(obj)) obj->aiState = AI_STATE_ROUTE;
    obj->seatLinkOrTurnLimit = AI_TURN_LOAD_DEFAULT;
    // A damaged object gets neither pull-up nor state dispatch, and follows its route code
    // whatever its state.
    if (Damaged(obj)) {
        obj->Flags2 &= (uint8_t)~(FLAGS2_PULLING_UP | FLAGS2_CLIMB_REQUEST);
        RouteBody(obj);
        return;
    }
    const int state = obj->aiState;
    const bool flyable = category == OBJCAT_AIRCRAFT || category == OBJCAT_HELICOPTER;
    bool check;
    if (Has(obj->Flags0, FLAGS0_AI_PILOTED)) {
        if (state >= AI_STATE_FLY && state <= AI_STATE_FORMATION) check = false;
        else if (state == AI_STATE_IDLE) {
            // TerrainDanger refuses under the same two conditions, so an idle object here skips
            // the check and runs the route code.
            if (!Has(obj->Flags2, FLAGS2_AUTOPILOT) || Has(obj->Flags4, FLAGS4_CATAPULT_HOLD)) {
                RouteBody(obj);
                return;
            }
            check = true;
        } else {
            check = flyable;
        }
    } else {
        if (!flyable) {
            Idle(obj);
            return;
        }
        check = true;
    }
    // When the terrain check has steered, the state must not run as well, or it would overwrite
    // those commands.
    if (check && TerrainCheck(obj)) return;
    Dispatch(obj);
}

void AiSteerToDestination(MOBJ *obj, int gain)
{
    if (!obj) return;
    // The gain reaches VerticalLarge through this variable and is zeroed afterwards, so that later
    // objects use the configured agility. A gain of 0 asks for that agility too.
    s_weaponGain = gain;
    // This entry bypasses AiPilotStateStep, so flags left by the object stepped before have to be
    // cleared here.
    AiPilot.holdFire = AiPilot.formationHold = 0;
    RouteBody(obj);
    s_weaponGain = 0;
}

void AiPilotReset(MOBJ *obj)
{
    if (!obj) return;
    obj->aiState = AI_STATE_IDLE;
    ZeroCommands(obj);
    obj->steeringErrors[0] = obj->steeringErrors[1] = 0;
    FormationAttitudeStep(obj);
}

void PlayerAutopilotOff(MOBJ *obj)
{
    // The key flag must fall with the object's flag, or the next PlayerAutopilotApply would switch
    // the autopilot on again.
    KeyAutopilotFlag = 0;
    if (obj) obj->Flags2 &= (uint8_t)~FLAGS2_AUTOPILOT;
    g_aiPilotOps.VoiceApltoff();
    PanelRefreshCount = 3;
}

void PlayerAutopilotApply(void)
{
    MOBJ *player = SimObjectSlot(0);
    if (!player) return;
    if (!KeyAutopilotFlag) {
        PlayerAutopilotOff(player);
        return;
    }
    // A player who is inactive, damaged, destroyed, exploding or ejecting is refused, and without
    // the voice message.
    const bool able = Has(player->Flags0, FLAGS0_ACTIVE) && !Damaged(player) &&
                      !Has(player->Flags1, FLAGS1_DESTROYED | FLAGS1_EXPLODING) && player->ejectionState == 0;
    if (!able) {
        KeyAutopilotFlag = 0;
        player->Flags2 &= (uint8_t)~FLAGS2_AUTOPILOT;
        PanelRefreshCount = 3;
        return;
    }
    player->Flags2 |= FLAGS2_AUTOPILOT;
    player->aiState = AI_STATE_ROUTE;
    if (MissionObjectRecord *rec = RecordOf(player)) rec->varDestinationRange = 5120;
    // This value means nothing announced yet. It also undoes the ended mark, which would otherwise
    // keep the navigation point announcements silent.
    AiNavLastAnnounced = 0xFFFF;
    g_aiPilotOps.VoiceAplton();
}
