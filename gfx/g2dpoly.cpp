// 2D polygon lists. Not built yet: no polygon is filled and no span is recorded.
#include "gfx/g2dpoly.h"

int G2dPolyDraw_Vga(void) { return 0; }
void MaskSpanInsert(uint8_t *, int, int) {}
