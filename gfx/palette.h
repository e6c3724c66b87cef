// Palettes and screen tints: the palette files, PalTable with its base copy, the per-frame
// palette effects and the scene and overlay tints.
#pragma once

void PalettesInit(void);

#include <cstdint>

// The three screen-effect switches the tints test; the settings apply sets them.
struct ScreenEffectFlags {
    uint8_t blackOut;
    uint8_t redOut;
    uint8_t sunGlare;
};
extern ScreenEffectFlags g_screenEffects;
