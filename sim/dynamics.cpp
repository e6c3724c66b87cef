// Flight dynamics: the ballistic path, the attitude paths of FlightDynamicsStep, the rate
// pipeline with its lags, the translate step with the ground contact, the composition, the
// stall and the gimbal guard, the turn coordination, the contact plane and the network
// prediction. The ground queries go through g_simWorldOps, the other modules' services through
// g_dynamicsOps. Angles are kept in 0..28799; a "folded" angle lies in -14400..14400. Products
// are formed in 64 bits and increments clamped to their 16-bit fields.
#include "sim/dynamics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/angles.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "sim/controls.h"
#include "sim/ground.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/simworld.h"
#include "sim/stepsvc.h"
#include "sim/throttle.h"
#include "sound/forcefb.h"

const SimDynamicsOps SimDynamicsOpsOfOwners = {SIM_DYNAMICS_OPS(SIM_OPS_FILL)};
SimDynamicsOps g_dynamicsOps = {SIM_DYNAMICS_OPS(SIM_OPS_FILL)};

int SimDynamicsOpsInstall(const SimDynamicsOps *ops)
{
    return SimOpsInstall(g_dynamicsOps, ops, SimDynamicsOpsOfOwners);
}

Mat16 NetSentOrientations[128];
static_assert(sizeof NetSentOrientations / sizeof NetSentOrientations[0] == OBJECT_TABLE_SLOTS);
TurnCoordinationRec PlayerTurnCoordination;
int32_t AttitudeTurbulenceTerm;

// Set when this call's translate step ran its ground-contact stage: AttitudeStore then
// rebuilds the contact points for the new attitude.
static uint8_t s_attitudeChanged;
// How far this call's contact plane found the gear below the ground (its height correction).
static int32_t s_gearCompression;
// The copy of a network-owned object that the prediction composes as its peers do.
static MOBJ s_predictionScratch;

enum : int32_t {
    REMOTE_APPROACH_RATE = 64,
    SCRIPTED_APPROACH_RATE = 16,
    TURN_LOAD_MULTIPLIER = 64,
    TURN_APPROACH_RATE = 16,
    TURN_FADE_PITCH = 3600,          // 45 degrees
    BALLISTIC_GAIN = 16,
    BALLISTIC_MAX_STEP = 480,
    BALLISTIC_ROLL_DECAY = 480,
    FULL_AUTHORITY_AIRSPEED = 550,
    GROUND_PITCH_AIRSPEED = 412,
    GROUND_ROLL_INPUT = 10,          // the player's raw roll on the ground
    CONTACT_QUERY_HEIGHT = 0xB300,   // about 250 feet
    STALL_WARNING_HEIGHT = 0x1100,
    DECK_GEAR_COMPRESSION = 0x700,
    GEAR_TOUCH_COMPRESSION = 20,
    FIRST_MODE_BANK = 1600,
    WING_LEVEL_FINE_BAND = 320,
    LEVEL_DEAD_RATE = 16,
    PITCH_HOLD_BAND = 240,
    PITCH_HOLD_TARGET = 1435,
    DIRECT_LEVEL_STEP = 6,
    DIRECT_LEVEL_BAND = 280,
    MOTOR_TIMER_FULL = 8192,
    SEND_NOW_DRIFT = 400,            // 5 degrees
    STATE14_PITCH_STEP = 80,
    STALL_DROP_TARGET = 20,
    STALL_DROP_RATE = 6,
    STALL_DIVE_FROM = 4800,
    STALL_DIVE_LOSS = 80,
    GIMBAL_PITCH_LOW = 6000,
    GIMBAL_PITCH_HIGH = 22800,
    GIMBAL_JUMP = 1200,
    GIMBAL_MATCH = 800,
    PLANE_LIMIT = 0x7FFF,
    PLANE_LIMIT_LARGE = 0x60,
    PLANE_HULL_POINTS = 3,
    AI_STATE_RECOVER = 4,
    AI_STATE_PITCH_LEVEL = 14,
};

// The turn coordination's fade by pitch / 256: out by about 42 degrees.
static const int32_t kTurnFade[15] = {256, 240, 220, 200, 180, 160, 140, 120,
                                      100, 80,  60,  40,  20,  0,   0};

static bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }
static bool Paused(void) { return SimPaused != 0; }
static bool IsLarge(const MOBJ *obj) { return Has(obj->Flags0, FLAGS0_LARGE); }
static bool IsStalled(const MOBJ *obj) { return Has(obj->Flags5, FLAGS5_STALLED); }
static bool OnCatapult(const MOBJ *obj) { return Has(obj->Flags4, FLAGS4_CATAPULT_HOLD); }

static int16_t Clamp16(int64_t v) { return (int16_t)std::clamp<int64_t>(v, INT16_MIN, INT16_MAX); }
static int32_t Clamp32(int64_t v) { return (int32_t)std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); }
static int32_t WrapAngle(int64_t a)
{
    a %= kAngleFullTurn;
    return (int32_t)(a < 0 ? a + kAngleFullTurn : a);
}
static int32_t FoldAngle(int64_t a)
{
    const int32_t w = WrapAngle(a);
    return w > kAngleHalfTurn ? w - kAngleFullTurn : w;
}
// value x frame factor / 65536
static int64_t FrameScaled(int64_t value) { return value * FrameFactor16 / 65536; }
static int64_t Sign(int64_t v) { return v < 0 ? -1 : 1; }

// The AI pilot's requests belong to the object of this object-step call only.
static const ObjectStepScratch *PilotRequests(const MOBJ *obj)
{
    return ObjectStep.object == obj ? &ObjectStep : nullptr;
}

// The levelling rate by airspeed (negative: toward level from a positive roll).
static int32_t LevellingRate(int32_t airspeed)
{
    if (airspeed < SimConst(SC_LEVEL_SPEED_MID)) return SimConst(SC_LEVEL_RATE_SLOW);
    if (airspeed < SimConst(SC_LEVEL_SPEED_FAST)) return SimConst(SC_LEVEL_RATE_MID);
    return SimConst(SC_LEVEL_RATE_FAST);
}

// -(folded roll / 8) near level, and nothing within the dead band.
static int32_t FineLevelling(int32_t foldedRoll)
{
    const int32_t r = -(foldedRoll / 8);
    return std::abs(r) <= LEVEL_DEAD_RATE ? 0 : r;
}

// ---- Storing the attitude -------------------------------------------------------------------

void AttitudeStore(MOBJ *obj, int32_t pitch, int32_t heading, int32_t roll)
{
    if (!obj) return;
    if (!Has(obj->Flags7, FLAGS7_ATTACHED)) {
        obj->pitch = (int16_t)WrapAngle(pitch);
        obj->heading = (int16_t)WrapAngle(heading);
        obj->roll = (int16_t)WrapAngle(roll);
    }
    ObjectSetOrientation(obj, obj->pitch, obj->heading, obj->roll);
    if (s_attitudeChanged) {
        g_simWorldOps.SetupContactPoints(obj);
        obj->Flags10 |= FLAGS10_CONTACTS_REBUILT;
    } else {
        obj->Flags10 &= (uint8_t)~FLAGS10_CONTACTS_REBUILT;
    }
}

// ---- Lags -----------------------------------------------------------------------------------

int16_t IncrementLag(int32_t increment, int64_t target, int32_t k)
{
    const int64_t difference = target - increment;
    const int64_t share = (difference * k) >> 8;
    const int64_t step = (share == 0 || share == -1) ? (difference >> 1) : share;
    return Clamp16(increment + step);
}

int16_t IncrementDecay(int32_t increment, int32_t k)
{
    const int64_t share = ((int64_t)increment * k) >> 8;
    if (share == 0 || share == -1) return 0;
    return Clamp16(increment - share);
}

// The lag of one axis: nothing pulls a stalled, dropping nose up (or the other axes their
// way) in the air, and a stalled object follows half its target.
static void AxisLag(MOBJ *obj, int16_t *increment, int64_t target, int word)
{
    if (target <= 0 && !ObjectOnGround(obj) && obj->brakingRate != 0) return;
    if (IsStalled(obj)) target /= 2;
    *increment = IncrementLag(*increment, target, ControlRate(word));
}

static void PitchLag(MOBJ *obj, int64_t target, bool player)
{
    AxisLag(obj, &obj->pitchRate, target, player ? CRW_PLAYER_LAG_PITCH : CRW_AI_LAG_PITCH);
}

static void YawLag(MOBJ *obj, int64_t target, bool player)
{
    AxisLag(obj, &obj->yawRate, target, player ? CRW_PLAYER_LAG_YAW : CRW_AI_LAG_YAW);
}

static void RollLag(MOBJ *obj, int64_t target, bool player)
{
    int word;
    if (player) word = IsLarge(obj) ? CRW_PLAYER_LAG_ROLL_LARGE : CRW_PLAYER_LAG_ROLL;
    else word = IsLarge(obj) ? CRW_AI_LAG_ROLL_LARGE : CRW_AI_LAG_ROLL;
    AxisLag(obj, &obj->rollRate, target, word);
}

static void Decay(int16_t *increment)
{
    *increment = IncrementDecay(*increment, ControlRate(CRW_RATE_DECAY));
}

// ---- The rate pipeline ----------------------------------------------------------------------

// The servo follows its command; returning toward neutral it follows at least m / 256 of the
// way, m = 160 (positive command) or 256, less a share of the gap.
static int16_t ServoApproach(int32_t servo, int32_t command, int32_t k)
{
    if (std::abs(command) < std::abs(servo)) {
        const int64_t base = command > 0 ? 160 : 256;
        const int64_t share = -std::llabs((int64_t)(command - servo) * (256 - k) / 1536);
        k = (int32_t)std::max<int64_t>(k, base + share);
    }
    return Clamp16(ApproachByFrameTime(servo, command, k));
}

// The share of the servo rates the controls have: all of it from airspeed 550, falling to 0.
static int64_t Authority(int32_t airspeed)
{
    if (airspeed >= FULL_AUTHORITY_AIRSPEED) return FrameFactor16;
    const int64_t share = (int64_t)std::max(airspeed, 0) * 256 / FULL_AUTHORITY_AIRSPEED;
    return share * FrameFactor16 / 256;
}

static int32_t RawIncrement(int32_t servo, int64_t authority)
{
    const int64_t product = (int64_t)servo * authority;
    const int64_t raw = product / (int64_t{1} << 20);
    if (product != 0 && raw == 0) return product > 0 ? 1 : -1;
    return (int32_t)raw;
}

static void StallWarning(const MOBJ *obj, bool player)
{
    if (!player || obj != g_viewCore.viewedObject) return;
    const bool warn = obj->fuel > 0 && IsStalled(obj) && !ObjectOnGround(obj) &&
                      !Has(obj->Flags1, FLAGS1_EXPLODING | FLAGS1_DESTROYED) &&
                      obj->heightAboveGround >= STALL_WARNING_HEIGHT;
    if (warn) CockpitWarningBits[0] |= COCKPIT_WARN_STALL;
    else CockpitWarningBits[0] &= (uint8_t)~COCKPIT_WARN_STALL;
}

// On the ground the roll input steers the nose: the yaw target from the roll target, least at
// the reference speed and growing below it.
static int64_t GroundSteeringTarget(int64_t rollTarget, int32_t airspeed)
{
    const int64_t reference = CurrentPerformance.p[PERF_GROUND_STEER_SPEED];
    const int64_t floor = CurrentPerformance.p[PERF_GROUND_STEER_FLOOR];
    int64_t yaw = -rollTarget;
    if (airspeed >= reference) {
        const int64_t s = (airspeed - reference) / 16;
        yaw = yaw > 0 ? std::max(yaw - s, floor) : std::min(yaw + s, -floor);
    } else if (reference > 0) {
        yaw += yaw * ((reference - airspeed) * 256 / reference) / 256;
    }
    return yaw;
}

void AttitudeRateStep(MOBJ *obj)
{
    if (!obj) return;
    const bool player = ObjectIsPlayer(obj), ground = ObjectOnGround(obj);
    const bool catapult = OnCatapult(obj);
    const int16_t commands[3] = {obj->pitchCommand, obj->yawCommand, obj->rollCommand};
    const int servoWords[3] = {CRW_SERVO_PITCH, CRW_SERVO_YAW, CRW_SERVO_ROLL};
    for (int i = 0; i < 3; i++)
        obj->steeringWords[i] =
            ServoApproach(obj->steeringWords[i], commands[i], ControlRate(servoWords[i]));

    const int64_t authority = Authority(obj->airspeed);
    int32_t raw[3];
    for (int i = 0; i < 3; i++) raw[i] = RawIncrement(obj->steeringWords[i], authority);
    if (catapult) raw[1] = raw[2] = 0;

    const int64_t gain = SimConst(SC_PLAYER_RATE_GAIN), load = CurrentLoadTerm;
    const int32_t airspeed = obj->airspeed;
    const bool stopped = obj->hullContactCount != 0 || obj->speed == 0;

    int64_t pitch = player ? raw[0] * gain / 256 : FrameScaled(obj->pitchCommand);
    pitch -= pitch * load / 256;
    if (pitch != 0) {
        if (!ground || (!catapult && airspeed >= GROUND_PITCH_AIRSPEED))
            PitchLag(obj, pitch, player);
    } else if (ground) {
        obj->pitchRate = 0;
    } else if (obj->pitchRate != 0 && obj->brakingRate == 0) {
        Decay(&obj->pitchRate);
    }

    int32_t rawRoll = raw[2];
    if (player && ground)
        rawRoll = std::clamp<int32_t>(rawRoll, -GROUND_ROLL_INPUT, GROUND_ROLL_INPUT);
    int64_t roll = player ? rawRoll * gain / 256 : FrameScaled(obj->rollCommand);
    if (!ground) roll -= roll * load / 256;

    int64_t yaw = player ? raw[1] * gain / 256 : FrameScaled(obj->yawCommand);
    yaw -= yaw * load / 256;
    const bool yawLeftToRoll = player && raw[1] == 0 && ground && roll != 0;
    if (!yawLeftToRoll) {
        if (ground && stopped) Decay(&obj->yawRate);
        else YawLag(obj, yaw, player);
    }

    if (roll != 0) {
        if (!ground) {
            RollLag(obj, roll, player);
        } else if (stopped) {
            Decay(&obj->pitchRate);
            Decay(&obj->yawRate);
            Decay(&obj->rollRate);
        } else {
            YawLag(obj, GroundSteeringTarget(roll, airspeed), player);
            const bool rightHalf = obj->roll < kAngleHalfTurn;
            if ((rightHalf && rawRoll >= 0) || (!rightHalf && rawRoll <= 0))
                RollLag(obj, roll, player);
            else
                obj->rollRate = 0;
        }
    } else if (ground) {
        obj->rollRate = 0;
    } else if (obj->rollRate != 0) {
        Decay(&obj->rollRate);
    }
    StallWarning(obj, player);
}

// ---- Turn coordination ----------------------------------------------------------------------

TurnIncrements TurnCoordinationStep(MOBJ *obj, int32_t roll)
{
    if (!obj || Has(obj->Flags1, FLAGS1_FALLING)) return {0, 0};
    const bool player = ObjectIsPlayer(obj);
    const FixedSinCos sc = SinCosFixed(WrapAngle(roll));
    const int64_t s = sc.sine, c = sc.cosine;
    obj->bankSine = (int16_t)s;
    int64_t load = std::llabs(s) * TURN_LOAD_MULTIPLIER / 256;
    if (player) PlayerTurnCoordination.load = (int32_t)load;
    load = std::min<int64_t>(load, obj->seatLinkOrTurnLimit);
    load -= load / 4;
    // The load turns the nose toward the lower wing: it takes the sign of the bank, so the
    // pitch term always pulls and the heading term follows the bank's side.
    const int64_t signedLoad = s < 0 ? -load : load;
    const int64_t pitchTerm = -(s * signedLoad / (int64_t{1} << 19));
    const int64_t headingTerm = -(c * signedLoad / (int64_t{1} << 19));
    const int64_t terms[2] = {pitchTerm, headingTerm};
    for (int i = 0; i < 2; i++)
        obj->turnIncrements[i] = Clamp16(
            ApproachByFrameTime(obj->turnIncrements[i], (int32_t)terms[i], TURN_APPROACH_RATE));
    int64_t p = obj->turnIncrements[0], h = obj->turnIncrements[1];
    const int32_t nose = std::abs(FoldAngle(obj->pitch));
    const int64_t fade = nose > TURN_FADE_PITCH ? 0 : kTurnFade[nose / 256];
    p = FrameScaled(p * fade / 256 / 2);
    h = FrameScaled(h * fade / 256 / 2);
    const TurnIncrements out = {(int32_t)p, (int32_t)h};
    if (player) {
        PlayerTurnCoordination.pitch = out.pitch;
        PlayerTurnCoordination.heading = out.heading;
    }
    return out;
}

// ---- The contact plane ----------------------------------------------------------------------

bool ContactPlaneStep(MOBJ *obj)
{
    if (!obj) return false;
    const int category = ObjectCategoryOf(obj);
    const uint8_t hull = obj->hullContactCount;
    const bool lays = category == OBJCAT_AIRCRAFT || category == OBJCAT_HELICOPTER ||
                      category == OBJCAT_GROUND || category == OBJCAT_PILOT ||
                      (category == OBJCAT_SHIP && hull >= PLANE_HULL_POINTS);
    if (!lays) {
        if (category == OBJCAT_SHIP) obj->velocity[1] = 0;
        return false;
    }
    // A large object on three or more hull points turns onto the plane slowly.
    const bool slowly = IsLarge(obj) && hull >= PLANE_HULL_POINTS;
    const int32_t limit = slowly ? PLANE_LIMIT_LARGE : PLANE_LIMIT;
    int32_t depth = 0, pitch = 0, roll = 0;
    const int plane = g_simWorldOps.CalcContactPlane(obj, &depth, &pitch, &roll);
    s_gearCompression = depth;
    obj->altitude = Clamp32((int64_t)obj->altitude + depth);
    obj->heightAboveGround = Clamp32((int64_t)obj->heightAboveGround + depth);
    obj->worldAltitude = obj->altitude >> 8;
    AttitudeStore(obj, obj->pitch + std::clamp(pitch, -limit, limit), obj->heading,
                  obj->roll + std::clamp(roll, -limit, limit));
    g_dynamicsOps.ObjectEffectPointsStep(obj, 1);
    return plane == 0;
}

// ---- Composition, stall and the gimbal guard --------------------------------------------------

// Near the vertical a composition can flip heading and roll by half a turn each; the first
// such flip is refused and the increment pushed on, so the next frame passes the vertical.
static void GimbalGuard(MOBJ *obj, int32_t pitch, int32_t heading, int32_t roll)
{
    if (pitch > GIMBAL_PITCH_LOW && pitch < GIMBAL_PITCH_HIGH) {
        const int32_t dh = std::abs(FoldAngle(heading - obj->heading));
        const int32_t dr = std::abs(FoldAngle(roll - obj->roll));
        const auto fromHalfTurn = [](int32_t d) { return std::abs(kAngleHalfTurn - d); };
        const bool flip = dh > GIMBAL_JUMP && dr > GIMBAL_JUMP &&
                          std::abs(fromHalfTurn(dh) - fromHalfTurn(dr)) < GIMBAL_MATCH;
        if (flip && !Has(obj->Flags7, FLAGS7_LARGE_ATTITUDE_ERROR)) {
            obj->Flags7 |= FLAGS7_LARGE_ATTITUDE_ERROR;
            const int64_t nudge = SimConst(SC_GIMBAL_NUDGE);
            int16_t *increment = obj->pitchCommand != 0 ? &obj->pitchRate : &obj->yawRate;
            *increment = Clamp16(*increment + Sign(*increment) * nudge);
            return;
        }
    }
    obj->Flags7 &= (uint8_t)~FLAGS7_LARGE_ATTITUDE_ERROR;
    AttitudeStore(obj, pitch, heading, roll);
}

// The stall speed: the player's from its angle of attack (with the airspeed along the nose),
// the others' from the nose angle, raised by the bank.
static int64_t StallSpeed(MOBJ *obj, bool player, int64_t *airspeed)
{
    int64_t s;
    if (player) {
        const AngleOfAttack aoa = g_dynamicsOps.ObjectAngleOfAttack(obj);
        // The velocity below the nose plane has a negative up component: that is what stalls.
        s = -(aoa.upComponent / (int64_t{1} << 14));
        *airspeed = *airspeed * aoa.noseComponent / (int64_t{1} << 28);
    } else {
        const int32_t p = WrapAngle(obj->pitch);
        s = p > kAngleHalfTurn ? kAngleQuarterTurn + (kAngleFullTurn - p)
                               : std::max(0, kAngleQuarterTurn - p);
    }
    s = s * CurrentPerformance.p[PERF_STALL_FACTOR] / 256;
    // A bank either way raises it alike.
    s += s * (std::abs((int32_t)obj->bankSine) / 256) / 128;
    return s;
}

enum class StallResult { Guard, Stored };

static StallResult StallStep(MOBJ *obj, int32_t *pitch, int32_t *roll, bool moving)
{
    const bool player = ObjectIsPlayer(obj);
    if (!(player && Has(obj->Flags5, FLAGS5_DAMAGED))) {
        int64_t airspeed = obj->airspeed;
        const int64_t s = StallSpeed(obj, player, &airspeed);
        if (s < airspeed) {
            obj->brakingRate = 0;
            obj->Flags5 &= (uint8_t)~FLAGS5_STALLED;
            return StallResult::Guard;
        }
        if (player && !IsStalled(obj)) g_dynamicsOps.FFBuffetStart();
        obj->Flags5 |= FLAGS5_STALLED;
        const int64_t away = FrameScaled(obj->brakingRate);
        *roll = WrapAngle(FoldAngle(*roll) >= 0 ? *roll + away : *roll - away);
        if (moving && s / 2 < airspeed) return StallResult::Guard;
    }
    obj->pitchRate = 0;
    obj->brakingRate =
        Clamp16(ApproachByFrameTime(obj->brakingRate, STALL_DROP_TARGET, STALL_DROP_RATE));
    *pitch = WrapAngle(*pitch + FrameScaled(obj->brakingRate));
    if (*pitch > STALL_DIVE_FROM && *pitch < kAngleHalfTurn) *pitch -= STALL_DIVE_LOSS;
    return StallResult::Stored;
}

static bool StallApplies(const MOBJ *obj)
{
    if (!FlightRunning() || Paused() || ObjectCategoryOf(obj) != OBJCAT_AIRCRAFT) return false;
    if (ObjectOnGround(obj) || EditorSlewMode) return false;
    if (obj->velocity[0] == 0 && obj->velocity[1] == 0 && obj->velocity[2] == 0) return false;
    return !ObjectIsPlayer(obj) || SimSwitches.stall;
}

// Steps 5 to 8 of the translate step: compose, the pitch-levelling state, the stall, the guard.
static void ComposeAndStore(MOBJ *obj, int32_t dp, int32_t dy, int32_t dr)
{
    Mat16 m;
    std::memcpy(&m, obj->orientation16, sizeof m);
    const ComposedAttitude c = AttitudeComposeFixed(dp, dy, dr, &m);
    obj->Flags2 &= (uint8_t)~FLAGS2_WING_LEVEL;
    int32_t pitch = c.pitch, roll = c.roll;
    if (obj->aiState == AI_STATE_PITCH_LEVEL) {
        const int32_t folded = FoldAngle(pitch);
        const int32_t step = std::min<int32_t>(std::abs(folded), STATE14_PITCH_STEP);
        AttitudeStore(obj, folded - (folded > 0 ? step : -step), c.heading, roll);
        return;
    }
    if (StallApplies(obj)) {
        const bool moving = dp != 0 || dy != 0 || dr != 0;
        if (StallStep(obj, &pitch, &roll, moving) == StallResult::Stored) {
            AttitudeStore(obj, pitch, c.heading, roll);
            return;
        }
    }
    GimbalGuard(obj, pitch, c.heading, roll);
}

// ---- The translate step ---------------------------------------------------------------------

// A gear barely in the ground, or the catapult, holds the touchdown back (unless at rest).
static void TouchdownTest(MOBJ *obj, int contact)
{
    const bool atRest = obj->contactWord > 0 && obj->speed == 0;
    const bool held = !atRest && contact > 0 &&
                      (s_gearCompression <= GEAR_TOUCH_COMPRESSION || OnCatapult(obj));
    if (!ObjectOnGround(obj) && !held) g_dynamicsOps.ObjectGroundContact(obj);
}

void ObjectTranslateStep(MOBJ *obj, int32_t dp, int32_t dy, int32_t dr)
{
    if (!obj) return;
    const bool player = ObjectIsPlayer(obj), running = FlightRunning();
    if (Paused() || (!player && !SimSwitches.aiMotion)) {
        ComposeAndStore(obj, 0, 0, 0);
        return;
    }
    const int category = ObjectCategoryOf(obj);
    if (!Has(obj->Flags10, FLAGS10_CONTACTS_REBUILT)) {
        g_simWorldOps.SetupContactPoints(obj);
        obj->Flags10 |= FLAGS10_CONTACTS_REBUILT;
    }
    s_attitudeChanged = 1;
    s_gearCompression = 0;
    int contact = 0;
    if (running && obj->heightAboveGround > CONTACT_QUERY_HEIGHT) obj->hullContactCount = 0;
    else contact = ObjectStepGroundContact(obj);

    if (contact > 0 || category == OBJCAT_GROUND) {
        if (obj->heightAboveGround <= CONTACT_QUERY_HEIGHT && ContactPlaneStep(obj)) {
            TouchdownTest(obj, contact);
            ComposeAndStore(obj, dp, dy, dr);
            return;
        }
    }
    if (!running) {
        ComposeAndStore(obj, dp, dy, dr);
        return;
    }

    // Lift-off logic.
    bool touchdown = false;
    if (OnCatapult(obj)) {
        contact = 0;
        touchdown = Has(obj->Flags3, FLAGS3_HOOK_ENGAGED);
    }
    const bool onDeck = Has(obj->Flags7, FLAGS7_DECK_RIDING) ||
                        (obj->contactWord <= 0 && Has(obj->Flags4, FLAGS4_DECK_CONTACT));
    if (!touchdown && onDeck && s_gearCompression < DECK_GEAR_COMPRESSION) touchdown = true;
    if (!touchdown) {
        if (ObjectOnGround(obj) && !Has(obj->Flags4, FLAGS4_CONTACTS_FILLED))
            g_dynamicsOps.ObjectLiftOff(obj);
        if (player && (WorldStepCounter & 7) == 0 && !IsStalled(obj) && (obj->lifetime & 1) == 0)
            g_dynamicsOps.FFBuffetStop();
        const bool missile = category == OBJCAT_MISSILE || category == OBJCAT_CRUISE_MISSILE;
        touchdown = missile && obj->heightAboveGround <= 0 && obj->contactWord > 0;
    }
    if (touchdown) {
        TouchdownTest(obj, contact);
    } else if (category == OBJCAT_AIRCRAFT && !ObjectIsRemote(obj) &&
               (!player || SimSwitches.turnCoordination)) {
        const TurnIncrements turn = TurnCoordinationStep(obj, obj->roll);
        dp += turn.pitch;
        dy += turn.heading;
    }
    ComposeAndStore(obj, dp, dy, dr);
}

void ObjectTranslateStepQuiet(MOBJ *obj, int32_t dp, int32_t dy, int32_t dr)
{
    const uint8_t quiet = OrientationInverseSkip;
    OrientationInverseSkip = 1;
    ObjectTranslateStep(obj, dp, dy, dr);
    OrientationInverseSkip = quiet;
}

// ---- The attitude paths ---------------------------------------------------------------------

// A remote copy's increments close a quarter of the gap to the reported attitude a frame.
static void RemoteIncrements(MOBJ *obj)
{
    const int16_t attitude[3] = {obj->pitch, obj->heading, obj->roll};
    int16_t *increments[3] = {&obj->pitchRate, &obj->yawRate, &obj->rollRate};
    for (int i = 0; i < 3; i++) {
        const int32_t gap = FoldAngle(obj->netAttitude[i] - attitude[i]);
        *increments[i] = Clamp16(ApproachByFrameTime(0, gap, REMOTE_APPROACH_RATE));
    }
    const int32_t reportedRoll = WrapAngle(obj->netAttitude[2]);
    if (SimSwitches.invertedCorrection && reportedRoll > kAngleQuarterTurn &&
        reportedRoll < kAngleFullTurn - kAngleQuarterTurn) {
        obj->pitchRate = Clamp16(-(int32_t)obj->pitchRate);
        obj->yawRate = Clamp16(-(int32_t)obj->yawRate);
    }
}

static void RemoteStep(MOBJ *obj)
{
    RemoteIncrements(obj);
    if (obj->heightAboveGround < 0 || ObjectOnGround(obj)) {
        ObjectTranslateStep(obj, obj->pitchRate, obj->yawRate, obj->rollRate);
        return;
    }
    AttitudeStore(obj, obj->pitch + obj->pitchRate, obj->heading + obj->yawRate,
                  obj->roll + obj->rollRate);
}

// Missiles, guided bombs and simple objects: the increments from the commands, scaled while the
// motor burns, the roll levelled for missiles and guided bombs, then smoothed.
static void SmoothAndTranslate(MOBJ *obj, int64_t dp, int64_t dy, int64_t dr)
{
    const int64_t increments[3] = {dp, dy, dr};
    int16_t *stored[3] = {&obj->pitchRate, &obj->yawRate, &obj->rollRate};
    for (int i = 0; i < 3; i++) {
        const int64_t scaled = FrameScaled(increments[i]);
        *stored[i] = Clamp16((scaled + (*stored[i] + scaled) / 2) / 2);
    }
    ObjectTranslateStep(obj, obj->pitchRate, obj->yawRate, obj->rollRate);
}

static void GuidedPath(MOBJ *obj)
{
    int64_t inc[3] = {obj->pitchCommand, obj->yawCommand, obj->rollCommand};
    const int32_t timer = obj->brakingRate;
    if (timer > 0) {
        int64_t scale = 256;  // / 256
        const MOBJ *player = SimObjectSlot(0);
        if ((uint16_t)obj->type == 1 && obj->target == TargetOfSlot(0) && player &&
            Has(player->Flags6, FLAGS6_ECM))
            scale = 128;
        if (SimSwitches.evasion && Has(obj->Flags5, FLAGS5_DAMAGED | FLAGS5_AT_REST)) scale = 48;
        const int64_t burnt = MOTOR_TIMER_FULL - std::min<int32_t>(timer, MOTOR_TIMER_FULL);
        for (int64_t &i : inc) i = i * scale / 256 * burnt / MOTOR_TIMER_FULL;
    }
    const int category = ObjectCategoryOf(obj);
    if (category == OBJCAT_MISSILE || category == OBJCAT_GUIDED_BOMB) {
        const int32_t folded = FoldAngle(obj->roll);
        if (std::abs(folded) > DIRECT_LEVEL_BAND) {
            const int32_t rate = SimConst(SC_LEVEL_RATE_FAST);
            inc[2] = obj->roll > kAngleHalfTurn ? -rate : rate;
        } else {
            inc[2] = FineLevelling(folded);
        }
    }
    SmoothAndTranslate(obj, inc[0], inc[1], inc[2]);
}

static void CategoryDispatch(MOBJ *obj)
{
    const int category = ObjectCategoryOf(obj);
    if (category != OBJCAT_AIRCRAFT && category != OBJCAT_HELICOPTER && category != OBJCAT_GROUND) {
        GuidedPath(obj);
        return;
    }
    if (FlightRunning() && !ObjectIsRemote(obj)) AttitudeRateStep(obj);
    ObjectTranslateStep(obj, obj->pitchRate, obj->yawRate, obj->rollRate);
}

// Wing levelling of an aircraft in the air: a fixed rate by airspeed toward level, the fine rule
// near level; a small pitch command is dropped near the target.
static void WingLevel(MOBJ *obj)
{
    if (ObjectOnGround(obj)) return;
    const int32_t folded = FoldAngle(obj->roll);
    int32_t command;
    if (std::abs(folded) < WING_LEVEL_FINE_BAND) {
        command = FineLevelling(folded);
    } else {
        command = LevellingRate(obj->airspeed);
        if (obj->roll > kAngleHalfTurn) command = -command;
    }
    if (IsLarge(obj)) command /= 16;
    obj->rollCommand = Clamp16(command);
    const bool smallPitch = std::abs(obj->pitchCommand) <= PITCH_HOLD_BAND;
    if (smallPitch && obj->targetDistance <= PITCH_HOLD_TARGET && !SimSwitches.pitchHold)
        obj->pitchCommand = 0;
    if ((obj->aiControlBits & 0x06) == 0x06) obj->Flags2 |= FLAGS2_WING_LEVEL;
}

// Levelling is asked for by the pilot's control bits: in vertical mode (bit 3) a small vertical
// error passed over or the target ahead vertically (2 or 6) with the target ahead or fine (5 or
// 7); otherwise a small lateral error, the target ahead or fine (1, 5 or 7) with bit 6.
static bool ControlBitsAskLevelling(uint8_t bits)
{
    if (bits & 0x08) return (bits & 0x44) && (bits & 0xA0);
    return (bits & 0xA2) && (bits & 0x40);
}

enum class LevelChoice { Dispatch, Direct };

static LevelChoice AiLevelling(MOBJ *obj)
{
    // Objects nothing pilots get no pitch or roll command of their own.
    const bool aiFlown = Has(obj->Flags0, FLAGS0_AI_PILOTED);
    if (!aiFlown) obj->pitchCommand = obj->rollCommand = 0;
    if (Has(obj->Flags5, FLAGS5_DAMAGED)) return LevelChoice::Dispatch;
    const int category = ObjectCategoryOf(obj);
    const ObjectStepScratch *pilot = PilotRequests(obj);
    const bool firstMode = pilot && pilot->aiFirstMode;
    const bool levelWings = firstMode ? std::abs(FoldAngle(obj->roll)) > FIRST_MODE_BANK
                                      : obj->aiState == AI_STATE_RECOVER ||
                                            obj->aiState == AI_STATE_PITCH_LEVEL;
    if (category == OBJCAT_AIRCRAFT && levelWings) {
        WingLevel(obj);
        return LevelChoice::Dispatch;
    }
    // The AI-flown bit of the fourth flag byte, not the pilot's bit: an AI-piloted aircraft
    // (and the player under the autopilot) rolls out of its turns by the control bits below;
    // the steering law itself never commands a roll back to level.
    if (Has(obj->Flags3, FLAGS3_AI_FLOWN)) return LevelChoice::Dispatch;
    if (SimSwitches.steeringLimit && category != OBJCAT_MISSILE &&
        category != OBJCAT_CRUISE_MISSILE && category != OBJCAT_GUIDED_BOMB) {
        g_dynamicsOps.SteeringLimitStep(obj);
        return LevelChoice::Dispatch;
    }
    if (!ControlBitsAskLevelling(obj->aiControlBits) || category == OBJCAT_MISSILE)
        return LevelChoice::Dispatch;
    if (category != OBJCAT_AIRCRAFT) return LevelChoice::Direct;
    if (obj->aiState == 0 || obj->aiState == 1) {
        obj->savedAiState = obj->aiState;
        obj->aiState = AI_STATE_RECOVER;
        obj->lifetime = SimConst(SC_LEVEL_STATE_TIMER);
    } else if (obj->aiState == 2 || obj->aiState == 3) {
        WingLevel(obj);
    }
    return LevelChoice::Dispatch;
}

static void DirectLevelling(MOBJ *obj)
{
    const int32_t folded = FoldAngle(obj->roll);
    int32_t roll = 0;
    if (std::abs(folded) > DIRECT_LEVEL_BAND)
        roll = obj->roll < kAngleHalfTurn ? -DIRECT_LEVEL_STEP : DIRECT_LEVEL_STEP;
    SmoothAndTranslate(obj, 0, 0, roll);
}

// Steps 2 to 6: the scripted attitude, the player, the AI's levelling, the dispatch.
static void AttitudePaths(MOBJ *obj)
{
    const ObjectStepScratch *pilot = PilotRequests(obj);
    if (pilot && pilot->directAttitude) {
        if (!SimSwitches.scriptedAttitude) {
            CategoryDispatch(obj);
            return;
        }
        const int16_t attitude[3] = {obj->pitch, obj->heading, obj->roll};
        int16_t *increments[3] = {&obj->pitchRate, &obj->yawRate, &obj->rollRate};
        for (int i = 0; i < 3; i++)
            *increments[i] = Clamp16(ApproachByFrameTime(
                0, FoldAngle(pilot->scriptedAttitude[i] - attitude[i]), SCRIPTED_APPROACH_RATE));
        ComposeAndStore(obj, obj->pitchRate, obj->yawRate, obj->rollRate);
        return;
    }
    if (ObjectIsPlayer(obj) && !Has(obj->Flags2, FLAGS2_AUTOPILOT)) {
        if (Paused()) ComposeAndStore(obj, 0, 0, 0);
        else CategoryDispatch(obj);
        return;
    }
    if (AiLevelling(obj) == LevelChoice::Direct) DirectLevelling(obj);
    else CategoryDispatch(obj);
}

// What the peers of a network-owned object see: its copy composed from the attitude at last
// send toward the reported attitude, as a remote copy is; a drift of 5 degrees sends it now.
static void NetworkPrediction(MOBJ *obj)
{
    const int slot = ObjectSlotOf(obj);
    if (slot < 0 || slot >= OBJECT_TABLE_SLOTS) {
        DebugTrap();
        return;
    }
    MOBJ &copy = s_predictionScratch;
    copy = *obj;
    Mat16 &sent = NetSentOrientations[slot];
    static const Mat16 kEmpty = {};
    if (std::memcmp(&sent, &kEmpty, sizeof sent) == 0)
        MatrixFromAnglesFixed(obj->sentAttitude[0], obj->sentAttitude[1], obj->sentAttitude[2],
                              &sent);
    std::memcpy(copy.orientation16, &sent, sizeof sent);
    copy.Flags8 = (uint8_t)((copy.Flags8 | FLAGS8_REMOTE) & ~FLAGS8_REPORTED_HERE);
    copy.pitch = copy.sentAttitude[0];
    copy.heading = copy.sentAttitude[1];
    copy.roll = copy.sentAttitude[2];
    RemoteIncrements(&copy);
    const ComposedAttitude c =
        AttitudeComposeFixed(copy.pitchRate, copy.yawRate, copy.rollRate, &sent);
    copy.pitch = (int16_t)WrapAngle(c.pitch);
    copy.heading = (int16_t)WrapAngle(c.heading);
    copy.roll = (int16_t)WrapAngle(c.roll);
    const uint8_t quiet = OrientationInverseSkip;
    OrientationInverseSkip = 1;
    ObjectSetOrientation(&copy, copy.pitch, copy.heading, copy.roll);
    OrientationInverseSkip = quiet;
    std::memcpy(&sent, copy.orientation16, sizeof sent);
    const int16_t real[3] = {obj->pitch, obj->heading, obj->roll};
    const int16_t predicted[3] = {copy.pitch, copy.heading, copy.roll};
    int32_t drift = 0;
    for (int i = 0; i < 3; i++) {
        obj->sentAttitude[i] = predicted[i];
        drift = std::max(drift, std::abs(FoldAngle(real[i] - predicted[i])));
    }
    if (drift >= SEND_NOW_DRIFT) obj->Flags9 |= FLAGS9_FIRED_ON_COMMAND;  // the send-now flag
}

void FlightDynamicsStep(MOBJ *obj)
{
    if (!obj) return;
    const bool remote = ObjectIsRemote(obj), owned = ObjectIsNetOwned(obj);
    if (remote || owned)
        for (int i = 0; i < 3; i++)
            obj->netAttitude[i] = (int16_t)WrapAngle(obj->netAttitude[i] + obj->netRates[i]);
    if (remote) {
        RemoteStep(obj);
        return;
    }
    AttitudePaths(obj);
    if (owned) NetworkPrediction(obj);
}

// ---- The motion step ------------------------------------------------------------------------

// Ballistic objects: the roll back to level, the nose along the path (an ejection piece or a
// pilot hangs below its path, turned a quarter up from it).
static void BallisticStep(MOBJ *obj, bool hanging)
{
    int32_t pitch = obj->pitch, heading = obj->heading, roll = WrapAngle(obj->roll);
    if (!Paused()) {
        if (roll <= kAngleHalfTurn) roll = std::max(roll - BALLISTIC_ROLL_DECAY, 0);
        else roll = roll + BALLISTIC_ROLL_DECAY >= kAngleFullTurn ? 0 : roll + BALLISTIC_ROLL_DECAY;
        const int32_t vx = obj->velocity[0] / 256, vz = obj->velocity[2] / 256;
        int32_t vy = obj->velocity[1] / 256;
        if (hanging && vy >= 0) vy = -1;
        DirectionToAngles(vx, vy, vz);
        int32_t pathPitch = WrapAngle(DirectionPitch), pathHeading = WrapAngle(DirectionHeading);
        // Without a horizontal part the path has no heading, without any motion no pitch.
        if (vx == 0 && vz == 0) {
            pathHeading = heading;
            if (vy == 0) pathPitch = pitch;
        }
        if (hanging)
            pathPitch = WrapAngle(pathPitch <= kAngleHalfTurn ? pathPitch - kAngleQuarterTurn
                                                              : pathPitch + kAngleQuarterTurn);
        pitch = ApproachAngleByFrameTime((int16_t)pitch, (int16_t)pathPitch, BALLISTIC_MAX_STEP,
                                         BALLISTIC_GAIN);
        heading = ApproachAngleByFrameTime((int16_t)heading, (int16_t)pathHeading,
                                           BALLISTIC_MAX_STEP, BALLISTIC_GAIN);
    }
    AttitudeStore(obj, pitch, heading, roll);
}

void ObjectMotionStep(MOBJ *obj)
{
    if (!obj) return;
    s_attitudeChanged = 0;
    const int category = ObjectCategoryOf(obj);
    const uint16_t type = (uint16_t)obj->type;
    const bool hanging = category == OBJCAT_EJECTION || category == OBJCAT_PILOT;
    const bool pilotOnItsOwn = type >= 0xA01 && type <= 0xA04;
    const bool ballistic = (hanging || category == OBJCAT_BOMB) && !pilotOnItsOwn;
    if (ballistic) BallisticStep(obj, hanging);
    else FlightDynamicsStep(obj);
}
