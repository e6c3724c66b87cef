// Throttle keys, commanded speed and fuel burn. Not built yet: the commanded speed stays as
// it is and no speed is lost to attitude.
#include "sim/throttle.h"

void SpeedAndFuelStep(MOBJ *) {}
int32_t ObjectAttitudeScore(MOBJ *) { return 0; }
