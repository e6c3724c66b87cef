// Simulator clock storage. Not built yet beyond the record.
#include "core/base/simclock.h"

SimClockState SimClock;
