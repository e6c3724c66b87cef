// Direct3D polygon drawing by render mode: the DrawPolygon slot, the routines of render modes
// 0 to 11 over float polygons, raster lists and double polygons, and the vertex conversion to
// pre-transformed lit device vertices drawn as triangle fans.
#pragma once
#include <cstdint>

#include "shim/d3d7/d3d7.h"

// A device fan holds at most this many vertices; longer polygons are drawn in pieces.
enum : int { D3D_FAN_VERTICES = 24 };

int DrawPolygon_D3D(void);
// The textured routine of the render mode for the double polygon of PolyDrawState.
void D3dPolyDoubleDraw(int renderMode);
// Raster shades to colours: each vertex's palette entry x 4 into its red, green, blue.
void D3dShadeToColour(void);
// Depth bias of a decal at the scene's decal distance.
int D3dDecalBias(uint32_t distance);

// A float colour component 0 .. 1 as 0 .. 255, rounded to nearest.
uint32_t D3dColourByte(float c);
// Draws a convex fan of n vertices built by make(i, vertex); fans beyond the 24-vertex array
// are drawn in pieces that share the first vertex.
void D3dFanDraw(int n, void (*make)(int i, D3DTLVERTEX *v, const void *ctx), const void *ctx);
// The state every untextured 2D primitive needs on a change of the last render mode.
void D3dUntexturedState(int renderMode, DWORD shade, bool blend);
