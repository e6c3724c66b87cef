// The current view as the drivers and the 2D layer read it: the view window values and the
// projection constants of the 2D projections and the view-space clipper, and the viewport of
// the 3D pipeline (clip bounds, screen centre, depth constant, projection bounds, zoom ratio).
// The view window set-up stores the window; the renderer's ViewportSetup derives the rest. The
// camera values the core's math reads are in core/viewcore.h.
#pragma once
#include <cstdint>

struct ViewParams {
    // View window (stored by the view window set-up).
    int32_t width, height;      // W, H
    int32_t left, right;        // right = left + W, minus 1 with the software driver
    int32_t top, bottom;        // bottom = top + H - 1
    int32_t aspect;             // (H << 16) / W
    // View-space polygon clipper: screen x = F x / z + F + centreOffsetX, screen y = offsetY -
    // (F y / z + F - centreY); the planes |x| = z and |y| = z clipAspect.
    int32_t focal;              // F, pixels
    int32_t centreOffsetX;      // horizontal centre offset
    int32_t centreY;            // vertical centre
    int32_t offsetY;            // vertical offset
    int32_t clipAspect;         // vertical aspect factor, 16.16
    int32_t vertexShift;        // s: the exponent applied to z
    // Viewport of the 3D pipeline.
    float clipLeft, clipRight, clipTop, clipBottom;      // the window's pixels, inclusive
    float innerLeft, innerTop, innerRight, innerBottom;  // one pixel in, right and bottom >= 0
    int32_t screenCentreX, screenCentreY;                // half width + left, half height + top
    float depthConstant;        // 1 / half width: w = z times it
    float projBounds[4];        // -half width, +half width, -half height, +half height
    float zoomRatio;            // reference zoom / current zoom
};
extern ViewParams g_viewParams;

// Indices of the projection bounds.
enum : int { PROJ_LEFT = 0, PROJ_RIGHT = 1, PROJ_LOW = 2, PROJ_HIGH = 3 };
