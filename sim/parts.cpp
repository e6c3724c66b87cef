// Aircraft moving parts. Not built yet: no bay door ever opens, so closing does nothing.
#include "sim/parts.h"

void PartPairACloseIfOpen(MOBJ *) {}
