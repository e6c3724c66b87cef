// Avionics display bridge: the avionics display library fed every frame and the display
// textures its pages are drawn into.
#pragma once
#include <cstdint>

// 1 while the avionics pages draw into a display texture; the frame-buffer preparation clears it.
extern uint8_t AvionicsPageByte;

// Loads the avionics display library; 1 (and a message box) when it is missing, and the run
// continues without it.
int AvionicsStart(void);
void AvionicsShutdown(void);
// The per-frame fill of the exchange record.
void AvionicsUpdate(void);
