// 2D text and number output: the shared 2D text state, the 800 x 600 layout mapping, the
// text and number entries that place fixed-width fields on the screen through the driver's
// text slot (or the software glyph blitter), the time texts, the watch panel and the
// half-transparent boxes. Owns G2dTextState, G2dPositionList and NumberTextArea. The
// keep-zeros byte is TextKeepZeros of core/format.h.
#pragma once
#include <cstdint>

struct G2dTextStateRec {
    uint8_t font;             // bitmap font 0, 1, 2 (A, B, C)
    uint8_t colourIndex;      // palette index of 2D drawing with the software target
    uint8_t backgroundIndex;  // 0xFF: transparent
    uint8_t shadow;           // non-zero: one-pixel shadow right and below
    uint8_t charLimit;        // 0: none
    uint8_t minus;            // 1: the next number gets a minus sign
    uint8_t WatchHexMode;
    uint32_t colour2d;        // 565 pixel value of the hardware drivers' 2D operations
    int32_t windowOriginX, windowOriginY;
    int32_t textRowTop, textRowBottom;
    uint8_t Draw2dViaDriver;
    int32_t rightMargin;      // right text margin of the display mode (character width value)
};
extern G2dTextStateRec G2dTextState;

enum : int { G2D_POSITIONS = 100, NUMBER_TEXT_AREA_BYTES = 392 };
// (cell column, pixel offset) per character: entry i = (i / 2, 4 x (i mod 2)).
extern const uint8_t G2dPositionList[2 * G2D_POSITIONS];
// The text area the number fields are written into.
extern char NumberTextArea[NUMBER_TEXT_AREA_BYTES];

// Layout mapping of the 800 x 600 base layout (integer display factors, arithmetic shift).
int32_t G2dScreenXScale(int32_t v);
int32_t G2dScreenYScale(int32_t v);
// Relative to the screen centre (x: width / 2, y: 0.52 x height).
int32_t G2dScreenXMap(int32_t v);
int32_t G2dScreenYMap(int32_t v);

// The common tail of every output: drops a text whose row is outside the text rows, hands the
// rest to the driver slot or the software blitter, then clears keep zeros and minus.
void G2dTextOut(const char *text, int limit, int x, int y, int xShift, int yOffset);

// ---- General entries ---------------------------------------------------------------------
void G2dTextDrawC(const char *text, int x, int y);
void G2dTextDrawLimC(int limit, const char *text, int x, int y);
void G2dTextDrawScaled(const char *text, int x, int y);
void G2dTextDrawMapped(const char *text, int x, int y);
void G2dStringDrawC(int x, int y, const char *text, int length, int shadow);
void G2dNumberDrawC(int x, int y, int32_t value, int digits, int keepZeros, int shadow);
// hh:mm:ss.t and a terminator; out holds 14 bytes (bytes 10 to 13 are cleared).
void G2dTimeText(int32_t tenths, char *out);

// ---- Entries of the head-up display code (x, y signed 16-bit) ---------------------------
void G2dTextDrawAt(const char *text, int limit, int x, int y, const uint8_t *positions);
void G2dTextDrawAtScreen(const char *text, int limit, int x, int y, const uint8_t *positions);
void G2dTextDrawInWindow(const char *text, int limit, int x, int y, const uint8_t *positions);
void G2dStringDraw(const char *text, int length, int x, int y, const uint8_t *positions);
// n digits of DigitBuffer right-aligned in the n characters from field.
void G2dNumberDraw(int n, char *field, int x, int y, const uint8_t *positions);
void G2dNumberDrawAt(int n, char *field, int x, int y, const uint8_t *positions);
void G2dNumberDrawZeros(int n, char *field, int x, int y, const uint8_t *positions);
void G2dNumberDrawAtZeros(int n, char *field, int x, int y, const uint8_t *positions);
void G2dNumberDrawRaw(char *textStart, char *fieldEnd, int digits, int limit, int x, int y, const uint8_t *positions);
void G2dNumberDrawInWindow(char *textStart, char *fieldEnd, int digits, int limit, int x, int y,
                           const uint8_t *positions);
void G2dNumberDrawInWindowBlank(char *textStart, char *fieldEnd, int digits, int limit, int x, int y,
                                const uint8_t *positions);
// Converts value itself into a field at the start of NumberTextArea.
void G2dNumberFormatDraw(int x, int y, int32_t value, int digits);

// ---- Building blocks ----------------------------------------------------------------------
// The d lowest digits of DigitBuffer as characters into the d bytes before fieldEnd.
void G2dBcdToText(int d, char *fieldEnd);
// hhmmss digit characters at out[0..5].
void G2dTimeToDigits(int32_t seconds, char *out);
// out[0..5] the time of tenths / 10, out[6] the tenths digit, out[7] a terminator.
void G2dTenthsToDigits(int32_t tenths, char *out);
// The eight hexadecimal digits of value, most significant first, into DigitBuffer[2..9].
void G2dHexToDigits(uint32_t value);

// A watch panel: labels and watched values in a box (fields in this order).
struct WatchPanelDef {
    const char *title;
    int32_t labelLength;
    int32_t digits;
    const int32_t *y;
    const int32_t *labelX;
    const int32_t *valueX;
    int32_t valuesPerRow;
    int32_t valueWidth;  // 4, 2, else 1 byte
    int32_t valueKind;   // 'f': a float (width 4)
    const intptr_t *firstRowBase;
    const intptr_t *otherRowsBase;
    int32_t rowCount;
    // Per row the label (a text address or 0), then valuesPerRow entries: the value's address
    // or its offset from the row's base, 0 empty, -1 a dash. -1 where a label would be ends it.
    const intptr_t *rows;
};
enum : intptr_t { WATCH_END = -1, WATCH_DASH = -1 };
void G2dWatchPanelDraw(const WatchPanelDef *panel);
void G2dWatchValueDraw(intptr_t address, int x, int y, const WatchPanelDef *panel);
// A black box of alpha 0x80 (screen pixels), and the same in base layout units.
void G2dBoxFill(int x1, int x2, int y1, int y2);
void G2dBoxFillScaled(int x1, int x2, int y1, int y2);
