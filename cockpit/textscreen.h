// Text-screen engine. Not built yet: only the draw bytes it sets for the drivers exist
// (gfx/cockpitdraw.h).
#pragma once
#include <cstdint>

#include "gfx/cockpitdraw.h"
