// World renderer: draws one in-flight frame; keeps the full-redraw countdown.
#pragma once
#include <cstdint>

// Frames still to be drawn in full; the driver switch and the mode set set it to 3.
extern uint8_t RenderFullRedrawCount;
