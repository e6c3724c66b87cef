// The placement, seeking and take-off commands and the player's start over missions the sample
// writer lays out, on the fake world: deck spots and their refusals, record-only placement,
// the seek and take-off stops, runway ends, scenery targets without ordnance, the start kinds
// and the start view, and the carrier-start sample placed on the deck.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cockpit/viewcmds.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/script.h"
#include "net/netgame.h"
#include "render/modelformat.h"
#include "render/worldrender.h"
#include "sim/camerapoint.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/world_fake.h"
#include "world/modellib.h"

namespace {

constexpr uint32_t kF14 = 0x1C0001, kF18 = 0x1C0003, kMig25 = 0x1C0005, kCarrier = 0x130032;
constexpr uint32_t kPlaced = 0x100001;
constexpr uint32_t Dynamic(uint32_t id) { return 0xA0000000u | id; }
constexpr int32_t kGround = 5000;
constexpr int16_t kDeckY = 1000;

int32_t Arc(double degrees) { return (int32_t)(degrees * 3600.0 * 1000.0 + (degrees < 0 ? -0.5 : 0.5)); }
const int32_t kLat = Arc(37.70), kLon = Arc(-122.75);

MkwScript Script(int32_t id, uint32_t type, std::vector<MkwCommand> rest = {}) { return TestScript(id, type, std::move(rest)); }

MkwMission Mission(std::vector<MkwScript> more = {}, std::vector<MkwCommand> player = {})
{
    MkwMission m;
    m.header.missionNumber = 3;
    m.header.vehicle = kF14;
    m.header.fuel = 9000;
    m.header.playerStart = 0;
    m.scripts = {Script(0, kF14, player)};
    for (MkwScript &s : more) m.scripts.push_back(s);
    return m;
}

// A carrier model of one vertex at height kDeckY and one collision face with the deck flag.
std::vector<uint8_t> DeckModel(bool withDeck)
{
    std::vector<uint8_t> m(0x100, 0);
    auto put32 = [&](uint32_t at, uint32_t v) { std::memcpy(&m[at], &v, 4); };
    auto put16 = [&](uint32_t at, int16_t v) { std::memcpy(&m[at], &v, 2); };
    put32(MODEL_HDR_LOD_A, 0x60);
    put32(MODEL_HDR_SCALE, 8);
    put32(0x60 + MODEL_LOD_VERTICES, 0x80);
    put16(0x80, 1);
    put16(0x80 + 2 + 4, kDeckY);
    put32(MODEL_HDR_COLLISION, 0xA0);
    put32(0xA0, 0xC0);
    put32(0xA4, withDeck ? MODEL_COLLISION_DECK : MODEL_COLLISION_CONTACT);
    put32(0xA8, 0xFFFFFFFFu);
    put32(0xC0 + MODEL_FACE_VERTICES, 0);
    return m;
}

class ScriptPlaceTest : public ::testing::Test {
protected:
    std::string dir;
    TestMission mission;
    WorldFakeSettings world;
    std::vector<uint8_t> deck = DeckModel(true);
    void SetUp() override
    {
        dir = TestTempDir("scriptplace");
        TestMission::StartState(dir);
        FlightKind = 16;
        SimClock.simTimeMs = 0;
        SimPaused = 0;
        NetFlowFlags.client = 0;
        EndRequest = 0;
        world.groundHeight = kGround;
        world.runwayRegionRow = 5 * 45 + 10;
        world.runwayRegionColumn = 10 * 45 + 20;
        world.runwayEnd1X = 1000;
        world.runwayEnd1Z = 2000;
        world.runwayHeading = 2400;
        WorldFakeInstall(world);
    }
    void TearDown() override
    {
        WorldFakeRestore();
        mission.Remove();
        FlightKind = 0;
        SimExitCode = 0;
        CarrierObject = nullptr;
        CameraSelectors.viewSelector = -1;
        CameraSelectors.outsideView = 0;
        CameraPointRecord = CameraPointRecordRec{};
        CarrierDeckSpotsClear();
        NetFlowFlags.hosting = NetFlowFlags.networkGame = 0;
        ViewSavedObject = nullptr;
        FatalMessagesClear();
        SimLogSetOutputs(0);
    }
    void Start(const MkwMission &m)
    {
        SimClock.simTimeMs = 0;
        ASSERT_TRUE(mission.Install(dir, m, nullptr, 0));
        ASSERT_EQ(MissionInit(), 0) << Log();
    }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
    bool Logged(const std::string &text) { return Log().find(text) != std::string::npos; }
    static MOBJ *ObjectOf(int id) { return SimObjectSlot(MissionRefSlot(MissionRecord(id)->objectRef)); }
    static uint32_t Position(int id) { return TestScriptPosition(id); }
    static void PositionSet(int id, uint32_t position) { TestScriptPositionSet(id, position); }
    static uint32_t CommandAt(int id, int k) { return TestScriptCommandAt(id, k); }
    static uint32_t Step(int32_t ms)
    {
        SimClock.simTimeMs = ms;
        const uint32_t before = DebugInternalErrors();
        MissionScriptStep();
        return DebugInternalErrors() - before;
    }
    void GiveCarrierDeck()
    {
        ASSERT_NE(CarrierObject, nullptr);
        CarrierObject->modelHandle = ModelHandleOf(deck.data());
        CarrierObject->sizeClass = 8;
    }
};

// The carrier (1) waits a second before its SETPOS; the aircraft (2) goes to a deck spot.
MkwMission DeckMission(uint32_t aircraft, int spot)
{
    return Mission({Script(1, Dynamic(kCarrier), {MkwCmd(OP_DELAY, 1, {10}),
                                                  MkwCmd(OP_SETPOS, 1, {kLat, kLon, 0, 270, 0})}),
                    Script(2, Dynamic(aircraft), {MkwCmd(OP_SETPOS_DECK, 2, {spot})})});
}

TEST_F(ScriptPlaceTest, DeckSpotsWaitForTheCarrierRefuseBadSpotsAndPlaceAllowedAircraft)
{
    struct Case {
        uint32_t aircraft;
        int spot;
        uint16_t code;  // 0 placed
    } cases[] = {{kF18, 0, DECK_ERR_REFUSED}, {kF18, 23, DECK_ERR_REFUSED}, {kF18, 2, 0}, {kMig25, 2, DECK_ERR_REFUSED}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spot);
        Start(DeckMission(c.aircraft, c.spot));
        MOBJ *ai = ObjectOf(2);
        // No carrier yet: a placement on a spot waits without an internal error; no spot and
        // a refused object fail at once.
        EXPECT_EQ(Step(500), c.code ? 1u : 0u);
        EXPECT_FALSE(ai->Flags0 & FLAGS0_ACTIVE);
        EXPECT_EQ(ai->placementError, c.code);
        GiveCarrierDeck();
        const uint32_t errors = Step(1500);
        EXPECT_TRUE(CarrierObject->Flags0 & FLAGS0_ACTIVE);
        EXPECT_EQ(ai->placementError, c.code);
        if (c.code) {
            EXPECT_EQ(errors, 1u);
            EXPECT_FALSE(ai->Flags0 & FLAGS0_ACTIVE);
            EXPECT_EQ(Position(2), CommandAt(2, 1));  // retried next call
            EXPECT_EQ(Step(1600), 1u);
        } else {
            EXPECT_EQ(errors, 0u);
            EXPECT_TRUE(ai->Flags0 & FLAGS0_ACTIVE);
            EXPECT_EQ(CarrierDeckSpotTable[2].heldBy, ai);
            EXPECT_EQ(ai->altitude, CarrierObject->altitude + kDeckY + FeetToUnits(6));
            EXPECT_TRUE(ai->Flags4 & FLAGS4_CATAPULT_HOLD);  // spot 2 is catapult 2
            EXPECT_EQ(ai->throttleCommand, 0x800);
            EXPECT_EQ(Position(2), CommandAt(2, 2));
        }
        mission.Remove();
    }
    // The refusal of an object not allowed on the deck is logged once in the mission.
    const std::string log = Log();
    const std::string line = "ERROR: Object not allowed on carrier deck:";
    ASSERT_NE(log.find(line), std::string::npos);
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
}

TEST_F(ScriptPlaceTest, ThePlayerTakesAHeldSpotAnAircraftDoesNotAndACarrierWithoutADeckRefuses)
{
    Start(DeckMission(kF18, 1));
    GiveCarrierDeck();
    Step(1500);
    MOBJ *ai = ObjectOf(2), *player = SimObjectSlot(0);
    ASSERT_EQ(CarrierDeckSpotTable[1].heldBy, ai);
    EXPECT_EQ(ScriptSetPosDeck(player, 1), DECK_PLACED);
    EXPECT_FALSE(ai->Flags0 & FLAGS0_ACTIVE);
    EXPECT_TRUE(MissionObjectLookup(2).invalid);
    EXPECT_EQ(CarrierDeckSpotTable[1].heldBy, player);
    EXPECT_EQ(ScriptSetPosDeck(ai, 1), DECK_ERR_HELD);
    EXPECT_EQ(ai->placementError, DECK_ERR_HELD);
    // The restart's placement finds the spot the object stands on.
    player->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;
    EXPECT_EQ(CarrierDeckPlaceOwnSpot(player), DECK_PLACED);
    EXPECT_EQ(SimObjectSlot(0)->catapultNumber, 1);
    EXPECT_EQ(CarrierDeckSpotTable[1].onSpot, player);
    // A deck spot's heading is the carrier's turned by the spot's offset (-3.5 degrees).
    EXPECT_EQ(player->heading, (CarrierObject->heading + 35 * 8) % 28800);

    deck = DeckModel(false);
    GiveCarrierDeck();
    EXPECT_EQ(ScriptSetPosDeck(player, 3), DECK_ERR_NO_DECK);
    CarrierObject->modelHandle = 0;
    EXPECT_EQ(ScriptSetPosDeck(player, 3), DECK_ERR_NO_MODEL);
}

// A host makes what its scripts place (SETPOS, a deck spot) entities of its own; a machine
// alone does not. The player's start waits while a special view holds the view's object.
TEST_F(ScriptPlaceTest, TheHostRegistersWhatItPlacesAndAHeldViewHoldsThePlayersStart)
{
    for (bool host : {false, true}) {
        SCOPED_TRACE(host);
        Start(DeckMission(kF18, 2));
        NetFlowFlags.hosting = NetFlowFlags.networkGame = host ? 1 : 0;
        GiveCarrierDeck();
        Step(1500);
        MOBJ *ai = ObjectOf(2);
        ASSERT_TRUE(ai->Flags0 & FLAGS0_ACTIVE);
        EXPECT_EQ((CarrierObject->Flags8 & FLAGS8_REPORTED_HERE) != 0, host);
        EXPECT_EQ((ai->Flags8 & FLAGS8_REPORTED_HERE) != 0, host);
        EXPECT_FALSE(ai->Flags8 & FLAGS8_REMOTE);

        MOBJ *p = SimObjectSlot(0);
        p->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;
        ViewSavedObject = ai;
        Step(1600);
        EXPECT_FALSE(p->Flags0 & FLAGS0_ACTIVE);
        ViewSavedObject = nullptr;
        Step(1700);
        EXPECT_TRUE(p->Flags0 & FLAGS0_ACTIVE);
        mission.Remove();
        NetFlowFlags.hosting = NetFlowFlags.networkGame = 0;
    }
}

TEST_F(ScriptPlaceTest, ARecordOnlyObjectIsListedOnceWhereItWasFirstPutAboveTheGround)
{
    Start(Mission({Script(3, kPlaced, {MkwCmd(OP_SETPOS, 3, {kLat, kLon, 0x40000000 | 500, 90, 0})})}));
    MissionObjectRecord *rec = MissionRecord(3);
    EXPECT_EQ(rec->objectRef, MREC_OBJECT_PLACED);
    EXPECT_EQ(rec->altitude, kGround + FeetToUnits(500));
    EXPECT_EQ(rec->altitudeWord, 0x80000000u | (uint32_t)FeetToUnits(500));
    EXPECT_EQ(rec->startHeading, 90 * 80);
    const uint32_t fracZ = rec->fracZ;
    // Placed again (by a jump back) with another latitude: still where it was, listed once.
    MissionImagePutU32(MissionImage(), CommandAt(3, 1) + 4, (uint32_t)Arc(37.9));
    PositionSet(3, CommandAt(3, 1));
    Step(100);
    EXPECT_EQ(rec->fracZ, fracZ);
    int listed = 0;
    for (int i = 0; StaticObjectList[i]; i++) listed += StaticObjectList[i] == rec;
    EXPECT_EQ(listed, 1);
}

TEST_F(ScriptPlaceTest, SeekTooSlowAndTakeOffUnconfiguredStopTheProgram)
{
    // Six record-only entries put the seeker at list position 7.
    std::vector<MkwScript> more;
    for (int id = 1; id <= 6; id++) more.push_back(Script(id, kPlaced));
    struct Case {
        int16_t speed;
        bool setpos;  // SETPOS configures the aircraft for a take-off
        int16_t op;
        const char *fatal;  // null: accepted
    } cases[] = {
        {299, true, OP_SEEKOBJ, "Object   7 script set SEEK at too slow a speed - simulation halted\n"},
        {300, true, OP_SEEKOBJ, nullptr},
        {0, false, OP_TAKEOFF, "Object   7 script set to TAKEOFF but not configured for it - simulation halted\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        std::vector<MkwScript> m = more;
        std::vector<MkwCommand> cmds;
        if (c.setpos) cmds.push_back(MkwCmd(OP_SETPOS, 7, {kLat, kLon, 10000, 0, 400}));
        if (c.op == OP_SEEKOBJ) cmds.push_back(MkwCmd(OP_SEEKOBJ, 7, {0, 1000, 0, 0, c.speed}));
        else cmds.push_back(MkwCmd(OP_TAKEOFF, 7));
        m.push_back(Script(7, Dynamic(kMig25), cmds));
        FatalMessagesClear();
        SimExitCode = 0;
        ASSERT_TRUE(mission.Install(dir, Mission(m), nullptr, 0));
        MissionInit();
        if (c.fatal) {
            ASSERT_NE(FatalMessages[0], nullptr);
            EXPECT_STREQ(FatalMessages[0], c.fatal);
            EXPECT_EQ(SimExitCode, -1);
        } else {
            EXPECT_EQ(FatalMessages[0], nullptr);
            EXPECT_EQ(SimExitCode, 0);
            MOBJ *seeker = ObjectOf(7);
            EXPECT_EQ(seeker->target, TARGET_SLOT_BIT | 0);
            EXPECT_EQ(seeker->commandedSpeed, 300 * 6);
            EXPECT_EQ(Position(7), CommandAt(7, 3));
        }
        mission.Remove();
    }
}

TEST_F(ScriptPlaceTest, RunwayEndsFaceOppositeWaysAndAScenerytargetWithoutOrdnanceIsPassedOver)
{
    Start(Mission({Script(2, Dynamic(kF18), {MkwCmd(OP_SETPOS_RWY_REL, 2, {0, 0, 0, 0, 0}),
                                             MkwCmd(OP_TARGET_OBJECT, 2, {0x4000 | 3, 0, 0, 0, 350})})}));
    MOBJ *ai = ObjectOf(2);
    const int16_t end0 = ai->heading;
    EXPECT_TRUE(ai->Flags0 & FLAGS0_ACTIVE);
    EXPECT_EQ(ai->altitude, kGround + 900);
    EXPECT_EQ(end0, (28800 - 2400) % 28800);
    MissionImagePutU16(MissionImage(), CommandAt(2, 1) + 6, 1);
    PositionSet(2, CommandAt(2, 1));
    Step(100);
    EXPECT_EQ((ai->heading - end0 + 28800) % 28800, 14400);
    // Off the ground and without AGM-65s the aircraft passes over its scenery target.
    ai->Flags2 &= (uint8_t)~FLAGS2_ON_GROUND;
    ai->commandedSpeed = 2000;
    ai->agm65Count = 0;
    PositionSet(2, CommandAt(2, 2));
    Step(200);
    EXPECT_TRUE(Logged("WARNING: Object couldn't target SCENERY object - no ordnance:"));
    EXPECT_EQ(Position(2), CommandAt(2, 3));
}

// TARGET OBJECT on a record-only object: the destination is the record's position plus the
// offsets, the second destination pair the record's own position (where a weapon launched at it
// under the attack flag flies).
TEST_F(ScriptPlaceTest, TargetObjectOnAPlacedRecordAimsAtTheRecord)
{
    Start(Mission({Script(3, kPlaced, {MkwCmd(OP_SETPOS, 3, {kLat, kLon, 0, 0, 0})}),
                   Script(2, Dynamic(kF18), {MkwCmd(OP_SETORD, 2, {0x150, 4001, 2}),
                                             MkwCmd(OP_SETPOS, 2, {kLat - 60000, kLon, 8000, 0, 360}),
                                             MkwCmd(OP_TARGET_OBJECT, 2, {3, 0, 1000, 0, 360})})}));
    Step(100);
    const MissionObjectRecord *target = MissionRecord(3);
    const MOBJ *ai = ObjectOf(2);
    ASSERT_EQ(Position(2), CommandAt(2, 4)) << Log();
    EXPECT_EQ(ai->target, 3);
    EXPECT_TRUE(ai->Flags10 & FLAGS10_NO_DESIGNATION) << "the attack flag";
    EXPECT_EQ(ai->aimPoint[0], target->worldX);
    EXPECT_EQ(ai->aimPoint[1], target->origin[1] >> 8);
    EXPECT_EQ(ai->aimPoint[2], target->worldZ);
    EXPECT_EQ(ai->destination[0], target->worldX + FeetToUnits(1000));
    EXPECT_EQ(ai->destination[2], target->worldZ);
}

// The header's start speed is any 32-bit value of the file: its speed words saturate (the
// product overflowed 32 bits).
TEST_F(ScriptPlaceTest, AStartSpeedOfAnySizeSaturatesTheSpeedWords)
{
    for (int32_t speed : {-432930817, 0x7FFFFFFF}) {
        MkwMission m = Mission({Script(4, kPlaced, {})});
        m.header.playerStart = -2;
        m.header.startA = kLat;
        m.header.startB = kLon;
        m.header.startAltitude = 500;
        m.header.startSpeed = speed;
        Start(m);
        EXPECT_EQ(SimObjectSlot(0)->airspeed, speed < 0 ? INT16_MIN : INT16_MAX) << speed;
    }
}

TEST_F(ScriptPlaceTest, StartKindsAndTheStartView)
{
    // A latitude start above the ground.
    MkwMission m = Mission({Script(4, kPlaced, {MkwCmd(OP_SYSVAR, 0, {-1})})});
    m.header.playerStart = -2;
    m.header.startA = kLat;
    m.header.startB = kLon;
    m.header.startAltitude = (int32_t)(0x80000000u + 500);
    m.header.startHeading = 90;
    m.header.startSpeed = 300;
    m.header.startViewMode = 5;
    // The start view sets the outside-view selector; the flow's scripted view kind is not its.
    CameraSelectors.viewSelector = 7;
    CameraSelectors.outsideView = -1;
    Start(m);
    EXPECT_TRUE(Logged("Starting player at LATITUDE:  " + std::to_string(kLat) + "\n"));
    EXPECT_TRUE(Logged("                   ALTITUDE:  500 AGL\n"));
    EXPECT_TRUE(Logged("                   HEADING:   90\n"));
    MOBJ *p = SimObjectSlot(0);
    EXPECT_TRUE(p->Flags0 & FLAGS0_ACTIVE);
    EXPECT_EQ(p->altitude, kGround + FeetToUnits(500));
    EXPECT_EQ(p->heading, 28800 - 90 * 80);
    EXPECT_EQ(p->airspeed, 300 * 6);
    // Mode 5: state 0 and the view left as it was (the SYSVAR of record 4 during the first call
    // asked for it again and the second call set it up again).
    EXPECT_EQ(CameraSelectors.outsideView, -1);
    EXPECT_EQ(MissionSystemVar0, 0);
    // SYSVAR 0 = -1 once more: the next call sets up the view of the header's mode.
    MissionImagePutU32(MissionImage(), MHDR_START_VIEW_MODE, 0);
    PositionSet(4, CommandAt(4, 1));
    Step(100);
    EXPECT_EQ(MissionSystemVar0, -1);
    EXPECT_EQ(CameraSelectors.outsideView, -1);
    Step(200);
    EXPECT_EQ(MissionSystemVar0, 0);
    EXPECT_EQ(CameraSelectors.outsideView, 0);
    // Mode 1: an observer 1000 feet above the player, tried again while the player is inactive.
    MissionImagePutU32(MissionImage(), MHDR_START_VIEW_MODE, 1);
    MissionImagePutU32(MissionImage(), MHDR_START_VIEW_ALT, 1000);
    p->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;
    MissionSetStartView();
    EXPECT_EQ(MissionSystemVar0, -1);
    EXPECT_EQ(CameraSelectors.outsideView, 0);
    p->Flags0 |= FLAGS0_ACTIVE;
    MissionStartViewRetry();
    EXPECT_EQ(MissionSystemVar0, 1);
    EXPECT_EQ(CameraSelectors.outsideView, 1);
    EXPECT_EQ(CameraSelectors.viewSelector, 7);
    EXPECT_EQ(CameraPointRecord.altitude, p->altitude + FeetToUnits(1000));
    EXPECT_EQ(CameraPointRecord.x, p->positionX);
    mission.Remove();

    // A carrier start that fails (a carrier without a deck point) goes on at the home runway.
    for (int16_t home : {0, 500}) {
        m = Mission({Script(1, Dynamic(kCarrier), {MkwCmd(OP_SETPOS, 1, {kLat, kLon, 0, 0, 0})})});
        m.header.playerStart = -1;
        m.header.deckSpot = 1;
        m.header.homeRunway = home;
        Start(m);
        EXPECT_TRUE(Logged("Starting player on carrier position:  1\n"));
        EXPECT_TRUE(Logged("Starting player at runway Id: 0\n"));
        EXPECT_TRUE(SimObjectSlot(0)->Flags0 & FLAGS0_ACTIVE);
        EXPECT_EQ(SimObjectSlot(0)->altitude, kGround + 900);
        mission.Remove();
    }
}

TEST_F(ScriptPlaceTest, TheCarrierSampleStartsThePlayerOnTheFirstCatapultAndLaunchesBothAircraft)
{
    Start(MkwCarrierStartMission());
    // The fake world's carrier model has no deck: the start went on at a runway. With a deck
    // the player's start places it on catapult 1 at the next call.
    GiveCarrierDeck();
    MOBJ *p = SimObjectSlot(0);
    p->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;
    Step(100);
    EXPECT_TRUE(Logged("Starting player on carrier position:  1\n"));
    EXPECT_EQ(CarrierDeckSpotTable[1].onSpot, p);
    EXPECT_TRUE(p->Flags4 & FLAGS4_CATAPULT_HOLD);
    EXPECT_TRUE(p->Flags6 & FLAGS6_WHEEL_BRAKES);
    EXPECT_EQ(p->catapultNumber, 1);
    // The aircraft of spot 2 is placed, the controller never.
    MOBJ *ai = ObjectOf(2);
    EXPECT_EQ(CarrierDeckSpotTable[2].onSpot, ai);
    EXPECT_TRUE(ai->Flags0 & FLAGS0_ACTIVE);
    EXPECT_EQ(MissionRecord(3)->objectRef, MREC_OBJECT_NONE);
    // The carrier steams at 20 knots toward its goal.
    EXPECT_EQ(CarrierObject->commandedSpeed, 20 * 6);
    EXPECT_GT(CarrierObject->destination[0], 0);
    // After three seconds the player's TAKEOFF releases the brakes at 90 percent.
    Step(3200);
    EXPECT_EQ(p->throttleCommand, 0x5A00);
    EXPECT_FALSE(p->Flags6 & FLAGS6_WHEEL_BRAKES);
    EXPECT_TRUE(ai->Flags6 & FLAGS6_WHEEL_BRAKES);
    // After fifteen the aircraft of spot 2 follows, at the power of its take-off speed.
    Step(15200);
    EXPECT_GE(ai->throttleCommand, 0x5A00);
    EXPECT_FALSE(ai->Flags6 & FLAGS6_WHEEL_BRAKES);
    EXPECT_EQ(FatalMessages[0], nullptr);
}

}  // namespace
