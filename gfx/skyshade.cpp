// Storage of the sky drawing state.
#include "gfx/skyshade.h"

SkyShadeState g_skyShade;
