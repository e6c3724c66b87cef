// Texture fonts and named colours: loads ".TFD" fonts and computes their glyphs' texture
// coordinates on the effects-library sheets, keeps the current text state and the HUD's saved
// style, measures texts and draws them as one textured quad a glyph through the driver table,
// and packs the named colours for the screen. Owns FontState, FontSavedState, the scale and
// style presets, the two loaded fonts and NamedColors.
#include "gfx/tfdfont.h"

#include <cstring>

#include "core/format.h"
#include "core/vecmath.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/imgformat.h"
#include "gfx/polydraw.h"
#include "gfx/texslot.h"
#include "gfx/vertexlists.h"
#include "platform/plcore.h"
#include "platform/plfile.h"

// Runs on one shared text state: the setters and styles write FontState, and measuring and drawing
// read it, so a font has to be selected and its scale set before either. Texture coordinates are
// fixed once at load from the size of the first sheet's slot, so the sheets must already be in the
// effects library by then. Styles copy numbers out of FontScalePresets when called, so after a
// screen size change the scale updates come first and the style is applied again. Colour travels
// as a pointer to four floats inside a state record. Packed named colours hold only for the pixel
// format they were made for.
FontStateRec FontState;
FontStateRec FontSavedState;
// Points into the live record, so later colour changes take effect without setting it again. It
// relies on red, green, blue and alpha staying adjacent and in that order in FontStateRec.
const float *FontDrawColour = &FontState.red;
uint8_t FontGlyphsDrawing;
// The values at a 800 x 600 screen, so the presets hold sensible sizes before the first mode.
FontScalePresetsRec FontScalePresets = {0.42f, 0.42f, 0.42f, 0.49f, 0.48f, 0.48f, 0.58f, 0.54f};
TfdFont *FontFirst;
TfdFont *FontHud;
FontStateRec FontStylePresets[FONT_STYLE_PRESETS];
float FontScreenRatioX = 1.0f, FontScreenRatioY = 1.0f;
NamedColorsRec NamedColors;

// ---- Loading ------------------------------------------------------------------------------

// The size of the sheet's texture slot; 0 x 0 when the effects library has no such slot.
static void SheetSize(int32_t tex, int *w, int *h) {
    const TexSlot *slot = TexSlotGet(TFD_EFFECTS_LIBRARY, tex);
    *w = slot ? slot->width : 0;
    *h = slot ? slot->height : 0;
}

// Counts come straight from the font file; clamping them keeps the loops and index checks inside
// the fixed arrays, and a negative count becomes an empty range.
static int32_t ClampCount(int32_t n, int32_t most) { return n < 0 ? 0 : n > most ? most : n; }

// Reads the whole file, decodes it into a new record, then overwrites the sheet ids and glyph
// coordinates with values for this run. The caller owns the result and releases it with FontFree.
TfdFont *FontLoadTfd(const char *path, int32_t firstSheetId, int32_t *sumOut) {
    if (!path) return nullptr;
    void *buffer = nullptr;
    int32_t length = PlFileLoad(&buffer, path, 0);
    // The decoding below reads a fixed number of words, so any other length is refused here.
    if (length != TFD_FILE_BYTES) {
        if (buffer) PlFree(buffer);
        return nullptr;
    }
    TfdFont *font = static_cast<TfdFont *>(PlMalloc(sizeof(TfdFont)));
    if (!font) {
        PlFree(buffer);
        return nullptr;
    }
    // Taken only once nothing can fail any more, and before the buffer is released.
    if (sumOut) *sumOut = ByteSum(buffer, TFD_FILE_BYTES);
    // Every field is a 32-bit word; decode them little-endian into the record.
    const uint8_t *bytes = static_cast<const uint8_t *>(buffer);
    uint32_t words[TFD_FILE_BYTES / 4];
    for (int i = 0; i < TFD_FILE_BYTES / 4; ++i)
        words[i] = (uint32_t)bytes[4 * i] | (uint32_t)bytes[4 * i + 1] << 8 | (uint32_t)bytes[4 * i + 2] << 16 |
                   (uint32_t)bytes[4 * i + 3] << 24;
    // The record is exactly as long as the file, so one copy fills it; float fields receive raw
    // bit patterns until the loop below computes them.
    std::memcpy(font, words, sizeof(TfdFont));
    PlFree(buffer);

    // With firstSheetId 40 and three sheets the ids become 40, 41 and 42. The fourth entry keeps
    // the file's word, which GlyphOf keeps from being used.
    for (int32_t i = 0; i < ClampCount(font->sheetCount, TFD_MAX_SHEETS); ++i) font->sheetTexture[i] = firstSheetId + i;
    int w = 0, h = 0;
    SheetSize(firstSheetId, &w, &h);
    for (int32_t i = 0; i < ClampCount(font->glyphCount, TFD_GLYPH_RECORDS); ++i) {
        TfdGlyph &g = font->glyphs[i];
        if (w <= 0 || h <= 0) {
            // No sheet to measure: the glyphs keep empty coordinates instead of dividing by 0.
            g.u0 = g.u1 = g.v0 = g.v1 = 0.0f;
            continue;
        }
        // On a 256-pixel-wide sheet a glyph at x 64 with width 16 gets u0 = 0.25 and u1 = 0.3125.
        g.u0 = (float)g.x / (float)w;
        g.u1 = g.u0 + (float)g.width / (float)w;
        // Rows are rowPitch apart but only height pixels are shown: row 2 at pitch 20 and height
        // 16 on a 256-pixel-high sheet runs from 40/256 to 56/256.
        g.v0 = (float)font->rowPitch * (float)g.row / (float)h;
        g.v1 = g.v0 + (float)font->height / (float)h;
    }
    return font;
}

// Both state records drop the font before its memory goes, so later measuring and drawing find no
// font instead of a dangling pointer. FontFirst and FontHud are left to whoever holds them.
int FontFree(TfdFont *font) {
    if (!font) return -1;
    if (FontState.font == font) FontState.font = nullptr;
    if (FontSavedState.font == font) FontSavedState.font = nullptr;
    PlFree(font);
    return 0;
}

// ---- State ------------------------------------------------------------------------------------

static FontStateRec ResetValues(void) {
    // Zero-filled first, so whatever is not set below means no font, no shadow, no slant and a
    // zero shadow colour.
    FontStateRec s = {};
    s.alignment = FONT_ALIGN_LEFT;
    s.scaleX = s.scaleY = 1.0f;
    s.red = s.green = s.blue = s.alpha = 1.0f;
    s.vertexValue = 1.0f;
    s.shadowDx = s.shadowDy = 2;
    return s;
}

// Also deselects the font, so FontSelect must follow before text can be drawn. The colour pointer
// is brought back because FontStyleHudColor may have left it on the saved record.
void FontStateReset(void) {
    FontState = ResetValues();
    FontDrawColour = &FontState.red;
    FontHeightFactor = 0.0f;
}

// Copies the HUD scales as they are now, so FontScalesUpdate has to run first for them to fit the
// screen.
void FontSavedStateReset(void) {
    FontStateRec &s = FontSavedState;
    s = ResetValues();
    s.scaleX = FontScalePresets.hudX;
    s.scaleY = FontScalePresets.hudY;
    // Matches none of the FONT_ALIGN_ values; the glyph drawer tests only for centre and right, so
    // this draws like left.
    s.alignment = 0;
    s.shadow = 1;
    s.shadowDx = s.shadowDy = 1;
}

// The first four presets are copies of the current scale presets and go stale when those are
// recomputed; the last three are fixed scales. Run it after both scale updates.
void FontCharTablesInit(void) {
    const FontScalePresetsRec &p = FontScalePresets;
    const float scales[FONT_STYLE_PRESETS][2] = {
        {p.hudX, p.hudY}, {p.hudWideX, p.hudWideY}, {p.overlayX, p.overlayY}, {p.screenX, p.screenY},
        {1.0f, 1.0f}, {0.5f, 0.5f}, {2.0f, 2.0f},
    };
    for (int i = 0; i < FONT_STYLE_PRESETS; ++i) {
        FontStylePresets[i] = ResetValues();
        FontStylePresets[i].scaleX = scales[i][0];
        FontStylePresets[i].scaleY = scales[i][1];
    }
    // A width of 1024 gives 1.28; a size not yet known counts as 1.
    FontScreenRatioX = ScreenMetrics.width > 0 ? (float)ScreenMetrics.width / 800.0f : 1.0f;
    FontScreenRatioY = ScreenMetrics.height > 0 ? (float)ScreenMetrics.height / 600.0f : 1.0f;
}

int FontSelect(TfdFont *font) {
    if (!font) return -1;
    FontState.font = font;
    return 0;
}

void FontSetScale(float x, float y) {
    FontState.scaleX = x;
    FontState.scaleY = y;
}
void FontSetSlant(float s) { FontState.slant = s; }
void FontSetVertexValue(float v) { FontState.vertexValue = v; }
void FontSetShadow(int on) { FontState.shadow = on; }
void FontSetShadowOffset(int dx, int dy) {
    FontState.shadowDx = dx;
    FontState.shadowDy = dy;
}
void FontSetShadowColor(float r, float g, float b, float a) {
    FontState.shadowRed = r;
    FontState.shadowGreen = g;
    FontState.shadowBlue = b;
    FontState.shadowAlpha = a;
}
// Red sits in the top byte and alpha in the lowest: 0x00660000 gives green 102 / 255 = 0.4 and
// zero for the rest.
void FontSetShadowRgba(uint32_t rgba) {
    FontSetShadowColor((float)(rgba >> 24) / 255.0f, (float)((rgba >> 16) & 0xFF) / 255.0f,
                       (float)((rgba >> 8) & 0xFF) / 255.0f, (float)(rgba & 0xFF) / 255.0f);
}
// The low bits are not filled in, so full red, 31, becomes 248 / 255, about 0.973, and full green,
// 63, becomes 252 / 255.
void FontSetColor565(uint32_t pixel565) {
    FontState.red = (float)((pixel565 >> 11) & 0x1F) * 8.0f / 255.0f;
    FontState.green = (float)((pixel565 >> 5) & 0x3F) * 4.0f / 255.0f;
    FontState.blue = (float)(pixel565 & 0x1F) * 8.0f / 255.0f;
    FontState.alpha = 1.0f;
}
void FontAlignLeft(void) { FontState.alignment = FONT_ALIGN_LEFT; }
void FontAlignCenter(void) { FontState.alignment = FONT_ALIGN_CENTER; }
void FontAlignRight(void) { FontState.alignment = FONT_ALIGN_RIGHT; }

float FontHeightFactor;
void FontSetHeightFactor(float factor) { FontHeightFactor = factor; }

void FontStateScale(FontStateRec *state, float fx, float fy) {
    if (!state) return;
    state->scaleX *= fx;
    state->scaleY *= fy;
    state->shadowDx = FloatToInt((double)state->shadowDx * fx);
    state->shadowDy = FloatToInt((double)state->shadowDy * fy);
}

// ---- Measuring ------------------------------------------------------------------------------

// The glyph of character c, or null when the font has none for it (outside its range, or a
// record naming a sheet the font does not have).
static const TfdGlyph *GlyphOf(const TfdFont *font, uint8_t c) {
    // 64-bit: a first character from the file near INT32_MIN must not overflow the subtraction.
    int64_t i = (int64_t)c - font->firstChar;
    // With a first character of 32, 'A' (65) uses record 33.
    if (i < 0 || i >= ClampCount(font->glyphCount, TFD_GLYPH_RECORDS)) return nullptr;
    const TfdGlyph *g = &font->glyphs[i];
    // The sheet number later indexes sheetTexture, so this check also guards the drawing loop.
    if (g->sheet < 0 || g->sheet >= ClampCount(font->sheetCount, TFD_MAX_SHEETS)) return nullptr;
    return g;
}

// A missing font gives -1, which tells it apart from 0, a character without a glyph.
int32_t FontCharWidth(uint8_t c) {
    const TfdFont *font = FontState.font;
    if (!font) return -1;
    const TfdGlyph *g = GlyphOf(font, c);
    return g ? FloatToInt((double)g->width * FontState.scaleX) : 0;
}

// Ignores the scale in FontState; a caller wanting the drawn height passes scaleY as one of the
// factors.
int32_t FontHeightScaledBy(float f1, float f2) {
    const TfdFont *font = FontState.font;
    if (!font) return 0;
    return FloatToInt((double)font->height * f1 * f2);
}

// Sums unscaled widths and rounds once, so the error does not grow with length: ten glyphs of 11
// pixels at 0.42 give 46, where rounding each would give 50. Leading zeros count even if drawing
// hides them.
int32_t FontStringWidth(const char *text) {
    const TfdFont *font = FontState.font;
    if (!font || !text || !text[0]) return -1;
    int64_t sum = 0;
    for (const uint8_t *p = (const uint8_t *)text; *p; ++p) {
        const TfdGlyph *g = GlyphOf(font, *p);
        if (g) sum += g->width;
    }
    return FloatToInt((double)sum * FontState.scaleX);
}

// ---- Drawing ---------------------------------------------------------------------------------

// A slanted glyph: drawn only when the whole quad lies inside the clip rectangle.
static void SlantedGlyphDraw(float left, float right, float top, float bottom, float s, const TfdGlyph &g) {
    const G2dClipRect &c = g_g2dClip;
    // PolyDrawScreenQuad does not clip, so a slanted glyph that crosses an edge is left out whole.
    if (left < (float)c.left || right + s > (float)c.right || top < (float)c.top || bottom > (float)c.bottom) return;
    // Corners run top left, top right, bottom right, bottom left; only the top two move by s.
    const float xs[4] = {left + s, right + s, right, left}, ys[4] = {top, top, bottom, bottom};
    const float us[4] = {g.u0, g.u1, g.u1, g.u0}, vs[4] = {g.v0, g.v0, g.v1, g.v1};
    PolyDrawScreenQuad(xs, ys, us, vs);
}

// Needs a selected font and FontDrawColour already set; FontDrawString sees to both and calls this
// once for the shadow and once for the text.
static void FontDrawGlyphs(int x, int y, const char *text) {
    const FontStateRec &st = FontState;
    const TfdFont *font = st.font;
    float h = (float)font->height * st.scaleY;
    float top = (float)y, bottom = (float)y + h;
    // Height 20 at scaleY 0.5 and slant 0.2 moves the top edge by 2 pixels.
    float s = (float)font->height * st.slant * st.scaleY;
    g_screenQuadValues = {0.1f, 0.1f, st.vertexValue, 0.0f};
    float left = (float)x;
    if (st.alignment == FONT_ALIGN_CENTER) left -= (float)FontStringWidth(text) / 2.0f;
    else if (st.alignment == FONT_ALIGN_RIGHT) left -= (float)FontStringWidth(text);
    // Saved and put back rather than cleared, so a caller that had already set the flag keeps it.
    uint8_t wasDrawing = FontGlyphsDrawing;
    FontGlyphsDrawing = 1;
    g_polyDraw.textureLibrary = TFD_EFFECTS_LIBRARY;
    g_polyDraw.flatColour = FontDrawColour;
    bool drawnAny = false;
    for (const uint8_t *p = (const uint8_t *)text; *p; ++p) {
        const TfdGlyph *g = GlyphOf(font, *p);
        // A character without a glyph takes no room, which agrees with FontStringWidth.
        if (!g) continue;
        float right = left + (float)g->width * st.scaleX;
        // Unless TextKeepZeros is set, zeros before the first drawn glyph are skipped, but never
        // the last character: "007" shows 7, "000" shows one 0, and "-05" keeps its zero when the
        // font has a minus glyph.
        bool hiddenZero = !TextKeepZeros && !drawnAny && *p == '0' && p[1] != 0;
        if (!hiddenZero) {
            g_polyDraw.textureNumberPlusOne = font->sheetTexture[g->sheet] + 1;
            if (st.slant == 0.0f)
                PolyDrawScreen(left, right, top, bottom, g->u0, g->u1, g->v0, g->v1);
            else
                SlantedGlyphDraw(left, right, top, bottom, s, *g);
            drawnAny = true;
        }
        // Hidden zeros advance too, so the remaining digits stay in their columns.
        left = right;
    }
    FontGlyphsDrawing = wasDrawing;
}

// The shadow goes first so that the text covers it. Afterwards the colour pointer rests on
// FontState, even if FontStyleHudColor had aimed it at the saved record.
int FontDrawString(int x, int y, const char *text) {
    if (!text || !text[0] || !FontState.font) return -1;
    g_polyDraw.renderMode = 6;
    if (FontState.shadow) {
        FontDrawColour = &FontState.shadowRed;
        FontDrawGlyphs(x + FontState.shadowDx, y + FontState.shadowDy, text);
    }
    FontDrawColour = &FontState.red;
    FontDrawGlyphs(x, y, text);
    return 0;
}

// ---- Styles ----------------------------------------------------------------------------------

static void StyleSet(TfdFont *font, float sx, float sy, int shadow, int dx, int dy, float r, float g, float b, float a) {
    // A null font leaves the previous one selected while scale and shadow still change. Text
    // colour, alignment and vertex value are not part of a style and carry over.
    FontSelect(font);
    FontSetScale(sx, sy);
    FontSetSlant(0.0f);
    FontSetShadow(shadow);
    FontSetShadowOffset(dx, dy);
    FontSetShadowColor(r, g, b, a);
}

void FontStyleHud(void) {
    StyleSet(FontHud, FontScalePresets.hudX, FontScalePresets.hudY, 1, 1, 0, 0.0f, 0.4f, 0.0f, 0.0f);
}
// Differs from FontStyleHud only in the shadow, one pixel down instead of one pixel right.
void FontStyleFlight(void) {
    StyleSet(FontHud, FontScalePresets.hudX, FontScalePresets.hudY, 1, 0, 1, 0.0f, 0.4f, 0.0f, 0.0f);
}
void FontStyleOverlay(void) {
    StyleSet(FontFirst, FontScalePresets.overlayX, FontScalePresets.overlayY, 1, 1, 1, 0.0f, 0.0f, 0.0f, 0.0f);
}
// The shadow is off, yet its offset and colour are still set, so FontSetShadow alone can turn it
// on with known values.
void FontStyleScreen(void) {
    StyleSet(FontFirst, FontScalePresets.screenX, FontScalePresets.screenY, 0, 1, 1, 0.0f, 0.0f, 0.0f, 0.0f);
}

// Copies the whole current state, so scale, colour and shadow must be set before the call. FontHud
// stays selected afterwards.
void FontStyleHudSave(void) {
    FontSelect(FontHud);
    FontSavedState = FontState;
    FontStyleHudColor();
}

// Gives the 2D text and the glyph drawer the same saved colour; the next successful FontDrawString
// moves the pointer back to FontState.
void FontStyleHudColor(void) {
    G2dTextState.colour2d = PackRgb565(FontSavedState.red, FontSavedState.green, FontSavedState.blue);
    FontDrawColour = &FontSavedState.red;
}

static void ScreenScale(float *sx, float *sy) {
    *sx = ScreenMetrics.width > 0 ? (float)ScreenMetrics.width / 800.0f : 1.0f;
    *sy = ScreenMetrics.height > 0 ? (float)ScreenMetrics.height / 600.0f : 1.0f;
}

// Starts from the 800 x 600 constants each time, so repeated calls do not compound: at 1600 x 1200
// hudX is 0.84. The overlay and screen pairs are left to FontScalesUpdate2.
void FontScalesUpdate(void) {
    float sx, sy;
    ScreenScale(&sx, &sy);
    FontScalePresets.hudX = 0.42f * sx;
    FontScalePresets.hudY = 0.42f * sy;
    FontScalePresets.hudWideX = 0.42f * sx;
    FontScalePresets.hudWideY = 0.49f * sy;
}

void FontScalesUpdate2(void) {
    float sx, sy;
    ScreenScale(&sx, &sy);
    FontScalePresets.overlayX = 0.48f * sx;
    FontScalePresets.overlayY = 0.48f * sy;
    FontScalePresets.screenX = 0.58f * sx;
    FontScalePresets.screenY = 0.54f * sy;
}

// ---- Named colours ---------------------------------------------------------------------------

void NamedColorPack(uint32_t *dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    // Keeps an oversized component from spilling into its neighbour's bits.
    r &= 0xFF, g &= 0xFF, b &= 0xFF, a &= 0xFF;
    // Yellow, 255, 210, 40, packs to 0x7F45 in 1555 with the alpha bit left 0, to 0xFFD228 in 888,
    // and to 0xFE85 in 565, which also serves any format not listed. Alpha is used only by 8888.
    switch (ScreenPixelFormat) {
    case IMG_ARGB_1555: *dst = ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3); break;
    case IMG_RGB_888: *dst = (r << 16) + (g << 8) + b; break;
    case IMG_ARGB_8888: *dst = (a << 24) | (r << 16) | (g << 8) | b; break;
    default: *dst = ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3); break;
    }
}

void NamedColorsInit(void) {
    static const uint8_t kRgba[NAMED_COLOR_COUNT][4] = {
        {240, 96, 96, 255}, {96, 240, 96, 255}, {180, 40, 40, 255}, {255, 40, 40, 255},
        {40, 170, 40, 255}, {40, 200, 40, 255}, {60, 80, 150, 255}, {60, 80, 255, 255},
        {255, 210, 40, 255}, {110, 90, 40, 255}, {200, 200, 200, 255}, {255, 255, 255, 255},
        {0, 0, 0, 255}, {120, 120, 120, 255},
    };
    // Entry i takes row i of kRgba, so both tables change together; a colour added to NamedColorId
    // without an entry here would leave a null pointer for the loop to write through.
    uint32_t *out[NAMED_COLOR_COUNT] = {
        &NamedColors.ColorPaleRed, &NamedColors.ColorPaleGreen, &NamedColors.ColorDarkRed,
        &NamedColors.ColorRed, &NamedColors.ColorMidGreen, &NamedColors.ColorGreen,
        &NamedColors.ColorSteelBlue, &NamedColors.ColorBlue, &NamedColors.ColorYellow,
        &NamedColors.ColorBrown, &NamedColors.ColorLightGrey, &NamedColors.ColorWhite,
        &NamedColors.ColorBlack, &NamedColors.ColorGrey,
    };
    for (int i = 0; i < NAMED_COLOR_COUNT; ++i) NamedColorPack(out[i], kRgba[i][0], kRgba[i][1], kRgba[i][2], kRgba[i][3]);
}
