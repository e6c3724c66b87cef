// Storage of the renderer's scene options.
#include "gfx/renderopts.h"

RenderOptions g_renderOptions = {};
