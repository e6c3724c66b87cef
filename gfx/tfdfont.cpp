// Texture fonts and named colours. Not built yet: no colour is packed.
#include "gfx/tfdfont.h"

void NamedColorsInit(void) {}
