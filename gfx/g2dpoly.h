// 2D polygon lists handed to the driver, the software set's polygon filler, span-mask
// insertion and the sky's hour shade. Owns the shared 2D polygon list and the filler's
// per-pixel depth array.
#pragma once
#include <cstdint>

enum : int { G2D_POLY_LIST_POINTS = 64 };

// A point count, then that many (x, y) screen points. The caller fills it and draws it.
struct G2dPolyListRec {
    uint16_t count;
    uint16_t points[G2D_POLY_LIST_POINTS][2];
};
extern G2dPolyListRec g_g2dPolyList;

// Empties the shared list (after a display-mode table change).
void G2dPolyListsReset(void);
// What the caller sets before drawing the list: the polygon pipeline's render mode and render
// state, and the packed 0xRRGGBBAA constant colour.
struct G2dPolyStyleRec {
    uint8_t renderMode;
    uint8_t renderState;
    uint32_t colour;
};
extern G2dPolyStyleRec g_g2dPolyStyle;
// Copies the list into the current raster vertex list, hands the style to the driver and
// calls DrawPolygon.
void G2dPolyListDraw(void);
// The same copy, then the software filler.
void G2dPolyListDrawSoft(void);
// DrawPolygon for the current raster vertex list as it stands.
void G2dPolyRasterDraw(void);

// The software set's polygon filler: fills the current raster vertex list into the row-table
// target by the render mode (0 flat; 1 textured, 2 textured with the shade index added, both
// depth-tested against the filler's depth array; 3 .. 9 nothing).
int G2dPolyDraw_Vga(void);
// Empties the filler's depth array (every pixel as far as it can be).
void G2dPolyDepthClear(void);

// The 2D polygon layer's flag word, which the scene clears at the start of its object passes.
extern uint32_t G2dPolyFlagWord;
void G2dPolyFlagClear(void);

// Merges x1 .. x2 into a row's span list (a row block of the span masks); a full list
// continues in overflow blocks, and the insertion is dropped when the pool is used up.
void MaskSpanInsert(uint8_t *row, int x1, int x2);
// The same, but a range that would need another overflow block is dropped.
void MaskSpanInsertNoGrow(uint8_t *row, int x1, int x2);

// HourShadeApply unless the shade is held.
void HourShadeUpdate(void);
// In the hour-shade sky mode: the sky's shade level from the hour of the day (kept at 0).
void HourShadeApply(void);
