// External camera: the zoom factor, the fly-by, the flip over the top, the zoom stops, the
// placement presets and their heading jump, the carrier cameras, the scripted approach and the
// flight start's goal set-ups, SteadyCam, the orbit point and the view distance, the chase
// view a flight starts with, and the views of an ejection.
#include <cmath>
#include <cstring>

#include "core/clockfactor.h"
#include "core/debuglog.h"
#include "core/inputstate.h"
#include "core/simclock.h"
#include "render/head.h"
#include "tests/render/view_fixture.h"
#include "world/world.h"

namespace {

constexpr uint32_t kX = 0x20000000, kZ = 0x10000000;
constexpr int32_t kAltitude = 0x100000;
constexpr uint8_t kZoneX = 10, kZoneZ = 4;  // the equator: the east-west scale is 1.0

struct Camera : ViewFixture {
    HeadStateRec head;
    EyeGroundFlagsRec ground;
    SimClockState clock;
    int32_t factor;
    MOBJ *carrier;
    int8_t paused;

    void SetUp() override
    {
        ViewFixture::SetUp();
        head = HeadState;
        ground = EyeGroundFlags;
        clock = SimClock;
        factor = FrameFactor16;
        carrier = CarrierObject;
        paused = SimPaused;
        HeadState = HeadStateRec{};
        HeadState.zoomTarget = 256;
        EyeGroundFlags = {};
        FrameFactor16 = 65536;
        SimPaused = 0;
        CarrierObject = nullptr;
        g_viewCore.eyeNsZone = kZoneZ;
        CameraSelectors.outsideView = -1;
        CameraSelectors.viewSelector = 0;
        CameraSelectors.cameraDistance = CAMERA_DISTANCE_STOP;
        CameraPresetTablesReset();
    }
    void TearDown() override
    {
        CameraPresetTablesReset();
        HeadState = head;
        EyeGroundFlags = ground;
        SimClock = clock;
        FrameFactor16 = factor;
        CarrierObject = carrier;
        SimPaused = paused;
        ViewFixture::TearDown();
    }
    // The viewed object: the player's jet at the equator, level.
    MOBJ *Jet(int32_t heading = 0, int32_t roll = 0)
    {
        MOBJ *obj = Place(0, 0x203, kX, kAltitude, kZ, 0, heading, roll, kZoneX, kZoneZ);
        g_viewCore.viewedObject = obj;
        return obj;
    }
    static void Camera5(uint32_t x, int32_t altitude, uint32_t z)
    {
        CameraAt(x, altitude, z);
        CameraPointRecord.zoneX = CameraPointRecord.goalZoneX = kZoneX;
        CameraPointRecord.zoneZ = CameraPointRecord.goalZoneZ = kZoneZ;
    }
    static void Frames(int n)
    {
        for (int i = 0; i < n; i++) ViewCameraUpdate();
    }
};

TEST_F(Camera, ZoomFactorOfTheModelSize)
{
    const int32_t cases[][2] = {{0, 36}, {8, 36}, {9, 36}, {100, 400}, {1023, 4092}, {1024, 4096}, {2048, 16384}};
    for (const auto &c : cases) EXPECT_EQ(ViewZoomFactor(c[0]), c[1]) << c[0];
}

// The fly-by camera waits 9,188 below, speed x 128 ahead and 18,375 or 18,376 to the side its
// roll turns away from (level: by the millisecond clock); it keeps still for seven seconds.
TEST_F(Camera, FlyByPlacesTheCameraAheadBelowAndToTheSide)
{
    struct Case {
        int32_t roll;
        uint64_t ms;
        int32_t side;
    } cases[] = {{0, 2, -18376}, {0, 3, 18375}, {319, 3, 18375}, {320, 3, -18376},
                 {14399, 2, -18376}, {14400, 2, 18375}, {28479, 2, 18375}, {28480, 2, -18376}};
    for (const Case &c : cases) {
        MOBJ *obj = Jet(0, c.roll);
        obj->speed = 400;
        g_viewState.flyBy = 1;
        g_viewState.trackingCamera = 1;
        SimClock.elapsedMs = c.ms;
        ViewCameraUpdate();
        if (c.roll == 0) {
            const CameraPointRecordRec &p = CameraPointRecord;
            EXPECT_EQ((int32_t)(p.x - kX), c.side);
            EXPECT_EQ(p.altitude - kAltitude, -9188);
            EXPECT_EQ((int32_t)(p.z - kZ), 51200);
            EXPECT_EQ(p.goalX, p.x);
            EXPECT_EQ(CameraSelectors.cameraPoint, 1);
        } else {
            // Rolled, the side offset turns with the object; its sign still tells the side.
            ObjectBodyToWorld(obj, c.side, -9188, 51200);
            EXPECT_EQ(CameraPointRecord.x, (uint32_t)g_bodyPointWorld.ewOffset) << c.roll;
            EXPECT_EQ(CameraPointRecord.altitude, g_bodyPointWorld.altitude) << c.roll;
        }
        EXPECT_EQ(g_viewState.flyBy, 2);
        EXPECT_EQ(g_viewState.trackingCamera, 0);
    }
}

TEST_F(Camera, FlyByEndsAfterSevenSecondsUnlessContinuousAndAtOnceWhenSlow)
{
    MOBJ *obj = Jet();
    obj->speed = 400;
    SimClock.simSeconds = 100;
    g_viewState.flyBy = 1;
    ViewCameraUpdate();
    const uint32_t x = CameraPointRecord.x;
    EXPECT_EQ(CameraOrbit.flyByEnd, 107u);
    SimClock.simSeconds = 106;
    obj->positionZ += 100000;  // the object flies on; the camera waits
    ViewCameraUpdate();
    EXPECT_EQ(g_viewState.flyBy, 2);
    EXPECT_EQ(CameraPointRecord.x, x);
    EXPECT_EQ(CameraPointRecord.z, kZ + 51200);

    g_viewState.flyByContinuous = 1;
    SimClock.simSeconds = 107;
    ViewCameraUpdate();
    EXPECT_EQ(g_viewState.flyBy, 2);
    EXPECT_EQ(CameraOrbit.flyByEnd, 114u);
    EXPECT_EQ(CameraPointRecord.z, kZ + 100000 + 51200);

    g_viewState.flyByContinuous = 0;
    g_viewState.viewChanged = 0;
    SimClock.simSeconds = 114;
    ViewCameraUpdate();
    EXPECT_EQ(g_viewState.flyBy, 0);
    EXPECT_EQ(g_viewState.viewChanged, 1);  // the view-mode reset

    obj->speed = 274;
    g_viewState.flyBy = 1;
    g_viewState.viewChanged = 0;
    Camera5(kX, kAltitude, kZ - 5000);
    ViewCameraUpdate();
    EXPECT_EQ(g_viewState.flyBy, 0);
    EXPECT_EQ(g_viewState.viewChanged, 1);
}

// Swung up against the 80-degree stop the camera turns half a turn round the object at 864 a
// frame, the elevation held; then the elevation goes on with the opposite rate.
TEST_F(Camera, SwingingPastEightyDegreesFlipsOverTheTop)
{
    Jet();
    CameraOrbitRec &o = CameraOrbit;
    o.cameraElevation = o.cameraElevationTarget = 23000;
    o.swingElevationRate = -768;
    ViewCameraUpdate();
    ASSERT_EQ(o.flipPending, 1);
    EXPECT_EQ(o.cameraElevationTarget, 22400);
    EXPECT_EQ(o.flipAzimuth, 14400);
    EXPECT_EQ(o.cameraAzimuthRate, 864);
    int frames = 0;
    uint16_t command = o.cameraAzimuthCommand;
    while (o.flipPending && frames < 40) {
        ViewCameraUpdate();
        frames++;
        if (!o.flipPending) break;
        EXPECT_EQ(o.cameraAzimuthCommand, (uint16_t)(command + 864));
        EXPECT_EQ(o.cameraElevationTarget, 22400);
        command = o.cameraAzimuthCommand;
    }
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(o.cameraAzimuthCommand, 14400);
    EXPECT_EQ(o.cameraAzimuthRate, 0);
    EXPECT_EQ(o.cameraElevationRate, 768);
    EXPECT_EQ(o.cameraElevationTarget, 22400 + 768);
}

TEST_F(Camera, ElevationClampsWithoutFlipWhileTheAzimuthSwings)
{
    Jet();
    CameraOrbitRec &o = CameraOrbit;
    o.cameraElevation = o.cameraElevationTarget = 7000;
    o.swingElevationRate = 300;   // down past 80 degrees below
    o.swingAzimuthRate = 100;
    ViewCameraUpdate();
    EXPECT_EQ(o.cameraElevationTarget, 6400);
    EXPECT_EQ(o.flipPending, 0);
    // On the ground flag a downward swing stops where the camera stands.
    o.cameraElevation = o.cameraElevationTarget = 28000;
    EyeGroundFlags.clamped = 1;
    ViewCameraUpdate();
    EXPECT_EQ(o.cameraElevationTarget, 28000);
    EXPECT_EQ(o.swingElevationRate, 0);
}

// Swinging one way, the camera keeps turning that way past the half turn: a command more than
// half a turn ahead is brought to half a turn, not reached the short way back; released, the
// latch lets go.
TEST_F(Camera, SwingKeepsItsWayPastTheHalfTurn)
{
    Jet();
    CameraOrbitRec &o = CameraOrbit;
    o.cameraAzimuth = o.cameraAzimuthLast = 0;
    o.cameraAzimuthCommand = 20000;
    o.swingAzimuthRate = 768;
    ViewCameraUpdate();
    EXPECT_EQ(HeadState.lookBackLatch, 1);
    EXPECT_EQ(o.cameraAzimuthCommand, 14400);
    EXPECT_EQ(o.cameraAzimuth, 800);
    for (int i = 0; i < 20; i++) {
        const uint16_t before = o.cameraAzimuth;
        ViewCameraUpdate();
        const int turned = (o.cameraAzimuth + 28800 - before) % 28800;  // always onward
        EXPECT_GT(turned, 0) << "frame " << i;
        EXPECT_LE(turned, 800) << "frame " << i;
    }
    o.swingAzimuthRate = 0;
    ViewCameraUpdate();
    EXPECT_EQ(HeadState.lookBackLatch, 0);
    // Without the swing the same command is reached the short way, backwards.
    o.cameraAzimuth = o.cameraAzimuthLast = 0;
    o.cameraAzimuthCommand = 20000;
    ViewCameraUpdate();
    EXPECT_GT(o.cameraAzimuth, 20000);
}

// The virtual-cockpit control takes the camera from the stick: free, at the view's elevation,
// swinging at four times the deflection up to 768; let go with no button down, it hands back.
TEST_F(Camera, VirtualCockpitControlSwingsWithTheStick)
{
    Jet();
    const InputEventStateRec input = InputEventState;
    CameraOrbitRec &o = CameraOrbit;
    o.placementMode = 3;
    g_viewParams.outsideViewAngles[0] = 800;  // looking 10 degrees down
    HeadState.virtualCockpitKey = 1;
    HeadState.towardTargetView = 1;
    InputEventState.stickX = 1024;  // 127 to the right
    InputEventState.stickY = -400;  // -49
    ViewCameraUpdate();
    EXPECT_EQ(HeadState.virtualCockpitActive, 1);
    EXPECT_EQ(HeadState.towardTargetView, 0);
    EXPECT_EQ(o.placementMode, -1);
    EXPECT_EQ(o.cameraAzimuthRate, -508);
    EXPECT_EQ(o.cameraElevationRate, -196);
    EXPECT_EQ(o.cameraAzimuthCommand, 16800 - 508);  // from the preset it took over
    EXPECT_EQ(o.cameraElevationTarget, 28000 - 196);
    InputEventState.stickX = 0;
    HeadState.virtualCockpitKey = 0;
    ViewCameraUpdate();
    EXPECT_EQ(HeadState.virtualCockpitActive, 0);
    EXPECT_EQ(o.cameraAzimuthRate, 0);
    EXPECT_EQ(o.cameraElevationRate, 0);
    InputEventState = input;
}

TEST_F(Camera, ZoomStopsAtTheNearStopThenGoesOnToTheNearestAndOutToTheFar)
{
    Jet();
    CameraOrbitRec &o = CameraOrbit;
    int32_t &d = CameraSelectors.cameraDistance;
    d = 0x400;
    o.cameraZoomDirection = -1;
    for (int i = 0; i < 200 && o.cameraZoomDirection; i++) ViewCameraUpdate();
    EXPECT_EQ(d, 0x1B0);
    EXPECT_EQ(o.cameraZoomDirection, 0);
    o.cameraZoomDirection = -1;
    Frames(100);
    EXPECT_EQ(d, 0x150);
    EXPECT_EQ(o.cameraZoomDirection, -1);
    o.cameraZoomDirection = 1;
    Frames(400);
    EXPECT_EQ(d, 0x3000);
    // Sweeping, the distance stays.
    EyeGroundFlags.collided = 1;
    o.cameraZoomDirection = -1;
    ViewCameraUpdate();
    EXPECT_EQ(d, 0x3000);
}

TEST_F(Camera, PresetsByTypeAndTheStoredPreset)
{
    MOBJ *obj = Jet();
    CameraOrbitRec &o = CameraOrbit;
    const struct {
        uint16_t type;
        int mode;
        uint16_t azimuth, elevation;
    } cases[] = {{0x203, 4, 14400, 28320}, {0x20C, 4, 14400, 28000}, {0x20F, 4, 14400, 28000},
                 {0x202, 4, 14400, 28320}, {0x100, 9, 14400, 6400},  {0x203, 1, 26400, 28000}};
    for (const auto &c : cases) {
        obj->type = c.type;
        o.placementMode = (int8_t)c.mode;
        o.lastObjectHeading = -1;
        ViewCameraUpdate();
        EXPECT_EQ(o.cameraAzimuth, c.azimuth) << c.type << " " << c.mode;
        EXPECT_EQ(o.cameraElevation, c.elevation) << c.type << " " << c.mode;
        EXPECT_EQ(o.cameraAzimuthCommand, c.azimuth);
    }
    // The store request writes the current angles into the entry for the rest of the run.
    obj->type = 0x203;
    o.placementMode = 2;
    o.cameraAzimuth = 1234;
    o.cameraElevation = 27000;
    g_viewState.storePresetRequest = 1;
    ViewCameraUpdate();
    EXPECT_EQ(o.placementMode, -1);
    EXPECT_EQ(g_viewState.storePresetRequest, 0);
    EXPECT_EQ(g_viewState.presetStored, 1);
    EXPECT_EQ(CameraPresetOf(0x203, 2).azimuth, 1234);
    EXPECT_EQ(CameraPresetOf(0x203, 2).elevation, 27000);
    EXPECT_EQ(CameraPresetOf(0x202, 2).azimuth, 21600);  // another table keeps its own
    o.placementMode = 2;
    o.cameraAzimuth = 0;
    ViewCameraUpdate();
    EXPECT_EQ(o.cameraAzimuth, 1234);
}

TEST_F(Camera, HeadingJumpMirrorsTheSidePresets)
{
    MOBJ *obj = Jet();
    const struct {
        int before;
        int32_t turn;
        int after;
    } cases[] = {{1, 7200, 5}, {0, 14400, 4}, {4, 7200, 4}, {5, 20000, 1}, {7, 8000, 3},
                 {3, 7199, 3}, {2, 21600, 2}, {8, 14400, 8}, {-1, 14400, -1}};
    for (const auto &c : cases) {
        obj->heading = 0;
        CameraOrbit.lastObjectHeading = -1;
        CameraOrbit.placementMode = (int8_t)c.before;
        ViewCameraUpdate();
        obj->heading = (int16_t)c.turn;
        ObjectSetOrientation(obj, 0, c.turn, 0);
        ViewCameraUpdate();
        EXPECT_EQ(CameraOrbit.placementMode, c.after) << c.before << " " << c.turn;
    }
}

// Preset 0, ten degrees above, at the near stop and the distance factor of a model-less object
// (ViewZoomFactor(0x500) = 6,400): 864 x 6,400 eighths = 691,200 units out.
TEST_F(Camera, TheOrbitPointLiesAtTheDistanceAndElevation)
{
    Jet();
    CameraOrbit.placementMode = 0;
    ViewCameraUpdate();
    const CameraPointRecordRec &c = CameraPointRecord;
    const double dx = (int32_t)(c.x - kX), dy = c.altitude - kAltitude, dz = (int32_t)(c.z - kZ);
    const double horizontal = std::hypot(dx, dz);
    EXPECT_NEAR(std::hypot(horizontal, dy), 691200, 691200 * 0.002);
    EXPECT_NEAR(std::atan2(dy, horizontal) * 180 / M_PI, 10.0, 0.05);
    EXPECT_EQ(CameraOrbit.cameraDistanceFactor, 6400);
    // With a scripted kind the goal, and so the camera, stays.
    CameraSelectors.viewSelector = 1;
    Camera5(kX, kAltitude + 5, kZ);
    ViewCameraUpdate();
    EXPECT_EQ(c.x, kX);
    EXPECT_EQ(c.altitude, kAltitude + 5);
}

// The chase view of a new flight: after the flight start's view reset the free orbit puts the
// camera behind the jet and above it, whatever its heading, standing on the runway or climbing.
TEST_F(Camera, TheChaseViewOfANewFlightStandsBehindTheJet)
{
    struct Case {
        int32_t heading, pitch;
    };
    // Headings north, west, south and the runway's 332 degrees; level and 15 degrees nose up.
    const Case cases[] = {{0, 0}, {7200, 0}, {14400, 0}, {26564, 0}, {26564, 27600}, {7200, 27600}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "heading " << k.heading << " pitch " << k.pitch);
        CameraOrbit.cameraAzimuth = CameraOrbit.cameraAzimuthCommand = 0;
        CameraOrbit.placementMode = 3;
        CameraSelectors.cameraDistance = PARACHUTE_VIEW_DISTANCE;  // the last flight's pilot view
        ViewStateReset();
        EXPECT_EQ(CameraSelectors.cameraDistance, CAMERA_DISTANCE_STOP);
        MOBJ *jet = Place(0, 0x203, kX, kAltitude, kZ, k.pitch, k.heading, 0, kZoneX, kZoneZ);
        g_viewCore.viewedObject = jet;
        ViewCameraUpdate();
        const CameraPointRecordRec &c = CameraPointRecord;
        const double cx = (int32_t)(c.x - kX), cy = c.altitude - kAltitude, cz = (int32_t)(c.z - kZ);
        // The nose's way: a point ahead of the jet through its own orientation.
        ObjectOffsetToWorld(jet, 0, 0, 8000);
        const double nx = (int32_t)((uint32_t)g_bodyPointWorld.ewOffset - kX);
        const double nz = (int32_t)((uint32_t)g_bodyPointWorld.nsOffset - kZ);
        const double along = (cx * nx + cz * nz) / (std::hypot(cx, cz) * std::hypot(nx, nz));
        EXPECT_LT(along, -0.999) << "the camera stands behind the tail";
        EXPECT_NEAR(std::atan2(cy, std::hypot(cx, cz)) * 180 / M_PI, 10.0, 0.05) << "10 degrees above";
        EXPECT_EQ(CameraOrbit.placementMode, -1) << "the swing keys still move it";
    }
}

// The views of an ejection from the cockpit: the head turns down to the ejection preset, the
// view follows the seat from outside at the camera choice, then the pilot, level with him and
// farther out, with the head facing forward again. A pilot no longer active is not followed.
TEST_F(Camera, TheEjectionViewsFollowTheSeatThenThePilotFromOutside)
{
    MOBJ *jet = Jet(26564);
    CameraSelectors.outsideView = 0;
    HeadState.viewPresetIndex = 1;
    ViewEjectionStart();
    EXPECT_EQ(HeadState.viewPresetIndex, EJECTION_VIEW_PRESET);
    EXPECT_EQ(HeadState.headPanState, 3);
    EXPECT_EQ(HeadState.pitchPanState, 3);
    EXPECT_EQ(CameraSelectors.outsideView, 0) << "still in the cockpit while the canopy goes";

    // The seat, 20,000,000 units above the jet (the camera orbits it at 690,000 or so).
    MOBJ *seat = Place(5, 0x50B, kX, kAltitude + 20000000, kZ, 0, 26564, 0, kZoneX, kZoneZ);
    g_viewState.viewChanged = 0;
    ViewFollowWeapon(seat);
    CameraChoiceSet(7);
    EXPECT_EQ(g_viewCore.viewedObject, seat);
    EXPECT_EQ(CameraSelectors.outsideView, -1);
    EXPECT_EQ(g_viewState.viewChanged, 1);
    EXPECT_EQ(CameraOrbit.placementMode, 7);
    ViewCameraUpdate();
    const CameraPointRecordRec &c = CameraPointRecord;
    auto offset = [&](const MOBJ *o) {
        return std::hypot(std::hypot((double)(int32_t)(c.x - o->positionX), (double)(int32_t)(c.z - o->positionZ)),
                          (double)c.altitude - o->altitude);
    };
    EXPECT_LT(offset(seat), 1000000) << "the camera is at the seat";
    EXPECT_EQ(CameraOrbit.cameraAzimuth, 2400) << "preset 7";
    CameraOutsideSelect();
    EXPECT_EQ(CameraSelectors.outsideView, -1);

    // The pilot leaves the seat; the jet flies on below.
    MOBJ *pilot = Place(6, 0xA00, kX, kAltitude + 19000000, kZ, 0, 26564, 0, kZoneX, kZoneZ);
    ViewFollowPilot(pilot);
    EXPECT_EQ(g_viewCore.viewedObject, pilot);
    EXPECT_EQ(CameraOrbit.placementMode, -1) << "the swing keys move it";
    EXPECT_EQ(HeadState.viewPresetIndex, 1) << "the cockpit's default again";
    EXPECT_GE(CameraSelectors.cameraDistance, PARACHUTE_VIEW_DISTANCE);
    const double seatDistance = offset(seat);
    ViewCameraUpdate();
    EXPECT_EQ(CameraOrbit.cameraAzimuth, 2400) << "on the seat view's side";
    EXPECT_NEAR(c.altitude, pilot->altitude, 2) << "level with the pilot";
    EXPECT_GT(offset(pilot), seatDistance) << "farther out than the seat's view";
    EXPECT_LT(offset(pilot), offset(jet));

    // Nothing follows a pilot gone, and a choice outside the presets is the free orbit.
    pilot->Flags0 = 0;
    ViewFollowPilot(SimObjectSlot(7));
    ViewFollowWeapon(nullptr);
    EXPECT_EQ(g_viewCore.viewedObject, pilot);
    CameraChoiceSet(12);
    EXPECT_EQ(CameraOrbit.placementMode, -1);
}

TEST_F(Camera, CarrierCamerasOnlyForACarrierStart)
{
    EXPECT_STREQ(CarrierCameraOf(1)->name, "CONTROL TOWER");
    EXPECT_STREQ(CarrierCameraOf(6)->name, " LSO PLATFORM");
    EXPECT_STREQ(CarrierCameraOf(10)->name, "  CAMERA 4   ");
    EXPECT_EQ(CarrierCameraOf(0), nullptr);
    EXPECT_EQ(CarrierCameraOf(11), nullptr);

    Jet();
    MOBJ *ship = Place(1, 0x400, kX + 0x100000, 0, kZ, 0, 14400, 0, kZoneX, kZoneZ);
    const struct {
        int16_t startSlot;
        bool carrier;
        int8_t selector;
        bool placed;
    } cases[] = {{-1, true, 1, true}, {-1, true, 6, true}, {-1, true, 11, false}, {0, true, 1, false},
                 {-1, false, 1, false}};
    for (const auto &c : cases) {
        Camera5(kX, kAltitude, kZ);
        g_simScene.playerStartSlot = c.startSlot;
        CarrierObject = c.carrier ? ship : nullptr;
        CameraSelectors.outsideView = c.selector;
        ViewCameraUpdate();
        const CameraPointRecordRec &p = CameraPointRecord;
        if (!c.placed) {
            EXPECT_EQ(p.x, kX);
            EXPECT_EQ(p.z, kZ);
            EXPECT_EQ(p.altitude, kAltitude);
            continue;
        }
        // The carrier is turned half round: its body offsets turn with it.
        const CarrierCameraRec &cam = *CarrierCameraOf(c.selector);
        EXPECT_EQ((int32_t)(p.x - (kX + 0x100000)), -cam.x) << (int)c.selector;
        EXPECT_EQ(p.altitude, cam.y);
        EXPECT_EQ((int32_t)(p.z - kZ), -cam.z);
        EXPECT_EQ(p.goalZ, p.z);
    }
}

// The approach: one step from a standing start toward a goal at the object, straight south,
// by the stage and the distance (the stages test the approximate distance, 15/16 of it along
// an axis); the step's length (within the length scaling's rounding) tells the shift chosen.
TEST_F(Camera, ApproachStagesByDistance)
{
    const struct {
        uint8_t stage;
        int32_t distance;
        uint8_t stageAfter;
        int32_t step;  // 128 << s, or << s + 1 above 1; 0: arrived
    } cases[] = {
        {0, 40000000, 0, 128 << 15}, {0, 20000000, 0, 128 << 13}, {0, 10000000, 1, 128 << 13},
        {0, 5000000, 1, 128 << 12},  {1, 1000000, 1, 128 << 10},  {1, 700000, 2, 128 << 10},
        {2, 300000, 2, 128 << 8},    {2, 150000, 3, 128 << 8},    {3, 60000, 3, 128 << 5},
        {3, 40000, 3, 128 << 4},     {3, 20000, 4, 128 << 4},     {4, 20000, 4, 128 << 3},
        {5, 30000, 5, 128 << 1},     {4, 12000, 6, 0},            {5, 16000, 6, 0},
    };
    for (const auto &c : cases) {
        MOBJ *obj = Jet();
        Camera5(kX, kAltitude, kZ + (uint32_t)c.distance);
        CameraPointRecordRec &p = CameraPointRecord;
        p.goalZ = obj->positionZ;
        CameraTargetClear();
        CameraSelectors.zoomMode = c.stage;
        CameraSelectors.viewSelector = 6;
        ViewCameraUpdate();
        EXPECT_EQ(CameraSelectors.zoomMode, c.stageAfter) << (int)c.stage << " " << c.distance;
        EXPECT_EQ(p.velocity[0], 0);
        EXPECT_NEAR(p.velocity[2], -c.step, c.step / 64) << (int)c.stage << " " << c.distance;
        EXPECT_EQ((int32_t)(p.z - kZ), c.distance + p.velocity[2]);
    }
    // Arrived: the countdown of five frames, its first step at once, ends the camera work.
    EXPECT_EQ(CameraOrbit.approachCountdown, 4);
    EXPECT_EQ((int8_t)CameraSelectors.cameraSelector[0], 0);
    Frames(3);
    EXPECT_EQ(CameraOrbit.approachCountdown, 1);
    EXPECT_EQ(g_viewState.viewFlags & VIEW_FLAG_CAMERA_DONE, 0);
    MapViewFlags.mapView = 1;
    ViewCameraUpdate();
    EXPECT_NE(g_viewState.viewFlags & VIEW_FLAG_CAMERA_DONE, 0);
    EXPECT_EQ(CameraSelectors.viewSelector, 0);
    EXPECT_EQ(MapViewFlags.mapView, 0);
    const uint32_t z = CameraPointRecord.z;
    ViewCameraUpdate();
    EXPECT_EQ(CameraPointRecord.z, z);
    // The mark lasts for its frame: the view-direction flags clear it and the orbit takes over.
    ViewSectorFlags(0, 0);
    EXPECT_EQ(g_viewState.viewFlags & VIEW_FLAG_CAMERA_DONE, 0);
    ViewCameraUpdate();
    EXPECT_NE(CameraPointRecord.z, z);
}

TEST_F(Camera, ApproachAveragesItsStepAndHandsOverFrozen)
{
    MOBJ *obj = Jet();
    CameraPointRecordRec &p = CameraPointRecord;
    Camera5(kX, kAltitude, kZ + 40000000);
    p.goalZ = kZ;
    p.velocity[0] = 1000;
    p.velocity[2] = 0;
    CameraSelectors.viewSelector = 6;
    ViewCameraUpdate();
    EXPECT_EQ(p.velocity[0], 500);
    EXPECT_NEAR(p.velocity[2], -(128 << 15) / 2, (128 << 15) / 128);

    // Stage 7 with the player on the screen hands over at once: kind 3, frozen, stage 8, the
    // goal at the object; a frozen camera does nothing.
    CameraSelectors.zoomMode = 7;
    g_viewState.playerOnScreen = 1;
    obj->altitude = kAltitude + 777;
    ViewCameraUpdate();
    EXPECT_EQ(CameraSelectors.viewSelector, 3);
    EXPECT_EQ(CameraOrbit.cameraFrozen, 1);
    EXPECT_EQ(CameraSelectors.zoomMode, 8);
    EXPECT_EQ(p.goalZ, kZ);
    EXPECT_EQ(p.goalAltitude, kAltitude + 777);
    const uint32_t z = p.z;
    ViewCameraUpdate();
    EXPECT_EQ(p.z, z);
    // Let go, stage 8 flies on toward it while far, then hands over with kind 4.
    CameraOrbit.cameraFrozen = 0;
    ViewCameraUpdate();
    EXPECT_LT(p.z, z);
    Camera5(kX, kAltitude + 777, kZ + 1000);
    ViewCameraUpdate();
    EXPECT_EQ(CameraSelectors.viewSelector, 4);
    EXPECT_EQ(CameraOrbit.cameraFrozen, 1);
}

// game5's calls: the step cleared; the goal at the camera three quarters as high, or at the
// player with the player's zones.
TEST_F(Camera, FlightStartGoalSetUps)
{
    CameraPointRecordRec &p = CameraPointRecord;
    Camera5(kX, 0x100000, kZ);
    p.velocity[0] = p.velocity[1] = p.velocity[2] = 7;
    CameraTargetClear();
    EXPECT_EQ(p.velocity[0] | p.velocity[1] | p.velocity[2], 0);
    p.goalX = p.goalZ = 0;
    ViewSequenceEyeRead();
    EXPECT_EQ(p.goalX, kX);
    EXPECT_EQ(p.goalZ, kZ);
    EXPECT_EQ(p.goalAltitude, 0xC0000);
    EXPECT_EQ(p.goalZoneX, kZoneX);

    Place(0, 0x203, 0x1234, 5000, 0x5678, 0, 0, 0, 3, 2);
    CameraEyeCopyPlayer();
    EXPECT_EQ(p.goalX, 0x1234u);
    EXPECT_EQ(p.goalXUnscaled, 0x1234u);
    EXPECT_EQ(p.goalAltitude, 5000);
    EXPECT_EQ(p.goalZ, 0x5678u);
    EXPECT_EQ(p.goalZoneX, 3u);
    EXPECT_EQ(p.goalZoneZ, 2u);
    EXPECT_EQ(p.x, kX);  // the camera itself stays
}

TEST_F(Camera, SteadyCamKeepsTheAltitudeWhileSteady)
{
    MOBJ *obj = Jet();
    CameraOrbit.cameraElevation = CameraOrbit.cameraElevationTarget = 28000;
    ViewCameraUpdate();
    const int32_t altitude = CameraPointRecord.altitude;
    g_viewState.steadyCam = 1;
    obj->altitude += 50000;
    ViewCameraUpdate();
    EXPECT_EQ(CameraPointRecord.altitude, altitude);
    EXPECT_EQ(CameraPointRecord.goalAltitude, altitude + 50000);
    // A zoom on its way lets the altitude follow.
    HeadState.zoomTarget = 512;
    ViewCameraUpdate();
    EXPECT_EQ(CameraPointRecord.altitude, altitude + 50000);
    HeadState.zoomTarget = (int32_t)(g_viewCore.scaleZ & 0xFFFF);
    obj->altitude += 50000;
    CameraSelectors.cameraPoint = 1;  // so does a placed camera point
    ViewCameraUpdate();
    EXPECT_EQ(CameraPointRecord.altitude, altitude + 100000);
    CameraSelectors.cameraPoint = 0;
    g_viewState.steadyCam = 0;
    obj->altitude += 50000;
    ViewCameraUpdate();
    EXPECT_EQ(CameraPointRecord.altitude, altitude + 150000);
}

// The toward-target rates: the heading from the camera round to 1,200 past the line from the
// target through the object, 160 or less counting as none; the wingman view without a wingman
// switches itself off.
TEST_F(Camera, TowardTargetRatesWithTheirOffsetAndDeadZone)
{
    MOBJ *obj = Jet();
    MOBJ *target = Place(1, 0x203, kX, kAltitude, kZ + 0x1000000, 0, 0, 0, kZoneX, kZoneZ);
    for (MOBJ *o : {obj, target}) {
        o->worldX = ZoneToWorld((int32_t)o->positionX, o->zoneX);
        o->worldZ = ZoneToWorld((int32_t)o->positionZ, o->zoneZ);
        o->worldAltitude = o->altitude >> 8;
    }
    obj->target = TARGET_SLOT_BIT | 1;
    HeadState.towardTargetView = 1;
    // The camera straight behind, on the line: turn 1,200 round; level, no pitch.
    Camera5(kX, kAltitude, kZ - 100000);
    CameraTargetAngles();
    EXPECT_EQ(HeadState.presetHeading, -1200);
    EXPECT_EQ(HeadState.presetPitch, 0);
    EXPECT_EQ(CameraOrbit.targetPitchOffset, -38);  // toward -1,200 by 1/32
    // Already 15 degrees round: nothing left within the dead zone.
    Camera5(kX + 26795, kAltitude, kZ - 100000);
    CameraTargetAngles();
    EXPECT_EQ(HeadState.presetHeading, 0);
    // The orbit runs them after placing the camera: at azimuth 0, ahead of the jet, it has
    // 28,800 - 15,600 to go, the short way round.
    ViewCameraUpdate();
    EXPECT_EQ(HeadState.presetHeading, 13200);

    HeadState.towardTargetView = 2;
    HeadState.presetHeading = HeadState.presetPitch = 99;
    CameraTargetAngles();
    EXPECT_EQ(HeadState.towardTargetView, 0);
    EXPECT_EQ(HeadState.presetHeading, 0);
    EXPECT_EQ(HeadState.presetPitch, 0);
}

TEST_F(Camera, GatesLeaveTheCameraAlone)
{
    Jet();
    const struct {
        int8_t outside;
        uint8_t tracking;
        int8_t hold;
        int8_t paused;
        uint8_t behind;
        uint8_t frozen;
        int8_t scripted;
    } cases[] = {{0, 1, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0}, {-1, 1, -1, 0, 0, 0, 0},
                 {-1, 1, 0, 1, 0, 0, 0}, {-1, 1, 0, 0, 0, 1, 0}, {-1, 1, 0, 0, 0, 0, 5}};
    for (const auto &c : cases) {
        Camera5(kX, kAltitude, kZ);
        CameraSelectors.outsideView = c.outside;
        g_viewState.trackingCamera = c.tracking;
        g_viewState.cameraHold = c.hold;
        SimPaused = c.paused;
        WorldBehindScreens = c.behind;
        CameraOrbit.cameraFrozen = c.frozen;
        CameraSelectors.viewSelector = c.scripted;
        ViewCameraUpdate();
        EXPECT_EQ(CameraPointRecord.z, kZ);
        EXPECT_EQ(CameraPointRecord.altitude, kAltitude);
    }
    // Paused with the world behind the menu, the camera moves.
    CameraOrbit.cameraFrozen = 0;
    CameraSelectors.viewSelector = 0;
    g_viewState.trackingCamera = 1;
    g_viewState.cameraHold = 0;
    SimPaused = 1;
    WorldBehindScreens = 1;
    ViewCameraUpdate();
    EXPECT_NE(CameraPointRecord.altitude, kAltitude);
    WorldBehindScreens = 0;
}

TEST_F(Camera, ViewDistanceIsCappedAndCheckedPointersOnly)
{
    MOBJ *obj = Jet();
    g_viewParams.eyeGlobalX = ZoneToWorld((int32_t)kX, kZoneX);
    g_viewParams.eyeGlobalZ = ZoneToWorld((int32_t)kZ, kZoneZ) - 0x1000;
    g_viewCore.eyeAltitude = kAltitude;
    g_eastWestScale.scale = 0x10000;
    ViewSequenceEyeOffsetViewed();
    // 5,881 behind the object, which lies 4,096 globals ahead of the eye: 0x1000 - 23
    // globals, x 256, at the approximate length of 15/16 along an axis.
    EXPECT_EQ(CameraOrbit.viewDistance, (0x1000 - 23) * 256 * 15 / 16);
    g_viewParams.eyeGlobalZ = 0;
    ViewSequenceEyeOffsetC(obj);
    EXPECT_EQ(CameraOrbit.viewDistance, 0x7FFFFF);
    CameraOrbit.viewDistance = 5;
    MOBJ stray{};
    const uint32_t errors = DebugInternalErrors();
    const uint8_t disabled = g_debugTrapDisable;
    g_debugTrapDisable = 0;
    ViewSequenceEyeOffsetC(&stray);
    g_debugTrapDisable = disabled;
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(CameraOrbit.viewDistance, 5);
}

}  // namespace
