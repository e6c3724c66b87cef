// Throttle keys, commanded speed and fuel burn; the steering-limit step. Not built yet: the
// commanded speed stays as it is, no speed is lost to attitude and the steering-limit step
// leaves the commanded rates as they are.
#include "sim/throttle.h"

void SpeedAndFuelStep(MOBJ *) {}
int32_t ObjectAttitudeScore(MOBJ *) { return 0; }
void SteeringLimitStep(MOBJ *) {}
