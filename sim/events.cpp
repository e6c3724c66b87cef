// Crash, kill and hit events. Not built yet: a crash is not reported.
#include "sim/events.h"

void CrashReport(MOBJ *, int) {}
