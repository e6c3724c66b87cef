// World texture object lists: the slot arrays of the texture libraries with their images
// registered through the driver, and the font system started after them.
#pragma once

// Creates the lists of libraries 0 to 3 and starts the fonts; run after every driver switch.
void CreateAllTextureObjLists(void);
