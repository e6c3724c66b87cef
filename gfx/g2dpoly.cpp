// 2D polygon lists. Not built yet: the list and its style exist; drawing the list hands it
// to the driver's DrawPolygon without the raster vertex copy, and the software filler fills
// nothing.
#include "gfx/g2dpoly.h"

#include "gfx/drvvect.h"

G2dPolyListRec g_g2dPolyList;
G2dPolyStyleRec g_g2dPolyStyle;

int G2dPolyDraw_Vga(void) { return 0; }
void MaskSpanInsert(uint8_t *, int, int) {}
int G2dPolyListDraw(void) { return g_driverVect.DrawPolygon ? g_driverVect.DrawPolygon() : 0; }
