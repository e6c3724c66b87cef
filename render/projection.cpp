// Transforms and projection: the viewport from the view window, matrix-times-vector, the point
// projections and the in-place vertex projection.
#include "render/projection.h"

#include <cstdint>

#include "core/viewcore.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvswitch.h"
#include "gfx/viewparams.h"
#include "render/worldrender.h"

void ViewportSetup(void)
{
    ViewParams &p = g_viewParams;
    // A window narrower than two pixels still gets a usable (one-pixel) half size.
    int32_t hw = p.width >> 1, hh = p.height >> 1;
    if (hw < 1) hw = 1;
    if (hh < 1) hh = 1;

    p.clipLeft = (float)p.left;
    p.clipRight = (float)(p.left + p.width - 1);
    p.clipTop = (float)p.top;
    p.clipBottom = (float)(p.top + p.height - 1);
    p.innerLeft = p.clipLeft + 1.0f;
    p.innerTop = p.clipTop + 1.0f;
    p.innerRight = p.clipRight - 1.0f;
    p.innerBottom = p.clipBottom - 1.0f;
    if (p.innerRight < 0.0f) p.innerRight = 0.0f;
    if (p.innerBottom < 0.0f) p.innerBottom = 0.0f;
    int32_t zoom = g_viewCore.scaleZ;
    p.zoomRatio = zoom != 0 ? (float)p.zoomZBase / (float)zoom : 1.0f;
    p.screenCentreX = hw + p.left;
    p.screenCentreY = hh + p.top;
    p.depthConstant = 1.0f / (float)hw;
    p.projBounds[PROJ_LEFT] = (float)-hw;
    p.projBounds[PROJ_RIGHT] = (float)hw;
    p.projBounds[PROJ_LOW] = (float)-hh;
    p.projBounds[PROJ_HIGH] = (float)hh;

    // The window values and constants of the 2D projections and the view-space clipper, with
    // the same focal length (half width) and centre, so their points agree with ProjectPoint.
    p.right = p.left + p.width - (g_driverSwitch.currentDriver == DRIVER_SOFTWARE ? 1 : 0);
    p.bottom = p.top + p.height - 1;
    p.aspect = p.width > 0 ? (int32_t)(((int64_t)p.height << 16) / p.width) : 0;
    p.focal = hw;
    p.centreOffsetX = p.left;
    p.centreY = hw;
    p.offsetY = hh + p.top;
    p.clipAspect = (int32_t)(((int64_t)hh << 16) / hw);
    p.vertexShift = 0;
}

// Row vector times the upper 3 x 3 (rows of four), the depth term from z; in the vector's
// precision, the matrix and the depth constant widened to it.
template <typename T>
static void MulMat3(const T v[3], const Mat4f *m, T out[4])
{
    const float *e = m->e;
    T x = v[0], y = v[1], z = v[2];
    out[0] = x * (T)e[0] + y * (T)e[4] + z * (T)e[8];
    out[1] = x * (T)e[1] + y * (T)e[5] + z * (T)e[9];
    out[2] = x * (T)e[2] + y * (T)e[6] + z * (T)e[10];
    out[3] = out[2] * (T)g_viewParams.depthConstant;
}

void VecMulMat3(const float v[3], const Mat4f *m, float out[4]) { MulMat3(v, m, out); }
void VecMulMat3D(const double v[3], const Mat4f *m, double out[4]) { MulMat3(v, m, out); }

void TransformToVertexSlot(const float v[3], const Mat4f *m, int slot)
{
    if (slot < 0 || slot >= WORK_POLY_VERTICES) return;
    VecMulMat3(v, m, &g_workPoly.v[slot].e[V3D_X]);
}

// Four times the view in x and y; a point at the eye passes that test but has no direction.
template <typename T>
static int ProjectPointT(const T p[4], int32_t out[2])
{
    T x = p[0], y = p[1], g = 4 * p[2], w = p[3];
    if (x > g || -x > g || y > g || -y > g || !(w > 0)) {
        out[0] = out[1] = PROJECT_OFF_VIEW;
        return 1;
    }
    out[0] = FloatToInt(x / w + (T)g_viewParams.screenCentreX);
    out[1] = FloatToInt(-y / w + (T)g_viewParams.screenCentreY);
    return 0;
}

int ProjectPoint(const float p[4], int32_t out[2]) { return ProjectPointT(p, out); }
int ProjectPointD(const double p[4], int32_t out[2]) { return ProjectPointT(p, out); }

void VertexProject(Vertex3d *v)
{
    double w = v->e[V3D_W], snap = ProjSnapOffset;
    v->e[V3D_X] = (float)((double)v->e[V3D_X] / w + g_viewParams.screenCentreX + snap);
    v->e[V3D_Y] = (float)(-(double)v->e[V3D_Y] / w + g_viewParams.screenCentreY + snap);
}

void RasterVertexFill(const Vertex3d *v, RasterVertex *r)
{
    double w = v->e[V3D_W];
    r->z = FloatToInt(v->e[V3D_Z]);
    r->sx = FloatToInt((double)v->e[V3D_X] / w + g_viewParams.screenCentreX);
    r->sy = FloatToInt(-(double)v->e[V3D_Y] / w + g_viewParams.screenCentreY);
    // Ends inside the view have w > 0; one right at the eye would not fit the word.
    double inv = 655360000.0 / w;
    r->invDepth = inv < 2147483647.0 ? FloatToInt(inv) : INT32_MAX;
    r->alpha = (int32_t)((uint32_t)FloatToInt(v->e[V3D_SHADE]) << 23);
}
