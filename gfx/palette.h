// Palettes and screen tints: the palette files, PalTable with its base copy, the per-frame
// palette effects and the scene and overlay tints.
#pragma once

#include <cstdint>

void PalettesInit(void);

// The three screen-effect switches the tints test; the settings apply sets them.
struct ScreenEffectFlags {
    uint8_t blackOut;
    uint8_t redOut;
    uint8_t sunGlare;
};
extern ScreenEffectFlags g_screenEffects;

// Asks for the palette to be applied again at the next palette step (after a driver or mode
// change).
void PalReapplyRequest(void);
// Resets the palette effects (roles, tints) to their start state.
void PalEffectsReset(void);
