// The scene's polygon pipeline. Its vertex records and lists, which the drivers draw from, are
// gfx/vertexlists.h; this header adds what only the scene draws and steps: the screen square
// and the render feature flags (the span tables' row clears are gfx/spanmask.h). Polygon
// submission and the translucent queues are render/polysubmit.h, the cloud-layer ordered pass
// render/cloudpass.h.
#pragma once
#include <cstdint>

#include "gfx/vertexlists.h"

// A screen-aligned textured square of the given half size with the current texture and render
// mode through the raster vertex list and DrawPolygon, clipped to the view window (its texture
// coordinates cut with it), in the colour word (0xRRGGBBAA; 0: the current 2D colour) with the
// pipeline's vertex shade. The 2D glow points reach it through the gfx hooks.
void ScreenSquareDraw(int cx, int cy, int halfSize, uint32_t colour, int32_t depth, int32_t invDepth);

// Ten render feature flags, set to 1 when the simulation globals are cleared at start. The
// first is the direct vertex flag: while it is set the drivers read the working polygons
// directly, so polygons fill no raster vertices (the drivers of this system always do).
enum : int { RENDER_FEATURES = 10, RENDER_FEATURE_DIRECT_VERTEX = 0 };
extern uint8_t RenderFeatureFlags[RENDER_FEATURES];
