// Direct3D operation set and 2D raster operations.
#include "gfx/d3dops.h"

#include <cstdlib>
#include <cstring>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/strutil.h"
#include "gfx/bmfont.h"
#include "gfx/cockpitdraw.h"
#include "gfx/d3ddrv.h"
#include "gfx/d3dfb.h"
#include "gfx/d3dpoly.h"
#include "gfx/d3dscene.h"
#include "gfx/d3dtex.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/gfxhooks.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/simdrawbytes.h"
#include "gfx/tfdfont.h"
#include "gfx/vertexlists.h"

// Supplies the Direct3D versions of the 2D drawing operations and installs the driver's whole
// table of functions. Single pixels, bitmap text and the palette display are written by the CPU as
// 565 values through Plot565, which needs a held frame-buffer lock; tints, polygons and lines go
// through the device. G2dTextState carries the current palette index and the pixel value derived
// from it, so a colour set call must come before the pixel calls that use it. Polygons and lines
// pass their vertices through g_polyDraw, partly using the one static list kept here.
D3dScreenCellRec D3dScreenCell;

static char s_textBuffer[256];
// The tint quad and the 2D lines: the count word, then the vertices.
static RasterVertexList s_driverList;

// Palette components are multiplied by 4 before packing: 63, 63, 63 becomes 252 each and then
// 0xFFFF. The index wraps at 256.
uint16_t D3dPalette565(int index)
{
    const uint8_t *e = PalTable[index & 0xFF];
    uint32_t r = e[0] * 4u, g = e[1] * 4u, b = e[2] * 4u;
    return (uint16_t)((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

// One 565 pixel through the row table: only inside the current target, and never while the
// back-buffer lock was refused (the row table would point at a buffer not locked).
static void Plot565(int x, int y, uint16_t value)
{
    if (g_d3dFb.lockFailed && g_lfbLock.kind != LFB_FRONT_READ) return;
    if (x < 0 || x >= g_g2dRowTable.width || y < 0 || y >= g_g2dRowTable.rowCount) return;
    uint8_t *row = G2dRowStart(y);
    if (!row) return;
    // Copied bytewise, so the row address needs no 16-bit alignment.
    memcpy(row + 2 * (size_t)x, &value, 2);
}
// Takes the low 16 bits of colour2d, so the colour must have been set as a 565 pixel and not by
// ColorSetArgb_D3D.
static uint16_t Pixel(void) { return (uint16_t)G2dTextState.colour2d; }

// Packs red in the top byte and an opaque alpha in the lowest one, so an entry of 63, 0, 0 gives
// 0xFC0000FF.
void ColorSetArgb_D3D(void)
{
    const uint8_t *e = PalTable[G2dTextState.colourIndex];
    G2dTextState.colour2d = (uint32_t)(e[0] * 4) << 24 | (uint32_t)(e[1] * 4) << 16 | (uint32_t)(e[2] * 4) << 8 | 255;
}
void ColorSetPixel_D3D(void) { G2dTextState.colour2d = D3dPalette565(G2dTextState.colourIndex); }
// Takes full 8-bit components, unlike the palette entries, so nothing is multiplied by 4. Null
// gives 0, which is black.
uint32_t ColorRgbToPixel_D3D(const uint8_t *rgb)
{
    if (!rgb) return 0;
    return (uint32_t)(rgb[0] & 0xF8) << 8 | (uint32_t)(rgb[1] & 0xFC) << 3 | rgb[2] >> 3;
}
// Scales the current 565 pixel by factor / 256, channel by channel. White 0xFFFF with factor 128
// becomes 15, 31, 15, which is 0x7BEF. The clamps keep a factor above 256 or below 0 from spilling
// into the neighbouring channel.
void ColorScale_D3D(int factor)
{
    uint32_t p = G2dTextState.colour2d & 0xFFFF;
    int64_t r = ((int64_t)(p >> 11) * factor) >> 8, g = ((int64_t)((p >> 5) & 63) * factor) >> 8,
            b = ((int64_t)(p & 31) * factor) >> 8;
    r = r < 0 ? 0 : r > 31 ? 31 : r;
    g = g < 0 ? 0 : g > 63 ? 63 : g;
    b = b < 0 ? 0 : b > 31 ? 31 : b;
    G2dTextState.colour2d = (uint32_t)(r << 11 | g << 5 | b);
}

// ---------------------------------------------------------------------------------------
// Pixels. A refused call counts an internal error and writes nothing.

static int Refused(void)
{
    DebugTrap();
    return 1;
}

// Only y is judged here, and the bottom row counts as inside; an x outside the target is dropped
// silently by Plot565.
int PixelPut_D3D(int x, int y)
{
    if (y < 0 || y > g_g2dClip.bottom) return Refused();
    Plot565(x, y, Pixel());
    return 0;
}
// Leaves the lower limit to Plot565, so a y past the last row is dropped without being counted as
// an error.
int PixelPutNoMaxY_D3D(int x, int y)
{
    if (y < 0) return Refused();
    Plot565(x, y, Pixel());
    return 0;
}
int PixelPutWide_D3D(int x, int y)
{
    // At or past the right clip edge only one pixel is tried, and a negative y is moved to row 0
    // instead of being refused.
    if (x >= g_g2dClip.right) {
        Plot565(x, y > 0 ? y : 0, Pixel());
        return 0;
    }
    if (y < 0 || y > g_g2dClip.bottom) return Refused();
    Plot565(x, y, Pixel());
    Plot565(x + 1, y, Pixel());
    return 0;
}
// Draws a block of two by two pixels and leaves *y on the second row: 10 comes back as 11. The
// rows are tested separately, so a y of -1 is counted as an error for the first row while row 0 is
// still drawn.
int PixelPutBig_D3D(int x, int *y)
{
    int yy = *y;
    if (yy < 0 || yy > g_g2dClip.bottom) {
        DebugTrap();
    } else {
        Plot565(x, yy, Pixel());
        Plot565(x + 1, yy, Pixel());
    }
    ++yy;
    // The unsigned comparison also rejects a row that is still negative. Here the bottom row
    // itself is excluded, unlike in the test above.
    if ((uint32_t)yy < (uint32_t)g_g2dClip.bottom) {
        Plot565(x, yy, Pixel());
        Plot565(x + 1, yy, Pixel());
    }
    *y = yy;
    return 0;
}
// One pixel on the small screen, a two by two block otherwise. Only the larger form advances *y.
int PixelPutChecked_D3D(int x, int *y)
{
    if (g_displayMode.currentCode == SCREEN_KIND_SMALL) return PixelPut_D3D(x, *y);
    return PixelPutBig_D3D(x, y);
}
int PixelPutWideChecked_D3D(int x, int *y)
{
    if (g_displayMode.currentCode == SCREEN_KIND_SMALL) return PixelPutWide_D3D(x, *y);
    // The copy takes the advance made by PixelPutBig_D3D, so *y still names the first row for the
    // third column below.
    int yy = *y;
    PixelPutBig_D3D(x, &yy);
    if (x + 2 < g_g2dClip.right) {
        PixelPut_D3D(x + 2, *y);
        PixelPut_D3D(x + 2, *y + 1);
    }
    return 0;
}
// On the larger screens this builds three by three pixels: the wide form covers rows y and y + 1,
// then the two calls below fill row y + 2. *y stays unchanged there, but the small-screen branch
// advances it by one.
int PixelPutBigChecked_D3D(int x, int *y)
{
    if (g_displayMode.currentCode == SCREEN_KIND_SMALL) return PixelPutBig_D3D(x, y);
    int yy = *y;
    PixelPutWideChecked_D3D(x, &yy);
    PixelPutWide_D3D(x, *y + 2);
    PixelPut_D3D(x + 2, *y + 2);
    return 0;
}
// Turns window coordinates into screen coordinates in place, so the caller's values are changed
// even when the pixel is clipped; y is moved only once x has passed. Clipping returns 1 without
// counting an error.
int PixelPutWindow_D3D(int *x, int *y)
{
    *x += G2dTextState.windowOriginX;
    // Compared as 16-bit unsigned values, so an x of -1 becomes 65535 and fails the same test as
    // one too far right.
    if ((uint32_t)(uint16_t)*x > (uint32_t)(uint16_t)g_g2dClip.right) return 1;
    *y += G2dTextState.windowOriginY;
    if (*y < g_g2dClip.top || (uint32_t)(uint16_t)*y >= (uint32_t)(uint16_t)g_g2dClip.bottom) return 1;
    Plot565(*x, *y > 0 ? *y : 0, Pixel());
    return 0;
}

// ---------------------------------------------------------------------------------------
// Tints, 2D polygons and lines through the device.

static void ListSet(int count)
{
    s_driverList.count = (uint16_t)count;
    g_polyDraw.rasterList = s_driverList.v;
    g_polyDraw.floatPolygon = nullptr;
}

// Covers the current clip rectangle with one constant colour. Alpha has 8 fraction bits, so 0xFF00
// becomes 255, and the colour parts have 6, so 0x3FC0 becomes 255. An alpha of 0 draws nothing and
// leaves g_polyDraw alone.
static void TintQuad(uint32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    if (alpha == 0) return;
    const G2dClipRect &c = g_g2dClip;
    // The corners run round the edge of the rectangle, because a polygon needs its vertices in
    // perimeter order.
    const int corners[4][2] = {{c.left, c.bottom}, {c.left, c.top}, {c.right, c.top}, {c.right, c.bottom}};
    for (int i = 0; i < 4; ++i) {
        s_driverList.v[i] = RasterVertex{};
        s_driverList.v[i].sx = corners[i][0];
        s_driverList.v[i].sy = corners[i][1];
    }
    ListSet(4);
    g_polyDraw.constantColour = (uint32_t)((red >> 6) & 0xFF) << 24 | (uint32_t)((green >> 6) & 0xFF) << 16 |
                                (uint32_t)((blue >> 6) & 0xFF) << 8 | ((alpha >> 8) & 0xFF);
    g_polyDraw.renderMode = 4;
    DrawPolygon_D3D();
}
void ScreenFillBlack_D3D(void) { TintQuad(0xFF00, 0, 0, 0); }
void TintOverlayHud_D3D(void) { TintQuad(OverlayTint.alpha, OverlayTint.red, OverlayTint.green, OverlayTint.blue); }
void TintOverlayScene_D3D(void) { TintQuad(SceneTint.alpha, SceneTint.red, SceneTint.green, SceneTint.blue); }

int G2dPolyDraw_D3D(void) { return DrawPolygon_D3D(); }

// Reads the vertex count from the two bytes just before the first vertex, so the pointer must be
// the start of a vertex array inside a counted list. The cap keeps a bad count from running past
// the array.
static int RasterListCount(const RasterVertex *l)
{
    uint16_t n;
    memcpy(&n, reinterpret_cast<const uint8_t *>(l) - 2, 2);
    return n < (int)RASTER_LIST_VERTICES ? (int)n : (int)RASTER_LIST_VERTICES;
}

// The list and its one colour, handed through D3dFanDraw's untyped pointer to the vertex callback.
struct Flat2dCtx {
    const RasterVertex *list;
    DWORD colour;
};
static void MakeFlat2dConst(int i, D3DTLVERTEX *v, const void *c)
{
    const Flat2dCtx &k = *static_cast<const Flat2dCtx *>(c);
    *v = {(float)k.list[i].sx, (float)k.list[i].sy, 0.1f, 1.0f, k.colour, 0, 0, 0};
}
static void MakeShaded2dDirect(int i, D3DTLVERTEX *v, const void *c)
{
    const RasterVertex &r = static_cast<const RasterVertex *>(c)[i];
    // In pod mode only green is kept, except while font glyphs are drawn.
    uint32_t col = TargetPodMode && !FontGlyphsDrawing
                       ? ((uint32_t)r.green & 0xFF) << 8
                       : ((uint32_t)r.red & 0xFF) << 16 | ((uint32_t)r.green & 0xFF) << 8 | ((uint32_t)r.blue & 0xFF);
    *v = {(float)r.sx, (float)r.sy, 0.1f, 1.0f, col, 0, 0, 0};
}

int G2dPolyFlat_D3D(void)
{
    const uint8_t *e = PalTable[G2dTextState.colourIndex];
    uint32_t r = e[0] * 4u, g = e[1] * 4u, b = e[2] * 4u;
    // Here red sits in the lowest byte, the reverse of the order TintQuad uses for the same field.
    g_polyDraw.constantColour = r | g << 8 | b << 16;
    D3dUntexturedState(16, D3DSHADE_FLAT, false);
    auto byte = [](uint32_t v) { return D3dColourByte((float)v / 256.0f); };
    bool pod = TargetPodMode && !FontGlyphsDrawing;
    DWORD colour = 0xFF000000u | (pod ? 0 : byte(r) << 16) | byte(g) << 8 | (pod ? 0 : byte(b));
    // Without a list nothing is drawn, but the texture number and draw flag below are still reset
    // and the result is still 1.
    if (g_polyDraw.rasterList) {
        Flat2dCtx k = {g_polyDraw.rasterList, colour};
        D3dFanDraw(RasterListCount(g_polyDraw.rasterList), MakeFlat2dConst, &k);
    }
    g_polyDraw.textureNumberPlusOne = 0;
    g_polyDraw.drawFlag = 0;
    return 1;
}

// Turns each vertex's shade into a palette colour and lets the device blend between them. The
// colours are written back into the caller's list, replacing what its red, green and blue held.
int G2dPolyShaded_D3D(void)
{
    RasterVertex *l = g_polyDraw.rasterList;
    if (l) {
        int n = RasterListCount(l);
        for (int i = 0; i < n; ++i) {
            // The palette index is the whole part of a 16.16 value: a shade of 0x00200000 selects
            // entry 32.
            const uint8_t *e = PalTable[((uint32_t)l[i].shade >> 16) & 0xFF];
            l[i].red = e[0] * 4;
            l[i].green = e[1] * 4;
            l[i].blue = e[2] * 4;
        }
        D3dUntexturedState(15, D3DSHADE_GOURAUD, false);
        D3dFanDraw(n, MakeShaded2dDirect, l);
    }
    g_polyDraw.textureNumberPlusOne = 0;
    g_polyDraw.drawFlag = 0;
    return 1;
}

void G2dLineDraw_D3D(int x, int y, int x2, int y2)
{
    s_driverList.v[0].sx = x;
    s_driverList.v[0].sy = y;
    s_driverList.v[1].sx = x2;
    s_driverList.v[1].sy = y2;
    // The end points are also left in pointVertex, where G2dLineDrawFaded_D3D finds them, since it
    // ignores its own arguments.
    g_polyDraw.pointVertex = s_driverList.v;
    static const float kWhite[3] = {1.0f, 1.0f, 1.0f};
    // Uses the current flat colour when one is set, and white otherwise.
    const float *c = g_polyDraw.flatColour ? g_polyDraw.flatColour : kWhite;
    const float p1[2] = {(float)x, (float)y}, p2[2] = {(float)x2, (float)y2};
    DrawLine_D3D(p1, p2, c, 0.0f, 0.0f);
}

// Draws between the first two vertices at pointVertex, so those must be set beforehand. The colour
// comes from the palette index, or is black while ProjectileBlackLine is set.
void G2dLineDrawFaded_D3D(int, int, int, int)
{
    uint32_t r = 0, g = 0, b = 0;
    if (!ProjectileBlackLine) {
        const uint8_t *e = PalTable[G2dTextState.colourIndex];
        r = e[0] * 4u;
        g = e[1] * 4u;
        b = e[2] * 4u;
    }
    const RasterVertex *p = g_polyDraw.pointVertex;
    if (!p || !g_d3d.D3dDevice) return;
    D3dUntexturedState(14, D3DSHADE_FLAT, false);
    DWORD c = 0xFF000000u | r << 16 | g << 8 | b;
    D3DTLVERTEX v[2] = {{(float)p[0].sx, (float)p[0].sy, 0.9f, 1.0f, c, 0, 0, 0},
                        {(float)p[1].sx, (float)p[1].sy, 0.9f, 1.0f, c, 0, 0, 0}};
    g_d3d.D3dDevice->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, v, 2, 0);
}
void G2dLineDrawFadedB_D3D(int, int, int, int) {}

// Shows the 256 base palette entries in the lower right 80 by 64 pixels, 16 to a column. Entry 37
// falls in column 2, row 5, so it starts 10 pixels right and 20 down. Each cell fills 4 by 3 of
// its 5 by 4 pixels, which leaves a gap. The current colour index is 255 afterwards.
void PalShow_D3D(void)
{
    int x0 = ScreenMetrics.width - 80, y0 = ScreenMetrics.height - 64;
    for (int i = 0; i < 256; ++i) {
        const uint8_t *e = PalBase[i];
        uint16_t v = (uint16_t)(((e[0] * 4u) & 0xF8) << 8 | ((e[1] * 4u) & 0xFC) << 3 | (e[2] * 4u) >> 3);
        int cx = x0 + (i / 16) * 5, cy = y0 + (i % 16) * 4;
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 4; ++dx) Plot565(cx + dx, cy + dy, v);
    }
    G2dTextState.colourIndex = 255;
}

void LightColorUpdate_D3D(void)
{
    // The hook runs before SceneLightLevel is read, so a level it sets already counts in this
    // call.
    if (g_gfxHooks.AmbientFromTimeOfDay) g_gfxHooks.AmbientFromTimeOfDay();
    // A 16.16 factor that starts at 0.75. Level 0 gives 160 * 0.75 = 120, stored as 0.46875; level
    // 0x10000 gives 160, stored as 0.625.
    uint32_t factor = SceneLightLevel / 4 + 0xC000;
    uint32_t v = (160u * factor) >> 16;
    for (float &c : SpriteLightColour) c = (float)v / 256.0f;
}

int TextureLibReady_D3D(int) { return 1; }

// ---------------------------------------------------------------------------------------
// Text

static int32_t BackgroundValue(void)
{
    return G2dTextState.backgroundIndex == 0xFF ? -1 : D3dPalette565(G2dTextState.backgroundIndex);
}

// Copies up to the limit, 255 characters, a carriage return or the end of the text, whichever
// comes first, and always terminates the copy. The buffer is shared, so each call replaces the
// last text.
static void TextCopy(const char *text, int limit)
{
    int n = 0;
    if (text)
        while (n < limit && n < 255 && text[n] && text[n] != '\r') ++n;
    memcpy(s_textBuffer, text ? text : "", (size_t)n);
    s_textBuffer[n] = 0;
}

static void GlyphDraw565(const BitmapFont &font, uint8_t ch, int left, int top, int32_t background)
{
    // The table opens with a two-byte offset for each character, low byte first, that leads to its
    // rows of one byte each. A glyph that would reach past the table is not drawn.
    size_t off = (size_t)font.table[2 * ch] | (size_t)font.table[2 * ch + 1] << 8;
    if (off + (size_t)font.rows > (size_t)font.tableBytes) return;
    const uint8_t *glyph = font.table + off;
    for (int r = 0; r < font.rows; ++r) {
        uint8_t bits = glyph[r];
        for (int c = 0; c < font.cellWidth; ++c) {
            if (bits & (0x80 >> c)) {
                // The shadow goes one pixel right and down and is used only over a transparent
                // background. That spot is visited later in the loops, so a glyph pixel there
                // paints over the shadow.
                if (background == -1 && G2dTextState.shadow) Plot565(left + c + 1, top + r + 1, 0);
                Plot565(left + c, top + r, Pixel());
            } else if (background != -1) {
                Plot565(left + c, top + r, (uint16_t)background);
            }
        }
    }
}

// Draws text in one of two ways. With AvionicsPageByte at 0 the whole string goes to the font code
// and positions is ignored. Otherwise each character is placed by its own pair of bytes in
// positions and drawn as a bitmap or sprite; the bitmap pixels need a frame-buffer lock the caller
// already holds.
void G2dTextDraw_D3D(int x, int y, int xShift, const char *text, const uint8_t *positions)
{
    if (!text) return;
    G2dTextStateRec &ts = G2dTextState;
    if (AvionicsPageByte == 0) {
        TextCopy(text, ts.charLimit ? ts.charLimit : 255);
        FontSetColor565(ts.colour2d & 0xFFFF);
        FontAlignLeft();
        // A held lock is given up while the font code draws and taken again afterwards, so the
        // caller still has one; its buffer address may differ from before.
        bool held = g_lfbLock.kind != LFB_NONE;
        if (held) LfbUnlock_D3D();
        FontDrawString(x + xShift, y, s_textBuffer);
        if (held) LfbLock_D3D();
        return;
    }
    if (!positions) return;
    bool fontC = ts.font >= 2;
    BitmapFont font = BitmapFontGet(fontC ? 2 : ts.font);
    int32_t background = BackgroundValue();
    for (int i = 0; i < BMFONT_MAX_CHARS; ++i) {
        uint8_t ch = (uint8_t)text[i];
        if (ch == 0 || ch == 13) return;
        // Each pair is a column of 8 pixels and a pixel offset. With x = 100 and no shift, the
        // pair 5, 3 puts the glyph at 143; for fonts 2 and up both are doubled, which gives 186.
        int column = positions[2 * i], offset = positions[2 * i + 1];
        if (fontC) column *= 2, offset *= 2;
        int left = x + xShift + 8 * column;
        bool skip = left < 0 || left + offset + ts.rightMargin >= ScreenMetrics.widthMinus1;
        if (!skip) {
            if (TextScreenDraw.spriteFont) {
                if (g_gfxHooks.SpriteDrawScreen) g_gfxHooks.SpriteDrawScreen(left + offset, y, 8, ch, SpriteLightColour);
            } else {
                GlyphDraw565(font, ch, left + offset, y, background);
            }
        }
        if (ts.charLimit) {
            // The limit is counted down in the shared state, and skipped characters use it up too.
            // Since 0 means no limit, a used-up limit does not carry over to the next call.
            if (--ts.charLimit == 0) return;
        }
    }
}

static int32_t ShadowValue(void)
{
    return D3dPalette565(g_screenOverride.indices[0]);
}

// Draws one character cell, or a whole string when the texture font is on. The first argument is a
// screen x for the texture font but a character code for the cell, whose horizontal place comes
// from D3dScreenCell.
static void ScreenTextCell(int code, int y, const char *text, bool framed)
{
    const TextScreenDrawRec &ts = TextScreenDraw;
    if (ts.textureFont) {
        TextCopy(text, 255);
        FontSetColor565(G2dTextState.colour2d & 0xFFFF);
        FontDrawString(code, y, s_textBuffer);
        return;
    }
    // The cell path takes its own lock and releases it at the end, so a lock the caller held
    // before is gone afterwards.
    LfbLock_D3D();
    G2dTextState.colour2d = D3dPalette565(G2dTextState.colourIndex);
    int32_t background = BackgroundValue();
    int32_t shadow = ShadowValue();
    int32_t frame0 = D3dPalette565(ts.cursorColour[0]), frame1 = D3dPalette565(ts.cursorColour[1]);
    BitmapFont font = BitmapFontGet(D3dScreenCell.fontSmall ? 4 : 3);
    int cellW = D3dScreenCell.fontSmall ? 7 : 8, cellH = D3dScreenCell.fontSmall ? 7 : 11;
    // Column 10 with offset 2 starts at 82 on the small screen and at 112 on the others, which add
    // 30.
    int left = 8 * D3dScreenCell.column + D3dScreenCell.offset +
               (g_displayMode.currentCode == SCREEN_KIND_SMALL ? 0 : 30);
    int top = y - 1;  // one row up: the cell's first row
    // The inclusive limits fill one more column and row than the cell measures, which leaves room
    // for the shadow's shift.
    if (background != -1)
        for (int r = 0; r <= cellH; ++r)
            for (int c = 0; c <= cellW; ++c) Plot565(left + c, top + r, (uint16_t)background);
    size_t off = (size_t)font.table[2 * (code & 0xFF)] | (size_t)font.table[2 * (code & 0xFF) + 1] << 8;
    if (off + (size_t)cellH <= (size_t)font.tableBytes) {
        const uint8_t *glyph = font.table + off;
        auto draw = [&](int dx, int dy, uint16_t v) {
            // The first row of the cell is blank; the glyph's rows follow, its last one unused.
            for (int r = 1; r < cellH; ++r)
                for (int c = 0; c < 8; ++c)
                    if (glyph[r - 1] & (0x80 >> c)) Plot565(left + c + dx, top + r + dy, v);
        };
        // The shadow is drawn as a complete pass before the glyph, so it cannot cover glyph
        // pixels. Colour index 0 takes a fixed, very dark grey instead of the shadow colour.
        if (!ts.noShadow) draw(1, 1, G2dTextState.colourIndex == 0 ? (uint16_t)0x0841 : (uint16_t)shadow);
        draw(0, 0, Pixel());
    }
    // The frame appears only over an opaque background. Its upper bar takes the first cursor
    // colour, the remaining parts the second.
    if (framed && G2dTextState.backgroundIndex != 0xFF) {
        for (int c = 0; c < 7; ++c) Plot565(left + c, top - 1, (uint16_t)frame0);
        for (int r = 0; r < cellW; ++r) Plot565(left + 3, top + r, (uint16_t)frame1);
        for (int c = 0; c < 7; ++c) Plot565(left + c, top + cellH, (uint16_t)frame1);
    }
    LfbUnlock_D3D();
}

void ScreenTextDrawFramed_D3D(int x, int y, const char *text) { ScreenTextCell(x, y, text, true); }
void ScreenTextDraw_D3D(int x, int y, const char *text) { ScreenTextCell(x, y, text, false); }

// ---------------------------------------------------------------------------------------

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
static void EmptyRaster(void) {}
static void TexSlotInvalidateNone(int) {}
static int TexSlotDownloadNone(int, const G2dBitmap *) { return 0; }
static int DepthProbeNone(int, int, int, int) { return 0; }
static void DepthSpanCountNone(int, int, int) {}
static int PixelGetNone(int, int) { return 0; }
static void DepthPutNone(int, int, int) {}
static int PutClip(int x, int y) { return PixelPut_D3D(x, y); }
#pragma GCC diagnostic pop

// Creation and loading are never called through the table (registration calls the Direct3D
// ones directly, with their own arguments); the table's slots keep empty operations.
static int TextureCreateNone(int, int, int, int, int, int, int) { return 0; }
static int TextureLoadNone(int, int, const void *, int, int, const uint8_t *, int) { return 0; }
static int PalCreateNone(const uint8_t *) { return 0; }
static int PalDestroyNone(int) { return 0; }
static int PalSetAllNone(int, const uint8_t *) { return 0; }

// Builds the complete table locally and hands it over in one call at the end. The table starts
// zeroed, so a slot without an assignment here is null; a new operation therefore needs its own
// line before the install.
void VectProcdures_D3D(void)
{
    DriverVect s = {};
    s.version = DRIVER_VECT_VERSION;
    s.DriverOpen = DriverOpen_D3D;
    s.DriverClose = DriverClose_D3D;
    s.SetMode = SetMode_D3D;
    s.RegisterTexture = RegisterTexture_D3D;
    s.TextureCreate = TextureCreateNone;
    s.TextureLoad = TextureLoadNone;
    s.FreeTexture = FreeTexture_D3D;
    s.SetTexture = SetTexture;
    s.SetG2dSurfaceScreen = SetG2dSurfaceScreen_D3D;
    s.TextureLibReady = TextureLibReady_D3D;
    s.PalCreate = PalCreateNone;
    s.PalDestroy = PalDestroyNone;
    s.PalSetAll = PalSetAllNone;
    s.DrawPolygon = DrawPolygon_D3D;
    s.TexFrameReset = EmptyRaster;
    s.TexSlotInvalidate = TexSlotInvalidateNone;
    s.TexSlotDownload = TexSlotDownloadNone;
    s.DepthProbe = DepthProbeNone;
    s.DepthSpanCount = DepthSpanCountNone;
    s.PixelGet = PixelGetNone;
    // Depth reads share the empty pixel read, which has the same form and returns 0.
    s.DepthGet = PixelGetNone;
    s.DepthPut = DepthPutNone;
    s.DepthWriteOnly = DepthWriteOnly_D3D;
    s.DepthTestOn = DepthTestOn_D3D;
    s.DepthTestOff = DepthTestOff_D3D;
    s.DepthMaskOn = DepthMaskOn_D3D;
    s.DepthMaskOff = DepthMaskOff_D3D;
    s.DepthBias = DepthBias_D3D;
    s.DepthFuncNormal = DepthFuncNormal_D3D;
    s.DepthFuncInvert = DepthFuncInvert_D3D;
    s.RenderBufferFront = RenderBufferFront_D3D;
    s.RenderBufferBack = RenderBufferBack_D3D;
    s.CombineReset = CombineReset_D3D;
    s.TexPaletteSet = TexPaletteSet_D3D;
    s.TexPaletteLoad = TexPaletteLoad_D3D;
    s.TexFilterModeA = TexFilterModeA_D3D;
    s.TexFilterModeB = TexFilterModeB_D3D;
    s.TexFilterModeC = TexFilterModeC_D3D;
    s.TexFilterBilinear = TexFilterBilinear_D3D;
    s.TexFilterPoint = TexFilterPoint_D3D;
    s.TexClamp = TexClamp_D3D;
    s.TexWrap = TexWrap_D3D;
    s.ColorMaskOn = ColorMaskOn_D3D;
    s.ColorMaskOff = ColorMaskOff_D3D;
    s.GammaSet = GammaSet_D3D;
    s.FogOn = FogOn_D3D;
    s.FogOff = FogOff_D3D;
    s.FogColorSet = FogColorSet_D3D;
    s.FogColorSetRgb = FogColorSetRgb_D3D;
    s.CullPositive = CullPositive_D3D;
    s.CullNegative = CullNegative_D3D;
    s.CullOff = CullOff_D3D;
    s.BufferSwap = BufferSwap_D3D;
    s.BufferClear = BufferClear_D3D;
    s.DepthClear = DepthClear_D3D;
    s.SceneBegin = SceneBegin_D3D;
    s.SceneEnd = SceneEnd_D3D;
    s.LfbLockBackWriteRaw = LfbLockBackWriteRaw_D3D;
    s.LfbLock = LfbLock_D3D;
    s.LfbLockFrontWrite = LfbLockFrontWrite_D3D;
    s.LfbLockFrontRead = LfbLockFrontRead_D3D;
    s.LfbLockBackRead = LfbLockBackRead_D3D;
    s.LfbLockDepthRead = LfbLockDepthRead_D3D;
    s.LfbLockDepthWrite = LfbLockDepthWrite_D3D;
    s.LfbUnlockBackWrite = LfbUnlockBackWrite_D3D;
    s.LfbUnlockDepthRead = LfbUnlockDepthRead_D3D;
    s.LfbUnlockDepthWrite = LfbUnlockDepthWrite_D3D;
    s.LfbUnlock = LfbUnlock_D3D;
    s.ScreenShot = ScreenShot_D3D;
    s.DepthTestedPointDraw = DepthTestedPointDraw_D3D;
    s.Line3dDraw = Line3dDraw_D3D;
    s.PointDrawProjected = PointDrawProjected_D3D;
    s.PointDraw3dA = PointDraw3dA_D3D;
    s.PointDraw3dB = PointDraw3dB_D3D;
    s.PointDrawNoDepthWrite = PointDrawNoDepthWrite_D3D;
    s.DrawPoint = DrawPoint_D3D;
    s.DrawLine = DrawLine_D3D;
    s.ColorSetArgb = ColorSetArgb_D3D;
    s.ColorSetPixel = ColorSetPixel_D3D;
    s.ColorRgbToPixel = ColorRgbToPixel_D3D;
    s.ColorScale = ColorScale_D3D;
    s.ScreenFillBlack = ScreenFillBlack_D3D;
    s.TintOverlayHud = TintOverlayHud_D3D;
    s.TintOverlayScene = TintOverlayScene_D3D;
    s.G2dPolyDraw = G2dPolyDraw_D3D;
    s.G2dPolyFlat = G2dPolyFlat_D3D;
    s.G2dPolyShaded = G2dPolyShaded_D3D;
    s.PalShow = PalShow_D3D;
    s.LightColorUpdate = LightColorUpdate_D3D;
    s.G2dTextDraw = G2dTextDraw_D3D;
    s.ScreenTextDrawFramed = ScreenTextDrawFramed_D3D;
    s.ScreenTextDraw = ScreenTextDraw_D3D;
    s.PixelPutClip = PutClip;
    // The clip slots use the same routines as the plain ones, because those already test the clip
    // limits themselves.
    s.PixelPutClipWide = PixelPutWide_D3D;
    s.PixelPutClipBig = PixelPutBig_D3D;
    s.PixelPutNoMaxY = PixelPutNoMaxY_D3D;
    s.PixelPut = PixelPut_D3D;
    s.PixelPutWide = PixelPutWide_D3D;
    s.PixelPutBig = PixelPutBig_D3D;
    s.PixelPutChecked = PixelPutChecked_D3D;
    s.PixelPutWideChecked = PixelPutWideChecked_D3D;
    s.PixelPutBigChecked = PixelPutBigChecked_D3D;
    s.PixelPutWindow = PixelPutWindow_D3D;
    // Both line slots lead to the one device line, so each also refreshes the end points the faded
    // line relies on.
    s.G2dLineDrawA = G2dLineDraw_D3D;
    s.G2dLineDraw = G2dLineDraw_D3D;
    s.G2dLineDrawFaded = G2dLineDrawFaded_D3D;
    s.G2dLineDrawFadedB = G2dLineDrawFadedB_D3D;
    DriverVectInstall(&s);
}
