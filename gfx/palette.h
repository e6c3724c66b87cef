// Palettes and screen tints: the palette files, PalTable with its base copy, the per-frame
// palette effects and the scene and overlay tints.
#pragma once

void PalettesInit(void);
