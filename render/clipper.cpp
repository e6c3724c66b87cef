// Polygon clipper over the working polygon and the clip scratch polygon. Out-codes are counted
// first, so a fully visible polygon passes without a copy and only the planes some vertex
// violates are clipped; the bounds are scaled by w, so nothing is divided before a primitive
// is known to be visible.
#include "render/clipper.h"

#include "core/debuglog.h"
#include "core/framestate.h"
#include "gfx/rstate.h"
#include "gfx/viewparams.h"

ClipMasksRec g_clipMasks;

static constexpr uint32_t Bit(int element) { return 1u << element; }

void ClipInitMasks(void)
{
    g_clipMasks.position = Bit(V3D_X) | Bit(V3D_Y) | Bit(V3D_Z) | Bit(V3D_W);
    g_clipMasks.texture = Bit(V3D_U) | Bit(V3D_V);
    g_clipMasks.colour = Bit(V3D_R) | Bit(V3D_G) | Bit(V3D_B);
    g_clipMasks.shade = Bit(V3D_SHADE);
    g_clipMasks.fog = Bit(V3D_FOG);
}

static bool Overflow(WorkPoly *dst)
{
    dst->count = 0;
    return false;
}

bool ClipPlaneF(const WorkPoly *src, WorkPoly *dst, int axis, float sign, float k)
{
    dst->count = 0;
    dst->mask = src->mask;
    uint32_t n = src->count;
    if (n == 0) return true;
    if (n > WORK_POLY_VERTICES) return false;
    auto d = [&](const Vertex3d &v) { return sign * v.e[axis] - v.e[V3D_W] * k; };
    uint32_t m = 0;
    const Vertex3d *prev = &src->v[n - 1];
    float dPrev = d(*prev);
    for (uint32_t i = 0; i < n; ++i) {
        const Vertex3d &cur = src->v[i];
        float dCur = d(cur);
        // Only a real crossing makes a vertex: one on the plane is its own intersection.
        if ((dPrev < 0.0f && dCur > 0.0f) || (dPrev > 0.0f && dCur < 0.0f)) {
            if (m >= WORK_POLY_VERTICES) return Overflow(dst);
            float t = dPrev / (dPrev - dCur);
            Vertex3d &out = dst->v[m++];
            for (uint32_t bits = dst->mask; bits; bits &= bits - 1) {
                int e = __builtin_ctz(bits);
                if (e >= V3D_ELEMENTS) break;
                out.e[e] = prev->e[e] + (cur.e[e] - prev->e[e]) * t;
            }
        }
        if (dCur <= 0.0f) {
            if (m >= WORK_POLY_VERTICES) return Overflow(dst);
            dst->v[m++] = cur;
        }
        prev = &cur;
        dPrev = dCur;
    }
    dst->count = m;
    return true;
}

static int Reject(void)
{
    g_workPoly.count = 0;
    return CLIP_REJECTED;
}

int ClipPolygonF(void)
{
    WorkPoly &wp = g_workPoly;
    const ViewParams &vp = g_viewParams;
    ClipResult = &wp;
    wp.mask = g_clipMasks.position | g_clipMasks.texture | g_clipMasks.colour | g_clipMasks.shade | g_clipMasks.fog;
    if (wp.count > CLIP_MAX_INPUT_VERTICES) {
        DebugErrorCount();
        return Reject();
    }
    const float b0 = vp.projBounds[PROJ_LEFT], b1 = vp.projBounds[PROJ_RIGHT];
    const float b2 = vp.projBounds[PROJ_LOW], b3 = vp.projBounds[PROJ_HIGH];
    uint32_t out[4] = {0, 0, 0, 0};
    for (uint32_t i = 0; i < wp.count; ++i) {
        const Vertex3d &v = wp.v[i];
        float x = v.e[V3D_X], y = v.e[V3D_Y], w = v.e[V3D_W];
        out[0] += x < b0 * w;
        out[1] += x > b1 * w;
        out[2] += y < b2 * w;
        out[3] += y > b3 * w;
    }
    if ((out[0] | out[1] | out[2] | out[3]) == 0) return CLIP_UNTOUCHED;
    for (uint32_t c : out)
        if (c == wp.count) return Reject();
    ++FrameStatCounters[FSTAT_CLIPPED_POLYGONS];

    struct Plane {
        int axis;
        float sign, k;
    };
    const Plane planes[4] = {{V3D_X, -1.0f, -b0}, {V3D_X, 1.0f, b1}, {V3D_Y, -1.0f, -b2}, {V3D_Y, 1.0f, b3}};
    WorkPoly *src = &wp, *dst = &g_clipScratch;
    for (int p = 0; p < 4; ++p) {
        if (!out[p]) continue;
        if (!ClipPlaneF(src, dst, planes[p].axis, planes[p].sign, planes[p].k)) {
            // Only a polygon that is not convex can outgrow the buffers.
            DebugErrorCount();
            return Reject();
        }
        if (dst->count == 0) return Reject();
        ClipResult = dst;
        WorkPoly *t = src;
        src = dst;
        dst = t;
    }
    return CLIP_CLIPPED;
}

int ClipTestPointF(void)
{
    const ViewParams &vp = g_viewParams;
    const Vertex3d &v = g_workPoly.v[0];
    float x = v.e[V3D_X], y = v.e[V3D_Y], w = v.e[V3D_W];
    if (x <= vp.projBounds[PROJ_LEFT] * w || x >= vp.projBounds[PROJ_RIGHT] * w ||
        y <= vp.projBounds[PROJ_LOW] * w || y >= vp.projBounds[PROJ_HIGH] * w)
        return 0;
    return 2;
}
