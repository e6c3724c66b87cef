// Object step services: riding on a parent, the network position error, the player's warnings,
// the speed limit, the distance-scaled volume, the nose flags, the angle decay and the
// AI-damaged mark; the frame-time scaling and the two-rate approach toward 0. The warnings'
// voice and screen cues are replaced by a recorder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cockpit/statusline.h"
#include "core/approx.h"
#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "mission/mission.h"
#include "render/rays.h"
#include "sim/camerapoint.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/simswitches.h"
#include "sim/stepsvc.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/world_fake.h"

static std::vector<std::string> s_cues;
static std::vector<int32_t> s_ranges;
static MissionNearest s_nearest{};

static const SimServiceOps RecordingServiceOps = {
    .VoicePullup = [] { s_cues.emplace_back("pullup"); },
    .VoiceEject = [] { s_cues.emplace_back("eject"); },
    .ScreenIdSet = [](uint16_t id) { s_cues.emplace_back("screen" + std::to_string(id)); },
    .MissionObjectNearest =
        [](int32_t x, int32_t z, int32_t range) {
            s_ranges.push_back(range);
            return s_nearest.record ? s_nearest : MissionNearest{nullptr, x, 0, z};
        },
    .ToneCue11 = [] { s_cues.emplace_back("found"); },
    .ToneCue12 = [] { s_cues.emplace_back("ground"); },
};

TEST(StepServicesTest, FrameTimeScaleAndTheTwoRateApproach)
{
    const int32_t saved = FrameFactor16;
    FrameFactor16 = 65536;
    EXPECT_EQ(FrameTimeScale(1000), 1000);
    EXPECT_EQ(ApproachWithTwoRates(2000, 1935, 17, 48), 2000 + (-2000 * 48 >> 8));  // from it up
    EXPECT_EQ(ApproachWithTwoRates(1934, 1935, 17, 48), 1934 + (-1934 * 17 >> 8));  // below it
    EXPECT_EQ(ApproachWithTwoRates(-300, 0, 8, 3), -300 + (300 * 8 >> 8));  // negative words rise
    EXPECT_EQ(ApproachWithTwoRates(1, 0, 3, 3), 0);
    FrameFactor16 = 32768;  // half a nominal frame
    EXPECT_EQ(FrameTimeScale(1000), 500);
    EXPECT_EQ(FrameTimeScale(-1000), -500);
    EXPECT_EQ(ApproachWithTwoRates(2000, 0, 48, 48), 2000 + (-2000 * 24 >> 8));
    FrameFactor16 = saved;
}

class StepServicesFixture : public ObjectTableFixture {
protected:
    int32_t savedFactor = 0;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        savedFactor = FrameFactor16;
        FrameFactor16 = 65536;
        SimSwitches = SimSwitchesDefaults;
        FlightBits = FLIGHT_BIT_RUNNING;
        WorldStepCounter = 0;
        SimClock.simSeconds = 100;
        PlayerWarningTimes = {};
        CockpitWarningBits[0] = CockpitWarningBits[1] = 0;
        FuelStatusByte = 0;
        StatusLine = {};
        ObjectStep = {};
        g_viewCore = {};
        s_cues.clear();
        s_ranges.clear();
        s_nearest = {};
        TargetPodMode = 0;
        ASSERT_EQ(SimServiceOpsInstall(&RecordingServiceOps), 0);
    }
    void TearDown() override
    {
        SimServiceOpsInstall(nullptr);
        FrameFactor16 = savedFactor;
        SimSwitches = SimSwitchesDefaults;
        FlightBits = 0;
        g_viewCore = {};
        ObjectTableFixture::TearDown();
    }
    static MOBJ *Spawn(int slot, int16_t pitch = 0, int16_t heading = 0, int16_t roll = 0)
    {
        MOBJ *obj = Slot(slot);
        *obj = MOBJ{};
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->Flags1 = FLAGS1_FLYING;
        obj->type = 0x203;
        obj->positionX = 0x20000000;
        obj->positionZ = 0x30000000;
        obj->zoneX = 3;
        obj->zoneZ = 2;
        obj->altitude = 0x100000;
        obj->pitch = pitch;
        obj->heading = heading;
        obj->roll = roll;
        ObjectSetOrientation(obj, pitch, heading, roll);
        ObjectUpdateWorldCoords(obj);
        return obj;
    }
    static void Turn(MOBJ *obj, int dp, int dh, int dr)
    {
        obj->previousAttitude[0] = obj->pitch;
        obj->previousAttitude[1] = obj->heading;
        obj->previousAttitude[2] = obj->roll;
        obj->pitch = (int16_t)((obj->pitch + dp + 28800) % 28800);
        obj->heading = (int16_t)((obj->heading + dh + 28800) % 28800);
        obj->roll = (int16_t)((obj->roll + dr + 28800) % 28800);
        ObjectSetOrientation(obj, obj->pitch, obj->heading, obj->roll);
    }
};

TEST_F(StepServicesFixture, AttachedObjectTurnsWithItsParentInTheSameFrame)
{
    MOBJ *carrier = Spawn(1, 0, 28500, 0);
    MOBJ *rider = Spawn(5, 100, 28600, 50);
    rider->positionX += 40000;
    rider->altitude += 3000;
    rider->positionZ -= 25000;
    const uint32_t x0 = rider->positionX, z0 = rider->positionZ;
    const int32_t alt0 = rider->altitude;
    DeckAttach(rider, carrier);
    ASSERT_NE(rider->Flags7 & FLAGS7_ATTACHED, 0);
    EXPECT_EQ(rider->parentSlot, 1);
    AttachedPlaceRigid(rider);  // the offset gives the same place back
    EXPECT_NEAR((double)rider->positionX, (double)x0, 4);
    EXPECT_NEAR((double)rider->positionZ, (double)z0, 4);
    EXPECT_NEAR(rider->altitude, alt0, 4);

    // The carrier turns 900 through north (the change is wrapped), pitches and rolls.
    Turn(carrier, 30, 900, -40);
    AttachedAttitudeFollow(rider);
    EXPECT_EQ(rider->heading, (28600 + 900) % 28800);
    EXPECT_EQ(rider->pitch, 130);
    EXPECT_EQ(rider->roll, 10);

    // A deck rider with the deck-level switch follows the heading alone; without it, all three.
    rider->Flags7 |= FLAGS7_DECK_RIDING;
    Turn(carrier, 30, 900, -40);
    AttachedAttitudeFollow(rider);
    EXPECT_EQ(rider->heading, 1600);
    EXPECT_EQ(rider->pitch, 130);
    EXPECT_EQ(rider->roll, 10);
    SimSwitches.deckLevel = 0;
    Turn(carrier, 30, -900, -40);
    AttachedAttitudeFollow(rider);
    EXPECT_EQ(rider->heading, 700);
    EXPECT_EQ(rider->pitch, 160);
    EXPECT_EQ(rider->roll, 28770);
    // DeckHeadingFollow takes the heading only and keeps the rider's altitude in DeckPlace.
    Turn(carrier, 30, 300, 10);
    DeckHeadingFollow(rider, carrier);
    EXPECT_EQ(rider->heading, 1000);
    EXPECT_EQ(rider->pitch, 160);
    rider->altitude = 12345;
    DeckPlace(rider);
    EXPECT_EQ(rider->altitude, 12345);
}

TEST_F(StepServicesFixture, ARiderWhoseParentIsGoneIsDetachedBeforeAnythingIsRead)
{
    MOBJ *carrier = Spawn(1);
    MOBJ *rider = Spawn(5);
    DeckAttach(rider, carrier);
    const uint32_t x = rider->positionX;
    carrier->Flags0 = 0;  // the slot was freed
    const uint32_t errors = DebugErrorCount();
    AttachedPlaceRigid(rider);
    EXPECT_EQ(rider->Flags7 & (FLAGS7_ATTACHED | FLAGS7_DECK_RIDING), 0);
    EXPECT_EQ(rider->positionX, x);
    EXPECT_GT(DebugErrorCount(), errors);
    rider->Flags7 |= FLAGS7_ATTACHED | FLAGS7_DECK_RIDING;
    rider->parentSlot = 4000;  // outside the table
    AttachedPositionFromParent(rider);
    AttachedAttitudeFollow(rider);
    EXPECT_EQ(rider->Flags7 & (FLAGS7_ATTACHED | FLAGS7_DECK_RIDING), 0);
}

TEST_F(StepServicesFixture, NetworkDriftOf918UnitsAsksForASendNow)
{
    struct Case {
        int32_t dx, dz, dAlt;
        bool onGround;
        bool send;
    };
    const Case cases[] = {
        {917, 0, 0, false, false}, {918, 0, 0, false, true}, {-918, 0, 0, false, true},
        {0, 917, 0, false, false}, {0, -918, 0, false, true},
        {0, 0, 918, false, true},  {0, 0, 5000, true, false},  // the altitude counts only in the air
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dz << " " << c.dAlt);
        MOBJ *obj = Spawn(3);
        obj->Flags8 |= FLAGS8_REPORTED_HERE;
        if (c.onGround) obj->Flags2 |= FLAGS2_ON_GROUND;
        obj->netPositionX = obj->positionX + c.dx;
        obj->netZoneX = obj->zoneX;
        obj->netPositionZ = obj->positionZ + c.dz;
        obj->netZoneZ = obj->zoneZ;
        obj->netAltitude = obj->altitude + c.dAlt;
        NetPositionErrorCheck(obj);
        EXPECT_EQ((obj->Flags9 & FLAGS9_FIRED_ON_COMMAND) != 0, c.send);
    }
    // A drift across a zone edge is measured across it: 100 units, no send.
    MOBJ *obj = Spawn(3);
    obj->positionX = 50;
    obj->netPositionX = 0x5A000000 - 50;
    obj->netZoneX = (uint8_t)(obj->zoneX - 1);
    obj->netPositionZ = obj->positionZ;
    obj->netZoneZ = obj->zoneZ;
    obj->netAltitude = obj->altitude;
    NetPositionErrorCheck(obj);
    EXPECT_EQ(obj->Flags9 & FLAGS9_FIRED_ON_COMMAND, 0);

    // The dead reckoning moves the reported position by the reported velocity.
    obj->netVelocity[1] = 256 * 10;
    NetReportedPositionStep(obj);
    EXPECT_EQ(obj->netAltitude, obj->altitude + 10);

    // A remote copy's correction points at the reported position, at most 768 long.
    obj->netPositionX = obj->positionX + 10000;
    obj->netZoneX = obj->zoneX;
    RemoteCorrectionStep(obj);
    EXPECT_EQ(ObjectStep.correction[0], (int32_t)(10000LL * 768 / ApproxDistance3D(10000, 0, 0)));
    EXPECT_EQ(ObjectStep.correction[1], 0);
    FrameFactor16 = 32768;  // half a frame: half the step
    RemoteCorrectionStep(obj);
    EXPECT_EQ(ObjectStep.correction[0], (int32_t)(10000LL * 384 / ApproxDistance3D(10000, 0, 0)));
    obj->netPositionX = obj->positionX + 300;  // short of the cap: the whole difference
    obj->netAltitude = obj->altitude;
    FrameFactor16 = 65536;
    RemoteCorrectionStep(obj);
    EXPECT_EQ(ObjectStep.correction[0], 300);
}

TEST_F(StepServicesFixture, PullUpVoiceAtMostEverySevenSeconds)
{
    MOBJ *player = Spawn(0, 1200, 0, 0);  // 15 degrees nose down
    player->velocity[1] = -100 * 256;      // reaches 3200 in the look-ahead
    player->heightAboveGround = 3000;
    std::vector<int> voiced;
    for (int second = 100; second < 116; ++second) {
        SimClock.simSeconds = second;
        const size_t before = s_cues.size();
        EXPECT_EQ(GroundProximityCheck(player), 1);
        for (size_t i = before; i < s_cues.size(); ++i)
            if (s_cues[i] == "pullup") voiced.push_back(second);
    }
    EXPECT_EQ(voiced, (std::vector<int>{100, 107, 114}));
    EXPECT_NE(CockpitWarningBits[0] & COCKPIT_WARN_MASTER, 0);
    EXPECT_EQ(s_cues.back(), "screen" + std::to_string(0x9C48));

    // Higher than the look-ahead, or climbing, or level wings high up: no warning.
    s_cues.clear();
    player->heightAboveGround = 3201;
    EXPECT_EQ(GroundProximityCheck(player), 0);
    player->heightAboveGround = 100;
    player->velocity[1] = 0;
    EXPECT_EQ(GroundProximityCheck(player), 0);
    EXPECT_TRUE(s_cues.empty());
    // Banked beyond 15 degrees low down warns; damaged, it is the eject warning.
    player->velocity[1] = -256;
    player->pitch = 0;
    player->roll = 1300;
    player->heightAboveGround = 0x1800;
    EXPECT_EQ(GroundProximityCheck(player), 1);
    player->Flags5 |= FLAGS5_DAMAGED;
    s_cues.clear();
    EXPECT_EQ(GroundProximityCheck(player), 1);
    EXPECT_EQ(s_cues, (std::vector<std::string>{"eject", "screen" + std::to_string(0xD04D)}));
    EXPECT_NE(CockpitWarningBits[0] & COCKPIT_WARN_EJECT, 0);
}

TEST_F(StepServicesFixture, FuelBitsFollowTheThresholds)
{
    MOBJ *player = Spawn(0);
    const int32_t limit = FuelLimitOf(0x203) * 256;
    EXPECT_EQ(limit, 14500 * 256);
    EXPECT_EQ(FuelLimitOf(0x999), 14500);  // the first row is the default
    struct Case {
        int32_t fuel;
        uint8_t bits;
    };
    const Case cases[] = {
        {limit / 4, 0}, {limit / 4 - 1, FUEL_STATUS_LOW}, {limit / 8, FUEL_STATUS_LOW},
        {limit / 8 - 1, FUEL_STATUS_BINGO}, {1, FUEL_STATUS_BINGO}, {0, FUEL_STATUS_OUT}, {-50, FUEL_STATUS_OUT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fuel);
        player->fuel = c.fuel;
        player->Flags2 |= FLAGS2_AFTERBURNER;
        WorldStepCounter = 64 + 53;
        FuelStateCheck(player);
        EXPECT_EQ(FuelStatusByte, c.bits);
        EXPECT_EQ((player->Flags6 & FLAGS6_FUEL_CHANGED) != 0, c.bits != 0);
        EXPECT_EQ((player->Flags2 & FLAGS2_AFTERBURNER) != 0, c.bits != FUEL_STATUS_BINGO);
        if (c.fuel < 0) {
            EXPECT_EQ(player->fuel, 0);
        }
    }
    // Only on the 53rd frame of every 64.
    player->fuel = limit;
    WorldStepCounter = 54;
    FuelStateCheck(player);
    EXPECT_EQ(FuelStatusByte, FUEL_STATUS_OUT);
}

TEST_F(StepServicesFixture, CautionAtMostEveryThreeSecondsAndTheDamagedThrottle)
{
    MOBJ *player = Spawn(0);
    g_viewCore.viewedObject = player;
    player->Flags2 |= FLAGS2_HIT_ALERT;
    int warned = 0;
    for (int second = 100; second < 106; ++second) {
        SimClock.simSeconds = second;
        CockpitWarningBits[0] = 0;
        EXPECT_EQ(FlightStateCheck(player), 1);
        warned += (CockpitWarningBits[0] & COCKPIT_WARN_MASTER) != 0;
    }
    EXPECT_EQ(warned, 2);
    player->Flags5 |= FLAGS5_DAMAGED;
    player->controlRequest = 0x83;
    player->throttleCommand = 0x6400;
    FlightStateCheck(player);
    EXPECT_EQ(player->controlRequest, 0x80);
    EXPECT_EQ(player->throttleCommand, 0);
    player->Flags6 |= FLAGS6_FLIGHT_HOLD;
    EXPECT_EQ(FlightStateCheck(player), 0);
}

TEST_F(StepServicesFixture, SpeedLimitVolumeNoseFlagsDecayAndTheDamagedMark)
{
    MOBJ *ship = Spawn(2);
    for (auto [in, out] : {std::pair{-61, -60}, {-60, -60}, {0, 0}, {270, 270}, {271, 270}, {30000, 270}}) {
        ship->commandedSpeed = (int16_t)in;
        VehicleSpeedLimit(ship);
        EXPECT_EQ(ship->commandedSpeed, out) << in;
    }

    // The volume: whole at the eye, scaled down far away, nothing while the flight stands.
    MOBJ *obj = Spawn(3);
    g_viewCore.eyeEwOffset = (int32_t)obj->positionX;
    g_viewCore.eyeEwZone = obj->zoneX;
    g_viewCore.eyeNsOffset = (int32_t)obj->positionZ;
    g_viewCore.eyeNsZone = obj->zoneZ;
    g_viewCore.eyeAltitude = obj->altitude;
    EXPECT_EQ(SoundVolumeByEyeDistance(0x3000, obj), 0x3000);
    g_viewCore.eyeEwOffset -= 1024 * 256;  // 1024 units away: about a quarter
    const uint32_t d = ApproxDistance3D(1024, 0, 0);
    EXPECT_EQ(SoundVolumeByEyeDistance(0x3000, obj), (int32_t)(16777216 / d) * 0x3000 / 65536);
    g_viewCore.eyeEwOffset += 1000 * 256;  // 24 units: never louder than the volume given
    EXPECT_EQ(SoundVolumeByEyeDistance(0x3000, obj), 0x3000);
    g_viewCore.eyeEwOffset -= 1000 * 256;
    g_viewCore.eyeEwOffset -= 100000 * 256;
    EXPECT_LT(SoundVolumeByEyeDistance(0x3000, obj), 0x3000 / 100);
    FlightBits = 0;
    EXPECT_EQ(SoundVolumeByEyeDistance(0x3000, obj), 0);
    FlightBits = FLIGHT_BIT_RUNNING;

    // Nose alignment and the destination ahead.
    MOBJ *other = Spawn(4, 0, 1200, 0);  // 15 degrees off
    obj->destination[0] = obj->worldX;
    obj->destination[1] = obj->worldAltitude;
    obj->destination[2] = obj->worldZ + 1000;  // straight ahead (heading 0 flies +z)
    EXPECT_EQ(NoseAlignmentFlags(obj, other), NOSE_ALIGNED | DESTINATION_AHEAD | DESTINATION_NEAR_NOSE);
    other = Spawn(4, 0, 7200, 0);  // 90 degrees off
    obj->destination[0] = obj->worldX + 1000;  // 45 degrees off
    EXPECT_EQ(NoseAlignmentFlags(obj, other), DESTINATION_AHEAD);
    obj->destination[2] = obj->worldZ - 1000;  // behind
    EXPECT_EQ(DestinationAheadFlags(obj), 0);

    // The decay: n 4 less the world shift 1 gives a shift of 3; inside its window, 0.
    EXPECT_EQ(AngleDecayStep(800, 4), 700);
    EXPECT_EQ(AngleDecayStep(-800, 4), -700);
    EXPECT_EQ(AngleDecayStep(7, 4), 0);
    EXPECT_EQ(AngleDecayStep(100, 1), 50);  // at least a shift of 1

    obj->lifetime = 20;
    ObjectMarkDamagedAi(obj);
    EXPECT_NE(obj->Flags5 & FLAGS5_AT_REST, 0);
    EXPECT_EQ(obj->lifetime, 6);
    obj->lifetime = 2;
    ObjectMarkDamagedAi(obj);
    EXPECT_EQ(obj->lifetime, 2);
}

TEST_F(StepServicesFixture, SightLineDesignationSnapsToTheNearestObject)
{
    WorldFakeScope world(WorldFakeSettings{.rayDistances = {500, RAY_MISS_DISTANCE, 700, 900}});
    MOBJ *player = Spawn(0);
    ViewSightVector[0] = 0;
    ViewSightVector[1] = -100;
    ViewSightVector[2] = 1000;
    // The eye at the player: the search range is held at its least.
    g_viewCore.eyeEwOffset = (int32_t)player->positionX;
    g_viewCore.eyeEwZone = player->zoneX;
    g_viewCore.eyeNsOffset = (int32_t)player->positionZ;
    g_viewCore.eyeNsZone = player->zoneZ;
    PodDesignateAtSightLine(player);
    // The fake's hit lies 500 east of the cell corner under the player (its first call).
    const int32_t x = 0x200000 + 500 + 3 * 0x5A0000, z = 0x300000 + 0 + 2 * 0x5A0000;
    EXPECT_EQ(player->destination[0], x);
    EXPECT_EQ(player->destination[1], 0);
    EXPECT_EQ(player->destination[2], z);
    EXPECT_EQ(PodAimPoint.worldX, x);
    EXPECT_EQ(PodAimPoint.worldZ, z);
    EXPECT_EQ(player->target, TargetOfSlot(0));
    EXPECT_EQ(s_ranges, (std::vector<int32_t>{POD_SNAP_RANGE_MIN}));
    EXPECT_EQ(s_cues, (std::vector<std::string>{"ground"}));

    // A miss changes nothing.
    player->destination[0] = 7;
    PodDesignateAtSightLine(player);
    EXPECT_EQ(player->destination[0], 7);
    EXPECT_EQ(s_ranges.size(), 1u);

    // Far from the eye the range is held at its most; a found object gives the point and its
    // altitude; with the pod slewing (mode 3) the destination stays.
    g_viewCore.eyeEwOffset -= 200000 * 256;
    MissionObjectRecord rec{};
    s_nearest = {&rec, x + 40, 1234, z - 30};
    TargetPodMode = 3;
    PodDesignateAtSightLine(player);
    EXPECT_EQ(s_ranges.back(), POD_SNAP_RANGE_MAX);
    EXPECT_EQ(player->destination[0], 7);
    EXPECT_EQ(PodAimPoint.worldX, x + 40);
    EXPECT_EQ(PodAimPoint.worldZ, z - 30);
    EXPECT_EQ(PodAimPoint.worldAltitude, 1234);
    EXPECT_EQ(s_cues.back(), "found");
    // Between the two: planar distance x 3328 / 2^17.
    g_viewCore.eyeEwOffset = (int32_t)player->positionX - 40000 * 256;
    PodDesignateAtSightLine(player);
    const int32_t planar[2] = {40000 + 900, 3};  // the fake's fourth hit: (900, 0, 3)
    EXPECT_EQ(s_ranges.back(), (int32_t)((int64_t)Vec2iApproxLength(planar) * 3328 >> 17));
}

TEST_F(StepServicesFixture, DesignationAlongAVectorAndTheCameraProbe)
{
    WorldFakeScope world(WorldFakeSettings{.rayDistances = {RAY_MISS_DISTANCE, 300}});
    MOBJ *player = Spawn(0);
    PodAimPointSetLatLong(1000, 20, 2000);
    const MOBJ before = PodAimPoint;
    const int32_t up[3] = {0, 16384, 0};
    PodDesignateAlongVector(player, up);  // a miss: the aim point stays
    EXPECT_EQ(PodAimPoint.worldX, before.worldX);
    EXPECT_EQ(PodAimPoint.worldAltitude, 20);
    PodDesignateFromAngles(0, 7200);  // along the nose of heading 90 degrees: east
    ASSERT_EQ(g_worldFakeLog.rays.size(), 2u);
    EXPECT_NEAR(g_worldFakeLog.rays[1][0], 16384, 2);
    EXPECT_NEAR(g_worldFakeLog.rays[1][2], 0, 2);
    EXPECT_EQ(PodAimPoint.worldAltitude, 0);  // the hit's marker was placed

    g_viewCore.eyeEwOffset = 0x12345600;
    g_viewCore.eyeEwZone = 4;
    g_viewCore.eyeNsOffset = 0x200000;
    g_viewCore.eyeNsZone = 1;
    g_viewCore.eyeAltitude = 0x5000;
    CameraProbePlace();
    EXPECT_EQ(g_viewCore.cameraPointWorldX, 0x123456 + 4 * 0x5A0000);
    EXPECT_EQ(g_viewCore.cameraPointWorldZ, 0x2000 + 0x5A0000);
    EXPECT_EQ(CameraPointRecord.altitude, 0x5000);
}
