// The AI pilot: the missile's turn cap and launch phase, the upside-down recovery and its
// return, the terrain pull-up heights, the damaged aircraft's steering, the route state's
// roll rates, the orbit and turn-back banks, formation keeping, the player's autopilot
// switch and a state past the table.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>

#include "app/disptables.h"
#include "cockpit/keycommand.h"
#include "cockpit/panel.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "sim/ainav.h"
#include "sim/aipilot.h"
#include "sim/dynamics.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simconst.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/stepops.h"
#include "sim/think.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/unitframe.h"
#include "tests/support/world_fake.h"

namespace {

int s_on, s_off;
const AiPilotOps kCountingOps = {
    .VoiceAplton = [] { s_on++; },
    .VoiceApltoff = [] { s_off++; },
};

constexpr int32_t kX = 0x1000000, kAlt = 0x20000, kZ = 0x2000000;
constexpr int kPlayerRecord = 3, kAiRecord = 10;

class AiPilotTest : public ObjectTableFixture {
protected:
    UnitFrameScale unitFrame;
    int32_t savedMissileAgility = 0, savedGbuAgility = 0;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedMissileAgility = g_simConfig.missileAgility;
        savedGbuAgility = g_simConfig.gbuAgility;
        g_simConfig.missileAgility = 140, g_simConfig.gbuAgility = 64;
        unitFrame.Set();
        WorldStepCounter = 1;  // off the mode dither
        ThinkScratch = ThinkScratchRec{};
        ObjectStep = ObjectStepScratch{};
        s_on = s_off = 0;
        KeyAutopilotFlag = 0;
        PanelRefreshCount = 0;
        ASSERT_EQ(AiPilotOpsInstall(&kCountingOps), 0);
    }
    void TearDown() override
    {
        AiPilotOpsInstall(nullptr);
        ThinkScratch = ThinkScratchRec{};
        ObjectStep = ObjectStepScratch{};
        unitFrame.Restore();
        g_simConfig.missileAgility = savedMissileAgility;
        g_simConfig.gbuAgility = savedGbuAgility;
        KeyAutopilotFlag = 0;
        PanelRefreshCount = 0;
        ObjectTableFixture::TearDown();
    }

    // Level, nose north (+z), right axis east (+x), up +y; high above the ground.
    static MOBJ *Object(int slot, uint32_t type)
    {
        *Slot(slot) = MOBJ{};
        MOBJ *obj = Aircraft(slot, type);
        obj->Flags0 |= FLAGS0_AI_PILOTED;
        obj->worldX = kX, obj->worldAltitude = kAlt, obj->worldZ = kZ;
        obj->orientation[0] = obj->orientation[4] = obj->orientation[8] = 16384;
        obj->heightAboveGround = 0x400000;
        obj->obstacleDistance = obj->destinationLineDistance = 0xFFFF;
        obj->airspeed = obj->commandedSpeed = obj->speed = 3000;
        obj->target = 0;
        obj->targetDistance = 20000;
        obj->lifetime = 30;
        return obj;
    }
    // The destination at (dx, dy, dz) from the object.
    static void Toward(MOBJ *obj, int32_t dx, int32_t dy, int32_t dz)
    {
        obj->destination[0] = obj->worldX + dx;
        obj->destination[1] = obj->worldAltitude + dy;
        obj->destination[2] = obj->worldZ + dz;
    }
};

// A missile's yaw follows its gain (the missile agility for type 5, 200 for the others, the
// launch countdown's ramp, 4 when it lost its target), never turns beyond 1296 a frame, and
// in the launch phase it does not steer at all.
TEST_F(AiPilotTest, MissileYawIsCappedAndTheLaunchPhaseDoesNotSteer)
{
    struct Case {
        const char *what;
        uint32_t type;
        int16_t countdown;
        bool lost;
        int32_t dx, dz;  // destination direction
        int32_t gain;    // -1: capped at 1296; 0: no steering
    } cases[] = {
        {"type 5, beam target: capped", 0x005, 0, false, 10000, 100, -1},
        {"type 5, slight offset", 0x005, 0, false, 1000, 10000, 140},
        {"type 2, slight offset", 0x002, 0, false, 1000, 10000, 200},
        {"ramp at 2048", 0x005, 2048, false, 1000, 10000, 256 - 256 * 1024 / 3072},
        {"lost target", 0x005, 0, true, 1000, 10000, 4},
        {"launch phase 4096", 0x005, 4096, false, 10000, 100, 0},
        {"launch phase 8192", 0x005, 8192, false, 10000, 100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *m = Object(1, c.type);
        m->throttleCommand = c.countdown;
        if (c.lost) m->Flags5 |= FLAGS5_LOST_TARGET;
        m->yawCommand = 77, m->pitchCommand = 55;
        Toward(m, c.dx, 0, c.dz);
        AiPilotStateStep(m);
        if (c.gain == 0) {
            EXPECT_EQ(m->yawCommand, 0);
            EXPECT_EQ(m->pitchCommand, 0);
            continue;
        }
        // The destination lies to the right: the yaw is negative.
        const int64_t L = m->steeringErrors[0];
        ASSERT_GT(L, 0);
        EXPECT_LE(std::abs(m->yawCommand), AI_YAW_CAP);
        const int32_t want = c.gain < 0 ? AI_YAW_CAP : (int32_t)std::min<int64_t>(L * c.gain >> 18, AI_YAW_CAP);
        EXPECT_EQ(m->yawCommand, -want);
        EXPECT_EQ(m->pitchCommand, 0);
    }
}

// A guided bomb's own guidance steers it with the agility it gives: nose down toward a point
// below at min(|V| x gain >> 16, 512), and a flat turn at gain 16 toward a point aside.
TEST_F(AiPilotTest, GuidedBombSteersWithTheAgilityItsGuidanceGives)
{
    for (int gain : {64, 16, 200}) {
        SCOPED_TRACE(gain);
        MOBJ *b = Object(1, 0x701);
        Toward(b, 0, -1000, 10000);
        for (int frame = 0; frame < 12; frame++) AiSteerToDestination(b, gain);
        const int64_t V = b->steeringErrors[1];
        ASSERT_LT(V, 0);
        EXPECT_EQ(b->pitchCommand, std::min<int64_t>(-V * gain >> 16, 512));
        EXPECT_EQ(b->yawCommand, 0);
        Toward(b, 4000, 0, 10000);
        AiSteerToDestination(b, gain);
        EXPECT_EQ(b->yawCommand, -std::min<int64_t>((int64_t)b->steeringErrors[0] * 16 >> 18, AI_YAW_CAP));
    }
}

// In state 3 an aircraft upside down with its nose within 45 degrees of level takes state 4
// for 10 seconds (state 3 saved) and resumes state 3 once the timer runs below 0.
TEST_F(AiPilotTest, UpsideDownInFormationRecoversForTenSecondsThenResumes)
{
    struct Case {
        int32_t pitch, roll;
        bool recovers;
    } cases[] = {
        {0, 14400, true}, {0, 7200, true}, {0, 7199, false}, {0, 21599, true}, {0, 21600, false},
        {3599, 14400, true}, {3600, 14400, false}, {25200, 14400, true}, {25199, 14400, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " roll " << c.roll);
        MOBJ *obj = Object(1, 0x203);
        obj->aiState = AI_STATE_FORMATION;
        obj->pitch = (int16_t)c.pitch, obj->roll = (int16_t)c.roll;
        Toward(obj, 0, 0, 50000);
        AiPilotStateStep(obj);
        EXPECT_EQ(obj->aiState, c.recovers ? AI_STATE_RECOVER : AI_STATE_FORMATION);
        if (!c.recovers) continue;
        EXPECT_EQ(obj->lifetime, 10);
        EXPECT_EQ(obj->savedAiState, AI_STATE_FORMATION);
    }
    MOBJ *obj = Object(1, 0x203);
    obj->aiState = AI_STATE_FORMATION;
    obj->roll = 14400;
    Toward(obj, 0, 0, 50000);
    AiPilotStateStep(obj);
    // The object loop counts the timer down once a second.
    for (int second = 10; second >= 0; second--) {
        obj->lifetime = (int16_t)second;
        AiPilotStateStep(obj);
        ASSERT_EQ(obj->aiState, AI_STATE_RECOVER) << second;
    }
    obj->lifetime = -1;
    AiPilotStateStep(obj);
    EXPECT_EQ(obj->aiState, AI_STATE_FORMATION);
    EXPECT_EQ(obj->lifetime, 14);
}

// With the look-ahead the ground met ahead (the ray tests' plane: a 2.14 normal pointing into
// the ground) scales the predicted height change by the flight direction against it: flying
// level or in a shallow climb keeps it whole, climbing straight away cuts it to an eighth.
TEST_F(AiPilotTest, TheGroundAheadScalesThePredictedDropByTheClimbAwayFromIt)
{
    struct Case {
        const char *what;
        Vec3i direction;  // the velocity's 2.14 direction
        bool danger;
    } cases[] = {
        {"level", {0, 0, 16384}, true},
        {"a 30-degree climb", {0, 8192, 14189}, true},
        {"straight up", {0, 16384, 0}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *obj = Object(1, 0x203);
        obj->Flags2 |= FLAGS2_AUTOPILOT;
        obj->Flags0 |= FLAGS0_TERRAIN_LOOKAHEAD;
        obj->aiState = AI_STATE_ROUTE;
        obj->airspeed = 2000;          // a predicted change of 256000 units
        obj->obstacleDistance = 40;    // the ground 163840 units ahead
        ObjectStep = ObjectStepScratch{};
        ObjectStep.object = obj;
        ObjectStep.obstacleHit = 1;
        ObjectStep.obstaclePlane[1] = -16384;
        ObjectStep.velocityDirection = c.direction;
        EXPECT_EQ(TerrainDanger(obj), c.danger);
        EXPECT_EQ(AiPilot.predictedDrop, c.danger ? 256000 : 32000);
    }
}

// With the terrain-following flag an aircraft at or below 99 feet always pulls up (400 feet in
// the circling states), the pull-up raises the nose and holds fire; without the flag it never
// does.
TEST_F(AiPilotTest, TerrainFollowingPullsUpAt99FeetOr400WhenCircling)
{
    struct Case {
        uint8_t state;
        int32_t height;
        bool flag, danger;
    } cases[] = {
        {AI_STATE_ROUTE, AI_DANGER_HEIGHT, true, true},
        {AI_STATE_ROUTE, AI_DANGER_HEIGHT + 1, true, false},
        {AI_STATE_FLY, 0, true, true},
        {AI_STATE_ORBIT, AI_DANGER_HEIGHT_CIRCLING, true, true},
        {AI_STATE_ORBIT, AI_DANGER_HEIGHT_CIRCLING + 1, true, false},
        {AI_STATE_TURN_BACK, AI_DANGER_HEIGHT_CIRCLING, true, true},
        {AI_STATE_TURN_BACK, AI_DANGER_HEIGHT_CIRCLING + 1, true, false},
        {AI_STATE_ROUTE, 0, false, false},
        {AI_STATE_ORBIT, 100, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << (int)c.state << " height " << c.height);
        MOBJ *obj = Object(1, 0x203);
        obj->airspeed = 0;  // no predicted drop: only the height decides
        obj->aiState = c.state;
        obj->heightAboveGround = c.height;
        if (c.flag) obj->Flags2 |= FLAGS2_AUTOPILOT;
        obj->Flags2 |= FLAGS2_PULLING_UP;
        EXPECT_EQ(TerrainDanger(obj), c.danger);
        EXPECT_EQ((obj->Flags2 & FLAGS2_PULLING_UP) != 0, c.danger);
        // The whole step: the pull-up steers the nose up toward level flight ahead.
        obj->Flags2 &= (uint8_t)~FLAGS2_PULLING_UP;
        Toward(obj, 0, 0, 50000);
        AiPilotStateStep(obj);
        EXPECT_EQ((obj->Flags2 & FLAGS2_PULLING_UP) != 0, c.danger);
        EXPECT_EQ(AiPilot.holdFire != 0, c.danger);
        if (c.danger) {
            EXPECT_GE(obj->pullUpTimer, 256);
            EXPECT_LT(obj->pitchCommand, 0);
        }
    }
}

// A damaged aircraft, whatever its state, steers toward its destination (the crash dive's
// point ahead and below): the steering vector points there and the nose goes down.
TEST_F(AiPilotTest, DamagedAircraftSteersTowardItsCrashDivePoint)
{
    for (int state : {0, 9, 30}) {
        SCOPED_TRACE((int)state);
        MOBJ *obj = Object(1, 0x203);
        obj->Flags0 &= (uint8_t)~FLAGS0_AI_PILOTED;
        obj->Flags5 |= FLAGS5_DAMAGED;
        obj->Flags2 |= FLAGS2_PULLING_UP | FLAGS2_CLIMB_REQUEST;
        obj->aiState = (uint8_t)state;
        Toward(obj, 0, -3000, 6000);
        AiPilotStateStep(obj);
        EXPECT_EQ(obj->Flags2 & (FLAGS2_PULLING_UP | FLAGS2_CLIMB_REQUEST), 0);
        EXPECT_EQ(obj->steeringVector[0], 0);
        EXPECT_LT(obj->steeringVector[1], 0);
        EXPECT_GT(obj->steeringVector[2], 0);
        EXPECT_LT(obj->steeringErrors[1], 0);
        EXPECT_GT(obj->pitchCommand, 0);  // nose down
    }
}

// State 2 rolls at three quarters of state 1's rates, from roll table A by the error's size.
TEST_F(AiPilotTest, RouteStateRollsAtThreeQuartersOfTheAttackRates)
{
    const int32_t table[AI_RATE_ENTRIES] = {40, 72, 80, 128, 176, 200, 320, 440, 560, 656, 752};
    for (int32_t dx : {-9000, -2000, 1500, 2500, 4000, 6000, 9000, 30000}) {
        SCOPED_TRACE(dx);
        int16_t rolls[2];
        int32_t errors[2];
        for (int i = 0; i < 2; i++) {
            MOBJ *obj = Object(1, 0x203);
            obj->aiState = i == 0 ? AI_STATE_FLY : AI_STATE_ROUTE;
            Toward(obj, dx, 0, 10000);
            AiPilotStateStep(obj);
            rolls[i] = obj->rollCommand;
            errors[i] = obj->steeringErrors[0];
            EXPECT_EQ(obj->yawCommand, 0);
        }
        ASSERT_EQ(errors[0], errors[1]);
        const int index = std::min(std::abs(errors[0]) >> 18, AI_RATE_ENTRIES - 1);
        const int32_t r = dx < 0 ? -table[index] : table[index];
        EXPECT_EQ(rolls[0], r);
        EXPECT_EQ(rolls[1], r * 3 / 4);
    }
}

// Orbit: 35 degrees on the side of the present bank within 10, the orbit-hold bit set; turn
// back: 20 degrees within 8, and the saved state back when the timer runs out (not in the
// hold mode).
TEST_F(AiPilotTest, OrbitAndTurnBackHoldTheirBanks)
{
    const int32_t rate = 320;  // roll table A entry 6
    struct Case {
        uint8_t state;
        int32_t roll;
        int32_t want;
    } cases[] = {
        {AI_STATE_ORBIT, 800, rate},        {AI_STATE_ORBIT, 2000, 0},
        {AI_STATE_ORBIT, 3600, 0},          {AI_STATE_ORBIT, 3700, -rate},
        {AI_STATE_ORBIT, 0, rate},          {AI_STATE_ORBIT, 28000, -rate},
        {AI_STATE_ORBIT, 26000, 0},         {AI_STATE_ORBIT, 24000, rate},
        {AI_STATE_TURN_BACK, 800, rate},    {AI_STATE_TURN_BACK, 1000, 0},
        {AI_STATE_TURN_BACK, 2240, 0},      {AI_STATE_TURN_BACK, 2300, -rate},
        {AI_STATE_TURN_BACK, 27200, 0},     {AI_STATE_TURN_BACK, 28000, -rate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << (int)c.state << " roll " << c.roll);
        MOBJ *obj = Object(1, 0x203);
        obj->aiState = c.state;
        obj->roll = (int16_t)c.roll;
        obj->yawCommand = obj->pitchCommand = 99;
        AiPilotStateStep(obj);
        EXPECT_EQ(obj->rollCommand, c.want);
        EXPECT_EQ(obj->yawCommand, 0);
        EXPECT_EQ(obj->pitchCommand, 0);
        EXPECT_TRUE(obj->Flags2 & FLAGS2_ORBIT_HOLD);
        EXPECT_EQ(obj->aiState, c.state);
    }
    for (int order : {0, 4}) {
        MOBJ *obj = Object(1, 0x203);
        obj->aiState = AI_STATE_TURN_BACK;
        obj->savedAiState = AI_STATE_FLY;
        obj->order = (uint8_t)order;
        obj->lifetime = 0;
        AiPilotStateStep(obj);
        EXPECT_EQ(obj->aiState, AI_STATE_TURN_BACK);
        obj->lifetime = -1;
        AiPilotStateStep(obj);
        EXPECT_EQ(obj->aiState, order == 4 ? AI_STATE_TURN_BACK : AI_STATE_FLY) << (int)order;
    }
}

// A wingman within 1076 of its leader closes on the formation point at the closing speed and
// turns its commands toward the leader's attitude; a slow leader gives no closing speed, a
// leader beyond 1076 or more than 70 degrees off leaves the ordinary steering.
TEST_F(AiPilotTest, FormationFollowsTheLeadersAttitudeAndClosesOnThePoint)
{
    struct Case {
        const char *what;
        uint32_t distance;
        int16_t leaderSpeed, leaderHeading;
        bool hold, closing;
    } cases[] = {
        {"close, fast leader", 1000, 2000, 800, true, true},
        {"close, slow leader", 1000, 1000, 800, true, false},
        {"at 1076", 1076, 2000, 800, false, false},
        {"70 degrees off", 1000, 2000, 5600, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MOBJ *leader = Object(2, 0x203);
        leader->airspeed = c.leaderSpeed;
        leader->heading = c.leaderHeading;
        leader->pitch = 28700, leader->roll = 300;
        MOBJ *obj = Object(1, 0x203);
        obj->aiState = AI_STATE_FORMATION;
        obj->target = TargetOfSlot(2);
        obj->targetDistance = c.distance;
        obj->closingSpeed = 0x100;
        ThinkScratch.target = leader;
        Toward(obj, 200, 0, 100);
        AiPilotStateStep(obj);
        EXPECT_EQ(AiPilot.formationHold != 0, c.hold);
        if (!c.hold) {
            EXPECT_EQ(obj->closingSpeed, 0);
            continue;
        }
        if (c.closing) {
            // It approaches min(distance x 8, 0xC00) from 0x100 at 0x30 / 256 a frame.
            EXPECT_GT(obj->closingSpeed, 0x100);
            EXPECT_LE(obj->closingSpeed, 0xC00);
            EXPECT_TRUE(AiPilot.formationCorrection);
            EXPECT_EQ(AiPilot.leaderAirspeed, c.leaderSpeed);
        } else {
            EXPECT_EQ(obj->closingSpeed, 0);
        }
        // Each command moved from 0 toward the leader's angle minus its own.
        EXPECT_GT(obj->yawCommand, 0);
        EXPECT_LT(obj->yawCommand, 800);
        EXPECT_LT(obj->pitchCommand, 0);
        EXPECT_GT(obj->rollCommand, 0);
        // The commands follow the differences afresh each frame, and vanish once the
        // attitudes agree.
        const int16_t yaw = obj->yawCommand;
        AiPilotStateStep(obj);
        EXPECT_EQ(obj->yawCommand, yaw);
        obj->pitch = leader->pitch, obj->heading = leader->heading, obj->roll = leader->roll;
        AiPilotStateStep(obj);
        EXPECT_EQ(obj->pitchCommand | obj->yawCommand | obj->rollCommand, 0);
    }
}

// The autopilot switch: a player able to fly takes state 2, the destination range 5120, the
// announcement reset and the voice; an ejecting player loses both flags without a voice; the
// key flag clear switches it off with its voice.
TEST_F(AiPilotTest, PlayerAutopilotApplyAndOff)
{
    MOBJ *player = Object(0, 0x203);
    player->Flags0 &= (uint8_t)~FLAGS0_AI_PILOTED;
    Link(player, kPlayerRecord);
    AiNavLastAnnounced = 7;
    KeyAutopilotFlag = 1;
    PlayerAutopilotApply();
    EXPECT_TRUE(player->Flags2 & FLAGS2_AUTOPILOT);
    EXPECT_EQ(player->aiState, AI_STATE_ROUTE);
    EXPECT_EQ(MissionRecord(kPlayerRecord)->varDestinationRange, 5120);
    EXPECT_EQ(AiNavLastAnnounced, 0xFFFF);
    EXPECT_EQ(s_on, 1);
    EXPECT_EQ(KeyAutopilotFlag, 1);

    KeyAutopilotFlag = 0;
    PlayerAutopilotApply();
    EXPECT_FALSE(player->Flags2 & FLAGS2_AUTOPILOT);
    EXPECT_EQ(s_off, 1);
    EXPECT_EQ(PanelRefreshCount, 3);

    struct Unable {
        const char *what;
        void (*make)(MOBJ *);
    } unable[] = {
        {"ejecting", [](MOBJ *p) { p->ejectionState = 1; }},
        {"damaged", [](MOBJ *p) { p->Flags5 |= FLAGS5_DAMAGED; }},
        {"exploding", [](MOBJ *p) { p->Flags1 |= FLAGS1_EXPLODING; }},
        {"inactive", [](MOBJ *p) { p->Flags0 &= (uint8_t)~FLAGS0_ACTIVE; }},
    };
    for (const Unable &u : unable) {
        SCOPED_TRACE(u.what);
        player = Object(0, 0x203);
        u.make(player);
        player->Flags2 |= FLAGS2_AUTOPILOT;
        player->aiState = AI_STATE_FLY;
        s_on = s_off = 0;
        PanelRefreshCount = 0;
        KeyAutopilotFlag = 1;
        PlayerAutopilotApply();
        EXPECT_EQ(KeyAutopilotFlag, 0);
        EXPECT_FALSE(player->Flags2 & FLAGS2_AUTOPILOT);
        EXPECT_EQ(player->aiState, AI_STATE_FLY);
        EXPECT_EQ(s_on + s_off, 0);
        EXPECT_EQ(PanelRefreshCount, 3);
    }
}

// A state past the table (a peer can send one) acts as state 0, with one internal error.
TEST_F(AiPilotTest, StatePastTheTableActsAsIdleWithAnInternalError)
{
    for (int state : {47, 255}) {
        MOBJ *obj = Object(1, 0x203);
        obj->aiState = (uint8_t)state;
        obj->pitchCommand = obj->yawCommand = obj->rollCommand = 50;
        obj->aiControlBits = 0xFF;
        Toward(obj, 5000, 0, 5000);
        const uint32_t before = DebugInternalErrors();
        AiPilotStateStep(obj);
        EXPECT_EQ(DebugInternalErrors(), before + 1) << (int)state;
        EXPECT_EQ(obj->pitchCommand | obj->yawCommand | obj->rollCommand, 0);
        EXPECT_EQ(obj->aiControlBits, 0);
    }
    // State 46, the last entry, is idle without an error.
    MOBJ *obj = Object(1, 0x203);
    obj->aiState = 46;
    obj->rollCommand = 50;
    const uint32_t before = DebugInternalErrors();
    AiPilotStateStep(obj);
    EXPECT_EQ(DebugInternalErrors(), before);
    EXPECT_EQ(obj->rollCommand, 0);
}

}  // namespace

// ---- The take-off chain --------------------------------------------------------------------------

namespace {

class AiTakeOff : public AiPilotTest {
protected:
    void SetUp() override
    {
        AiPilotTest::SetUp();
        WorldFakeInstall({});
        FlightBits = FLIGHT_BIT_RUNNING;
        SimPaused = 0;
        SimSwitches = SimSwitchesDefaults;
        g_viewCore.viewedObject = nullptr;
        MissionScriptGate = 1;
    }
    void TearDown() override
    {
        MissionScriptGate = 0;
        WorldFakeRestore();
        FlightBits = 0;
        SimSwitches = SimSwitchesDefaults;
        g_viewCore.viewedObject = nullptr;
        AiPilotTest::TearDown();
    }
};

// On the runway the terrain pull-up (which needs the collision-avoidance bit) is what gives an
// AI aircraft its nose-up command; the flight dynamics follow it from airspeed 412. Without
// the bit nothing is commanded on the ground and the nose stays down.
TEST_F(AiTakeOff, TheRunwayPullUpRotatesFrom412OnlyWithTheBit)
{
    struct Case {
        bool bit;
        int16_t airspeed;
        bool rotates;
    } cases[] = {{true, 300, false}, {true, 411, false}, {true, 412, true}, {true, 900, true},
                 {false, 412, false}, {false, 900, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "bit " << c.bit << " airspeed " << c.airspeed);
        MOBJ *obj = Object(1, 0x203);
        obj->Flags1 = FLAGS1_FLYING;
        obj->Flags2 = FLAGS2_ON_GROUND | (c.bit ? FLAGS2_AUTOPILOT : 0);
        obj->modelHandle = 1;
        obj->altitude = 200;  // the gear on the runway
        obj->heightAboveGround = 200;
        obj->airspeed = obj->speed = obj->commandedSpeed = c.airspeed;
        obj->throttlePosition = 90;
        obj->throttleCommand = 90 << 8;
        obj->fuel = 1000000;
        obj->aiState = AI_STATE_ROUTE;
        obj->contactWord = 5;
        obj->parts[PART_GEAR].state = PART_STATE_DOWN;
        ObjectSetOrientation(obj, 0, 0, 0);
        Toward(obj, 0, 20000, 400000);  // ahead and above
        ObjectStep = ObjectStepScratch{};
        ObjectStep.object = obj;
        g_simStepOps.ObjectPerformanceLoad(obj);
        for (int frame = 0; frame < 4; frame++) {
            AiPilotStateStep(obj);
            EXPECT_EQ(obj->pitchCommand < 0, c.bit);
            EXPECT_EQ((obj->Flags2 & FLAGS2_PULLING_UP) != 0, c.bit);
            FlightDynamicsStep(obj);
        }
        EXPECT_EQ(obj->pitchRate < 0, c.rotates);
        if (!c.rotates) {
            EXPECT_EQ(obj->pitchRate, 0);
        }
    }
}

// The whole chain through the object step on the flat runway of the fake world: with the bit
// the aircraft rolls, rotates once it reaches airspeed 412, lifts off and climbs; without it
// it rolls on the ground at any speed.
TEST_F(AiTakeOff, AnAiAircraftTakesOffOnlyWithTheCollisionAvoidanceBit)
{
    for (bool bit : {true, false}) {
        SCOPED_TRACE(bit);
        MOBJ *obj = Object(1, 0x203);
        obj->Flags1 = FLAGS1_FLYING;
        obj->Flags2 = FLAGS2_ON_GROUND | (bit ? FLAGS2_AUTOPILOT : 0);
        obj->modelHandle = 1;
        obj->altitude = 200;
        obj->heightAboveGround = 200;
        obj->airspeed = obj->speed = obj->commandedSpeed = 0;
        obj->throttlePosition = 90;
        obj->throttleCommand = 90 << 8;
        obj->fuel = 10000000;
        obj->aiState = AI_STATE_ROUTE;
        obj->contactWord = 5;
        obj->parts[PART_GEAR].state = PART_STATE_DOWN;
        obj->positionX = 0x100000, obj->positionZ = 0x100000;
        ObjectSetOrientation(obj, 0, 0, 0);
        ObjectUpdateWorldCoords(obj);
        Toward(obj, 0, 20000, 4000000);
        int16_t rotatedAt = -1;
        int liftOffFrame = -1;
        int32_t maxAirspeed = 0;
        for (int frame = 0; frame < 1500 && (liftOffFrame < 0 || frame < liftOffFrame + 150); frame++) {
            ObjectSimulate(obj);
            maxAirspeed = std::max<int32_t>(maxAirspeed, obj->airspeed);
            if (rotatedAt < 0 && obj->pitchRate != 0) rotatedAt = obj->airspeed;
            if (liftOffFrame < 0 && !ObjectOnGround(obj)) liftOffFrame = frame;
        }
        if (bit) {
            ASSERT_GE(rotatedAt, 412);
            EXPECT_LT(rotatedAt, 412 + 40);
            ASSERT_GE(liftOffFrame, 0);
            EXPECT_GT(obj->altitude, 200 + 2000);
            EXPECT_GT(obj->velocity[1], 0);
        } else {
            EXPECT_GT(maxAirspeed, 412);
            EXPECT_EQ(rotatedAt, -1);
            EXPECT_EQ(liftOffFrame, -1);
            EXPECT_TRUE(ObjectOnGround(obj));
        }
    }
}

}  // namespace
