// Joystick calibration. Not built yet beyond the percentage clamp: the calibration reset
// leaves the record as it is.
#include "core/app/joystick.h"

int32_t ThrottleClampPercentC(int32_t value)
{
    if (value >= 100)
        return 100;
    if (value <= 33)
        return 33;
    return value;
}

void JoyCalibReset(void) {}
