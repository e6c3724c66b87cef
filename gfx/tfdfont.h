// Texture fonts and named colours.
#pragma once

// Packs the named colours for the current screen pixel format; run after every driver change.
void NamedColorsInit(void);

#include <cstdint>

// 1 while texture-font glyphs are being drawn (the pod view's green rule leaves them alone).
extern uint8_t FontGlyphsDrawing;

// Texture-font text output of the hardware drivers: colour from a 565 value, alignment and
// one string at a screen position.
void FontSetColor565(uint32_t pixel565);
void FontAlignLeft(void);
void FontDrawString(int x, int y, const char *text);
