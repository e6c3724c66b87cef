// Joystick calibration and flight-control axes: turns the joystick readings into roll,
// pitch, throttle and rudder controls (dead zone, sensitivity, smoothing, change threshold)
// and captures the calibration values of the settings record for the joystick page.
#pragma once
#include <cstdint>

#include "core/inputstate.h"

// The control outputs (JoyControls) are a core record, core/inputstate.h: the simulation, the
// view code and force feedback read them.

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

// Bits 0-1 stick, 2 rudder, 3 throttle enable, as the joystick page last copied them.
extern uint8_t JoyControllerFlags;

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
