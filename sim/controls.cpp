// Aircraft performance tables and the player's controls: the seven type groups' performance
// records, the performance load with its load term, damage halving and the player's sink
// gains and throttle response by altitude; the player's stick, rudder, throttle and keys;
// the engine's throttle step, the speed terms, the velocity and the AI's speed schedule.
#include "sim/controls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cockpit/keycommand.h"
#include "cockpit/overlays.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/think.h"
#include "sound/shakejolt.h"

// ---- The tables -------------------------------------------------------------------------------

namespace {
// The words in which the groups differ; every other word is the same for all seven.
struct GroupColumn {
    int32_t thrust[6];      // P17..P22
    int32_t referenceAltitude;
    int32_t pitchLimits[2]; // P24, P25
    int32_t yawLimit;       // P28 (P29 its negative)
    int32_t rollLimit;      // P30 (P31 its negative)
    int32_t rudderFade;     // P34
    int32_t ceiling;        // P35
    int32_t stallFactor;    // P36
    int32_t aiSinkGain, aiLowSpeedSinkGain, playerSinkGain;  // P38..P40
    int32_t p42;
};

constexpr PerformanceRecord MakeRecord(const GroupColumn &c)
{
    PerformanceRecord r{};
    int32_t *p = r.p;
    p[0] = 4080;
    const int32_t speedWords[6] = {72, 2700, 7500, 8100, 4320, 1140};
    for (int i = 0; i < 6; i++) p[1 + i] = speedWords[i];
    p[7] = 1200;
    p[8] = 60;
    p[9] = 0;
    p[10] = 600;
    p[11] = 864;
    p[12] = 600;
    p[13] = 150;
    p[14] = 40;
    p[15] = 640;
    p[16] = 256;
    for (int i = 0; i < 6; i++) p[17 + i] = c.thrust[i];
    p[23] = c.referenceAltitude;
    p[24] = c.pitchLimits[0];
    p[25] = c.pitchLimits[1];
    p[26] = -700;
    p[27] = -900;
    p[28] = c.yawLimit;
    p[29] = -c.yawLimit;
    p[30] = c.rollLimit;
    p[31] = -c.rollLimit;
    p[32] = 2000;
    p[33] = 2202;
    p[34] = c.rudderFade;
    p[35] = c.ceiling;
    p[36] = c.stallFactor;
    p[37] = 3072;
    p[38] = c.aiSinkGain;
    p[39] = c.aiLowSpeedSinkGain;
    p[40] = c.playerSinkGain;
    p[41] = 80;
    p[42] = c.p42;
    return r;
}

// The ceilings: 55,000, 57,000 and 59,000 feet; the reference altitudes about 12,840 feet (the
// helicopters) and 43,700 feet.
constexpr int32_t CEILING_55 = 10106000, CEILING_57 = 10474000, CEILING_59 = 10841000;
constexpr int32_t REFERENCE_LOW = 2359296, REFERENCE_HIGH = 8035072;
constexpr GroupColumn kJetColumn = {{164, 768, 136, 288, 128, 280}, REFERENCE_HIGH, {800, -960},
                                    256, 4320, 3853, CEILING_59, 18, 12, 12, 20, 27840};
constexpr GroupColumn WithRoll(GroupColumn c, int32_t roll, int32_t ceiling, int32_t stall,
                               int32_t playerSink, int32_t p42)
{
    c.rollLimit = roll;
    c.ceiling = ceiling;
    c.stallFactor = stall;
    c.playerSinkGain = playerSink;
    c.p42 = p42;
    return c;
}
constexpr GroupColumn WithFade(GroupColumn c, int32_t fade)
{
    c.rudderFade = fade;
    return c;
}
}  // namespace

const PerformanceRecord PerformanceTables[PERF_GROUPS] = {
    MakeRecord(WithRoll(kJetColumn, 3000, CEILING_55, 23, 48, 28080)),   // 0x200
    MakeRecord({{192, 256, 192, 256, 192, 256}, REFERENCE_LOW, {480, -480}, 192, 1408, 2752,
                CEILING_55, 23, 16, 80, 16, 28080}),                      // category 3
    MakeRecord(WithRoll(kJetColumn, 4000, CEILING_55, 23, 36, 28080)),   // the default group
    MakeRecord({{208, 640, 176, 488, 160, 192}, REFERENCE_HIGH, {800, -960}, 256, 4320, 3853,
                CEILING_57, 20, 12, 12, 30, 27840}),                      // 0x203
    MakeRecord(kJetColumn),                                               // 0x210
    MakeRecord(kJetColumn),                                               // 0x208
    MakeRecord(WithFade(kJetColumn, 2752)),                               // 0x209
};

PerformanceGroup PerformanceGroupOf(uint32_t type)
{
    const uint32_t t = type & 0xFFFF, category = (t >> 8) & 0xFF;
    if (t == 0x200) return PERF_GROUP_200;
    if (category == 3) return PERF_GROUP_CAT3;
    if (category == 1 || t == 0x202) return PERF_GROUP_DEFAULT;
    switch (t) {
    case 0x203: return PERF_GROUP_203;
    case 0x210: return PERF_GROUP_210;
    case 0x208: return PERF_GROUP_208;
    case 0x209: return PERF_GROUP_209;
    default: return PERF_GROUP_DEFAULT;
    }
}

PerformanceRecord CurrentPerformance = PerformanceTables[PERF_GROUP_DEFAULT];
int32_t CurrentLoadTerm;
uint8_t CurrentControlRateRow = FRAME_ROW_CONTROL_RATES;
PlayerPerformanceRec PlayerPerformance;

int16_t ControlRate(int word)
{
    return SimConst(SimConstFrameWord{CurrentControlRateRow, (uint8_t)(word & 15)});
}

// ---- Helpers ----------------------------------------------------------------------------------

static bool Has(uint8_t flags, uint8_t bits) { return (flags & bits) != 0; }

static int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One step of `value` toward 0 by `step`, never past it.
static int32_t TowardZero(int32_t value, int32_t step)
{
    if (value > 0) return std::max(value - step, 0);
    if (value < 0) return std::min(value + step, 0);
    return 0;
}

// A part group is fully out when its target state is extended and it has settled there.
static bool PartFullyOut(const MOBJ *obj, int part)
{
    const uint8_t both = PART_STATE_DOWN | PART_STATE_SETTLED;
    return (obj->parts[part].state & both) == both;
}

// Pitch folded to -14400..14399, positive nose down.
static int32_t FoldedAngle(int32_t a)
{
    a %= 28800;
    if (a < 0) a += 28800;
    return a >= 14400 ? a - 28800 : a;
}

// ---- Performance load -------------------------------------------------------------------------

// The load term: up to 64 for the stores and fuel, up to 76 for the lack of airspeed.
static int32_t LoadTerm(const MOBJ *obj, const int32_t *p)
{
    const int64_t cap = std::max<int32_t>(p[PERF_LOAD_CAP], 1);
    const int64_t reference = std::max<int32_t>(p[PERF_LOAD_SPEED], 1);
    const int64_t weight = Clamp64((int64_t)obj->storesWeight + obj->fuel / 4096, 0, cap);
    const int64_t a = weight * 256 / cap * 64 / 256;
    const int64_t slow = Clamp64(reference - obj->airspeed, 0, reference);
    const int64_t b = slow * 256 / reference * 76 / 256;
    return (int32_t)(a + b);
}

// The value of a throttle-response word at altitude h: from its sea-level value at 0 to its
// value at the reference altitude, and on toward its high value at twice the reference.
static int64_t ResponseByAltitude(int64_t h, int64_t atReference, int64_t atHigh, int64_t atSea,
                                  int64_t reference)
{
    if (reference <= 0) return atReference;
    if (h >= reference) return atReference + (atHigh - atReference) * std::min(h - reference, reference) / reference;
    return atSea + (atReference - atSea) * std::max<int64_t>(h, 0) / reference;
}

// The player's throttle response: the altitude value weighted by the pitch (the cosine with
// the nose down, its cube with the nose up, at least a quarter) against the sea-level value.
static void PlayerThrottleResponse(const MOBJ *obj, int32_t *p)
{
    const FixedSinCos sc = SinCosFixed(obj->pitch);
    const int64_t c = Clamp64(sc.cosine, 0, 0x4000);
    int64_t weight = c;
    if (sc.sine <= 0) weight = std::max<int64_t>(c * c / 0x4000 * c / 0x4000, 0x1000);
    const int64_t h = obj->altitude, reference = p[PERF_REFERENCE_ALTITUDE];
    const int words[2][3] = {{PERF_THRUST, PERF_THRUST_HIGH, PERF_THRUST_SEA},
                             {PERF_THRUST_AB, PERF_THRUST_AB_HIGH, PERF_THRUST_AB_SEA}};
    int32_t result[2];
    for (int i = 0; i < 2; i++) {
        const int64_t sea = p[words[i][2]];
        const int64_t atAltitude = ResponseByAltitude(h, p[words[i][0]], p[words[i][1]], sea, reference);
        result[i] = (int32_t)((weight * atAltitude + (0x4000 - weight) * sea) / 0x4000);
        p[words[i][0]] = result[i];
    }
    PlayerPerformance.throttleResponse = result[0];
    PlayerPerformance.throttleResponseAb = result[1];
}

void ObjectPerformanceLoad(MOBJ *obj)
{
    if (!obj) return;
    const uint32_t type = obj->type & 0xFFFF;
    const bool rates29 = type == 0x208 || type == 0x209 || type == 0x210;
    CurrentControlRateRow = rates29 ? FRAME_ROW_CONTROL_RATES_29 : FRAME_ROW_CONTROL_RATES;
    CurrentPerformance = PerformanceTables[PerformanceGroupOf(type)];
    int32_t *p = CurrentPerformance.p;
    CurrentLoadTerm = LoadTerm(obj, p);

    const uint16_t damage = obj->damageWord;
    if (damage & 0x20) p[PERF_PITCH_UP_LIMIT] /= 2, p[PERF_PITCH_DOWN_LIMIT] /= 2;
    if (damage & 0x10) p[PERF_YAW_LIMIT] /= 2, p[PERF_YAW_LIMIT_NEG] /= 2;
    if (damage & 0x04) p[PERF_ROLL_LIMIT] /= 2, p[PERF_ROLL_LIMIT_NEG] /= 2;
    if (damage & 0x08) p[PERF_ROLL_LIMIT] /= 2, p[PERF_ROLL_LIMIT_NEG] /= 2;
    if (!ObjectIsPlayer(obj)) return;

    PlayerPerformance.loadTerm = CurrentLoadTerm;
    const int32_t flaps = PartFullyOut(obj, PART_GROUP_B_FIRST) ? 14 : 0;
    PlayerPerformance.sinkGain = p[PERF_PLAYER_SINK_GAIN] - flaps;
    PlayerPerformance.lowSpeedSinkGain = p[PERF_PLAYER_LOW_SPEED_SINK_GAIN] - flaps;
    if (SimSwitches.altitudePerformance) {
        PlayerThrottleResponse(obj, p);
    } else {
        PlayerPerformance.throttleResponse = p[PERF_THRUST];
        PlayerPerformance.throttleResponseAb = p[PERF_THRUST_AB];
    }
}

// ---- The player's controls ----------------------------------------------------------------------

// The key bits of the control request byte.
enum : uint8_t {
    KEY_ROLL_RIGHT = 0x04, KEY_ROLL_LEFT = 0x08, KEY_NOSE_DOWN = 0x10, KEY_NOSE_UP = 0x20,
    KEY_YAW_LEFT = 0x40, KEY_YAW_RIGHT = 0x80,
    KEY_PITCH = KEY_NOSE_DOWN | KEY_NOSE_UP, KEY_ROLL = KEY_ROLL_RIGHT | KEY_ROLL_LEFT,
    KEY_YAW = KEY_YAW_LEFT | KEY_YAW_RIGHT,
};
// The calibration pages whose live markers the paused screen keeps running: the stick test
// and the throttle page. While one is up the stick must not fly the aircraft.
enum : int8_t { CALIBRATION_PAGE_STICK = 0x33, CALIBRATION_PAGE_THROTTLE = 0x38 };
// The throttle command's range in percent.
enum : int32_t { THROTTLE_MIN = -16, THROTTLE_DETENT = 100, THROTTLE_MAX = 120 };

int32_t ThrottleCommandFromInput(int32_t raw)
{
    if (raw < 0) return raw;
    const int32_t t = std::min(raw, (int32_t)THROTTLE_MAX);
    if (t <= THROTTLE_DETENT) return t * 1600 / 100 / 16;
    return THROTTLE_DETENT + (t - THROTTLE_DETENT) * 320 / 20 / 16;
}

// Reverse thrust is allowed with the switch on, or rolling on the ground off the catapult,
// not riding the deck and not falling.
static bool ReverseAllowed(const MOBJ *obj)
{
    if (SimSwitches.reverseThrust) return true;
    return ObjectOnGround(obj) && !Has(obj->Flags4, FLAGS4_CATAPULT_HOLD) &&
           !Has(obj->Flags7, FLAGS7_DECK_RIDING) && !Has(obj->Flags1, FLAGS1_FALLING);
}

static void PlayerThrottle(MOBJ *player)
{
    if (!Has(JoyControllerFlags, JOY_FLAG_THROTTLE)) return;
    if (Has(player->Flags8, FLAGS8_ABOVE_CEILING)) {
        CompressorStallLatch = 1;
        return;
    }
    int32_t t = ThrottleCommandFromInput(JoyControls.throttle);
    if (t < 0 && !ReverseAllowed(player)) t = 0;
    t = (int32_t)Clamp64(t, THROTTLE_MIN, THROTTLE_MAX);
    player->throttleCommand = (int16_t)(t * 256);
}

// The stick flies the aircraft in game modes 4 and 10, or with the stick option on and no key
// of the axis held, unless the pod takes it.
static bool StickFlies(uint8_t request, uint8_t axisKeys)
{
    const bool mode = FlightKind == 4 || FlightKind == 10;
    const bool option = Has(JoyControllerFlags, JOY_FLAG_STICK) && !Has(request, axisKeys);
    return (mode || option) && !PodOwnsStick();
}

static void PlayerPitch(MOBJ *player, const int32_t *p)
{
    if (PodState.viewRequest == 1 && TargetPodMode == 3) return;  // the keys slew the pod
    const uint8_t request = player->controlRequest;
    const int32_t up = p[PERF_PITCH_UP_LIMIT], down = p[PERF_PITCH_DOWN_LIMIT];
    const int32_t step = ControlRate(CRW_KEY_PITCH);
    int32_t command = player->pitchCommand;
    if (StickFlies(request, KEY_PITCH)) {
        // A centred stick brings the command back as releasing a key does, so a command the
        // keys left behind does not stay on once they are let go.
        const int32_t percent = JoyControls.pitch * 100 / 128;
        if (percent != 0) command = (int32_t)Clamp64(-(percent * up / 100), down, up);
        else command = TowardZero(command, step);
    } else if (Has(request, KEY_NOSE_DOWN)) {
        // The pitch grows as the nose goes down: the nose-down key (Up) drives the command
        // toward the positive limit, the nose-up key (Down) toward the negative one.
        command = std::min(command + step, up);
    } else if (Has(request, KEY_NOSE_UP)) {
        command = std::max(command - step, down);
    } else {
        command = TowardZero(command, step);
    }
    if (Has(player->Flags4, FLAGS4_CATAPULT_HOLD) && player->commandedSpeed != 0)
        command = (int32_t)Clamp64(command, p[PERF_CATAPULT_PITCH_LOWER], p[PERF_CATAPULT_PITCH_UPPER]);
    player->pitchCommand = (int16_t)command;
}

static void PlayerYaw(MOBJ *player, const int32_t *p)
{
    const int32_t fadeSpeed = std::max<int32_t>(p[PERF_RUDDER_FADE_SPEED], 1);
    const int64_t fade = Clamp64(player->airspeed - fadeSpeed, 0, fadeSpeed) * 256 / fadeSpeed;
    const int32_t high = (int32_t)(p[PERF_YAW_LIMIT] - p[PERF_YAW_LIMIT] * fade / 256);
    const int32_t low = (int32_t)(p[PERF_YAW_LIMIT_NEG] - p[PERF_YAW_LIMIT_NEG] * fade / 256);
    const uint8_t request = player->controlRequest;
    const int32_t step = ControlRate(CRW_KEY_YAW);
    int32_t command = player->yawCommand;
    if (Has(JoyControllerFlags, JOY_FLAG_RUDDER) && !Has(request, KEY_YAW)) {
        const int32_t r = InputEventState.rudder / 16;
        command = std::abs(r) < 8 ? TowardZero(command, step) : -2 * r;
    } else if (Has(request, KEY_YAW_LEFT)) {
        command += step;
    } else if (Has(request, KEY_YAW_RIGHT)) {
        command -= step;
    } else {
        command = TowardZero(command, step);
    }
    player->yawCommand = (int16_t)Clamp64(command, low, high);
}

static void PlayerRoll(MOBJ *player, const int32_t *p)
{
    const uint8_t request = player->controlRequest;
    const int32_t right = p[PERF_ROLL_LIMIT], left = p[PERF_ROLL_LIMIT_NEG];
    const int32_t step = ControlRate(CRW_KEY_ROLL);
    int32_t command = player->rollCommand;
    if (StickFlies(request, KEY_ROLL)) {
        const int32_t percent = JoyControls.roll * 100 / 128;
        command = (int32_t)Clamp64(percent * right / 100, left, right);
    } else if (Has(request, KEY_ROLL_RIGHT)) {
        // Reversing a roll takes twice the step.
        command = std::min(command + (player->rollRate < 0 ? 2 * step : step), right);
    } else if (Has(request, KEY_ROLL_LEFT)) {
        command = std::max(command - (player->rollRate > 0 ? 2 * step : step), left);
    } else {
        command = TowardZero(command, 3 * step);
    }
    player->rollCommand = (int16_t)command;
}

void PlayerControlStep(MOBJ *player)
{
    if (!player) return;
    const int8_t page = g_overlayState.pauseOverlayKind;
    if (SimPaused != 0 && (page == CALIBRATION_PAGE_STICK || page == CALIBRATION_PAGE_THROTTLE)) {
        player->pitchCommand = player->yawCommand = player->rollCommand = 0;
        return;
    }
    if (player->ejectionState != 0) return;
    ObjectPerformanceLoad(player);
    PlayerThrottle(player);
    if (Has(player->Flags2, FLAGS2_AUTOPILOT)) return;
    const int32_t *p = CurrentPerformance.p;
    PlayerPitch(player, p);
    PlayerYaw(player, p);
    PlayerRoll(player, p);
}

// ---- Engine -----------------------------------------------------------------------------------

void ThrottleStep(MOBJ *obj)
{
    if (!obj) return;
    const int32_t command = (int8_t)((uint16_t)obj->throttleCommand >> 8);
    const int32_t before = obj->throttlePosition;
    int32_t position = ApproachByFrameTime(before, command, ObjectStep.directAttitude ? 256 : 16);
    if (position < 0 && !ObjectOnGround(obj) && !SimSwitches.reverseThrust) position = 0;
    position = (int32_t)Clamp64(position, THROTTLE_MIN, THROTTLE_MAX);
    obj->throttlePosition = (int8_t)position;
    if (ObjectIsPlayer(obj) && before <= THROTTLE_DETENT && position > THROTTLE_DETENT) ShakeJolt15(obj);
    const bool afterburner = position > THROTTLE_DETENT;
    obj->afterburnerFlames[0] = obj->afterburnerFlames[1] = afterburner ? 1 : 0;
    if (afterburner) obj->Flags2 |= FLAGS2_AFTERBURNER;
    else obj->Flags2 &= (uint8_t)~FLAGS2_AFTERBURNER;
}

// ---- Speed terms ------------------------------------------------------------------------------

enum : int32_t {
    LOW_SPEED_LIMIT = 2752,      // the pitch term works up to this airspeed
    NOSE_UP_LIMIT = 6000,        // and with the nose at most this far up
    PITCH_TERM_CAP = 3120,
    SINK_SPEED = 1101,           // below it the sink grows with the lack of speed
    MOTOR_SINK_TIMER = 4096,     // a missile's sink starts once its motor timer is down to this
};

// The speed gained or lost with the pitch at low speed, toward which the term moves.
static int32_t PitchTermTarget(const MOBJ *obj)
{
    if (ObjectOnGround(obj)) return 0;
    const int32_t airspeed = std::abs((int32_t)obj->airspeed);
    const int32_t pitch = FoldedAngle(obj->pitch);
    int64_t g = 0;
    if (airspeed <= LOW_SPEED_LIMIT && pitch > -NOSE_UP_LIMIT) g = 65536 / ((airspeed / 1024) * 88 + 336);
    // The term grows with the nose's angle from level: none in level flight, the most in a
    // vertical dive or climb. Taking the angle's sine as it stands would jump from a full gain
    // to a full loss as the nose passes level, so that a slow aircraft gains speed for ever in
    // level flight and loses it all at the least nose-up attitude, and could never climb away.
    const int32_t cosine = std::abs((int32_t)SinCosFixed(obj->pitch).cosine);
    int64_t part = 256 - cosine / 64;
    if (pitch < 0) part = -part;
    int64_t t = g * part / 4;
    if (t < 0) t /= 4;
    else t = std::min<int64_t>(t, PITCH_TERM_CAP);
    if (PartFullyOut(obj, PART_GEAR)) t -= t / 8;
    return (int32_t)t;
}

static void PitchTermStep(MOBJ *obj)
{
    const int32_t t = PitchTermTarget(obj), term = obj->speedFromPitch;
    int32_t next = term;
    if (t > term) {
        next = term + (t - term) / 128;
    } else if (t < term) {
        const int32_t gap = term - t;
        next = std::max(term - std::max(gap / 256, 1), t);
    }
    obj->speedFromPitch = (int16_t)next;
}

static int32_t SinkTarget(const MOBJ *obj)
{
    const bool player = ObjectIsPlayer(obj);
    const int32_t *p = CurrentPerformance.p;
    int64_t a = SinCosFixed(obj->pitch).sine;
    int64_t b = std::abs(SinCosFixed(obj->roll).sine);
    int32_t roll = obj->roll % 28800;
    if (roll < 0) roll += 28800;
    if (roll > 7200 && roll < 21600) {  // inverted
        b = (b + 0x4000) / 2;
        if (player) a += 256;
    }
    b = player ? b * 144 / 256 : b / 4;
    const int64_t gain = player ? PlayerPerformance.sinkGain : p[PERF_AI_SINK_GAIN];
    const int64_t lowGain = player ? PlayerPerformance.lowSpeedSinkGain : p[PERF_AI_LOW_SPEED_SINK_GAIN];
    const int64_t attitude = std::max<int64_t>(std::max(a, b) - p[PERF_SINK_THRESHOLD], 0);
    const int64_t airspeed = obj->airspeed;
    const int64_t slow = std::max<int64_t>((int64_t)SINK_SPEED * SINK_SPEED - airspeed * airspeed, 0);
    int64_t target = attitude * gain / 256 + slow / 256 * lowGain / 256;
    if (ObjectOnGround(obj))
        target = target * (Has(obj->Flags4, FLAGS4_CATAPULT_HOLD) ? 16 : 192) / 256;
    return (int32_t)Clamp64(target, INT16_MIN, INT16_MAX);
}

void SpeedTermsStep(MOBJ *obj)
{
    if (!obj) return;
    const int category = ObjectCategoryOf(obj);
    if (ObjectIsPlayer(obj) && !SimSwitches.stall) {
        obj->brakingRate = obj->sinkRate = obj->speedFromPitch = 0;
        return;
    }
    if (category == OBJCAT_EJECTION || category == OBJCAT_PILOT) {
        obj->sinkRate = obj->speedFromPitch = 0;
        return;
    }
    if (category == OBJCAT_MISSILE) {
        if (obj->brakingRate > MOTOR_SINK_TIMER) return;
        obj->sinkRate = (int16_t)ApproachByFrameTime(obj->sinkRate, 0, 4);
        return;
    }
    PitchTermStep(obj);
    obj->sinkRate = (int16_t)ApproachByFrameTime(obj->sinkRate, SinkTarget(obj), 16);
}

// ---- Velocity ---------------------------------------------------------------------------------

enum : int32_t { MOTOR_TIMER_FULL = 8192, MOTOR_TIMER_COAST = 1024 };

// How fast the velocity follows its aim (1/256 a frame).
static int32_t VelocityRate(const MOBJ *obj, bool set)
{
    if (set) return 256;
    if (ObjectCategoryOf(obj) != OBJCAT_MISSILE) return 32;
    const int64_t timer = obj->brakingRate;
    if (timer <= MOTOR_TIMER_COAST) return 192;
    return (int32_t)(192 - (timer - MOTOR_TIMER_COAST) * 256 / (MOTOR_TIMER_FULL - MOTOR_TIMER_COAST) * 160 / 256);
}

// The sink does not pull the aim down for the player holding the sink-off control, for a
// helicopter while its key timer runs, or for a ship unless three hull points touch.
static bool SinkApplies(const MOBJ *obj)
{
    const int category = ObjectCategoryOf(obj);
    if (ObjectIsPlayer(obj) && KeyFlightRequests.sinkOffHeld) return false;
    if (category == OBJCAT_HELICOPTER && obj->keyTimer != 0) return false;
    if (category == OBJCAT_SHIP && obj->hullContactCount != 3) return false;
    return true;
}

void VelocityStep(MOBJ *obj)
{
    if (!obj || !FlightRunning()) return;
    const bool catapult = Has(obj->Flags4, FLAGS4_CATAPULT_HOLD);
    if (ObjectIsRemote(obj) && !catapult) return;
    const bool falling = Has(obj->Flags1, FLAGS1_FALLING);
    const bool set = falling || ObjectOnGround(obj);
    const int64_t speed = ObjectStep.directAttitude ? ObjectStep.scriptedSpeed : obj->speed;
    const int32_t nose[3] = {obj->orientation[2], obj->orientation[5], obj->orientation[8]};
    int64_t aim[3];
    for (int i = 0; i < 3; i++) aim[i] = (int64_t)nose[i] * speed * 1024 / 0x4000;
    const int32_t k = VelocityRate(obj, set);
    for (int i : {0, 2}) {
        const int32_t target = (int32_t)Clamp64(aim[i], INT32_MIN, INT32_MAX);
        obj->velocity[i] = set ? target : ApproachByFrameTime(obj->velocity[i], target, k);
    }
    if (SinkApplies(obj)) aim[1] -= (int64_t)obj->sinkRate * 256;
    if (!falling && !catapult) {
        const int32_t target = (int32_t)Clamp64(aim[1], INT32_MIN, INT32_MAX);
        obj->velocity[1] = ApproachByFrameTime(obj->velocity[1], target, k);
    }
    if (EditorSlewMode) {
        const int shift = std::min<int>(KeyFlightRequests.slewSpeedShift, 15);
        obj->velocity[1] = SimSwitches.reverseThrust
                               ? (int32_t)Clamp64((int64_t)obj->velocity[1] << shift, INT32_MIN, INT32_MAX)
                               : 0;
    }
}

// ---- The AI's speed schedule ------------------------------------------------------------------

enum : uint32_t {
    AHEAD_MIN_DISTANCE = 0x47,       // an aligned target closer than this is not chased
    ALONGSIDE_DISTANCE = 0x434,      // an unaligned target within this: match its speed
    CLOSE_WINGMAN_RANGE = 0x4A06,    // the close wingman's formation distances
    CLOSE_WINGMAN_IN = 0x1E0, CLOSE_WINGMAN_OUT = 0x4B0,
    REJOIN_KEEP = 0x380,             // a wingman of the player rejoining
    FORMATION_TOO_CLOSE = 0xB37, FORMATION_KEEP = 0x280, JOIN_CRUISE = 0x1D9C,
};
enum : int32_t {
    PASS_MARGIN = 1541,              // over the target's speed, chasing it from behind
    FALL_BACK_STEP = 160, FALL_BACK_SHARE_LIMIT = 240,
    AI_THROTTLE_FLOOR = 30,          // a jet below it still asks for more when slowing
    HEADING_APART_LOW = 5600, HEADING_APART_HIGH = 23200,  // headings more than 70 degrees apart
    MISSION_SPEED_FACTOR = 0x2C0B7,  // knots x this / 32768: airspeed units
};
// cos 0.8125 as 2.14: the target lies ahead within this cone.
constexpr double AHEAD_COSINE = 0.8125;

// The wanted speed and how it is used: compared as it is, with only the first mode's cap, or
// after the mode-4 speed and the floor as well.
enum class SpeedUse { Direct, CapOnly, Full };
struct WantedSpeed {
    int64_t v;
    SpeedUse use;
};

static int64_t MissionCruiseSpeed(const MOBJ *obj)
{
    const uint8_t *rec = ObjectMissionRecord(obj);
    if (!rec) return 0;
    const auto *record = reinterpret_cast<const MissionObjectRecord *>(rec);
    return (int64_t)record->speedKnots * MISSION_SPEED_FACTOR / 32768;
}

// The target lies within the cone ahead of the nose.
static bool TargetAhead(const MOBJ *obj, const MOBJ *target)
{
    const double d[3] = {(double)target->worldX - obj->worldX,
                         (double)target->worldAltitude - obj->worldAltitude,
                         (double)target->worldZ - obj->worldZ};
    const double nose[3] = {(double)obj->orientation[2], (double)obj->orientation[5],
                            (double)obj->orientation[8]};
    const double dot = nose[0] * d[0] + nose[1] * d[1] + nose[2] * d[2];
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    return length > 0 && dot >= AHEAD_COSINE * 0x4000 * length;
}

static int64_t CloseIn(const MOBJ *obj, const MOBJ *target, int64_t u)
{
    int64_t v = u * 3 / 2;
    int32_t apart = (target->heading - obj->heading) % 28800;
    if (apart < 0) apart += 28800;
    if (apart > HEADING_APART_LOW && apart < HEADING_APART_HIGH) v = std::min<int64_t>(v, AiCruiseSpeed(obj));
    return std::min<int64_t>(v, SimConst(SC_AI_SPEED_MAX));
}

static int64_t FallBack(int64_t u)
{
    return u / 8 >= FALL_BACK_SHARE_LIMIT ? u - FALL_BACK_STEP : u - u / 8;
}

// Flying in formation on the target object.
static WantedSpeed FormationSpeed(const MOBJ *obj, const MOBJ *target)
{
    if (ObjectCategoryOf(target) == OBJCAT_SHIP) return {SimConst(SC_AI_SPEED_ON_SHIP), SpeedUse::CapOnly};
    const int64_t u = target->airspeed;
    const uint32_t d = obj->targetDistance;
    enum { KEEP, CLOSE, BACK, CRUISE } how;
    if (SimSwitches.wingmanClose && d < CLOSE_WINGMAN_RANGE) {
        how = d <= CLOSE_WINGMAN_IN ? CLOSE : (d >= CLOSE_WINGMAN_OUT ? BACK : KEEP);
    } else if (!Has(obj->Flags0, FLAGS0_AI_PILOTED) && obj->aiState > 2) {
        how = d <= REJOIN_KEEP ? KEEP : (obj->aiState == 4 ? CLOSE : BACK);
    } else if (d < FORMATION_TOO_CLOSE) {
        how = BACK;
    } else if (!Has(obj->aiSpeedFlags, AI_SPEED_JOIN)) {
        how = d <= FORMATION_KEEP ? KEEP : BACK;
    } else {
        how = d < JOIN_CRUISE ? CRUISE : CLOSE;
    }
    switch (how) {
    case CLOSE: return {CloseIn(obj, target, u), SpeedUse::Full};
    case BACK: return {FallBack(u), SpeedUse::Full};
    case CRUISE: return {AiCruiseSpeed(obj), SpeedUse::Full};
    default: return {u, SpeedUse::Full};
    }
}

// Chasing or meeting the target object.
static WantedSpeed PursuitSpeed(const MOBJ *obj, const MOBJ *target)
{
    const int64_t u = target->airspeed, d = obj->targetDistance;
    const bool aligned = Has(obj->Flags4, FLAGS4_TARGET_NEAR_NOSE | FLAGS4_TARGET_AHEAD);
    int64_t v;
    if (aligned && d >= AHEAD_MIN_DISTANCE && TargetAhead(obj, target))
        v = std::min<int64_t>(d / 4 + u, SimConst(SC_AI_SPEED_MAX));
    else if (aligned)
        v = std::max<int64_t>(u - d / 4, SimConst(SC_AI_SPEED_BEHIND));
    else if (d < ALONGSIDE_DISTANCE)
        v = u;
    else
        v = std::max<int64_t>(MissionCruiseSpeed(obj), u + PASS_MARGIN);
    return {v, SpeedUse::Direct};
}

// The landing approach by world altitude; the lowest band lowers the gear.
static int64_t ApproachSpeed(MOBJ *obj)
{
    const int32_t h = obj->worldAltitude;
    if (h > 0x15E0) return SimConst(SC_AI_APPROACH_1);
    if (h > 0xFA0) return SimConst(SC_AI_APPROACH_2);
    if (h > 0x960) return SimConst(SC_AI_APPROACH_3);
    if (h > 0x4B0) return SimConst(SC_AI_APPROACH_4);
    if (h > 0x1E0) return SimConst(SC_AI_APPROACH_5);
    if (!Has(obj->parts[PART_GEAR].state, PART_STATE_DOWN)) GearDown(obj);
    return SimConst(SC_AI_APPROACH_6);
}

static WantedSpeed ChooseSpeed(MOBJ *obj)
{
    const bool formation = Has(obj->aiSpeedFlags, AI_SPEED_FORMATION);
    const WantedSpeed cruise = {MissionCruiseSpeed(obj),
                                ObjectCategoryOf(obj) == OBJCAT_HELICOPTER ? SpeedUse::Direct : SpeedUse::Full};
    if (obj->target == TARGET_NONE) return cruise;
    if (TargetIsSlot(obj->target)) {
        const int slot = TargetSlot(obj->target);
        const MOBJ *target = slot < OBJECT_TABLE_SLOTS ? SimObjectSlot(slot) : nullptr;
        if (!target || !Has(target->Flags0, FLAGS0_ACTIVE)) {
            obj->target = TARGET_NONE;
            return {cruise.v, SpeedUse::Full};
        }
        return formation ? FormationSpeed(obj, target) : PursuitSpeed(obj, target);
    }
    if (formation && Has(obj->aiSpeedFlags, AI_SPEED_APPROACH)) return {ApproachSpeed(obj), SpeedUse::Full};
    if (formation) return {AiCruiseSpeed(obj), SpeedUse::Full};
    return cruise;
}

void AiSpeedSchedule(MOBJ *obj)
{
    if (!obj) return;
    const int category = ObjectCategoryOf(obj);
    if ((category != OBJCAT_AIRCRAFT && category != OBJCAT_HELICOPTER) || ObjectOnGround(obj)) return;
    if (!SimSwitches.aiSpeed && obj->order != 2 && !SimSwitches.speedRequest) return;
    WantedSpeed wanted = ChooseSpeed(obj);
    int64_t v = wanted.v;
    if (wanted.use == SpeedUse::Full) {
        if (obj->order == 4) v = SimConst(SC_AI_SPEED_HOLD);
        v = std::max<int64_t>(v, SimConst(SC_AI_SPEED_FLOOR));
    }
    if (wanted.use != SpeedUse::Direct && ObjectStep.aiFirstMode)
        v = std::min<int64_t>(v, SimConst(SC_AI_SPEED_FIRST_MODE));
    const int64_t current = ObjectStep.directAttitude ? obj->speed : obj->airspeed;
    uint8_t bits = 0;
    if (v > current) {
        bits = 1;
    } else if (v < current) {
        const int32_t throttle = (int8_t)((uint16_t)obj->throttleCommand >> 8);
        bits = (category == OBJCAT_HELICOPTER || throttle >= AI_THROTTLE_FLOOR) ? 2 : 1;
    }
    obj->controlRequest = (uint8_t)((obj->controlRequest & ~0x03) | bits);
}
