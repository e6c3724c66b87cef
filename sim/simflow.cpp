// Flight state shared with the simulation. Not built yet: no object table exists.
#include "sim/simflow.h"

uint8_t FlightBits;

MOBJ *SimObjectSlot(int) { return nullptr; }
