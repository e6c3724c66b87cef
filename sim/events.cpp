// Crash, kill and hit events. Not built yet: a crash is not reported and no wingman is found.
#include "sim/events.h"

void CrashReport(MOBJ *, int) {}

MOBJ *FindMarkedMissionObject(void) { return nullptr; }
