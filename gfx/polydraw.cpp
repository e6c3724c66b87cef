// Storage of the polygon hand-over state.
#include "gfx/polydraw.h"

PolyDrawState g_polyDraw;
