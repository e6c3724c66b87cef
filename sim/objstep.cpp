// Per-object simulation step. Not built yet: objects keep their place, and a world-coordinate
// rebuild changes nothing.
#include "sim/objstep.h"

uint8_t ObjectStepCountdowns[2];

void ObjectSimulate(MOBJ *) {}
void ObjectUpdateWorldCoords(MOBJ *) {}
