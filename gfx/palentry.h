// Palette entries, palette ramps and bevelled panels.
#pragma once

// The software set's palette grid in the lower right corner.
void PalShow_Vga(void);
