// Storage of the renderer's scene options.
#include "render/renderopts.h"

RenderOptions g_renderOptions = {};
