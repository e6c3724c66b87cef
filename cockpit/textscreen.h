// Screen scripts, piece by piece: the style and colour letters of a text line's code, the
// column and row of the virtual screen in screen pixels, the box lines and the header of a
// script, and a text line handed to the driver's screen-text slots with the draw bytes the
// drivers read (TextScreenDraw). Every read stops at the end the caller gives.
#pragma once
#include <cstdint>

#include "gfx/cockpitdraw.h"

// Bits of a line's style byte.
enum : uint8_t {
    SCREEN_STYLE_TYPED = 0x01,
    SCREEN_STYLE_TYPED_NO_BLANKS = 0x02,
    SCREEN_STYLE_FRAMED = 0x04,
    SCREEN_STYLE_HIGHLIGHT = 0x08,
    SCREEN_STYLE_NARROW = 0x80,
};

// True in the low-resolution display mode (display mode number 16), whose columns are narrower.
bool ScreenSmallMode(void);
// The style byte of a style letter in the current display mode; -1 for a letter that is not a
// style letter.
int ScreenStyleByte(char letter);
// The packed named colour (NamedColors) of a colour letter.
uint32_t ScreenColourValue(char letter);
// A box line's colour letter as a panel colour index: -1 (the see-through panel colour) for
// black, else the named colour's number.
int ScreenColourIndex(char letter);

// Screen pixels of a column (normal or narrow table) and of a row, through the 2D layer's cell
// factors and origins (g_menuTransform) and the screen scale; a line height in pixels.
int ScreenColumnX(int column, bool narrow);
int ScreenRowY(int row);
int ScreenLineAdvance(int lineHeight);

// The byte after the next CR LF at or after p, or end when there is none.
const uint8_t *ScreenLineSkip(const uint8_t *p, const uint8_t *end);
// A box line at p: true when p starts one (a "B" or "W" kind letter), then it is drawn through
// ScreenBoxDrawB or ScreenBoxDrawW and *next is the line after it.
bool ScreenBoxLine(const uint8_t *p, const uint8_t *end, const uint8_t **next);
// The header at p: false when its first character is not a digit (or the script ends first);
// otherwise the row and column and *next the line after it.
bool ScreenHeaderRead(const uint8_t *p, const uint8_t *end, int *row, int *column, const uint8_t **next);

// How the line being drawn looks; ScreenLineStyle fills it from the code characters.
struct ScreenLineLookRec {
    uint8_t style;
    uint8_t outlineOff;   // "x": no dark outline pass
    uint8_t shadow;       // the shadow digit is not "0"
    uint8_t align;        // 2 centred on x, 4 ending at x, else left
    uint32_t colour;      // packed text colour
    uint8_t background;   // highlight colour index, 0xFF none
};
// Draws a text line at (x, y) in screen pixels through the driver's ScreenTextDrawFramed or
// ScreenTextDraw slot on the texture-font path, in the screen font style already selected.
void ScreenTextOut(int x, int y, const char *text, const ScreenLineLookRec &look, bool framed);
