// Joystick calibration and flight-control axes. Writes the control outputs and the
// controller-flags byte (core records); owns the presence bytes and the smoothing state; the
// calibration values themselves live in the settings record.
#include "app/joystick.h"

#include "app/input.h"
#include "cockpit/menus.h"
#include "core/settingsrec.h"
#include "core/simconfig.h"

JoyPresenceState JoyPresent;
JoySmoothState JoySmooth;

enum : int32_t { JOY_ABSENT_READING = 2000, JOY_CALIB_MARGIN = 256, JOY_SCALE_FULL = 32512 };

static int32_t Abs32(int32_t v) { return v < 0 ? -v : v; }

// Works for readings outside the percentage range too: -16 gives 33 and 120 gives 100, the two
// ends JoyThrottleToControl can produce.
void ThrottleClampPercent(int32_t value, int32_t *out)
{
    if (value >= 100)
        value = 100;
    else if (value <= 33)
        value = 33;
    *out = value;
}

int32_t ThrottleClampPercentC(int32_t value)
{
    int32_t out;
    ThrottleClampPercent(value, &out);
    return out;
}

void JoyRead(void) { JoystickReadFiltered(); }

// Dead zone (plus 4), sensitivity in percent, then an eighth.
static int32_t JoyShapeAxis(int32_t v)
{
    // Roll and pitch are both shaped with the dead zone and sensitivity of the stick X record, so
    // a change to that record alters both controls.
    const SettingsAxis &a = g_settingsRecord.axes[AXIS_STICK_X];
    int32_t mag = Abs32(v) - (a.deadZone + 4);
    if (mag < 0)
        mag = 0;
    // The sign goes back on in 64 bits, so the product with the sensitivity cannot overflow. With
    // dead zone 0 and sensitivity 100, a reading of -1004 becomes -1000 and then -125.
    int64_t s = v < 0 ? -(int64_t)mag : mag;
    return (int32_t)((s * a.sensitivity / 100) >> 3);
}

// Averages the new value with the last average, so a step from 0 to a steady 100 gives 50, 75, 87.
// An average below 4 clears both the control and the history, which brings the control to an exact
// zero.
static void JoySmoothAxis(int32_t shaped, int32_t *prev, int16_t *control)
{
    int32_t avg = (shaped + *prev) / 2;
    if (Abs32(avg) < 4) {
        *control = 0;
        *prev = 0;
        return;
    }
    *prev = avg;
    // The history has already moved on, so a slow drift still reaches the control once it is 4
    // away; smaller jitter leaves the control alone.
    if (Abs32(avg - *control) >= 4)
        *control = (int16_t)avg;
}

// (reading distance, at least 0) x factor / span as the unsigned 32-bit division it was.
static uint32_t JoyRatio(int32_t distance, uint32_t factor, int32_t span)
{
    // A negative distance would turn into a huge unsigned number in the division below. The
    // callers rule out a zero span.
    if (distance < 0)
        distance = 0;
    return (uint32_t)distance * factor / (uint32_t)span;
}

// Maps the throttle reading to -16..120, with the calibrated maximum as idle and the minimum as
// full. With idle 1000 and full 0, a reading of 500 gives 68 - 16 = 52. Equal calibration values
// skip the division and give 120.
void JoyThrottleToControl(void)
{
    const SettingsAxis &a = g_settingsRecord.axes[AXIS_THROTTLE];
    int32_t idle = a.maximum, full = a.minimum;
    int64_t t = 120;
    if (idle != full) {
        t = (int64_t)JoyRatio(idle - InputEventState.throttle, 136, idle - full) - 16;
        if (t > 120)
            t = 120;
    }
    // Two averaging stages, each rounded by the added 1. From zero history a target of 120 gives m
    // = 60 and n = 30; stage 1 then takes the old stage 2, so the order of these assignments
    // matters.
    int32_t m = (int32_t)((t + JoySmooth.throttleStage1 + 1) >> 1);
    int32_t n = (m + JoySmooth.throttleStage2 + 1) >> 1;
    JoySmooth.throttleStage1 = JoySmooth.throttleStage2;
    JoySmooth.throttleStage2 = n;
    if (Abs32(n - JoyControls.throttle) >= 4)
        JoyControls.throttle = n;
}

void JoyStickToControls(void)
{
    JoyRead();
    int32_t x = JoyShapeAxis(InputEventState.stickX);
    int32_t y = JoyShapeAxis(InputEventState.stickY);
    JoySmoothAxis(y, &JoySmooth.prevY, &JoyControls.pitch);
    JoySmoothAxis(x, &JoySmooth.prevX, &JoyControls.roll);
    JoyThrottleToControl();
    const SettingsAxis &r = g_settingsRecord.axes[AXIS_RUDDER];
    if (r.maximum == r.minimum) {
        JoyControls.rudder = 127;
    } else {
        // The maximum reading gives 0 and the minimum 127. Readings past the maximum stay at 0
        // through JoyRatio, those past the minimum are capped on the next line.
        uint32_t v = JoyRatio(r.maximum - InputEventState.rudder, 127, r.maximum - r.minimum);
        JoyControls.rudder = v > 127 ? 127 : (int32_t)v;
    }
}

// ---- calibration ----

static bool JoyMenuBusy(void) { return g_menuState.actionIndex >= 0; }

// Scale per unit of travel: a span of 500 gives 32512 / 500 = 65. Equal ends return the full scale
// instead of dividing by zero.
static int32_t JoyScale(int32_t upper, int32_t lower)
{
    if (upper == lower)
        return JOY_SCALE_FULL;
    return (int32_t)((uint32_t)JOY_SCALE_FULL / (uint32_t)(upper - lower));
}
static void JoyScaleLow(SettingsAxis *a) { a->scaleLow = JoyScale(a->centre, a->minimum); }
static void JoyScaleHigh(SettingsAxis *a) { a->scaleHigh = JoyScale(a->maximum, a->centre); }

// A minimum not below the centre, or a maximum not above it, moves 256 away from it.
static void JoyCalibMargins(SettingsAxis *a)
{
    if (a->minimum >= a->centre) {
        a->minimum = a->centre - JOY_CALIB_MARGIN;
        if (a->minimum < 0)
            a->minimum = 0;
    }
    if (a->maximum <= a->centre)
        a->maximum = a->centre + JOY_CALIB_MARGIN;
    JoyScaleLow(a);
    JoyScaleHigh(a);
}

void JoyCalibCentre(void)
{
    if (JoyMenuBusy())
        return;
    JoyRead();
    SettingsAxis &x = g_settingsRecord.axes[AXIS_STICK_X];
    SettingsAxis &y = g_settingsRecord.axes[AXIS_STICK_Y];
    x.centre = InputEventState.stickX;
    y.centre = InputEventState.stickY;
    JoySmooth.prevX = x.centre;
    JoySmooth.prevY = y.centre;
    JoyPresent.stick = g_simConfig.joystickEnable && x.centre <= JOY_ABSENT_READING && y.centre < JOY_ABSENT_READING;
    // An absent stick keeps its old limits and scales, although its centre has already been
    // overwritten.
    if (!JoyPresent.stick)
        return;
    JoyCalibMargins(&x);
    JoyCalibMargins(&y);
}

void JoyCalibMin(void)
{
    if (JoyMenuBusy())
        return;
    JoyRead();
    SettingsAxis &x = g_settingsRecord.axes[AXIS_STICK_X];
    SettingsAxis &y = g_settingsRecord.axes[AXIS_STICK_Y];
    x.minimum = InputEventState.stickX;
    y.minimum = InputEventState.stickY;
    JoyScaleLow(&x);
    JoyScaleLow(&y);
}

void JoyCalibMax(void)
{
    if (JoyMenuBusy())
        return;
    JoyRead();
    SettingsAxis &x = g_settingsRecord.axes[AXIS_STICK_X];
    SettingsAxis &y = g_settingsRecord.axes[AXIS_STICK_Y];
    x.maximum = InputEventState.stickX;
    y.maximum = InputEventState.stickY;
    JoyScaleHigh(&x);
    JoyScaleHigh(&y);
}

void JoyCalibThrottleMax(void)
{
    if (JoyMenuBusy())
        return;
    JoyRead();
    // Full throttle is the low end of the axis, so the "max" step stores the minimum;
    // JoyThrottleToControl relies on this direction.
    g_settingsRecord.axes[AXIS_THROTTLE].minimum = InputEventState.throttle;
}

void JoyCalibThrottleMin(void)
{
    if (JoyMenuBusy())
        return;
    JoyRead();
    g_settingsRecord.axes[AXIS_THROTTLE].maximum = InputEventState.throttle;
    JoyPresent.throttle = g_simConfig.throttleEnable && InputEventState.throttle < JOY_ABSENT_READING;
}

void JoyCalibRudderCentre(void)
{
    if (JoyMenuBusy())
        return;
    JoyRead();
    SettingsAxis &r = g_settingsRecord.axes[AXIS_RUDDER];
    r.centre = InputEventState.rudder;
    JoyPresent.rudder = g_simConfig.rudderEnable && r.centre < JOY_ABSENT_READING;
    if (JoyPresent.rudder)
        JoyCalibMargins(&r);
}

void JoyCalibRudderMin(void)
{
    if (JoyMenuBusy())
        return;
    JoyRead();
    SettingsAxis &r = g_settingsRecord.axes[AXIS_RUDDER];
    r.minimum = InputEventState.rudder;
    JoyScaleLow(&r);
}

void JoyCalibRudderMax(void)
{
    if (JoyMenuBusy())
        return;
    JoyRead();
    SettingsAxis &r = g_settingsRecord.axes[AXIS_RUDDER];
    r.maximum = InputEventState.rudder;
    JoyScaleHigh(&r);
}

// Does not read the joystick itself: it works on the throttle value already in InputEventState.
void JoyThrottleUpdate(void)
{
    JoyThrottleToControl();
    ThrottleClampPercent(JoyControls.throttle, &g_simConfig.militaryPower);
}

void JoyCalibDefaults(void)
{
    SettingsAxis &x = g_settingsRecord.axes[AXIS_STICK_X];
    SettingsAxis &y = g_settingsRecord.axes[AXIS_STICK_Y];
    // The X centre alone decides for both axes. Otherwise the limits become half and one and a
    // half times the centre, so 400 gives 200..600.
    if (x.centre == 500)
        return;
    int32_t c = (int16_t)x.centre;
    x.minimum = c >> 1;
    x.maximum = c + (c >> 1);
    c = y.centre;
    y.minimum = c >> 1;
    y.maximum = c + (c >> 1);
}

// The first pass captures the centres the defaults are derived from. The defaults set limits but
// no scales, so the second pass is needed to compute the scales.
void JoyCalibReset(void)
{
    JoyCalibCentre();
    JoyCalibDefaults();
    JoyCalibCentre();
}

void JoyFlagsSetStick(void)
{
    // Bits 0 and 1 belong to the stick, 0x04 to the rudder and 0x08 to the throttle; each setter
    // clears its own bits first and keeps the others.
    JoyControllerFlags = (uint8_t)((JoyControllerFlags & ~0x03) | (g_simConfig.joystickEnable & 0x03));
}

void JoyFlagsSetThrottle(void)
{
    JoyControllerFlags = (uint8_t)((JoyControllerFlags & ~0x08) | (g_simConfig.throttleEnable ? 0x08 : 0));
}

void JoyFlagsSetRudder(void)
{
    JoyControllerFlags = (uint8_t)((JoyControllerFlags & ~0x04) | (g_simConfig.rudderEnable ? 0x04 : 0));
}
