// 2D polygon lists, the software polygon filler and span-mask insertion.
#pragma once
#include <cstdint>

// The software set's polygon filler: fills the current raster vertex list.
int G2dPolyDraw_Vga(void);
// Merges x1 .. x2 into a row's span list (a row block of the span masks).
void MaskSpanInsert(uint8_t *row, int x1, int x2);

// The shared 2D polygon list: a point count and that many screen points (x, y).
enum : int { G2D_POLY_MAX_POINTS = 24 };
struct G2dPolyListRec {
    uint16_t count;
    uint16_t points[G2D_POLY_MAX_POINTS][2];
};
extern G2dPolyListRec g_g2dPolyList;
// What the caller sets before drawing the list: the polygon pipeline's render mode and render
// state, and the packed 0xRRGGBBAA constant colour.
struct G2dPolyStyleRec {
    uint8_t renderMode;
    uint8_t renderState;
    uint32_t colour;
};
extern G2dPolyStyleRec g_g2dPolyStyle;
// Copies the list into the raster vertex list and calls DrawPolygon.
int G2dPolyListDraw(void);
