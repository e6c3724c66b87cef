// World renderer. Not built yet: only the full-redraw countdown exists.
#include "render/worldrender.h"

uint8_t RenderFullRedrawCount;
