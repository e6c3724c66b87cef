// Shut-down. Not built yet: nothing was started, so nothing is stopped.
#include "core/app/shutdown.h"

void SimShutdown(void) {}
