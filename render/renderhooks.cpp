// The renderer's table of calls into the application layer.
#include "render/renderhooks.h"

RenderHooks g_renderHooks;

void RenderHooksInstall(const RenderHooks *hooks) { g_renderHooks = hooks ? *hooks : RenderHooks{}; }
