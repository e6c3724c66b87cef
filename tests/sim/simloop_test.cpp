// The simulation loop: the viewed object's category and readouts, the normal-flight test,
// the power request through the player's setters, the simulation frame and the camera sweep,
// the world step with its object loop (order, fire requests, countdowns, the collision focus,
// the attacker recount) and the end-of-flight decision. The later steps the loop calls are
// replaced by recorders through the loop's table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cockpit/hudopts.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/scenestate.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netreplay.h"
#include "render/camera.h"
#include "render/worldrender.h"
#include "sim/loopops.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/simhooks.h"
#include "sim/simloop.h"
#include "sim/weapons.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/test_support.h"
#include "world/world.h"
#include "world/worlddata.h"

// Both readouts are taken through the pointer in g_viewCore, so a plain local object outside the
// object table is enough here. With no viewed object the category is -1 and the type is 0xFFFF,
// and callers have to expect both values. The pointer is null again by the end, so nothing is left
// pointing at the local object.
TEST(SimLoop, ViewedObjectCategoryAndType)
{
    MOBJ obj{};
    obj.type = 0x50B;
    g_viewCore.viewedObject = &obj;
    EXPECT_EQ(ViewedObjectCategory(), OBJCAT_EJECTION);
    EXPECT_EQ(ViewedObjectType(), 0x50B);
    obj.type = 0x10203;  // only the low word is the vehicle type
    EXPECT_EQ(ViewedObjectCategory(), OBJCAT_AIRCRAFT);
    EXPECT_EQ(ViewedObjectType(), 0x203);
    g_viewCore.viewedObject = nullptr;
    EXPECT_EQ(ViewedObjectCategory(), -1);
    EXPECT_EQ(ViewedObjectType(), 0xFFFF);
}

// The query has a side effect: in mode 1 it also sets StatsChangedLatch to 1, and in the other
// modes tried it leaves the latch at 0. Mode 0x7F shows that the test is for the value 1 and not
// just for a nonzero mode.
TEST(SimLoop, NormalFlightOnlyInFlowModeOneAndItRaisesTheResultsLatch)
{
    // These are plain tests without the fixture, so the global mode is put back by hand for the
    // tests that run later.
    const uint8_t savedMode = FlowMode;
    const struct {
        uint8_t mode;
        int normal;
    } cases[] = {{0, 0}, {1, 1}, {2, 0}, {0x7F, 0}};
    for (const auto &c : cases) {
        FlowMode = c.mode;
        // Lowered before each call. Without this the 1 raised for mode 1 would still stand when
        // mode 2 expects 0.
        StatsChangedLatch = 0;
        EXPECT_EQ(IsNormalFlightMode() != 0, c.normal != 0) << (int)c.mode;
        EXPECT_EQ(StatsChangedLatch, c.normal);
    }
    FlowMode = savedMode;
    StatsChangedLatch = 0;
}

TEST(SimLoop, WorldScaleShiftStartsAtOne) { EXPECT_EQ(WorldScaleShift, 1); }

// ---- The recorders ------------------------------------------------------------------------

static std::vector<std::string> s_calls;
// The first three are the answers the recorders give back to the loop, set by a test before it
// runs a step. The last one counts breaches found by CheckCurrent.
static int s_verdict, s_aiFires, s_fireResult, s_conventionFaults;

// Writes the step's word and the object's slot, as in "think 5". The expected lists in the tests
// compare these strings exactly, so the format is part of each check.
static void Note(const char *what, const MOBJ *obj)
{
    s_calls.push_back(std::string(what) + " " + std::to_string(ObjectSlotOf(obj)));
}
static void Note(const char *what) { s_calls.emplace_back(what); }
// The per-object steps see the convention of the loop: the object and its slot offset.
static void CheckCurrent(const MOBJ *obj)
{
    int slot = ObjectSlotOf(obj);
    // Slot 9, for example, must come with offset 9 * 2048 = 18432. A breach is counted rather than
    // reported here, and the test that cares compares the total with 0 after its steps.
    if (CurrentObject != obj || CurrentSlotOffset != (uint32_t)slot * 2048u) s_conventionFaults++;
}

// Because the steps are replaced, objects do not move, fire or change speed by themselves; a test
// sets such state by hand and it stays until the loop's own code changes it. The convention is
// checked in the think and simulate steps alone, so a fault count of 0 says nothing about the
// others.
static const SimLoopOps kRecordingOps = {
    .ObjectThink = [](MOBJ *o) { CheckCurrent(o); Note("think", o); },
    .ObjectThinkReset = [] { Note("thinkreset"); },
    .ObjectSimulate = [](MOBJ *o) { CheckCurrent(o); Note("simulate", o); },
    .ObjectPartsUpdate = [](MOBJ *o) { Note("parts", o); },
    .ObjectUpdateWorldCoords = [](MOBJ *o) { Note("coords", o); },
    .PlayerFireStep = [](MOBJ *o) { Note("playerfire", o); return 1; },
    .RemoteFireStep = [](MOBJ *o) { Note("remotefire", o); return s_fireResult; },
    .AiFireDecision = [](MOBJ *o) { Note("aidecision", o); return s_aiFires; },
    .AiFireStep = [](MOBJ *o) { Note("aifire", o); return 1; },
    .AiNavigateAndSelectWeapon = [](MOBJ *o) { Note("ainav", o); },
    .PlayerControlStep = [](MOBJ *o) { Note("controls", o); },
    .ObjectEjectStep = [](MOBJ *o) { Note("eject", o); },
    .ExplosionNearEyeCue = [](MOBJ *o) { Note("explosion", o); },
    .DesignatedPointSlew = [](MOBJ *o) { Note("slew", o); },
    .PlayerOverloadWarning = [](int code) { Note(code == 8 ? "overload 8" : "overload ?"); },
    .MissionScriptStep = [] { Note("script"); },
    .MissionCheckEnd = [] { Note("missioncheck"); return s_verdict; },
    .StaticSitesStep = [] { Note("sites"); },
    .PlayerRespawn = [] { Note("respawn"); },
    .ScreenTransition = [] { Note("transition"); },
    .NetPeriodicTasks = [] { Note("nettasks"); },
    .NetHostFrameService = [] { Note("hostservice"); },
    .GroundDetailUpdate = [] { Note("grounddetail"); },
    .ViewCameraUpdate = [] { Note("cameraupdate"); },
};
// The first hook is recorded as "view", which lets a test see where the view step falls among the
// loop's calls. The other two hooks stay null.
static const SimHooks kRecordingHooks = {[] { Note("view"); }, nullptr, nullptr};

// Every value the loop reads or writes, in a known state.
static void ResetWorldState(void)
{
    // These globals outlive a test, so this runs before and after each fixture test, and again for
    // each row of the tables about the end of the flight, where one row's outcome would otherwise
    // decide the next.
    WorldStepReset();
    FlightBits = 0;
    SimPaused = 0;
    FlowMode = 0;
    FlightKind = 0;
    LookingForHost = 0;
    NetFlowFlags = NetFlowFlagsRec{};
    NetGamePhase = 0;
    NetNode.frameStateChanged = 0;
    MissionOutcome = 0;
    EndRequest = 0;
    // The resting value: the tests on the end of the flight expect -1 to remain when nothing ends,
    // and 4 when something does.
    EndRequestDelay = -1;
    OutcomeScreenDelay = 0;
    g_runResultBlock = RunResultBlock{};
    SimClock.onceASecond[0] = SimClock.onceASecond[1] = 0;
    SimClock.simSeconds = 0;
    CameraSelectors.outsideView = 0;
    CameraSelectors.cameraDistance = 0x1b0;
    CameraOrbit = CameraOrbitRec{-1, 0, 0, 0};
    EyeGroundFlags = EyeGroundFlagsRec{};
    // Just under one frame: the factor counts a frame as 65536.
    FrameFactor16 = 65535;
    PowerRequest = 0;
    PanelFlowVariables = PanelFlowVariablesRec{};
    RadarTarget = RadarTargetRec{nullptr, 0xFFFF, 0};
    // The designated point starts with -1 as its first coordinate, which lets a test see that no
    // object has been followed yet.
    PodState = PodStateRec{0, 0, 0, {-1, 0, 0}, {0, 0}, nullptr, nullptr};
    FlowSimMarks.startPlaceIndex = -1;
    ReplayViewpoint = ReplayViewpointRec{};
    ObjectStepCountdowns[0] = ObjectStepCountdowns[1] = 0;
    FireKeyLatch = 0;
    g_hudOptions.altimeter = 0;
    g_viewCore.viewedObject = nullptr;
}

// Puts the loop on top of the object table fixture with known globals and recorders in place of
// the later steps. A test sets up slots with Spawn, gives them mission records with Link where it
// needs them, runs one function of the loop and then reads s_calls and the globals.
class WorldStepTest : public ObjectTableFixture {
protected:
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        ResetWorldState();
        // A fatal check, because a failure in SetUp keeps the test body from running. Without the
        // recorders installed, the expected call lists would mean nothing.
        ASSERT_EQ(SimLoopOpsInstall(&kRecordingOps), 0);
        SimHooksInstall(&kRecordingHooks);
        // The list is static and still holds what the previous test recorded.
        s_calls.clear();
        s_verdict = s_aiFires = s_fireResult = s_conventionFaults = 0;
    }
    void TearDown() override
    {
        // The order is the reverse of SetUp: the installed tables first, then the globals, and the
        // base fixture last.
        SimLoopOpsInstall(nullptr);
        SimHooksInstall(nullptr);
        ResetWorldState();
        ObjectTableFixture::TearDown();
    }
    static MOBJ *Spawn(int slot, uint32_t type)
    {
        // The whole slot is overwritten, so spawning into the same slot again, as the table tests
        // do for each row, leaves nothing of the row before. The object has no mission record from
        // this; that takes a Link.
        MOBJ *obj = Slot(slot);
        *obj = MOBJ{};
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->type = type;
        obj->ownerRef = (uint16_t)slot;
        // Needs an explicit value, since targets can also be plain mission ids, as the recount
        // test for placed objects shows with target 20, and a zeroed field would not mean "no
        // target".
        obj->target = TARGET_NONE;
        return obj;
    }
    // Only the calls that start with one of the words.
    static std::vector<std::string> Calls(std::initializer_list<const char *> words)
    {
        // The result keeps the order in which the calls were made, not the order of the words. A
        // word must match up to a space or the end, so "think" finds "think 2" but not
        // "thinkreset".
        std::vector<std::string> out;
        for (const std::string &c : s_calls)
            for (const char *w : words)
                if (c.rfind(w, 0) == 0 && (c.size() == std::strlen(w) || c[std::strlen(w)] == ' ')) {
                    out.push_back(c);
                    // One recorded call is listed once, even if two of the words would match it.
                    break;
                }
        return out;
    }
};

using Strings = std::vector<std::string>;

// The carrier sits in slot 5 to show that its place in the table does not matter: it goes before
// slot 0 and is not stepped again when the loop reaches slot 5. The player has a simulate step but
// no think step of its own.
TEST_F(WorldStepTest, TheCarrierFirstThenThePlayerThenTheSlotsInOrderOncePerWorldStep)
{
    FlightBits = FLIGHT_BIT_RUNNING;
    MOBJ *carrier = Spawn(5, 0x400);
    Link(carrier, 12);
    CarrierObject = carrier;
    Spawn(0, 0x203);
    Spawn(9, 0x202);
    Spawn(2, 0x209);
    Spawn(7, 0x203)->Flags0 = 0;  // a free slot is skipped
    // WorldStep advances the step counter but must leave this one alone, so its value is kept for
    // comparison.
    const uint32_t rendered = WorldFrameCounter;
    const uint32_t errors = DebugInternalErrors();
    // Run twice because whatever marks the carrier as already done must not last into the next
    // step; if it did, the second half of the list would lack slot 5.
    WorldStep();
    WorldStep();
    const Strings oneStep = {"think 5", "simulate 5", "simulate 0", "think 2", "simulate 2", "think 9", "simulate 9"};
    Strings expected = oneStep;
    expected.insert(expected.end(), oneStep.begin(), oneStep.end());
    EXPECT_EQ(Calls({"think", "simulate"}), expected);
    EXPECT_EQ(s_conventionFaults, 0);
    EXPECT_EQ(WorldStepCounter, 2u);
    EXPECT_EQ(WorldFrameCounter, rendered);
    // Still 1 after two steps, so the count starts afresh in each loop instead of adding up.
    EXPECT_EQ(ObjectsSimulatedCount, 1u);  // the player; the think step counts the others
    // Between loops the convention names the player.
    EXPECT_EQ(CurrentObject, Slot(0));
    EXPECT_EQ(CurrentSlotOffset, 0u);
    EXPECT_EQ(CurrentSituation, &SituationRecords[0]);
    EXPECT_EQ(DebugInternalErrors(), errors);
}

// The first check compares the complete call list, so an added, missing or moved step fails it.
// For the player the loop calls the think reset after the parts update, where other slots get
// their think step.
TEST_F(WorldStepTest, ThePlayersStepsInTheirOrder)
{
    FlightBits = FLIGHT_BIT_RUNNING;
    MOBJ *player = Spawn(0, 0x203);
    FireKeyLatch = 1;
    ObjectsSimulateAll();
    EXPECT_EQ(s_calls, (Strings{"playerfire 0", "ainav 0", "eject 0", "slew 0", "controls 0", "parts 0",
                                "thinkreset", "simulate 0"}));
    // A remote player has no control step; a destroyed one gets its explosion cue once.
    s_calls.clear();
    // With the latch down the fire step is not asked for, and the checks that follow look at the
    // control and explosion calls alone.
    FireKeyLatch = 0;
    player->Flags8 |= FLAGS8_REMOTE;
    player->Flags1 |= FLAGS1_DESTROYED;
    ObjectsSimulateAll();
    EXPECT_EQ(Calls({"controls", "explosion"}), (Strings{"explosion 0"}));
    s_calls.clear();
    // The flag is set by hand because the real cue is replaced by a recorder. The check covers
    // what the flag does: a destroyed player that carries it gets no further cue.
    player->Flags5 |= FLAGS5_EXPLOSION_SHOWN;
    ObjectsSimulateAll();
    EXPECT_EQ(Calls({"explosion"}), Strings{});
}

TEST_F(WorldStepTest, ARemotePlayersFireRequestReachesTheWeaponStepALocalOneIsAnError)
{
    MOBJ *player = Spawn(0, 0x203);
    player->Flags9 |= FLAGS9_FIRE_REQUEST;
    player->Flags8 |= FLAGS8_REMOTE;
    // The error counter runs on from test to test, so it is compared with its value at this point
    // and not with 0.
    uint32_t errors = DebugInternalErrors();
    ObjectsSimulateAll();
    EXPECT_EQ(Calls({"remotefire"}), (Strings{"remotefire 0"}));
    EXPECT_EQ(DebugInternalErrors(), errors);

    s_calls.clear();
    // The fire request is not set again here. The loop leaves the bit standing after it has called
    // the weapon step, so the same request now meets a local player, which counts one internal
    // error and does not reach the weapon step.
    player->Flags8 &= (uint8_t)~FLAGS8_REMOTE;
    ObjectsSimulateAll();
    EXPECT_EQ(Calls({"remotefire"}), Strings{});
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(Calls({"simulate"}), (Strings{"simulate 0"}));  // the step goes on
}

TEST_F(WorldStepTest, SlotsFireOnRequestOrByTheAiDecisionAndTheRequestsAreLogged)
{
    const std::string dir = TestTempDir("worldstep");
    SimLogSetFile((dir + "/debug.txt").c_str());
    SimLogSetOutputs(2);
    SimLogSetCategories(LOG_ALL);
    // This slot is not remote, yet its request goes to the remote fire step. For slots other than
    // the player a request is enough, and it takes the place of the AI decision, so no "aidecision
    // 3" is expected.
    Spawn(3, 0x202)->Flags9 |= FLAGS9_FIRE_REQUEST;
    Link(Slot(3), 40);
    Spawn(4, 0x202);                          // local: the AI decides
    Spawn(6, 0x202)->Flags8 |= FLAGS8_REMOTE;  // remote without a request: no decision
    s_aiFires = 1;
    // The fire result decides which of the two log lines follows the request: 1 gives "Fired OK",
    // 0 gives "Did NOT fire". It does not change the calls, so both rounds expect the same three.
    s_fireResult = 1;
    ObjectsSimulateAll();
    s_fireResult = 0;
    ObjectsSimulateAll();
    // Log output is turned off before the file is read back.
    SimLogSetOutputs(0);
    const Strings once = {"remotefire 3", "aidecision 4", "aifire 4"};
    Strings expected = once;
    expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(Calls({"remotefire", "aidecision", "aifire"}), expected);
    // No network entity: -1; the mission id of its record.
    ExpectInOrder(TestReadFile(dir + "/debug.txt"),
                  {"  Firing weapon from: -1 40", "    Fired OK from: -1 40", "  Firing weapon from: -1 40",
                   "    Did NOT fire from: -1 40"});
}

TEST_F(WorldStepTest, PausedOnlyThePartsAndTheWorldCoordinatesAndTheStepStopsAfterTheLoop)
{
    FlightBits = FLIGHT_BIT_RUNNING;
    Spawn(0, 0x203)->Flags6 |= FLAGS6_STARTED;
    Spawn(8, 0x202);
    SimPaused = 1;
    // A second is waiting to be counted. If the paused loop took it, the lifetime of 3 would drop
    // to 2 and the flag would go to 0; both stay, so the second is still there when the pause
    // ends.
    SimClock.onceASecond[0] = 1;
    Slot(8)->lifetime = 3;
    WorldStep();
    EXPECT_EQ(s_calls, (Strings{"script", "parts 0", "coords 0", "parts 8", "coords 8"}));
    EXPECT_EQ(Slot(8)->lifetime, 3);  // no countdowns while paused
    EXPECT_EQ(SimClock.onceASecond[0], 1);
}

// Neither countdown stops at 0. Code that reads them has to treat negative values as run out, not
// as invalid.
TEST_F(WorldStepTest, LifetimeAndGraceCountdownsOfAllSlotsGoDownOnceASecondAndBelowZero)
{
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = Slot(slot);
        obj->lifetime = 1;
        obj->groundContactCountdown = 0;
        obj->type = 0x900;
        // Slots 0, 3, 6 and so on are inactive and must count down like the rest.
        obj->Flags0 = slot % 3 ? FLAGS0_ACTIVE : 0;  // active or not alike
    }
    struct Step { uint8_t secondFlag; int16_t lifetime, grace; };
    // Traced for the lifetime, starting at 1: a flagged second gives 0, a loop without the flag
    // keeps 0, and two more seconds give -1 and -2. The grace countdown starts at 0 and so runs
    // one lower.
    const Step steps[] = {{1, 0, -1}, {0, 0, -1}, {1, -1, -2}, {1, -2, -3}};
    for (const Step &s : steps) {
        SimClock.onceASecond[0] = s.secondFlag;
        ObjectsSimulateAll();
        // The loop uses up the flag, so a second loop within the same second would count nothing.
        EXPECT_EQ(SimClock.onceASecond[0], 0);
        for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
            // A fatal check, so that a wrong step stops at the first bad slot and does not report
            // the whole table.
            ASSERT_EQ(Slot(slot)->lifetime, s.lifetime) << slot;
            ASSERT_EQ(Slot(slot)->groundContactCountdown, s.grace) << slot;
        }
    }
}

TEST_F(WorldStepTest, TheCountersResetRequestAndThePerFrameCountdowns)
{
    MOBJ *obj = Spawn(3, 0x202);
    obj->timer = 5;
    obj->secondTimer = 6;
    obj->lifetime = 7;
    obj->counterByte = 0x42;
    // The mark is looked at as raw bytes because the reset may touch just two 32-bit timers, at
    // offsets 0x20 to 0x27. The pattern 0x11 makes both a missed timer and a write too far
    // visible, with bytes 0x1F and 0x28 as the neighbours on either side.
    uint8_t *mark = reinterpret_cast<uint8_t *>(&WreckMarks[9]);
    std::memset(mark, 0x11, WRECK_MARK_BYTES);
    // Independent of the reset: it goes from 2 to 1 in the very loop that clears the counters,
    // then to 0, and the last loop leaves it at 0. Unlike the lifetime it does stop there.
    ObjectStepCountdowns[0] = 2;
    FlightBits = FLIGHT_BIT_RUNNING | FLIGHT_BIT_COUNTERS_RESET;
    ObjectsSimulateAll();
    // The request is used up by the loop that serves it, while the running bit beside it is kept.
    EXPECT_EQ(FlightBits, FLIGHT_BIT_RUNNING);
    EXPECT_EQ(obj->timer, 0);
    EXPECT_EQ(obj->secondTimer, 0);
    EXPECT_EQ(obj->lifetime, 0);
    EXPECT_EQ(obj->counterByte, 0);
    int32_t markTimers[2];
    std::memcpy(markTimers, mark + 0x20, sizeof markTimers);
    EXPECT_EQ(markTimers[0], 0);
    EXPECT_EQ(markTimers[1], 0);
    EXPECT_EQ(mark[0x1F], 0x11);
    EXPECT_EQ(mark[0x28], 0x11);
    // The pattern is wiped before more loops run, since the wreck marks are global.
    std::memset(mark, 0, WRECK_MARK_BYTES);
    EXPECT_EQ(ObjectStepCountdowns[0], 1);
    ObjectsSimulateAll();
    ObjectsSimulateAll();
    EXPECT_EQ(ObjectStepCountdowns[0], 0);  // never below 0
}

TEST_F(WorldStepTest, TheAttackerRecountRunsOnceInSecondOneOfFourAndCountsTheOtherSide)
{
    MOBJ *target = Spawn(1, 0x202);
    Link(target, 10);
    MissionObjectRecord *rec = MissionRecord(10);
    // Makes an active object in the given slot that targets slot 1. The target has no side bit, so
    // FLAGS0_SIDE puts an attacker on the other side and 0 on the target's own.
    auto attacker = [&](int slot, uint8_t side) {
        MOBJ *a = Spawn(slot, 0x202);
        a->Flags0 |= side;
        a->target = TargetOfSlot(1);
        return a;
    };
    attacker(2, FLAGS0_SIDE);
    attacker(3, 0);                            // the target's own side
    attacker(4, FLAGS0_SIDE)->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;  // not active
    // No count here could come to 99, so finding it again means the record was not written at all.
    rec->targetedBy = 99;
    for (int32_t second : {0, 2, 3, 4}) {
        SimClock.simSeconds = second;
        AttackerRecount();
        EXPECT_EQ(rec->targetedBy, 99) << second;
    }
    SimClock.simSeconds = 1;
    // Of the three attackers just slot 2 counts: slot 3 is on the target's side and slot 4 is not
    // active.
    AttackerRecount();
    EXPECT_EQ(rec->targetedBy, 1);
    attacker(5, FLAGS0_SIDE);
    AttackerRecount();  // the same second: no second count
    EXPECT_EQ(rec->targetedBy, 1);
    // Second 2 leaves the counting second, then 5 is again one past a multiple of four. This time
    // slots 2 and 5 are both counted, which gives 2.
    for (int32_t second : {2, 5}) {
        SimClock.simSeconds = second;
        AttackerRecount();
    }
    EXPECT_EQ(rec->targetedBy, 2);
    Slot(2)->target = TARGET_NONE;
    Slot(5)->target = TARGET_NONE;
    // The same pattern one round later, with 9 as the counting second. Had the count been added to
    // the old value, the 2 would have stayed.
    for (int32_t second : {6, 9}) {
        SimClock.simSeconds = second;
        AttackerRecount();
    }
    EXPECT_EQ(rec->targetedBy, 0);  // counted again from 0
}

// A placed object exists as a mission record without an object in the table, so its attackers name
// it by mission id. No side is compared on this path: slots 2 and 3 differ in their side bit and
// both count.
TEST_F(WorldStepTest, TheAttackerRecountOfPlacedRecordOnlyObjectsCountsEveryActiveAttacker)
{
    // The list is global, so it is emptied here and again at the end.
    StaticObjectListClear();
    MissionObjectRecord *site = MissionRecord(20);
    site->id = 20;
    site->objectRef = MREC_OBJECT_PLACED;
    site->targetedBy = 99;
    // Being on the list is not enough. This record refers to an object in a slot, so the pass over
    // the list leaves it alone although slot 4 is aiming at its id.
    MissionObjectRecord *created = MissionRecord(21);  // listed, but its object exists
    created->id = 21;
    created->objectRef = MissionRefOfSlot(8);
    created->targetedBy = 99;
    ASSERT_EQ(StaticObjectListAdd(site), 0);
    ASSERT_EQ(StaticObjectListAdd(created), 0);
    for (int slot : {2, 3}) Spawn(slot, 0x202)->target = 20;  // either side
    Slot(3)->Flags0 |= FLAGS0_SIDE;
    Spawn(4, 0x202)->target = 21;
    Spawn(5, 0x202)->target = 20;
    Slot(5)->Flags0 = 0;  // not active
    SimClock.simSeconds = 1;
    AttackerRecount();
    EXPECT_EQ(site->targetedBy, 2);
    EXPECT_EQ(created->targetedBy, 99);
    StaticObjectListClear();
}

TEST_F(WorldStepTest, TheCollisionFocusRotatesOverLocalAircraftAndShips)
{
    FlightBits = FLIGHT_BIT_RUNNING;
    Spawn(3, 0x203);
    Spawn(5, 0x901);                            // a ground vehicle
    Spawn(7, 0x400);                            // the carrier, a ship
    Spawn(9, 0x202)->Flags8 |= FLAGS8_REMOTE;   // remote
    Spawn(11, 0x500);                           // an ejection piece
    // The focus moves on by one qualifying slot per loop and wraps round at the end. Slots 5, 9
    // and 11 are passed over as a ground vehicle, a remote object and an ejection piece.
    const int expected[] = {3, 7, 3, 7};
    for (int slot : expected) {
        ObjectsSimulateAll();
        EXPECT_EQ(CollisionFocusObject, Slot(slot));
    }
    // The rotation goes on from slot 7 and does not start over: slot 9 now qualifies and is next,
    // and after it the search wraps to slot 3.
    NetFlowFlags.hosting = 1;  // on the host remote objects count
    ObjectsSimulateAll();
    EXPECT_EQ(CollisionFocusObject, Slot(9));
    ObjectsSimulateAll();
    EXPECT_EQ(CollisionFocusObject, Slot(3));
    // A client does not move it; with nothing that qualifies it keeps its value.
    NetFlowFlags.hosting = 0;
    NetFlowFlags.client = 1;
    ObjectsSimulateAll();
    EXPECT_EQ(CollisionFocusObject, Slot(3));
    NetFlowFlags.client = 0;
    // Slots 5 and 11 are still active but are not of a kind that qualifies. The focus goes on
    // naming slot 3 even though that slot is now free.
    for (int slot : {3, 7, 9}) Slot(slot)->Flags0 = 0;
    ObjectsSimulateAll();
    EXPECT_EQ(CollisionFocusObject, Slot(3));
}

TEST_F(WorldStepTest, ALostTargetIsClearedWithThePodView)
{
    MOBJ *player = Spawn(0, 0x203);
    MOBJ *target = Spawn(4, 0x202);
    player->target = TargetOfSlot(4);
    // The pointer and the target reference describe the same object and have to be set together,
    // as the loop clears them together later.
    RadarTarget = RadarTargetRec{target, TargetOfSlot(4), 0};
    PodState.viewRequest = 1;
    PodState.slewVelocity[0] = 256;
    ObjectsSimulateAll();
    EXPECT_EQ(RadarTarget.object, target);  // still active
    // Freeing the slot is all that happens to the target. The loop has to notice it by itself and
    // then drop the player's target, the radar's copy and the pod's view and slewing, and raise
    // the dirty mark for the display.
    target->Flags0 = 0;
    ObjectsSimulateAll();
    EXPECT_EQ(player->target, TARGET_NONE);
    EXPECT_EQ(RadarTarget.object, nullptr);
    EXPECT_EQ(RadarTarget.displayedTarget, TARGET_NONE);
    EXPECT_EQ(RadarTarget.displayDirty, 1);
    EXPECT_EQ(PodState.viewRequest, 0);
    EXPECT_EQ(PodState.slewVelocity[0], 0);
}

TEST_F(WorldStepTest, TheOverloadWarningOncePerExcursion)
{
    MOBJ *player = Spawn(0, 0x203);
    // (rate + rate / 8) / 8: 536 folds to 75, 544 to 76.
    const struct { int16_t rate; int warnings; } steps[] = {
        {536, 0}, {544, 1}, {-600, 1}, {0, 1}, {-544, 2}, {544, 2},
    };
    // The warning counts are running totals, as the call list is not cleared between steps. Going
    // from 544 straight to -600 is still the same excursion; only after the rate has been 0 does
    // -544 warn again. The limit therefore lies between the folded values 75 and 76 and applies to
    // both signs.
    for (const auto &s : steps) {
        player->pitchRate = s.rate;
        ObjectsSimulateAll();
        EXPECT_EQ((int)Calls({"overload"}).size(), s.warnings) << s.rate;
    }
    EXPECT_EQ(Calls({"overload"}).front(), "overload 8");
}

TEST_F(WorldStepTest, TheDesignatedObjectLeadsTheDesignatedPointAndTheAimPoint)
{
    MOBJ *obj = Spawn(6, 0x901);
    // The object carries its position twice, in coarse world coordinates and in fine position
    // units, with different values here. That shows which set each destination takes: the
    // designated point the coarse one, the aim point the fine one with its zones.
    obj->worldX = 1000;
    obj->worldAltitude = 50;
    obj->worldZ = 2000;
    obj->positionX = 0x123456;
    obj->altitude = 50 * 256;
    obj->positionZ = 0x654321;
    obj->zoneX = 4;
    obj->zoneZ = 3;
    MOBJ outside{};
    PodState.designatedObject = &outside;  // not an object of the table: nothing follows
    DesignatedObjectTrack();
    // Still the starting value, so the call wrote nothing for an object outside the table.
    EXPECT_EQ(PodState.designatedPoint[0], -1);
    PodState.designatedObject = obj;
    DesignatedObjectTrack();
    EXPECT_EQ(PodState.designatedPoint[0], 1000);
    // The point lies 28 above the object's altitude of 50. The aim point below gets the altitude
    // without any such addition.
    EXPECT_EQ(PodState.designatedPoint[1], 78);
    EXPECT_EQ(PodState.designatedPoint[2], 2000);
    EXPECT_EQ(PodAimPoint.positionX, 0x123456u);
    EXPECT_EQ(PodAimPoint.altitude, 50 * 256);
    EXPECT_EQ(PodAimPoint.positionZ, 0x654321u);
    EXPECT_EQ(PodAimPoint.zoneX, 4);
    EXPECT_EQ(PodAimPoint.zoneZ, 3);
}

TEST_F(WorldStepTest, TheFrameRunsTheWorldStepBeforeTheNetworkAndThenTheCamera)
{
    FlightBits = FLIGHT_BIT_RUNNING;
    MOBJ *player = Spawn(0, 0x203);
    player->Flags7 = FLAGS7_DECK_RIDING;  // riding the deck, not yet started
    // Set beforehand so that the check after the frame can see SimFrame clear it.
    NetNode.frameStateChanged = 1;
    SimFrame();
    EXPECT_EQ(NetNode.frameStateChanged, 0);
    // The missing words matter as much as the order: no ground detail while the player rides the
    // deck unstarted, and no camera update for an inside view.
    EXPECT_EQ(Calls({"grounddetail", "script", "sites", "nettasks", "hostservice", "view", "cameraupdate"}),
              (Strings{"script", "sites", "nettasks", "hostservice", "view"}));
    // Started (or attached), or off the deck: the ground detail steps; an outside view sweeps.
    s_calls.clear();
    player->Flags6 |= FLAGS6_STARTED;
    // With the outside view the camera is updated after the network tasks and before the view, so
    // the view is built from the new camera position.
    CameraSelectors.outsideView = 1;
    SimFrame();
    EXPECT_EQ(Calls({"grounddetail", "script", "nettasks", "view", "cameraupdate"}),
              (Strings{"grounddetail", "script", "nettasks", "cameraupdate", "view"}));
}

TEST_F(WorldStepTest, TheCameraSweepEndsAfterTenRoundsAndPinsTheSweepAngle)
{
    CameraSelectors.cameraDistance = 0x1b0;
    CameraOrbit.cameraElevationTarget = 15000;
    // The recorded view step does not work the collision out again, so the flag stays up and the
    // limit of ten rounds is what ends the sweep.
    EyeGroundFlags.collided = 1;  // held set throughout
    FrameFactor16 = 0x10000;
    ViewCameraSweep();
    EXPECT_EQ(Calls({"cameraupdate"}).size(), 10u);
    EXPECT_EQ(Calls({"view"}).size(), 10u);
    // The angle has climbed from 15000 to the upper end of its range and is held there. The
    // distance grows by 128 in each of the ten rounds, from 432 to 1712.
    EXPECT_EQ(CameraOrbit.cameraElevationTarget, 23200);
    EXPECT_EQ(CameraOrbit.placementMode, -1);
    EXPECT_EQ(CameraSelectors.cameraDistance, 0x1b0 + 10 * 128);

    // Outside 14400..23200 the angle and the distance stay; no collision ends after one round.
    s_calls.clear();
    CameraSelectors.cameraDistance = 0x1b0;
    CameraOrbit.cameraElevationTarget = 24000;
    ViewCameraSweep();
    EXPECT_EQ(CameraOrbit.cameraElevationTarget, 24000);
    EXPECT_EQ(CameraSelectors.cameraDistance, 0x1b0);
    s_calls.clear();
    EyeGroundFlags.collided = 0;
    // Placement mode 3 is there to be kept. The colliding sweep above ended with -1, so a free
    // first round must not write the mode.
    CameraOrbit = CameraOrbitRec{3, 15000, 0, 0};
    ViewCameraSweep();
    EXPECT_EQ(s_calls, (Strings{"cameraupdate", "view"}));
    EXPECT_EQ(CameraOrbit.placementMode, 3);
    EXPECT_EQ(CameraOrbit.cameraElevationTarget, 15000);
}

TEST_F(WorldStepTest, TheViewedObjectsReadouts)
{
    MOBJ obj{};
    g_viewCore.viewedObject = &obj;
    // The ground mode chooses the source of the altitude: the third row has 183,760 units of
    // altitude but shows 200 feet, from the height above ground. The divisor is about 183.76 units
    // to the foot.
    const struct {
        int32_t altitude, aboveGround;
        uint8_t groundMode;
        int16_t airspeed;
        int32_t feet, speed;
    } cases[] = {
        // 183,760 units are just above 1,000 feet, 36,752 above 200; 1,000 airspeed units
        // are 181 knots.
        {183760, 0, 0, 1000, 1000, 181},
        {-5000, 0, 0, -1000, 0, 181},  // below sea level reads 0; the speed is absolute
        {183760, 36752, 1, 0, 200, 0},
    };
    for (const auto &c : cases) {
        obj.altitude = c.altitude;
        obj.heightAboveGround = c.aboveGround;
        obj.airspeed = c.airspeed;
        g_hudOptions.altimeter = c.groundMode;
        ViewedObjectReadoutUpdate();
        EXPECT_EQ(ViewedReadouts.altitudeFeet, c.feet) << c.altitude;
        EXPECT_EQ(ViewedReadouts.airspeed, c.speed) << c.airspeed;
    }
    // A replay watched from outside reads the recorded altitude.
    g_hudOptions.altimeter = 0;
    // The object still has the 183,760 units of the last row, which would read 1,000 feet, so
    // 3,000 can have come from the recorded altitude alone.
    ReplayViewpoint = ReplayViewpointRec{1, 551278, 0};  // just above 3,000 feet
    ViewedObjectReadoutUpdate();
    EXPECT_EQ(ViewedReadouts.altitudeFeet, 3000);
}

// ---- The power request ---------------------------------------------------------------------

TEST_F(WorldStepTest, ThePowerRequestMovesTheThrottleKeysThroughThePlayersSetters)
{
    struct Case {
        const char *name;
        int16_t throttlePercent;
        int8_t request;
        uint8_t holdCount;
        uint8_t flags2, flags8;
        int32_t frameFactor;
        int16_t throttleAfter;  // percent x 256
        int8_t requestAfter;
        // The low two bits of controlRequest as left by the call: 1 asks for more throttle, 2 for
        // less, 0 for neither. A 3 appears just where the call does nothing and the starting value
        // survives.
        uint8_t keyBits;
        int16_t readoutRedraw;
    };
    // The difference d is the requested percent less the current one. If d lies within what this
    // frame can cover, the throttle takes the value and the request is cleared. Otherwise the
    // throttle stays and a key bit is set, except that up to a difference of 8 a hold count of 2
    // holds the key back. A request of 0 means none, so a negative one is used to ask for 0
    // percent.
    const Case cases[] = {
        {"d = 0", 50, 50, 0, 0, 0, 65535, 50 * 256, 0, 0, 0},
        {"|d| within the frame step", 50, 53, 0, 0, 0, 0x20000, 53 * 256, 0, 0, 0},
        {"d of 1 at one frame", 50, 51, 0, 0, 0, 65536, 51 * 256, 0, 0, 0},
        {"negative request counts as 0", 1, -1, 0, 0, 0, 65536, 0, 0, 0, 0},
        {"d of -8 with hold count 2", 58, 50, 2, 0, 0, 65535, 58 * 256, 50, 0, 0},
        {"d of -8 with hold count 1", 58, 50, 1, 0, 0, 65535, 58 * 256, 50, 2, 0},
        {"d of -9 with hold count 4", 59, 50, 4, 0, 0, 65535, 59 * 256, 50, 2, 0},
        {"d of +8 with hold count 2", 42, 50, 2, 0, 0, 65535, 42 * 256, 50, 0, 0},
        {"d of +9", 41, 50, 2, 0, 0, 65535, 41 * 256, 50, 1, 0},
        {"119 with afterburner", 120, 119, 0, FLAGS2_AFTERBURNER, 0, 0x7FFF, 120 * 256, 120, 2, 3},
        {"119 without afterburner", 120, 119, 0, 0, 0, 0x7FFF, 120 * 256, 119, 2, 0},
        {"above the ceiling: toward 0", 50, 0, 0, 0, FLAGS8_ABOVE_CEILING, 65535, 50 * 256, 0, 2, 0},
        {"no request: nothing", 50, 0, 0, 0, 0, 65535, 50 * 256, 0, 3, 0},
    };
    for (const Case &c : cases) {
        MOBJ *player = Spawn(0, 0x203);
        player->throttleCommand = (int16_t)(c.throttlePercent * 256);
        player->counterByte = (uint8_t)(0x30 | c.holdCount);  // the high nibble is the AI's
        // The hold count is the low nibble alone. The 3 above it must not be taken as part of it,
        // or a count of 1 would read as 0x31.
        player->Flags2 = c.flags2;
        player->Flags8 = c.flags8;
        player->controlRequest = 0xF3;  // key bits 3; the steering bits stay
        PowerRequest = c.request;
        PanelFlowVariables.powerReadout.redrawCount = 0;
        // The frame length decides how large a difference can be taken at once. A difference of 1
        // is met in one go at 65536 but not at 0x7FFF, where the key is set instead.
        FrameFactor16 = c.frameFactor;
        FlightBits = FLIGHT_BIT_RUNNING;
        FlowMode = 1;
        PlayerAdjustRequestUpdate();
        EXPECT_EQ(player->throttleCommand, c.throttleAfter) << c.name;
        EXPECT_EQ(PowerRequest, c.requestAfter) << c.name;
        EXPECT_EQ(player->controlRequest, 0xF0 | c.keyBits) << c.name;
        EXPECT_EQ(PanelFlowVariables.powerReadout.redrawCount, c.readoutRedraw) << c.name;
    }
    // Only while the flight runs, not paused, in the flight's flow modes.
    const struct { uint8_t bits; int8_t paused; uint8_t mode; } idle[] = {
        {0, 0, 1}, {FLIGHT_BIT_RUNNING, 1, 1}, {FLIGHT_BIT_RUNNING, -1, 1}, {FLIGHT_BIT_RUNNING, 0, 6},
        {FLIGHT_BIT_RUNNING, 0, 0},
    };
    for (const auto &c : idle) {
        MOBJ *player = Spawn(0, 0x203);
        player->throttleCommand = 50 * 256;
        PowerRequest = 60;
        FlightBits = c.bits;
        SimPaused = c.paused;
        FlowMode = c.mode;
        PlayerAdjustRequestUpdate();
        EXPECT_EQ(player->controlRequest, 0) << (int)c.mode;
        EXPECT_EQ(PowerRequest, 60);
    }
    // More modes than the normal-flight test accepts, which is mode 1 alone. The request is 10
    // above the throttle, more than one frame covers, so key bit 1 shows that the call did its
    // work.
    for (uint8_t mode : {2, 3, 4, 5, 10, 14, 16}) {
        MOBJ *player = Spawn(0, 0x203);
        player->throttleCommand = 50 * 256;
        PowerRequest = 60;
        FlightBits = FLIGHT_BIT_RUNNING;
        SimPaused = 0;
        FlowMode = mode;
        PlayerAdjustRequestUpdate();
        EXPECT_EQ(player->controlRequest, 1) << (int)mode;
    }
}

// ---- The end of the flight -----------------------------------------------------------------

namespace {
enum PlayerState { FLYING, STOPPED_GEAR_UP, STOPPED_GEAR_UP_WATER, STOPPED_GEAR_DOWN, RUNWAY_REST, DECK_REST };
// One row: the situation before the decision and everything the decision may write. The fields
// state and outcome are both MissionOutcome, before and after the call.
struct EndCase {
    const char *name;
    int8_t state;
    uint16_t flightKind;
    int verdict;
    PlayerState player;
    uint8_t byEvent;
    int8_t outcome;      // expected; the start value when nothing ends
    int32_t result;      // -9: untouched
    int8_t screenDelay;  // -9: untouched
    int32_t exitMode;
};
}  // namespace

TEST_F(WorldStepTest, TheEndOfFlightDecision)
{
    // Written into the result word and the screen delay before each call. No ending uses -9, so
    // finding it again shows that the decision left the field alone.
    const int8_t N = -9;  // not written
    // MissionOutcome starts at 0 for an open mission, -1 for one already won, and 1 or 2 for an
    // acknowledged win or loss. Coming to rest ends the flight with -4 except after an
    // acknowledged loss. The first free-flight row has a verdict of -1 on purpose: if the verdict
    // were asked for there, the flight would end as lost with -2.
    const EndCase cases[] = {
        {"mission lost", 0, 11, -1, FLYING, 0, -2, 0, 8, 0},
        {"mission won", 0, 11, 1, FLYING, 0, -1, 1, 8, 0},
        {"open mission, flying", 0, 11, 0, FLYING, 0, 0, N, N, 0},
        {"stopped gear up", 0, 11, 0, STOPPED_GEAR_UP, 0, -18, N, 2, 2},
        {"stopped gear up over water", 0, 11, 0, STOPPED_GEAR_UP_WATER, 0, -19, N, 2, 3},
        {"stopped gear down", 0, 11, 0, STOPPED_GEAR_DOWN, 0, 0, N, N, 0},
        {"free flight at rest at a runway", 0, 2, -1, RUNWAY_REST, 0, -4, 1, 0, 0},
        {"won and at rest at a runway", -1, 11, 0, RUNWAY_REST, 0, -4, 1, 0, 0},
        {"acknowledged win at rest", 1, 11, 0, RUNWAY_REST, 0, -4, 1, 0, 0},
        {"acknowledged loss at a runway", 2, 11, 0, RUNWAY_REST, 0, 2, N, N, 0},
        {"acknowledged loss ended by event", 2, 11, 0, FLYING, 1, -3, 0, 0, 6},
        {"acknowledged win ended by event", 1, 11, 0, FLYING, 1, -4, 1, 0, 6},
        {"free flight at rest on the deck", 0, 2, 0, DECK_REST, 0, -4, 1, 0, 0},
    };
    for (const EndCase &c : cases) {
        ResetWorldState();
        s_calls.clear();
        // The at-rest event is kept in the mission record, so a bit from an earlier row would pass
        // for this one's.
        std::fill(records.begin(), records.end(), 0);
        s_verdict = c.verdict;
        FlightBits = FLIGHT_BIT_RUNNING;
        FlightKind = c.flightKind;
        MissionOutcome = c.state;
        EndByEventFlag = c.byEvent;
        MOBJ *player = Spawn(0, 0x203);
        Link(player, 0);
        player->Flags6 = FLAGS6_STARTED;
        // The default player flies with gear and hook down. The hook matters for the deck row: at
        // rest with the hook up, the player would be started again.
        player->parts[PART_GEAR].state = PART_STATE_SETTLED | PART_STATE_DOWN;
        player->parts[PART_TAIL_HOOK].state = PART_STATE_SETTLED | PART_STATE_DOWN;
        player->airspeed = 400;
        player->speed = 400;
        switch (c.player) {
        case FLYING: break;
        // The cases build on one another: over water adds its flag to gear up, and gear up changes
        // the gear before it shares the stopping part with gear down.
        case STOPPED_GEAR_UP_WATER: player->Flags4 |= FLAGS4_OVER_WATER; [[fallthrough]];
        case STOPPED_GEAR_UP: player->parts[PART_GEAR].state = PART_STATE_SETTLED; [[fallthrough]];
        case STOPPED_GEAR_DOWN:
            player->Flags2 |= FLAGS2_ON_GROUND;
            player->speed = 0;
            player->airspeed = 0;
            break;
        case RUNWAY_REST:
            FlowSimMarks.startPlaceIndex = 0;
            player->Flags2 |= FLAGS2_ON_GROUND;
            player->Flags4 |= FLAGS4_ON_SURFACE_POLYGON;
            // At rest does not mean a speed of 0: 11 is still slow enough on the runway, and the
            // deck row uses an airspeed of -5 to show that a small backward speed counts too.
            player->airspeed = 11;
            player->speed = 11;
            break;
        case DECK_REST:
            FlowSimMarks.startPlaceIndex = -1;
            CarrierObject = Spawn(20, 0x400);
            player->Flags2 |= FLAGS2_ON_GROUND;
            player->Flags7 |= FLAGS7_DECK_RIDING;
            player->airspeed = -5;
            player->speed = 5;
            break;
        }
        g_runResultBlock.exitMode = 0;
        RunResultWord(RES_END_FLAG) = N;
        OutcomeScreenDelay = N;
        EndOfFlightDecision();
        // An ending is recognised by a changed outcome. Every ending, whatever its kind, must also
        // raise the same request 3 with a delay of 4.
        const bool ends = c.outcome != c.state;
        EXPECT_EQ(MissionOutcome, c.outcome) << c.name;
        EXPECT_EQ(RunResultWord(RES_END_FLAG), c.result) << c.name;
        EXPECT_EQ(OutcomeScreenDelay, c.screenDelay) << c.name;
        EXPECT_EQ(g_runResultBlock.exitMode, c.exitMode) << c.name;
        EXPECT_EQ(EndRequest, ends ? 3 : 0) << c.name;
        EXPECT_EQ(EndRequestDelay, ends ? 4 : -1) << c.name;
        // The mission's verdict is asked only while a mission runs with end state 0.
        EXPECT_EQ(Calls({"missioncheck"}).size(), c.state == 0 && c.flightKind != 2 ? 1u : 0u) << c.name;
        if (c.player == RUNWAY_REST || c.player == DECK_REST) {
            const bool rest = ends || c.state == 2;
            // The acknowledged loss on the runway gets neither the at-rest flag nor the event in
            // its record, though the player is standing there just the same.
            EXPECT_EQ((player->Flags5 & FLAGS5_AT_REST) != 0, ends) << c.name;
            EXPECT_EQ((MissionRecord(0)->varDestruction & MREC_EVENT_AT_REST) != 0, ends && rest) << c.name;
        }
    }
}

TEST_F(WorldStepTest, NothingIsDecidedOffTheHostBeforeTheFlightOrDuringAnEjection)
{
    const struct {
        const char *name;
        // The setups run after the common state is in place, and each spoils one condition. They
        // capture nothing and so reach the state through the globals and the player passed in.
        void (*setup)(MOBJ *player);
    } cases[] = {
        {"network client", [](MOBJ *) { NetFlowFlags.client = 1; }},
        {"host not in play", [](MOBJ *) { NetFlowFlags.hosting = 1; NetGamePhase = 3; }},
        {"flight not running", [](MOBJ *) { FlightBits = 0; }},
        {"ejecting", [](MOBJ *p) { p->ejectionState = 1; }},
        {"never airborne", [](MOBJ *p) { p->Flags6 = 0; }},
        {"end state -2", [](MOBJ *) { MissionOutcome = -2; }},
        {"end state -4", [](MOBJ *) { MissionOutcome = -4; }},
        {"replay watched from outside", [](MOBJ *) { ReplayViewpoint.active = 1; }},
    };
    for (const auto &c : cases) {
        ResetWorldState();
        s_calls.clear();
        s_verdict = 0;
        FlightBits = FLIGHT_BIT_RUNNING;
        FlightKind = 11;
        MOBJ *player = Spawn(0, 0x203);
        player->Flags6 = FLAGS6_STARTED;
        // Without the setups this player would end the flight with -18, as the host case at the
        // end confirms, so an unchanged outcome is the work of the spoiled condition.
        player->Flags2 = FLAGS2_ON_GROUND;  // stopped with the gear up: would end the flight
        player->parts[PART_GEAR].state = PART_STATE_SETTLED;
        c.setup(player);
        // Read after the setup, since two of the cases change the outcome themselves.
        const int8_t before = MissionOutcome;
        EndOfFlightDecision();
        EXPECT_EQ(MissionOutcome, before) << c.name;
        EXPECT_EQ(EndRequest, 0) << c.name;
    }
    // The host decides while its game is in play.
    ResetWorldState();
    FlightBits = FLIGHT_BIT_RUNNING;
    FlightKind = 11;
    NetFlowFlags.hosting = 1;
    NetGamePhase = NET_PHASE_IN_PLAY;
    MOBJ *player = Spawn(0, 0x203);
    player->Flags6 = FLAGS6_STARTED;
    player->Flags2 = FLAGS2_ON_GROUND;
    player->parts[PART_GEAR].state = PART_STATE_SETTLED;
    EndOfFlightDecision();
    // The same player as in the refused cases. Hosting alone does not stop the decision; the phase
    // of the game does.
    EXPECT_EQ(MissionOutcome, -18);
}

// The mission stays open throughout: coming to rest on the deck between flights is a turnaround
// and must not end the flight while the mission has no verdict.
TEST_F(WorldStepTest, AtRestOnTheDeckWithTheHookUpThePlayerStartsAgain)
{
    FlightBits = FLIGHT_BIT_RUNNING;
    FlightKind = 11;
    MOBJ *player = Spawn(0, 0x203);
    Link(player, 0);
    player->Flags6 = FLAGS6_STARTED;
    player->Flags1 |= FLAGS1_PLACED;
    player->Flags2 = FLAGS2_ON_GROUND;
    player->Flags4 = FLAGS4_CATAPULT_HOLD;  // held on the catapult: not at rest
    player->Flags7 = FLAGS7_DECK_RIDING;
    player->parts[PART_GEAR].state = PART_STATE_SETTLED | PART_STATE_DOWN;
    player->parts[PART_TAIL_HOOK].state = PART_STATE_SETTLED | PART_STATE_DOWN;
    player->airspeed = 8;
    player->throttleCommand = 10 * 256;
    player->lifetime = 40;
    EndOfFlightDecision();
    EXPECT_EQ(player->Flags5 & FLAGS5_AT_REST, 0);
    player->Flags4 = 0;
    // The first call at rest does several things at once: it sets the flag and the event, asks for
    // 5 percent power, cuts the lifetime from 40 to 5 and takes away the placed flag. The restart
    // waits for the hook.
    EndOfFlightDecision();  // at rest, the hook still down
    EXPECT_NE(player->Flags5 & FLAGS5_AT_REST, 0);
    EXPECT_EQ(PowerRequest, 5);
    EXPECT_EQ(player->lifetime, 5);
    EXPECT_EQ(player->Flags1 & FLAGS1_PLACED, 0);
    EXPECT_NE(MissionRecord(0)->varDestruction & MREC_EVENT_AT_REST, 0u);
    EXPECT_EQ(Calls({"respawn", "transition"}), Strings{});
    player->parts[PART_TAIL_HOOK].state = PART_STATE_SETTLED;
    // A value below 5, so that a second grant of the lifetime would show. The placed flag is gone
    // by now, and the 2 must stay.
    player->lifetime = 2;
    EndOfFlightDecision();
    EXPECT_EQ(Calls({"respawn", "transition"}), (Strings{"respawn", "transition"}));
    EXPECT_EQ(player->lifetime, 2);  // given once, with the placed flag
    EXPECT_EQ(MissionOutcome, 0);
    EXPECT_EQ(EndRequest, 0);
}

// The player counts as moving under power when it has both throttle and speed. The recorded
// simulate step does not change the speed, so the test sets it directly.
TEST_F(WorldStepTest, ThePlayerMovingUnderPowerMarksItsRecord)
{
    FlightBits = FLIGHT_BIT_RUNNING;
    MOBJ *player = Spawn(0, 0x203);
    player->throttleCommand = 256;
    player->commandedSpeed = 100;
    player->speed = 0;
    const uint32_t errors = DebugInternalErrors();
    ObjectsSimulateAll();  // standing: no event, and no record needed
    EXPECT_EQ(DebugInternalErrors(), errors);
    player->speed = 100;
    ObjectsSimulateAll();  // moving without its record: an internal error
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    // With a record in place the same motion leaves the moved event as the single bit in the field
    // and adds no further internal error.
    Link(player, 0);
    ObjectsSimulateAll();
    EXPECT_EQ(MissionRecord(0)->varDestruction, MREC_EVENT_MOVED);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
}
