// Polygon clipper: clips the camera-space working polygon against the four side planes of the
// view pyramid in homogeneous form, before any division by depth (there is no near or far
// plane), leaving the result in the working polygon or the clip scratch polygon through
// ClipResult; and the strict inside test of a single point. Owns the attribute masks.
#pragma once
#include <cstdint>

#include "render/workvert.h"

// The element masks of a working vertex (bit i: element i), built once at start-up.
struct ClipMasksRec {
    uint32_t position;  // x, y, z, w
    uint32_t texture;   // u, v
    uint32_t colour;    // r, g, b
    uint32_t shade;
    uint32_t fog;
};
extern ClipMasksRec g_clipMasks;

// The largest working polygon the clipper takes: each plane adds at most one vertex to a
// convex polygon, so 20 vertices always fit the 24-vertex buffers.
enum : uint32_t { CLIP_MAX_INPUT_VERTICES = 20 };

// Results of ClipPolygonF.
enum : int { CLIP_REJECTED = 0, CLIP_CLIPPED = 1, CLIP_UNTOUCHED = 2 };

void ClipInitMasks(void);
// Clips the working polygon against the planes left, right, low and high of the projection
// bounds. 2: no vertex outside any plane, ClipResult = the working polygon, untouched. 1:
// clipped, ClipResult names the buffer holding the result (at least one vertex; a vertex on a
// plane counts as inside and is never doubled). 0: rejected, the working polygon's count is 0;
// a working polygon of more than 20 vertices is always rejected, with an internal error.
int ClipPolygonF(void);
// Clips src against the plane sign * v[axis] = w * k (axis 3 for x or 4 for y, sign -1 or
// +1) into dst, Sutherland-Hodgman: dst takes src's mask; a new vertex gets the masked elements
// interpolated and keeps the others as dst held them. False (dst empty) when the result would
// not fit the buffer, which only a polygon that is not convex can do.
bool ClipPlaneF(const WorkPoly *src, WorkPoly *dst, int axis, float sign, float k);
// 2 when working vertex 0 lies strictly inside all four planes, else 0.
int ClipTestPointF(void);
