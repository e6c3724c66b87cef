// Bitmap fonts and the glyph blitter: the five 1-bit fonts read from their data files into
// fixed tables, and the software set's text routine that draws them through the row table.
// Owns BitmapFonts.
#pragma once
#include <cstddef>
#include <cstdint>

// A font table: 256 u16 offsets (one per character code, from the table's start), and at each
// offset the glyph's rows, one byte a row, top first, most significant bit leftmost.
enum : int {
    BMFONT_HEADER_BYTES = 32,
    BMFONT_OFFSET_BYTES = 512,
    BMFONT_A_BYTES = 2002,       // 4 x 6
    BMFONT_C_BYTES = 3002,       // 8 x 11
    BMFONT_SMALL_BYTES = 4606,   // 7 x 7
    BMFONT_MAX_CHARS = 100,      // entries of a glyph position list
};

struct BitmapFont {
    uint8_t *table;
    int tableBytes;
    int rows;
    int cellWidth;
};

struct BitmapFontsRec {
    uint8_t a[BMFONT_A_BYTES];
    uint8_t b[BMFONT_A_BYTES];
    uint8_t c[BMFONT_C_BYTES];
    uint8_t screen[BMFONT_C_BYTES];
    uint8_t screenSmall[BMFONT_SMALL_BYTES];
};
extern BitmapFontsRec BitmapFonts;

// The fonts by number: 0 A, 1 B, 2 C (the glyph blitter's font byte), 3 screen, 4 small screen.
BitmapFont BitmapFontGet(int which);

// Checks a table image of `length` bytes: room for the offsets, and every glyph's rows inside
// the image. 0 good, -1 bad.
int BitmapFontTableCheck(const uint8_t *image, size_t length, int rows);
// Reads the font file `name` of the data folder into the font's table. A missing or unreadable
// file, one too big for the table or one with glyphs outside its table is logged, sets exit
// code -2 and leaves the table as it was. 1 read, 0 or -1 failed.
int BitmapFontRead(const char *name, BitmapFont font);
// Loads the five fonts; the screen font's file follows the current screen kind.
void LoadBitmapFonts(void);

// Slot G2dTextDraw of the software set: the text (ended by 0 or a carriage return) in the
// current font and colour, each character placed by the next position-list entry.
void G2dTextDraw_Vga(int x, int y, int xShift, const char *text, const uint8_t *positions);
// The text screens are drawn by the hardware sets; the software set only keeps the shadow byte.
void ScreenTextDrawFramed_Vga(int x, int y, const char *text);
void ScreenTextDraw_Vga(int x, int y, const char *text);
// The glyph blitter's font for the display: font A on the small screen, font C otherwise.
void G2dFontSelectByMode(void);
