// AI navigation, weapon choice and the fire decision: the air and ground weapon rules by
// distance, the nose cones of the missiles and the gun, the bomb release speed, the terrain
// between an AI and its target, the destination range and a reached leg, the break-off, the
// player's route step under the autopilot, the pacing and the lock announcer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cockpit/panel.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/worldpos.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "mission/misnobj.h"
#include "mission/missionimage.h"
#include "net/netgame.h"
#include "world/worlddata.h"
#include "render/rays.h"
#include "sim/ainav.h"
#include "sim/aipilot.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/think.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/world_fake.h"

namespace {

struct Calls {
    int tone10 = 0, tone11 = 0, lockCalls = 0, restartRequests = 0;
    std::vector<int32_t> restarts;
};
Calls calls;

const AiNavOps kRecordingOps = {
    [] { calls.tone10++; },
    [] { calls.tone11++; },
    [] { calls.lockCalls++; },
    [](const MOBJ *) { calls.restartRequests++; },
    [](int32_t id) { calls.restarts.push_back(id); },
};

constexpr int32_t kX = 0x1000000, kAlt = 0x2000, kZ = 0x2000000;
constexpr int kAi = 1, kAiRecord = 10, kTarget = 5, kTargetRecord = 20;

class AiNav : public ObjectTableFixture {
protected:
    EastWestScale savedEw{};
    ThinkScratchRec savedScratch{};
    std::string dir;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedEw = g_eastWestScale;
        g_eastWestScale.scale = g_eastWestScale.inverse = 65536;
        ThinkScratch = ThinkScratchRec{};
        AiPilot.holdFire = 0;
        LockAnnouncer = nullptr;
        AiNavLastAnnounced = NAV_ANNOUNCED_NONE;
        NavSelected = 0, NavStepRequest = 0, NavForceNormal = 0;
        calls = Calls{};
        ASSERT_EQ(AiNavOpsInstall(&kRecordingOps), 0);
    }
    void TearDown() override
    {
        AiNavOpsInstall(nullptr);
        ThinkScratch = ThinkScratchRec{};
        LockAnnouncer = nullptr;
        AiNavLastAnnounced = NAV_ANNOUNCED_NONE;
        NavStepRequest = 0, NavForceNormal = 0;
        g_eastWestScale = savedEw;
        if (!dir.empty()) {
            SimLogSetOutputs(0);
            std::filesystem::remove_all(dir);
        }
        ObjectTableFixture::TearDown();
    }

    static MissionObjectRecord *Rec(int index) { return MissionRecord(index); }
    // An active aircraft in the slot with its record, nose along +z, at (dx, 0, dz) from the
    // reference point.
    MOBJ *Plane(int slot, int record, int32_t dx, int32_t dz, uint32_t type = 0x203)
    {
        *Slot(slot) = MOBJ{};
        *Rec(record) = MissionObjectRecord{};
        MOBJ *obj = Aircraft(slot, type);
        obj->worldX = kX + dx, obj->worldAltitude = kAlt, obj->worldZ = kZ + dz;
        obj->orientation[0] = obj->orientation[4] = obj->orientation[8] = 16384;
        obj->airspeed = 2000;
        Link(obj, record);
        return obj;
    }
    // The AI engaged on the slot target, which lies `distance` ahead, `degrees` off the nose,
    // as the think step leaves them (its steering point on the target, on the slow tick).
    MOBJ *Attack(uint32_t distance, double degrees = 0, bool targetOnGround = false)
    {
        const double a = degrees * M_PI / 180;
        // Straight ahead the target lies where the approximate distance is the one asked for.
        double r = distance;
        if (degrees == 0)
            while (ApproxDistance3D(0, 0, (int32_t)r) < distance) r++;
        MOBJ *ai = Plane(kAi, kAiRecord, 0, 0);
        MOBJ *t = Plane(kTarget, kTargetRecord, (int32_t)std::lround(r * std::sin(a)),
                        (int32_t)std::lround(r * std::cos(a)));
        if (targetOnGround) t->Flags2 |= FLAGS2_ON_GROUND;
        ai->Flags0 |= FLAGS0_ENGAGED | FLAGS0_AI_PILOTED;
        ai->target = TargetOfSlot(kTarget);
        ai->targetKind = TARGET_KIND_ATTACK;
        ai->aim9Count = 2, ai->aim120Count = 2, ai->aim54Count = 2;
        ai->destination[0] = t->worldX, ai->destination[1] = t->worldAltitude, ai->destination[2] = t->worldZ;
        ai->aiState = AI_STATE_FLY;
        ThinkScratch.target = t;
        ThinkScratch.slowTick = 1;
        return ai;
    }
    // The distance and the wide cone as the last navigation step measured them; the pacing
    // leaves them for this call (the counter starts from 0 beyond 2048).
    static void Measured(MOBJ *ai, uint32_t distance)
    {
        ai->targetDistance = distance;
        ai->counterByte = 0;
        ai->Flags4 |= FLAGS4_TARGET_AHEAD;
    }
    void LogToTemp()
    {
        dir = TestTempDir("ainav");
        DebugLogStart((dir + "/").c_str());
    }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
};

// The air rules by the target distance and the missiles loaded; the type 0x210 classes.
TEST_F(AiNav, AirRulesChooseByDistanceAndLoad)
{
    WorldFakeScope world({});
    struct Case {
        uint32_t distance;
        uint8_t aim9, aim120, aim54;
        uint32_t type;
        uint8_t cls;
        bool scriptAttackKept;
    } cases[] = {
        {2152, 2, 2, 2, 0x203, WCLASS_GUN, true},
        {2153, 2, 2, 2, 0x203, WCLASS_SHORT, true},
        {7579, 2, 2, 2, 0x203, WCLASS_SHORT, true},
        {5000, 0, 2, 2, 0x203, WCLASS_MEDIUM, true},
        {5000, 0, 0, 2, 0x203, WCLASS_NONE, false},
        {7580, 2, 2, 2, 0x203, WCLASS_MEDIUM, true},
        {26529, 2, 2, 2, 0x203, WCLASS_MEDIUM, true},
        {26530, 2, 2, 2, 0x203, WCLASS_LONG, true},
        {189453, 2, 2, 2, 0x203, WCLASS_LONG, true},
        {100000, 2, 2, 0, 0x203, WCLASS_NONE, false},
        {189454, 2, 2, 2, 0x203, WCLASS_NONE, true},
        {5000, 2, 2, 2, 0x210, WCLASS_SHORT_B, true},
        {10000, 2, 2, 2, 0x210, WCLASS_MEDIUM_B, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        MOBJ *ai = Attack(c.distance);
        ai->type = c.type;
        ai->aim9Count = c.aim9, ai->aim120Count = c.aim120, ai->aim54Count = c.aim54;
        ai->Flags10 |= FLAGS10_NO_DESIGNATION;
        Measured(ai, c.distance);
        AiNavigateAndSelectWeapon(ai);
        EXPECT_EQ(ai->selectedWeaponClass, c.cls);
        EXPECT_EQ((ai->Flags1 & FLAGS1_AI_WEAPON_CHOSEN) != 0, c.cls != WCLASS_NONE);
        EXPECT_EQ((ai->Flags10 & FLAGS10_NO_DESIGNATION) != 0, c.scriptAttackKept);
    }
}

// The cones: a missile fires inside about 29 degrees, the gun only inside about 8.8; the
// weapon choice itself holds class 0 outside the wider cone.
TEST_F(AiNav, MissilesNeedTheWideConeAndTheGunTheNarrowOne)
{
    WorldFakeScope world({});
    struct Case {
        uint32_t distance;
        double degrees;
        bool fires;
    } cases[] = {
        {2000, 0, true}, {2000, 8, true}, {2000, 10, false}, {2000, 25, false},
        {5000, 10, true}, {5000, 27, true}, {5000, 31, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " at " + std::to_string(c.degrees));
        MOBJ *ai = Attack(c.distance, c.degrees);
        // The gun stays chosen once picked, whatever the cone of the moment.
        ai->selectedWeaponClass = c.distance < AINAV_GUN_RANGE ? WCLASS_GUN : WCLASS_SHORT;
        ai->Flags1 |= FLAGS1_AI_WEAPON_CHOSEN;
        AiNavigateAndSelectWeapon(ai);
        if (c.degrees > 29) {
            EXPECT_EQ(ai->selectedWeaponClass, WCLASS_NONE);
        }
        ai->Flags1 |= FLAGS1_AI_WEAPON_CHOSEN;
        ai->selectedWeaponClass = c.distance < AINAV_GUN_RANGE ? WCLASS_GUN : WCLASS_SHORT;
        EXPECT_EQ(AiFireDecision(ai), c.fires ? 1 : 0);
    }
}

// Bombs are never chosen; a bomb class set by other means is released at 1816 or slower over
// a ground target, and the refusal lets go of a held trigger.
TEST_F(AiNav, BombsFireOnlyAtLowAirspeed)
{
    WorldFakeScope world({});
    MOBJ *ai = Attack(5000, 0, true);
    ai->agm65Count = 0;
    AiNavigateAndSelectWeapon(ai);
    EXPECT_EQ(ai->selectedWeaponClass, WCLASS_NONE);  // the ground rules without a missile
    for (uint8_t bomb : {WCLASS_BOMB_A, WCLASS_BOMB_B, WCLASS_BOMB_C, WCLASS_BOMB_D}) {
        for (int16_t airspeed : {1816, 1817}) {
            SCOPED_TRACE(std::to_string(bomb) + " at " + std::to_string(airspeed));
            ai->selectedWeaponClass = bomb;
            ai->Flags1 |= FLAGS1_AI_WEAPON_CHOSEN;
            ai->Flags3 |= FLAGS3_GUN_TRIGGER;
            ai->Flags9 &= (uint8_t)~FLAGS9_FIRED_ON_COMMAND;
            ai->airspeed = airspeed;
            const bool fires = airspeed <= AINAV_BOMB_AIRSPEED;
            EXPECT_EQ(AiFireDecision(ai), fires ? 1 : 0);
            EXPECT_EQ((ai->Flags3 & FLAGS3_GUN_TRIGGER) != 0, fires);
            EXPECT_EQ((ai->Flags9 & FLAGS9_FIRED_ON_COMMAND) != 0, !fires);
        }
    }
}

// The ground rules: the air-to-ground missile inside 3790..22739 of a live target only.
TEST_F(AiNav, GroundRulesTakeTheAirToGroundMissileInItsBand)
{
    WorldFakeScope world({});
    struct Case {
        uint32_t distance;
        uint8_t agm, invalid;
        uint32_t type;
        uint8_t cls;
    } cases[] = {
        {3789, 2, 0, 0x203, WCLASS_NONE}, {3790, 2, 0, 0x203, WCLASS_AGM}, {22739, 2, 0, 0x203, WCLASS_AGM},
        {22740, 2, 0, 0x203, WCLASS_NONE}, {10000, 2, 0x20, 0x203, WCLASS_NONE}, {10000, 0, 0, 0x203, WCLASS_NONE},
        {10000, 2, 0, 0x210, WCLASS_AGM_B},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        MOBJ *ai = Attack(c.distance, 0, true);
        ai->type = c.type;
        ai->agm65Count = c.agm;
        Rec(kTargetRecord)->invalid = c.invalid;
        Measured(ai, c.distance);
        AiNavigateAndSelectWeapon(ai);
        EXPECT_EQ(ai->selectedWeaponClass, c.cls);
    }
}

// A record target (a record-only ground object) has no think target and is fired at with the
// air-to-ground missile once it lies in the wide cone; a slot target needs its think target.
TEST_F(AiNav, ARecordTargetIsFiredAtWithoutAThinkTarget)
{
    WorldFakeScope world({});
    MOBJ *ai = Attack(10000, 0, true);
    Rec(kTargetRecord)->objectRef = MREC_OBJECT_PLACED;
    ai->target = (uint16_t)kTargetRecord;
    ai->agm65Count = 2;
    ThinkScratch.target = nullptr;
    Measured(ai, 10000);
    AiNavigateAndSelectWeapon(ai);
    ASSERT_EQ(ai->selectedWeaponClass, WCLASS_AGM);
    ThinkScratch.slowTick = 1;
    ai->Flags4 |= FLAGS4_TARGET_AHEAD;
    EXPECT_EQ(AiFireDecision(ai), 1);
    ai->Flags4 &= (uint8_t)~FLAGS4_TARGET_AHEAD;
    EXPECT_EQ(AiFireDecision(ai), 0) << "outside the wide cone";
    ai->Flags4 |= FLAGS4_TARGET_AHEAD;
    ai->target = TargetOfSlot(kTarget);
    EXPECT_EQ(AiFireDecision(ai), 0) << "a slot target without its think target";
}

// An AI that turns away from a threat is left with target word 0 and the missile it chose for
// the attack: it holds its fire, however well the point it flies to lies in the cone, and lets
// go of a held trigger.
TEST_F(AiNav, AnAiTurningAwayHoldsItsFire)
{
    WorldFakeScope world({});
    MOBJ *ai = Attack(5000);
    Measured(ai, 5000);
    AiNavigateAndSelectWeapon(ai);
    ASSERT_EQ(ai->selectedWeaponClass, WCLASS_SHORT);
    ASSERT_EQ(AiFireDecision(ai), 1);
    ai->target = 0;
    ai->targetKind = TARGET_KIND_EVADE;
    ai->Flags3 |= FLAGS3_GUN_TRIGGER;
    EXPECT_EQ(AiFireDecision(ai), 0);
    EXPECT_EQ(ai->Flags3 & FLAGS3_GUN_TRIGGER, 0);
}

// Terrain between the AI and its target holds the class at 0; a ground hit beyond the target
// does not. The ray leaves the AI toward the target at length 0x4000.
TEST_F(AiNav, TerrainBetweenHoldsTheWeaponAtZero)
{
    const uint32_t apart = ApproxDistance3D(0, 0, 5000);
    struct Case {
        int64_t hit;
        uint8_t cls;
    } cases[] = {{apart - 4000, WCLASS_NONE}, {apart, WCLASS_NONE}, {apart + 1, WCLASS_SHORT},
                 {RAY_MISS_DISTANCE, WCLASS_SHORT}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hit);
        WorldFakeSettings settings;
        settings.rayDistances = {(int32_t)c.hit, (int32_t)c.hit};
        WorldFakeScope world(settings);
        MOBJ *ai = Attack(0);
        MOBJ *t = SimObjectSlot(kTarget);
        t->worldZ = kZ + 5000;
        Measured(ai, 5000);
        AiNavigateAndSelectWeapon(ai);
        EXPECT_EQ(ai->selectedWeaponClass, c.cls);
        ASSERT_EQ(g_worldFakeLog.rays.size(), 1u);
        EXPECT_EQ(g_worldFakeLog.rays[0][0], 0);
        EXPECT_EQ(g_worldFakeLog.rays[0][1], 0);
        EXPECT_NEAR(g_worldFakeLog.rays[0][2], 0x4000, 1);
        EXPECT_EQ(ObjectLosBlocked(ai, t), c.cls == WCLASS_NONE ? 1 : 0);
    }
}

// A range of 0 is repaired to 500 with the warning each time; inside it the leg is reached:
// the variable, state 9 with control bits 0x10 for a position target, the lifetime raised.
TEST_F(AiNav, DestinationRangeAndReachedLeg)
{
    LogToTemp();
    MOBJ *ai = Plane(kAi, kAiRecord, 0, 0);
    ai->target = 7;  // a mission object's position
    ai->targetKind = TARGET_KIND_NONE;
    ai->aiState = AI_STATE_ROUTE;
    ai->lifetime = 3;
    ai->destination[0] = kX, ai->destination[1] = kAlt, ai->destination[2] = kZ + 900;
    AiNavigateAndSelectWeapon(ai);
    EXPECT_EQ(Rec(kAiRecord)->varDestinationRange, AINAV_DEFAULT_RANGE);
    EXPECT_EQ(Rec(kAiRecord)->varSeek, 0);
    EXPECT_EQ(ai->aiState, AI_STATE_ROUTE);
    Rec(kAiRecord)->varDestinationRange = 0;
    ai->destination[2] = kZ + 400;
    AiNavigateAndSelectWeapon(ai);
    EXPECT_EQ(Rec(kAiRecord)->varDestinationRange, AINAV_DEFAULT_RANGE);
    EXPECT_EQ(Rec(kAiRecord)->varSeek, 1);
    EXPECT_EQ(ai->aiState, AI_STATE_ORBIT);
    EXPECT_EQ(ai->aiControlBits, AICB_RESET);
    EXPECT_EQ(ai->target, TARGET_NONE);
    EXPECT_EQ(ai->lifetime, AINAV_LEG_LIFETIME);
    const std::string log = Log();
    const std::string line = "WARNING: Need to set destination range for mission object: ";
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;
}

// Engaged within 1435: a slot target at 165 or slower ends the run (state 13, timer 20, the
// state before it saved, but never state 4); faster targets do not; any other target does.
TEST_F(AiNav, BreakOffCloseToASlowTarget)
{
    WorldFakeScope world({});
    struct Case {
        uint32_t distance;
        int16_t targetAirspeed;
        uint8_t state;
        bool breaks;
    } cases[] = {
        {1435, 165, AI_STATE_FLY, true}, {1000, 166, AI_STATE_FLY, false}, {1436, 100, AI_STATE_FLY, false},
        {1000, 0, AI_STATE_RECOVER, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " at " + std::to_string(c.targetAirspeed));
        MOBJ *ai = Attack(c.distance);
        ai->aiState = c.state;
        ai->savedAiState = 0x2A;
        SimObjectSlot(kTarget)->airspeed = c.targetAirspeed;
        AiNavigateAndSelectWeapon(ai);
        EXPECT_EQ(ai->aiState, c.breaks ? (uint8_t)AI_STATE_TURN_BACK : c.state);
        EXPECT_EQ(ai->lifetime, c.breaks ? AINAV_BREAK_LIFETIME : 0);
        EXPECT_EQ(ai->savedAiState, c.breaks && c.state != AI_STATE_RECOVER ? c.state : 0x2A);
    }
    MOBJ *ai = Attack(1000);
    ai->target = 7;
    AiNavigateAndSelectWeapon(ai);
    EXPECT_EQ(ai->aiState, AI_STATE_TURN_BACK);
}

// The player's route step: reached points step the navigation selection under the autopilot
// (tone 10), the last one ends the announcements (tone 11); the weapon is never touched.
TEST_F(AiNav, PlayerRouteStepsTheNavigationUnderTheAutopilot)
{
    MOBJ *player = Plane(0, 0, 0, 0);
    Rec(0)->varDestinationRange = 1000;
    player->Flags2 |= FLAGS2_AUTOPILOT;
    player->target = TargetOfSlot(kTarget);  // a slot target: the leg stays
    player->targetKind = TARGET_KIND_ATTACK;
    player->selectedWeaponClass = WCLASS_MEDIUM;
    player->destination[0] = kX, player->destination[1] = kAlt, player->destination[2] = kZ + 500;
    ThinkScratch.slowTick = 1;
    NavSelected = 3;
    AiNavigateAndSelectWeapon(player);
    EXPECT_EQ(Rec(0)->varSeek, 1);
    EXPECT_EQ(AiNavLastAnnounced, 3);
    EXPECT_EQ(NavStepRequest, 1);
    EXPECT_EQ(NavForceNormal, 1);
    EXPECT_EQ(calls.tone10, 1);
    EXPECT_EQ(player->lifetime, AINAV_LEG_LIFETIME);
    NavStepRequest = 0;
    AiNavigateAndSelectWeapon(player);  // the selection did not move: the last point
    EXPECT_EQ(calls.tone11, 1);
    EXPECT_EQ(AiNavLastAnnounced, NAV_ANNOUNCED_ENDED);
    EXPECT_EQ(NavStepRequest, 0);
    NavSelected = 4;
    AiNavigateAndSelectWeapon(player);
    EXPECT_EQ(calls.tone10 + calls.tone11, 2);
    EXPECT_EQ(player->selectedWeaponClass, WCLASS_MEDIUM);
    EXPECT_EQ(player->targetKind, TARGET_KIND_ATTACK);

    // Without the autopilot: the point is reached, nothing is announced, the lifetime stays.
    player->Flags2 &= (uint8_t)~FLAGS2_AUTOPILOT;
    AiNavLastAnnounced = NAV_ANNOUNCED_NONE;
    Rec(0)->varSeek = 0;
    player->lifetime = 0;
    AiNavigateAndSelectWeapon(player);
    EXPECT_EQ(Rec(0)->varSeek, 1);
    EXPECT_EQ(calls.tone10 + calls.tone11, 2);
    EXPECT_EQ(player->lifetime, 0);
}

// In a network game the player near a resupply point (the selected navigation point, kind 5)
// is re-armed through the host or by the host itself, at most once every resupply delay (at
// least 10 seconds), and never while ejecting or at another kind of point.
TEST_F(AiNav, PlayerIsReArmedAtAResupplyPoint)
{
    std::vector<uint8_t> image(0x200 + 3 * sizeof(NavPointRecord), 0);
    const int32_t table = 0x200;
    std::memcpy(image.data() + MHDR_NAV_TABLE, &table, sizeof table);
    NavPointRecord points[3]{};
    points[0].kind = 1;
    points[1].kind = NAV_KIND_RESUPPLY;
    points[2].number = -1;
    std::memcpy(image.data() + table, points, sizeof points);
    const WorldDataFilesRec savedFiles = WorldDataFiles;
    const NetFlowFlagsRec savedFlags = NetFlowFlags;
    const SimClockState savedClock = SimClock;
    const int32_t savedDelay = g_netGameData.resupplyDelay;
    WorldDataFiles.missionData = image.data();
    WorldDataFiles.missionDataSize = (int32_t)image.size();
    g_netGameData.resupplyDelay = 3;  // raised to 10
    AiResupplyDeadline = 0;
    SimClock.simSeconds = 100;

    MOBJ *player = Plane(0, 0, 0, 0);
    Rec(0)->varDestinationRange = 100;  // the resupply range is at least 717
    player->target = TARGET_NONE;
    player->destination[0] = kX, player->destination[1] = kAlt, player->destination[2] = kZ + 700;
    NetFlowFlags.client = 1;
    NavSelected = 0;
    AiNavigateAndSelectWeapon(player);  // not a resupply point
    EXPECT_EQ(calls.restartRequests, 0);
    NavSelected = 1;
    AiNavigateAndSelectWeapon(player);
    EXPECT_EQ(calls.restartRequests, 1);
    EXPECT_EQ(calls.tone10, 1);
    EXPECT_EQ(AiResupplyDeadline, 110);
    SimClock.simSeconds = 109;
    AiNavigateAndSelectWeapon(player);
    EXPECT_EQ(calls.restartRequests, 1);
    SimClock.simSeconds = 110;
    player->ejectionState = 1;
    AiNavigateAndSelectWeapon(player);
    EXPECT_EQ(calls.restartRequests, 1);
    player->ejectionState = 0;
    NetFlowFlags.client = 0, NetFlowFlags.hosting = 1, NetFlowFlags.clientId = 4;
    AiNavigateAndSelectWeapon(player);
    EXPECT_EQ(calls.restartRequests, 1);
    EXPECT_EQ(calls.restarts, (std::vector<int32_t>{4}));
    EXPECT_EQ(calls.tone10, 2);
    // Not in a network game: nothing.
    NetFlowFlags.hosting = 0;
    SimClock.simSeconds = 200;
    AiNavigateAndSelectWeapon(player);
    EXPECT_EQ(calls.restarts.size(), 1u);

    WorldDataFiles = savedFiles;
    NetFlowFlags = savedFlags;
    SimClock = savedClock;
    g_netGameData.resupplyDelay = savedDelay;
}

// Beyond 2048 the navigation step runs on every third call only; nearer on every call.
TEST_F(AiNav, PacingBeyond2048)
{
    WorldFakeScope world({});
    for (uint32_t start : {5000u, 1000u}) {
        SCOPED_TRACE(start);
        MOBJ *ai = Attack(start);
        ai->targetDistance = start;
        std::string ran;
        for (int call = 1; call <= 6; call++) {
            ai->destination[2] += 10;
            const uint32_t before = ai->targetDistance;
            AiNavigateAndSelectWeapon(ai);
            ran += ai->targetDistance != before ? "x" : ".";
        }
        EXPECT_EQ(ran, start >= AINAV_PACED_DISTANCE ? "..x..x" : "xxxxxx");
    }
}

// The first AI that decides to fire at the player announces the lock once; the announcer is
// forgotten when it stops qualifying with nothing in flight, or when it is removed.
TEST_F(AiNav, LockAnnouncerOncePerAnnouncer)
{
    WorldFakeScope world({});
    MOBJ *player = Plane(0, 0, 0, 5000);
    auto attacker = [&](int slot, int record) {
        MOBJ *ai = Plane(slot, record, 0, 0);
        ai->Flags0 |= FLAGS0_ENGAGED | FLAGS0_AI_PILOTED;
        ai->target = TargetOfSlot(0);
        ai->targetKind = TARGET_KIND_ATTACK;
        ai->Flags1 |= FLAGS1_AI_WEAPON_CHOSEN;
        ai->Flags4 |= FLAGS4_TARGET_AHEAD;
        ai->selectedWeaponClass = WCLASS_SHORT;
        return ai;
    };
    MOBJ *a = attacker(1, 11), *b = attacker(2, 12);
    ThinkScratch.target = player;
    ThinkScratch.slowTick = 1;
    EXPECT_EQ(AiFireDecision(a), 1);
    EXPECT_EQ(AiFireDecision(b), 1);
    EXPECT_EQ(AiFireDecision(a), 1);
    EXPECT_EQ(calls.lockCalls, 1);
    EXPECT_EQ(LockAnnouncer, a);

    // Out of its cone with a missile still in flight it stays; with none it is forgotten.
    a->Flags4 &= (uint8_t)~FLAGS4_TARGET_AHEAD;
    a->weaponsInFlight = 1;
    EXPECT_EQ(AiFireDecision(a), 0);
    EXPECT_EQ(LockAnnouncer, a);
    a->weaponsInFlight = 0;
    EXPECT_EQ(AiFireDecision(a), 0);
    EXPECT_EQ(LockAnnouncer, nullptr);

    EXPECT_EQ(AiFireDecision(b), 1);
    EXPECT_EQ(calls.lockCalls, 2);
    ObjectRemove(b);
    EXPECT_EQ(LockAnnouncer, nullptr);
}

}  // namespace
