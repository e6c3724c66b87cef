// Crash, kill and hit events. Not built yet: a crash is not reported and no wingman is found;
// the wingman mark of a script is recorded in the run result.
#include "sim/events.h"

#include "world/worlddata.h"

void CrashReport(MOBJ *, int) {}

MOBJ *FindMarkedMissionObject(void) { return nullptr; }

void WingmanPresentMark(void) { RunResultWord(RES_LOSS_CAUSE) = 1; }

void KillAccount(MOBJ *, MOBJ *, int) {}
void WingmanFormUpOrder(void) { (void)FindMarkedMissionObject(); }
void WingmanAttackOrder(void) { (void)FindMarkedMissionObject(); }
void WingmanHoldOrder(void) { (void)FindMarkedMissionObject(); }
