// Eye and view matrix set-up: the path choice, the outside cameras' aim and roll, the panel
// and steep-look flags, the head snaps and clamps, the roll weakening, and the matrix family.
#include <cmath>
#include <cstdlib>

#include "app/disptables.h"
#include "core/approx.h"
#include "tests/render/view_fixture.h"

namespace {

constexpr uint32_t kX = 0x20000000, kZ = 0x30000000;
constexpr int32_t kAltitude = 0x100000;

struct ViewSetup : ViewFixture {
    // The player's aircraft, level and flying, seen from 100,000 units south of it and
    // 100,000 above: the camera looks north (heading 0) 45 degrees down (pitch 3,600).
    MOBJ *Aircraft(int32_t roll)
    {
        MOBJ *obj = Place(0, 0x203, kX, kAltitude, kZ, 0, 0, roll);
        obj->Flags1 = FLAGS1_FLYING;
        g_viewCore.viewedObject = obj;
        CameraAt(kX, kAltitude + 100000, kZ - 100000);
        return obj;
    }
    static void Outside(int8_t selector, uint8_t tracking)
    {
        CameraSelectors.outsideView = selector;
        CameraSelectors.cameraSelector[0] = 1;  // aim at the object
        g_viewState.trackingCamera = tracking;
    }
    static uint16_t Roll() { return g_viewParams.outsideViewAngles[2]; }
};

TEST_F(ViewSetup, PodViewTakesTheInsidePathUnsnappedWithoutRoll)
{
    Place(0, 0x203, kX, kAltitude, kZ, 0, 0, 3000);
    g_viewCore.viewedObject = SimObjectSlot(0);
    Outside(-1, 1);
    EXPECT_TRUE(ViewOutsidePathTaken());
    g_viewState.podViewMode = 2;
    EXPECT_FALSE(ViewOutsidePathTaken());

    ViewParams &v = g_viewParams;
    v.outsideViewAngles[0] = 1234;
    v.headHeading = 10;  // a snap of 7 would make it 14
    v.headPitch = 2410;
    v.headHeadingSnapped = v.headPitchSnapped = 999;
    ViewEyeSetup();
    EXPECT_EQ(v.outsideViewAngles[0], 1234);
    EXPECT_EQ(v.headHeadingSnapped, 999);
    EXPECT_EQ(v.headPitchSnapped, 999);
    Mat4f expected;
    Mat4fCameraBuild(2410, 10, 0, &expected);
    for (int i = 0; i < 16; i++) EXPECT_FLOAT_EQ(v.headMatrixF.e[i], expected.e[i]) << i;
    EXPECT_EQ(v.insideViewAngles[2], 0);
    EXPECT_EQ(v.viewPitchRoll[1], 0u);

    // The cockpit view of the same object snaps the head and keeps the body's roll.
    g_viewState.podViewMode = 0;
    CameraSelectors.outsideView = 0;
    ViewEyeSetup();
    EXPECT_EQ(v.headHeadingSnapped, 14);
    EXPECT_EQ(v.headPitchSnapped, 2409);
    v.headPitch = 0;
    ViewEyeSetup();
    EXPECT_NEAR(v.insideViewAngles[2], 3000, 20);
}

TEST_F(ViewSetup, OutsideCamerasAimAtTheObject)
{
    Aircraft(5000);
    struct Case { int8_t selector; uint8_t tracking; const char *what; };
    const Case cases[] = {{1, 1, "control tower"}, {10, 1, "camera 4"}, {-1, 0, "remote view"}};
    for (const Case &c : cases) {
        Outside(c.selector, c.tracking);
        ViewOutsideRollReset();
        for (int frame = 0; frame < 3; frame++) {
            ViewEyeSetup();
            EXPECT_NEAR(g_viewParams.outsideViewAngles[0], 3600, 2) << c.what;
            EXPECT_EQ(g_viewParams.outsideViewAngles[1], 0) << c.what;
            EXPECT_EQ(Roll(), 0) << c.what << " never rolls";
        }
        EXPECT_EQ(g_viewParams.viewPitchRoll[0], g_viewParams.outsideViewAngles[0]);
    }
    // The start-view pitch looks 8 degrees lower; the camera aimed without roll tracking too.
    g_viewState.startViewPitch = 1;
    CameraSelectors.cameraSelector[0] = (uint8_t)-1;
    ViewEyeSetup();
    EXPECT_NEAR(g_viewParams.outsideViewAngles[0], 4240, 2);
    // Aim mode 0, a held camera and the map view keep the angles as they are.
    g_viewParams.outsideViewAngles[0] = 77;
    CameraSelectors.cameraSelector[0] = 0;
    ViewEyeSetup();
    EXPECT_EQ(g_viewParams.outsideViewAngles[0], 77);
    CameraSelectors.cameraSelector[0] = 1;
    g_viewState.cameraHold = -1;
    ViewEyeSetup();
    EXPECT_EQ(g_viewParams.outsideViewAngles[0], 77);
}

TEST_F(ViewSetup, ANewOutsideViewTakesTheTargetRollAtOnceThenFollowsIt)
{
    MOBJ *obj = Aircraft(2000);
    Outside(-1, 1);
    CameraSelectors.viewSelector = 0;  // no scripted view: the roll key decides
    // Roll 2,000 quartered is 500; kept whole behind the object (azimuth 0) and negated,
    // 28,298; seen from 10 degrees above (elevation 28,000), 28,352; level, 28,350.
    ViewEyeSetup();
    EXPECT_EQ(Roll(), 28350);
    EXPECT_EQ(g_viewParams.viewPitchRoll[1], 28350u);

    // The same view of a roll of 4,000 (target 27,900) moves a sixteenth of the way.
    obj->roll = 4000;
    ViewEyeSetup();
    EXPECT_EQ(Roll(), 28350 + ((27900 - 28350) >> 4));
    // Another placement preset is a new view: the target at once.
    CameraOrbit.placementMode = 3;
    ViewEyeSetup();
    EXPECT_EQ(Roll(), 27900);
    // From the object's side (azimuth 7,200) nothing of the roll is seen.
    CameraOrbit.cameraAzimuth = 7200;
    ViewOutsideRollReset();
    ViewEyeSetup();
    EXPECT_EQ(Roll(), 0);
    // An object that does not fly freely has the target 0, which a fresh mark reaches only by
    // the smoothing: -1 becomes 28,799.
    CameraOrbit.cameraAzimuth = 0;
    obj->Flags1 = FLAGS1_FLYING | FLAGS1_DESTROYED;
    ViewOutsideRollReset();
    ViewEyeSetup();
    EXPECT_EQ(Roll(), 28799);
    // A fly-by keeps the roll at 0.
    obj->Flags1 = FLAGS1_FLYING;
    g_viewState.flyBy = 1;
    ViewOutsideRollReset();
    ViewEyeSetup();
    EXPECT_EQ(Roll(), 0);
}

TEST_F(ViewSetup, TheCameraAimsAtTheLaunchedSeat)
{
    Aircraft(0);
    MOBJ *seat = Place(5, 0x50A, kX + 200000, kAltitude, kZ, 0, 0, 0);
    g_simScene.ejectionSeat = seat;
    Outside(-1, 1);
    ViewEyeSetup();
    // The seat stands 200,000 east of the aircraft: the camera turns east of north (headings
    // above 21,600 look toward +x).
    EXPECT_GT(g_viewParams.outsideViewAngles[1], 21600);
    EXPECT_LT(g_viewParams.outsideViewAngles[1], 28800);
    seat->Flags0 = 0;  // no longer active: back to the aircraft
    ViewEyeSetup();
    EXPECT_EQ(g_viewParams.outsideViewAngles[1], 0);
}

TEST_F(ViewSetup, PanelAndSteepLookFlags)
{
    MOBJ *obj = Aircraft(0);
    CameraSelectors.outsideView = 0;
    struct Case { int32_t pitch, heading; uint8_t hidden; uint8_t panel, steep; };
    const Case cases[] = {
        {2400, 0, 0, 1, 0},     {2400, 7200, 0, 0, 0},  {2400, 25600, 0, 1, 0}, {2400, 3200, 0, 0, 0},
        {2000, 28000, 0, 1, 0}, {1999, 0, 0, 0, 0},     {3200, 7200, 0, 0, 0},  {3201, 7200, 0, 1, 0},
        {3360, 14400, 0, 1, 0}, {3361, 14400, 0, 1, 1}, {14400, 0, 0, 1, 1},    {14401, 0, 0, 0, 0},
        {28720, 0, 0, 0, 0},    {2400, 0, 1, 0, 0},     {5000, 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        g_viewParams.headPitch = (uint16_t)c.pitch;
        g_viewParams.headHeading = (uint16_t)c.heading;
        g_simConfig.cockpitHidden = c.hidden;
        ViewLookFlagsUpdate();
        EXPECT_EQ(g_viewParams.panelFillsView, c.panel) << c.pitch << " " << c.heading << " " << int(c.hidden);
        EXPECT_EQ(g_viewParams.steepLookDown, c.steep) << c.pitch << " " << c.heading << " " << int(c.hidden);
    }
    // Neither flag in an outside view; an ejected pilot has no panel.
    g_simConfig.cockpitHidden = 0;
    g_viewParams.headPitch = 5000;
    CameraSelectors.outsideView = -1;
    ViewLookFlagsUpdate();
    EXPECT_EQ(g_viewParams.panelFillsView, 0);
    EXPECT_EQ(g_viewParams.steepLookDown, 0);
    CameraSelectors.outsideView = 0;
    obj->type = 0xA00;
    ViewLookFlagsUpdate();
    EXPECT_EQ(g_viewParams.panelFillsView, 0);
    EXPECT_EQ(g_viewParams.steepLookDown, 1);
}

TEST_F(ViewSetup, HeadSnapsAndTheNinetyDegreeClamp)
{
    struct Case { int32_t angle, step, snapped; };
    const Case cases[] = {
        {10, 7, 14}, {9, 7, 7}, {28790, 7, 28786}, {28720, 11, 28723}, {0, 7, 0},
        {28798, 7, 0}, {14400, 24, 14400}, {5000, 0, 5000},
    };
    for (const Case &c : cases) EXPECT_EQ(HeadAngleSnap(c.angle, c.step), c.snapped) << c.angle << " " << c.step;

    // The steps come from the display mode's table: 6 and 8 at 800 x 600.
    uint8_t mode = g_displayMode.current;
    g_displayMode.current = 1;
    SelectDisplayModeTable();
    EXPECT_EQ(HeadHeadingSnap(10), 12);
    EXPECT_EQ(HeadPitchSnap(10), 8);
    g_displayMode.current = mode;
    SelectDisplayModeTable();

    // Summed cockpit pitches beyond 90 degrees are held at 90 (no viewed object: the head's
    // angles are the view's).
    g_displayModeParams = {7, 11};
    CameraSelectors.outsideView = 0;
    struct Pitch { uint16_t head; int16_t shake, sag; uint16_t view; };
    const Pitch pitches[] = {{7700, 200, 100, 7200}, {19800, 150, 50, 21600}, {22, -44, 0, 28778},
                             {28710, 100, 0, 12}};
    for (const Pitch &p : pitches) {
        g_viewParams.headPitch = p.head;
        g_viewParams.viewShakePitch = p.shake;
        g_viewParams.viewSagPitch = p.sag;
        ViewEyeSetup();
        EXPECT_EQ(g_viewParams.insideViewAngles[0], p.view) << p.head;
    }
}

TEST_F(ViewSetup, RollScaleKeepsItsShareWithoutOverflow)
{
    // At the full angle the share is 7,200 / 7,168 of the roll, folded about level.
    for (int32_t r : {100, 1800, 14000, 20000}) {
        double kept = r < 14400 ? r * 7200.0 / 7168.0 : 28800.0 - (28800 - r) * 7200.0 / 7168.0;
        EXPECT_NEAR(RollScaleByAngle(r, 7200), kept, 2.0) << r;
    }
    EXPECT_EQ(RollScaleByAngle(5000, 0), 0);
    EXPECT_EQ(RollScaleByAngle(23800, 0), 28800);
    EXPECT_EQ(RollScaleByAngle(7168, 3584), 3584);
}

// The matrices of both paths against the core's builders.
TEST_F(ViewSetup, MatricesAgreeAcrossTheirForms)
{
    ScreenMetrics.zoomX = 178;
    ScreenMetrics.zoomY = 152;
    g_viewCore.scaleZ = 300;
    ViewParams &v = g_viewParams;
    CameraSelectors.outsideView = -1;
    const uint16_t sets[][3] = {{1500, 5000, 2000}, {27000, 20000, 100}, {0, 0, 0}, {7000, 14400, 26000}};
    for (const auto &a : sets) {
        v.outsideViewAngles[0] = a[0];
        v.outsideViewAngles[1] = a[1];
        v.outsideViewAngles[2] = a[2];
        ViewMatrixSetup();
        EXPECT_EQ(g_viewCore.scaleX, 178);
        EXPECT_EQ(g_viewCore.scaleY, 152);
        Mat16 plain;
        MatrixFromAnglesFixed(a[0], a[1], a[2], &plain);
        const int32_t zoom[3] = {178, 152, 300};
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                // The float matrices are by columns what the fixed ones are by rows. Table
                // sines and truncated inner products keep the fixed forms within 3 units.
                EXPECT_NEAR(v.viewMatrixFUnzoomed.e[4 * j + i] * 16384.0, plain.e[3 * i + j], 3.0);
                EXPECT_NEAR(v.viewMatrixFix32.e[3 * j + i], plain.e[3 * i + j], 3.0);
                EXPECT_NEAR(v.viewMatrixF.e[4 * j + i] * 16384.0, ViewMatrix16.e[3 * i + j], 3.0 * zoom[i] / 256.0 + 1.0);
                EXPECT_NEAR(ViewMatrix16.e[3 * i + j], plain.e[3 * i + j] * zoom[i] / 256.0, 1.0);
            }
        }
        // The inverse (8.8, divided by the zoom) times the zoomed matrix (2.14) is the identity.
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                int64_t sum = 0;
                for (int k = 0; k < 3; k++) sum += int64_t{v.viewInverseFix16.e[3 * i + k]} * ViewMatrix16.e[3 * k + j];
                EXPECT_NEAR((double)sum / (1 << 22), i == j ? 1.0 : 0.0, 0.03) << i << j;
                EXPECT_EQ(v.viewInverseFix32.e[3 * i + j], v.viewInverseFix16.e[3 * i + j]);
            }
        }
        // The core's world-to-camera vector (x 64) through the widened matrix, as the view
        // step hands it over, against the float matrix on the same point.
        Mat32 wide;
        MatrixWidenFixed(&ViewMatrix16, &wide);
        for (int i = 0; i < 9; i++) g_viewCore.viewMatrix[i] = wide.e[i];
        // The fixed matrix's few units per entry, over a point of 6,000 units, allow 120.
        Vec3i c = WorldToCameraVector(1000, -2000, 3000);
        Vec3f w = {1000, -2000, 3000}, f;
        Vec3fMulMat4f(&w, &v.viewMatrixF, &f);
        EXPECT_NEAR(c.x, f.x * 64, 120);
        EXPECT_NEAR(c.y, f.y * 64, 120);
        EXPECT_NEAR(c.z, f.z * 64, 120);
    }
}

TEST_F(ViewSetup, EachPathBuildsItsOwnMatrices)
{
    ViewParams &v = g_viewParams;
    MOBJ *player = Place(0, 0x203, kX, kAltitude, kZ, 300, 9000, 1200);
    g_viewCore.viewedObject = player;
    CameraSelectors.outsideView = 0;
    v.headPitch = 2400;
    ViewEyeSetup();
    ViewMatrixSetup();
    Mat4f cockpit = v.cockpitViewMatrixF, head = v.headMatrixF;
    Mat16 alt = v.viewMatrixAltFix16;
    Mat16 expectedAlt;
    MatrixFromAnglesFixedB(v.insideViewAngles[0], v.insideViewAngles[1], v.insideViewAngles[2], &expectedAlt);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(alt.e[i], expectedAlt.e[i]);
        EXPECT_EQ(v.viewMatrixAltFix32.e[i], alt.e[i]);
    }
    Mat32 heading;
    MatrixRotY8_8D(9000, &heading);
    for (int i = 0; i < 9; i++) EXPECT_EQ(v.objectHeading8_8.e[i], heading.e[i]);

    // The outside path leaves the cockpit's matrices and takes the player's attitude as the
    // inside angles.
    CameraSelectors.outsideView = -1;
    v.outsideViewAngles[0] = 100;
    v.outsideViewAngles[1] = 200;
    v.outsideViewAngles[2] = 300;
    ViewMatrixSetup();
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(v.cockpitViewMatrixF.e[i], cockpit.e[i]);
        EXPECT_EQ(v.headMatrixF.e[i], head.e[i]);
    }
    for (int i = 0; i < 9; i++) EXPECT_EQ(v.viewMatrixAltFix16.e[i], alt.e[i]);
    EXPECT_EQ(v.insideViewAngles[0], 300);
    EXPECT_EQ(v.insideViewAngles[1], 9000);
    EXPECT_EQ(v.insideViewAngles[2], 1200);
    Mat16 headingInverse;
    MatrixRotY8_8(28600, &headingInverse);
    for (int i = 0; i < 9; i++) EXPECT_EQ(v.headingInverse8_8.e[i], headingInverse.e[i]);
}

}  // namespace
