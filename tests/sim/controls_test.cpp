// Aircraft performance tables and the player's controls: the group selection and spot values
// of the tables, the load term, the damage halving, the throttle response by altitude and the
// sink gains; the player's pitch, yaw and roll by stick, pedals and keys with the catapult and
// the pause; the throttle command and the throttle step; the speed terms and the velocity; the
// AI's speed schedule. The frame factor is one frame of 1/15 s.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/disptables.h"
#include "cockpit/keycommand.h"
#include "cockpit/overlays.h"
#include "core/clockfactor.h"
#include "core/fixmat.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/scaledtables.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "render/head.h"
#include "sim/controls.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "tests/support/objtable_fixture.h"

class ControlsTest : public ObjectTableFixture {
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
        FrameFactor16 = 65536;
        g_frameScaledTables.smoothedFactor = 65536;
        SimScaledConstantsInit();
        FrameScaledTablesUpdate();
        DetailTablesScale();
        FlightBits = FLIGHT_BIT_RUNNING;
        SimPaused = 0;
        SimSwitches = SimSwitchesDefaults;
        ObjectStep = ObjectStepScratch{};
        JoyControls = JoyControlState{};
        JoyControllerFlags = 0;
        InputEventState.rudder = 0;
        g_overlayState.pauseOverlayKind = 0;
        TargetPodMode = 0;
        PodState.viewRequest = 0;
        FlightKind = 2;
        KeyFlightRequests = KeyFlightRequestsRec{};
        EditorSlewMode = 0;
        CompressorStallLatch = 0;
    }
    void TearDown() override
    {
        g_frameScaledTables = savedFrame;
        g_worldScaleTables = savedWorld;
        FrameFactor16 = savedFactor;
        FlightBits = 0;
        SimSwitches = SimSwitchesDefaults;
        ObjectStep = ObjectStepScratch{};
        JoyControls = JoyControlState{};
        JoyControllerFlags = 0;
        FlightKind = 0;
        ObjectTableFixture::TearDown();
    }
    // An active object of the slot flying level with its nose along +z.
    static MOBJ *Spawn(int slot, uint32_t type)
    {
        MOBJ *obj = Slot(slot);
        *obj = MOBJ{};
        obj->Flags0 = FLAGS0_ACTIVE | FLAGS0_AI_PILOTED;
        obj->Flags1 = FLAGS1_FLYING;
        obj->type = type;
        obj->target = TARGET_NONE;
        obj->altitude = 1000000;
        obj->airspeed = obj->speed = obj->commandedSpeed = 3000;
        obj->fuel = 0;
        ObjectSetOrientation(obj, 0, 0, 0);
        return obj;
    }
    static const int32_t *P() { return CurrentPerformance.p; }
};

// ---- Tables and the performance load ----------------------------------------------------------

TEST_F(ControlsTest, TypesPickTheirGroupAndTheGroupsHoldTheirValues)
{
    struct Case {
        uint32_t type;
        PerformanceGroup group;
    } cases[] = {
        {0x200, PERF_GROUP_200}, {0x300, PERF_GROUP_CAT3}, {0x305, PERF_GROUP_CAT3},
        {0x100, PERF_GROUP_DEFAULT}, {0x202, PERF_GROUP_DEFAULT}, {0x207, PERF_GROUP_DEFAULT},
        {0x203, PERF_GROUP_203}, {0x210, PERF_GROUP_210}, {0x208, PERF_GROUP_208},
        {0x209, PERF_GROUP_209},
    };
    for (const Case &c : cases) EXPECT_EQ(PerformanceGroupOf(c.type), c.group) << std::hex << c.type;

    struct Spot {
        PerformanceGroup group;
        int32_t p17, p30, p35, p36, p40;
    } spots[] = {
        {PERF_GROUP_CAT3, 192, 1408, 10106000, 23, 16}, {PERF_GROUP_200, 164, 3000, 10106000, 23, 48},
        {PERF_GROUP_DEFAULT, 164, 4000, 10106000, 23, 36}, {PERF_GROUP_203, 208, 4320, 10474000, 20, 30},
        {PERF_GROUP_210, 164, 4320, 10841000, 18, 20}, {PERF_GROUP_208, 164, 4320, 10841000, 18, 20},
        {PERF_GROUP_209, 164, 4320, 10841000, 18, 20},
    };
    for (const Spot &s : spots) {
        const int32_t *p = PerformanceTables[s.group].p;
        EXPECT_EQ(p[17], s.p17) << s.group;
        EXPECT_EQ(p[30], s.p30) << s.group;
        EXPECT_EQ(p[31], -s.p30) << s.group;
        EXPECT_EQ(p[35], s.p35) << s.group;
        EXPECT_EQ(p[36], s.p36) << s.group;
        EXPECT_EQ(p[40], s.p40) << s.group;
        EXPECT_EQ(p[0], 4080);
        EXPECT_EQ(p[42], s.group <= PERF_GROUP_DEFAULT ? 28080 : 27840) << s.group;
    }
    EXPECT_EQ(PerformanceTables[PERF_GROUP_209].p[34], 2752);
    EXPECT_EQ(PerformanceTables[PERF_GROUP_208].p[34], 3853);
    EXPECT_EQ(PerformanceTables[PERF_GROUP_CAT3].p[23], 2359296);

    // The load copies the type's record and control-rate row.
    MOBJ *ai = Spawn(3, 0x209);
    ObjectPerformanceLoad(ai);
    EXPECT_EQ(P()[PERF_RUDDER_FADE_SPEED], 2752);
    EXPECT_EQ(CurrentControlRateRow, FRAME_ROW_CONTROL_RATES_29);
    ai->type = 0x203;
    ObjectPerformanceLoad(ai);
    EXPECT_EQ(P()[PERF_THRUST], 208);
    EXPECT_EQ(CurrentControlRateRow, FRAME_ROW_CONTROL_RATES);
}

TEST_F(ControlsTest, LoadTermAtItsBounds)
{
    struct Case {
        uint16_t stores;
        int32_t fuel;
        int16_t airspeed;
        int32_t load;
    } cases[] = {
        {0, 0, 2202, 0},             // empty and at the reference speed
        {2000, 0, 2202, 64},         // at the cap
        {1000, 4096 * 1500, 3000, 64},  // stores plus fuel above the cap
        {1000, 0, 2202, 32},
        {0, 0, 0, 76},               // no airspeed
        {0, 0, 1101, 38},            // half the reference speed
        {0, 0, -500, 76},            // backwards counts as none
        {2000, 0, 0, 140},
    };
    MOBJ *ai = Spawn(2, 0x202);
    for (const Case &c : cases) {
        ai->storesWeight = c.stores;
        ai->fuel = c.fuel;
        ai->airspeed = c.airspeed;
        ObjectPerformanceLoad(ai);
        EXPECT_EQ(CurrentLoadTerm, c.load) << c.stores << " " << c.fuel << " " << c.airspeed;
    }
}

TEST_F(ControlsTest, DamageBitsHalveTheirLimits)
{
    struct Case {
        uint16_t damage;
        int32_t pitch[2], yaw[2], roll[2];
    } cases[] = {
        {0, {800, -960}, {256, -256}, {4000, -4000}},
        {0x20, {400, -480}, {256, -256}, {4000, -4000}},
        {0x10, {800, -960}, {128, -128}, {4000, -4000}},
        {0x04, {800, -960}, {256, -256}, {2000, -2000}},
        {0x08, {800, -960}, {256, -256}, {2000, -2000}},
        {0x0C, {800, -960}, {256, -256}, {1000, -1000}},
        {0x3C, {400, -480}, {128, -128}, {1000, -1000}},
    };
    MOBJ *ai = Spawn(2, 0x202);
    for (const Case &c : cases) {
        ai->damageWord = c.damage;
        ObjectPerformanceLoad(ai);
        EXPECT_EQ(P()[24], c.pitch[0]) << c.damage;
        EXPECT_EQ(P()[25], c.pitch[1]) << c.damage;
        EXPECT_EQ(P()[28], c.yaw[0]) << c.damage;
        EXPECT_EQ(P()[29], c.yaw[1]) << c.damage;
        EXPECT_EQ(P()[30], c.roll[0]) << c.damage;
        EXPECT_EQ(P()[31], c.roll[1]) << c.damage;
    }
    // The table itself is never changed by a load.
    EXPECT_EQ(PerformanceTables[PERF_GROUP_DEFAULT].p[30], 4000);
}

TEST_F(ControlsTest, PlayerThrottleResponseFollowsAltitudeAndPitch)
{
    MOBJ *player = Spawn(0, 0x202);
    const int32_t reference = 8035072;
    struct Case {
        int32_t altitude;
        int32_t pitch;
        int32_t response, responseAb;
    } cases[] = {
        {0, 0, 128, 280},                   // the sea-level pair
        {reference, 0, 164, 768},           // the reference pair
        {reference + reference / 2, 0, 150, 528},
        {2 * reference, 0, 136, 288},       // the high pair
        {3 * reference, 0, 136, 288},       // and no further
        {2 * reference, 4800, 132, 284},    // nose down 60 degrees: half the altitude value
        {2 * reference, 24000, 130, 282},   // nose up 60 degrees: the cube is below a quarter
        {2 * reference, 7200, 128, 280},    // straight down: the sea-level value
        {-5000, 0, 128, 280},
    };
    for (const Case &c : cases) {
        player->altitude = c.altitude;
        player->pitch = (int16_t)c.pitch;
        ObjectPerformanceLoad(player);
        EXPECT_NEAR(PlayerPerformance.throttleResponse, c.response, 1) << c.altitude << " " << c.pitch;
        EXPECT_NEAR(PlayerPerformance.throttleResponseAb, c.responseAb, 1) << c.altitude << " " << c.pitch;
        EXPECT_EQ(P()[PERF_THRUST], PlayerPerformance.throttleResponse);
        EXPECT_EQ(P()[PERF_THRUST_AB], PlayerPerformance.throttleResponseAb);
    }
    // Without the altitude switch the record's pair stands; other objects are never adjusted.
    SimSwitches.altitudePerformance = 0;
    player->altitude = 0;
    ObjectPerformanceLoad(player);
    EXPECT_EQ(P()[PERF_THRUST], 164);
    SimSwitches.altitudePerformance = 1;
    MOBJ *ai = Spawn(4, 0x202);
    ai->altitude = 0;
    ObjectPerformanceLoad(ai);
    EXPECT_EQ(P()[PERF_THRUST], 164);
}

TEST_F(ControlsTest, PlayerSinkGainsDropWithTheFlapsFullyOut)
{
    MOBJ *player = Spawn(0, 0x203);
    ObjectPerformanceLoad(player);
    EXPECT_EQ(PlayerPerformance.sinkGain, 30);
    EXPECT_EQ(PlayerPerformance.lowSpeedSinkGain, 80);
    player->parts[28].state = PART_STATE_DOWN;  // still moving out
    ObjectPerformanceLoad(player);
    EXPECT_EQ(PlayerPerformance.sinkGain, 30);
    player->parts[28].state = PART_STATE_DOWN | PART_STATE_SETTLED;
    ObjectPerformanceLoad(player);
    EXPECT_EQ(PlayerPerformance.sinkGain, 16);
    EXPECT_EQ(PlayerPerformance.lowSpeedSinkGain, 66);
}

// ---- The player's controls ----------------------------------------------------------------------

TEST_F(ControlsTest, PitchByStickKeysAndOnTheCatapult)
{
    MOBJ *player = Spawn(0, 0x202);
    JoyControllerFlags = JOY_FLAG_STICK;
    struct Case {
        int16_t stick;
        int32_t command;
    } sticks[] = {{-128, 800}, {127, -792}, {64, -400}, {-64, 400}};
    for (const Case &c : sticks) {
        JoyControls.pitch = c.stick;
        PlayerControlStep(player);
        EXPECT_EQ(player->pitchCommand, c.command) << c.stick;
    }
    // A centred stick brings the command back toward 0 by W12.
    const int32_t w12 = ControlRate(CRW_KEY_PITCH);
    ASSERT_GT(w12, 0);
    JoyControls.pitch = 1;
    PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, 400 - w12);

    // A pitch key takes over from the stick: the nose-up key (0x20, Down) reaches -960 and no
    // further; the nose-down key (0x10, Up) reaches +800.
    player->pitchCommand = 0;
    player->controlRequest = 0x20;
    PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, -w12);
    for (int i = 0; i < 40; i++) PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, -960);
    // Let go with the stick option on and the stick centred: back toward 0 by W12, as without
    // the stick.
    player->controlRequest = 0;
    JoyControls.pitch = 0;
    PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, -960 + w12);
    for (int i = 0; i < 40; i++) PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, 0);
    player->controlRequest = 0x10;
    for (int i = 0; i < 40; i++) PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, 800);

    // On the catapult stroke the command stays between P27 and P26.
    player->Flags4 |= FLAGS4_CATAPULT_HOLD;
    player->commandedSpeed = 200;
    PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, -700);
    player->controlRequest = 0x20;
    for (int i = 0; i < 40; i++) {
        PlayerControlStep(player);
        EXPECT_GE(player->pitchCommand, -900);
        EXPECT_LE(player->pitchCommand, -700);
    }
    EXPECT_EQ(player->pitchCommand, -900);
    // Held on the catapult but not yet moving: the key's own range.
    player->commandedSpeed = 0;
    for (int i = 0; i < 40; i++) PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, -960);

    // While the pod designates in mode 3 the keys slew the pod, not the nose.
    PodState.viewRequest = 1;
    TargetPodMode = 3;
    player->controlRequest = 0x10;
    PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, -960);
    PodState.viewRequest = TargetPodMode = 0;
}

TEST_F(ControlsTest, YawLimitsFadeWithAirspeedAndThePedalsSteer)
{
    MOBJ *player = Spawn(0, 0x209);  // P34 2752
    struct Case {
        int16_t airspeed;
        int32_t limit;
    } cases[] = {{0, 256}, {2752, 256}, {4128, 128}, {5504, 0}, {9000, 0}};
    for (const Case &c : cases) {
        player->airspeed = c.airspeed;
        player->yawCommand = 0;
        player->controlRequest = 0x40;
        for (int i = 0; i < 30; i++) PlayerControlStep(player);
        EXPECT_EQ(player->yawCommand, c.limit) << c.airspeed;
        player->controlRequest = 0x80;
        for (int i = 0; i < 60; i++) PlayerControlStep(player);
        EXPECT_EQ(player->yawCommand, -c.limit) << c.airspeed;
    }
    // The pedals: r = rudder / 16, the command -2r within the limits; below 8 back toward 0.
    player->airspeed = 2000;
    player->controlRequest = 0;
    JoyControllerFlags = JOY_FLAG_RUDDER;
    InputEventState.rudder = 800;
    PlayerControlStep(player);
    EXPECT_EQ(player->yawCommand, -100);
    InputEventState.rudder = -1024;
    PlayerControlStep(player);
    EXPECT_EQ(player->yawCommand, 128);
    InputEventState.rudder = -2048;
    PlayerControlStep(player);
    EXPECT_EQ(player->yawCommand, 256);
    InputEventState.rudder = 100;
    PlayerControlStep(player);
    EXPECT_EQ(player->yawCommand, 256 - ControlRate(CRW_KEY_YAW));
    InputEventState.rudder = 0;
}

TEST_F(ControlsTest, RollByStickAndKeys)
{
    MOBJ *player = Spawn(0, 0x202);
    JoyControllerFlags = JOY_FLAG_STICK;
    JoyControls.roll = 127;
    PlayerControlStep(player);
    EXPECT_EQ(player->rollCommand, 3960);
    JoyControls.roll = -128;
    PlayerControlStep(player);
    EXPECT_EQ(player->rollCommand, -4000);

    const int32_t w14 = ControlRate(CRW_KEY_ROLL);
    player->rollCommand = 0;
    player->controlRequest = 0x04;  // a roll key takes over from the stick
    player->rollRate = 10;
    PlayerControlStep(player);
    EXPECT_EQ(player->rollCommand, w14);
    player->rollRate = -10;         // reversing takes twice the step
    PlayerControlStep(player);
    EXPECT_EQ(player->rollCommand, 3 * w14);
    player->controlRequest = 0x08;
    PlayerControlStep(player);
    EXPECT_EQ(player->rollCommand, 2 * w14);
    JoyControllerFlags = 0;
    player->controlRequest = 0;
    PlayerControlStep(player);
    EXPECT_EQ(player->rollCommand, 0);
}

TEST_F(ControlsTest, PauseEjectionAndAutopilot)
{
    MOBJ *player = Spawn(0, 0x202);
    JoyControllerFlags = JOY_FLAG_STICK | JOY_FLAG_THROTTLE;
    JoyControls.pitch = -128;
    JoyControls.roll = 127;
    JoyControls.throttle = 80;
    player->yawCommand = 50;
    // Paused on the stick test or the throttle page: all three commands 0, nothing else.
    for (int8_t page : {(int8_t)0x33, (int8_t)0x38}) {
        SimPaused = 1;
        g_overlayState.pauseOverlayKind = page;
        player->pitchCommand = player->rollCommand = 5;
        PlayerControlStep(player);
        EXPECT_EQ(player->pitchCommand, 0);
        EXPECT_EQ(player->yawCommand, 0);
        EXPECT_EQ(player->rollCommand, 0);
        EXPECT_EQ(player->throttleCommand, 0);
    }
    // Paused on another page the controls still run.
    g_overlayState.pauseOverlayKind = 0;
    PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, 800);
    SimPaused = 0;
    // Ejecting: nothing at all.
    player->ejectionState = 2;
    JoyControls.pitch = 127;
    PlayerControlStep(player);
    EXPECT_EQ(player->pitchCommand, 800);
    player->ejectionState = 0;
    // Under the autopilot the throttle follows, the rates do not.
    player->Flags2 |= FLAGS2_AUTOPILOT;
    JoyControls.throttle = 90;
    PlayerControlStep(player);
    EXPECT_EQ(player->throttleCommand, 90 * 256);
    EXPECT_EQ(player->pitchCommand, 800);
}

TEST_F(ControlsTest, ThrottleCommandFromInputAndTheReverseRule)
{
    struct Case {
        int32_t raw, command;
    } cases[] = {{-10, -10}, {0, 0}, {50, 50}, {100, 100}, {110, 110}, {120, 120}, {150, 120}};
    for (const Case &c : cases) EXPECT_EQ(ThrottleCommandFromInput(c.raw), c.command) << c.raw;

    MOBJ *player = Spawn(0, 0x202);
    JoyControllerFlags = JOY_FLAG_THROTTLE;
    JoyControls.throttle = -10;
    SimSwitches.reverseThrust = 0;
    PlayerControlStep(player);
    EXPECT_EQ(player->throttleCommand, 0);  // in the air
    player->Flags2 |= FLAGS2_ON_GROUND;
    PlayerControlStep(player);
    EXPECT_EQ(player->throttleCommand, -10 * 256);
    player->Flags7 |= FLAGS7_DECK_RIDING;  // riding the deck: no reverse
    PlayerControlStep(player);
    EXPECT_EQ(player->throttleCommand, 0);
    player->Flags7 = 0;
    player->Flags2 = 0;
    SimSwitches.reverseThrust = 1;
    PlayerControlStep(player);
    EXPECT_EQ(player->throttleCommand, -10 * 256);
    // Above the ceiling the input is not taken; the compressor-stall latch is set.
    player->Flags8 |= FLAGS8_ABOVE_CEILING;
    JoyControls.throttle = 100;
    PlayerControlStep(player);
    EXPECT_EQ(player->throttleCommand, -10 * 256);
    EXPECT_EQ(CompressorStallLatch, 1);
}

// ---- Engine, speed terms and velocity ----------------------------------------------------------

TEST_F(ControlsTest, ThrottleStepReverseAndAfterburner)
{
    MOBJ *ai = Spawn(2, 0x202);
    SimSwitches.reverseThrust = 0;
    ai->throttleCommand = -16 * 256;
    ai->throttlePosition = 0;
    for (int i = 0; i < 5; i++) ThrottleStep(ai);
    EXPECT_EQ(ai->throttlePosition, 0);  // dropped in the air
    ai->Flags2 |= FLAGS2_ON_GROUND;
    ThrottleStep(ai);
    EXPECT_LT(ai->throttlePosition, 0);
    ai->Flags2 = 0;

    ai->throttleCommand = 120 * 256;
    ai->throttlePosition = 90;
    int steps = 0;
    while (ai->throttlePosition <= 100 && steps < 100) {
        EXPECT_EQ(ai->Flags2 & FLAGS2_AFTERBURNER, 0);
        ThrottleStep(ai);
        steps++;
    }
    EXPECT_GT(ai->throttlePosition, 100);
    EXPECT_NE(ai->Flags2 & FLAGS2_AFTERBURNER, 0);
    EXPECT_EQ(ai->afterburnerFlames[0], 1);
    EXPECT_EQ(ai->afterburnerFlames[1], 1);
    for (int i = 0; i < 200; i++) ThrottleStep(ai);
    EXPECT_EQ(ai->throttlePosition, 120);
    ai->throttleCommand = 80 * 256;
    for (int i = 0; i < 200; i++) ThrottleStep(ai);
    EXPECT_EQ(ai->throttlePosition, 80);
    EXPECT_EQ(ai->Flags2 & FLAGS2_AFTERBURNER, 0);
    EXPECT_EQ(ai->afterburnerFlames[0], 0);
    // In direct-attitude mode the engine jumps to the command.
    ObjectStep.directAttitude = 1;
    ai->throttleCommand = 50 * 256;
    ThrottleStep(ai);
    EXPECT_EQ(ai->throttlePosition, 50);
}

// The player's engine going past 100 shakes the view once, not every frame above it.
TEST_F(ControlsTest, AfterburnerShakesThePlayersViewOnce)
{
    const HeadStateRec savedHead = HeadState;
    MOBJ *player = Spawn(0, 0x202);
    g_viewCore.viewedObject = player;
    HeadState.shakePitchAmplitude = 0;
    player->throttleCommand = 120 * 256;
    player->throttlePosition = 100;
    ThrottleStep(player);
    ASSERT_GT(player->throttlePosition, 100);
    EXPECT_EQ(HeadState.shakePitchAmplitude, 0x80);
    HeadState.shakePitchAmplitude = 0;
    ThrottleStep(player);
    EXPECT_EQ(HeadState.shakePitchAmplitude, 0);
    g_viewCore.viewedObject = nullptr;
    HeadState = savedHead;
}

TEST_F(ControlsTest, SpeedTermsSinkAndPitchTerm)
{
    MOBJ *ai = Spawn(2, 0x202);
    ObjectPerformanceLoad(ai);
    // Level at speed: no sink; slow: the low-speed sink (AI gain 12).
    ai->airspeed = 3000;
    SpeedTermsStep(ai);
    EXPECT_EQ(ai->sinkRate, 0);
    ai->airspeed = 0;
    for (int i = 0; i < 400; i++) SpeedTermsStep(ai);
    EXPECT_NEAR(ai->sinkRate, 1101 * 1101 / 256 * 12 / 256, 1);
    // Slow and level there is no pitch term; slow in a steep dive it rises toward its cap of
    // 3120, and a shallow climb costs little.
    EXPECT_EQ(ai->speedFromPitch, 0);
    ai->pitch = 4000;  // 50 degrees nose down
    for (int i = 0; i < 2000; i++) SpeedTermsStep(ai);
    EXPECT_EQ(ai->speedFromPitch, 3120 - 127);  // the last 127 are below a step of 1 / 128
    ai->pitch = 0;
    // On the ground the sink is 192 / 256 of that and the term heads back to 0.
    ai->Flags2 |= FLAGS2_ON_GROUND;
    for (int i = 0; i < 400; i++) SpeedTermsStep(ai);
    EXPECT_NEAR(ai->sinkRate, 1101 * 1101 / 256 * 12 / 256 * 192 / 256, 1);
    EXPECT_LT(ai->speedFromPitch, 3120 - 127);
    ai->Flags2 = 0;
    ai->speedFromPitch = 0;
    // A shallow climb (10 degrees) bleeds a little: its target is small and negative.
    ai->airspeed = 1000;
    ai->pitch = 28800 - 800;
    for (int i = 0; i < 2000; i++) SpeedTermsStep(ai);
    EXPECT_LT(ai->speedFromPitch, 0);
    EXPECT_GT(ai->speedFromPitch, -100);
    ai->speedFromPitch = 0;
    // Slow with the nose well up the pitch term goes negative; fast it returns toward 0.
    ai->pitch = 28800 - 3000;
    for (int i = 0; i < 50; i++) SpeedTermsStep(ai);
    const int16_t climbing = ai->speedFromPitch;
    EXPECT_LT(climbing, 0);
    ai->airspeed = 5000;
    SpeedTermsStep(ai);
    EXPECT_EQ(ai->speedFromPitch, climbing + (0 - climbing) / 128);

    // The player with the stall switch off: no sink, no pitch term, no stall drop.
    MOBJ *player = Spawn(0, 0x202);
    player->sinkRate = 40;
    player->speedFromPitch = 30;
    player->brakingRate = 9;
    SimSwitches.stall = 0;
    SpeedTermsStep(player);
    EXPECT_EQ(player->sinkRate, 0);
    EXPECT_EQ(player->speedFromPitch, 0);
    EXPECT_EQ(player->brakingRate, 0);
    // A missile keeps its sink while its motor runs, then lets it go toward 0.
    MOBJ *missile = Spawn(5, 0x001);
    missile->sinkRate = 500;
    missile->brakingRate = 6000;
    SpeedTermsStep(missile);
    EXPECT_EQ(missile->sinkRate, 500);
    missile->brakingRate = 4096;
    SpeedTermsStep(missile);
    EXPECT_LT(missile->sinkRate, 500);
}

TEST_F(ControlsTest, VelocityAlongTheNoseLessTheSink)
{
    MOBJ *ai = Spawn(2, 0x202);
    ai->speed = 3000;
    ai->sinkRate = 10;
    ai->velocity[2] = 0;
    ai->Flags2 |= FLAGS2_ON_GROUND;  // on the ground the aim is taken at once
    VelocityStep(ai);
    EXPECT_EQ(ai->velocity[0], 0);
    EXPECT_NEAR(ai->velocity[2], 3000 * 1024, 3000);
    EXPECT_EQ(ai->velocity[1], -10 * 256);
    // In the air it approaches by 32 / 256 a frame.
    ai->Flags2 = 0;
    ai->velocity[2] = 0;
    ai->velocity[1] = 0;
    VelocityStep(ai);
    EXPECT_NEAR(ai->velocity[2], 3000 * 1024 / 8, 500);
    EXPECT_EQ(ai->velocity[1], -10 * 256 / 8);
    // The player holding the sink-off control keeps the height.
    MOBJ *player = Spawn(0, 0x202);
    player->sinkRate = 10;
    player->Flags2 |= FLAGS2_ON_GROUND;
    KeyFlightRequests.sinkOffHeld = 1;
    VelocityStep(player);
    EXPECT_EQ(player->velocity[1], 0);
}

// ---- The AI's speed schedule --------------------------------------------------------------------

// What the schedule asks of an object at airspeeds either side of and at v: the up bit below,
// the down bit above (the throttle command at 50), neither at v.
static void ExpectWanted(MOBJ *obj, int32_t v, const char *what)
{
    const MOBJ saved = *obj;
    const int32_t airspeeds[3] = {v - 1, v, v + 1};
    const uint8_t bits[3] = {1, 0, 2};
    for (int i = 0; i < 3; i++) {
        *obj = saved;
        obj->airspeed = (int16_t)airspeeds[i];
        obj->throttleCommand = 50 * 256;
        AiSpeedSchedule(obj);
        EXPECT_EQ(obj->controlRequest & 3, bits[i]) << what << " at " << airspeeds[i];
    }
    *obj = saved;
}

TEST_F(ControlsTest, AiSpeedScheduleCases)
{
    MOBJ *target = Spawn(4, 0x202);
    target->airspeed = 3000;
    target->worldZ = 0x1000;
    MOBJ *ai = Spawn(3, 0x202);
    MissionRecord(3)->speedKnots = 500;  // cruise 500 x 0x2C0B7 / 32768 = 2752
    Link(ai, 3);

    // No target: the mission cruise speed.
    ExpectWanted(ai, 2752, "no target");
    // AI mode 4: 1800, raised to the floor of 2280.
    ai->order = 4;
    ExpectWanted(ai, 2280, "AI mode 4");
    ai->order = 0;
    // The first mode caps at 2700.
    ObjectStep.aiFirstMode = 1;
    ExpectWanted(ai, 2700, "first mode");
    ObjectStep.aiFirstMode = 0;

    // An aligned target ahead at 0x100: distance / 4 + its airspeed, at most 9000.
    ai->target = TargetOfSlot(4);
    ai->Flags4 |= FLAGS4_TARGET_AHEAD;
    ai->targetDistance = 0x100;
    ExpectWanted(ai, 0x40 + 3000, "aligned ahead");
    ai->targetDistance = 0x10000;
    ExpectWanted(ai, 9000, "aligned ahead, far");
    // Aligned but the target is behind: its airspeed less distance / 4, at least 1500.
    target->worldZ = -0x1000;
    ai->targetDistance = 0x100;
    ExpectWanted(ai, 3000 - 0x40, "aligned behind");
    ai->targetDistance = 0x4000;
    ExpectWanted(ai, 1500, "aligned behind, far");
    // Not aligned: matched close by, passed from behind farther off; no floor applies.
    ai->Flags4 = 0;
    target->airspeed = 1000;
    ai->targetDistance = 0x400;
    ExpectWanted(ai, 1000, "alongside");
    ai->targetDistance = 0x800;
    ExpectWanted(ai, 2752, "unaligned, far: the cruise speed");
    target->airspeed = 2000;
    ExpectWanted(ai, 2000 + 1541, "unaligned, far: the pass margin");

    // In formation on a ship: 2100, only the first mode's cap applies.
    ai->aiSpeedFlags = AI_SPEED_FORMATION;
    target->type = 0x400;
    ExpectWanted(ai, 2100, "formation on a ship");
    // In formation behind another aircraft: fall back below 0xB37.
    target->type = 0x202;
    target->airspeed = 3200;
    ai->targetDistance = 0x800;
    ExpectWanted(ai, 3200 - 160, "formation, falling back by at most 160");
    target->airspeed = 1600;
    ExpectWanted(ai, 2280, "formation, falling back to the floor");
    // Joining from afar: close in at 1.5 u.
    ai->aiSpeedFlags = AI_SPEED_FORMATION | AI_SPEED_JOIN;
    target->airspeed = 3200;
    ai->targetDistance = 0x2000;
    ExpectWanted(ai, 4800, "joining, closing in");

    // A landing approach by world altitude; the lowest band lowers the gear.
    ai->target = 5;
    ai->aiSpeedFlags = AI_SPEED_FORMATION | AI_SPEED_APPROACH;
    ai->worldAltitude = 0x2000;
    ExpectWanted(ai, 3000, "approach, high");
    ai->worldAltitude = 0x100;
    ExpectWanted(ai, 2280, "approach, lowest band at the floor");
    AiSpeedSchedule(ai);
    EXPECT_EQ(ai->parts[PART_GEAR].state & PART_STATE_DOWN, PART_STATE_DOWN);

    // An inactive target is dropped.
    ai->aiSpeedFlags = 0;
    ai->target = TargetOfSlot(4);
    target->Flags0 = 0;
    AiSpeedSchedule(ai);
    EXPECT_EQ(ai->target, TARGET_NONE);
}

TEST_F(ControlsTest, AiThrottleBitsWhenSlowing)
{
    MOBJ *ai = Spawn(3, 0x202);
    MissionRecord(3)->speedKnots = 500;  // 2752
    Link(ai, 3);
    ai->airspeed = 4000;
    struct Case {
        uint32_t type;
        int32_t throttle;
        uint8_t bits;
    } cases[] = {{0x202, 20, 1}, {0x202, 29, 1}, {0x202, 30, 2}, {0x300, 20, 2}};
    for (const Case &c : cases) {
        ai->type = c.type;
        ai->throttleCommand = (int16_t)(c.throttle * 256);
        ai->controlRequest = 0xF0;
        AiSpeedSchedule(ai);
        EXPECT_EQ(ai->controlRequest, 0xF0 | c.bits) << std::hex << c.type << std::dec << " " << c.throttle;
    }
    // On the ground, or without any of the three switches and mode 2, nothing is asked.
    ai->type = 0x202;
    ai->controlRequest = 0;
    ai->Flags2 |= FLAGS2_ON_GROUND;
    AiSpeedSchedule(ai);
    EXPECT_EQ(ai->controlRequest, 0);
    ai->Flags2 = 0;
    SimSwitches.aiSpeed = SimSwitches.speedRequest = 0;
    AiSpeedSchedule(ai);
    EXPECT_EQ(ai->controlRequest, 0);
    ai->order = 2;
    ai->throttleCommand = 50 * 256;
    AiSpeedSchedule(ai);
    EXPECT_EQ(ai->controlRequest, 2);
}
