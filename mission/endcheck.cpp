// Mission end check. Not built yet: no mission has goals, so every mission stays open.
#include "mission/endcheck.h"

int MissionCheckEnd(void) { return 0; }
