// Flight dynamics. Not built yet: there is no turbulence, and no attitude changes.
#include "sim/dynamics.h"

int32_t AttitudeTurbulenceTerm;
void ObjectMotionStep(MOBJ *) {}
