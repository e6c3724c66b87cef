// Sample-world bitmap fonts: the font files of the glyph blitter and the text screens.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The font table (offsets and glyphs, padded to tableBytes) for a 4 x 6, 8 x 11 or 7 x 7
// cell; 0, or -1 for another cell or a table that does not fit.
int MkwBitmapFontTable(int cellWidth, int rows, int tableBytes, std::vector<uint8_t> &table);
// Writes "simdata/ZR3X07A.DAT" .. "ZR3X09.DAT" under root; 0 on success.
int MkwWriteBitmapFonts(const std::string &root);
