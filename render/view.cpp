// Storage of the renderer's current view.
#include "render/view.h"

ViewParams g_viewParams;
