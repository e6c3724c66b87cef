// The current view as the drivers and the 2D layer read it: the view window values and the
// projection constants of the 2D projections and the view-space clipper. The renderer's
// ViewportSetup writes them from the view window; the camera values the core's math reads are
// in core/viewcore.h.
#pragma once
#include <cstdint>

struct ViewParams {
    // View window.
    int32_t width, height;      // W, H
    int32_t left, right;        // right = left + W, minus 1 with the software driver
    int32_t top, bottom;        // bottom = top + H - 1
    int32_t aspect;             // (H << 16) / W
    // View-space polygon clipper.
    int32_t focal;              // F, pixels
    int32_t centreOffsetX;      // horizontal centre offset
    int32_t centreY;            // vertical centre
    int32_t offsetY;            // vertical offset
    int32_t clipAspect;         // vertical aspect factor, 16.16
    int32_t vertexShift;        // s: the exponent applied to z
};
extern ViewParams g_viewParams;
