// Storage of the current view's parameters (the renderer writes them). Until the first view
// window the depth constant is that of a 640-pixel window and the zoom ratio 1; the zoom base
// starts at 1.0 (256), so no zoom ratio divides by 0 before the flight start sets it.
#include "gfx/viewparams.h"

static ViewParams ViewParamsStart(void)
{
    ViewParams p{};
    p.depthConstant = 1.0f / 320.0f;
    p.zoomRatio = 1.0f;
    p.zoomZBase = 256;
    return p;
}

ViewParams g_viewParams = ViewParamsStart();
