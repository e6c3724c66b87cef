// Line clipping against the line clip rectangle, and the view-space polygon clipper: clips the
// current raster vertex list against the four side planes of the view pyramid, projects it and
// draws it through the driver. Owns the line clip rectangle and the clipper's mode bytes.
#pragma once
#include <cstdint>

// Screen pixels, in this order. The head-up display sets it from its current box.
struct G2dLineClipRect {
    int16_t right, left, bottom, top;
};
extern G2dLineClipRect g_lineClip;

// Set by the clipper's callers; every rejection clears all three.
struct G2dPolyClipModes {
    uint8_t noClip;       // a polygon that would need clipping is rejected instead
    uint8_t clipOnly;     // return after clipping, without projecting or drawing
    uint8_t projectOnly;  // project and clamp, do not draw
};
extern G2dPolyClipModes g_polyClipModes;

// 1 (visible) with the end points moved onto the rectangle and possibly exchanged, or 0.
int G2dLineClip(int *x, int *y, int *x2, int *y2);
// The current raster vertex list in view space: 1 when handled (drawn, or handled in one of
// the modes), 0 when rejected. The clipped polygon is left in the current list.
int G2dPolyClipDraw(void);
// The same for a list of four vertices, drawn through G2dPolyShaded or G2dPolyFlat.
int G2dPolyClipDrawFlat(void);
