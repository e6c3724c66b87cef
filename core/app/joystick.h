// Joystick calibration and flight-control axes: the calibration values of the settings
// record, the presence bytes and the control outputs.
#pragma once
#include <cstdint>

// Clamps a throttle percentage to 33..100.
int32_t ThrottleClampPercentC(int32_t value);
// Calibration defaults used when the settings file is missing.
void JoyCalibReset(void);
