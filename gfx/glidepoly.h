// Glide polygons by render mode, and the 3D and 2D points and lines: builds Glide vertices
// from the float polygon or the raster list of PolyDrawState and draws them with the
// mode's combine set-up.
#pragma once
#include <cstdint>

struct Vertex3d;

// The working vertex of the depth probes: the last point DepthTestedPointDraw drew.
const Vertex3d *GlideWorkingVertex(void);

int DrawPolygon_Glide(void);
// Render mode 1 (flat), and the textured draw the texture cache calls once it has chosen the
// slot: address, Glide format and LOD, with the pixels to download first (or null).
void GlidePolyFlat(void);
void GlideTexturedDraw(uint32_t address, int format, int lod, const void *pending);

void DrawPoint_Glide(const float *point, const float *colour);
void DrawLine_Glide(const float *first, const float *second, const float *colour, float a, float b);
int Line3dDraw_Glide(const Vertex3d *first);
void PointDraw3dA_Glide(const Vertex3d *point);
void PointDraw3dB_Glide(const Vertex3d *point);
void PointDrawProjected_Glide(void);
void PointDrawNoDepthWrite_Glide(const Vertex3d *point);
// 1 when the point is hidden, 0 when visible; the depth buffer is left as it was.
int DepthTestedPointDraw_Glide(const Vertex3d *vertex, int32_t screenPoint, int32_t bias);
