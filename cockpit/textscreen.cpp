// Screen scripts, piece by piece: the letter tables of a text line's code, the virtual screen's
// columns and rows in pixels, box lines, headers, and one text line through the driver's
// screen-text slots. Nothing here reads at or past the end the caller passes.
#include "cockpit/textscreen.h"

#include <cmath>

#include "cockpit/screens.h"
#include "core/format.h"
#include "core/framestate.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/palentry.h"
#include "gfx/tfdfont.h"

bool ScreenSmallMode(void) { return g_displayMode.currentCode == SCREEN_KIND_SMALL; }

int ScreenStyleByte(char letter)
{
    uint8_t narrow = ScreenSmallMode() ? SCREEN_STYLE_NARROW : 0;
    switch (letter) {
    case 'F': return 0;
    case 'D': return 4;
    case 'Y': return 5;
    case 'S': case 'N': return 3;
    case 'f': case 'x': return narrow;
    case 'd': return narrow | 4;
    case 'y': return narrow | 5;
    case 's': case 'n': return narrow | 3;
    case 'b': return narrow | 8;
    default: return -1;
    }
}

static NamedColorId ColourOf(char letter)
{
    switch (letter) {
    case 'G': case 'g': case 'c': case 'm': return COLOR_MID_GREEN;
    case 'b': case 'B': case 'C': return COLOR_STEEL_BLUE;
    case 'R': case 'P': case 'O': case 'V': return COLOR_DARK_RED;
    case 'T': case 'N': return COLOR_BROWN;
    case '1': case '3': return COLOR_GREY;
    case '2': case 'W': case 'H': return COLOR_LIGHT_GREY;
    case 'Y': return COLOR_YELLOW;
    default: return COLOR_BLACK;
    }
}

uint32_t ScreenColourValue(char letter)
{
    const uint32_t *colours = &NamedColors.ColorPaleRed;
    return colours[ColourOf(letter)];
}

int ScreenColourIndex(char letter)
{
    NamedColorId c = ColourOf(letter);
    return c == COLOR_BLACK ? -1 : (int)c;
}

static float ScaleX(void) { return ScreenMetrics.width > 0 ? (float)ScreenMetrics.width / 800.0f : 1.0f; }
static float ScaleY(void) { return ScreenMetrics.height > 0 ? (float)ScreenMetrics.height / 600.0f : 1.0f; }

int ScreenColumnX(int column, bool narrow)
{
    // The three column tables hold 9, 6 and 5 pixels a column.
    int width = !ScreenSmallMode() ? 9 : narrow ? 5 : 6;
    return (int)std::lround((float)(column * width + g_menuTransform.ox) * ScaleX());
}

int ScreenRowY(int row)
{
    int v = ((row * g_menuTransform.sy) >> 4) + g_menuTransform.oy;
    return (int)std::lround((float)v * ScaleY());
}

int ScreenLineAdvance(int lineHeight) { return (int)std::lround((float)lineHeight * ScaleY()); }

const uint8_t *ScreenLineSkip(const uint8_t *p, const uint8_t *end)
{
    while (p < end && *p != '\r') ++p;
    if (p < end) ++p;
    if (p < end && *p == '\n') ++p;
    return p;
}

// A three-character number field; one that does not start with a digit reads as -1.
static int BoxNumber(const uint8_t *p)
{
    if (p[0] < '0' || p[0] > '9') return -1;
    int v = 0;
    for (int i = 0; i < 3 && p[i] >= '0' && p[i] <= '9'; ++i) v = v * 10 + (p[i] - '0');
    return v;
}

bool ScreenBoxLine(const uint8_t *p, const uint8_t *end, const uint8_t **next)
{
    enum { BOX_LINE_CHARS = 23 };
    if (p >= end || (*p != 'B' && *p != 'W')) return false;
    if (end - p < BOX_LINE_CHARS) {
        *next = end;  // a box line cut short by the script's end draws nothing
        return true;
    }
    int x1 = BoxNumber(p + 2), x2 = BoxNumber(p + 6), y1 = BoxNumber(p + 10), y2 = BoxNumber(p + 14);
    int fill = ScreenColourIndex((char)p[18]), outline = ScreenColourIndex((char)p[19]);
    if (*p == 'B') ScreenBoxDrawB(x1, x2, y1, y2, fill, outline);
    else ScreenBoxDrawW(x1, x2, y1, y2, fill, outline);
    *next = ScreenLineSkip(p + BOX_LINE_CHARS, end);
    return true;
}

bool ScreenHeaderRead(const uint8_t *p, const uint8_t *end, int *row, int *column, const uint8_t **next)
{
    enum { HEADER_CHARS = 6 };
    if (p >= end || *p < '0' || *p > '9' || end - p < HEADER_CHARS) return false;
    auto digits = [](const uint8_t *q, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v * 10 + (q[i] >= '0' && q[i] <= '9' ? q[i] - '0' : 0);
        return v;
    };
    *row = digits(p, 3);
    *column = digits(p + 4, 2);
    *next = ScreenLineSkip(p + HEADER_CHARS, end);
    return true;
}

void ScreenTextOut(int x, int y, const char *text, const ScreenLineLookRec &look, bool framed)
{
    TextScreenDrawRec &d = TextScreenDraw;
    d.textureFont = 1;
    d.noShadow = (!look.shadow || look.outlineOff) ? 1 : 0;
    G2dTextState.colour2d = look.colour;
    G2dTextState.backgroundIndex = look.background;
    FontSetShadow(d.noShadow ? 0 : 1);
    FontSetShadowOffset(1, 1);
    if (look.align == 2) FontAlignCenter();
    else if (look.align == 4) FontAlignRight();
    else FontAlignLeft();
    TextKeepZeros = 1;
    void (*slot)(int, int, const char *) = framed ? g_driverVect.ScreenTextDrawFramed : g_driverVect.ScreenTextDraw;
    if (slot) slot(x, y, text);
    // As after every 2D text: the keep-zeros byte cleared; the background is the screen's only.
    TextKeepZeros = 0;
    G2dTextState.backgroundIndex = 0xFF;
}
