// Palettes and screen tints: the palette files, PalTable with its base copy, the per-frame
// palette effects and the scene and overlay tints.
#pragma once

void PalettesInit(void);
// Asks for the palette to be applied again at the next palette step (after a driver or mode
// change).
void PalReapplyRequest(void);
// Resets the palette effects (roles, tints) to their start state.
void PalEffectsReset(void);
