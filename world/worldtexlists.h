// World texture object lists: the slot arrays of the texture libraries with their images
// registered through the driver, and the font system started after them.
#pragma once

// Creates the lists of libraries 0 to 3 and starts the fonts; run after every driver switch.
void CreateAllTextureObjLists(void);

#include <cstdint>

// The four byte sums the font data check computed (data and texture of the text font and of
// the HUD font); the configuration's developer printout writes them.
extern uint32_t FontDataSums[4];
