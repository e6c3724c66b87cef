// The flight start and the player's starts: runway, latitude/longitude and air starts on the
// fake world, the start offset's rotation and zone wrap, the resettle on new terrain, the
// statistics close and the player's aircraft set-up, with the services it calls recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/disramp.h"
#include "gfx/viewparams.h"
#include "mission/misnobj.h"
#include "render/modelformat.h"
#include "sim/camerapoint.h"
#include "sim/flightstart.h"
#include "sim/mobj.h"
#include "sim/parts.h"
#include "sim/throttle.h"
#include "sim/weapons.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/world_fake.h"
#include "world/world.h"
#include "world/worlddata.h"

namespace {

using Strings = std::vector<std::string>;
// Calls the flight start routines directly and reads back what they leave in the object table and
// the global flow records. The routines reach gear, stores, particles and placement through a
// replaceable table of operations; the table built here adds a line to this list for such calls,
// in call order, so a test can check that a call happened or compare the whole sequence. Ground
// height and the runway come from a fake world, installed again whenever a test changes its
// settings. These globals outlive a test, so the fixture sets the start values before each one and
// several tests clear what else they touched.
Strings s_calls;
// Header bytes handed out as the player's model. The fixture writes the scale byte as 3, and the
// model test expects to find that 3 in the object's sizeClass.
uint8_t s_model[MODEL_HDR_BYTES];
// While this is false the model lookup returns null, as for a type that has no model. The fixture
// sets it to true again before each test, since the model test leaves it false.
bool s_modelKnown = true;

void Note(const std::string &what) { s_calls.push_back(what); }

SimStartOps RecordingOps(void)
{
    // The table starts as a copy of the owners' operations, so an entry not replaced below still
    // runs the owner's routine.
    SimStartOps ops = SimStartOpsOfOwners;
    ops.StoreModelsBind = [] { Note("storemodels"); };
    ops.GearExtend = [](MOBJ *) { Note("gearextend"); };
    ops.GearRetract = [](MOBJ *) { Note("gearretract"); };
    ops.PartGroupCSet = [](MOBJ *) { Note("hookdown"); };
    // Not recorded, but it writes the hook part's state. Its counterpart above only records, so a
    // test sees a lowered hook through the "hookdown" line and the display byte, not through the
    // part.
    ops.PartGroupCClear = [](MOBJ *obj) { obj->parts[PART_TAIL_HOOK].state = PART_STATE_SETTLED; };
    ops.MissionLoadPlayerStores = [] { Note("stores"); };
    ops.MissionResetPlayerFuel = [] { Note("fuel"); };
    ops.ParticlesFreeAll = [] { Note("particles"); };
    ops.ObjectTrailRelease = [](MOBJ *) {};
    ops.ScreenStateReset = [] {};
    // The result 1 reports that the deck placement failed, which drives the respawn test into its
    // fallback on runway 0.
    ops.ScriptSetPosDeck = [](MOBJ *, int spot) {
        Note("deck " + std::to_string(spot));
        return 1;
    };
    ops.ScriptSetPosRunway = [](MOBJ *, int32_t runway, int, int32_t, int32_t, int32_t) {
        Note("runwayplace " + std::to_string(runway));
    };
    ops.PlayerModelFind = [](uint32_t, MOBJ *) -> uint8_t * { return s_modelKnown ? s_model : nullptr; };
    return ops;
}

// Compares whole lines, so an entry with a number such as "deck 1" is found only with that number.
bool Called(const std::string &what)
{
    for (const std::string &c : s_calls)
        if (c == what) return true;
    return false;
}

class FlightStartTest : public ObjectTableFixture {
protected:
    WorldFakeSettings world;
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        s_calls.clear();
        s_modelKnown = true;
        s_model[MODEL_HDR_SCALE] = 3;
        // The operations go in before the fake world and the flow values, and a refused table ends
        // the set-up at once, because the tests would otherwise run against the owners' routines.
        const SimStartOps ops = RecordingOps();
        ASSERT_EQ(SimStartOpsInstall(&ops), 0);
        world.groundHeight = 50000;
        // A zone is 45 half-degree regions wide, so row 47 is 1 * 45 + 2 and column 100 is 2 * 45
        // + 10. The runway test expects exactly these zones and remainders.
        world.runwayRegionRow = 47;     // zone 1, 2 half degrees in
        world.runwayRegionColumn = 100; // zone 2, 10 half degrees in
        world.runwayEnd1X = 1000;
        world.runwayEnd1Z = 2000;
        WorldFakeInstall(world);
        FlowMode = 1;
        // An air start in game type 1 with vehicle type 0x203 is the base case; tests change only
        // the values they vary.
        FlowStartMode = START_MODE_AIR;
        FlowSimMarks.startPlaceIndex = START_RUNWAY_NONE;
        FlowSimMarks.startFailed = 0;
        FlowStartHeading = 0;
        PlayerVehicleType = 0x203;
    }
    void TearDown() override
    {
        WorldFakeRestore();
        SimStartOpsInstall(nullptr);
        FlowMode = 0;
        FlowStartMode = 0;
        g_viewCore.viewedObject = nullptr;
        ObjectTableFixture::TearDown();
    }
    // Changes the heading and installs the settings again, so that the next start sees the new
    // value.
    void RunwayHeading(int32_t heading)
    {
        world.runwayHeading = heading;
        WorldFakeInstall(world);
    }
};

TEST_F(FlightStartTest, RunwayStartPlacesThePlayerOnItsRunwayFacingAlongIt)
{
    struct Case {
        int32_t runwayHeading;
        int16_t heading;
    };
    // Angles have 28800 units to the circle, and the runway's heading runs the other way round
    // from the object's: 28800 - 7200 = 21600 and 28800 - 28799 = 1. Heading 0 must stay 0 and not
    // become 28800.
    for (const Case &c : {Case{0, 0}, Case{7200, 21600}, Case{28799, 1}}) {
        RunwayHeading(c.runwayHeading);
        ASSERT_EQ(PlayerStartAtRunway(0), 0) << c.runwayHeading;
        const MOBJ *p = Slot(0);
        EXPECT_EQ(p->heading, c.heading) << c.runwayHeading;
        EXPECT_EQ(p->pitch, 0);
        EXPECT_EQ(p->roll, 0);
        // The player stands 900 units above the ground: 50000 + 900 = 50900, which gives a
        // worldAltitude of 50900 >> 8 = 198.
        EXPECT_EQ(p->altitude, 50000 + 900);
        EXPECT_EQ(p->zoneX, 2);
        EXPECT_EQ(p->zoneZ, 1);
        // A half-degree region is 33554432 (0x2000000) units wide. The offset within the zone is
        // the ten whole regions left over from column 100, plus the runway end's own 1000 units.
        EXPECT_EQ(p->positionX, 10u * 33554432u + 1000u);
        EXPECT_EQ(p->positionZ, 2u * 33554432u + 2000u);
        EXPECT_EQ(p->worldAltitude, (50000 + 900) >> 8);
    }
    // The scenery window is centred on the runway's region and brought up to date.
    EXPECT_EQ(g_viewParams.eyeColumnX, 100 * 8 + 4);
    // Eight scenery columns make up a region and the 4 picks its middle: row 47 gives 380, column
    // 100 gives 804.
    EXPECT_EQ(g_viewParams.eyeColumnZ, 47 * 8 + 4);
    EXPECT_EQ(g_worldFakeLog.sceneryUpdates, 1);
    EXPECT_EQ(FlowSimMarks.startPlaceIndex, 0);
    EXPECT_EQ(FlowSimMarks.startFailed, 0);
}

TEST_F(FlightStartTest, RunwayWithoutItsAirportOrOutsideTheTableIsRefusedWithTheErrorLine)
{
    const std::string dir = TestTempDir("flightstart");
    SimLogSetFile((dir + "/debug.txt").c_str());
    SimLogSetOutputs(2);
    // Small indices and ones far outside the table, negative included, must take the same path:
    // result 1, the failure mark at -1, one error line and an unmoved player.
    for (int32_t runway : {1, 2, 1000000, -3}) {
        FlowSimMarks.startFailed = 0;
        // A marker height that differs from the 50900 of a successful start, so a player moved
        // before the refusal would show.
        Slot(0)->altitude = 1234;
        EXPECT_EQ(PlayerStartAtRunway(runway), 1) << runway;
        EXPECT_EQ(FlowSimMarks.startFailed, -1) << runway;
        EXPECT_EQ(Slot(0)->altitude, 1234) << "the player was not moved";
    }
    // Logging is switched off before the file is read, and later tests then write nothing to it.
    SimLogSetOutputs(0);
    ExpectInOrder(TestReadFile(dir + "/debug.txt"),
                  {"ERROR: CAN'T INITIALIZE AT RUNWAY:  1 ", "ERROR: CAN'T INITIALIZE AT RUNWAY:  2 ",
                   "ERROR: CAN'T INITIALIZE AT RUNWAY:  1000000 ", "ERROR: CAN'T INITIALIZE AT RUNWAY:  -3 "});
}

TEST_F(FlightStartTest, AirStartGearByGameTypeAndTheHookOnACarrierApproach)
{
    struct Case {
        uint8_t gameType;
        int32_t startRunway;
        uint32_t type;
        bool retracted, hook;
    };
    // Game types 3 and 4 retract the gear, type 1 leaves it extended. The hook comes down only
    // when game type 1, a deck start and a vehicle other than 0x201 come together; the first row
    // shows that a deck start alone is not enough.
    const Case cases[] = {
        {3, START_RUNWAY_DECK, 0x203, true, false},
        {4, 0, 0x203, true, false},
        {1, 0, 0x203, false, false},
        {1, START_RUNWAY_DECK, 0x203, false, true},
        {1, START_RUNWAY_DECK, 0x200, false, true},
        {1, START_RUNWAY_DECK, 0x202, false, true},
        {1, START_RUNWAY_DECK, 0x201, false, false},
    };
    for (const Case &c : cases) {
        s_calls.clear();
        FlowMode = c.gameType;
        FlowSimMarks.startPlaceIndex = c.startRunway;
        PlayerVehicleType = (uint16_t)c.type;
        // The display bytes are cleared for each case, otherwise the hook byte of an earlier row
        // could satisfy a later one.
        StartDisplayBytes = {};
        PlayerStartAir();
        const MOBJ *p = Slot(0);
        const std::string what = std::to_string(c.gameType) + " " + std::to_string(c.type);
        EXPECT_EQ(Called("gearretract"), c.retracted) << what;
        EXPECT_EQ(Called("gearextend"), true) << what;  // the reset lowers it first
        EXPECT_EQ(Called("hookdown"), c.hook) << what;
        EXPECT_EQ(StartDisplayBytes.hook, c.hook ? 1 : 0) << what;
        EXPECT_TRUE(Called("particles")) << what;
        EXPECT_EQ(FlowStartMode, START_MODE_AIR);
        EXPECT_TRUE(p->Flags0 & FLAGS0_ACTIVE);
        EXPECT_TRUE(p->Flags6 & FLAGS6_STARTED);
        EXPECT_FALSE(p->Flags2 & FLAGS2_ON_GROUND);
        EXPECT_EQ(p->speed, 480 << WorldScaleShift);
    }
}

TEST_F(FlightStartTest, AirStartStandsBehindAndAboveTheStartPoint)
{
    // The fields are x, altitude, z and then the two zones. The values lie far enough inside the
    // zone that the offset crosses no edge, so plain sums can be checked.
    StartPoint = {0x100000, 100000, 0x4000000, 5, 3};
    FlowStartHeading = 0;
    PlayerStartAirDefault();
    const MOBJ *p = Slot(0);
    EXPECT_EQ(FlowStartMode, START_MODE_AIR_DEFAULT);
    EXPECT_EQ(FlowSimMarks.startPosition, START_MODE_AIR_DEFAULT);
    // With heading 0 the offset is applied unturned: 14700 in x, 220509 upward and 1940483 back
    // along z.
    EXPECT_EQ(p->altitude, 100000 + 220509);
    EXPECT_EQ(p->positionX, 0x100000u + 14700u);
    EXPECT_EQ(p->positionZ, 0x4000000u - 1940483u);
    EXPECT_FALSE(Called("particles"));  // the default entry keeps the effects
    // Flying along the nose, which for heading 0 is +z.
    EXPECT_EQ(p->velocity[0], 0);
    EXPECT_GT(p->velocity[2], 0);
}

TEST_F(FlightStartTest, StartOffsetTurnsWithTheHeadingAndWrapsTheZones)
{
    struct Case {
        int16_t heading;
        StartPointRec from;
        int32_t x, z;  // the offset to apply
        StartPointRec expected;
    };
    // A zone is 45 * 0x2000000 = 0x5A000000 units wide. In the first row 1000 - 2000 = -1000,
    // which becomes 0x5A000000 - 1000 in the next zone down. Sixteen zones go round the east-west
    // axis, so below zone 0 comes 15.
    const Case cases[] = {
        // Heading 0: straight; behind zone 3's south edge into zone 2.
        {0, {100, 0, 1000, 5, 3}, 0, -2000, {100, 0, 0x5A000000u - 1000u, 5, 2}},
        // A quarter turn: the body z offset runs along the east-west axis, across zone 0's
        // west edge into zone 15.
        {7200, {1000, 0, 5000, 0, 4}, 0, -2000, {0, 0, 5000, 15, 4}},
    };
    for (const Case &c : cases) {
        AirStartRecord = {c.from, 0, c.heading, 0};
        // The 300 is the altitude part. It is not turned with the heading, so both rows end at
        // 300.
        PlayerStartOffset(c.x, 300, c.z);
        const StartPointRec &got = AirStartRecord.position;
        EXPECT_EQ(got.zoneX, c.expected.zoneX) << c.heading;
        EXPECT_EQ(got.zoneZ, c.expected.zoneZ) << c.heading;
        EXPECT_EQ(got.altitude, 300) << c.heading;
        if (c.heading == 0) {
            EXPECT_EQ(got.x, c.expected.x);
            EXPECT_EQ(got.z, c.expected.z);
        } else {
            // 2000 units along the turned axis: 1000 past the zone edge, whichever way the
            // quarter turn goes (rounding of the 2.14 matrix allowed).
            const int64_t westOfEdge = (int64_t)0x5A000000 - got.x;
            EXPECT_NEAR((double)westOfEdge, 1000.0, 2.0);
            EXPECT_NEAR((double)got.z, 5000.0, 2.0);
        }
        // The turned position must also reach StartPoint, from which the air start places the
        // player.
        EXPECT_EQ(StartPoint.x, got.x);
        EXPECT_EQ(StartPoint.zoneX, got.zoneX);
    }
}

TEST_F(FlightStartTest, LatLongStartThrottleByTypeHeadingAndAltitude)
{
    FlowStartLatLong = {1, 37, 37, 0, 0, 1, 122, 22, 0, 0};
    // Both types start from the same record, so only the throttle may differ: 50 for 0x203 and 80
    // for 0x201.
    for (uint32_t type : {0x203u, 0x201u}) {
        Slot(0)->type = type;
        PlayerStartAtLatLong();
        const MOBJ *p = Slot(0);
        const int power = type == 0x203 ? 50 : 80;
        // The command holds the power in its upper bits, 256 to the unit, while the position holds
        // the plain number.
        EXPECT_EQ(p->throttleCommand >> 8, power) << type;
        EXPECT_EQ(p->throttlePosition, power) << type;
        // The fixture's start heading is 0, yet this start faces 480, which is 6 degrees at 80
        // units to the degree.
        EXPECT_EQ(p->heading, 480);
        EXPECT_EQ(p->pitch, 0);
        EXPECT_EQ(p->altitude, 843776);
        ZoneOffset ew, ns;
        // The expected place comes from the same record through the converter, so the test checks
        // that the start uses the conversion, not the conversion's own arithmetic.
        LatLongRecordToZone(&FlowStartLatLong, &ew, &ns);
        EXPECT_EQ(p->zoneX, ew.zone);
        EXPECT_EQ(p->positionZ, (uint32_t)ns.offset);
    }
}

TEST_F(FlightStartTest, ResettleLiftsObjectsBuriedByNewGroundAndLowersTheGearOfLowOnes)
{
    struct Case {
        int32_t altitude;
        bool onGround;
        int32_t expectedAltitude;
        bool gear;
    };
    // Ground at 50000: 4593 under it is lifted, 4592 under it is not.
    const Case cases[] = {
        {50000 - 4593, false, 2 * (50000 - 4593) - (-4593), false},
        {50000 - 4592, false, 50000 - 4592, false},
        {3000, false, 2 * 3000 - (3000 - 50000), true},       // at most 20 feet
        {20000, true, 2 * 20000 - (20000 - 50000), true},     // on the ground
        {20000, false, 2 * 20000 - (20000 - 50000), false},
        {90000, true, 90000, false},                          // above the ground: left alone
    };
    for (size_t i = 0; i < std::size(cases); i++) {
        MOBJ *obj = Slot((int)i + 1);
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->altitude = cases[i].altitude;
        if (cases[i].onGround) obj->Flags2 |= FLAGS2_ON_GROUND;
    }
    // Deep enough to be lifted if it were active, so it shows that inactive slots are skipped.
    Slot(20)->altitude = -100000;  // not active: untouched
    ObjectsReseatOnTerrain();
    for (size_t i = 0; i < std::size(cases); i++) {
        const MOBJ *obj = Slot((int)i + 1);
        EXPECT_EQ(obj->altitude, cases[i].expectedAltitude) << i;
        // Lowering the gear also starts a contact countdown of 10; an object lifted without its
        // gear keeps 0.
        EXPECT_EQ(obj->groundContactCountdown, cases[i].gear ? 10 : 0) << i;
    }
    int gears = 0;
    for (const std::string &c : s_calls) gears += c == "gearextend";
    EXPECT_EQ(gears, 2);
    EXPECT_EQ(Slot(20)->altitude, -100000);
    // Each of the six active objects is set on the terrain once, including those whose altitude
    // does not change.
    EXPECT_EQ(g_worldFakeLog.setOnTerrain, (int)std::size(cases));
}

TEST_F(FlightStartTest, StatsFinishClampsHitsAboveShotsAndTakesTimeAndScore)
{
    g_runResultBlock = {};
    RunResultWord(RES_GUN_FIRED) = 10;
    // 12 hits from 10 shots is impossible and must be cut to 10, with one internal error counted.
    // The pairs 4 of 4 and 1 of 3 are valid and must pass unchanged.
    RunResultWord(RES_GUN_HITS) = 12;
    RunResultWord(RES_SRM_FIRED) = 4;
    RunResultWord(RES_SRM_HITS) = 4;
    RunResultWord(RES_PROJECTILE_A_FIRED) = 3;
    RunResultWord(RES_PROJECTILE_A_HITS) = 1;
    // Clears the mission statistics and sets the latch but keeps the run results, so the counts
    // written above are still there for the finish.
    MissionStatsClear();
    EXPECT_EQ(StatsChangedLatch, 1);
    SimClock.flightSeconds = 75;
    const uint32_t errors = DebugInternalErrors();
    MissionStatsFinish();
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(RunResultWord(RES_GUN_HITS), 10);
    EXPECT_EQ(RunResultWord(RES_SRM_HITS), 4);
    EXPECT_EQ(RunResultWord(RES_PROJECTILE_A_HITS), 1);
    EXPECT_EQ(RunResultWord(RES_END_CLOCK), 75);
    EXPECT_EQ(RunResultWord(RES_PLAYER_OBJECT_WORD), 0);  // no mission record: no score
    EXPECT_EQ(StatsChangedLatch, 0);
    uint32_t total;
    // The record is a plain byte array, so the 32-bit total is copied out. It equals this flight's
    // 75 seconds because the record was cleared first.
    std::memcpy(&total, MissionStatsRecord + MSTATS_FLIGHT_TIME, sizeof total);
    EXPECT_EQ(total, 75u);
    SimClock.flightSeconds = 0;
    g_runResultBlock = {};
}

TEST_F(FlightStartTest, StatsClearAlsoClearsTheDeathsAndTheSnapshotTakesTheSkill)
{
    MissionStatsDeathAdd();
    MissionStatsDeathAdd();
    EXPECT_EQ(MissionStatsDeaths(), 2);
    MissionStatsClear();
    EXPECT_EQ(MissionStatsDeaths(), 0);
    MissionStatsRecord[MSTATS_AI_SKILL] = 3;
    MissionStatsSnapshot();
    EXPECT_EQ(SkillLevels.current, 3);
    // Zeroed so that the 3 found after the flight start can only have come from the saved level.
    SkillLevels.current = 0;
    FlightStart();
    EXPECT_EQ(SkillLevels.current, 3);  // the flight start puts the saved level back
    MissionStatsClear();
}

TEST_F(FlightStartTest, FlightStartPutsTheFlightsStartValuesInPlace)
{
    // Stale values go in first, so each expectation below shows that the flight start wrote the
    // field.
    FlightAltitudeLimit = 5;
    AttitudeLossAltitudes = {};
    PlayerLastWeapon = Slot(3);
    g_viewCore.viewedObject = nullptr;
    FlightStart();
    EXPECT_EQ(FlightAltitudeLimit, 0x7FFF0000);
    EXPECT_EQ(AttitudeLossAltitudes.base, 0x9E9800);
    EXPECT_EQ(AttitudeLossAltitudes.middle, 0x400000);
    EXPECT_EQ(AttitudeLossAltitudes.high, 0x600000);
    EXPECT_EQ(PlayerLastWeapon, nullptr);
    EXPECT_EQ(g_viewCore.viewedObject, Slot(0));
    EXPECT_TRUE(Called("storemodels"));
    // The displays' ramp for a mode other than 2: the second half is the base plus 189.
    EXPECT_EQ(DisplayColourRamp.words[48], DisplayColourRamp.base[0] + 189);
    // The ramp has 96 words built from 48 base entries: words 48 to 95 repeat entries 0 to 47 with
    // the added brightness. Mode 2, built next, adds 229 to the first entry instead.
    EXPECT_EQ(DisplayColourRamp.words[95], DisplayColourRamp.base[47] + 189);
    DisplayColourRampBuild(2);
    EXPECT_EQ(DisplayColourRamp.words[0], DisplayColourRamp.base[0] + 229);
}

TEST_F(FlightStartTest, AircraftInitLeavesTheStartStateAndAMissionStartLoadsTheStores)
{
    MOBJ *p = Slot(0);
    // Junk bytes and leftover throttle and airspeed make a field the set-up fails to write
    // visible.
    std::memset(p, 0x5A, 11);
    p->throttleCommand = 30000;
    p->airspeed = 900;
    FlowStartMode = START_MODE_AIR;
    PlayerAircraftInit();
    // 2048 is 8 * 256, the same power of 8 that the position holds unscaled.
    EXPECT_EQ(p->throttleCommand, 2048);
    EXPECT_EQ(p->throttlePosition, 8);
    EXPECT_EQ(p->airspeed, 0);
    EXPECT_EQ(p->mapViewCache[0], 0xFF);
    EXPECT_EQ(p->seatLinkOrTurnLimit, 5120);
    EXPECT_EQ(p->Flags0, FLAGS0_AI_PILOTED);
    EXPECT_EQ(p->Flags9, FLAGS9_CREW_CONTROLLED);
    EXPECT_FALSE(Called("stores"));

    // A mission start: active, of the side of its mission object, with its mission stores.
    uint8_t *rec = Link(p, 0);
    reinterpret_cast<MissionObjectRecord *>(rec)->varSide = 1;
    FlowStartMode = START_MODE_MISSION;
    PlayerAircraftInit();
    EXPECT_EQ(p->Flags0, FLAGS0_ACTIVE | FLAGS0_AI_PILOTED | FLAGS0_SIDE);
    EXPECT_TRUE(Called("stores"));
    EXPECT_TRUE(Called("fuel"));
    EXPECT_EQ(p->throttleCommand, 2048);
    // Game modes 4 and 8 skip the stores.
    s_calls.clear();
    FlowMode = 4;
    PlayerAircraftInit();
    EXPECT_FALSE(Called("stores"));
}

TEST_F(FlightStartTest, ModelInitKeepsThePreviousModelWhenTheTypeHasNone)
{
    MOBJ *p = Slot(0);
    ASSERT_EQ(PlayerModelInit(), 0);
    EXPECT_EQ(p->type, 0x203u);
    EXPECT_NE(p->modelHandle, 0u);
    EXPECT_EQ(p->sizeClass, 3);
    // The lookup fails from here on. The set-up must then return -1, count one error and leave the
    // handle from the first call in place.
    const uint32_t handle = p->modelHandle;
    s_modelKnown = false;
    const uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(PlayerModelInit(), -1);
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(p->modelHandle, handle);
}

TEST_F(FlightStartTest, ResetThrottleByStartModeTypeAndGameType)
{
    struct Case {
        uint8_t startMode, gameType;
        uint16_t type;
        int power;
    };
    // Type 0x203 starts at 30 and 0x201 at 39, and a mission start at 0. Game types 3 and 4 add
    // half, rounded down: 30 + 15 = 45 and 39 + 19 = 58.
    const Case cases[] = {
        {START_MODE_AIR, 1, 0x203, 30},         {START_MODE_AIR_DEFAULT, 1, 0x201, 39},
        {START_MODE_MISSION, 1, 0x203, 0},      {START_MODE_MISSION, 3, 0x203, 45},  // forced to 2
        {START_MODE_AIR, 4, 0x201, 39 + 39 / 2},
    };
    for (const Case &c : cases) {
        FlowStartMode = c.startMode;
        FlowMode = c.gameType;
        PlayerVehicleType = c.type;
        PlayerReset();
        const MOBJ *p = Slot(0);
        EXPECT_EQ(p->throttleCommand >> 8, c.power) << (int)c.startMode << " " << (int)c.gameType;
        EXPECT_EQ(p->throttlePosition, c.power);
        EXPECT_TRUE(p->Flags0 & FLAGS0_ACTIVE);
        EXPECT_EQ(FlowViewMode, FLOW_VIEW_MODE_RESET);
    }
}

TEST_F(FlightStartTest, CameraPointOffsetCountsTheZonesBetween)
{
    CameraPointRecord = {};
    // The camera is one zone west of the player but near that zone's far edge, so the true
    // distance is small: 0x5A000000 - 0x59000000 + 0x1000 = 0x1001000. Subtracting the positions
    // alone would give a large negative number.
    CameraPointRecord.zoneX = 4;
    CameraPointRecord.zoneZ = 3;
    CameraPointRecord.x = 0x59000000;
    CameraPointRecord.z = 1000;
    CameraPointRecord.altitude = 2560;
    MOBJ *p = Slot(0);
    p->zoneX = 5;
    p->positionX = 0x1000;
    p->zoneZ = 3;
    p->positionZ = 400;
    p->altitude = 5120;
    CameraPointFromPlayer();
    EXPECT_EQ(CameraPointOffset.x, 0x5A000000 - 0x59000000 + 0x1000);
    EXPECT_EQ(CameraPointOffset.z, -600);
    // Altitude differences are given in steps of 256: (5120 - 2560) / 256 = 10.
    EXPECT_EQ(CameraPointOffset.altitude, 10);
    CameraPointRecord = {};
}

TEST_F(FlightStartTest, RespawnFallsBackToRunwayZeroWhenTheDeckPlacementFails)
{
    PlayerStartAtRunway(0);
    Slot(0)->Flags0 |= FLAGS0_ACTIVE;
    FlowSimMarks.startPlaceIndex = START_RUNWAY_DECK;
    PlayerRespawn();
    // Compares the whole list, so the order counts: the deck is tried first, then the runway. It
    // also shows that neither the first runway start nor the respawn made another recorded call.
    EXPECT_EQ(s_calls, (Strings{"deck 1", "runwayplace 0"}));
    EXPECT_EQ(FlowSimMarks.startPlaceIndex, 0);
    EXPECT_EQ(Slot(0)->altitude, 50000 + 900);
}

}  // namespace
