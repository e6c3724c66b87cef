// The graphics layer's table of calls up, empty until the application installs it.
#include "gfx/gfxhooks.h"

GfxHooks g_gfxHooks;

void GfxHooksInstall(const GfxHooks *hooks) { g_gfxHooks = hooks ? *hooks : GfxHooks{}; }
