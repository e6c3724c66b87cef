// The scene's polygon pipeline. Its vertex records and lists, which the drivers draw from, are
// gfx/vertexlists.h; this header adds what only the scene draws.
#pragma once
#include <cstdint>

#include "gfx/vertexlists.h"

// A screen-aligned textured square with the current texture and render mode, clipped to the
// view window. Not built yet: draws nothing. The 2D glow points reach it through the gfx hooks.
void ScreenSquareDraw(int cx, int cy, int halfSize, uint32_t colour, int32_t depth, int32_t invDepth);
