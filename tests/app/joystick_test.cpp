// Joystick calibration and flight-control axes: dead zone, sensitivity and smoothing of the
// stick, the throttle's range and steps, the rudder, the calibration steps with their absent
// readings and margins, the defaults and the percentage clamp.
#include <gtest/gtest.h>

#include <cstring>

#include "app/input.h"
#include "app/joystick.h"
#include "cockpit/menus.h"
#include "core/settingsrec.h"
#include "core/simconfig.h"
#include "platform/plinput.h"
#include "shim/dinput7/dinput7_testctl.h"

namespace {

// Writes raw axis values straight into the joystick state record and checks the controls and
// calibration values computed from them. JoyStickToControls turns a reading into roll, pitch,
// throttle and rudder using the ranges in g_settingsRecord, while the calibration calls write
// those ranges from the current reading. The smoothing history in JoySmooth carries over from call
// to call, so tests either run several frames or preset the history to its settled value. SetUp
// gives each axis the range -1024 to 1024 around 0.
struct JoystickFixture : ::testing::Test {
    void SetUp() override
    {
        unsetenv("ZR4_INPUT");
        PlInputStop();
        DiTestSetLiveDevices(false);
        DiTestReset();
        memset(&g_plJoysticks.state, 0, sizeof g_plJoysticks.state);
        JoyControls = {};
        JoySmooth = {};
        JoyPresent = {};
        // The leading -1 means no menu action is pending; with 0 there, the calibration steps do
        // nothing.
        g_menuState = {-1, 0, 0, 0, 0};
        for (SettingsAxis &a : g_settingsRecord.axes) {
            a.minimum = -1024;
            a.centre = 0;
            a.maximum = 1024;
        }
        g_settingsRecord.axes[AXIS_THROTTLE].minimum = -1024;  // full power
        g_settingsRecord.axes[AXIS_THROTTLE].maximum = 1024;   // idle
        // Only stick X gets a dead zone and sensitivity here, yet pitch is expected to follow the
        // same dead zone as roll. The setting of 80 takes effect as 84 raw units.
        g_settingsRecord.axes[AXIS_STICK_X].deadZone = 80;
        g_settingsRecord.axes[AXIS_STICK_X].sensitivity = 100;
        g_simConfig.joystickEnable = 1;
        g_simConfig.throttleEnable = 1;
        g_simConfig.rudderEnable = 1;
        // With 1 the throttle is read from Z, which is the value Stick passes as its third
        // argument.
        g_simConfig.throttleAxis = 1;
    }
    void TearDown() override
    {
        g_simConfig.throttleAxis = 0;
        memset(&g_plJoysticks.state, 0, sizeof g_plJoysticks.state);
    }
    // The state record as a poll would leave it (no joystick is attached, so nothing overwrites it).
    void Stick(int32_t x, int32_t y, int32_t z = 0, int32_t rz = 0)
    {
        g_plJoysticks.state.lX = x;
        g_plJoysticks.state.lY = y;
        g_plJoysticks.state.lZ = z;
        g_plJoysticks.state.lRz = rz;
    }
    void Frames(int n)
    {
        // Each call is one smoothing step, so the count decides how far the average has come.
        for (int i = 0; i < n; i++)
            JoyStickToControls();
    }
};

TEST_F(JoystickFixture, DeadZoneGivesZeroInsideAndSmoothedValuesOutside)
{
    for (int32_t v : {-84, -40, 0, 1, 84}) {
        Stick(v, -v);
        Frames(3);
        EXPECT_EQ(JoyControls.roll, 0) << v;
        EXPECT_EQ(JoyControls.pitch, 0) << v;
    }
    // Roll's average runs 58, 87, 102, 109, 113, 115, 116 and sticks there, since (116 + 117) / 2
    // rounds down to 116. The control stops at 113 because the remaining moves, 2 and then 3, are
    // below 4.
    Stick(1024, -1024);
    Frames(20);
    // (1024 - 84) / 8 = 117 approached by halves; the control follows in steps of 4 or more.
    EXPECT_EQ(JoySmooth.prevX, 116);
    EXPECT_EQ(JoyControls.roll, 113);
    EXPECT_EQ(JoySmooth.prevY, -117);  // -940 >> 3 = -118, averaged toward zero
    EXPECT_EQ(JoyControls.pitch, -114);
    // Smoothed moves of less than 4 leave the control as it is.
    Stick(84 + 110 * 8, -1024);
    Frames(20);
    EXPECT_EQ(JoySmooth.prevX, 110);
    EXPECT_EQ(JoyControls.roll, 113);
    // Back at the centre the average halves until below 4, then both become 0.
    Stick(0, 0);
    // The average goes 55, 27, 13, 6, 3 and then snaps to 0, so ten frames are more than enough.
    Frames(10);
    EXPECT_EQ(JoyControls.roll, 0);
    EXPECT_EQ(JoySmooth.prevX, 0);
}

TEST_F(JoystickFixture, SensitivityScalesBeforeTheEighth)
{
    g_settingsRecord.axes[AXIS_STICK_X].sensitivity = 50;
    Stick(1024, 0);
    Frames(30);
    EXPECT_EQ(JoySmooth.prevX, 57);  // 940 x 50 / 100 >> 3 = 58, averaged
}

TEST_F(JoystickFixture, ThrottleRangeAndSteps)
{
    struct Case {
        int32_t reading;
        int32_t t;
    } cases[] = {{1024, -16}, {-1024, 120}, {0, 52}, {2000, -16}, {-3000, 120}};
    for (const Case &c : cases) {
        Stick(0, 0, c.reading);
        // The throttle passes through two averaging stages. Presetting both to the expected result
        // lets a single call show the range conversion alone.
        JoySmooth.throttleStage1 = JoySmooth.throttleStage2 = c.t;  // settled
        // A start value far from every result makes sure the change exceeds the minimum step of 4,
        // so the control is really written.
        JoyControls.throttle = 1000;
        JoyStickToControls();
        EXPECT_EQ(JoyControls.throttle, c.t) << c.reading;
    }
    // From rest the control moves only in steps of 4 or more.
    JoySmooth = {};
    JoyControls.throttle = 0;
    Stick(0, 0, -1024);
    int32_t last = 0;
    for (int i = 0; i < 30; i++) {
        JoyStickToControls();
        int32_t step = JoyControls.throttle - last;
        EXPECT_TRUE(step == 0 || step >= 4) << step;
        last = JoyControls.throttle;
    }
    // The control may stop up to 3 short of 120, because a last move of less than 4 is not taken.
    EXPECT_GE(last, 117);
    EXPECT_LE(last, 120);
    // Idle equal to full power gives full throttle.
    g_settingsRecord.axes[AXIS_THROTTLE].maximum = -1024;
    JoySmooth.throttleStage1 = JoySmooth.throttleStage2 = 120;
    JoyControls.throttle = 0;
    JoyThrottleToControl();
    EXPECT_EQ(JoyControls.throttle, 120);
}

TEST_F(JoystickFixture, RudderSpan)
{
    struct Case {
        int32_t reading;
        int32_t rudder;
    } cases[] = {{1024, 0}, {-1024, 127}, {0, 63}, {2000, 0}, {-2000, 127}};
    for (const Case &c : cases) {
        Stick(0, 0, 0, c.reading);
        JoyStickToControls();
        EXPECT_EQ(JoyControls.rudder, c.rudder) << c.reading;
    }
    // Minimum and maximum are now equal, and the rudder then gives 127.
    g_settingsRecord.axes[AXIS_RUDDER].minimum = 1024;
    JoyStickToControls();
    EXPECT_EQ(JoyControls.rudder, 127);
}

TEST_F(JoystickFixture, CalibrationCentreMarksPresenceAndKeepsAbsentReadings)
{
    Stick(100, -50);
    JoyCalibCentre();
    // These are references into the settings record, so the checks further down see each later
    // calibration without fetching the axis again.
    const SettingsAxis &x = g_settingsRecord.axes[AXIS_STICK_X];
    const SettingsAxis &y = g_settingsRecord.axes[AXIS_STICK_Y];
    EXPECT_EQ(JoyPresent.stick, 1);
    EXPECT_EQ(x.centre, 100);
    EXPECT_EQ(y.centre, -50);
    // The smoothing history starts from the new centre reading.
    EXPECT_EQ(JoySmooth.prevX, 100);
    // Each side of the centre gets its own scale, 32512 divided by its span: 100 + 1024 = 1124
    // gives 28 and 1024 - 100 = 924 gives 35.
    EXPECT_EQ(x.scaleLow, 32512 / 1124);
    EXPECT_EQ(x.scaleHigh, 32512 / 924);

    // 2000 or more means no axis, but the value is stored.
    Stick(100, 2000);
    JoyCalibCentre();
    EXPECT_EQ(JoyPresent.stick, 0);
    EXPECT_EQ(y.centre, 2000);
    Stick(2000, 0);
    JoyCalibCentre();
    EXPECT_EQ(JoyPresent.stick, 1);  // x may be 2000 itself
    // A disabled joystick counts as absent even with a good reading.
    g_simConfig.joystickEnable = 0;
    Stick(0, 0);
    JoyCalibCentre();
    EXPECT_EQ(JoyPresent.stick, 0);
    g_simConfig.joystickEnable = 1;

    // Ends on the wrong side of the centre move 256 away from it (a minimum not below 0).
    g_settingsRecord.axes[AXIS_STICK_X].minimum = 700;
    g_settingsRecord.axes[AXIS_STICK_X].maximum = 300;
    Stick(500, 0);
    JoyCalibCentre();
    EXPECT_EQ(x.minimum, 244);
    EXPECT_EQ(x.maximum, 756);
    // Here 100 - 256 would be -156, so the minimum stops at 0.
    g_settingsRecord.axes[AXIS_STICK_X].minimum = 600;
    Stick(100, 0);
    JoyCalibCentre();
    EXPECT_EQ(x.minimum, 0);
}

TEST_F(JoystickFixture, CalibrationEndsThrottleRudderAndTheMenuGuard)
{
    Stick(-900, -800, 0, 0);
    JoyCalibMin();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].minimum, -900);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_Y].scaleLow, 32512 / 800);
    // Y reads 0, the same as its centre, so the upper span is zero; the scale comes out as 32512,
    // as if the span were 1.
    Stick(900, 0);
    JoyCalibMax();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].maximum, 900);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_Y].scaleHigh, 32512);  // maximum equals centre

    Stick(0, 0, -1000);
    // Full power is stored in the minimum field and idle in the maximum, so the names of the calls
    // and the fields run opposite ways.
    JoyCalibThrottleMax();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_THROTTLE].minimum, -1000);
    Stick(0, 0, 1000);
    JoyCalibThrottleMin();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_THROTTLE].maximum, 1000);
    EXPECT_EQ(JoyPresent.throttle, 1);
    g_simConfig.throttleAxis = 2;  // the slider
    g_plJoysticks.state.rglSlider[0] = 65535;
    // As with the stick, an out-of-range reading marks the throttle absent but is still stored as
    // the end value.
    JoyCalibThrottleMin();
    EXPECT_EQ(JoyPresent.throttle, 0);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_THROTTLE].maximum, 65535);

    Stick(0, 0, 0, 30);
    JoyCalibRudderCentre();
    EXPECT_EQ(JoyPresent.rudder, 1);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_RUDDER].centre, 30);
    Stick(0, 0, 0, 2500);
    JoyCalibRudderCentre();
    EXPECT_EQ(JoyPresent.rudder, 0);
    Stick(0, 0, 0, -600);
    JoyCalibRudderMin();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_RUDDER].minimum, -600);
    Stick(0, 0, 0, 700);
    JoyCalibRudderMax();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_RUDDER].maximum, 700);

    // A pending menu action holds every calibration step.
    g_menuState.actionIndex = 0;
    Stick(123, 0);
    JoyCalibCentre();
    JoyCalibMin();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].centre, 0);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].minimum, -900);
}

TEST_F(JoystickFixture, DefaultsResetAndPercentClamp)
{
    g_settingsRecord.axes[AXIS_STICK_X].centre = 500;
    // A centre of 500 leaves the minimum at -1024; it is not replaced by half the centre, 250.
    JoyCalibDefaults();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].minimum, -1024);
    // The range now follows the centre: 0x2345 is 9029, giving 4514 and 13543. For Y the halving
    // is a shift that rounds down, so -101 gives -51, and -101 - 51 = -152.
    g_settingsRecord.axes[AXIS_STICK_X].centre = 0x12345;  // taken as 16 bits: 0x2345
    g_settingsRecord.axes[AXIS_STICK_Y].centre = -101;
    JoyCalibDefaults();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].minimum, 0x2345 >> 1);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].maximum, 0x2345 + (0x2345 >> 1));
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_Y].minimum, -51);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_Y].maximum, -152);

    Stick(40, 60);
    // Unlike JoyCalibDefaults, this takes the current reading as the centre first, and even small
    // centres set the range.
    JoyCalibReset();
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].centre, 40);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].minimum, 20);  // centre / 2
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_X].maximum, 60);  // centre x 1.5
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_Y].minimum, 30);
    EXPECT_EQ(g_settingsRecord.axes[AXIS_STICK_Y].maximum, 90);

    struct Case {
        int32_t in, out;
    } cases[] = {{120, 100}, {100, 100}, {99, 99}, {50, 50}, {34, 34}, {33, 33}, {-16, 33}};
    for (const Case &c : cases) {
        int32_t out = 0;
        ThrottleClampPercent(c.in, &out);
        EXPECT_EQ(out, c.out) << c.in;
        EXPECT_EQ(ThrottleClampPercentC(c.in), c.out);
    }
    JoyControls.throttle = 120;
    JoySmooth.throttleStage1 = JoySmooth.throttleStage2 = 64;
    Stick(0, 0, 0);  // t = 52: the stages give 58, then 61
    JoyStickToControls();  // the update itself reads nothing
    // The call above has already moved the control and both stages, so they are set again to make
    // the traced numbers hold for the update alone.
    JoyControls.throttle = 120;
    JoySmooth.throttleStage1 = JoySmooth.throttleStage2 = 64;
    JoyThrottleUpdate();
    EXPECT_EQ(JoyControls.throttle, 61);
    // The update also stores the throttle as a percentage, clamped to 33..100; 61 passes
    // unchanged.
    EXPECT_EQ(g_simConfig.militaryPower, 61);
    JoyControls.throttle = -16;
    JoySmooth.throttleStage1 = JoySmooth.throttleStage2 = -16;
    g_settingsRecord.axes[AXIS_THROTTLE].maximum = 0;  // the reading 0 is now idle
    JoyThrottleUpdate();
    // The control is at -16 here, so the stored percentage is raised to the lower limit of 33.
    EXPECT_EQ(g_simConfig.militaryPower, 33);
}

TEST_F(JoystickFixture, ControllerFlags)
{
    // The upper four bits are set beforehand to show that the setters leave them alone.
    JoyControllerFlags = 0xf0;
    g_simConfig.joystickEnable = 1;
    g_simConfig.throttleEnable = 1;
    g_simConfig.rudderEnable = 0;
    JoyFlagsSetStick();
    JoyFlagsSetThrottle();
    JoyFlagsSetRudder();
    // Stick is bit 1, rudder 4 and throttle 8, so 0xf0 + 1 + 8 = 0xf9. Afterwards the throttle
    // setter clears its 8 and the rudder setter adds 4, giving 0xf5; each one changes only its own
    // bit.
    EXPECT_EQ(JoyControllerFlags, 0xf9);
    g_simConfig.throttleEnable = 0;
    g_simConfig.rudderEnable = 1;
    JoyFlagsSetThrottle();
    JoyFlagsSetRudder();
    EXPECT_EQ(JoyControllerFlags, 0xf5);
}

}  // namespace
