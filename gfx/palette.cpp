// Palettes. Not built yet: no palette is loaded.
#include "gfx/palette.h"

void PalettesInit(void) {}

ScreenEffectFlags g_screenEffects = {};

void PalReapplyRequest(void) {}
void PalEffectsReset(void) {}

uint8_t PalTable[256][3];
uint8_t PalBase[256][3];
ScreenTint SceneTint, OverlayTint;
