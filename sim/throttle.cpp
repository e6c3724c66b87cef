// Throttle keys, commanded speed and fuel burn; the attitude score; the steering-limit step and
// the sky pass's angle warp. All arithmetic on the 16-bit words is done wide and stored back
// truncated, with arithmetic shifts, so a large thrust or error never overflows on the way.
#include "sim/throttle.h"

#include <algorithm>
#include <cstdlib>

#include "core/vecmath.h"
#include "core/viewcore.h"
#include "net/netgame.h"
#include "render/worldrender.h"
#include "sim/cheats.h"
#include "sim/controls.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/stepsvc.h"
#include "sound/cues.h"
#include "sound/forcefb.h"
#include "sound/shakejolt.h"

// Moves one object's speed forward a frame and, apart from that, turns the AI's steering errors
// into bounded rate commands. In SpeedAndFuelStep the key bits change an 8.8 percent command,
// ThrottleStep runs, and throttlePosition gives the thrust. Thrust burns fuel and picks a law for
// air, ground, reverse or coasting, which yields a candidate speed; GroundHolds then decides
// whether that candidate or a held-back speed is stored. SteeringLimitStep first loads the shared
// gain set s_gains and then calls the Steer functions that read it, so those depend on the last
// object stepped. The attitude loss feeds the air law as a cut in the target speed.
const SimSpeedOps SimSpeedOpsOfOwners = {SIM_SPEED_OPS(SIM_OPS_FILL)};
SimSpeedOps g_speedOps = {SIM_SPEED_OPS(SIM_OPS_FILL)};

int SimSpeedOpsInstall(const SimSpeedOps *ops)
{
    return SimOpsInstall(g_speedOps, ops, SimSpeedOpsOfOwners);
}

ThrottleKeyRepeatRec ThrottleKeyRepeat;
uint8_t PlayerWarningLatches;
AttitudeLossAltitudesRec AttitudeLossAltitudes;

void AttitudeLossAltitudesSet(void)
{
    // Filled by position: base, middle, high. The base lies above the middle altitude, so base - h
    // stays positive over the whole range that uses it: at h = 0x400000 it is still 0x5E9800.
    AttitudeLossAltitudes = {0x9E9800, 0x400000, 0x600000};
}

// ---- Throttle keys ---------------------------------------------------------------------------

namespace {
enum : int32_t {
    PERCENT = 0x100,            // one percent of the 8.8 throttle command
    DETENT = 100,               // percent: the top of the dry range
    THROTTLE_MAX = 120,         // percent with afterburner
    REVERSE_MIN = -16,          // percent of full reverse
    KEY_FINE_STEP = 4 * PERCENT,
    HOLD_COUNT_MAX = 4,
    REPEAT_FRAME = 0x10000,     // one frame of the key-repeat countdown
    OVERSPEED_CUE_DELAY = 2,    // frames
    HOOK_FAST_SPEED = 1935,     // the arrested landing's two rates, below and above it
    HOOK_RATE_SLOW = 17, HOOK_RATE_FAST = 48,
    HOLD_RATE = 3, BELLY_RATE = 7, WATER_RATE = 9,
    BRAKES_SPEED = 16,          // the wheel brakes hold only above it
    ROLL_START_CATAPULT = 90,   // percent of engine before a held aircraft starts to roll
    ROLL_START = 10,
};

// Replaces the whole percent and keeps the fraction byte, so setting the high byte to 0 leaves up
// to 255/256 of a percent, not exactly 0. A command of -0x40 (0xFFC0) with high 0 becomes 0x00C0.
int16_t WithHighByte(int32_t command, int32_t high)
{
    return (int16_t)(((high & 0xFF) << 8) | (command & 0xFF));
}
// The shift rounds down, so any negative fraction already reads as -1: -0x40 gives -1, while 0x40
// gives 0.
int32_t HighByte(int16_t command) { return (int8_t)(command >> 8); }

bool Has(uint8_t flags, uint8_t bit) { return (flags & bit) != 0; }

// A part group is retracted only with its target state in and settled there.
bool PartRetracted(const MOBJ *obj, int part)
{
    // A group still moving is not settled and therefore counts as not retracted; the speed laws
    // apply its drag until it has locked in.
    return (obj->parts[part].state & (PART_STATE_DOWN | PART_STATE_SETTLED)) == PART_STATE_SETTLED;
}
bool PartOut(const MOBJ *obj, int part) { return Has(obj->parts[part].state, PART_STATE_DOWN); }

bool OnHardSurface(const MOBJ *obj)
{
    return Has(obj->Flags4, FLAGS4_DECK_CONTACT) || Has(obj->Flags4, FLAGS4_ON_SURFACE_POLYGON);
}

// The key step s, frame-scaled for every object but the player, whose keys step whole frames
// unless a power request drives them.
int32_t KeyStepScaled(int32_t s, bool player)
{
    return (!player || PowerRequest != 0) ? FrameTimeScale(s) : s;
}

// The low four bits of counterByte count the steps taken while a key stays down, and that count is
// the step in percent. For the player a positive countdown suppresses the step. With both bits
// set, the "more" key wins because it is tested first.
void ThrottleKeys(MOBJ *obj, bool player)
{
    const uint8_t keys = obj->controlRequest & THROTTLE_KEYS;
    if (!keys) {
        // Letting go restarts the acceleration at one percent; the high four bits are kept. The
        // return also skips the countdown at the end of the function, so a delay left over runs
        // down here only in frames with a key pressed.
        obj->counterByte &= 0xF0;
        return;
    }
    ThrottleKeyRepeatRec &repeat = ThrottleKeyRepeat;
    const bool held = player && repeat.countdown > 0;
    if (player && !held) {
        // The pending delay is used once. With 5.0 pending, this frame steps and ends at 4.0, the
        // next four frames do nothing, and the sixth steps again, then with no delay unless a new
        // one was set.
        repeat.countdown = repeat.pendingDelay;
        repeat.pendingDelay = 0;
    }
    if (!held) {
        // Successive steps are 1, 2, 3, 4 and then 4 percent for as long as the key is held.
        const int32_t h = std::min<int32_t>((obj->counterByte & 0x0F) + 1, HOLD_COUNT_MAX);
        obj->counterByte = (uint8_t)((obj->counterByte & 0xF0) | h);
        int32_t command = obj->throttleCommand;
        if (command == 0 && obj == g_viewCore.viewedObject) EngineSoundCommand = ENGINE_SOUND_SILENCE;
        int32_t s = h * PERCENT;
        if (keys & THROTTLE_KEY_MORE) {
            // Going up rearms the stop at idle, so the next way down has to halt at 0 again before
            // the deck case below can pass it.
            obj->Flags3 &= (uint8_t)~FLAGS3_IDLE_STOP;
            s = KeyStepScaled(s, player);
            // Past the detent the hold count no longer matters for the player: from 99 percent
            // with a step of 2 the sum would be 101, so the step becomes 4 and the command 103.
            if (command + s > DETENT * PERCENT && player && PowerRequest == 0) s = KEY_FINE_STEP;
            int32_t next = command + s;
            if (command >= 0) next = std::min<int32_t>(next, THROTTLE_MAX * PERCENT);
            obj->throttleCommand = (int16_t)next;
        } else if (command >= 0) {
            const int32_t high = HighByte((int16_t)command);
            if (high > DETENT && PowerRequest == 0) {
                s = KEY_FINE_STEP;
                // At 103 percent with a hold count of 4, 103 - 4 would fall below 100, so the step
                // is cut to 3 and the whole percent lands on 100. The fraction byte stays as it
                // was.
                if (high - h < DETENT) s = (high - DETENT) * PERCENT;  // lands on the detent
            }
            s = KeyStepScaled(s, player);
            const int32_t next = command - s;
            obj->throttleCommand = (int16_t)next;
            // Crossing 0 downward has three outcomes: a catapult hold pins the whole percent at 0;
            // without reverse thrust the command stops at idle and sets the idle-stop flag;
            // otherwise the negative value stored above stands.
            if (next < 0) {
                const bool idleStop = Has(obj->Flags3, FLAGS3_IDLE_STOP);
                // On the deck a second press passes idle: the first one set the idle-stop flag,
                // and with that flag, ground contact, the falling flag and deck riding all present
                // the command may go negative even without the reverse-thrust switch.
                const bool keepOnDeck = idleStop && ObjectOnGround(obj) &&
                                        Has(obj->Flags1, FLAGS1_FALLING) &&
                                        Has(obj->Flags7, FLAGS7_DECK_RIDING);
                if (Has(obj->Flags4, FLAGS4_CATAPULT_HOLD)) {
                    obj->throttleCommand = WithHighByte(next, 0);
                } else if (!SimSwitches.reverseThrust && !keepOnDeck) {
                    obj->controlRequest &= (uint8_t)~THROTTLE_KEYS;
                    obj->throttleCommand = WithHighByte(next, 0);
                    obj->Flags3 |= FLAGS3_IDLE_STOP;
                }
            }
        } else if (!ObjectOnGround(obj) && !SimSwitches.reverseThrust) {
            // A negative command has no use in the air without reverse thrust, so a "less" press
            // there returns it to idle instead of deepening it.
            obj->throttleCommand = WithHighByte(command, 0);
        } else {
            // Already in reverse, the step is whole percents by the hold count and is not
            // frame-scaled. From -14 with a count of 4 the sum is -18, held at -16.
            const int32_t high = std::max<int32_t>(HighByte((int16_t)command) - h, REVERSE_MIN);
            obj->throttleCommand = WithHighByte(command, high);
        }
    }
    if (player) repeat.countdown = std::max<int32_t>(repeat.countdown - REPEAT_FRAME, 0);
}

// ---- The speed laws --------------------------------------------------------------------------

struct SpeedSteps {
    // CurrentSpeedSteps fills these by position, so the two lists must keep the same order. gk and
    // ck are gains in 4096ths multiplied by a speed gap; the others are speed amounts taken per
    // step.
    int32_t sa, sd, sl, sr, ga, ca, gr, gb, sx, sh, gk, ck;
};

SpeedSteps CurrentSpeedSteps(void)
{
    return {SimConst(SC_SPEED_ACCEL),       SimConst(SC_SPEED_DECEL),
            SimConst(SC_SPEED_COAST_LOW),   SimConst(SC_SPEED_REVERSE_BRAKE),
            SimConst(SC_GROUND_ACCEL),      SimConst(SC_CATAPULT_ACCEL),
            SimConst(SC_GROUND_ROLL_LOSS),  SimConst(SC_GROUND_BRAKE),
            SimConst(SC_SPEED_AGAINST),     SimConst(SC_SPEED_HIGH_LOSS),
            SimConst(SC_GROUND_ACCEL_GAIN), SimConst(SC_CATAPULT_ACCEL_GAIN)};
}

// A speed c (forward, or backward as a magnitude) toward the target v: up by SA (an eighth of
// it within 8 SA of the target) and not past it; down only above the still band v + SD, by SH
// at high speed, SA at low speed, else SD (an eighth of it within 8 SD).
int32_t SpeedTowardTarget(int32_t c, int32_t v, const SpeedSteps &k, const int32_t *p)
{
    // With sa = 16 and a target of 500, a speed of 300 gains 16 and a speed of 400 gains 2,
    // because the gap of 100 is under 128. An sa below 8 would make the fine step 0 and leave the
    // speed short of the target.
    if (c < v) {
        // A speed against the wanted direction is first worked off by sx per step, whatever the
        // distance to the target.
        if (c < 0) c += k.sx;
        else c += (v - c < 8 * k.sa) ? (k.sa >> 3) : k.sa;
        return std::min(c, v);
    }
    // Between v and v + sd nothing changes, which keeps a speed near its target from swinging
    // around it.
    if (c > v + k.sd) {
        if (c > p[PERF_HIGH_SPEED_BAND]) c -= k.sh;
        else if (c < p[PERF_LOW_SPEED_BAND]) c -= k.sa;
        else c -= (c - v < 8 * k.sd) ? (k.sd >> 3) : k.sd;
    }
    return c;
}

// What is subtracted is the smoothed brakingRate, not b itself, so braking and acceleration build
// up over several frames. A negative b speeds the object up. With b = 0 the rate still decays
// toward 0 but the speed is left alone.
void BrakeAndStep(MOBJ *obj, int32_t b, int32_t *c)
{
    BrakeRateApproach(obj, (int16_t)b);
    if (b != 0) *c -= obj->brakingRate;
}

int32_t ForwardAir(const MOBJ *obj, int32_t c, int64_t thrust, int32_t loss, const SpeedSteps &k,
                   const int32_t *p)
{
    // The target is a quarter of the thrust, and the cuts below compound. Thrust 8000 gives 2000;
    // a loss of 100 leaves 1900, group B out 1663, the air brake 1248 and the gear 1092.
    int32_t v = (int16_t)(thrust >> 2);
    if (Has(obj->Flags5, FLAGS5_HELD)) v >>= 2;
    v = (int16_t)(v - loss);
    if (!PartRetracted(obj, PART_GROUP_B_FIRST)) v -= v >> 3;
    if (PartOut(obj, PART_AIR_BRAKE)) v -= v >> 2;
    if (!PartRetracted(obj, PART_GEAR)) v -= v >> 3;
    return SpeedTowardTarget(c, v, k, p);
}

int32_t ForwardGround(MOBJ *obj, int32_t c, int64_t thrust, const SpeedSteps &k, const int32_t *p)
{
    // After the next line the ground target is three quarters of an eighth of the thrust: 8000
    // gives 1000, then 750, against 2000 in clean flight.
    int32_t v = (int16_t)(thrust >> 3);
    v -= v >> 2;
    if (PartOut(obj, PART_AIR_BRAKE)) v -= v >> 2;
    if (!PartRetracted(obj, PART_GROUP_B_FIRST)) v -= v >> 3;
    // Soft ground halves the target. The held flag zeroes it on a hard surface alone, because the
    // test is the else branch of this one.
    if (!OnHardSurface(obj)) v >>= 1;
    else if (Has(obj->Flags5, FLAGS5_HELD)) v = 0;
    int32_t b;
    if (c < v) {
        // Acceleration is a fixed part plus a share of the gap, so it is strongest far from the
        // target. With gk = 64 a gap of 400 adds 400 * 64 / 4096 = 6 to ga. The negative sign is
        // what BrakeAndStep needs to add speed.
        const int64_t gap = (int64_t)v - c;
        if (c < 0) b = -k.sx;
        else if (Has(obj->Flags4, FLAGS4_CATAPULT_HOLD)) b = -(int32_t)(k.ca + ((gap * k.ck) >> 12));
        else b = -(int32_t)(k.ga + ((gap * k.gk) >> 12));
    } else if (c > p[PERF_HIGH_SPEED_BAND] / 2) {
        b = k.gb;
    } else {
        // Above the target but slower than half the high-speed band, only rolling loss applies,
        // and within gr of the target nothing does.
        b = c > v + k.gr ? k.gr : 0;
    }
    BrakeAndStep(obj, b, &c);
    return c;
}

int32_t ReverseAir(int32_t c, int64_t thrust, const SpeedSteps &k, const int32_t *p)
{
    // Without the switch a negative thrust leaves the speed in the air unchanged.
    if (!SimSwitches.reverseThrust) return c;
    if (c > 0) return c - k.sr;
    int32_t r = (int16_t)(-thrust);
    r -= r >> 2;
    // SpeedTowardTarget works on a forward speed, so the backward speed goes in as a magnitude and
    // the result is negated again.
    return -SpeedTowardTarget(-c, r, k, p);
}

int32_t ReverseGround(MOBJ *obj, int32_t c, int64_t thrust, const SpeedSteps &k)
{
    // Forward motion has to be braked away before any backward speed is built, so thrust plays no
    // part until c is 0 or less.
    if (c > 0) {
        BrakeAndStep(obj, k.gb, &c);
        return c;
    }
    int32_t r = (int16_t)((-thrust) >> 4);
    r -= r >> 2;
    if (!OnHardSurface(obj)) r >>= 1;
    else if (Has(obj->Flags5, FLAGS5_HELD)) r = 0;
    const int32_t b = -c < r ? (int32_t)(k.ga + (((int64_t)r - c) * k.gk >> 12)) : 0;
    // Each pass moves brakingRate toward b and then subtracts it, so one frame in reverse makes
    // two steps of both.
    for (int i = 0; i < 2; i++) BrakeAndStep(obj, b, &c);
    return c;
}

int32_t Coast(MOBJ *obj, int32_t c0, const SpeedSteps &k, const int32_t *p)
{
    if (!ObjectOnGround(obj)) {
        if (c0 < 0) {
            // Works on the magnitude and stops at 0, so coasting cannot turn a backward drift into
            // forward motion.
            int32_t back = -c0 - (-c0 > p[PERF_COAST_BACK_BAND] ? k.sh : k.sd);
            return back > 0 ? -back : 0;
        }
        int32_t c = c0;
        // The bands are tested on c0 while c carries the reduction, so above the high band the
        // speed loses sh here and sd as well below.
        if (c0 > p[PERF_HIGH_SPEED_BAND]) c -= k.sh;
        if (c0 < p[PERF_LOW_SPEED_BAND]) return c0 > k.sl ? c - k.sl : 0;
        return c0 > k.sd ? c - k.sd : 0;
    }
    // No brake rate is used for coasting on the ground, but it is relaxed here so that a later
    // brake or thrust step does not start from an old value.
    BrakeRateApproach(obj, 0);
    if (c0 < 0) return std::min(c0 + k.gr, 0);
    if (c0 > p[PERF_HIGH_SPEED_BAND] / 2) return c0 - k.gb;
    return c0 > k.gr ? c0 - k.gr : 0;
}

// The latch gives one warning per excursion: it is set on the first frame at or above the limit
// and cleared once the speed drops below it.
void OverspeedCheck(int32_t c, const int32_t *p)
{
    if (c < p[PERF_OVERSPEED]) {
        PlayerWarningLatches &= (uint8_t)~PLAYER_LATCH_OVERSPEED;
        return;
    }
    if (Has(PlayerWarningLatches, PLAYER_LATCH_OVERSPEED)) return;
    PlayerWarningLatches |= PLAYER_LATCH_OVERSPEED;
    g_speedOps.ShakeJolt02();
    EngineSoundCommand = ENGINE_SOUND_EXPLOSION;
    CueRestartCountdown = OVERSPEED_CUE_DELAY;
}

// The arresting wire, a held aircraft, the wheel brakes, a belly slide and water hold the
// stored commanded speed toward 0; an aircraft at rest on the ground or the catapult starts to
// roll only once its engine passes the start position, the catapult with its shot.
void GroundHolds(MOBJ *obj, int32_t c, bool player)
{
    // This still holds the speed from before this step, since c has not been stored yet. The hold
    // branches slow that old value and discard c, so thrust has no effect while one of them
    // applies.
    int16_t &stored = obj->commandedSpeed;
    if (Has(obj->Flags3, FLAGS3_HOOK_DOWN) && Has(obj->Flags3, FLAGS3_HOOK_ENGAGED)) {
        stored = ApproachWithTwoRates(stored, HOOK_FAST_SPEED, HOOK_RATE_SLOW, HOOK_RATE_FAST);
        return;
    }
    // Tested before the ground check, so a held object slows at this rate in the air too.
    if (Has(obj->Flags5, FLAGS5_HELD)) {
        stored = ApproachWithTwoRates(stored, 0, HOLD_RATE, HOLD_RATE);
        return;
    }
    const bool catapult = Has(obj->Flags4, FLAGS4_CATAPULT_HOLD);
    if (!ObjectOnGround(obj) && !catapult) {
        stored = (int16_t)c;
        return;
    }
    const bool brakes = Has(obj->Flags6, FLAGS6_WHEEL_BRAKES);
    int32_t n = 0;
    // At 16 or below the brakes no longer ease the speed down; if a later branch sets n, the brake
    // test further on drops it straight to 0.
    if (brakes && stored > BRAKES_SPEED) {
        stored = ApproachWithTwoRates(stored, 0, HOLD_RATE, HOLD_RATE);
    } else if (ObjectCategoryOf(obj) == OBJCAT_AIRCRAFT && !PartOut(obj, PART_GEAR)) {
        stored = ApproachWithTwoRates(stored, 0, BELLY_RATE, BELLY_RATE);
        const bool singlePlayer = !NetFlowFlags.hosting && !NetFlowFlags.client;
        // Once this flag is set, later frames take the held branch above and slow by rate 3
        // instead of 7. The no-crash cheat prevents it in single player alone.
        if (!singlePlayer || !g_cheatFlags.noCrashes) obj->Flags5 |= FLAGS5_HELD;
    } else if (catapult) {
        n = ROLL_START_CATAPULT;
    } else if (Has(obj->Flags4, FLAGS4_OVER_WATER)) {
        stored = ApproachWithTwoRates(stored, 0, WATER_RATE, WATER_RATE);
    } else {
        n = ROLL_START;
    }
    // n stays 0 when one of the branches has already written the stored speed.
    if (n == 0) return;
    const int32_t engine = obj->throttlePosition;
    // The engine test covers both directions: on the ground at rest 9 or -9 percent stays put,
    // while 10 or -10 starts the roll.
    if (stored == 0 && engine > -n && engine < n) return;
    if (brakes) {
        stored = 0;
        return;
    }
    // The shot belongs to the frame in which the speed leaves 0; once a nonzero c is stored below,
    // the test no longer holds.
    if (catapult && stored == 0) {
        g_speedOps.ViewSequenceEyeOffset(obj);
        g_speedOps.CueMissileLaunch();
        if (player) g_speedOps.FFLaunchVibration();
    }
    stored = (int16_t)c;
}
}  // namespace

void SpeedAndFuelStep(MOBJ *obj)
{
    const int slot = ObjectSlotOf(obj);
    const bool player = slot == 0;
    const int32_t *p = CurrentPerformance.p;

    // Without fuel the keys are not read at all and the whole percent goes to 0, so the engine is
    // commanded to idle.
    if (obj->fuel <= 0) obj->throttleCommand = WithHighByte(obj->throttleCommand, 0);
    else ThrottleKeys(obj, player);

    // Cleared on both paths, so a key request lasts one step and has to be set again for the next
    // frame, and presses made without fuel do not pile up.
    obj->controlRequest &= (uint8_t)~THROTTLE_KEYS;
    // The cap acts on the whole percent: 0x7D80 (125.5) becomes 0x7880 (120.5).
    if (HighByte(obj->throttleCommand) >= THROTTLE_MAX)
        obj->throttleCommand = WithHighByte(obj->throttleCommand, THROTTLE_MAX);
    // Has to run after the command is final and before throttlePosition is read for the thrust.
    g_speedOps.ThrottleStep(obj);

    const int64_t e = obj->throttlePosition;
    // Two slopes meet at 100 percent. With PERF_THRUST 50 and PERF_THRUST_AB 80, position 110
    // gives 5000 + 10 * 80 = 5800. Negative positions use the first slope and give negative
    // thrust, which selects the reverse laws.
    const int64_t thrust = e <= DETENT ? e * p[PERF_THRUST]
                                       : DETENT * (int64_t)p[PERF_THRUST] + (e - DETENT) * p[PERF_THRUST_AB];
    const int32_t c0 = obj->commandedSpeed;
    const int32_t loss = c0 >= p[PERF_ATTITUDE_SPEED] ? (int16_t)AttitudeSpeedLoss(obj, slot) : 0;

    int32_t c = c0;
    // With the flight stopped c stays at c0 and no fuel burns, but the overspeed check and the
    // ground holds below still run.
    if (FlightRunning()) {
        const SpeedSteps k = CurrentSpeedSteps();
        const bool coasting = obj->fuel <= 0 || (thrust == 0 && !Has(obj->Flags2, FLAGS2_AFTERBURNER));
        if (coasting) {
            c = Coast(obj, c0, k, p);
        } else {
            // Burn follows the size of the thrust, forward or reverse: 5800 / 256 gives 22 before
            // frame scaling, and a thrust under 256 burns nothing. Fuel is floored at 0, which the
            // empty-tank tests rely on.
            const int64_t burn = FrameTimeScale((int32_t)(std::llabs(thrust) / 256));
            obj->fuel = (int32_t)std::max<int64_t>(obj->fuel - burn, 0);
            const bool ground = ObjectOnGround(obj);
            if (thrust >= 0) c = ground ? ForwardGround(obj, c, thrust, k, p) : ForwardAir(obj, c, thrust, loss, k, p);
            else c = ground ? ReverseGround(obj, c, thrust, k) : ReverseAir(c, thrust, k, p);
        }
    }
    if (player) OverspeedCheck(c, p);
    GroundHolds(obj, c, player);
}

void BrakeRateApproach(MOBJ *obj, int16_t target)
{
    // The bands keep the shifted step at 1 or more, so the rate cannot stall short of the target,
    // and a gap of 0 or 1 snaps to it. The shift rounds down: from 0 toward 40 the step is 3, from
    // 40 toward 0 it is 2.
    const int32_t d = (int16_t)(obj->brakingRate - target);
    const int32_t a = std::abs(d);
    if (a >= 16) obj->brakingRate = (int16_t)(obj->brakingRate - (d >> 4));
    else if (a >= 8) obj->brakingRate = (int16_t)(obj->brakingRate - (d >> 3));
    else if (a >= 4) obj->brakingRate = (int16_t)(obj->brakingRate - (d >> 2));
    else if (a >= 2) obj->brakingRate = (int16_t)(obj->brakingRate - (d >> 1));
    else obj->brakingRate = target;
}

// ---- Attitude score --------------------------------------------------------------------------

int32_t ObjectAttitudeScore(MOBJ *obj)
{
    if (obj->Flags1 & FLAGS1_FALLING) return 0;
    return AttitudeSpeedLoss(obj, ObjectSlotOf(obj));
}

int32_t AttitudeSpeedLoss(const MOBJ *obj, int slot)
{
    int64_t pitch = obj->pitch;
    // Angles run 80 units to the degree, 28800 to the turn. The pitch is made signed because it
    // enters the sum with its sign: a positive pitch lowers the loss and can make it negative,
    // which raises the target speed.
    if (pitch >= 14400) pitch -= 28800;
    int64_t roll = obj->roll;
    // The two folds measure the tilt from the nearest level position, upright or inverted. A roll
    // of 20000 becomes 8800, then 5600, and 700 after the shift; both 0 and 14400 give 0.
    if (roll >= 14400) roll = 28800 - roll;
    if (roll >= 7200) roll = 14400 - roll;
    roll >>= 3;
    int64_t s = roll + 2 * std::llabs((int64_t)obj->pitchRate) - pitch;
    if (!(slot == 0 && SimSwitches.altitudePerformance)) {
        const int64_t h = obj->altitude;
        const AttitudeLossAltitudesRec &t = AttitudeLossAltitudes;
        // At h = 0 the term is 0x9E9800 >> 13 = 1268, at 0x400000 it is 756, and at 0x500000 it is
        // 1280. With the key-mark flag the smaller shift makes it four times as large.
        int64_t a = h > t.high ? 3 * h : h > t.middle ? 2 * h : t.base - h;
        a >>= (obj->Flags3 & FLAGS3_KEY_MARK) ? 11 : 13;
        s += a;
    }
    return (int32_t)((s * SimConst(SC_ATTITUDE_LOSS_SCALE)) >> 12);
}

// ---- The steering-limit step -----------------------------------------------------------------

namespace {
struct SteeringGainSet {
    // A larger shift means a gentler response, and the limits cap the result. A lateral error of
    // 0x100000 gives 2048, capped at 640, in the first set; 128 in the second; and 32, capped at
    // 16, in the third.
    int lateralShift, verticalShift, fineYawShift;
    int32_t rollLimit, pitchLimit, fineYawLimit;
};
// Agile (an AI in states 1 and 3 or pulling up, not large), class 0x80000, and the rest.
constexpr SteeringGainSet SteeringGainSets[3] = {
    {9, 14, 10, 640, 512, 128},
    {13, 15, 12, 384, 128, 24},
    {15, 16, 14, 16, 8, 4},
};
// A copy rather than a reference into the table, because SteeringLimitStep changes verticalShift
// for a pull-up.
SteeringGainSet s_gains = SteeringGainSets[2];

enum : int32_t {
    SMALL_ERROR_BAND = 0x80000,
    VERTICAL_BAND = 0x30000,
    FLAT_TURN_BAND = 0xE0000,
    FORCED_LATERAL = 0x10000000,
    BANK_LIMIT = 4800,          // 60 degrees
    LEVEL_BAND = 320,           // 4 degrees
    LEVEL_DEAD_BAND = 128,
    HALF_TURN = 14400, FULL_TURN = 28800,
};
// MODEL_BANK_TO_TURN is three bits and all of them must be set. One of them is MODEL_CLASS_MID, so
// a model that banks to turn uses the second gain set when it is not agile.
enum : uint32_t { MODEL_CLASS_MID = 0x80000, MODEL_BANK_TO_TURN = 0x1C0000 };

int32_t Clamp(int64_t v, int32_t limit) { return (int32_t)std::clamp<int64_t>(v, -limit, limit); }

bool AgileSteering(const MOBJ *obj)
{
    return !(obj->Flags0 & FLAGS0_LARGE) &&
           (obj->aiState == 1 || obj->aiState == 3 || obj->pullUpTimer != 0);
}
bool Large(const MOBJ *obj) { return (obj->Flags0 & FLAGS0_LARGE) != 0; }
}  // namespace

void SteeringLimitStep(MOBJ *obj)
{
    if (AgileSteering(obj)) {
        s_gains = SteeringGainSets[0];
        // One shift less than the table's 14 doubles the pitch response during a pull-up.
        if (obj->pullUpTimer != 0) s_gains.verticalShift = 13;
    } else {
        s_gains = SteeringGainSets[(obj->modelCode & MODEL_CLASS_MID) ? 1 : 2];
    }
    const int32_t vertical = obj->steeringErrors[1], lateral = obj->steeringErrors[0];
    if (obj->Flags2 & FLAGS2_ORBIT_HOLD) {
        // The hold works for one step: it replaces steering with levelling and is cleared, so it
        // must be set again to last.
        obj->Flags2 &= (uint8_t)~FLAGS2_ORBIT_HOLD;
        SteerNoseLevel(obj);
        return;
    }
    // The absolute value is taken wide and capped because the magnitude of the lowest 32-bit value
    // does not fit in 32 bits.
    const int32_t absV = (int32_t)std::min<int64_t>(std::llabs((int64_t)vertical), INT32_MAX);
    const int32_t absL = (int32_t)std::min<int64_t>(std::llabs((int64_t)lateral), INT32_MAX);
    // Pitch is steered once the lateral error is small, so the turn comes before the pull. absL is
    // this function's own copy and does not see an error forced inside SteerLateralLimited.
    if (!SteerLateralLimited(obj, absV, absL, lateral)) SteerNoseLevel(obj);
    else if (absL < SMALL_ERROR_BAND) SteerPitchLimited(obj, absV, vertical);
}

int SteerLateralLimited(MOBJ *obj, int32_t absVertical, int32_t absLateral, int32_t lateral)
{
    const uint8_t state = obj->aiState;
    // Returning 0 means that nothing was commanded, and the caller levels the nose instead.
    if (!(state >= 1 && state <= 3) && obj->pullUpTimer == 0) return 0;
    // The dot product with the third column of the orientation, the forward axis, is negative when
    // the steering point lies behind.
    const int64_t ahead = (int64_t)obj->steeringVector[0] * obj->orientation[2] +
                          (int64_t)obj->steeringVector[1] * obj->orientation[5] +
                          (int64_t)obj->steeringVector[2] * obj->orientation[8];
    if (ahead < 0 && absVertical < SMALL_ERROR_BAND) {
        // A point straight behind can show errors as small as one straight ahead. The forced value
        // exceeds the roll limit after each of the three lateral shifts, so the turn is made at
        // full rate; a lateral error of exactly 0 turns to the negative side.
        absLateral = FORCED_LATERAL;
        lateral = lateral > 0 ? FORCED_LATERAL : -FORCED_LATERAL;
    }
    if (absLateral < SMALL_ERROR_BAND && absVertical < SMALL_ERROR_BAND) {
        SteerWingsLevel(obj, lateral);
        return 1;
    }
    const int32_t l = Clamp(lateral >> s_gains.lateralShift, s_gains.rollLimit);
    const bool bankToTurn = (obj->modelCode & MODEL_BANK_TO_TURN) == MODEL_BANK_TO_TURN &&
                            (absVertical >= VERTICAL_BAND || absLateral >= FLAT_TURN_BAND);
    if (!bankToTurn) {
        // A flat turn: yaw alone, with the sign opposite to the lateral error.
        obj->rollCommand = 0;
        obj->yawCommand = (int16_t)-l;
        return 1;
    }
    obj->yawCommand = 0;
    if (AgileSteering(obj)) {
        // Agile objects roll toward the error with no bank limit.
        obj->rollCommand = (int16_t)l;
        return 1;
    }
    // Bank toward the turn up to 60 degrees, then turn on by yaw alone.
    const int32_t r = ((obj->roll % FULL_TURN) + FULL_TURN) % FULL_TURN;
    if (l > 0) {
        if (r > HALF_TURN) {
            obj->rollCommand = (int16_t)l;
        } else if (r >= BANK_LIMIT) {
            obj->rollCommand = 0;
            obj->yawCommand = (int16_t)-l;
        } else {
            // The roll rate fades out as the bank nears 60 degrees. At r = 4000 it is 800 / 8 =
            // 100, at level 600 before the limit. A bank to the other side, above the half turn,
            // was sent back through level at the full l.
            obj->rollCommand = (int16_t)std::min<int32_t>((BANK_LIMIT - r) >> 3, s_gains.rollLimit);
        }
    } else {
        if (r < HALF_TURN) {
            obj->rollCommand = (int16_t)l;
        } else if (r <= FULL_TURN - BANK_LIMIT) {
            obj->rollCommand = 0;
            obj->yawCommand = (int16_t)-l;
        } else {
            // The mirror of the case above: at r = 24800 the value is -800 / 8 = -100.
            obj->rollCommand =
                (int16_t)std::max<int32_t>((FULL_TURN - r - BANK_LIMIT) >> 3, -s_gains.rollLimit);
        }
    }
    return 1;
}

void SteerPitchLimited(MOBJ *obj, int32_t absVertical, int32_t vertical)
{
    // Inside the band pitchCommand is left as it was, not set to 0.
    if (absVertical <= VERTICAL_BAND) return;
    obj->pitchCommand = (int16_t)-Clamp(vertical >> s_gains.verticalShift, s_gains.pitchLimit);
}

void SteerWingsLevel(MOBJ *obj, int32_t lateral)
{
    int32_t r = obj->roll;
    if (r > HALF_TURN) r -= FULL_TURN;
    const int32_t a = std::abs(r);
    // An eighth of the bank, against it: a roll of 28000 reads as -800 and asks for 100. Below 4
    // degrees the remaining lateral error is also trimmed by a fine yaw, and below 128 units the
    // roll stops so the wings do not rock.
    int32_t g = -(r >> 3);
    if (a < LEVEL_BAND) {
        obj->yawCommand = (int16_t)-Clamp(lateral >> s_gains.fineYawShift, s_gains.fineYawLimit);
        if (a < LEVEL_DEAD_BAND) g = 0;
    }
    if (Large(obj)) g >>= 1;
    obj->rollCommand = (int16_t)Clamp(g, s_gains.rollLimit);
}

void SteerNoseLevel(MOBJ *obj)
{
    // The constant carries the sign used for a positive pitch; a negative pitch flips it below.
    int32_t q = obj->airspeed > SimConst(SC_LEVEL_SPEED_FAST)  ? SimConst(SC_LEVEL_RATE_FAST)
                : obj->airspeed > SimConst(SC_LEVEL_SPEED_MID) ? SimConst(SC_LEVEL_RATE_MID)
                                                               : SimConst(SC_LEVEL_RATE_SLOW);
    int32_t p = obj->pitch;
    if (p > HALF_TURN) {
        p -= FULL_TURN;
        q = -q;
    }
    // Close to level the speed-based rate gives way to one proportional to the pitch. A pitch of
    // 200 gives -25, which the shift below rounds down to -4, and for a large object to -1.
    if (std::abs(p) < LEVEL_BAND) q = std::abs(p) < LEVEL_DEAD_BAND ? 0 : -(p >> 3);
    q >>= 3;
    if (Large(obj)) q >>= 2;
    obj->pitchCommand = (int16_t)q;
}

// ---- The sky pass's angle warp ---------------------------------------------------------------

int32_t ViewFieldAngleFactor(int32_t angle)
{
    constexpr int32_t k = 60;                 // degrees either side of the half turn
    constexpr int32_t low = (180 - k) * 80, high = (180 + k) * 80;
    // The warp covers 9600 to 19200, and at both ends and in the middle it meets the unchanged
    // angle. An input of 12000 gives t = 0.5 and 9600 + 4800 * 0.125 = 10200; 14400 gives t = 1
    // and stays 14400.
    if (angle <= low || angle >= high) return angle;
    const float w = (float)(k * 80);
    float result;
    if (angle > HALF_TURN) {
        const float t = (float)(high - angle) / w;
        result = (float)high - w * t * t * t;
    } else {
        const float t = (float)(angle - low) / w;
        result = (float)low + w * t * t * t;
    }
    return FloatToInt(result);
}
