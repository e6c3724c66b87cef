// Storage of the sky drawing state.
#include "render/sky.h"

SkyShadeState g_skyShade;
