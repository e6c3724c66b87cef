// Targeting pod: the slew's dead zone and designation at its end, its scale by distance and
// its guards (the eye level with the aim point, a zero scale word), the aim point kept on the
// ground in mode 0 and following the navigation point's ground in mode 5, the designation
// request, the designated point's key slew and the pod screen texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cockpit/hudopts.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/viewparams.h"
#include "sim/mobj.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/world_fake.h"

static int s_viewPointDesignations;
static int s_angleDesignations;
static bool s_navKnown;
static WorldPosition s_nav;

static int FakeNavPoint(WorldPosition *out)
{
    if (!s_navKnown) return 1;
    *out = s_nav;
    return 0;
}
static void FakeViewKeyStep(void) {}
static void FakeAtViewPoint(void) { ++s_viewPointDesignations; }
static void FakeFromAngles(int32_t, int32_t) { ++s_angleDesignations; }
static const PodOps kRecordingPodOps = {FakeNavPoint, FakeViewKeyStep, FakeAtViewPoint, FakeFromAngles};

constexpr uint32_t kAimX = 0x10000000, kAimZ = 0x20000000;

class PodFixture : public ObjectTableFixture {
protected:
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        WorldFakeInstall({.groundHeight = 0});
        ASSERT_EQ(PodOpsInstall(&kRecordingPodOps), 0);
        PodState = PodStateRec{0, 0, 0, {-1, 0, 0}, {0, 0}, nullptr, nullptr};
        PodAimPoint = MOBJ{};
        TargetPodMode = 0;
        SimPaused = 0;
        InputEventState = {};
        JoyControls = {};
        g_viewCore = {};
        g_viewCore.scaleZ = 1;
        g_viewCore.ewScaleF = 1.0f;
        g_viewParams.viewPitchRoll[0] = 1000;  // looking down at the ground, in the pod's range
        g_viewParams.insideViewAngles[1] = 0;
        SimClock.frameDeltaUs = 1e6;
        s_viewPointDesignations = s_angleDesignations = 0;
        s_navKnown = false;
    }
    void TearDown() override
    {
        PodOpsInstall(nullptr);
        WorldFakeRestore();
        g_viewCore = {};
        TargetPodMode = 0;
        PodState = PodStateRec{0, 0, 0, {-1, 0, 0}, {0, 0}, nullptr, nullptr};
        PodAimPoint = MOBJ{};
        JoyControls = {};
        ObjectTableFixture::TearDown();
    }
    // The aim point on the ground at zone (2, 3), the eye above it by `up` and `east` away.
    static void Place(int32_t up, int32_t east)
    {
        PodAimPointSet(kAimX, 0, kAimZ, 2, 3);
        g_viewCore.eyeEwZone = 2;
        g_viewCore.eyeNsZone = 3;
        g_viewCore.eyeEwOffset = (int32_t)(kAimX + (uint32_t)east);
        g_viewCore.eyeNsOffset = (int32_t)kAimZ;
        g_viewCore.eyeAltitude = up;
    }
    // One slew step with the stick at (x, y); how far the aim point moved east.
    static int64_t SlewEast(int16_t x, int16_t y)
    {
        const int64_t before = PodAimPoint.positionX;
        JoyControls.roll = x;
        JoyControls.pitch = y;
        PodAimPointSlew();
        return (int64_t)PodAimPoint.positionX - before;
    }
};

TEST_F(PodFixture, StickInsideTheDeadZoneNeverMovesAndASlewsEndDesignatesAtTheViewPoint)
{
    Place(1000, 0);
    const struct {
        int16_t x, y;
    } still[] = {{4, 4}, {-4, 0}, {0, -4}, {0, 0}};
    for (auto c : still) {
        EXPECT_EQ(SlewEast(c.x, c.y), 0) << c.x << "," << c.y;
        EXPECT_EQ(PodAimPoint.positionZ, kAimZ);
    }
    EXPECT_EQ(s_viewPointDesignations, 0);  // nothing slewed before

    EXPECT_GT(SlewEast(100, 0), 0);
    EXPECT_EQ(PodState.slewed, 1);
    EXPECT_EQ(TargetPodMode, 3);
    EXPECT_EQ(PodState.viewRequest, 1);  // the slew's PodDesignate asks for the pod view
    EXPECT_EQ(SlewEast(2, 0), 0);
    EXPECT_EQ(s_viewPointDesignations, 1);
    EXPECT_EQ(PodState.slewed, 0);
    EXPECT_EQ(SlewEast(0, 0), 0);
    EXPECT_EQ(s_viewPointDesignations, 1);  // only the first still step after a slew
}

TEST_F(PodFixture, SlewIsFasterFarAwayAndNeverBelowItsFloorNearby)
{
    Place(1, 0);  // d = 1: f held at 0.06, g = 1 (plus a trace)
    EXPECT_EQ(SlewEast(1000, 0), 60);
    Place(1000, 0);
    const int64_t near = SlewEast(1000, 0);
    Place(100000, 2000000);
    const int64_t far = SlewEast(1000, 0);
    EXPECT_GT(far, near * 10);
    // Forward input at heading 0 moves north, and nothing east.
    Place(1000, 0);
    const uint32_t z = PodAimPoint.positionZ;
    EXPECT_EQ(SlewEast(0, -1000), 0);
    EXPECT_GT(PodAimPoint.positionZ, z);
}

TEST_F(PodFixture, SlewStaysFiniteWithTheEyeLevelAndSkipsAZeroScaleWord)
{
    Place(0, 500000);  // the eye at the aim point's height: g at its limit, no division by zero
    const int64_t moved = SlewEast(100, 0);
    EXPECT_GT(moved, 0);
    EXPECT_LE(moved, 10000000);
    EXPECT_FALSE(std::isnan((double)PodAimPoint.worldX));
    EXPECT_EQ(PodAimPoint.zoneX, 2);

    Place(1000, 0);
    g_viewCore.scaleZ = 0;
    EXPECT_EQ(SlewEast(100, 100), 0);
    EXPECT_EQ(PodAimPoint.positionZ, kAimZ);
    EXPECT_EQ(PodState.slewed, 1);
}

TEST_F(PodFixture, SlewWrapsIntoTheNextZone)
{
    Place(100000, 2000000);
    PodAimPointSet((uint32_t)kZoneWidth - 10, 0, kAimZ, 2, 3);
    SlewEast(1000, 0);
    EXPECT_EQ(PodAimPoint.zoneX, 3);
    EXPECT_LT(PodAimPoint.positionX, (uint32_t)kZoneWidth);
}

TEST_F(PodFixture, ModeZeroKeepsTheAimPointOnTheGroundUnderIt)
{
    PodAimPointSet(kAimX, 0, kAimZ, 2, 3);
    for (int32_t ground : {2400, 5120, 256}) {
        WorldFakeInstall({.groundHeight = ground});
        PodAimPointUpdate();
        EXPECT_EQ(PodAimPoint.altitude, ground);
        EXPECT_EQ(PodAimPoint.worldAltitude, ground >> 8);
    }
}

TEST_F(PodFixture, FirstUpdatePlacesTheAimPointAtTheViewedPlayer)
{
    MOBJ *player = Aircraft(0, 0x203);
    player->positionX = kAimX;
    player->positionZ = kAimZ;
    player->zoneX = 4;
    player->zoneZ = 5;
    player->altitude = 99999;
    g_viewCore.viewedObject = player;
    WorldFakeInstall({.groundHeight = 1234});
    PodAimPointUpdate();
    EXPECT_EQ(PodAimPoint.worldX, ZoneToWorld((int32_t)kAimX, 4));
    EXPECT_EQ(PodAimPoint.altitude, 1234);  // then laid on the ground in mode 0
}

TEST_F(PodFixture, ModeFiveFollowsTheNavigationPointsGroundAtABoundedRate)
{
    Place(1000, 0);
    WorldFakeInstall({.groundHeight = 10000});
    TargetPodMode = 5;
    PodState.viewRequest = 1;
    SimClock.frameDeltaUs = 100000;  // 0.1 s: at most 100 units a step
    PodAimPointUpdate();
    EXPECT_EQ(PodAimPoint.altitude, 0);  // no navigation point known: nothing follows
    s_navKnown = true;
    s_nav = WorldPosition{2, 3, (int32_t)kAimX, (int32_t)kAimZ, 777};
    PodAimPointUpdate();
    EXPECT_EQ(PodAimPoint.altitude, 100);
    PodAimPointUpdate();
    EXPECT_EQ(PodAimPoint.altitude, 200);
    PodAimPoint.altitude = 9950;
    PodAimPointUpdate();
    EXPECT_EQ(PodAimPoint.altitude, 10000);  // never past the ground
    PodAimPointUpdate();
    EXPECT_EQ(PodAimPoint.altitude, 10000);
    EXPECT_EQ(PodAimPoint.worldAltitude, 10000 >> 8);
}

TEST_F(PodFixture, DesignateAsksForThePodViewOnlyWithAPlacedAimPoint)
{
    PodDesignate();
    EXPECT_EQ(TargetPodMode, 1);
    EXPECT_EQ(PodState.viewRequest, 0);
    TargetPodMode = 0;
    PodAimPointSetLatLong(0x5A0000 * 2 + 77, 40, 0x5A0000 * 3 + 5);
    EXPECT_EQ(PodAimPoint.altitude, 40 * 256);
    PodDesignate();
    EXPECT_EQ(PodState.viewRequest, 1);
    EXPECT_EQ(TargetPodMode, 0);
}

TEST_F(PodFixture, DesignatedPointSlewStepsToItsLimitAndStopsWithoutABit)
{
    MOBJ *player = Aircraft(0, 0x203);
    g_viewCore.viewMatrix[0] = g_viewCore.viewMatrix[4] = g_viewCore.viewMatrix[8] = 16384;
    PodState.designatedPoint[0] = 1000;
    PodState.designatedPoint[2] = 2000;
    player->controlRequest = 0x04 | 0x20;
    DesignatedPointSlew(player);
    EXPECT_EQ(PodState.slewVelocity[0], 0);  // not in the pod's slew: nothing
    PodState.viewRequest = 1;
    TargetPodMode = 3;
    DesignatedPointSlew(player);
    EXPECT_EQ(PodState.slewVelocity[0], 256);
    EXPECT_EQ(PodState.slewVelocity[1], -256);
    EXPECT_EQ(PodState.designatedPoint[0], 1000 + ((16 * 16384) >> 17));
    EXPECT_EQ(PodState.designatedPoint[2], 2000 - ((-16 * 16384) >> 17));
    for (int i = 0; i < 20; ++i) DesignatedPointSlew(player);
    EXPECT_EQ(PodState.slewVelocity[0], 3072);
    EXPECT_EQ(PodState.slewVelocity[1], -3072);
    player->controlRequest = 0;
    DesignatedPointSlew(player);
    EXPECT_EQ(PodState.slewVelocity[0], 0);
    EXPECT_EQ(PodState.slewVelocity[1], 0);
}

TEST_F(PodFixture, ScreenTextsFollowTheModeAndTheViewedObject)
{
    const struct {
        uint8_t mode;
        const char *text;
    } modes[] = {{0, "LANTIRN"}, {1, "LANTIRN"}, {2, "AREA"}, {3, "AREA"}, {4, "POINT"},
                 {5, "POINT"},   {6, "LANTIRN"}, {7, "POINT"}};
    for (auto c : modes) {
        TargetPodMode = c.mode;
        PodDrawTrackMode();
        EXPECT_STREQ(PodScreenText.trackMode, c.text) << (int)c.mode;
    }

    MOBJ *obj = Aircraft(0, 0x203);
    g_viewCore.viewedObject = obj;
    const HudOptions saved = g_hudOptions;
    const struct {
        int16_t heading, pitch;
        int32_t altitude, aboveGround;
        int16_t airspeed;
        uint8_t altimeter;
        const char *heading_, *altitude_, *airspeed_, *dive;
    } states[] = {
        {(int16_t)(28800 - 80), 800, 184000, 0, 2753, 0, "001 HDG", "  1001 MSL", "  499 KGS", "-10 DIVE"},
        {(int16_t)(28800 - 7200), (int16_t)(28800 - 1600), 0, 184000, 0, 1, "090 HDG", "  1001 AGL", "    0 KGS",
         "20 DIVE"},
    };
    for (const auto &s : states) {
        obj->heading = s.heading;
        obj->pitch = s.pitch;
        obj->altitude = s.altitude;
        obj->heightAboveGround = s.aboveGround;
        obj->airspeed = s.airspeed;
        g_hudOptions.altimeter = s.altimeter;
        PodDrawHeading();
        PodDrawAltitude();
        PodDrawAirspeed();
        PodDrawDive();
        EXPECT_STREQ(PodScreenText.heading, s.heading_);
        EXPECT_STREQ(PodScreenText.altitude, s.altitude_);
        EXPECT_STREQ(PodScreenText.airspeed, s.airspeed_);
        EXPECT_STREQ(PodScreenText.dive, s.dive);
    }
    g_hudOptions = saved;

    // The aim information: the aim point, then the designated point once it is set.
    PodAimPointSetLatLong(0x5A0000 * 2, 1000, 0x5A0000 * 5);
    PodDrawAimInfo();
    EXPECT_STREQ(PodScreenText.elevation, "ELEV 1393");
    EXPECT_EQ(PodScreenText.latitude[0], 'N');
    EXPECT_EQ(PodScreenText.longitude[0], 'E');
    const std::string aimLat = PodScreenText.latitude;
    PodState.designatedPoint[0] = 0x5A0000 * 9;
    PodState.designatedPoint[1] = 0;
    PodState.designatedPoint[2] = 0x5A0000 * 1;
    PodDrawAimInfo();
    EXPECT_STREQ(PodScreenText.elevation, "ELEV 0");
    EXPECT_EQ(PodScreenText.latitude[0], 'S');
    EXPECT_EQ(PodScreenText.longitude[0], 'W');
    EXPECT_NE(aimLat, PodScreenText.latitude);
}
