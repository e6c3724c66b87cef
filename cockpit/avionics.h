// Avionics display bridge: the avionics display library fed every frame and the display
// textures its pages are drawn into. The page byte the drivers read is in gfx/cockpitdraw.h.
#pragma once
#include <cstdint>

#include "gfx/cockpitdraw.h"

// Loads the avionics display library; 1 (and a message box) when it is missing, and the run
// continues without it.
int AvionicsStart(void);
void AvionicsShutdown(void);
// The per-frame fill of the exchange record.
void AvionicsUpdate(void);
