// Transforms and projection of the polygon pipeline: the viewport set-up from the view window,
// the matrix-times-vector transforms into camera space, the single-point projection and the
// in-place projection of a working vertex with the snap bias, in single precision and, for
// the sun and moon, in double precision.
//
// Camera space has x to the right, y up and z forward; the depth term is w = z / half width,
// so the view's side planes are |x| = half width * w and |y| = half height * w (a horizontal
// field of 90 degrees). Screen space has y downwards.
#pragma once
#include <cstdint>

#include "core/vecmath.h"
#include "gfx/vertexlists.h"
#include "render/workvert.h"

// The off-view answer of the point projections.
enum : int32_t { PROJECT_OFF_VIEW = 0x5555 };

// Recomputes the viewport fields of g_viewParams from the window it holds (width, height,
// left, top) and the camera zoom, together with the values the drivers and the 2D layer
// project with, so that every projection of a point lands on one pixel. Run by the view
// window set-up whenever the 3D window changes.
void ViewportSetup(void);

// out[0..2] = v times the upper 3 x 3 of m (rows of four); out[3] = out[2] * depth constant.
void VecMulMat3(const float v[3], const Mat4f *m, float out[4]);
void VecMulMat3D(const double v[3], const Mat4f *m, double out[4]);
// x, y, z and w of working vertex `slot` as VecMulMat3 gives them; nothing else of the vertex.
void TransformToVertexSlot(const float v[3], const Mat4f *m, int slot);

// A camera point (x, y, z, w) to the screen: 0 with the screen point in out, or 1 when it lies
// outside four times the view in x or y, behind the eye or at the eye (out 0x5555 twice).
int ProjectPoint(const float p[4], int32_t out[2]);
int ProjectPointD(const double p[4], int32_t out[2]);

// Elements 3 and 4 of the vertex become its screen x and y plus the snap bias; z and w stay.
void VertexProject(Vertex3d *v);
// The raster vertex of a point or line end: camera z, screen x and y (no snap bias), the
// inverse-depth term 655,360,000 / w and the shade (element 17) rounded and shifted left by
// 23. Run before VertexProject on the same vertex.
void RasterVertexFill(const Vertex3d *v, RasterVertex *r);
