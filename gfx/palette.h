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

// The current palette: 256 entries of red, green, blue, 6 bits used (0 .. 63).
extern uint8_t PalTable[256][3];
// The base palette: all 0; PalRestoreBase copies it over PalTable.
extern uint8_t PalBase[256][3];

// A screen tint: alpha 0 .. 0xFFFF (0: not drawn), channels as 6-bit values times 256.
struct ScreenTint {
    uint32_t alpha;
    int32_t red, green, blue;
};
extern ScreenTint SceneTint, OverlayTint;
