// Avionics display bridge: the avionics display library fed every frame and the display
// textures its pages are drawn into.
#pragma once
#include <cstdint>

// 1 while the avionics pages draw into a display texture; the frame-buffer preparation clears it.
extern uint8_t AvionicsPageByte;
