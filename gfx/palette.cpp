// Palettes. Not built yet: no palette is loaded.
#include "gfx/palette.h"

void PalettesInit(void) {}
void PalReapplyRequest(void) {}
void PalEffectsReset(void) {}
