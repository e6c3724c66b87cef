// Display modes: the requested and the current display-mode number (0..8, or 0x37 for the
// low-resolution mode) and the per-frame check that sets a new mode.
#pragma once
#include <cstdint>

struct DisplayModeState {
    uint8_t requested;
    uint8_t current;
};
extern DisplayModeState g_displayMode;
