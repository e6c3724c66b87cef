// Ejection and parachute. Not built yet: no ejection runs.
#include "sim/eject.h"

void ObjectEjectStep(MOBJ *) {}
