// Bitmap fonts and the glyph blitter: reads the five font files into their fixed tables,
// checking every glyph offset at the edge, and draws texts of fonts A, B and C into the 2D
// target, clipped to it. Owns BitmapFonts.
#include "gfx/bmfont.h"

#include <cstring>

#include "core/apppath.h"
#include "core/asmfile.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/framestate.h"
#include "core/simglobals.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"

BitmapFontsRec BitmapFonts;

BitmapFont BitmapFontGet(int which) {
    switch (which) {
    case 0: return {BitmapFonts.a, BMFONT_A_BYTES, 6, 4};
    case 1: return {BitmapFonts.b, BMFONT_A_BYTES, 6, 4};
    case 2: return {BitmapFonts.c, BMFONT_C_BYTES, 11, 8};
    case 3: return {BitmapFonts.screen, BMFONT_C_BYTES, 11, 8};
    default: return {BitmapFonts.screenSmall, BMFONT_SMALL_BYTES, 7, 7};
    }
}

static inline uint16_t Load16(const uint8_t *p) {
    uint16_t v;
    std::memcpy(&v, p, 2);  // the files are little-endian, as is every target we build for
    return v;
}

int BitmapFontTableCheck(const uint8_t *image, size_t length, int rows) {
    if (length < BMFONT_OFFSET_BYTES || rows <= 0) return -1;
    for (int ch = 0; ch < 256; ++ch) {
        size_t off = Load16(image + 2 * ch);
        if (off + (size_t)rows > length) return -1;
    }
    return 0;
}

int BitmapFontRead(const char *name, BitmapFont font) {
    const char *path = MakeDataPath("simdata\\", name);
    // One byte more than the table: a file that fills it is still whole, one that reaches
    // the extra byte is too big. The table changes only when the whole file is good.
    uint8_t scratch[BMFONT_SMALL_BYTES + 1];
    int result = FileReadWhole(path, scratch, font.tableBytes + 1, BMFONT_HEADER_BYTES, FRW_REPORT);
    if (result <= 0) return result;  // reported, and the run ends with -2
    size_t got = g_asmFile.byteCount;
    if (BitmapFontTableCheck(scratch, got, font.rows) != 0) {
        FatalMessageF("ERROR: Bad bitmap font table: %s\n", path);
        SimExitCode = -2;
        return -1;
    }
    std::memcpy(font.table, scratch, got);
    std::memset(font.table + got, 0, (size_t)font.tableBytes - got);
    return 1;
}

void LoadBitmapFonts(void) {
    BitmapFontRead("ZR3X07A.DAT", BitmapFontGet(0));
    BitmapFontRead("ZR3X07B.DAT", BitmapFontGet(1));
    BitmapFontRead("ZR3X07C.DAT", BitmapFontGet(2));
    BitmapFontRead(g_displayMode.currentCode == SCREEN_KIND_SMALL ? "ZR3X08.DAT" : "ZR3X08A.DAT", BitmapFontGet(3));
    BitmapFontRead("ZR3X09.DAT", BitmapFontGet(4));
}

// One pixel of a glyph or its shadow: only inside the clip rectangle and the target.
static inline void GlyphPlot(int x, int y, uint8_t colour) {
    if (x < 0 || x > g_g2dClip.right || x >= g_g2dRowTable.width) return;
    if (y < 0 || y > g_g2dClip.bottom || y >= g_g2dRowTable.rowCount) return;
    uint8_t *row0 = G2dRowStart(0);
    if (!row0) return;
    row0[(size_t)y * g_g2dRowTable.pitch + (size_t)x] = colour;
}

static void GlyphDraw(const BitmapFont &font, uint8_t ch, int left, int top) {
    size_t off = Load16(font.table + 2 * ch);
    if (off + (size_t)font.rows > (size_t)font.tableBytes) return;
    const uint8_t *glyph = font.table + off;
    const G2dTextStateRec &ts = G2dTextState;
    for (int r = 0; r < font.rows; ++r) {
        uint8_t bits = glyph[r];
        for (int c = 0; c < font.cellWidth; ++c) {
            bool ink = bits & (0x80 >> c);
            if (ink) {
                if (ts.backgroundIndex == 0xFF && ts.shadow) GlyphPlot(left + c + 1, top + r + 1, 0);
                GlyphPlot(left + c, top + r, ts.colourIndex);
            } else if (ts.backgroundIndex != 0xFF) {
                GlyphPlot(left + c, top + r, ts.backgroundIndex);
            }
        }
    }
}

void G2dTextDraw_Vga(int x, int y, int xShift, const char *text, const uint8_t *positions) {
    if (!text || !positions) return;
    const G2dTextStateRec &ts = G2dTextState;
    bool fontC = ts.font == 2;
    BitmapFont font = BitmapFontGet(ts.font > 2 ? 2 : ts.font);
    int pitch = (int)g_g2dRowTable.pitch;
    int limit = ts.charLimit ? (int)ts.charLimit : (int)BMFONT_MAX_CHARS;
    if (limit > BMFONT_MAX_CHARS) limit = BMFONT_MAX_CHARS;
    for (int i = 0; i < limit; ++i) {
        uint8_t ch = (uint8_t)text[i];
        if (ch == 0 || ch == 13) return;
        int column = positions[2 * i], offset = positions[2 * i + 1];
        if (fontC) column *= 2, offset *= 2;
        int left = x + xShift + 8 * column;
        if (left < 0 || left + offset + ts.rightMargin >= pitch) continue;
        GlyphDraw(font, ch, left + offset, y);
    }
}

void ScreenTextDrawFramed_Vga(int, int, const char *) { G2dTextState.shadow = 1; }
void ScreenTextDraw_Vga(int, int, const char *) { G2dTextState.shadow = 0; }

void G2dFontSelectByMode(void) { G2dTextState.font = g_displayMode.currentCode == SCREEN_KIND_SMALL ? 0 : 2; }
