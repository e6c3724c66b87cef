// Texture fonts and named colours: the ".TFD" font files whose glyphs are textured quads over
// sheets of the effects texture library, the current text state and the HUD's saved copy, the
// text styles and scale presets, measuring and drawing through the driver table, and the
// fourteen named colours packed for the screen's pixel format. Owns FontState, the saved HUD
// state, FontScalePresets and NamedColors.
#pragma once
#include <cstddef>
#include <cstdint>

enum : int32_t {
    TFD_FILE_BYTES = 8228,
    TFD_GLYPH_RECORDS = 256,
    TFD_MAX_SHEETS = 4,
    TFD_EFFECTS_LIBRARY = 2,
};

// One glyph record of the file (32 bytes); the texture coordinates are written at load.
struct TfdGlyph {
    int32_t sheet;   // 0 .. 3
    int32_t row;     // glyph row in the sheet
    int32_t x;       // left edge in sheet pixels
    int32_t width;   // pixels, also the advance
    float u0, v0, u1, v1;
};
static_assert(sizeof(TfdGlyph) == 32);

// The whole font file as loaded, decoded word by word from its little-endian bytes.
struct TfdFont {
    int32_t height;    // glyph height in sheet pixels, also the line height
    int32_t rowPitch;  // pixel distance between glyph rows
    int32_t firstChar;
    int32_t glyphCount;
    int32_t sheetCount;
    int32_t sheetTexture[TFD_MAX_SHEETS];  // effects-library texture ids, written at load
    TfdGlyph glyphs[TFD_GLYPH_RECORDS];
};
static_assert(sizeof(TfdFont) == TFD_FILE_BYTES);
static_assert(offsetof(TfdFont, sheetCount) == 16 && offsetof(TfdFont, sheetTexture) == 20);
static_assert(offsetof(TfdFont, glyphs) == 36);

enum : int32_t { FONT_ALIGN_LEFT = 1, FONT_ALIGN_CENTER = 2, FONT_ALIGN_RIGHT = 4 };

struct FontStateRec {
    TfdFont *font;
    int32_t reserved1;
    int32_t alignment;  // FONT_ALIGN_
    int32_t reserved3;
    float scaleX, scaleY;
    float red, green, blue, alpha;
    float vertexValue;  // copied into each glyph vertex
    float slant;        // top edge moved right by height x scaleY x slant
    int32_t shadow;
    int32_t shadowDx, shadowDy;
    float shadowRed, shadowGreen, shadowBlue, shadowAlpha;
};
extern FontStateRec FontState;
// The head-up display's text style (FontStyleHudSave).
extern FontStateRec FontSavedState;
// What the glyph drawer takes its colour from: four floats red, green, blue, alpha.
extern const float *FontDrawColour;
// 1 while texture-font glyphs are being drawn (the pod view's green rule leaves them alone).
extern uint8_t FontGlyphsDrawing;

// Scale presets (x, y), recomputed from the screen scale at each display-mode selection.
struct FontScalePresetsRec {
    float hudX, hudY;
    float hudWideX, hudWideY;
    float overlayX, overlayY;
    float screenX, screenY;
};
extern FontScalePresetsRec FontScalePresets;

// The two loaded fonts (the fontFile one, and "HUDFONT1.TFD"); kept by the world's start-up.
extern TfdFont *FontFirst;
extern TfdFont *FontHud;

// Seven style presets in the FontState layout and the two screen ratios of the font start.
enum : int { FONT_STYLE_PRESETS = 7 };
extern FontStateRec FontStylePresets[FONT_STYLE_PRESETS];
extern float FontScreenRatioX, FontScreenRatioY;

// ---- Loading and state ------------------------------------------------------------------
// The font, or null for a null path or a file that is not exactly TFD_FILE_BYTES long (then
// *sumOut is untouched). *sumOut = the file's signed byte sum. The sheets are textures
// firstSheetId + i of the effects library, taken to be the size of the first one.
TfdFont *FontLoadTfd(const char *path, int32_t firstSheetId, int32_t *sumOut);
// -1 for null, else 0.
int FontFree(TfdFont *font);
void FontStateReset(void);
void FontSavedStateReset(void);
// Fills the style presets and the screen ratios.
void FontCharTablesInit(void);
// -1 (no change) for null, else 0.
int FontSelect(TfdFont *font);
void FontSetScale(float x, float y);
void FontSetSlant(float s);
void FontSetVertexValue(float v);
void FontSetShadow(int on);
void FontSetShadowOffset(int dx, int dy);
void FontSetShadowColor(float r, float g, float b, float a);
void FontSetShadowRgba(uint32_t rgba);
// The text colour from a 5-6-5 pixel, alpha 1.
void FontSetColor565(uint32_t pixel565);
void FontAlignLeft(void);
void FontAlignCenter(void);
void FontAlignRight(void);
// The height factor of the text's background band (0 none; the screen engine sets 0 or 0.2);
// FontStateReset sets 0.
void FontSetHeightFactor(float factor);
extern float FontHeightFactor;
// Multiplies the scale and the shadow offset (rounded) of a state record.
void FontStateScale(FontStateRec *state, float fx, float fy);

// ---- Measuring (current font, rounded to nearest) -----------------------------------------
// 0 without a font or for a character the font has no glyph for.
int32_t FontCharWidth(uint8_t c);
int32_t FontHeightScaledBy(float f1, float f2);
// -1 for an empty text or no font.
int32_t FontStringWidth(const char *text);

// ---- Drawing ---------------------------------------------------------------------------------
// Top left at screen pixel (x, y), moved by the alignment; shadow first when on. 0, or -1 for
// an empty text or no font.
int FontDrawString(int x, int y, const char *text);

// ---- Styles ----------------------------------------------------------------------------------
void FontStyleHud(void);
void FontStyleFlight(void);
void FontStyleOverlay(void);
void FontStyleScreen(void);
void FontStyleHudSave(void);
void FontStyleHudColor(void);
void FontScalesUpdate(void);
void FontScalesUpdate2(void);

// ---- Named colours ---------------------------------------------------------------------------
enum NamedColorId : int {
    COLOR_PALE_RED, COLOR_PALE_GREEN, COLOR_DARK_RED, COLOR_RED, COLOR_MID_GREEN, COLOR_GREEN,
    COLOR_STEEL_BLUE, COLOR_BLUE, COLOR_YELLOW, COLOR_BROWN, COLOR_LIGHT_GREY, COLOR_WHITE,
    COLOR_BLACK, COLOR_GREY, NAMED_COLOR_COUNT
};
struct NamedColorsRec {
    uint32_t ColorPaleRed, ColorPaleGreen, ColorDarkRed, ColorRed, ColorMidGreen, ColorGreen,
        ColorSteelBlue, ColorBlue, ColorYellow, ColorBrown, ColorLightGrey, ColorWhite,
        ColorBlack, ColorGrey;
};
static_assert(sizeof(NamedColorsRec) == NAMED_COLOR_COUNT * 4);
extern NamedColorsRec NamedColors;
// Packs 8-bit components for ScreenPixelFormat (gfx/d3ddrv.h) into *dst.
void NamedColorPack(uint32_t *dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a);
// Packs the fourteen colours in table order; run after every driver change.
void NamedColorsInit(void);
