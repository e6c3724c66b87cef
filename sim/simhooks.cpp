// The simulation's table of calls up, empty until the application installs it.
#include "sim/simhooks.h"

SimHooks g_simHooks;

void SimHooksInstall(const SimHooks *hooks) { g_simHooks = hooks ? *hooks : SimHooks{}; }
