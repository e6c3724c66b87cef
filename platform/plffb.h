// Force-feedback effects of the current joystick: the four standard effects (buffeting, Y
// vibration, jolt, vector force), the reflex effects bound to trigger buttons, pause and
// continue, and the error texts.
#pragma once
#include <cstdint>

#include "platform/plinput.h"

enum { PL_FX_BUFFETING = 0, PL_FX_YVIBRATION = 1, PL_FX_JOLT = 2, PL_FX_VECTORFORCE = 3 };

// Creates the four standard effects on a force-feedback joystick; stops at the first failure.
int PlESCreateEffects(PlJoystick *joystick);
