// Flight dynamics: the control-rate words, the servo approach and the authority, the lags, the
// wing levelling and the AI-flown reading, the ground rules, the guided path, the scripted and
// remote attitudes with the network prediction, the contact plane with the touchdown and
// lift-off, the stall, the turn coordination, the gimbal guard, the ballistic path, and a trace
// of the player at full stick. The other modules' services are recorders; the ground is the
// fake world; the frame factor is fixed at one frame of 1/15 s unless a test says otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/disptables.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/framestate.h"
#include "core/scaledtables.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "sim/aipilot.h"
#include "sim/controls.h"
#include "sim/dynamics.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/stepsvc.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/world_fake.h"

using Strings = std::vector<std::string>;

static Strings s_calls;
static AngleOfAttack s_aoa;

static const SimDynamicsOps kRecordingOps = {
    .ObjectLiftOff = [](MOBJ *) { s_calls.emplace_back("liftoff"); },
    .ObjectGroundContact = [](MOBJ *) { s_calls.emplace_back("touchdown"); },
    .SteeringLimitStep = [](MOBJ *) { s_calls.emplace_back("steeringlimit"); },
    .ObjectAngleOfAttack = [](const MOBJ *) { return s_aoa; },
    .ObjectEffectPointsStep = [](MOBJ *, int) { s_calls.emplace_back("effectpoints"); },
    .FFBuffetStart = [] { s_calls.emplace_back("buffet"); },
    .FFBuffetStop = [] { s_calls.emplace_back("buffetstop"); },
};

static bool Called(const char *what)
{
    for (const std::string &c : s_calls)
        if (c == what) return true;
    return false;
}

static int32_t Fold(int32_t a)
{
    a = ((a % 28800) + 28800) % 28800;
    return a > 14400 ? a - 28800 : a;
}

class DynamicsTest : public ObjectTableFixture {
protected:
    FrameScaledTables savedFrame{};
    WorldScaleTables savedWorld{};
    int32_t savedFactor = 0;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedFrame = g_frameScaledTables;
        savedWorld = g_worldScaleTables;
        savedFactor = FrameFactor16;
        SetFrameFactor(65536);
        WorldFakeInstall({});
        ASSERT_EQ(SimDynamicsOpsInstall(&kRecordingOps), 0);
        s_calls.clear();
        s_aoa = {0, 1 << 28, 0};
        FlightBits = FLIGHT_BIT_RUNNING;
        SimPaused = 0;
        SimSwitches = SimSwitchesDefaults;
        ObjectStep = ObjectStepScratch{};
        g_viewCore.viewedObject = nullptr;
        CockpitWarningBits[0] = CockpitWarningBits[1] = 0;
        std::memset(NetSentOrientations, 0, sizeof NetSentOrientations);
        PlayerTurnCoordination = TurnCoordinationRec{};
        WorldStepCounter = 1;
        EditorSlewMode = 0;
        CurrentLoadTerm = 0;
        CurrentControlRateRow = FRAME_ROW_CONTROL_RATES;
    }
    void TearDown() override
    {
        SimDynamicsOpsInstall(nullptr);
        WorldFakeRestore();
        g_frameScaledTables = savedFrame;
        g_worldScaleTables = savedWorld;
        FrameFactor16 = savedFactor;
        FlightBits = 0;
        SimSwitches = SimSwitchesDefaults;
        ObjectStep = ObjectStepScratch{};
        g_viewCore.viewedObject = nullptr;
        ObjectTableFixture::TearDown();
    }
    // The clock's factor and the tables scaled by it, as the frame step leaves them.
    static void SetFrameFactor(int32_t factor)
    {
        FrameFactor16 = factor;
        g_frameScaledTables.smoothedFactor = factor;
        SimScaledConstantsInit();
        FrameScaledTablesUpdate();
        DetailTablesScale();
    }
    // An active object of the slot, flying level with its nose along +z high above the
    // ground at airspeed 3000, its orientation built from its attitude.
    static MOBJ *Spawn(int slot, uint32_t type, uint8_t flags0 = FLAGS0_AI_PILOTED)
    {
        MOBJ *obj = Slot(slot);
        *obj = MOBJ{};
        obj->Flags0 = (uint8_t)(FLAGS0_ACTIVE | flags0);
        obj->Flags1 = FLAGS1_FLYING;
        obj->type = type;
        obj->target = TARGET_NONE;
        obj->targetDistance = 0x7FFFFFFF;
        obj->altitude = 1000000;
        obj->heightAboveGround = 1000000;
        obj->velocity[2] = 3000 * 256;
        obj->airspeed = obj->speed = obj->commandedSpeed = 3000;
        obj->contactWord = 5;
        obj->seatLinkOrTurnLimit = 5120;
        obj->fuel = 100000;
        obj->aiState = 1;
        SetAttitude(obj, 0, 0, 0);
        return obj;
    }
    static void SetAttitude(MOBJ *obj, int32_t pitch, int32_t heading, int32_t roll)
    {
        obj->pitch = (int16_t)pitch;
        obj->heading = (int16_t)heading;
        obj->roll = (int16_t)roll;
        ObjectSetOrientation(obj, pitch, heading, roll);
    }
    // The attitude the composition gives the object for these increments.
    static ComposedAttitude Composed(const MOBJ *obj, int32_t dp, int32_t dy, int32_t dr)
    {
        Mat16 m;
        std::memcpy(&m, obj->orientation16, sizeof m);
        return AttitudeComposeFixed(dp, dy, dr, &m);
    }
};

// ---- The scaled constants ----------------------------------------------------------------------

TEST_F(DynamicsTest, TheControlRateWordsAndDerivedValuesHoldTheirEffectiveValues)
{
    const int16_t shared[16] = {64,  224, 96,  384, 64, 64, 64,  16,
                                128, 128, 128, 32,  72, 48, 256, 128};
    for (int w = 0; w < 16; w++) {
        EXPECT_EQ(g_frameScaledTables.words[FRAME_ROW_CONTROL_RATES][w], shared[w]) << w;
        const int16_t with29 = w >= 4 && w <= 6 ? 58 : shared[w];
        EXPECT_EQ(g_frameScaledTables.words[FRAME_ROW_CONTROL_RATES_29][w], with29) << w;
    }
    EXPECT_EQ(SimConst(SC_PLAYER_RATE_GAIN), 2560);
    EXPECT_EQ(SimConst(SC_LEVEL_RATE_SLOW), -650);
    EXPECT_EQ(SimConst(SC_LEVEL_RATE_MID), -900);
    EXPECT_EQ(SimConst(SC_LEVEL_RATE_FAST), -1050);
    EXPECT_EQ(SimConst(SC_LEVEL_SPEED_MID), 3000);
    EXPECT_EQ(SimConst(SC_LEVEL_SPEED_FAST), 6000);
    EXPECT_EQ(SimConst(SC_GIMBAL_NUDGE), 94);
    EXPECT_EQ(SimConst(SC_LEVEL_STATE_TIMER), 0);

    // The performance load picks the row; at 30 frames a second the words are halved.
    const struct {
        uint32_t type;
        int16_t aiPitchLag;
    } types[] = {{0x203, 64}, {0x200, 64}, {0x208, 58}, {0x209, 58}, {0x210, 58}, {0x300, 64}};
    for (const auto &t : types) {
        MOBJ *obj = Spawn(4, t.type);
        ObjectPerformanceLoad(obj);
        EXPECT_EQ(ControlRate(CRW_AI_LAG_PITCH), t.aiPitchLag) << std::hex << t.type;
    }
    SetFrameFactor(32768);
    EXPECT_EQ(ControlRate(CRW_SERVO_PITCH), 112);
    EXPECT_EQ(ControlRate(CRW_AI_LAG_PITCH), 32);
    EXPECT_EQ(SimConst(SC_PLAYER_RATE_GAIN), 2560);
}

// ---- The rate pipeline ---------------------------------------------------------------------

TEST_F(DynamicsTest, AuthorityGrowsWithAirspeedToFullAt550)
{
    // The player's held stick: the servo stays at 1600, its raw increment is 1600 x a / 2^20,
    // the target ten times that, and the pitch increment lags half way toward it.
    const struct {
        int16_t airspeed;
        int16_t pitchRate;
    } cases[] = {{0, 0}, {275, 250}, {549, 495}, {550, 500}, {1000, 500}};
    for (const auto &c : cases) {
        MOBJ *player = Spawn(0, 0x203);
        player->airspeed = c.airspeed;
        player->pitchCommand = player->steeringWords[0] = 1600;
        AttitudeRateStep(player);
        EXPECT_EQ(player->steeringWords[0], 1600);
        EXPECT_EQ(player->pitchRate, c.pitchRate) << c.airspeed;
    }
}

TEST_F(DynamicsTest, ServoRatesFollowTheirCommandsAndReturnTowardNeutralFaster)
{
    const struct {
        int axis;
        int16_t servo, command, want;
    } cases[] = {
        {0, 40, 0, 0},        // released: all the way back (256 / 256)
        {2, -15, -10, -10},   // a negative command: all the way
        {1, 15, 10, 11},      // a positive command: 160 / 256 in place of 96
        {0, 800, 0, 50},      // a wide gap lowers the share: 240 / 256
        {1, 10, 100, 43},     // away from neutral: the plain rate, 96 / 256
        {2, 0, 4320, 4320},   // the roll rate 384 goes all the way
    };
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(3, 0x203);
        int16_t *commands[3] = {&obj->pitchCommand, &obj->yawCommand, &obj->rollCommand};
        obj->steeringWords[c.axis] = c.servo;
        *commands[c.axis] = c.command;
        AttitudeRateStep(obj);
        EXPECT_EQ(obj->steeringWords[c.axis], c.want) << c.axis << " " << c.servo;
    }
}

TEST_F(DynamicsTest, LagsMoveByTheirShareOrHalfTheGapAndDecayToZero)
{
    const struct {
        int32_t increment;
        int64_t target;
        int32_t k;
        int16_t want;
    } lags[] = {
        {0, 1, 128, 0},      // the share is 0: half the gap, which is 0
        {0, -1, 128, -1},    // the share is -1: half the gap, -1
        {0, 100, 128, 50},
        {10, 2, 64, 8},
        {-500, -499, 128, -500},
        {0, 100000, 128, 32767},
    };
    for (const auto &c : lags)
        EXPECT_EQ(IncrementLag(c.increment, c.target, c.k), c.want) << c.target;
    const struct {
        int32_t increment, k;
        int16_t want;
    } decays[] = {{7, 32, 0}, {-7, 32, 0}, {8, 32, 7}, {100, 64, 75}, {-100, 64, -75}, {0, 64, 0}};
    for (const auto &c : decays) EXPECT_EQ(IncrementDecay(c.increment, c.k), c.want) << c.increment;

    // In the air a dropping (stalled) nose takes no pull up; a stalled object follows half its
    // target.
    const struct {
        int16_t command, dropRate;
        bool stalled;
        int16_t want;
    } pitch[] = {
        {-300, 5, false, 7}, {300, 5, false, 80}, {300, 0, true, 42}, {-300, 0, false, -70}};
    for (const auto &c : pitch) {
        MOBJ *obj = Spawn(3, 0x203);
        obj->pitchCommand = c.command;
        obj->pitchRate = 7;
        obj->brakingRate = c.dropRate;
        if (c.stalled) obj->Flags5 |= FLAGS5_STALLED;
        AttitudeRateStep(obj);
        EXPECT_EQ(obj->pitchRate, c.want) << c.command << " " << c.dropRate << " " << c.stalled;
    }
}

TEST_F(DynamicsTest, OnTheGroundThePitchLagWaitsFor412AndTheCatapultHoldsYawAndRoll)
{
    const struct {
        int16_t airspeed;
        bool catapult;
        int16_t pitchRate, yawRate, rollRate;
    } cases[] = {
        {411, false, 0, 155, 50},
        {412, false, 370, 155, 50},
        {412, true, 0, 25, 0},
    };
    for (const auto &c : cases) {
        MOBJ *player = Spawn(0, 0x203);
        player->Flags2 |= FLAGS2_ON_GROUND;
        if (c.catapult) player->Flags4 |= FLAGS4_CATAPULT_HOLD;
        player->airspeed = c.airspeed;
        for (int i = 0; i < 3; i++) player->steeringWords[i] = 1600;
        player->pitchCommand = player->yawCommand = player->rollCommand = 1600;
        player->yawRate = 50;
        AttitudeRateStep(player);
        EXPECT_EQ(player->pitchRate, c.pitchRate) << c.airspeed << " " << c.catapult;
        EXPECT_EQ(player->yawRate, c.yawRate) << c.airspeed << " " << c.catapult;
        EXPECT_EQ(player->rollRate, c.rollRate) << c.airspeed << " " << c.catapult;
    }
    // Standing still (or on its hull) every increment only decays.
    MOBJ *player = Spawn(0, 0x203);
    player->Flags2 |= FLAGS2_ON_GROUND;
    player->speed = 0;
    player->steeringWords[2] = player->rollCommand = 1600;
    player->pitchRate = player->yawRate = player->rollRate = 100;
    AttitudeRateStep(player);
    EXPECT_EQ(player->pitchRate, 0);
    EXPECT_EQ(player->yawRate, 75);
    EXPECT_EQ(player->rollRate, 75);
}

TEST_F(DynamicsTest, TheStallWarningFollowsTheViewedPlayer)
{
    MOBJ *player = Spawn(0, 0x203);
    g_viewCore.viewedObject = player;
    player->Flags5 |= FLAGS5_STALLED;
    const struct {
        int32_t height;
        bool warn;
    } cases[] = {{0x1100, true}, {0x10FF, false}, {0x1100, true}};
    for (const auto &c : cases) {
        player->heightAboveGround = c.height;
        AttitudeRateStep(player);
        EXPECT_EQ((CockpitWarningBits[0] & COCKPIT_WARN_STALL) != 0, c.warn) << c.height;
    }
    // Another object leaves the player's bit alone.
    AttitudeRateStep(Spawn(5, 0x203));
    EXPECT_NE(CockpitWarningBits[0] & COCKPIT_WARN_STALL, 0);
    player->fuel = 0;
    AttitudeRateStep(player);
    EXPECT_EQ(CockpitWarningBits[0] & COCKPIT_WARN_STALL, 0);
}

// ---- The AI's levelling ----------------------------------------------------------------------

TEST_F(DynamicsTest, WingLevellingCommandsARollRateTowardLevel)
{
    const struct {
        int32_t roll;
        int16_t airspeed;
        bool large;
        int16_t want;
    } cases[] = {
        {200, 3000, false, -25},   {100, 3000, false, 0},    {28600, 3000, false, 25},
        {128, 3000, false, 0},     {136, 3000, false, -17},  {200, 3000, true, -1},
        {1000, 2999, false, -650}, {1000, 3000, false, -900}, {1000, 6000, false, -1050},
        {28000, 2999, false, 650}, {320, 2999, false, -650}, {1000, 2999, true, -40},
    };
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(3, 0x203, c.large ? FLAGS0_AI_PILOTED | FLAGS0_LARGE : FLAGS0_AI_PILOTED);
        obj->aiState = 4;
        obj->airspeed = c.airspeed;
        SetAttitude(obj, 0, 0, c.roll);
        FlightDynamicsStep(obj);
        EXPECT_EQ(obj->rollCommand, c.want) << c.roll << " " << c.airspeed << " " << c.large;
    }
    // A small pitch command is dropped near the target unless the pitch hold is on.
    const struct {
        int16_t command;
        uint32_t distance;
        bool hold;
        int16_t want;
    } pitch[] = {{240, 1435, false, 0}, {-240, 0, false, 0}, {241, 1435, false, 241},
                 {240, 1436, false, 240}, {240, 1435, true, 240}};
    for (const auto &c : pitch) {
        MOBJ *obj = Spawn(3, 0x203);
        obj->aiState = 14;
        obj->pitchCommand = c.command;
        obj->targetDistance = c.distance;
        SimSwitches.pitchHold = c.hold;
        FlightDynamicsStep(obj);
        EXPECT_EQ(obj->pitchCommand, c.want) << c.command << " " << c.distance << " " << c.hold;
    }
    // The AI's first mode levels only beyond 1600 units of bank, in any state.
    SimSwitches.pitchHold = 0;
    for (int32_t roll : {1600, 1601}) {
        MOBJ *obj = Spawn(3, 0x203);
        obj->aiState = 4;
        obj->rollCommand = 123;
        SetAttitude(obj, 0, 0, roll);
        ObjectStep.object = obj;
        ObjectStep.aiFirstMode = 1;
        FlightDynamicsStep(obj);
        EXPECT_EQ(obj->rollCommand, roll == 1600 ? 123 : -900) << roll;
    }
}

TEST_F(DynamicsTest, OnlyObjectsTheAiPilotsKeepTheirPitchAndRollCommands)
{
    // The AI-piloted bit of the first flag byte is the pilot's; the AI-flown bit of the fourth
    // byte alone does not keep the commands.
    const struct {
        uint8_t flags0, flags3;
        bool kept;
    } cases[] = {{FLAGS0_AI_PILOTED, 0, true}, {0, FLAGS3_AI_FLOWN, false}, {0, 0, false}};
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(3, 0x203, c.flags0);
        obj->Flags3 = c.flags3;
        obj->pitchCommand = 300;
        obj->yawCommand = 40;
        obj->rollCommand = 500;
        FlightDynamicsStep(obj);
        EXPECT_EQ(obj->pitchCommand, c.kept ? 300 : 0) << (int)c.flags0;
        EXPECT_EQ(obj->rollCommand, c.kept ? 500 : 0) << (int)c.flags0;
        EXPECT_EQ(obj->yawCommand, 40);
    }
}

TEST_F(DynamicsTest, TheControlBitsOfAnUnpilotedObjectAskForLevelling)
{
    const struct {
        uint32_t type;
        uint8_t bits;
        uint8_t aiState;
        int16_t rollRate;   // of the direct levelling, smoothed
        uint8_t wantState;
    } cases[] = {
        {0x300, 0x08 | 0x04 | 0x20, 1, -4, 1},   // vertical mode: levelled directly
        {0x300, 0x02 | 0x40, 1, -4, 1},          // lateral mode
        {0x300, 0x08 | 0x04, 1, 0, 1},           // not asked: the rate pipeline
        {0x300, 0x02, 1, 0, 1},
        {0x203, 0x02 | 0x40, 1, 0, 4},           // an aircraft enters the recover state
        {0x203, 0x02 | 0x40, 0, 0, 4},
    };
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(3, c.type, 0);
        obj->aiControlBits = c.bits;
        obj->aiState = c.aiState;
        obj->lifetime = 77;
        SetAttitude(obj, 0, 0, 1000);
        FlightDynamicsStep(obj);
        EXPECT_EQ(obj->rollRate, c.rollRate) << std::hex << c.type << " " << (int)c.bits;
        EXPECT_EQ(obj->aiState, c.wantState) << std::hex << c.type << " " << (int)c.bits;
        if (c.wantState != c.aiState) {
            EXPECT_EQ(obj->savedAiState, c.aiState);
            EXPECT_EQ(obj->lifetime, 0);
        }
    }
    // With the steering-limit switch on, that step decides instead (not for missiles).
    SimSwitches.steeringLimit = 1;
    FlightDynamicsStep(Spawn(3, 0x300, 0));
    EXPECT_TRUE(Called("steeringlimit"));
    s_calls.clear();
    FlightDynamicsStep(Spawn(3, 0x001, 0));
    EXPECT_FALSE(Called("steeringlimit"));
}

TEST_F(DynamicsTest, APilotedAircraftWhoseErrorsAreSmallLevelsItsWings)
{
    // Banked 38 degrees with the destination ahead and below: the steering law holds the bank
    // (a small lateral error, a descent waiting for the wings to level) and commands nothing,
    // so only the control bits' levelling rolls the aircraft out. Without it the aircraft
    // circled on, climbing, and the autopilot never reached its waypoints.
    const struct {
        int slot;
        uint8_t flags3;
        bool autopilot;
        int16_t rollCommand;
    } cases[] = {
        {3, 0, false, -900},              // an AI-piloted aircraft on its route
        {0, 0, true, -900},               // the player under the autopilot
        {3, FLAGS3_AI_FLOWN, false, 0},   // flown by the AI as a whole: no levelling here
    };
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(c.slot, 0x203);
        obj->Flags3 = c.flags3;
        if (c.autopilot) obj->Flags2 |= FLAGS2_AUTOPILOT;
        obj->aiState = AI_STATE_ROUTE;
        obj->aiControlBits = 0x76;  // small lateral and vertical errors, the destination ahead
        SetAttitude(obj, 0, 0, 3040);
        FlightDynamicsStep(obj);
        EXPECT_EQ(obj->rollCommand, c.rollCommand) << c.slot << " " << (int)c.flags3;
        EXPECT_EQ(obj->aiState, AI_STATE_ROUTE);
    }
}

// ---- Guided, scripted and remote attitudes -------------------------------------------------

TEST_F(DynamicsTest, TheGuidedPathScalesByTheMotorAndLevelsTheRoll)
{
    MOBJ *player = Spawn(0, 0x203, 0);
    const struct {
        bool ecm, damaged;
        int32_t roll;
        int16_t pitchRate, rollRate;
    } cases[] = {
        {false, false, 0, 375, 0},
        {true, false, 0, 187, 0},       // the player jams the radar missile: half
        {false, true, 0, 69, 0},        // damaged with the evasion switch: 0.1875
        {false, false, 1000, 375, -787},
        {false, false, 200, 375, -18},
        {false, false, 28600, 375, 18},
    };
    for (const auto &c : cases) {
        player->Flags6 = c.ecm ? FLAGS6_ECM : 0;
        MOBJ *missile = Spawn(7, 0x001);
        missile->target = TargetOfSlot(0);
        missile->brakingRate = 4096;   // half of the motor burnt
        missile->pitchCommand = 1000;
        if (c.damaged) missile->Flags5 |= FLAGS5_DAMAGED;
        SetAttitude(missile, 0, 0, c.roll);
        FlightDynamicsStep(missile);
        EXPECT_EQ(missile->pitchRate, c.pitchRate) << c.ecm << " " << c.damaged << " " << c.roll;
        EXPECT_EQ(missile->rollRate, c.rollRate) << c.roll;
    }
}

TEST_F(DynamicsTest, AScriptedAttitudeIsApproachedWhenTheSwitchIsOn)
{
    for (bool on : {true, false}) {
        SimSwitches.scriptedAttitude = on;
        MOBJ *obj = Spawn(3, 0x203);
        ObjectStep.object = obj;
        ObjectStep.directAttitude = 1;
        ObjectStep.scriptedAttitude[0] = 1600;
        ObjectStep.scriptedAttitude[1] = 27200;
        FlightDynamicsStep(obj);
        EXPECT_EQ(obj->pitchRate, on ? 100 : 0);
        EXPECT_EQ(obj->yawRate, on ? -100 : 0);
        if (on) {
            EXPECT_NEAR(obj->pitch, 100, 2);
            EXPECT_NEAR(Fold(obj->heading), -100, 2);
        }
    }
}

TEST_F(DynamicsTest, ARemoteCopyApproachesItsReportedAttitude)
{
    const struct {
        bool inverted;
        int16_t netRoll;
        int16_t pitchRate, yawRate, rollRate;
    } cases[] = {
        {false, 100, 100, -200, 25},
        {true, 100, 100, -200, 25},
        {true, 14400, -100, 200, 3600},
    };
    for (const auto &c : cases) {
        SimSwitches.invertedCorrection = c.inverted;
        MOBJ *obj = Spawn(3, 0x300);
        obj->Flags8 = FLAGS8_REMOTE;
        obj->netAttitude[0] = 390;
        obj->netAttitude[1] = 28000;
        obj->netAttitude[2] = c.netRoll;
        obj->netRates[0] = 10;  // the report advances first
        FlightDynamicsStep(obj);
        EXPECT_EQ(obj->netAttitude[0], 400);
        EXPECT_EQ(obj->pitchRate, c.pitchRate) << c.inverted << " " << c.netRoll;
        EXPECT_EQ(obj->yawRate, c.yawRate) << c.inverted << " " << c.netRoll;
        EXPECT_EQ(obj->rollRate, c.rollRate) << c.inverted << " " << c.netRoll;
        // In the air the increments are added straight.
        EXPECT_EQ(Fold(obj->pitch), c.pitchRate);
        EXPECT_EQ(Fold(obj->heading), c.yawRate);
        EXPECT_EQ(obj->roll, c.rollRate);
        EXPECT_EQ(g_worldFakeLog.groundContact, 0);
    }
    // Below the ground or on it the copy goes through the translate step.
    MOBJ *obj = Spawn(3, 0x300);
    obj->Flags8 = FLAGS8_REMOTE;
    obj->heightAboveGround = -1;
    FlightDynamicsStep(obj);
    EXPECT_EQ(g_worldFakeLog.groundContact, 1);
}

TEST_F(DynamicsTest, ANetworkOwnedObjectIsSentWhenItsPredictionDriftsFiveDegrees)
{
    int sent = 0, kept = 0;
    for (int32_t heading : {380, 399, 400, 401, 420}) {
        MOBJ *obj = Spawn(6, 0x300);
        obj->Flags8 = FLAGS8_REPORTED_HERE;
        SetAttitude(obj, 0, heading, 0);
        FlightDynamicsStep(obj);
        // The prediction stayed at the attitude its peers were sent.
        EXPECT_EQ(obj->sentAttitude[1], 0);
        const bool drift = std::abs(Fold(obj->heading - obj->sentAttitude[1])) >= 400;
        EXPECT_EQ((obj->Flags9 & FLAGS9_FIRED_ON_COMMAND) != 0, drift) << heading;
        (drift ? sent : kept)++;
        if (heading == 380 || heading == 420) {
            EXPECT_EQ(drift, heading == 420);
        }
    }
    EXPECT_GT(sent, 0);
    EXPECT_GT(kept, 0);
    // The prediction composes toward the reported attitude and keeps what it composed.
    MOBJ *obj = Spawn(6, 0x300);
    obj->Flags8 = FLAGS8_REPORTED_HERE;
    obj->netAttitude[1] = 2000;
    FlightDynamicsStep(obj);
    EXPECT_NEAR(obj->sentAttitude[1], 500, 2);
    Mat16 m;
    MatrixFromAnglesFixed(obj->sentAttitude[0], obj->sentAttitude[1], obj->sentAttitude[2], &m);
    EXPECT_EQ(std::memcmp(&m, &NetSentOrientations[6], sizeof m), 0);
    EXPECT_TRUE(obj->Flags9 & FLAGS9_FIRED_ON_COMMAND);
    // A network-owned record outside the table is an internal error, not a table index.
    MOBJ stray = *obj;
    const uint32_t before = DebugInternalErrors();
    FlightDynamicsStep(&stray);
    EXPECT_EQ(DebugInternalErrors(), before + 1);
}

// ---- Ground contact --------------------------------------------------------------------------

TEST_F(DynamicsTest, TheContactPlaneLiftsAndTurnsTheObjectWithinItsLimit)
{
    WorldFakeInstall({.groundHeight = 1000, .planePitch = -300, .planeRoll = 200});
    const struct {
        uint32_t type;
        bool large;
        uint8_t hull;
        bool rests;
        int16_t pitch, roll;
        int32_t altitude;
    } cases[] = {
        {0x203, false, 0, true, 28500, 200, 1200},
        {0x203, true, 2, true, 28500, 200, 1200},
        {0x203, true, 3, true, 28800 - 0x60, 0x60, 1200},
        {0x905, false, 0, true, 28500, 200, 1200},
        {0x400, false, 3, true, 28500, 200, 1200},
        {0x400, false, 2, false, 0, 0, 1150},   // a ship on fewer than three hull points
        {0x601, false, 0, false, 0, 0, 1150},
    };
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(3, c.type, c.large ? FLAGS0_LARGE : 0);
        obj->modelHandle = 1;
        obj->altitude = 1150;  // the gear 50 in the ground
        obj->heightAboveGround = 150;
        obj->hullContactCount = c.hull;
        obj->velocity[1] = -500;
        g_worldFakeLog.contactPlane = 0;
        EXPECT_EQ(ContactPlaneStep(obj), c.rests) << std::hex << c.type;
        EXPECT_EQ(obj->pitch, c.pitch) << std::hex << c.type << " " << c.large;
        EXPECT_EQ(obj->roll, c.roll) << std::hex << c.type << " " << c.large;
        EXPECT_EQ(obj->altitude, c.altitude) << std::hex << c.type;
        EXPECT_EQ(g_worldFakeLog.contactPlane, c.rests ? 1 : 0) << std::hex << c.type;
        EXPECT_EQ(obj->velocity[1], c.type == 0x400 && c.hull < 3 ? 0 : -500);
    }
}

TEST_F(DynamicsTest, TouchdownAndLiftOffFollowTheGroundContact)
{
    WorldFakeInstall({.groundHeight = 1000});
    const struct {
        const char *what;
        uint32_t type;
        int32_t gearAbove;      // the gear points' height over the ground
        int32_t height;         // height above ground
        bool model, onGround, deckRest, atRest, catapult, hook;
        int16_t contactWord;
        bool touchdown, liftoff;
    } cases[] = {
        {"sinking in", 0x203, -50, 150, true, false, false, false, false, false, 5, true, false},
        {"barely in", 0x203, -10, 190, true, false, false, false, false, false, 5, false, false},
        {"at rest", 0x203, -10, 190, true, false, false, true, false, false, 5, true, false},
        {"just above", 0x203, 100, 300, true, false, false, false, false, false, 5, false, false},
        {"rolling", 0x203, -30, 170, true, true, false, false, false, false, 5, false, false},
        {"climbing away", 0x203, 300, 500, true, true, false, false, false, false, 5, false, true},
        {"on a deck", 0x203, 300, 500, true, true, true, false, false, false, 5, false, false},
        {"missile in", 0x001, -10, -10, false, false, false, false, false, false, 5, true, false},
        {"missile 0", 0x001, -10, -10, false, false, false, false, false, false, 0, false, false},
        {"catapult, hook", 0x203, 300, 500, false, false, false, false, true, true, 5, true, false},
        {"catapult", 0x203, 300, 500, false, false, false, false, true, false, 5, false, false},
    };
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(3, c.type, 0);
        obj->modelHandle = c.model ? 1 : 0;
        obj->altitude = 1000 + 200 + c.gearAbove;
        obj->heightAboveGround = c.height;
        obj->contactWord = c.contactWord;
        if (c.onGround) obj->Flags2 |= FLAGS2_ON_GROUND;
        if (c.deckRest) obj->Flags4 |= FLAGS4_CONTACTS_FILLED;
        if (c.atRest) obj->speed = 0;
        if (c.catapult) obj->Flags4 |= FLAGS4_CATAPULT_HOLD;
        if (c.hook) obj->Flags3 |= FLAGS3_HOOK_ENGAGED;
        s_calls.clear();
        g_worldFakeLog.groundContact = 0;
        ObjectMotionStep(obj);
        EXPECT_EQ(g_worldFakeLog.groundContact, 1) << c.what;
        EXPECT_EQ(Called("touchdown"), c.touchdown) << c.what;
        EXPECT_EQ(Called("liftoff"), c.liftoff) << c.what;
    }
    // High above the ground while the flight runs there is no ground query and no contact.
    MOBJ *obj = Spawn(3, 0x203);
    obj->modelHandle = 1;
    obj->hullContactCount = 2;
    obj->heightAboveGround = 0xB301;
    g_worldFakeLog = WorldFakeLog{};
    ObjectMotionStep(obj);
    EXPECT_EQ(g_worldFakeLog.groundContact, 0);
    EXPECT_EQ(obj->hullContactCount, 0);
    // The contact points are set up once for an attitude, and again for the composed one.
    EXPECT_EQ(g_worldFakeLog.setupContactPoints, 2);
    EXPECT_TRUE(obj->Flags10 & FLAGS10_CONTACTS_REBUILT);
    ObjectMotionStep(obj);
    EXPECT_EQ(g_worldFakeLog.setupContactPoints, 3);
}

// ---- Composition: the pitch-levelling state, the stall and the gimbal guard -------------------

TEST_F(DynamicsTest, AiStateFourteenBringsThePitchTowardLevel)
{
    const struct {
        int32_t pitch, want;
    } cases[] = {{1000, 920}, {28700, 28780}, {50, 0}, {28780, 0}};
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(3, 0x300);
        obj->aiState = 14;
        SetAttitude(obj, c.pitch, 0, 0);
        const int32_t composed = Fold(Composed(obj, 0, 0, 0).pitch);
        ObjectTranslateStep(obj, 0, 0, 0);
        const int32_t step = std::min(std::abs(composed), 80);
        EXPECT_EQ(Fold(obj->pitch), composed - (composed > 0 ? step : -step)) << c.pitch;
        EXPECT_NEAR(Fold(obj->pitch), Fold(c.want), 2) << c.pitch;
    }
}

TEST_F(DynamicsTest, BelowTheStallSpeedTheNoseDropsAndAboveItTheStallClears)
{
    // Stall speed 7200 x 23 / 256 = 646 level, less as the nose drops; airspeed 300 stalls.
    // A remote copy is not turn-coordinated, so nothing but the stall moves its attitude.
    MOBJ *obj = Spawn(3, 0x203);
    obj->Flags8 = FLAGS8_REMOTE;
    obj->airspeed = 300;
    int32_t previousRate = 0;
    for (int frame = 0; frame < 60; frame++) {
        const int32_t composed = Composed(obj, 0, 0, 0).pitch;
        ObjectTranslateStep(obj, 0, 0, 0);
        ASSERT_TRUE(obj->Flags5 & FLAGS5_STALLED) << frame;
        EXPECT_GE(obj->brakingRate, previousRate);
        EXPECT_LE(obj->brakingRate, 20);
        int32_t want = (composed + obj->brakingRate) % 28800;
        if (want > 4800 && want < 14400) want -= 80;
        EXPECT_EQ(obj->pitch, want) << frame;
        EXPECT_EQ(obj->pitchRate, 0);
        previousRate = obj->brakingRate;
    }
    EXPECT_EQ(obj->brakingRate, 20);
    // Diving steeper than 4800 the nose comes back by 80 a frame.
    obj->airspeed = 100;
    SetAttitude(obj, 6000, 0, 0);
    const int32_t composed = Composed(obj, 0, 0, 0).pitch;
    ObjectTranslateStep(obj, 0, 0, 0);
    EXPECT_EQ(obj->pitch, composed + 20 - 80);
    // Above the stall speed the stall clears and the drop rate is 0.
    obj->airspeed = 700;
    SetAttitude(obj, 0, 0, 0);
    ObjectTranslateStep(obj, 0, 0, 0);
    EXPECT_FALSE(obj->Flags5 & FLAGS5_STALLED);
    EXPECT_EQ(obj->brakingRate, 0);

    // The nose up and a bank either way raise the stall speed.
    const struct {
        int32_t pitch, roll;
        int16_t airspeed;
        bool stalls;
    } cases[] = {
        {25200, 0, 969, true}, {25200, 0, 971, false},    // (7200 + 3600) x 23 / 256 = 970
        {0, 7200, 968, true},  {0, 7200, 970, false},     // 646 + 646 x 64 / 128 = 969
        {0, 21600, 968, true}, {0, 21600, 970, false},
    };
    for (const auto &c : cases) {
        MOBJ *a = Spawn(4, 0x203);
        a->airspeed = c.airspeed;
        SetAttitude(a, c.pitch, 0, c.roll);
        ObjectTranslateStep(a, 0, 0, 0);
        EXPECT_EQ((a->Flags5 & FLAGS5_STALLED) != 0, c.stalls)
            << c.pitch << " " << c.roll << " " << c.airspeed;
    }
}

TEST_F(DynamicsTest, ThePlayerStallsByItsAngleOfAttackAndFeelsTheBuffetOnce)
{
    MOBJ *player = Spawn(0, 0x203);
    player->airspeed = 1000;
    // 30 degrees below the nose: the up component -8192 x 16384, the nose 14189 x 16384.
    s_aoa = {30, 14189 << 14, -(8192 << 14)};
    ObjectTranslateStep(player, 0, 0, 0);   // S = 8192 x 23 / 256 = 736 < 1000 x 0.866
    EXPECT_FALSE(player->Flags5 & FLAGS5_STALLED);
    player->airspeed = 840;                 // 840 x 0.866 = 727
    ObjectTranslateStep(player, 0, 0, 0);
    EXPECT_TRUE(player->Flags5 & FLAGS5_STALLED);
    ObjectTranslateStep(player, 0, 0, 0);
    int buffets = 0;
    for (const std::string &c : s_calls) buffets += c == "buffet";
    EXPECT_EQ(buffets, 1);
    // Without the stall switch the player never stalls.
    SimSwitches.stall = 0;
    player->Flags5 = 0;
    ObjectTranslateStep(player, 0, 0, 0);
    EXPECT_FALSE(player->Flags5 & FLAGS5_STALLED);
}

TEST_F(DynamicsTest, TheGimbalGuardRefusesTheFirstFlipNearTheVerticalAndPushesOn)
{
    // A helicopter pitching through the vertical: the composition flips heading and roll.
    MOBJ *obj = Spawn(3, 0x300);
    SetAttitude(obj, 7000, 1000, 300);
    obj->pitchCommand = 500;
    obj->pitchRate = 400;
    const ComposedAttitude c = Composed(obj, 400, 0, 0);
    ASSERT_GT(c.pitch, 6000);
    ASSERT_LT(c.pitch, 22800);
    ASSERT_GT(std::abs(Fold(c.heading - 1000)), 12000);
    ASSERT_GT(std::abs(Fold(c.roll - 300)), 12000);
    ObjectTranslateStep(obj, 400, 0, 0);
    EXPECT_EQ(obj->pitch, 7000);
    EXPECT_EQ(obj->heading, 1000);
    EXPECT_EQ(obj->roll, 300);
    EXPECT_TRUE(obj->Flags7 & FLAGS7_LARGE_ATTITUDE_ERROR);
    EXPECT_EQ(obj->pitchRate, 494);
    // The second time the flip is taken and the flag clears.
    ObjectTranslateStep(obj, 494, 0, 0);
    EXPECT_NE(obj->heading, 1000);
    EXPECT_FALSE(obj->Flags7 & FLAGS7_LARGE_ATTITUDE_ERROR);
    // Without a pitch command the yaw increment is pushed, in its own direction.
    MOBJ *b = Spawn(4, 0x300);
    SetAttitude(b, 7000, 1000, 300);
    b->yawRate = -10;
    ObjectTranslateStep(b, 400, 0, 0);
    EXPECT_EQ(b->yawRate, -104);
    EXPECT_EQ(b->pitchRate, 0);
    // A small turn near the vertical is stored as it comes.
    MOBJ *d = Spawn(5, 0x300);
    SetAttitude(d, 6500, 1000, 300);
    const ComposedAttitude e = Composed(d, 0, 50, 0);
    ObjectTranslateStep(d, 0, 50, 0);
    EXPECT_EQ(d->heading, e.heading);
    EXPECT_FALSE(d->Flags7 & FLAGS7_LARGE_ATTITUDE_ERROR);
}

// ---- Turn coordination ---------------------------------------------------------------------

TEST_F(DynamicsTest, TurnCoordinationFadesByPitchAndTurnsTowardTheLowerWing)
{
    // 60 degrees of bank: the load |s| x 64 / 256 (below the cap of 5120) less a quarter; the
    // pitch term pulls either way, the heading term takes the side of the bank.
    const FixedSinCos sc = SinCosFixed(4800);
    const int32_t full = std::abs(sc.sine) * 64 / 256, load = full - full / 4;
    const int32_t pitchTerm = -(sc.sine * load / (1 << 19));
    const int32_t headingTerm = -(sc.cosine * load / (1 << 19));
    ASSERT_LT(pitchTerm, -60);
    ASSERT_LT(headingTerm, -30);
    const struct {
        int32_t pitch;   // degrees
        int32_t fade;
    } cases[] = {{0, 256}, {21, 140}, {42, 0}, {46, 0}, {-21, 140}};
    for (const auto &c : cases) {
        for (int32_t side : {1, -1}) {
            const int32_t roll = side > 0 ? 4800 : 28800 - 4800;
            MOBJ *obj = Spawn(3, 0x203);
            SetAttitude(obj, (c.pitch * 80 + 28800) % 28800, 0, roll);
            // Smoothed turn words already at their terms stay there.
            obj->turnIncrements[0] = (int16_t)pitchTerm;
            obj->turnIncrements[1] = (int16_t)(headingTerm * side);
            const TurnIncrements t = TurnCoordinationStep(obj, roll);
            EXPECT_EQ(obj->bankSine, sc.sine * side);
            EXPECT_EQ(obj->turnIncrements[0], pitchTerm);
            EXPECT_EQ(obj->turnIncrements[1], headingTerm * side);
            EXPECT_EQ(t.pitch, pitchTerm * c.fade / 256 / 2) << c.pitch << " " << side;
            EXPECT_EQ(t.heading, headingTerm * side * c.fade / 256 / 2) << c.pitch << " " << side;
        }
    }
    // The turn load is capped, the words approach their terms by 16 / 256, and a falling
    // object is not coordinated.
    MOBJ *obj = Spawn(3, 0x203);
    obj->seatLinkOrTurnLimit = 1000;
    TurnCoordinationStep(obj, 4800);
    EXPECT_EQ(obj->turnIncrements[0], ApproachByFrameTime(0, -(sc.sine * 750 / (1 << 19)), 16));
    obj->Flags1 |= FLAGS1_FALLING;
    const TurnIncrements t = TurnCoordinationStep(obj, 4800);
    EXPECT_EQ(t.pitch, 0);
    EXPECT_EQ(t.heading, 0);
}

// ---- The ballistic path ---------------------------------------------------------------------

TEST_F(DynamicsTest, BallisticObjectsTurnAlongTheirPathAndLevelTheirRoll)
{
    const struct {
        uint32_t type;
        int32_t vx, vy, vz;       // velocity / 256
        int32_t roll;
        int32_t pathPitch, pathHeading;
        int32_t wantRoll;
    } cases[] = {
        {0x601, 0, -100, 100, 1000, 3600, 0, 520},      // a bomb: the nose along the path
        {0x601, 0, 100, 100, 20000, 25200, 0, 20480},   // thrown up
        {0x50B, 0, -100, 0, 300, 0, 1000, 0},           // a seat falls upright
        {0x50B, 0, 0, 10000, 28500, 21600, 0, 0},       // a seat thrown forward lies back
        {0xA00, 0, 50, 10000, 0, 21600, 0, 0},          // a pilot never rises in the path
    };
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(3, c.type, 0);
        obj->velocity[0] = c.vx * 256;
        obj->velocity[1] = c.vy * 256;
        obj->velocity[2] = c.vz * 256;
        SetAttitude(obj, 0, 1000, c.roll);
        ObjectMotionStep(obj);
        EXPECT_EQ(obj->roll, c.wantRoll) << std::hex << c.type;
        const int32_t pitch = ApproachAngleByFrameTime(0, (int16_t)c.pathPitch, 480, 16);
        const int32_t heading = ApproachAngleByFrameTime(1000, (int16_t)c.pathHeading, 480, 16);
        EXPECT_NEAR(obj->pitch, pitch, 2) << std::hex << c.type;
        EXPECT_NEAR(obj->heading, heading, 2) << std::hex << c.type;
        EXPECT_EQ(s_calls.size(), 0u);
    }
    // Pilots 0xA01 to 0xA04 fly the dynamics instead.
    MOBJ *pilot = Spawn(3, 0xA02, 0);
    pilot->velocity[1] = -100 * 256;
    SetAttitude(pilot, 0, 1000, 1000);
    ObjectMotionStep(pilot);
    EXPECT_NEAR(pilot->roll, 1000, 2);
}

// ---- A trace of the player at full stick ------------------------------------------------------

TEST_F(DynamicsTest, TraceThePlayersFullStickRates)
{
    // The stick held at full deflection, so the servo rates stand at the commands: the
    // increments settle within a second, then the attitude is read over a fifth of a second.
    const struct {
        int32_t factor;
        int framesPerSecond;
    } clocks[] = {{65536, 15}, {32768, 30}};
    for (const auto &clock : clocks) {
        SetFrameFactor(clock.factor);
        const int settle = clock.framesPerSecond, window = clock.framesPerSecond / 5;
        const auto measure = [&](int axis, int16_t command) {
            MOBJ *player = Spawn(0, 0x203, 0);
            SetAttitude(player, axis == 0 ? 3000 : 0, 0, 0);
            int16_t *commands[3] = {&player->pitchCommand, &player->yawCommand,
                                    &player->rollCommand};
            *commands[axis] = player->steeringWords[axis] = command;
            const int16_t *angles[3] = {&player->pitch, &player->heading, &player->roll};
            double sum = 0;
            for (int f = 0; f < settle + window; f++) {
                const int32_t before = *angles[axis];
                ObjectMotionStep(player);
                if (f >= settle) sum += Fold(*angles[axis] - before);
            }
            const int16_t increments[3] = {player->pitchRate, player->yawRate, player->rollRate};
            return std::make_pair(sum / window, increments[axis]);
        };
        // Full stick back is -800 (the pitch limit), full right 4320 (the roll limit of 0x203).
        const auto pitch = measure(0, -800);
        const auto roll = measure(2, 4320);
        EXPECT_NEAR(pitch.second, -500 * clock.factor / 65536, 1);
        EXPECT_NEAR(roll.second, 2700 * clock.factor / 65536, 1);
        const double pitchDegrees = -pitch.first * clock.framesPerSecond / 80.0;
        const double rollDegrees = roll.first * clock.framesPerSecond / 80.0;
        std::printf("[ trace    ] %d frames a second: pitch %.1f units a frame (%.1f degrees a "
                    "second), roll %.1f units a frame (%.1f degrees a second)\n",
                    clock.framesPerSecond, pitch.first, pitchDegrees, roll.first, rollDegrees);
        // The formulas: 800 x 65536 / 2^20 x 10 = 500 and 4320 x 65536 / 2^20 x 10 = 2700
        // units per 1/15 s, about 94 and 506 degrees a second at either frame rate.
        EXPECT_NEAR(pitchDegrees, 93.75, 2.0);
        EXPECT_NEAR(rollDegrees, 506.25, 10.0);
    }
}
