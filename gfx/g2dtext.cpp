// 2D text and number output: maps the 800 x 600 layout to the screen, turns digits and times
// into fixed-width character fields, places texts absolutely or in the text window (the
// cockpit pan), drops texts outside the text rows, and hands the rest to the driver's text
// slot or the software blitter; draws the watch panel and half-transparent boxes. Owns
// G2dTextState, G2dPositionList and NumberTextArea.
#include "gfx/g2dtext.h"

#include <cstring>

#include "core/digits.h"
#include "core/format.h"
#include "core/vecmath.h"
#include "gfx/bmfont.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/palentry.h"
#include "gfx/simdrawbytes.h"

// Draws text, numbers, times and a panel of watched values in 2D. Numbers go in two steps: a
// converter fills DigitBuffer, then NumberOut turns its lowest digits into characters, blanks
// leading zeros and sets the sign. Output ends in TextOut, which tests the row and hands the text
// to the driver slot or the software blitter. Colour, shadow, window origin and row bounds travel
// in G2dTextState, so callers set them first, while keep-zeros and minus last for one output.
// Until textRowBottom is raised from its initial 0, no row but 0 passes the test.
G2dTextStateRec G2dTextState = {0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 7};
char NumberTextArea[NUMBER_TEXT_AREA_BYTES];

// Runs at compile time, so no start-up code has to come before the first text. Character 5 gets
// the pair (2, 4).
static constexpr auto MakePositionList() {
    struct List {
        uint8_t b[2 * G2D_POSITIONS];
    } l = {};
    for (int i = 0; i < G2D_POSITIONS; ++i) {
        l.b[2 * i] = (uint8_t)(i / 2);
        l.b[2 * i + 1] = (uint8_t)(4 * (i % 2));
    }
    return l;
}
static constexpr auto kPositions = MakePositionList();
// An array cannot be initialised from another array, so the macros spell out the 200 elements. A
// change of G2D_POSITIONS needs the expansion changed with it.
const uint8_t G2dPositionList[2 * G2D_POSITIONS] = {
#define P(i) kPositions.b[i]
#define P10(i) P(i), P(i + 1), P(i + 2), P(i + 3), P(i + 4), P(i + 5), P(i + 6), P(i + 7), P(i + 8), P(i + 9)
#define P100(i) P10(i), P10(i + 10), P10(i + 20), P10(i + 30), P10(i + 40), P10(i + 50), P10(i + 60), \
                P10(i + 70), P10(i + 80), P10(i + 90)
    P100(0), P100(100),
#undef P100
#undef P10
#undef P
};

// ---- Screen mapping ------------------------------------------------------------------------

static int32_t XFactor(void) { return 256 * ScreenMetrics.width / 800; }
static int32_t YFactor(void) { return 256 * ScreenMetrics.height / 600; }
static float ScaleX(void) { return (float)ScreenMetrics.width / 800.0f; }
static float ScaleY(void) { return (float)ScreenMetrics.height / 600.0f; }

// The factor is a whole number of 1/256 steps: at width 640 it is 204, so v = 400 gives 81600 >> 8
// = 318, where the exact value is 320. The 64-bit product keeps a large v from overflowing.
int32_t G2dScreenXScale(int32_t v) { return (int32_t)(((int64_t)v * XFactor()) >> 8); }
int32_t G2dScreenYScale(int32_t v) { return (int32_t)(((int64_t)v * YFactor()) >> 8); }
int32_t G2dScreenXMap(int32_t v) { return G2dScreenXScale(v) + ScreenMetrics.width / 2; }
// At height 480, v = 0 maps to row 249, which is 249.6 cut to a whole number.
int32_t G2dScreenYMap(int32_t v) { return G2dScreenYScale(v) + (int32_t)(0.52 * ScreenMetrics.height); }

// ---- The common tails ------------------------------------------------------------------------

static void TextOut(const char *text, int limit, int x, int y, int xShift, int yOffset, const uint8_t *positions) {
    G2dTextStateRec &ts = G2dTextState;
    // The offset is added before the row test, so a text moved with the window is kept or dropped
    // by its final row. xShift is not added to x but goes to the drawing routine by itself.
    int yy = (int16_t)y + yOffset;
    if (text && yy >= 0 && yy >= ts.textRowTop && yy <= ts.textRowBottom) {
        ts.charLimit = (uint8_t)limit;
        if (!positions) positions = G2dPositionList;
        if (ts.Draw2dViaDriver || g_driverSwitch.currentDriver == DRIVER_D3D) {
            if (g_driverVect.G2dTextDraw) g_driverVect.G2dTextDraw(x, yy, xShift, text, positions);
        } else {
            G2dTextDraw_Vga(x, yy, xShift, text, positions);
        }
    }
    // Cleared for dropped and null texts too; otherwise their flags would carry over to the next
    // number.
    TextKeepZeros = 0;
    ts.minus = 0;
}

void G2dTextOut(const char *text, int limit, int x, int y, int xShift, int yOffset) {
    TextOut(text, limit, x, y, xShift, yOffset, G2dPositionList);
}

static int ClampDigits(int d) { return d < 0 ? 0 : d > 10 ? 10 : d; }

// Writes d characters before fieldEnd, then draws from textStart, which may lie earlier to leave
// room for a sign or other text. 00042 becomes three blanks and 42; the last digit is kept, so
// zero still shows one 0. No terminator is written: limit bounds the text.
static void NumberOut(char *textStart, char *fieldEnd, int d, int limit, int x, int y, int xShift, int yOffset,
                      const uint8_t *positions) {
    d = ClampDigits(d);
    G2dBcdToText(d, fieldEnd);
    if (!TextKeepZeros) {
        char *first = fieldEnd - d;
        int k = 0;
        while (k < d - 1 && first[k] == '0') first[k++] = ' ';
        // The sign goes just before the first digit kept: for 00042 k is 3 and the minus lands in
        // first[2]. If no zero was blanked the place is first - 1, and the test against textStart
        // stops a write in front of the text.
        char *sign = first + k - 1;
        if (G2dTextState.minus && sign >= textStart) *sign = '-';
    }
    TextOut(textStart, limit, x, y, xShift, yOffset, positions);
}

static int WindowShift(void) { return (int16_t)G2dTextState.windowOriginX; }

// ---- General entries ---------------------------------------------------------------------

void G2dTextDrawC(const char *text, int x, int y) { TextOut(text, 127, x, y, 0, 0, G2dPositionList); }
void G2dTextDrawLimC(int limit, const char *text, int x, int y) { TextOut(text, limit, x, y, 0, 0, G2dPositionList); }
void G2dTextDrawScaled(const char *text, int x, int y) { G2dTextDrawC(text, G2dScreenXScale(x), G2dScreenYScale(y)); }
void G2dTextDrawMapped(const char *text, int x, int y) { G2dTextDrawC(text, G2dScreenXMap(x), G2dScreenYMap(y)); }

void G2dStringDrawC(int x, int y, const char *text, int length, int shadow) {
    // Stays in force for later texts, since TextOut does not clear it.
    G2dTextState.shadow = (uint8_t)shadow;
    G2dStringDraw(text, length, x, y, G2dPositionList);
}

void G2dNumberDrawC(int x, int y, int32_t value, int digits, int keepZeros, int shadow) {
    TextKeepZeros = (uint8_t)keepZeros;
    G2dTextState.shadow = (uint8_t)shadow;
    G2dNumberFormatDraw(x, y, value, digits);
}

void G2dTimeText(int32_t tenths, char *out) {
    // Exactly the eight bytes G2dTenthsToDigits writes. 37256 tenths end up as 01:02:05.6.
    char d[8];
    G2dTenthsToDigits(tenths, d);
    const char text[14] = {d[0], d[1], ':', d[2], d[3], ':', d[4], d[5], '.', d[6], 0, 0, 0, 0};
    std::memcpy(out, text, sizeof text);
}

// ---- Entries of the head-up display code ---------------------------------------------------

void G2dTextDrawAt(const char *text, int limit, int x, int y, const uint8_t *positions) {
    TextOut(text, limit, (int16_t)x, y, 0, 0, positions);
}
void G2dTextDrawAtScreen(const char *text, int limit, int x, int y, const uint8_t *positions) {
    G2dTextDrawAt(text, limit, x, y, positions);
}
void G2dTextDrawInWindow(const char *text, int limit, int x, int y, const uint8_t *positions) {
    // In this mode the text keeps its absolute place and ignores the window origin.
    if (TargetPodMode)
        TextOut(text, limit, (int16_t)x, y, 0, 0, positions);
    else
        TextOut(text, limit, (int16_t)x, y, WindowShift(), G2dTextState.windowOriginY, positions);
}
void G2dStringDraw(const char *text, int length, int x, int y, const uint8_t *positions) {
    TextOut(text, length & 0xFF, (int16_t)x, y, 0, 0, positions);
}

// DigitBuffer must already hold the number. The width is clamped before field + n is formed, so
// the field end agrees with the digits written.
void G2dNumberDraw(int n, char *field, int x, int y, const uint8_t *positions) {
    n = ClampDigits(n);
    TextKeepZeros = 0;
    NumberOut(field, field + n, n, n, (int16_t)x, y, 0, 0, positions);
}
void G2dNumberDrawAt(int n, char *field, int x, int y, const uint8_t *positions) { G2dNumberDraw(n, field, x, y, positions); }
void G2dNumberDrawZeros(int n, char *field, int x, int y, const uint8_t *positions) {
    n = ClampDigits(n);
    TextKeepZeros = 1;
    NumberOut(field, field + n, n, n, (int16_t)x, y, 0, 0, positions);
}
void G2dNumberDrawAtZeros(int n, char *field, int x, int y, const uint8_t *positions) {
    G2dNumberDrawZeros(n, field, x, y, positions);
}
void G2dNumberDrawRaw(char *textStart, char *fieldEnd, int digits, int limit, int x, int y, const uint8_t *positions) {
    TextKeepZeros = 0;
    NumberOut(textStart, fieldEnd, digits, limit, (int16_t)x, y, 0, 0, positions);
}
// Leaves TextKeepZeros as the caller set it; G2dNumberDrawInWindowBlank relies on that.
void G2dNumberDrawInWindow(char *textStart, char *fieldEnd, int digits, int limit, int x, int y,
                           const uint8_t *positions) {
    NumberOut(textStart, fieldEnd, digits, limit, (int16_t)x, y, WindowShift(), G2dTextState.windowOriginY, positions);
}
void G2dNumberDrawInWindowBlank(char *textStart, char *fieldEnd, int digits, int limit, int x, int y,
                                const uint8_t *positions) {
    TextKeepZeros = 0;
    G2dNumberDrawInWindow(textStart, fieldEnd, digits, limit, x, y, positions);
}

// Does not touch TextKeepZeros, so G2dNumberDrawC can set it first. The value is converted as
// unsigned, and a minus is drawn only when the minus flag is set.
void G2dNumberFormatDraw(int x, int y, int32_t value, int digits) {
    int n = ClampDigits(digits);
    NumberToDigits((uint32_t)value);
    NumberOut(NumberTextArea, NumberTextArea + n, n, n, x, y, 0, 0, G2dPositionList);
}

// ---- Building blocks ----------------------------------------------------------------------

void G2dBcdToText(int d, char *fieldEnd) {
    d = ClampDigits(d);
    for (int i = 0; i < d; ++i) {
        // The lowest digit sits in DigitBuffer[9], so the field fills from right to left.
        uint8_t v = DigitBuffer[9 - i];
        // Values above 9 come from hexadecimal output: 10 + 48 + 7 = 65, the letter A.
        fieldEnd[-1 - i] = (char)(v > 9 ? v + '0' + 7 : v + '0');
    }
}

// The packed-decimal form of 0 .. 99.
static uint8_t Bcd(int v) { return (uint8_t)((v / 10) << 4 | (v % 10)); }

void G2dTimeToDigits(int32_t seconds, char *out) {
    if (seconds < 0 || seconds > 1966020) seconds = 0;  // beyond 32,767 minutes, and below 0
    // Hours past 59 keep their last two decimal digits.
    const uint8_t parts[3] = {Bcd(seconds / 3600 % 100), Bcd(seconds / 60 % 60), Bcd(seconds % 60)};
    for (int i = 0; i < 3; ++i) {
        out[2 * i] = (char)('0' + (parts[i] >> 4));
        out[2 * i + 1] = (char)('0' + (parts[i] & 0xF));
    }
}

void G2dTenthsToDigits(int32_t tenths, char *out) {
    // A negative remainder would give a character below '0' in out[6].
    if (tenths < 0) tenths = 0;
    G2dTimeToDigits(tenths / 10, out);
    out[6] = (char)('0' + tenths % 10);
    out[7] = 0;
}

void G2dHexToDigits(uint32_t value) {
    // Fills the buffer up to ten digits, so hexadecimal and decimal numbers can share
    // G2dBcdToText.
    DigitBuffer[0] = DigitBuffer[1] = 0;
    for (int i = 0; i < 8; ++i) DigitBuffer[2 + i] = (uint8_t)((value >> (28 - 4 * i)) & 0xF);
}

// ---- Watch panel ----------------------------------------------------------------------------

// The watch row height of the display mode.
static int WatchRowHeight(void) {
    int h = ScreenMetrics.height;
    if (h <= 200) return 5;
    if (h == 350 || h == 400) return 9;
    return 11;
}

static int Round(float v) { return FloatToInt(v); }

void G2dWatchValueDraw(intptr_t address, int x, int y, const WatchPanelDef *p) {
    // With 14 digits the terminator still fits in dash. Numbers are cut further, to 10 digits, in
    // G2dNumberDraw.
    int digits = p->digits < 1 ? 1 : p->digits > 14 ? 14 : p->digits;
    if (address == WATCH_DASH) {
        char dash[16];
        std::memset(dash, ' ', sizeof dash);
        dash[digits - 1] = '-';
        dash[digits] = 0;
        G2dTextDrawAt(dash, digits, x, y, G2dPositionList);
        return;
    }
    uint32_t value;
    if (p->valueWidth == 4) {
        std::memcpy(&value, reinterpret_cast<const void *>(address), 4);
    } else if (p->valueWidth == 2) {
        uint16_t w;
        std::memcpy(&w, reinterpret_cast<const void *>(address), 2);
        value = w;
    } else {
        value = *reinterpret_cast<const uint8_t *>(address);
    }
    // Tested before the hex mode, so floats are shown as floats in either mode.
    if (p->valueWidth == 4 && p->valueKind == 'f') {
        float f;
        std::memcpy(&f, &value, 4);
        char scratch[64];
        FormatFloat(scratch, sizeof scratch, f, 10);
        G2dTextDrawAt(scratch, digits, x, y, G2dPositionList);
        return;
    }
    if (G2dTextState.WatchHexMode) {
        G2dHexToDigits(value);
    } else {
        if (p->valueWidth == 4 && (int32_t)value < 0) {
            G2dTextState.minus = 1;
            // Unsigned negation also covers the lowest value: 0x80000000 becomes 2147483648, which
            // fits ten digits, while a signed negation would overflow.
            value = 0u - value;
        }
        NumberToDigits(value);
    }
    G2dNumberDraw(digits, NumberTextArea, x, y, G2dPositionList);
}

// rowCount only sizes the box; the loop runs to the end marker in rows, so the two must agree. The
// panel's colour, background and shadow stay set afterwards.
void G2dWatchPanelDraw(const WatchPanelDef *p) {
    if (!p || !p->y || !p->labelX || !p->valueX || !p->rows) return;
    const float sx = ScaleX(), sy = ScaleY();
    const int R = WatchRowHeight(), m = G2dTextState.rightMargin;
    const int r = Round((float)R * sy);
    int left = *p->labelX - 1;
    if (left < 0) left = 0;
    // With margin 7, 5 digits and 2 values per row, the box ends 80 + 3 + 1 = 84 layout units
    // right of valueX.
    int right = *p->valueX + (m + 1) * p->digits * p->valuesPerRow + m / 2 + 1;
    int top = *p->y - R;
    int bottom = top + (p->rowCount + (p->title ? 2 : 0)) * R + R + R / 2;
    G2dBoxFillScaled(left, right, top, bottom);
    if (g_driverVect.LfbLock) g_driverVect.LfbLock();
    G2dTextStateRec &ts = G2dTextState;
    // Set after the box, because G2dBoxFill leaves 0xFF in colourIndex.
    ts.colourIndex = 0xD0;
    ts.backgroundIndex = 0xFF;
    ts.shadow = 1;
    int y = Round((float)*p->y * sy);
    const int labelX = Round((float)*p->labelX * sx);
    if (p->title) {
        G2dTextDrawAt(p->title, 100, labelX, y, G2dPositionList);
        y += 2 * r;
    }
    const intptr_t *e = p->rows;
    // WATCH_END and WATCH_DASH are both -1, and the position tells them apart: in the label's
    // place it ends the list, in a value's place it is a dash. Each row must therefore hold
    // exactly valuesPerRow entries after its label.
    for (int row = 0; *e != WATCH_END; ++row) {
        const char *label = reinterpret_cast<const char *>(*e++);
        if (label) G2dTextDrawAt(label, p->labelLength, labelX, y, G2dPositionList);
        float columnX = (float)*p->valueX * sx;
        const float step = (float)((m + 1) * p->digits) * sx;
        const intptr_t *basePtr = row == 0 ? p->firstRowBase : p->otherRowsBase;
        intptr_t base = basePtr ? *basePtr : 0;
        for (int c = 0; c < p->valuesPerRow; ++c) {
            intptr_t v = *e++;
            if (v == WATCH_DASH)
                G2dWatchValueDraw(WATCH_DASH, Round(columnX), y, p);
            else if (v != 0)
                G2dWatchValueDraw(v + base, Round(columnX), y, p);
            // Empty cells advance too, which keeps the columns aligned. The position stays a float
            // so that rounding does not add up along the row.
            columnX += step;
        }
        y += r;
    }
    if (g_driverVect.LfbUnlock) g_driverVect.LfbUnlock();
}

// ---- Boxes -------------------------------------------------------------------------------------

void G2dBoxFill(int x1, int x2, int y1, int y2) {
    G2dTextState.colourIndex = 0xFF;
    PanelLastColour = 0xFF;
    // Both x bounds come before both y bounds.
    PanelRectFill(x1, x2, y1, y2, 0x00000080u);
    if (g_driverVect.CombineReset) g_driverVect.CombineReset();
}

void G2dBoxFillScaled(int x1, int x2, int y1, int y2) {
    const float sx = ScaleX(), sy = ScaleY();
    G2dBoxFill(Round((float)x1 * sx), Round((float)x2 * sx), Round((float)y1 * sy), Round((float)y2 * sy));
}
