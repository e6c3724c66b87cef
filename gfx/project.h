// Point projection of view-space points to the screen with the view window's perspective,
// marker pixels and glow billboards at projected points, and view-space symbol lines clipped
// against the view pyramid. Owns ProjectedPoint.
#pragma once
#include <cstdint>

// The last projected screen point, read back by callers.
struct ProjectedPointRec {
    int16_t x, y;
};
extern ProjectedPointRec ProjectedPoint;

enum : int16_t { G2D_POINT_HIDDEN = 0x5555 };

// 1 when the point lies in a cone four times as wide as the view pyramid, with its screen
// point (also stored in ProjectedPoint); else 0 and the point (0x5555, 0x5555).
int G2dPointProject(int32_t x, int32_t y, int32_t z, int16_t *sx, int16_t *sy);
// The inverse depth the depth probe compares for a view depth: 1 with it, 0 when the depth is
// too near the eye.
int G2dPointInverseDepth(int32_t depth, int32_t *out);
// Projects a point inside the view pyramid to ProjectedPoint, clamped to the view window, or
// stores (-1, -1). 1 when inside, else 0. The first entry only projects; the second then puts
// a marker pixel of the given kind (-5 .. -3 big, -2 wide, -6 none, others one pixel).
int G2dPointMarkerProject(int32_t x, int32_t y, int32_t z);
int G2dPointMarkerDraw(int32_t x, int32_t y, int32_t z, int16_t kind);
// A glow billboard of the given radius (0 .. 127 pixels) at the projected point, or, while
// ModelScaleWord is 0x7FFFFFFF, the count of the disc's samples whose depth is still clear.
void G2dGlowPointDraw(int32_t x, int32_t y, int32_t z, int radius);
// The first two vertices of the current raster vertex list, in view space, as a line clipped
// against the view pyramid: 1 when drawn, 0 when rejected.
int G2dSymbolPolyDraw(void);
// The driver's PixelPutClipBig at (x, y).
void G2dPixelBig(int x, int y);
