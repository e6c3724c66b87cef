// Palette entries and panels. Not built yet: the palette grid draws nothing.
#include "gfx/palentry.h"

void PalShow_Vga(void) {}
