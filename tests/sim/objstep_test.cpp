// The per-object simulation step: the zone wraps, the world coordinates, the position
// integration with its ceilings, the dying step, the obstacle probe and the destination line,
// the order and choice of the steps, the objects-active gate, the hull strike, the collision
// scan's checks and the network reports. The other modules' steps are recorders installed
// through the step's table; the ground is the fake world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cockpit/keycommand.h"
#include "core/angles.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "render/rays.h"
#include "sim/controls.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/stepops.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/world_fake.h"
#include "world/worlddata.h"

using Strings = std::vector<std::string>;

// ---- Zone wraps --------------------------------------------------------------------------------

TEST(ObjectStepWrap, ZonesWrapBothWaysAndTheZoneWidthStays)
{
    // There are 16 zones east to west and 8 north to south, so the zone number wraps from 15 or
    // from 7 to 0. The fractions are 64-bit because two zone widths, 0xB4000000, do not fit a
    // signed 32-bit value. A fraction equal to the width is left as it is; one more wraps to 1 in
    // the next zone.
    const int64_t W = kZoneWidth;
    const struct {
        bool eastWest;
        int64_t fraction;
        int zone;
        uint32_t wantFraction;
        int wantZone;
    } cases[] = {
        {true, -1, 0, (uint32_t)(W - 1), 15},
        {false, -1, 0, (uint32_t)(W - 1), 7},
        {true, -0x100, 9, (uint32_t)(W - 0x100), 8},
        {true, W + 1, 15, 1, 0},
        {false, W + 1, 7, 1, 0},
        {false, W + 0x2000, 2, 0x2000, 3},
        {true, W, 3, (uint32_t)W, 3},
        {false, W, 7, (uint32_t)W, 7},
        {true, 0, 0, 0, 0},
        {true, 5 - 10, 4, (uint32_t)(W - 5), 3},  // a step of -10 from 5 is seen as negative
        {true, 2 * W + 7, 14, 7, 0},              // two zones at once land in the right one
        {false, -W - 3, 1, (uint32_t)(W - 3), 7},
    };
    for (const auto &c : cases) {
        // For -W - 3 in zone 1 north to south, two widths are added to reach W - 3, and 1 - 2
        // wraps to zone 7: a single correction would not be enough.
        const ZoneFraction r = c.eastWest ? WrapZoneEastWest(c.fraction, c.zone)
                                          : WrapZoneNorthSouth(c.fraction, c.zone);
        EXPECT_EQ(r.fraction, c.wantFraction) << std::hex << c.fraction << " zone " << c.zone;
        EXPECT_EQ(r.zone, c.wantZone) << std::hex << c.fraction << " zone " << c.zone;
    }
}

// ---- The fixture -------------------------------------------------------------------------------

static Strings s_calls;
// The answers the recording steps give back. A test sets them before a call to send ObjectSimulate
// down one branch, and Reset returns them to a step without warnings whose flight goes on.
static int s_warn, s_flightContinues, s_score;
static uint16_t s_scanCode;
static MOBJ *s_scanPartner;
// Run inside the recorded motion step, so a test can act at that very point of the object's step,
// after the scan and before the collision response.
static void (*s_motion)(MOBJ *);
// What the collision response saw in the step's scratch.
static uint16_t s_responseCode;
// Copied during the response call, since the scratch belongs to one step and the next one
// overwrites it.
static MOBJ *s_responsePartner;
static int s_crashKind;

static void Note(const char *what) { s_calls.emplace_back(what); }

// Designated initializers have to follow the order in which the struct declares its members, so
// this order says nothing of the order of the calls. A member added to the struct needs its
// recorder at the matching place.
static const SimStepOps kRecordingOps = {
    .ObjectPerformanceLoad = [](MOBJ *) { Note("performance"); },
    .PodDesignateAtSightLine = [](MOBJ *) { Note("poddesignate"); },
    .AiPilotStateStep = [](MOBJ *) { Note("pilot"); },
    .AiSpeedSchedule = [](MOBJ *) { Note("speedschedule"); },
    .ObjectPartsStep = [](MOBJ *) { Note("parts"); },
    .ModelPartsPose = [](MOBJ *) { Note("pose"); },
    .ThrottleStep = [](MOBJ *) { Note("throttle"); },
    .SpeedAndFuelStep = [](MOBJ *) { Note("speedfuel"); },
    .FuelStateCheck = [](MOBJ *) { Note("fuelcheck"); },
    .GroundProximityCheck = [](MOBJ *) { Note("proximity"); return s_warn; },
    .FlightStateCheck = [](MOBJ *) { Note("flightstate"); return s_flightContinues; },
    .VehicleSpeedLimit = [](MOBJ *) { Note("speedlimit"); },
    .ObjectAttitudeScore = [](MOBJ *) { Note("attitudescore"); return (int32_t)s_score; },
    .AttachedAttitudeFollow = [](MOBJ *) { Note("attitudefollow"); },
    .AttachedPlaceRigid = [](MOBJ *) { Note("placerigid"); },
    .DeckHeadingFollow = [](MOBJ *, MOBJ *) { Note("deckheading"); },
    .DeckPlace = [](MOBJ *) { Note("deckplace"); },
    .SpeedTermsStep = [](MOBJ *) { Note("speedterms"); },
    .GroundStep = [](MOBJ *) { Note("ground"); },
    .AircraftAutoConfigStep = [](MOBJ *) { Note("autoconfig"); },
    .VelocityStep = [](MOBJ *) { Note("velocity"); },
    .NetReportedPositionStep = [](MOBJ *) { Note("netposition"); },
    .NetPositionErrorCheck = [](MOBJ *) { Note("neterror"); },
    .AttachedPositionFromParent = [](MOBJ *) { Note("fromparent"); },
    .CollisionScanObject = [](MOBJ *, MOBJ **partner) {
        // The partner goes out through the pointer and the code through the return value. The step
        // checks both before the response sees them, which is why the tests compare the response's
        // copies and not these two.
        Note("scan");
        *partner = s_scanPartner;
        return s_scanCode;
    },
    .ObjectMotionStep = [](MOBJ *o) {
        Note("motion");
        if (s_motion) s_motion(o);
    },
    .CrashReport = [](MOBJ *, int kind) {
        Note("crash");
        s_crashKind = kind;
    },
    .ObjectCollisionResponse = [](MOBJ *) {
        Note("response");
        // Read from the scratch and not from s_scanCode: by now the step may have dropped the code
        // or replaced it with that of a ground strike.
        s_responseCode = ObjectStep.collisionCode;
        s_responsePartner = ObjectStep.collisionPartner;
    },
    .ObjectInstanceUpdate = [](MOBJ *) { Note("instance"); },
    .ObjectPartsDeployCheck = [](MOBJ *) { Note("deploy"); },
    .NetObjectCheckRef = [](MOBJ *) { Note("netreport"); },
    .NetObjectUpdate = [](MOBJ *) { Note("netstate"); },
    .ScreenIdSet = [](uint16_t id) { s_calls.push_back("screen " + std::to_string(id)); },
    .ToneCue01 = [] { Note("tone1"); },
    .VoiceCmpstal = [] { Note("voicecmpstal"); },
};

// Finds a call by its exact name wherever it fell in the step; where the order matters the tests
// compare with Only or with the whole list.
static bool Called(const char *what)
{
    for (const std::string &c : s_calls)
        if (c == what) return true;
    return false;
}

// Runs the object step with its neighbours replaced by recorders and the ground by the fake world.
// A test spawns an object, sets the switches and answers it needs, calls ObjectSimulate or a part
// of it, then compares the recorded calls and the object's fields. Reset gives every test the same
// globals, and can be called again between the rows of a table.
class ObjectStepTest : public ObjectTableFixture {
protected:
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        WorldFakeInstall({});
        ASSERT_EQ(SimStepOpsInstall(&kRecordingOps), 0);
        Reset();
    }
    void TearDown() override
    {
        SimStepOpsInstall(nullptr);
        WorldFakeRestore();
        Reset();
        // Reset leaves the flight running and the objects active, so both are switched off after
        // it; a later test of another fixture would otherwise start in a running flight.
        FlightBits = 0;
        MissionScriptGate = 0;
        ObjectTableFixture::TearDown();
    }
    static void Reset(void)
    {
        s_calls.clear();
        s_warn = s_score = s_crashKind = 0;
        // The flight check must answer yes for the speed step to follow, so a plain object takes
        // the normal path.
        s_flightContinues = 1;
        s_scanCode = 0;
        s_scanPartner = nullptr;
        s_motion = nullptr;
        // Neither a collision code nor 0 for none, so a response that never ran can be told from
        // one that saw no collision.
        s_responseCode = 0xFFFF;
        s_responsePartner = nullptr;
        FlightBits = FLIGHT_BIT_RUNNING;
        SimPaused = 0;
        FrameFactor16 = 65536;
        // Opens the gate that holds all but the player in place, since most of the tests move
        // other objects.
        MissionScriptGate = 1;
        SimSwitches = SimSwitchesDefaults;
        NetFlowFlags = NetFlowFlagsRec{};
        NetNode.frameStateChanged = 0;
        WorldStepCounter = 0;
        CarrierObject = nullptr;
        g_viewCore.viewedObject = nullptr;
        PodState = PodStateRec{0, 0, 0, {-1, 0, 0}, {0, 0}, nullptr, nullptr};
        KeyFlightRequests = KeyFlightRequestsRec{};
        EditorSlewMode = 0;
        CompressorStallLatch = 0;
        PlayerFlightStats = PlayerFlightStatsRec{};
        // High enough that the last clamp of the altitude stays out of the way of the other
        // ceilings.
        FlightAltitudeLimit = 0x7FFF0000;
        SimClock.simTimeMs = 0;
        SimClock.ticks60 = 0;
        ObjectStep = ObjectStepScratch{};
    }
    // An active object of the slot: category and type from the type word, flying level with
    // its nose along +z at 10,000 units above the ground, in zone (4, 3), its cells set.
    static MOBJ *Spawn(int slot, uint32_t type)
    {
        MOBJ *obj = Slot(slot);
        *obj = MOBJ{};
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->Flags1 = FLAGS1_FLYING;
        obj->type = type;
        obj->ownerRef = (uint16_t)slot;
        obj->target = TARGET_NONE;
        obj->altitude = 10000;
        obj->positionX = 0x10000000;
        obj->positionZ = 0x20000000;
        obj->zoneX = 4;
        obj->zoneZ = 3;
        // In 2.14 form 16384 is 1.0, so this is the matrix of pitch, heading and roll 0 and agrees
        // with the blank angles.
        obj->orientation[0] = obj->orientation[4] = obj->orientation[8] = 16384;
        // Gives the object its cells in advance. With zero cells the first update of the world
        // coordinates would see a change of cell and ask for the terrain once more, and the tests
        // that count the queries would be off.
        ObjectUpdateGridCells(obj);
        return obj;
    }
    // The player is the object in slot 0, so callers pass another slot here to get a
    // computer-flown object.
    static MOBJ *SpawnAi(int slot, uint32_t type)
    {
        MOBJ *obj = Spawn(slot, type);
        obj->Flags3 = FLAGS3_AI_FLOWN;
        obj->aiState = 1;
        return obj;
    }
    // The recorded calls that are among the words, in order.
    static Strings Only(std::initializer_list<const char *> words)
    {
        // The outer loop runs over the calls, so the result keeps their order and their repeats
        // whatever order the words are given in. A word listed twice would bring each of its calls
        // in twice.
        Strings out;
        for (const std::string &c : s_calls)
            for (const char *w : words)
                if (c == w) out.push_back(c);
        return out;
    }
};

// ---- World coordinates -------------------------------------------------------------------------

TEST_F(ObjectStepTest, WorldCoordinatesFollowThePositionAndTheTerrainOnlyOnACellChange)
{
    MOBJ *obj = Spawn(3, 0x203);
    // A cell is 0x400000 of the zone fraction, which makes 360 to a zone, and a world unit is 256
    // of it. For x = 0x00400000 in zone 1 the cell is 360 + 1 = 361 and the world coordinate
    // 0x5A0000 + 0x4000 = 0x5A4000. Altitudes round down, so -257 becomes -2 and not -1.
    const struct {
        uint32_t x, z;
        uint8_t zoneX, zoneZ;
        int32_t altitude;
        uint16_t cellX, cellZ;
        int32_t worldX, worldZ, worldAltitude;
    } cases[] = {
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0x00400000, 0x003FFFFF, 1, 2, 256, 361, 720, 0x5A4000, 0xB43FFF, 1},
        {0x59FFFFFF, 0x12345678, 15, 7, -257, 5759, 2520 + 72, 15 * 0x5A0000 + 0x59FFFF,
         7 * 0x5A0000 + 0x123456, -2},
        {0x5A000000, 0x5A000000, 3, 6, -1, 4 * 360, 7 * 360, 4 * 0x5A0000, 7 * 0x5A0000, -1},
    };
    for (const auto &c : cases) {
        obj->positionX = c.x;
        obj->positionZ = c.z;
        obj->zoneX = c.zoneX;
        obj->zoneZ = c.zoneZ;
        obj->altitude = c.altitude;
        ObjectUpdateWorldCoords(obj);
        EXPECT_EQ(obj->gridCellX, c.cellX) << std::hex << c.x;
        EXPECT_EQ(obj->gridCellZ, c.cellZ) << std::hex << c.z;
        EXPECT_EQ(obj->worldX, c.worldX) << std::hex << c.x;
        EXPECT_EQ(obj->worldZ, c.worldZ) << std::hex << c.z;
        EXPECT_EQ(obj->worldAltitude, c.worldAltitude) << c.altitude;
    }

    // Exactly 0x5A000000 is the same point as 0 in the next zone.
    MOBJ next = *obj;
    // The copy is the other way to write the last row's point: fraction 0 one zone further on.
    // Both forms must give the same cells and world coordinates, as the wrap leaves a full zone
    // width standing.
    next.positionX = 0;
    next.zoneX = 4;
    next.positionZ = 0;
    next.zoneZ = 7;
    ObjectUpdateWorldCoords(&next);
    EXPECT_EQ(next.gridCellX, obj->gridCellX);
    EXPECT_EQ(next.gridCellZ, obj->gridCellZ);
    EXPECT_EQ(next.worldX, obj->worldX);
    EXPECT_EQ(next.worldZ, obj->worldZ);

    // The terrain is asked again only when a cell changed, and only while the flight runs.
    const int asked = g_worldFakeLog.setOnTerrain;
    obj->positionX += 0x1000;  // inside the same cell
    ObjectUpdateWorldCoords_C(obj);
    EXPECT_EQ(g_worldFakeLog.setOnTerrain, asked);
    obj->positionX += 0x400000;  // the next cell
    ObjectUpdateWorldCoords_C(obj);
    EXPECT_EQ(g_worldFakeLog.setOnTerrain, asked + 1);
    FlightBits = 0;
    // This moves the object to another cell too, but with the flight stopped the terrain is not
    // asked.
    obj->positionZ -= 0x400000;
    ObjectUpdateWorldCoords(obj);
    EXPECT_EQ(g_worldFakeLog.setOnTerrain, asked + 1);

    // The grid-only entry leaves the world coordinates.
    const int32_t worldX = obj->worldX;
    obj->positionX = 0x00800000;
    obj->zoneX = 0;
    ObjectUpdateGridCells(obj);
    // 0x00800000 / 0x400000 = 2, in zone 0.
    EXPECT_EQ(obj->gridCellX, 2);
    EXPECT_EQ(obj->worldX, worldX);
}

// ---- Position integration ----------------------------------------------------------------------

// The step's scratch of a call for the object, as ObjectSimulate leaves it before the position.
static void ScratchFor(MOBJ *obj, int32_t dx, int32_t dz, bool terrain = true)
{
    // The delta holds horizontal steps in zone fractions. Its middle entry stays 0, as the tests
    // drive the altitude through velocity[1]. Passing false for the terrain is what brings in the
    // floor at altitude 0.
    ObjectStep = ObjectStepScratch{};
    ObjectStep.object = obj;
    ObjectStep.delta[0] = dx;
    ObjectStep.delta[2] = dz;
    ObjectStep.terrainFound = terrain;
}

// East to west, 5 - 10 = -5 lands at the zone width less 5 in zone 3. North to south, 0x59FFFFF0 +
// 0x20 passes the width 0x5A000000 by 0x10, so the fraction is 0x10 in zone 4. Position is
// unsigned and the step signed, so the sum has to be formed wider than 32 bits or the negative
// result would look like a huge step east.
TEST_F(ObjectStepTest, ASignedStepAcrossZeroLandsInTheNeighbouringZone)
{
    MOBJ *obj = Spawn(2, 0x203);
    obj->positionX = 5;
    obj->positionZ = 0x59FFFFF0;
    ScratchFor(obj, -10, 0x20);
    ObjectPositionStep(obj);
    EXPECT_EQ(obj->zoneX, 3);
    EXPECT_EQ(obj->positionX, (uint32_t)kZoneWidth - 5);
    EXPECT_EQ(obj->zoneZ, 4);
    EXPECT_EQ(obj->positionZ, 0x10u);
    EXPECT_EQ(obj->worldX, ZoneToWorld(kZoneWidth - 5, 3));
    EXPECT_EQ(obj->gridCellZ, 4 * 360);

    // Frozen horizontally, or not flying, the position stays.
    SimSwitches.horizontalFreeze = 1;
    ScratchFor(obj, 1000, 1000);
    ObjectPositionStep(obj);
    EXPECT_EQ(obj->positionX, (uint32_t)kZoneWidth - 5);
    SimSwitches.horizontalFreeze = 0;
    // An object without the flying flag keeps its place even with the freeze lifted.
    obj->Flags1 &= (uint8_t)~FLAGS1_FLYING;
    ObjectPositionStep(obj);
    EXPECT_EQ(obj->positionZ, 0x10u);
}

// The vertical control is 3 for up, 1 for down and 2 for rest, and moves 0x1600 = 5632 units a
// frame. In slew mode with a shift of 2 the rise is four times as large, 22528, and the 100 units
// of travel become 800.
TEST_F(ObjectStepTest, ThePlayersSlewControlsMoveItUpDownAndFasterInSlewMode)
{
    MOBJ *player = Spawn(0, 0x203);
    const struct {
        uint8_t vertical, shift, slewMode;
        int32_t wantAltitude, wantX;
    } cases[] = {
        {3, 0, 0, 10000 + 0x1600, 0x10000000 + 100},
        {1, 0, 0, 10000 - 0x1600, 0x10000000 + 100},
        {2, 0, 0, 10000, 0x10000000 + 100},
        {3, 2, 1, 10000 + 4 * 0x1600, 0x10000000 + 800},
    };
    for (const auto &c : cases) {
        // Altitude and position are set again for each row, so the moves do not add up.
        player->altitude = 10000;
        player->positionX = 0x10000000;
        KeyFlightRequests.verticalSlew = c.vertical;
        KeyFlightRequests.slewSpeedShift = c.shift;
        EditorSlewMode = c.slewMode;
        ScratchFor(player, 100, 0);
        ObjectPositionStep(player);
        EXPECT_EQ(player->altitude, c.wantAltitude) << (int)c.vertical << " " << (int)c.shift;
        EXPECT_EQ(player->positionX, (uint32_t)c.wantX) << (int)c.slewMode;
    }
    // Another object takes no slew; paused nothing rises.
    MOBJ *ai = SpawnAi(4, 0x203);
    KeyFlightRequests.verticalSlew = 3;
    // The climb request is still set, so what keeps this aircraft at 10000 is that it is not the
    // player.
    ScratchFor(ai, 0, 0);
    ObjectPositionStep(ai);
    EXPECT_EQ(ai->altitude, 10000);
    SimPaused = 1;
    ScratchFor(player, 0, 0);
    player->altitude = 10000;
    // 50 units a frame in 24.8, which would take the player to 10050 if the simulation were not
    // paused.
    player->velocity[1] = 256 * 50;
    ObjectPositionStep(player);
    EXPECT_EQ(player->altitude, 10000);
}

TEST_F(ObjectStepTest, CeilingDestroysAMissileHoldsAnAircraftAndNoTerrainFloorsAtZero)
{
    const int32_t climb = 0x1000 * 256;  // 0x1000 altitude units a frame at the nominal factor
    // One frame's climb takes 0xA83A00 to 0xA84A00, past the ceiling of 0xA83A68. A live missile
    // is destroyed there and keeps its height; one already exploding, and an aircraft, are set
    // back to the ceiling. Going down from 0x800, the object stops at 0 without terrain and
    // reaches -0x800 with it.
    const struct {
        uint32_t type;
        uint8_t flags1;
        int32_t altitude, velocity;
        bool terrain;
        int32_t wantAltitude;
        bool destroyed;
    } cases[] = {
        {0x001, FLAGS1_FLYING, 0xA83A00, climb, true, 0xA84A00, true},
        {0x001, FLAGS1_FLYING | FLAGS1_EXPLODING, 0xA83A00, climb, true, 0xA83A68, false},
        {0x203, FLAGS1_FLYING, 0xA83A00, climb, true, 0xA83A68, false},
        {0x900, 0, 0xA83A68, climb, true, 0xA83A68, false},
        {0x203, FLAGS1_FLYING, 0x800, -climb, false, 0, false},
        {0x203, FLAGS1_FLYING, 0x800, -climb, true, 0x800 - 0x1000, false},
    };
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(5, c.type);
        obj->Flags1 = c.flags1;
        obj->altitude = c.altitude;
        obj->velocity[1] = c.velocity;
        ScratchFor(obj, 0, 0, c.terrain);
        ObjectPositionStep(obj);
        EXPECT_EQ(obj->altitude, c.wantAltitude) << std::hex << c.type << " " << c.altitude;
        EXPECT_EQ((obj->Flags1 & FLAGS1_DESTROYED) != 0, c.destroyed) << std::hex << c.type;
    }

    // Sinking on the ground does not go down, unless the ground may be penetrated.
    MOBJ *obj = Spawn(5, 0x203);
    obj->Flags2 = FLAGS2_ON_GROUND;
    obj->velocity[1] = -climb;
    ScratchFor(obj, 0, 0);
    ObjectPositionStep(obj);
    EXPECT_EQ(obj->altitude, 10000);
    // With penetration allowed, the sink of 0x1000 = 4096 the ground had stopped goes through and
    // leaves 5904.
    SimSwitches.groundPenetration = 1;
    ObjectPositionStep(obj);
    EXPECT_EQ(obj->altitude, 10000 - 0x1000);

    // The flight's altitude limit is the last clamp.
    obj->velocity[1] = 0;
    // Below the 5904 left by the last step, so the limit pulls the aircraft down although it is
    // not climbing.
    FlightAltitudeLimit = 5000;
    ObjectPositionStep(obj);
    EXPECT_EQ(obj->altitude, 5000);
}

TEST_F(ObjectStepTest, AboveTheServiceCeilingThePlayerHearsTheStallOnceAndOthersLosePower)
{
    // Read from the current performance table and not written as a number, so the test follows
    // whatever ceiling the table holds.
    const int32_t ceiling = CurrentPerformance.p[PERF_SERVICE_CEILING];
    MOBJ *player = Spawn(0, 0x203);
    // Exactly at the ceiling already counts as above it; one unit lower, further down, does not.
    player->altitude = ceiling;
    player->throttleCommand = 100 * 256;
    ScratchFor(player, 0, 0);
    ObjectPositionStep(player);
    EXPECT_TRUE(player->Flags8 & FLAGS8_ABOVE_CEILING);
    EXPECT_EQ(Only({"tone1", "voicecmpstal", "screen 16480"}),
              (Strings{"tone1", "voicecmpstal", "screen 16480"}));  // 16480 = 0x4060
    s_calls.clear();
    // The aircraft is still above the ceiling, but the warning has been given, so the second step
    // is silent.
    ObjectPositionStep(player);
    EXPECT_TRUE(s_calls.empty());
    // The player gets the warning and keeps the throttle; the loss of power is for the other
    // aircraft.
    EXPECT_EQ(player->throttleCommand, 100 * 256);

    // Below the ceiling the flag and the latch clear, and the next climb warns again.
    player->altitude = ceiling - 1;
    ObjectPositionStep(player);
    EXPECT_FALSE(player->Flags8 & FLAGS8_ABOVE_CEILING);
    player->altitude = ceiling + 10;
    s_calls.clear();
    ObjectPositionStep(player);
    EXPECT_TRUE(Called("voicecmpstal"));
    // Without throttle no warning.
    player->altitude = ceiling - 1;
    // This step below the ceiling clears the mark of the last warning, so the silence that follows
    // is due to the closed throttle.
    ObjectPositionStep(player);
    player->altitude = ceiling;
    player->throttleCommand = 0;
    s_calls.clear();
    ObjectPositionStep(player);
    EXPECT_FALSE(Called("voicecmpstal"));

    MOBJ *ai = SpawnAi(9, 0x203);
    ai->altitude = ceiling;
    // Throttle and afterburner both start on, since above the ceiling both have to go off, without
    // any voice or tone.
    ai->throttleCommand = 110 * 256;
    ai->Flags2 = FLAGS2_AFTERBURNER;
    ScratchFor(ai, 0, 0);
    s_calls.clear();
    ObjectPositionStep(ai);
    EXPECT_EQ(ai->throttleCommand, 0);
    EXPECT_FALSE(ai->Flags2 & FLAGS2_AFTERBURNER);
    EXPECT_FALSE(Called("voicecmpstal"));
}

TEST_F(ObjectStepTest, TheMotionDeltaTurnsVelocityIntoZoneFractionsAtTheObjectsLatitude)
{
    // The eight zones north to south cover 180 degrees, 22.5 each. Half way into zone 6 that is
    // 6.5 * 22.5 - 90 = 56.25 degrees, far enough north for the east-west scale to matter.
    MOBJ *player = Spawn(0, 0x203);
    player->zoneZ = 6;  // 56.25 degrees north
    player->positionZ = 0x2D000000;
    player->velocity[0] = 1000 * 256;
    player->velocity[2] = -600 * 256;
    // Twice the nominal factor doubles the move: 1000 units a frame become 2000, and about 3600
    // after the stretch of 1.8 for the latitude. North to south nothing is stretched, so -600
    // becomes -1200.
    FrameFactor16 = 2 * 65536;  // a frame of 2/15 second
    ObjectSimulate(player);
    const uint32_t inverse = g_eastWestScale.inverse;
    EXPECT_GT(inverse, 65536u * 17 / 10);  // 1 / cos 56.25 is about 1.8
    EXPECT_EQ(ObjectStep.delta[0], (int32_t)((2000 * (int64_t)inverse + 32768) / 65536));
    EXPECT_EQ(ObjectStep.delta[2], -1200);
    EXPECT_EQ(player->positionX, 0x10000000u + (uint32_t)ObjectStep.delta[0]);
    EXPECT_EQ(player->positionZ, 0x2D000000u - 1200);
    EXPECT_EQ(ObjectStep.startX, 0x10000000u);
    // A remote object moves by its network velocity.
    MOBJ *remote = Spawn(7, 0x203);
    remote->Flags8 = FLAGS8_REMOTE;
    // The two velocities differ so that the result shows which was used: 40 * 2 = 80 comes from
    // the network one, while this one would give 1000.
    remote->velocity[2] = 500 * 256;
    remote->netVelocity[2] = 40 * 256;
    ObjectSimulate(remote);
    EXPECT_EQ(remote->positionZ, 0x20000000u + 80);
}

// ---- The dying step ----------------------------------------------------------------------------

TEST_F(ObjectStepTest, DyingObjectsAreRemovedOnceTheirExplosionEndsWhenRemovable)
{
    // Each row is an object whose explosion ends, with the answer to whether its slot is freed.
    // Small ones go, save the ground object resting on the ground; a large aircraft goes once it
    // is on the ground, falling or no longer flying, but stays while it still flies, as a large
    // ship does here.
    const struct {
        uint32_t type;
        uint8_t flags0, flags1, flags2;
        bool removed;
    } cases[] = {
        {0x001, 0, FLAGS1_FLYING, 0, true},
        {0x100, FLAGS0_LARGE, FLAGS1_FLYING, 0, true},
        {0x600, 0, FLAGS1_FLYING, 0, true},
        {0x700, 0, FLAGS1_FLYING, 0, true},
        {0x900, 0, 0, FLAGS2_ON_GROUND, false},
        {0x203, 0, FLAGS1_FLYING, 0, true},
        {0x203, FLAGS0_LARGE, FLAGS1_FLYING, 0, false},
        {0x203, FLAGS0_LARGE, FLAGS1_FLYING, FLAGS2_ON_GROUND, true},
        {0x203, FLAGS0_LARGE, FLAGS1_FLYING | FLAGS1_FALLING, 0, true},
        {0x203, FLAGS0_LARGE, 0, 0, true},
        {0x400, FLAGS0_LARGE, FLAGS1_FLYING, 0, false},
    };
    for (const auto &c : cases) {
        MOBJ *obj = Spawn(6, c.type);
        obj->Flags0 |= c.flags0;
        obj->Flags1 = c.flags1 | FLAGS1_EXPLODING | FLAGS1_DESTROYED | FLAGS1_AI_WEAPON_CHOSEN;
        obj->Flags2 = c.flags2;
        obj->Flags9 = FLAGS9_NET_COLLISION_PENDING;
        obj->timer = 4000;
        SimClock.simTimeMs = 3999;
        // One millisecond before the end nothing is removed. The step's answer says whether the
        // rest of the object's step is skipped, which while it explodes depends on its being on
        // the ground.
        EXPECT_EQ(ObjectDyingStep(obj), (c.flags2 & FLAGS2_ON_GROUND) != 0) << std::hex << c.type;
        EXPECT_TRUE(obj->Flags0 & FLAGS0_ACTIVE);
        EXPECT_TRUE(obj->Flags1 & FLAGS1_EXPLODING);
        EXPECT_FALSE(obj->Flags9 & FLAGS9_NET_COLLISION_PENDING);
        SimClock.simTimeMs = 4001;
        const bool stops = ObjectDyingStep(obj);
        EXPECT_EQ((obj->Flags0 & FLAGS0_ACTIVE) == 0, c.removed) << std::hex << c.type;
        // The slot is free now, so its other flags no longer mean anything and are not checked.
        if (c.removed) continue;
        EXPECT_FALSE(obj->Flags1 & (FLAGS1_EXPLODING | FLAGS1_DESTROYED)) << std::hex << c.type;
        // Kept: on the ground it stops; in the air it goes on without its weapon choice.
        EXPECT_EQ(stops, (c.flags2 & FLAGS2_ON_GROUND) != 0) << std::hex << c.type;
        if (!stops) {
            EXPECT_FALSE(obj->Flags1 & FLAGS1_AI_WEAPON_CHOSEN);
        }
    }
}

// The timer lies ahead of the clock, so the explosion is still going on. On the ground the dying
// step then ends the object's work at once, leaving the instance update alone.
TEST_F(ObjectStepTest, AStoppedDyingObjectSkipsToItsEndHooks)
{
    MOBJ *obj = SpawnAi(4, 0x900);
    obj->Flags1 |= FLAGS1_EXPLODING;
    obj->Flags2 = FLAGS2_ON_GROUND;
    obj->timer = 1000;
    ObjectSimulate(obj);
    EXPECT_EQ(s_calls, (Strings{"instance"}));
    // Attached, it still moves its parts and rides its parent.
    obj->Flags7 = FLAGS7_ATTACHED;
    s_calls.clear();
    ObjectSimulate(obj);
    EXPECT_EQ(Only({"parts", "pose", "speedfuel", "attitudefollow", "placerigid", "scan",
                    "motion", "response", "instance"}),
              (Strings{"parts", "pose", "speedfuel", "attitudefollow", "placerigid", "motion",
                       "response", "instance"}));  // exploding: no collision scan
}

// ---- The probes ahead --------------------------------------------------------------------------

TEST_F(ObjectStepTest, TheObstacleProbeRunsOnTheFramesItsHeightBandAllows)
{
    // The higher the object, the rarer the probe. With mask 7 it runs one frame in eight: slot 1
    // gives 4 + frame and is due at frame 4, slot 2 gives 8 + frame and is due at frame 0, which
    // spreads the rays over the frames. Mask 3 lets through frames 0 and 4, and mask 0 every
    // frame.
    const struct {
        int32_t height;     // height above ground / 65536
        uint32_t mask;
    } bands[] = {{3, 0}, {-20, 0}, {4, 1}, {7, 1}, {8, 3}, {15, 3}, {16, 7}, {400, 7}};
    for (const auto &b : bands) {
        for (int slot : {1, 2}) {
            for (uint32_t frame = 0; frame < 8; frame++) {
                MOBJ *obj = SpawnAi(slot, 0x203);
                // Must not be 0, since an object that has no distance yet probes on every frame
                // and would hide the masks.
                obj->obstacleDistance = 100;
                // Puts the object b.height * 65536 + 1000 above the ground. The extra 1000 keeps
                // it clear of the band's edge, also for the negative height.
                WorldFakeInstall({.groundHeight = 10000 - b.height * 65536 - 1000});
                WorldStepCounter = frame;
                ObjectSimulate(obj);
                const bool due = (b.mask & ((uint32_t)slot * 4 + frame)) == 0;
                EXPECT_EQ(g_worldFakeLog.rays.size(), due ? 2u : 0u)
                    << "height " << b.height << " slot " << slot << " frame " << frame;
            }
        }
    }
    // Without an obstacle distance it runs every frame.
    WorldFakeInstall({.groundHeight = -100 * 65536});
    MOBJ *obj = SpawnAi(1, 0x203);
    // At this height the mask is 7, and slot 1 at frame 1 gives 5, not a due frame; the rays are
    // cast because the distance is still 0.
    WorldStepCounter = 1;
    ObjectSimulate(obj);
    EXPECT_EQ(g_worldFakeLog.rays.size(), 2u);
    EXPECT_EQ(obj->obstacleDistance, 0x7FFF);  // both missed
}

// The rays go ahead and down to the right, then ahead and down to the left. The stored distance is
// in units of 16 and rounds down: the nearer hit at 3000 gives 187.
TEST_F(ObjectStepTest, TheProbesLookAheadAndBelowToEitherSideAndTheNearerHitWins)
{
    WorldFakeInstall({.rayDistances = {5000, 3000}});
    MOBJ *obj = SpawnAi(3, 0x203);
    obj->obstacleDistance = 0x7FFF;
    ObjectSimulate(obj);
    // Level, heading north: the nose and the two probes of the blend, right and left.
    ASSERT_EQ(g_worldFakeLog.rays.size(), 2u);
    EXPECT_EQ(g_worldFakeLog.rays[0], (std::vector<int32_t>{3165, -3165, 18113}));
    EXPECT_EQ(g_worldFakeLog.rays[1], (std::vector<int32_t>{-3165, -3165, 18113}));
    EXPECT_EQ(obj->obstacleDistance, 3000 / 16);
    EXPECT_TRUE(ObjectStep.obstacleHit);
    EXPECT_EQ(ObjectStep.obstaclePoint[2], 1);  // the second ray's hit point
    EXPECT_TRUE(ObjectStep.obstacleClosing);
    EXPECT_EQ(ObjectStep.obstaclePlane[1], -16384);  // the ground's 2.14 normal, into it

    // Not closing when the ground is no nearer than 16 times the last distance.
    WorldFakeInstall({.rayDistances = {3000, RAY_MISS_DISTANCE}});
    // 187 * 16 = 2992. A hit at 3000 is no nearer than that, so the ground is not closing in; the
    // hit at 2900 in the next step is.
    obj->obstacleDistance = 187;
    ObjectSimulate(obj);
    EXPECT_EQ(obj->obstacleDistance, 187);
    EXPECT_FALSE(ObjectStep.obstacleClosing);
    WorldFakeInstall({.rayDistances = {2900}});
    ObjectSimulate(obj);
    EXPECT_TRUE(ObjectStep.obstacleClosing);

    // A far hit is capped; the viewed object's probes leave their hit in the marker.
    WorldFakeInstall({.rayDistances = {0x7FFFFF0, RAY_MISS_DISTANCE}});
    g_viewCore.viewedObject = obj;
    ObjectSimulate(obj);
    EXPECT_EQ(obj->obstacleDistance, 0x7FFF);
    EXPECT_EQ(g_worldFakeLog.markerRays, 2);
    EXPECT_FALSE(ObstacleProbeMarker.Flags0 & 0x40);  // the last ray missed

    // A missile or a ship never probes.
    for (uint32_t type : {0x001u, 0x400u}) {
        WorldFakeInstall({});
        ObjectSimulate(Spawn(8, type));
        EXPECT_TRUE(g_worldFakeLog.rays.empty()) << std::hex << type;
    }
}

TEST_F(ObjectStepTest, TheDestinationLineIsMeasuredForAnObjectSteeringToItsTarget)
{
    // The two probes take the first two answers and miss, so the third belongs to the destination
    // line: 1600 / 16 = 100.
    WorldFakeInstall({.rayDistances = {RAY_MISS_DISTANCE, RAY_MISS_DISTANCE, 1600}});
    MOBJ *obj = SpawnAi(3, 0x203);
    obj->Flags0 |= FLAGS0_TERRAIN_LOOKAHEAD;
    obj->target = TargetOfSlot(0);
    // Spawn fills in the cells but not the world coordinates, and the destination below is laid
    // out relative to them.
    ObjectUpdateWorldCoords(obj);
    obj->destination[0] = obj->worldX + 500;
    obj->destination[1] = obj->worldAltitude - 40;
    obj->destination[2] = obj->worldZ - 7000;
    // An old value that the measurement has to overwrite.
    obj->destinationLineDistance = 12;
    ObjectSimulate(obj);
    ASSERT_EQ(g_worldFakeLog.rays.size(), 3u);
    EXPECT_EQ(g_worldFakeLog.rays[2], (std::vector<int32_t>{500, -40, -7000}));
    EXPECT_EQ(obj->destinationLineDistance, 100);
    // Without a target, or without steering to it, the line is clear.
    obj->target = TARGET_NONE;
    // Installing the fake world again empties its ray log, so the two rays counted next are the
    // probes of this step.
    WorldFakeInstall({});
    ObjectSimulate(obj);
    EXPECT_EQ(g_worldFakeLog.rays.size(), 2u);
    EXPECT_EQ(obj->destinationLineDistance, 0x7FFF);
}

// Mode 6 lasts for one step: the designation runs, the mode becomes 7 and a view is requested. The
// second step finds mode 7 and does not designate again.
TEST_F(ObjectStepTest, ThePodInModeSixDesignatesAlongTheSightLineAndHandsOver)
{
    MOBJ *player = Spawn(0, 0x203);
    TargetPodMode = 6;
    ObjectSimulate(player);
    EXPECT_TRUE(Called("poddesignate"));
    EXPECT_EQ(TargetPodMode, 7);
    EXPECT_EQ(PodState.viewRequest, 1);
    EXPECT_FALSE(Called("pilot"));  // the player's own pilot flies it
    // With the autopilot on, the player's aircraft goes through the same pilot and speed steps as
    // a computer-flown one.
    player->Flags2 |= FLAGS2_AUTOPILOT;
    s_calls.clear();
    ObjectSimulate(player);
    EXPECT_FALSE(Called("poddesignate"));
    EXPECT_EQ(Only({"pilot", "speedschedule"}), (Strings{"pilot", "speedschedule"}));
}

// ---- The order and the choice of the steps -----------------------------------------------------

TEST_F(ObjectStepTest, AnAiAircraftRunsItsStepsInOrder)
{
    MOBJ *obj = SpawnAi(5, 0x203);
    ObjectSimulate(obj);
    // The whole list is compared, so a step added, dropped or moved in ObjectSimulate fails here
    // first. Parts are posed before the speed and position steps, and the collision scan comes
    // after the move, so it looks at the new position.
    EXPECT_EQ(s_calls, (Strings{"performance", "pilot", "speedschedule", "parts", "pose",
                                "flightstate", "speedfuel", "speedterms", "autoconfig",
                                "velocity", "scan", "motion", "response", "instance",
                                "deploy"}));
    EXPECT_EQ(ObjectStep.object, obj);
    EXPECT_EQ(obj->previousAttitude[0], obj->pitch);
    EXPECT_EQ(obj->contactWord, 5);
    EXPECT_EQ(g_worldFakeLog.setOnTerrain, 1);
    EXPECT_EQ(obj->heightAboveGround, 10000);  // the fake ground is at 0

    // The player, on the ground with its hook caught, takes its warnings and the ground step.
    MOBJ *player = Spawn(0, 0x203);
    // On the ground the player's list has the ground step where the airborne aircraft has the
    // automatic configuration, and the fuel and ground warnings in place of the pilot steps.
    player->Flags2 = FLAGS2_ON_GROUND;
    player->Flags3 = FLAGS3_HOOK_ENGAGED;
    player->speed = 3;
    player->commandedSpeed = 40;
    // The commanded speed and the share from the pitch add up: 40 - 2 = 38, whatever the old speed
    // was.
    player->speedFromPitch = -2;
    s_calls.clear();
    ObjectSimulate(player);
    EXPECT_EQ(s_calls, (Strings{"parts", "pose", "fuelcheck", "proximity", "flightstate",
                                "speedfuel", "speedterms", "ground", "velocity", "scan",
                                "motion", "response", "instance", "deploy"}));
    EXPECT_EQ(player->speed, 38);
    EXPECT_EQ(player->contactWord, 3);
    // At rest on the ground a negative contact word becomes 0, a positive one stays.
    player->commandedSpeed = player->speedFromPitch = 0;
    player->contactWord = -4;
    ObjectSimulate(player);
    EXPECT_EQ(player->contactWord, 0);
    player->contactWord = 5;
    ObjectSimulate(player);
    EXPECT_EQ(player->contactWord, 5);
}

TEST_F(ObjectStepTest, TheSpeedStepIsChosenByOwnerRideAndWarnings)
{
    // One bit for each condition, so that a row can combine them: remote, attached, flight
    // stopped, player, ground warning given, and flight check answering no.
    enum { REMOTE = 1, ATTACHED = 2, STOPPED = 4, PLAYER = 8, WARNED = 16, HOLD = 32 };
    const struct {
        uint32_t type;
        int setup;
        Strings want;
    } cases[] = {
        {0x203, REMOTE, {"throttle"}},
        {0x203, REMOTE | ATTACHED, {"speedfuel"}},
        {0x203, ATTACHED, {"speedfuel"}},
        {0x203, 0, {"flightstate", "speedfuel"}},
        {0x203, HOLD, {"flightstate"}},
        {0x400, HOLD, {"flightstate", "speedlimit"}},
        {0x001, HOLD, {"flightstate", "attitudescore"}},
        {0x400, STOPPED, {"speedlimit"}},
        {0x203, PLAYER, {"fuelcheck", "proximity", "flightstate", "speedfuel"}},
        {0x203, PLAYER | WARNED, {"fuelcheck", "proximity"}},
    };
    for (const auto &c : cases) {
        // The row with the flight stopped clears the running bit, and the answers below are set
        // row by row, so every row starts from the defaults.
        Reset();
        MOBJ *obj = c.setup & PLAYER ? Spawn(0, c.type) : SpawnAi(6, c.type);
        if (c.setup & REMOTE) obj->Flags8 |= FLAGS8_REMOTE;
        if (c.setup & ATTACHED) obj->Flags7 |= FLAGS7_ATTACHED;
        if (c.setup & STOPPED) FlightBits = 0;
        s_warn = (c.setup & WARNED) != 0;
        s_flightContinues = !(c.setup & HOLD);
        s_score = 5120;
        obj->commandedSpeed = 300;
        ObjectSimulate(obj);
        EXPECT_EQ(Only({"throttle", "speedfuel", "fuelcheck", "proximity", "flightstate",
                        "speedlimit", "attitudescore"}),
                  c.want)
            << std::hex << c.type << " setup " << c.setup;
        // The attitude score slows a missile that the check holds: a score of 5120 takes 10 off
        // the commanded 300.
        if (c.type == 0x001 && (c.setup & HOLD)) {
            EXPECT_EQ(obj->commandedSpeed, 290);
        }
    }
}

// An attached object takes its attitude and place from its parent and skips the speed terms and
// the velocity step. The held flag alone does not free it; for the player the release key does.
TEST_F(ObjectStepTest, AttachedObjectsRideTheirParentUnlessThePlayerLetsGo)
{
    MOBJ *obj = SpawnAi(4, 0x203);
    obj->Flags7 = FLAGS7_ATTACHED;
    obj->Flags5 = FLAGS5_HELD;
    ObjectSimulate(obj);
    EXPECT_EQ(s_calls, (Strings{"performance", "parts", "pose", "speedfuel", "attitudefollow",
                                "placerigid", "scan", "motion", "response", "instance",
                                "deploy"}));
    EXPECT_TRUE(obj->Flags7 & FLAGS7_ATTACHED);

    MOBJ *player = Spawn(0, 0x203);
    // Riding a deck uses the deck's heading and place steps instead of the rigid ones. They still
    // run in the step of the release, and the speed terms and velocity follow in the same step
    // because the aircraft is free by then.
    player->Flags7 = FLAGS7_ATTACHED | FLAGS7_DECK_RIDING;
    player->Flags5 = FLAGS5_HELD;
    KeyFlightRequests.releaseHeld = 1;
    s_calls.clear();
    ObjectSimulate(player);
    EXPECT_FALSE(player->Flags7 & FLAGS7_ATTACHED);
    EXPECT_FALSE(player->Flags5 & FLAGS5_HELD);
    EXPECT_EQ(Only({"attitudefollow", "deckheading", "deckplace", "speedterms", "velocity"}),
              (Strings{"deckheading", "deckplace", "speedterms", "velocity"}));
}

TEST_F(ObjectStepTest, FallingNotFlyingAndBallisticObjectsTakeTheirOwnWays)
{
    // Falling: the speed is the commanded speed, no speed terms.
    MOBJ *obj = SpawnAi(4, 0x203);
    obj->Flags1 |= FLAGS1_FALLING;
    obj->commandedSpeed = 777;
    // A value the step would replace with the current pitch if it took the normal way; it has to
    // survive while the object falls.
    obj->previousAttitude[0] = 99;
    ObjectSimulate(obj);
    EXPECT_EQ(obj->speed, 777);
    EXPECT_EQ(obj->previousAttitude[0], 99);
    EXPECT_FALSE(Called("speedterms"));
    EXPECT_TRUE(Called("velocity"));

    // Neither flying nor just launched: straight to the end hooks.
    obj = SpawnAi(5, 0x203);
    // With no flags at all the object is neither flying nor placed, so the move and the scan are
    // passed over.
    obj->Flags1 = 0;
    s_calls.clear();
    ObjectSimulate(obj);
    EXPECT_EQ(Only({"speedterms", "velocity", "scan", "instance"}), (Strings{"instance"}));

    // A bomb takes its delta from its velocity; a falling shell stops after the position.
    obj = Spawn(6, 0x600);
    // The placed flag is used up by the first step. The bomb's own velocity moves it 100 units
    // without the velocity step being asked.
    obj->Flags1 |= FLAGS1_PLACED;
    obj->velocity[2] = 256 * 100;
    s_calls.clear();
    ObjectSimulate(obj);
    EXPECT_FALSE(Called("velocity"));
    EXPECT_FALSE(obj->Flags1 & FLAGS1_PLACED);
    EXPECT_EQ(obj->positionZ, 0x20000000u + 100);
    // A falling object of this type ends its step after the position: no scan follows, but the
    // instance update still does.
    obj = Spawn(7, 0x501);
    obj->Flags1 |= FLAGS1_FALLING;
    s_calls.clear();
    ObjectSimulate(obj);
    EXPECT_EQ(Only({"velocity", "scan", "instance"}), (Strings{"instance"}));
    // The pilot types 0xA00 and 0xA04 are ballistic, 0xA01 is not.
    for (uint32_t type : {0xA00u, 0xA04u, 0xA01u}) {
        obj = Spawn(8, type);
        s_calls.clear();
        ObjectSimulate(obj);
        EXPECT_EQ(Called("velocity"), type == 0xA01u) << std::hex << type;
    }
}

// ---- Not running, paused, and the objects-active gate ------------------------------------------

TEST_F(ObjectStepTest, BeforeTheFlightRunsAndWhilePausedLittleHappens)
{
    // Until the flight runs, a remote copy gets nothing at all, not even the terrain query that a
    // local object gets below.
    MOBJ *remote = SpawnAi(2, 0x203);
    remote->Flags8 = FLAGS8_REMOTE;
    FlightBits = 0;
    ObjectSimulate(remote);
    EXPECT_TRUE(s_calls.empty());
    EXPECT_EQ(g_worldFakeLog.setOnTerrain, 0);

    // A local object is placed on the terrain and posed, but its parts, pilot, velocity and
    // position wait for the flight.
    MOBJ *obj = SpawnAi(3, 0x203);
    // A velocity that would move the object 1000 units, so the unchanged position shows that the
    // move was held back.
    obj->velocity[2] = 256 * 1000;
    ObjectSimulate(obj);
    EXPECT_EQ(g_worldFakeLog.setOnTerrain, 1);
    EXPECT_EQ(obj->positionZ, 0x20000000u);
    EXPECT_FALSE(Called("parts"));
    EXPECT_TRUE(Called("pose"));
    EXPECT_FALSE(Called("pilot"));
    EXPECT_FALSE(Called("velocity"));

    // Category 8 never steps.
    FlightBits = FLIGHT_BIT_RUNNING;
    s_calls.clear();
    // The type's second byte is 8, the category left out of this step; the terrain count stays at
    // 1.
    ObjectSimulate(Spawn(4, 0x800));
    EXPECT_TRUE(s_calls.empty());
    EXPECT_EQ(g_worldFakeLog.setOnTerrain, 1);

    // Paused: the terrain query, then nothing.
    SimPaused = 1;
    ObjectSimulate(obj);
    // The log was not emptied, so 2 is the one query made earlier and the one made while paused.
    EXPECT_EQ(g_worldFakeLog.setOnTerrain, 2);
    EXPECT_EQ(ObjectStep.object, obj);
    EXPECT_TRUE(s_calls.empty());
    EXPECT_EQ(obj->positionZ, 0x20000000u);
}

// With the gate closed the player moves 50 units while the other aircraft stands still, has its
// velocity set to 0 and keeps its placed flag, so that its first real step can still see that it
// was just placed.
TEST_F(ObjectStepTest, UntilTheStartZoomEndsOnlyThePlayerMoves)
{
    MissionScriptGate = 0;
    MOBJ *player = Spawn(0, 0x203);
    MOBJ *ai = SpawnAi(3, 0x203);
    for (MOBJ *o : {player, ai}) o->velocity[2] = 256 * 50;
    ai->Flags1 |= FLAGS1_PLACED;
    ObjectSimulate(player);
    ObjectSimulate(ai);
    EXPECT_EQ(player->positionZ, 0x20000000u + 50);
    EXPECT_EQ(ai->positionZ, 0x20000000u);
    EXPECT_EQ(ai->velocity[2], 0);
    EXPECT_EQ(ObjectStep.delta[2], 0);
    EXPECT_TRUE(ai->Flags1 & FLAGS1_PLACED);
    EXPECT_FALSE(Called("instance"));
    // Once the objects are active the placed flag goes at the first step.
    MissionScriptGate = 1;
    // Given again because the step behind the closed gate has wiped it.
    ai->velocity[2] = 256 * 50;
    ObjectSimulate(ai);
    EXPECT_FALSE(ai->Flags1 & FLAGS1_PLACED);
    EXPECT_EQ(ai->positionZ, 0x20000000u + 50);
}

// ---- The hull strike and the collision scan ----------------------------------------------------

// The smallest forward velocity (nose along +z) whose airspeed is this one: |v| by the
// approximate length, times the cosine of the angle between the unit velocity and the nose.
static int32_t VelocityForAirspeed(int32_t airspeed)
{
    // The nose along +z in 2.14, the attitude that Spawn gives.
    const int16_t nose[3] = {0, 0, 16384};
    auto airspeedOf = [&](int32_t v) {
        // Shrinks the velocity to a unit vector in 2.14, so the angle depends on the direction
        // alone. The length is taken from the full velocity below.
        const Vec3i d = VectorScaleToLength(0, 0, v, 0x4000);
        const int16_t u[3] = {(int16_t)d.x, (int16_t)d.y, (int16_t)d.z};
        const int64_t cosine = SinCosFixed(VecAngleBetweenFixed(u, nose)).cosine;
        // With a cosine of 16384 for no angle, dividing by 1 << 24 makes one unit of airspeed 1024
        // of velocity. The product is 64-bit since it passes 32 bits at these speeds.
        return (int64_t)ApproxDistance3D(0, 0, v) * cosine / (int64_t{1} << 24);
    };
    // A halving search that keeps the answer between low and high. The upper end allows 2048 of
    // velocity for each unit of airspeed, twice what a straight flight needs, so the wanted speed
    // lies below it.
    int32_t low = 0, high = airspeed * 2048;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (airspeedOf(mid) >= airspeed) high = mid;
        else low = mid + 1;
    }
    return low;
}

// On land the limit is 220. On water it is 825 as long as the pitch is within 400 of level, and
// 220 beyond that. Angles wrap at 28800, so 28400 is 400 below level and still inside, while 28399
// and 401 are outside.
TEST_F(ObjectStepTest, AHullStrikeCrashesFromItsLimitWhichWaterAndALevelAttitudeRaise)
{
    // The recorded motion step moves nothing, so the ground contact, the part under test, is
    // called from its place in the step.
    s_motion = [](MOBJ *o) { ObjectStepGroundContact(o); };
    // Water begins exactly at the object's own world coordinate, which puts the object over it; on
    // land the border is moved out of reach.
    const int32_t waterX = ZoneToWorld(0x10000000, 4);
    const struct {
        bool water;
        int16_t pitch;
        int32_t airspeed;
        int32_t heightAbove;  // of the object over the ground: 150 gear down, 50 the hull in
        bool crash;
    } cases[] = {
        {true, 0, 824, 50, false},   {true, 0, 825, 50, true},     {true, 400, 824, 50, false},
        {true, 28400, 825, 50, true}, {true, 401, 220, 50, true},  {true, 28399, 219, 50, false},
        {false, 0, 219, 50, false},  {false, 0, 220, 50, true},    {false, 0, 5000, 150, false},
    };
    for (const auto &c : cases) {
        WorldFakeInstall({.groundHeight = 3000, .waterFromWorldX = c.water ? waterX : INT32_MAX});
        MOBJ *obj = SpawnAi(5, 0x203);
        // A handle of 0 would mean no model, and the contact test needs one to have a hull to
        // strike.
        obj->modelHandle = 1;
        obj->altitude = 3000 + c.heightAbove;
        obj->pitch = c.pitch;
        obj->velocity[2] = VelocityForAirspeed(c.airspeed);
        // Kind 0 is the expected report, so the value before it must be another one.
        s_crashKind = -1;
        s_calls.clear();
        ObjectSimulate(obj);
        // The search finds the first velocity at or above the wanted airspeed. A limit is tested
        // one unit to each side, so the step must arrive at exactly that number.
        ASSERT_EQ(obj->airspeed, c.airspeed);
        EXPECT_EQ((obj->Flags4 & FLAGS4_OVER_WATER) != 0, c.water);
        EXPECT_EQ(Called("crash"), c.crash) << c.water << " " << c.pitch << " " << c.airspeed;
        // The strike leaves 0x10 as the collision code for the response, although the scan itself
        // reported nothing.
        EXPECT_EQ(s_responseCode, c.crash ? 0x10 : 0);
        if (c.crash) {
            EXPECT_EQ(s_crashKind, 0);
        }
    }
    // A remote copy never strikes.
    WorldFakeInstall({.groundHeight = 3000});
    MOBJ *obj = SpawnAi(5, 0x203);
    obj->Flags8 = FLAGS8_REMOTE;
    obj->modelHandle = 1;
    obj->altitude = 3050;
    // A remote copy moves by its network velocity, so both are set; 900 is above the limits of
    // land and water alike.
    obj->netVelocity[2] = obj->velocity[2] = VelocityForAirspeed(900);
    s_calls.clear();
    ObjectSimulate(obj);
    EXPECT_FALSE(Called("crash"));
}

TEST_F(ObjectStepTest, TheScanIsSkippedForRetiredAndExplodingObjectsAndItsFaultsCountAsNone)
{
    MOBJ *obj = SpawnAi(5, 0x203);
    MOBJ *other = SpawnAi(6, 0x203);
    // The counter runs on for the whole program, so the test compares against its value at the
    // start.
    const uint32_t traps = DebugInternalErrors();
    // A bad code and a bad partner are dropped separately: 0xC1 turns into 0 while the partner
    // stays, and a partner in a free slot turns into null while the code 0x40 stays. Each adds one
    // to the count of internal errors.
    const struct {
        uint16_t code;
        MOBJ *partner;
        uint16_t wantCode;
        bool wantPartner;
        uint32_t faults;
    } cases[] = {
        {0x40, nullptr, 0x40, true, 0},
        {0xC0, nullptr, 0xC0, true, 0},
        {0xC1, nullptr, 0, true, 1},
        {0x40, nullptr, 0x40, false, 1},  // the partner slot is free
    };
    uint32_t faults = 0;
    for (const auto &c : cases) {
        other->Flags0 = c.wantPartner ? FLAGS0_ACTIVE : 0;
        s_scanCode = c.code;
        s_scanPartner = other;
        ObjectSimulate(obj);
        faults += c.faults;
        EXPECT_EQ(s_responseCode, c.wantCode) << std::hex << c.code;
        EXPECT_EQ(s_responsePartner, c.wantPartner ? other : nullptr) << std::hex << c.code;
        EXPECT_EQ(DebugInternalErrors(), traps + faults) << std::hex << c.code;
    }
    // A partner outside the table is dropped the same way.
    MOBJ stray{};
    // Active like a proper partner, so the one thing wrong with it is that it does not live in the
    // object table.
    stray.Flags0 = FLAGS0_ACTIVE;
    s_scanPartner = &stray;
    s_scanCode = 0x40;
    ObjectSimulate(obj);
    EXPECT_EQ(s_responsePartner, nullptr);
    EXPECT_EQ(DebugInternalErrors(), traps + faults + 1);

    for (uint8_t flags9 : {uint8_t(FLAGS9_RETIRED), uint8_t(0)}) {
        obj->Flags9 = flags9;
        obj->Flags1 = flags9 ? FLAGS1_FLYING : FLAGS1_FLYING | FLAGS1_EXPLODING;
        // Far ahead of the clock, so the explosion does not end and the object is not removed
        // during the step.
        obj->timer = 1000000;
        s_calls.clear();
        ObjectSimulate(obj);
        EXPECT_FALSE(Called("scan"));
        // The scan would still answer 0x40, so a code of 0 shows that it was passed over and that
        // nothing is left from the step before.
        EXPECT_EQ(s_responseCode, 0);
    }
}

// ---- The network reports -----------------------------------------------------------------------

TEST_F(ObjectStepTest, ANetworkOwnedObjectReportsEvery43TicksOrAtOnceWhenAsked)
{
    MOBJ *obj = SpawnAi(5, 0x203);
    obj->Flags8 = FLAGS8_REPORTED_HERE;
    SimClock.ticks60 = 1000;
    // At tick 1000 a report sent 42 ticks ago is recent enough and one sent 43 ago is due. The two
    // flags ask at once, each for its own message. The last two rows have everything due and yet
    // send nothing, because the frame state has changed or the object is retired.
    const struct {
        int32_t lastSend;
        uint8_t flags9;
        uint8_t frameStateChanged;
        bool report, state;
    } cases[] = {
        {1000 - 42, 0, 0, false, false},
        {1000 - 43, 0, 0, true, false},
        {1000, FLAGS9_FIRED_ON_COMMAND, 0, true, false},
        {1000, FLAGS9_STATE_CHANGED, 0, false, true},
        {0, FLAGS9_FIRED_ON_COMMAND | FLAGS9_STATE_CHANGED, 1, false, false},
        {0, FLAGS9_RETIRED | FLAGS9_FIRED_ON_COMMAND | FLAGS9_STATE_CHANGED, 0, false, false},
    };
    for (const auto &c : cases) {
        obj->lastSendTick = c.lastSend;
        obj->Flags9 = c.flags9;
        obj->Flags5 = 0;
        // Set again for every row, since one row blocks the reports with it and the row after
        // needs them open.
        NetNode.frameStateChanged = c.frameStateChanged;
        s_calls.clear();
        ObjectSimulate(obj);
        EXPECT_EQ(Called("netreport"), c.report) << c.lastSend << " " << (int)c.flags9;
        EXPECT_EQ(Called("netstate"), c.state) << c.lastSend << " " << (int)c.flags9;
        if (c.report) {
            // The request is used up by the report; left standing it would send one every frame.
            EXPECT_FALSE(obj->Flags9 & FLAGS9_FIRED_ON_COMMAND);
        }
        if (c.state) {
            EXPECT_FALSE(obj->Flags9 & FLAGS9_STATE_CHANGED);
        }
    }
    // The reported position moves with the object and is checked after the move.
    EXPECT_EQ(Only({"netposition", "neterror"}), (Strings{"netposition", "neterror"}));
    // A copy of another machine's object reports nothing.
    obj->Flags8 = FLAGS8_REMOTE;
    // Asks for a report at once, so that the silence comes from the object being a copy and not
    // from the 43 ticks.
    obj->Flags9 = FLAGS9_FIRED_ON_COMMAND;
    s_calls.clear();
    ObjectSimulate(obj);
    EXPECT_FALSE(Called("netreport"));
}

// ---- The player's statistics -------------------------------------------------------------------

TEST_F(ObjectStepTest, ThePlayersFuelUsedAndLargestAltitudeAndAirspeedAreKept)
{
    // The record holds the fuel at the start in whole units, the object in 1/256 of a unit. 12000
    // less 11000 gives 1000 used, and 1500 once the object is down to 10500.
    MissionRecord(0)->varFuel = 12000;
    MOBJ *player = Spawn(0, 0x203);
    player->fuel = 11000 * 256;
    player->airspeed = 1500;
    ObjectSimulate(player);
    EXPECT_EQ(PlayerFlightStats.fuelUsed, 1000);
    EXPECT_EQ(PlayerFlightStats.maxAltitude, 10000);
    EXPECT_EQ(PlayerFlightStats.maxAirspeed, 1500);
    // Height and speed both drop, so the second step shows that the largest values are kept while
    // the fuel used goes on rising.
    player->altitude = 9000;
    player->airspeed = 1200;
    player->fuel = 10500 * 256;
    ObjectSimulate(player);
    EXPECT_EQ(PlayerFlightStats.fuelUsed, 1500);
    EXPECT_EQ(PlayerFlightStats.maxAltitude, 10000);
    EXPECT_EQ(PlayerFlightStats.maxAirspeed, 1500);
    EXPECT_EQ(RunResultWord(RES_LARGEST_380), 10000) << "the run-result file's largest altitude";
    EXPECT_EQ(RunResultWord(RES_LARGEST_384), 1500);
}
