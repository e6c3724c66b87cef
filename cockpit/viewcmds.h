// In-flight view commands. Not built yet: the map-view bytes the view keys set are in
// gfx/cockpitdraw.h, and the map view stays off.
#pragma once
#include <cstdint>

#include "gfx/cockpitdraw.h"

// The view toggle of the simulation pass: a pending switch between the cockpit and the
// outside view takes effect.
void ViewOutsideToggle(void);
