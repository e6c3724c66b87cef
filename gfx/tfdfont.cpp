// Texture fonts and named colours. Not built yet: no colour is packed.
#include "gfx/tfdfont.h"

void NamedColorsInit(void) {}

uint8_t FontGlyphsDrawing;

// Not built yet: no texture font is loaded, so nothing is drawn.
void FontSetColor565(uint32_t) {}
void FontAlignLeft(void) {}
void FontDrawString(int, int, const char *) {}
