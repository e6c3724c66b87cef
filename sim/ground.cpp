// Ground contact, landing and take-off. Not built yet: the ground and air steps change nothing.
#include "sim/ground.h"

void GroundStep(MOBJ *) {}
void AircraftAutoConfigStep(MOBJ *) {}
