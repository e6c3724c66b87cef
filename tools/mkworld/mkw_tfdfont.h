// Sample-world texture fonts: "ARIALC26.TFD" and "HUDFONT1.TFD", rendered anti-aliased from
// Debian's DejaVu fonts through FreeType into white glyph sheets whose alpha is the coverage,
// and the sheets as effects-library images. The renderer (mkw_tfdrender.cpp) needs nothing of
// the system, so the build also runs it alone to generate the byte sums the program checks.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkwImageFile;

enum : int { MKW_TFD_BYTES = 8228, MKW_TFD_SHEET_SIDE = 256 };

struct MkwTfdSheet {
    std::string name;           // image file in "simdata/textures/"
    std::vector<uint8_t> bgra;  // rows top first, 4 bytes a pixel (B, G, R, A)
};
struct MkwTfdFontData {
    std::string name;           // font file in "simdata/"
    int32_t firstSheetId;       // effects-library id of its first sheet
    std::vector<uint8_t> tfd;   // the font file (empty when rendering failed)
    std::vector<MkwTfdSheet> sheets;
};

// Both fonts, rendered once (the first, then the HUD font).
const std::vector<MkwTfdFontData> &MkwTfdFonts(void);
// The sum of the bytes as signed 8-bit values.
int32_t MkwTfdByteSum(const std::vector<uint8_t> &bytes);
// The glyph sheets of both fonts as effects images, in id order from the first font's first id.
std::vector<MkwImageFile> MkwTfdFontSheets(void);
