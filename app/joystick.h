// Joystick calibration and flight-control axes: turns the joystick readings into roll,
// pitch, throttle and rudder controls (dead zone, sensitivity, smoothing, change threshold)
// and captures the calibration values of the settings record for the joystick page.
#pragma once
#include <cstdint>

#include "core/inputstate.h"

// The control outputs (JoyControls) and the controller-flags byte (JoyControllerFlags) are
// core records, core/inputstate.h: the simulation, the view code and force feedback read them.

// Set by the calibration steps, read by the joystick page.
struct JoyPresenceState {
    uint8_t stick;
    uint8_t throttle;
    uint8_t rudder;
};
extern JoyPresenceState JoyPresent;

// Smoothing state.
struct JoySmoothState {
    int32_t prevX;
    int32_t prevY;
    int32_t throttleStage1;
    int32_t throttleStage2;
};
extern JoySmoothState JoySmooth;

void JoyRead(void);
void JoyStickToControls(void);
void JoyThrottleToControl(void);
void JoyCalibCentre(void);
void JoyCalibMin(void);
void JoyCalibMax(void);
void JoyCalibThrottleMax(void);
void JoyCalibThrottleMin(void);
void JoyCalibRudderCentre(void);
void JoyCalibRudderMin(void);
void JoyCalibRudderMax(void);
void JoyThrottleUpdate(void);
void JoyCalibDefaults(void);
// Calibration defaults used when the settings file is missing.
void JoyCalibReset(void);
void JoyFlagsSetStick(void);
void JoyFlagsSetThrottle(void);
void JoyFlagsSetRudder(void);

// Clamps a throttle percentage to 33..100.
void ThrottleClampPercent(int32_t value, int32_t *out);
int32_t ThrottleClampPercentC(int32_t value);
