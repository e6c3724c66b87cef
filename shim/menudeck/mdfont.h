// The front end's built-in fonts: three faces (title, menu text, small print) of the 95
// printable ASCII characters as 8-bit coverage masks, and the text drawing over an XRGB
// picture. The glyphs are rendered at build time (tools/mkworld/mkmdfont) and compiled in.
#pragma once
#include <cstdint>

enum MdFontFace : int { MD_FONT_TITLE = 0, MD_FONT_TEXT = 1, MD_FONT_SMALL = 2, MD_FONT_COUNT = 3 };

struct MdGlyph {
    int16_t left;      // from the pen position to the mask's first column
    int16_t top;       // from the baseline up to the mask's first row
    uint16_t width, height;
    uint16_t advance;  // pen step
    uint32_t offset;   // of the mask in the face's coverage bytes
};

struct MdFont {
    int ascent, descent, lineHeight;
    const MdGlyph *glyphs;     // characters 32 .. 126
    const uint8_t *coverage;
};

// An XRGB (0x00RRGGBB) picture the front end draws into.
struct MdCanvas {
    uint32_t *pixels;
    int width, height;  // rows are `width` pixels apart
};

const MdFont *MdFontGet(MdFontFace face);
// Width in pixels of the text in a face; characters outside 32 .. 126 count as '?'.
int MdTextWidth(MdFontFace face, const char *text);
// Draws the text with its baseline at y, blending the colour by each glyph's coverage;
// clipped to the canvas. Returns the pen position after the text.
int MdTextDraw(MdCanvas *canvas, MdFontFace face, int x, int baseline, uint32_t rgb, const char *text);
