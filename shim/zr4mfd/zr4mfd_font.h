// The stand-in's bitmap font (5 x 7 pixels, 6 x 8 with spacing).
#pragma once
#include <cstdint>

enum : int { MFD_GLYPH_W = 5, MFD_GLYPH_H = 7, MFD_CELL_W = 6, MFD_CELL_H = 9 };
// The seven rows of a character, leftmost pixel in bit 4; a blank for characters it lacks.
const uint8_t *MfdFontGlyph(char c);
