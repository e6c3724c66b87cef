// Text of the front end: the built-in faces (generated glyph masks) measured and blended into
// an XRGB picture, clipped to the picture's bounds.
#include "shim/menudeck/mdfont.h"

#include "shim/menudeck/mdfont_data.h"

#include <cstddef>

// Measures and draws text by walking it one byte at a time through the same glyph lookup, so the
// pen moves exactly as far as the measured width. A face outside the table falls back to the menu
// text face.
const MdFont *MdFontGet(MdFontFace face)
{
    return kMdFonts[face >= 0 && face < MD_FONT_COUNT ? face : MD_FONT_TEXT];
}

static const MdGlyph &GlyphOf(const MdFont *font, char c)
{
    unsigned char u = (unsigned char)c;
    // The unsigned cast keeps bytes above 127 from turning into negative indexes: 'A' gives 65 -
    // 32 = 33, and 0xE9 gives the index of '?', 31.
    return font->glyphs[(u >= 32 && u < 127 ? u : '?') - 32];
}

int MdTextWidth(MdFontFace face, const char *text)
{
    const MdFont *font = MdFontGet(face);
    int w = 0;
    for (const char *p = text; *p; p++)
        w += GlyphOf(font, *p).advance;
    return w;
}

static uint32_t Blend(uint32_t dst, uint32_t rgb, unsigned a)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        unsigned d = (dst >> shift) & 0xFF, s = (rgb >> shift) & 0xFF;
        // Adding 127 rounds to nearest: 0 to 255 at coverage 128 gives (32640 + 127) / 255 = 128.
        // Coverage 255 yields the text colour exactly.
        out |= (uint32_t)((d * (255 - a) + s * a + 127) / 255) << shift;
    }
    return out;
}

int MdTextDraw(MdCanvas *canvas, MdFontFace face, int x, int baseline, uint32_t rgb, const char *text)
{
    const MdFont *font = MdFontGet(face);
    int pen = x;
    for (const char *p = text; *p; p++) {
        const MdGlyph &g = GlyphOf(font, *p);
        const uint8_t *mask = font->coverage + g.offset;
        for (int gy = 0; gy < g.height; gy++) {
            int y = baseline - g.top + gy;
            if (y < 0 || y >= canvas->height)
                continue;
            for (int gx = 0; gx < g.width; gx++) {
                int px = pen + g.left + gx;
                unsigned a = mask[gy * g.width + gx];
                if (px < 0 || px >= canvas->width || a == 0)
                    continue;
                uint32_t &dst = canvas->pixels[(size_t)y * canvas->width + px];
                dst = Blend(dst, rgb, a);
            }
        }
        pen += g.advance;
    }
    return pen;
}
