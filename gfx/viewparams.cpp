// Storage of the current view's parameters (the renderer writes them). Until the first view
// window the depth constant is that of a 640-pixel window and the zoom ratio 1.
#include "gfx/viewparams.h"

ViewParams g_viewParams = [] {
    ViewParams p{};
    p.depthConstant = 1.0f / 320.0f;
    p.zoomRatio = 1.0f;
    return p;
}();
