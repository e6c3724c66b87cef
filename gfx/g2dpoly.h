// 2D polygon lists, the software polygon filler and span-mask insertion.
#pragma once
#include <cstdint>

// The software set's polygon filler: fills the current raster vertex list.
int G2dPolyDraw_Vga(void);
// Merges x1 .. x2 into a row's span list (a row block of the span masks).
void MaskSpanInsert(uint8_t *row, int x1, int x2);
