// Force-feedback effects. Not built yet: no effect is created.
#include "platform/plffb.h"

int PlESCreateEffects(PlJoystick *) { return 0; }
