// Storage of the current view's parameters (the renderer writes them).
#include "gfx/viewparams.h"

ViewParams g_viewParams;
