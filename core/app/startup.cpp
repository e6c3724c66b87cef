// Simulator start-up. Not built yet: start-up succeeds with nothing started.
#include "core/app/startup.h"

void ClearSimGlobals(void) {}
void ResetDataPointers(void) {}
void LogVersionBanner(void) {}
void SimStartup(void) {}
