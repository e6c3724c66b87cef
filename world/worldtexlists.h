// World texture object lists: the slot arrays of the texture libraries with their images
// registered through the driver, and the font system started after them: the two texture
// fonts loaded and checked against the byte sums built into the program.
#pragma once
#include <cstdint>

// Creates the lists of libraries 0 to 3 and starts the fonts; run after every driver switch.
void CreateAllTextureObjLists(void);
// Loads the fontFile font (first sheet id 13) and "HUDFONT1.TFD" (15) from the data folder,
// freeing fonts an earlier call loaded, and runs the font data check.
void FontSystemStart(void);
// Frees both loaded fonts.
void FontSystemStop(void);
// The built-in expected byte sum: 0 the first font, 1 the HUD font.
int32_t FontSumExpected(int which);
