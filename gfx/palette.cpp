// Palettes. Not built yet: no palette is loaded.
#include "gfx/palette.h"

void PalettesInit(void) {}

ScreenEffectFlags g_screenEffects = {};

void PalReapplyRequest(void) {}
void PalEffectsReset(void) {}
