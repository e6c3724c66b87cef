// Ground contact, landing and take-off: the crash limits, the player's landing record and its
// count, the belly landing, the catapult release and the AI's gear and flaps after take-off.
// The ground operations are replaced by a recorder, so the airfield flag is whatever the test
// says and the gear, deck-spot and catapult calls are seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/fixmat.h"
#include "core/flowstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "mission/misnobj.h"
#include "sim/cheats.h"
#include "sim/ground.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/stepsvc.h"
#include "sound/forcefb.h"
#include "world/world.h"
#include "world/worlddata.h"
#include "tests/support/objtable_fixture.h"

// Drives ground contact, the per-frame ground step, lift-off and the automatic gear and flaps on
// hand-made aircraft, then reads the results from the object, its mission record, the run result
// block and the mission statistics. A landing is played as ObjectGroundContact, a GroundStep while
// rolling, then GroundSteps at speed 0; ObjectLiftOff makes the next landing a new one. Slot 0 is
// the player and other slots are AI aircraft or ships, which take different paths on a crash. The
// operations table notes calls in this list in order and answers the surface and daylight
// questions from the two variables below.
static std::vector<std::string> s_calls;
// Decides whether the polygon search marks an object as standing on a surface polygon. False gives
// open ground, or a deck when the object's contacts are also marked as filled.
static bool s_airfield = true;
static int s_day = 1;

// The gear and catapult entries record the call and then run the real routine, because the tests
// also check the part states it changes. The deck spot, transition, scrape and sound entries only
// record.
static const SimGroundOps RecordingGroundOps = {
    .FindGroundPolygon =
        [](MOBJ *obj) {
            if (s_airfield) obj->Flags4 |= FLAGS4_ON_SURFACE_POLYGON;
            else obj->Flags4 &= (uint8_t)~FLAGS4_ON_SURFACE_POLYGON;
        },
    .GearRetract =
        [](MOBJ *obj) {
            s_calls.emplace_back("gearretract");
            GearRetract(obj);
        },
    .GearUp =
        [](MOBJ *obj) {
            s_calls.emplace_back("gearup");
            GearUp(obj);
        },
    .CatapultPartClear =
        [](MOBJ *carrier, int number) {
            s_calls.emplace_back("catapult" + std::to_string(number));
            CatapultPartClear(carrier, number);
        },
    .CarrierDeckSpotRelease = [](const MOBJ *) { s_calls.emplace_back("deckspot"); },
    .ScreenTransition = [] { s_calls.emplace_back("transition"); },
    .TimeOfDayIsDay = [] { return s_day; },
    .ParticleStartScrape = [](MOBJ *) { s_calls.emplace_back("scrape"); },
    .SoundScreech = [](int) { s_calls.emplace_back("screech"); },
    .SoundHitFull = [] { s_calls.emplace_back("thump"); },
};

class GroundTest : public ObjectTableFixture {
protected:
    // These four values are restored after each test, so the cheat setting, results and modes used
    // here do not leak into other tests.
    CheatFlags savedCheats{};
    RunResultBlock savedResult{};
    uint8_t savedFlowMode = 0;
    uint16_t savedKind = 0;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedCheats = g_cheatFlags;
        savedResult = g_runResultBlock;
        savedFlowMode = FlowMode;
        savedKind = FlightKind;
        g_runResultBlock = {};
        std::memset(MissionStatsRecord, 0, sizeof MissionStatsRecord);
        MissionSummary = {};
        GroundFlowMarks = {};
        ObjectStep = {};
        FlowMode = 1;
        // Together with FlowMode 1 this lets landings be counted; the landing test shows that
        // FlowMode 0 or kind 2 stops the count.
        FlightKind = 11;
        FlightBits = FLIGHT_BIT_RUNNING;
        EndRequest = 0;
        WorldStepCounter = 0;
        g_viewCore.viewedObject = nullptr;
        CarrierObject = nullptr;
        s_calls.clear();
        s_airfield = true;
        s_day = 1;
        ASSERT_EQ(SimGroundOpsInstall(&RecordingGroundOps), 0);
    }
    void TearDown() override
    {
        SimGroundOpsInstall(nullptr);
        g_cheatFlags = savedCheats;
        g_runResultBlock = savedResult;
        FlowMode = savedFlowMode;
        FlightKind = savedKind;
        FlightBits = 0;
        CarrierObject = nullptr;
        ObjectTableFixture::TearDown();
    }
    // An aircraft of the slot in the air with its gear down, linked to mission record slot + 10.
    MOBJ *Spawn(int slot)
    {
        // The whole object is cleared before it is filled, so the link to the mission record has
        // to be made afterwards. A slot can be spawned again within a test to start from a fresh
        // aircraft.
        MOBJ *obj = Slot(slot);
        *obj = MOBJ{};
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->Flags1 = FLAGS1_FLYING;
        obj->type = 0x203;
        obj->parts[PART_GEAR].state = PART_STATE_DOWN | PART_STATE_SETTLED;
        ObjectSetOrientation(obj, 0, 0, 0);
        Link(obj, slot + 10);
        return obj;
    }
    static MissionObjectRecord *Record(int slot)
    {
        // The + 10 must match the record number that Spawn links, otherwise the tests would read
        // another object's record.
        return reinterpret_cast<MissionObjectRecord *>(MissionObjectRecordAt(slot + 10));
    }
    // Reads a 32-bit result by byte offset. As used below, 0 holds the outcome, 4 the crash cause,
    // 96 the deck mark, 100 the time, 104 the airspeed readout, 108 and 112 roll and pitch in
    // degrees, and 128 the wire.
    static int32_t ResultAt(int offset)
    {
        int32_t v;
        std::memcpy(&v, reinterpret_cast<const uint8_t *>(&g_runResultBlock) + offset, sizeof v);
        return v;
    }
    static int StatsWord(int offset)
    {
        uint16_t v;
        std::memcpy(&v, MissionStatsRecord + offset, sizeof v);
        return v;
    }
    // A touchdown at the airspeed, rolling to a stop and standing for a few frames.
    static void LandAndStop(MOBJ *obj, int16_t airspeed)
    {
        obj->airspeed = airspeed;
        obj->speed = airspeed;
        ObjectGroundContact(obj);
        GroundStep(obj);
        obj->speed = 0;
        for (int i = 0; i < 3; ++i) GroundStep(obj);
    }
};

TEST_F(GroundTest, CrashLimitsBySettingAndHullContact)
{
    struct Case {
        uint8_t easy;
        uint8_t hull;
        int16_t airspeed, sink;
        bool crash;
    };
    // Without hull contact the limit is 3072, 2560 or 2048 for easy 0, 1 and 2 or more. With hull
    // contact it is 2688 at each setting tried. Reaching the limit is already a crash, as 3071
    // against 3072 shows, and it applies to the airspeed and to the sink rate of either sign.
    const Case cases[] = {
        {0, 0, 3071, 0, false}, {0, 0, 3072, 0, true}, {0, 0, 0, -3072, true},
        {1, 0, 2559, 0, false}, {1, 0, 2560, 0, true},
        {2, 0, 2047, 0, false}, {2, 0, 2048, 0, true}, {5, 0, 2048, 0, true},
        {0, 1, 2687, 0, false}, {0, 2, 2688, 0, true}, {2, 1, 2687, 0, false}, {1, 1, 0, 2688, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "easy " << (int)c.easy << " hull " << (int)c.hull << " airspeed "
                                        << c.airspeed << " sink " << c.sink);
        g_cheatFlags.easyLandings = c.easy;
        MOBJ *ai = Spawn(3);
        ai->hullContactCount = c.hull;
        ai->airspeed = c.airspeed;
        ai->sinkRate = c.sink;
        ai->speed = 500;
        ObjectGroundContact(ai);
        EXPECT_TRUE(ObjectOnGround(ai));
        // An AI aircraft is marked destroyed directly on contact, whereas the player further down
        // only gets a collision code and keeps this flag clear.
        EXPECT_EQ((ai->Flags1 & FLAGS1_DESTROYED) != 0, c.crash);
        EXPECT_NE(Record(3)->landing & MREC_L_LANDED, 0);
        if (!c.crash) {
            // An aircraft that survives takes its present speed as the commanded one.
            EXPECT_EQ(ai->commandedSpeed, 500);
        }

        // The player's crash is a ground-crash collision with its cause in the run result.
        MOBJ *player = Spawn(0);
        player->hullContactCount = c.hull;
        player->airspeed = c.airspeed;
        player->sinkRate = c.sink;
        // The result block and collision code are cleared for each row, since an earlier crash
        // would otherwise still be there.
        g_runResultBlock = {};
        ObjectStep.collisionCode = 0;
        ObjectGroundContact(player);
        EXPECT_EQ(ObjectStep.collisionCode, c.crash ? 0x10 : 0);
        EXPECT_EQ(ResultAt(0), c.crash ? 7 : 0);
        // Outcome 7 is the crash; the cause is 7 with hull contact and 6 without.
        EXPECT_EQ(ResultAt(4), c.crash ? (c.hull ? 7 : 6) : 0);
        EXPECT_EQ(player->Flags1 & FLAGS1_DESTROYED, 0);
        // The ground step that follows keeps a crash a crash.
        GroundStep(player);
        EXPECT_EQ(ResultAt(0), c.crash ? 7 : 0);
        EXPECT_EQ(ResultAt(104) != 0, !c.crash && c.airspeed != 0);
    }
    // Ships and remote copies never crash on the ground.
    MOBJ *ship = Spawn(4);
    // The airspeed is far above each limit in the table, so only the object's type can spare it.
    ship->type = 0x400;
    ship->airspeed = 30000;
    ObjectGroundContact(ship);
    EXPECT_EQ(ship->Flags1 & FLAGS1_DESTROYED, 0);
}

TEST_F(GroundTest, LandingRecordedOncePerTouchdownAndCountedOncePerStopAfterLiftOff)
{
    MOBJ *player = Spawn(0);
    // Angles have 80 units to the degree, so 800 is recorded as 10 and -400 as -5.
    player->roll = 800;      // 10 degrees
    player->pitch = -400;    // 5 degrees nose up
    player->wireCaught = 0;
    SimClock.flightSeconds = 754;
    // No lift-off has happened in this test yet, so the mark that ObjectLiftOff sets is set by
    // hand; the landing then follows a flight.
    GroundFlowMarks.flownSinceTakeOff = 1;
    LandAndStop(player, 1000);

    // The readout scales the airspeed and drops the fraction: 1000 * 23814 / 131072 gives 181, and
    // the later landing at 1200 gives 218.
    const int32_t readout = (1000 * 23814) >> 17;
    EXPECT_EQ(ResultAt(0), 0);
    EXPECT_EQ(ResultAt(96), 0);
    EXPECT_EQ(ResultAt(100), 754);
    EXPECT_EQ(ResultAt(104), readout);
    EXPECT_EQ(ResultAt(108), 10);
    EXPECT_EQ(ResultAt(112), -5);
    // Whole minutes only: 754 / 60 is 12, with the rest dropped.
    EXPECT_EQ(MissionSummary.missionMinutes, 12);
    EXPECT_EQ(MissionSummary.touchdownAirspeed, readout);
    EXPECT_EQ(MissionSummary.touchdownRoll, 10);
    EXPECT_EQ(MissionSummary.touchdownPitch, -5);
    EXPECT_EQ(StatsWord(MSTATS_DAY_LANDINGS), 1);
    EXPECT_EQ(StatsWord(MSTATS_NIGHT_LANDINGS), 0);
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "transition"), 1);
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "screech"), 1);

    // Later frames change nothing: the record stays, however fast it rolls again.
    player->speed = player->airspeed = 2000;
    // If the record were written again, this frame would store 900 seconds and a readout of 363 in
    // place of 754 and 181.
    SimClock.flightSeconds = 900;
    GroundStep(player);
    EXPECT_EQ(ResultAt(104), readout);
    EXPECT_EQ(ResultAt(100), 754);

    // Rolling and stopping again without a lift-off counts nothing.
    player->speed = 0;
    GroundStep(player);
    EXPECT_EQ(StatsWord(MSTATS_DAY_LANDINGS), 1);

    // A lift-off clears the mark; the next landing, at night on a deck with the wire, is
    // recorded and counted again.
    ObjectLiftOff(player);
    EXPECT_EQ(ResultAt(104), 0);
    EXPECT_EQ(MissionSummary.touchdownAirspeed, 0);
    EXPECT_FALSE(ObjectOnGround(player));
    s_day = 0;
    // No airfield surface but filled contacts makes this a deck landing, so the outcome becomes 1,
    // the deck mark -1 and the caught wire is stored.
    s_airfield = false;
    player->Flags4 |= FLAGS4_CONTACTS_FILLED;
    player->wireCaught = 3;
    // Cleared by hand, because AircraftAutoConfigStep, which clears this flag for the climbing AI
    // in the last test, does not run here.
    player->Flags9 &= (uint8_t)~FLAGS9_TOUCHED_DOWN;
    LandAndStop(player, 1200);
    EXPECT_EQ(ResultAt(0), 1);
    EXPECT_EQ(ResultAt(96), -1);
    EXPECT_EQ(ResultAt(104), (1200 * 23814) >> 17);
    EXPECT_EQ(ResultAt(128), 3);
    EXPECT_EQ(StatsWord(MSTATS_DAY_LANDINGS), 1);
    EXPECT_EQ(StatsWord(MSTATS_NIGHT_LANDINGS), 1);
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "transition"), 1);  // not on a deck

    // No count with the gear up, outside a normal flight or below game mode 8.
    for (int variant = 0; variant < 3; ++variant) {
        // Each pass lifts off first and then breaks a single condition, which is put back after
        // the landing. The total must stay at the one day and one night landing counted above.
        ObjectLiftOff(player);
        if (variant == 0) player->parts[PART_GEAR].state = 0;
        if (variant == 1) FlowMode = 0;
        if (variant == 2) FlightKind = 2;
        LandAndStop(player, 1000);
        player->parts[PART_GEAR].state = PART_STATE_DOWN | PART_STATE_SETTLED;
        FlowMode = 1;
        FlightKind = 11;
    }
    EXPECT_EQ(StatsWord(MSTATS_DAY_LANDINGS) + StatsWord(MSTATS_NIGHT_LANDINGS), 2);
}

TEST_F(GroundTest, BellyLandingOffAnAirfieldHoldsAndDitchesThePlayer)
{
    s_airfield = false;
    MOBJ *player = Spawn(0);
    ObjectGroundContact(player);
    // Two hull contacts are still tolerated off an airfield; the third, set below, retracts the
    // gear, holds the player and marks the record as ditched.
    player->hullContactCount = 2;
    GroundStep(player);
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "gearretract"), 0);
    player->hullContactCount = 3;
    GroundStep(player);
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "gearretract"), 1);
    EXPECT_EQ(player->parts[PART_GEAR].state & PART_STATE_DOWN, 0);
    EXPECT_NE(player->Flags5 & FLAGS5_HELD, 0);
    EXPECT_NE(Record(0)->landing & MREC_L_DITCHED, 0);
    // On an airfield's surface the same contact retracts nothing.
    s_airfield = true;
    MOBJ *ai = Spawn(2);
    ObjectGroundContact(ai);
    ai->hullContactCount = 3;
    GroundStep(ai);
    // The list was not cleared, so the 1 is still the player's retraction and the AI aircraft
    // added none.
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "gearretract"), 1);
    EXPECT_NE(ai->parts[PART_GEAR].state & PART_STATE_DOWN, 0);
}

TEST_F(GroundTest, CatapultLiftOffReleasesTheSpotAndClearsTheCatapultPart)
{
    MOBJ *carrier = Spawn(1);
    carrier->type = 0x400;
    // Catapult parts are indexed from a base, so this is the part that must match the player's
    // catapultNumber of 2 below.
    carrier->parts[PART_CATAPULT_BASE + 2].state = PART_STATE_DOWN | PART_STATE_SETTLED;
    CarrierObject = carrier;
    MOBJ *player = Spawn(0);
    player->Flags2 |= FLAGS2_ON_GROUND;
    player->Flags4 |= FLAGS4_CATAPULT_HOLD;
    player->catapultNumber = 2;
    player->brakingRate = 4;
    // Zeroed first, so that an active entry afterwards can only come from this lift-off.
    FFTimedList[FF_TIMED_LAUNCH_VIBRATION_STOP].active = 0;
    ObjectLiftOff(player);
    // The order is fixed: the deck spot is given up, the launch thump sounds, and then the
    // carrier's catapult part is cleared.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"deckspot", "thump", "catapult2"}));
    EXPECT_EQ(player->Flags4 & FLAGS4_CATAPULT_HOLD, 0);
    EXPECT_EQ(player->brakingRate, 0);
    EXPECT_EQ(Record(0)->takeOff, 1);
    EXPECT_EQ(carrier->parts[PART_CATAPULT_BASE + 2].state, 0);
    EXPECT_NE(FFTimedList[FF_TIMED_LAUNCH_VIBRATION_STOP].active, 0);
    EXPECT_EQ(GroundFlowMarks.flownSinceTakeOff, 1);
    EXPECT_NE(GroundFlowMarks.flightBits & GROUND_FLIGHT_TAKEN_OFF, 0);
    EXPECT_NE(player->Flags6 & FLAGS6_STARTED, 0);
    // Both timed entries are switched off because the list is global and would carry over into
    // other tests.
    FFTimedList[FF_TIMED_LAUNCH_VIBRATION_STOP].active = 0;
    FFTimedList[FF_TIMED_BUFFET_STOP].active = 0;
    // A plain lift-off releases nothing.
    s_calls.clear();
    // Only the ground flag is set again. The first lift-off removed the catapult hold, so this one
    // takes the plain path and records nothing.
    player->Flags2 |= FLAGS2_ON_GROUND;
    ObjectLiftOff(player);
    EXPECT_TRUE(s_calls.empty());
}

TEST_F(GroundTest, AiRaisesGearAt100FeetAndFlapsAt200FeetOnce)
{
    MOBJ *ai = Spawn(5);
    ai->speed = 1500;
    PartRecord *flaps = &ai->parts[PART_GROUP_B_FIRST];
    flaps[0].state = flaps[1].state = PART_STATE_DOWN | PART_STATE_SETTLED;
    ai->Flags9 |= FLAGS9_TOUCHED_DOWN;
    // Climbs in steps of 0x100 that land exactly on both thresholds: the gear is down at 0x4600
    // and up at 0x4700, the flaps are down at 0x8E00 and up at 0x8F00.
    for (int32_t h = 0x4000; h <= 0x9800; h += 0x100) {
        ai->heightAboveGround = h;
        AircraftAutoConfigStep(ai);
        EXPECT_EQ((ai->parts[PART_GEAR].state & PART_STATE_DOWN) != 0, h < 0x4700) << h;
        EXPECT_EQ((flaps[0].state & PART_STATE_DOWN) != 0, h < 0x8F00) << h;
    }
    // 89 steps are run, most of them above the gear's threshold, yet the gear is raised by a
    // single call.
    EXPECT_EQ(std::count(s_calls.begin(), s_calls.end(), "gearup"), 1);
    EXPECT_EQ(ai->parts[PART_GEAR].state & PART_STATE_DOWN, 0);
    EXPECT_EQ(flaps[0].state, 0);
    EXPECT_EQ(flaps[1].state, 0);
    EXPECT_EQ(ai->Flags9 & FLAGS9_TOUCHED_DOWN, 0);
    // The player's own gear is left to the player.
    MOBJ *player = Spawn(0);
    player->speed = 1500;
    // Between the flap threshold of 0x8F00 and the top of the AI's climb, so height and speed
    // would both have raised an AI aircraft's gear.
    player->heightAboveGround = 0x9000;
    AircraftAutoConfigStep(player);
    EXPECT_NE(player->parts[PART_GEAR].state & PART_STATE_DOWN, 0);
}
