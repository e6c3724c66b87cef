// Throttle keys, commanded speed and fuel burn; the attitude score; the steering-limit step and
// the sky pass's angle warp. The frame factor is one frame of 1/15 s and the world scale shift
// 1, so the speed steps are twice their bases: SA 10, SD 16, SL 6, SH 12, GA 4, GR 2, GK 8,
// and the attitude score is half the raw sum. The engine's throttle step is replaced by a
// recorder, so each case sets the engine position it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/disptables.h"
#include "core/clockfactor.h"
#include "core/fixmat.h"
#include "core/scaledtables.h"
#include "core/viewcore.h"
#include "net/netgame.h"
#include "sim/cheats.h"
#include "sim/controls.h"
#include "sim/mobj.h"
#include "sim/parts.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/throttle.h"
#include "sound/cues.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/unitframe.h"

static std::vector<std::string> s_calls;

static const SimSpeedOps RecordingSpeedOps = {
    .ThrottleStep = [](MOBJ *) {},
    .ShakeJolt02 = [] { s_calls.emplace_back("shake2"); },
    .ViewSequenceEyeOffset = [](const MOBJ *) { s_calls.emplace_back("eyeoffset"); },
    .CueMissileLaunch = [] { s_calls.emplace_back("launchcue"); },
    .FFLaunchVibration = [] { s_calls.emplace_back("fflaunch"); },
};

class ThrottleTest : public ObjectTableFixture {
protected:
    UnitFrameScale unitFrame;
    NetFlowFlagsRec savedNet{};
    CheatFlags savedCheats{};

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedNet = NetFlowFlags;
        savedCheats = g_cheatFlags;
        unitFrame.Set();
        AttitudeLossAltitudesSet();
        FlightBits = FLIGHT_BIT_RUNNING;
        SimSwitches = SimSwitchesDefaults;
        SimSwitches.reverseThrust = 0;
        SimSwitches.altitudePerformance = 0;
        CurrentPerformance = PerformanceTables[PERF_GROUP_DEFAULT];
        PowerRequest = 0;
        ThrottleKeyRepeat = {};
        PlayerWarningLatches = 0;
        EngineSoundCommand = 0;
        CueRestartCountdown = 0;
        g_viewCore.viewedObject = nullptr;
        s_calls.clear();
        ASSERT_EQ(SimSpeedOpsInstall(&RecordingSpeedOps), 0);
    }
    void TearDown() override
    {
        SimSpeedOpsInstall(nullptr);
        unitFrame.Restore();
        NetFlowFlags = savedNet;
        g_cheatFlags = savedCheats;
        FlightBits = 0;
        SimSwitches = SimSwitchesDefaults;
        PowerRequest = 0;
        ThrottleKeyRepeat = {};
        ObjectTableFixture::TearDown();
    }
    // An aircraft of the slot with fuel, flying level along +z with gear, flaps and air brake in.
    static MOBJ *Spawn(int slot)
    {
        MOBJ *obj = Slot(slot);
        *obj = MOBJ{};
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->Flags1 = FLAGS1_FLYING;
        obj->type = 0x203;
        obj->altitude = 0x400000;
        obj->fuel = 1 << 20;
        obj->parts[PART_GEAR].state = PART_STATE_SETTLED;
        obj->parts[PART_GROUP_B_FIRST].state = PART_STATE_SETTLED;
        ObjectSetOrientation(obj, 0, 0, 0);
        return obj;
    }
    // On a runway with the gear down, at rest.
    static MOBJ *SpawnOnGround(int slot)
    {
        MOBJ *obj = Spawn(slot);
        obj->Flags2 |= FLAGS2_ON_GROUND;
        obj->Flags4 |= FLAGS4_ON_SURFACE_POLYGON;
        obj->parts[PART_GEAR].state = PART_STATE_DOWN | PART_STATE_SETTLED;
        return obj;
    }
    static int Percent(const MOBJ *obj) { return (int8_t)(obj->throttleCommand >> 8); }
    static void Press(MOBJ *obj, uint8_t key)
    {
        obj->controlRequest |= key;
        SpeedAndFuelStep(obj);
    }
};

// ---- Throttle keys ---------------------------------------------------------------------------

TEST_F(ThrottleTest, KeysMoveTheCommandWithTheDetentAndTheCap)
{
    struct Case {
        int slot, percent, holdBefore;
        uint8_t key;
        int expected;
    } cases[] = {
        {0, 110, 3, THROTTLE_KEY_LESS, 106},  // 4 percent above the detent
        {0, 103, 3, THROTTLE_KEY_LESS, 100},  // lands on the detent
        {0, 100, 3, THROTTLE_KEY_LESS, 96},   // h percent below it
        {0, 50, 1, THROTTLE_KEY_LESS, 48},
        {0, 99, 0, THROTTLE_KEY_MORE, 100},   // up to the detent by h
        {0, 100, 0, THROTTLE_KEY_MORE, 104},  // past it by 4 percent at once
        {0, 118, 0, THROTTLE_KEY_MORE, 120},  // the cap
        {1, 100, 0, THROTTLE_KEY_MORE, 101},  // an AI steps by h past the detent too
        {1, 110, 3, THROTTLE_KEY_LESS, 106},
    };
    for (const Case &c : cases) {
        MOBJ *obj = Spawn(c.slot);
        obj->throttleCommand = (int16_t)(c.percent << 8);
        obj->counterByte = (uint8_t)(0x50 | c.holdBefore);
        Press(obj, c.key);
        EXPECT_EQ(obj->throttleCommand, c.expected << 8) << c.slot << " " << c.percent;
        EXPECT_EQ(obj->counterByte, 0x50 | std::min(c.holdBefore + 1, 4)) << c.percent;
        EXPECT_EQ(obj->controlRequest & THROTTLE_KEYS, 0);
    }
}

TEST_F(ThrottleTest, AHeldKeyMovesOnePercentThenWaitsFourFramesThenTwoThreeAndFour)
{
    MOBJ *player = Spawn(0);
    player->throttleCommand = 50 << 8;
    ThrottleKeyRepeat.pendingDelay = 5 << 16;  // the fine keys' fresh press
    const int steps[] = {1, 0, 0, 0, 0, 2, 3, 4, 4};
    int percent = 50;
    for (int step : steps) {
        Press(player, THROTTLE_KEY_MORE);
        percent += step;
        EXPECT_EQ(Percent(player), percent);
    }
    SpeedAndFuelStep(player);  // released: the hold count starts again
    EXPECT_EQ(player->counterByte & 0x0F, 0);
    Press(player, THROTTLE_KEY_MORE);
    EXPECT_EQ(Percent(player), percent + 1);
}

TEST_F(ThrottleTest, LessAtIdleStopsThereOrReversesDownToSixteenPercent)
{
    MOBJ *player = Spawn(0);
    Press(player, THROTTLE_KEY_LESS);
    EXPECT_EQ(player->throttleCommand, 0);
    EXPECT_TRUE(player->Flags3 & FLAGS3_IDLE_STOP);
    Press(player, THROTTLE_KEY_MORE);
    EXPECT_FALSE(player->Flags3 & FLAGS3_IDLE_STOP);

    SimSwitches.reverseThrust = 1;
    player->throttleCommand = 0;
    player->counterByte = 0;
    const int expected[] = {-1, -3, -6, -10, -14, -16, -16};
    for (int e : expected) {
        Press(player, THROTTLE_KEY_LESS);
        EXPECT_EQ(Percent(player), e);
    }
    EXPECT_FALSE(player->Flags3 & FLAGS3_IDLE_STOP);
}

TEST_F(ThrottleTest, WithoutFuelTheCommandIsZeroAndTheSpeedCoastsDown)
{
    struct Case {
        int16_t speed, expected;
    } cases[] = {
        {3000, 3000 - 12 - 16},  // above P2: SH and SD
        {2000, 2000 - 16},       // from P6: SD
        {1000, 1000 - 6},        // below P6: SL
        {5, 0},                  // not above SL: stops
        {-500, -500 + 12},       // backwards above P1: SH
        {-50, -50 + 16},         // within P1: SD
    };
    for (const Case &c : cases) {
        MOBJ *obj = Spawn(1);
        obj->fuel = 0;
        obj->throttleCommand = 80 << 8;
        obj->throttlePosition = 80;
        obj->controlRequest = THROTTLE_KEY_MORE;
        obj->commandedSpeed = c.speed;
        SpeedAndFuelStep(obj);
        EXPECT_EQ(obj->throttleCommand, 0);
        EXPECT_EQ(obj->commandedSpeed, c.expected) << c.speed;
    }
}

// ---- The speed laws and the ground holds -----------------------------------------------------

TEST_F(ThrottleTest, ForwardThrustInTheAirMovesTheSpeedTowardItsTargetAndBurnsFuel)
{
    CurrentPerformance.p[PERF_THRUST] = 200;  // 50 percent: thrust 10000, target 2500
    SimSwitches.altitudePerformance = 1;      // the player flying level loses nothing to attitude
    struct Case {
        int16_t speed, expected;
    } cases[] = {
        {1000, 1010}, {2460, 2461}, {2499, 2500}, {2510, 2510},
        {2600, 2598}, {2700, 2684}, {2800, 2788},
    };
    for (const Case &c : cases) {
        MOBJ *obj = Spawn(0);
        obj->throttlePosition = 50;
        obj->commandedSpeed = c.speed;
        SpeedAndFuelStep(obj);
        EXPECT_EQ(obj->commandedSpeed, c.expected) << c.speed;
        EXPECT_EQ(obj->fuel, (1 << 20) - 10000 / 256);
    }
    MOBJ *dirty = Spawn(0);  // gear out: the target drops by an eighth
    dirty->parts[PART_GEAR].state = PART_STATE_DOWN | PART_STATE_SETTLED;
    dirty->throttlePosition = 50;
    dirty->commandedSpeed = 2400;  // 212 above the target of 2188
    SpeedAndFuelStep(dirty);
    EXPECT_EQ(dirty->commandedSpeed, 2400 - 16);
    FlightBits = 0;  // a flight that does not run keeps its speed and fuel
    MOBJ *still = Spawn(0);
    still->throttlePosition = 50;
    still->commandedSpeed = 1000;
    SpeedAndFuelStep(still);
    EXPECT_EQ(still->commandedSpeed, 1000);
    EXPECT_EQ(still->fuel, 1 << 20);
}

TEST_F(ThrottleTest, AnAircraftAtRestRollsOnlyFromTenPercentAndTheCatapultFromNinety)
{
    CurrentPerformance.p[PERF_THRUST] = 200;
    struct Case {
        bool catapult;
        int8_t engine;
        bool rolls;
    } cases[] = {{false, 9, false}, {false, 10, true}, {true, 89, false}, {true, 90, true}};
    for (const Case &c : cases) {
        s_calls.clear();
        MOBJ *player = SpawnOnGround(0);
        if (c.catapult) player->Flags4 |= FLAGS4_CATAPULT_HOLD;
        player->throttlePosition = c.engine;
        SpeedAndFuelStep(player);
        EXPECT_EQ(player->commandedSpeed > 0, c.rolls) << (int)c.engine;
        const std::vector<std::string> shot = {"eyeoffset", "launchcue", "fflaunch"};
        EXPECT_EQ(s_calls, c.catapult && c.rolls ? shot : std::vector<std::string>{});
        const int16_t first = player->commandedSpeed;
        s_calls.clear();
        SpeedAndFuelStep(player);  // once rolling, no second shot
        EXPECT_TRUE(s_calls.empty());
        if (c.rolls) {
            EXPECT_GT(player->commandedSpeed, first);
        }
    }
    MOBJ *braked = SpawnOnGround(1);  // wheel brakes keep it at rest at any power
    braked->Flags6 |= FLAGS6_WHEEL_BRAKES;
    braked->throttlePosition = 100;
    SpeedAndFuelStep(braked);
    EXPECT_EQ(braked->commandedSpeed, 0);
}

TEST_F(ThrottleTest, AGearUpAircraftSlidesToAStopAndIsHeldUnlessSinglePlayerWithNoCrashes)
{
    struct Case {
        uint8_t hosting, client, noCrashes;
        bool held;
    } cases[] = {{0, 0, 1, false}, {0, 0, 0, true}, {1, 0, 1, true}, {0, 1, 1, true}};
    for (const Case &c : cases) {
        NetFlowFlags.hosting = c.hosting;
        NetFlowFlags.client = c.client;
        g_cheatFlags.noCrashes = c.noCrashes;
        MOBJ *obj = SpawnOnGround(1);
        obj->parts[PART_GEAR].state = PART_STATE_SETTLED;  // up
        obj->fuel = 0;
        obj->commandedSpeed = 1000;
        SpeedAndFuelStep(obj);
        EXPECT_EQ(obj->commandedSpeed, 1000 + (-1000 * 7 >> 8));
        EXPECT_EQ((obj->Flags5 & FLAGS5_HELD) != 0, c.held) << (int)c.hosting << (int)c.noCrashes;
        for (int i = 0; i < 2000; i++) SpeedAndFuelStep(obj);
        EXPECT_EQ(obj->commandedSpeed, 0);
    }
}

TEST_F(ThrottleTest, TheArrestingWireStopsFastAboveItsSpeedAndSlowBelow)
{
    MOBJ *obj = Spawn(1);
    obj->Flags3 |= FLAGS3_HOOK_DOWN | FLAGS3_HOOK_ENGAGED;
    obj->commandedSpeed = 2000;
    SpeedAndFuelStep(obj);
    EXPECT_EQ(obj->commandedSpeed, 2000 + (-2000 * 48 >> 8));
    obj->commandedSpeed = 1000;
    SpeedAndFuelStep(obj);
    EXPECT_EQ(obj->commandedSpeed, 1000 + (-1000 * 17 >> 8));
}

TEST_F(ThrottleTest, ThePlayersOverspeedWarnsOncePerExcursion)
{
    MOBJ *player = Spawn(0);
    player->fuel = 0;
    player->commandedSpeed = 5000;
    SpeedAndFuelStep(player);
    EXPECT_EQ(s_calls, std::vector<std::string>{"shake2"});
    EXPECT_EQ(EngineSoundCommand, ENGINE_SOUND_EXPLOSION);
    EXPECT_EQ(CueRestartCountdown, 2);
    SpeedAndFuelStep(player);
    EXPECT_EQ(s_calls.size(), 1u);
    player->commandedSpeed = 3000;
    SpeedAndFuelStep(player);
    EXPECT_EQ(PlayerWarningLatches & PLAYER_LATCH_OVERSPEED, 0);
    player->commandedSpeed = 5000;
    SpeedAndFuelStep(player);
    EXPECT_EQ(s_calls.size(), 2u);
}

TEST_F(ThrottleTest, TheBrakingRateApproachesItsTargetInShrinkingSteps)
{
    struct Case {
        int16_t rate, target, expected;
    } cases[] = {
        {20, 0, 19}, {10, 0, 9}, {5, 0, 4}, {3, 0, 2}, {1, 0, 0},
        {-20, 0, -18}, {100, 80, 99}, {-7, -10, -8},
    };
    for (const Case &c : cases) {
        MOBJ *obj = Spawn(1);
        obj->brakingRate = c.rate;
        BrakeRateApproach(obj, c.target);
        EXPECT_EQ(obj->brakingRate, c.expected) << c.rate << " " << c.target;
    }
}

// ---- The attitude score ----------------------------------------------------------------------

TEST_F(ThrottleTest, AttitudeAndAltitudeCostSpeed)
{
    struct Case {
        int slot;
        int16_t pitch, roll, pitchRate;
        int32_t altitude;
        uint8_t flags3;
        uint8_t altitudePerformance;
        int32_t expected;
    } cases[] = {
        // The player with the altitude left to the engine: attitude alone.
        {0, 0, 0, 0, 0, 0, 1, 0},
        {0, 28000, 0, 0, 0, 0, 1, 400},     // 10 degrees nose up
        {0, 800, 0, 0, 0, 0, 1, -400},      // nose down gains
        {0, 0, 7200, 0, 0, 0, 1, 450},      // 90 degrees of bank
        {0, 0, 20000, 0, 0, 0, 1, 350},     // 70 degrees, inverted side
        {0, 0, 0, -50, 0, 0, 1, 50},
        // The altitude term: thick air low down, then twice and three times the altitude.
        {1, 0, 0, 0, 0, 0, 0, 0x9E9800 >> 13 >> 1},
        {1, 0, 0, 0, 0, FLAGS3_KEY_MARK, 0, 0x9E9800 >> 11 >> 1},
        {1, 0, 0, 0, 0x400000, 0, 0, (0x9E9800 - 0x400000) >> 13 >> 1},
        {1, 0, 0, 0, 0x500000, 0, 0, (2 * 0x500000) >> 13 >> 1},
        {1, 0, 0, 0, 0x700000, 0, 0, (3 * 0x700000) >> 13 >> 1},
        {1, 0, 0, 0, 0, 0, 1, 0x9E9800 >> 13 >> 1},  // the switch spares only the player
        {0, 0, 0, 0, 0, 0, 0, 0x9E9800 >> 13 >> 1},
        {1, 28000, 7200, 0, 0x400000, 0, 0, (800 + 900 + ((0x9E9800 - 0x400000) >> 13)) >> 1},
    };
    for (const Case &c : cases) {
        MOBJ *obj = Spawn(c.slot);
        obj->pitch = c.pitch;
        obj->roll = c.roll;
        obj->pitchRate = c.pitchRate;
        obj->altitude = c.altitude;
        obj->Flags3 = c.flags3;
        SimSwitches.altitudePerformance = c.altitudePerformance;
        EXPECT_EQ(ObjectAttitudeScore(obj), c.expected) << c.pitch << " " << c.roll << " " << c.altitude;
        obj->Flags1 |= FLAGS1_FALLING;
        EXPECT_EQ(ObjectAttitudeScore(obj), 0);
        EXPECT_EQ(AttitudeSpeedLoss(obj, c.slot), c.expected);
    }
}

// ---- The steering-limit step -----------------------------------------------------------------

class SteeringTest : public ThrottleTest {
protected:
    // An AI aircraft in the state, steering toward a point ahead (or behind).
    static MOBJ *Steerer(uint8_t state, uint32_t modelCode, int32_t lateral, int32_t vertical,
                         bool behind = false)
    {
        MOBJ *obj = Spawn(1);
        obj->aiState = state;
        obj->modelCode = modelCode;
        obj->steeringErrors[0] = lateral;
        obj->steeringErrors[1] = vertical;
        obj->steeringVector[2] = behind ? -192 : 192;
        obj->pitchCommand = 77;
        obj->yawCommand = 55;
        obj->rollCommand = 33;
        return obj;
    }
};

TEST_F(SteeringTest, SmallErrorsAheadOnlyLevelTheWingsAndYawALittleWhenNearlyLevel)
{
    MOBJ *obj = Steerer(1, 0, 0x40000, 0x20000);
    obj->roll = 200;  // 2.5 degrees
    SteeringLimitStep(obj);
    EXPECT_EQ(obj->rollCommand, -(200 >> 3));
    EXPECT_EQ(obj->yawCommand, -128);  // 0x40000 >> 10, at the fine yaw limit
    EXPECT_EQ(obj->pitchCommand, 77);
    obj = Steerer(1, 0, 0x40000, 0x20000);
    obj->roll = 28800 - 2000;  // 25 degrees the other way: no yaw correction
    SteeringLimitStep(obj);
    EXPECT_EQ(obj->rollCommand, 250);
    EXPECT_EQ(obj->yawCommand, 55);
    obj = Steerer(1, 0, 0x1000, -0x1000);
    obj->roll = 100;  // inside the dead band
    SteeringLimitStep(obj);
    EXPECT_EQ(obj->rollCommand, 0);
    EXPECT_EQ(obj->yawCommand, -4);
}

TEST_F(SteeringTest, ADestinationBehindGivesTheSetsFullLateralLimit)
{
    MOBJ *flat = Steerer(1, 0, 5, 0x1000, true);
    SteeringLimitStep(flat);
    EXPECT_EQ(flat->rollCommand, 0);
    EXPECT_EQ(flat->yawCommand, -640);
    MOBJ *banks = Steerer(1, 0x1C0000, -5, 0x1000, true);
    SteeringLimitStep(banks);
    EXPECT_EQ(banks->yawCommand, 0);
    EXPECT_EQ(banks->rollCommand, -640);
    MOBJ *set3 = Steerer(2, 0, 5, 0x1000, true);
    SteeringLimitStep(set3);
    EXPECT_EQ(set3->yawCommand, -16);
}

TEST_F(SteeringTest, AModelCodeWithoutAllThreeBankBitsAlwaysTurnsFlat)
{
    for (uint32_t code : {0u, 0x40000u, 0x80000u, 0x100000u, 0xC0000u, 0x180000u, 0x140000u}) {
        MOBJ *obj = Steerer(1, code, 0x4000000, 0x4000000);
        obj->roll = 1000;
        SteeringLimitStep(obj);
        EXPECT_EQ(obj->rollCommand, 0) << std::hex << code;
        EXPECT_EQ(obj->yawCommand, -640) << std::hex << code;
        EXPECT_EQ(obj->pitchCommand, 77);  // a large lateral error leaves the pitch alone
    }
}

TEST_F(SteeringTest, BankToTurnStopsRollingAtSixtyDegreesAndYaws)
{
    struct Case {
        int32_t lateral;
        int16_t roll;
        int16_t rollCommand, yawCommand;
    } cases[] = {
        {0x1000000, 4800, 0, -384},            // 60 degrees toward the turn
        {0x1000000, 2400, 300, 0},             // 30 degrees: rolls on
        {0x1000000, 0, 384, 0},                // level: at the roll limit
        {0x1000000, 20000, 384, 0},            // banked away: rolls back
        {-0x1000000, 24000, 0, 384},
        {-0x1000000, 26400, -300, 0},
        {-0x1000000, 6000, -384, 0},
    };
    for (const Case &c : cases) {
        MOBJ *obj = Steerer(2, 0x1C0000, c.lateral, 0);  // set 2: not agile, class bit set
        obj->roll = c.roll;
        SteeringLimitStep(obj);
        EXPECT_EQ(obj->rollCommand, c.rollCommand) << c.lateral << " " << c.roll;
        EXPECT_EQ(obj->yawCommand, c.yawCommand) << c.lateral << " " << c.roll;
    }
}

TEST_F(SteeringTest, ThePitchFollowsALargeVerticalErrorAndTheNoseLevelsWhenNothingIsSteered)
{
    MOBJ *obj = Steerer(1, 0, 0, 0x4000000);
    SteeringLimitStep(obj);
    EXPECT_EQ(obj->pitchCommand, -512);  // set 1's pitch limit
    obj = Steerer(1, 0, 0, 0x40000);
    obj->pullUpTimer = 5;  // pulling up: a shift of 13
    SteeringLimitStep(obj);
    EXPECT_EQ(obj->pitchCommand, -(0x40000 >> 13));

    obj = Steerer(0, 0, 0x4000000, 0x4000000);  // not a steered state
    obj->pitch = 1000;
    SteeringLimitStep(obj);
    EXPECT_EQ(obj->pitchCommand, -650 >> 3);
    EXPECT_EQ(obj->rollCommand, 33);
    obj = Steerer(1, 0, 0x4000000, 0x4000000);
    obj->Flags2 |= FLAGS2_ORBIT_HOLD;
    obj->pitch = 28800 - 1000;
    obj->airspeed = 7000;
    SteeringLimitStep(obj);
    EXPECT_FALSE(obj->Flags2 & FLAGS2_ORBIT_HOLD);
    EXPECT_EQ(obj->pitchCommand, 1050 >> 3);
    EXPECT_EQ(obj->yawCommand, 55);
    obj->pitch = 200;
    obj->Flags0 |= FLAGS0_LARGE;
    SteerNoseLevel(obj);
    EXPECT_EQ(obj->pitchCommand, (-(200 >> 3) >> 3) >> 2);
}

TEST(ViewFieldAngleFactorTest, AnglesInsideTheWindowArePulledTowardItsEdges)
{
    struct Case {
        int32_t angle, expected;
    } cases[] = {
        {9600, 9600}, {12000, 10200}, {14400, 14400}, {19200, 19200},
        {16800, 18600}, {5000, 5000}, {25000, 25000},
    };
    for (const Case &c : cases) EXPECT_EQ(ViewFieldAngleFactor(c.angle), c.expected) << c.angle;
}
