// Display modes: the requested and the current display-mode number (0..8, or 0x37 for the
// low-resolution mode) and the per-frame check that sets a new mode. The mode record itself
// (g_displayMode) sits in core/base/framestate.h, because the driver switch and the 2D layer
// read and restore it too.
#pragma once
#include <cstdint>

#include "core/base/framestate.h"
