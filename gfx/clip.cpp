// Line and view-space polygon clipping. The line clip works in 64-bit products, so lines of
// any length on the screen clip without overflow; the polygon clipper never writes more vertices
// than a raster vertex list holds.
#include "gfx/clip.h"

#include <utility>

#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/polydraw.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"

G2dLineClipRect g_lineClip;
G2dPolyClipModes g_polyClipModes;

// --- line clip ----------------------------------------------------------------------------

enum : int { OUT_LEFT = 1, OUT_RIGHT = 2, OUT_TOP = 4, OUT_BOTTOM = 8 };

// Before clipping a point on an edge counts as outside it; after a clip only the left and top
// edges become inclusive.
static int LineOutcode(int x, int y, bool clipped) {
    const G2dLineClipRect &r = g_lineClip;
    int code = 0;
    if (clipped ? x < r.left : x <= r.left) code |= OUT_LEFT;
    if (x >= r.right) code |= OUT_RIGHT;
    if (clipped ? y < r.top : y <= r.top) code |= OUT_TOP;
    if (y >= r.bottom) code |= OUT_BOTTOM;
    return code;
}

// Moves (a2, b2) onto the edge a = edge along the line from (a, b), rounding to the nearest
// pixel. The quotient is exact in 64 bits, so long lines cut where they cross the edge.
static void LineCut(int edge, int a, int b, int *a2, int *b2) {
    int64_t da = (int64_t)*a2 - a;
    if (da == 0) da = 1;
    int64_t p = (int64_t)(edge - a) * ((int64_t)*b2 - b);
    if (da < 0) p = -p, da = -da;
    int64_t q = p >= 0 ? (p + da / 2) / da : -((-p + da / 2) / da);
    *b2 = b + (int32_t)q;
    *a2 = edge;
}

int G2dLineClip(int *x, int *y, int *x2, int *y2) {
    int c1 = LineOutcode(*x, *y, false), c2 = LineOutcode(*x2, *y2, false);
    if ((c1 | c2) == 0) return 1;
    if (c1 & c2) return 0;
    int todo = c1 | c2;
    const G2dLineClipRect &r = g_lineClip;
    static const int kOrder[4] = {OUT_LEFT, OUT_RIGHT, OUT_TOP, OUT_BOTTOM};
    for (int edge : kOrder) {
        // An edge both ends are now inside of is not cut: that would stretch the line.
        if (!(todo & edge) || !((c1 | c2) & edge)) continue;
        // The first end point goes on the inner side, the second is replaced.
        switch (edge) {
        case OUT_LEFT:
            if (*x < *x2) std::swap(*x, *x2), std::swap(*y, *y2);
            LineCut(r.left, *x, *y, x2, y2);
            break;
        case OUT_RIGHT:
            if (*x > *x2) std::swap(*x, *x2), std::swap(*y, *y2);
            LineCut(r.right, *x, *y, x2, y2);
            break;
        case OUT_TOP:
            if (*y < *y2) std::swap(*x, *x2), std::swap(*y, *y2);
            LineCut(r.top, *y, *x, y2, x2);
            break;
        default:
            if (*y > *y2) std::swap(*x, *x2), std::swap(*y, *y2);
            LineCut(r.bottom, *y, *x, y2, x2);
            break;
        }
        c1 = LineOutcode(*x, *y, true);
        c2 = LineOutcode(*x2, *y2, true);
        if (c1 & c2) return 0;
        if ((c1 | c2) == 0) return 1;
    }
    return 1;
}

// --- polygon clip -------------------------------------------------------------------------

enum : int { PLANE_LEFT = 1, PLANE_RIGHT = 2, PLANE_BOTTOM = 4, PLANE_TOP = 8 };

static inline int64_t ScaledZ(int32_t z, int32_t aspect) { return ((int64_t)z * aspect) >> 16; }

// Signed distance of a vertex to a plane: inside (or on it) when >= 0.
static inline int64_t PlaneDistance(const RasterVertex &v, int plane, int32_t aspect) {
    switch (plane) {
    case PLANE_LEFT: return (int64_t)v.x + v.z;
    case PLANE_RIGHT: return (int64_t)v.z - v.x;
    case PLANE_BOTTOM: return ScaledZ(v.z, aspect) + v.y;
    default: return ScaledZ(v.z, aspect) - v.y;
    }
}

static int Outcode(const RasterVertex &v, int32_t aspect) {
    int code = 0;
    for (int plane = PLANE_LEFT; plane <= PLANE_TOP; plane <<= 1)
        if (PlaneDistance(v, plane, aspect) < 0) code |= plane;
    return code;
}

// start + t * (end - start) with t a 31-bit fraction.
static inline int32_t Lerp31(int32_t start, int32_t end, int64_t t) {
    __int128 d = (__int128)((int64_t)end - start) * t;
    return (int32_t)(start + (int64_t)(d >> 31));
}

static RasterVertex Intersect(const RasterVertex &s, const RasterVertex &e, int64_t ds, int64_t de, int plane) {
    int64_t t = (int64_t)(((__int128)ds << 31) / (ds - de));
    RasterVertex r = s;
    r.x = Lerp31(s.x, e.x, t);
    r.y = Lerp31(s.y, e.y, t);
    r.u = Lerp31(s.u, e.u, t);
    r.v = Lerp31(s.v, e.v, t);
    r.shade = Lerp31(s.shade, e.shade, t);
    r.alpha = Lerp31(s.alpha, e.alpha, t);
    if (plane == PLANE_RIGHT)
        r.z = r.x + 1;
    else if (plane == PLANE_LEFT)
        r.z = -r.x;
    else
        r.z = Lerp31(s.z, e.z, t);
    return r;
}

// One Sutherland-Hodgman pass from the current list into the other, which becomes current.
// False when nothing is left or the output would not fit the list.
static bool ClipPass(int plane, int32_t aspect) {
    RasterVertexList *in = g_rasterLists.current, *out = RasterListOther();
    int n = in->count, m = 0;
    for (int i = 0; i < n; ++i) {
        const RasterVertex &s = in->v[(i + n - 1) % n], &e = in->v[i];
        int64_t ds = PlaneDistance(s, plane, aspect), de = PlaneDistance(e, plane, aspect);
        // A vertex on the plane is inside and is its own intersection, so it is not doubled.
        bool cross = (ds < 0 && de > 0) || (ds > 0 && de < 0);
        if (cross) {
            if (m >= RASTER_LIST_VERTICES) return false;
            out->v[m++] = Intersect(s, e, ds, de, plane);
        }
        if (de >= 0) {
            if (m >= RASTER_LIST_VERTICES) return false;
            out->v[m++] = e;
        }
    }
    out->count = (uint16_t)m;
    g_rasterLists.current = out;
    return m > 0;
}

static int Reject(void) {
    g_polyClipModes = G2dPolyClipModes{};
    g_polyPipe.renderState = 0;
    g_polyPipe.gouraud = 0;
    return 0;
}

// Classifies and clips the current list. 1 when something is left, 0 when rejected.
static int ClipToView(bool behindTest, bool honourNoClip) {
    RasterVertexList *list = g_rasterLists.current;
    int n = list->count;
    if (n <= 0 || n > RASTER_LIST_VERTICES) return 0;
    int32_t aspect = g_viewParams.clipAspect;
    int any = 0, all = ~0;
    int32_t zAnd = -1;
    for (int i = 0; i < n; ++i) {
        int code = Outcode(list->v[i], aspect);
        any |= code;
        all &= code;
        zAnd &= list->v[i].z;
    }
    if (behindTest && zAnd < 0) return 0;
    if (!any) return 1;
    if (all) return 0;
    if (honourNoClip && g_polyClipModes.noClip) return 0;
    for (int plane = PLANE_LEFT; plane <= PLANE_TOP; plane <<= 1)
        if ((any & plane) && !ClipPass(plane, aspect)) return 0;
    return 1;
}

// Rounded (value * w * 2^s) / 2^37: the projected offset F * value / z.
static inline int32_t ProjectOffset(int32_t value, int64_t w, int shift) {
    __int128 p = (__int128)value * w;
    int down = 37 - shift;
    if (down <= 0) return (int32_t)(p << -down);
    return (int32_t)((p + ((__int128)1 << (down - 1))) >> down);
}

// Screen points and inverse depths of the current list, clamped to the clip rectangle.
// False when a vertex is too close to the eye.
static bool ProjectList(int shift) {
    const ViewParams &vp = g_viewParams;
    RasterVertexList *list = g_rasterLists.current;
    if (shift > 24) shift = 24;
    if (shift < -24) shift = -24;
    int64_t near = (int64_t)2 * 32 * vp.focal;
    for (int i = 0; i < list->count; ++i) {
        RasterVertex &v = list->v[i];
        int64_t zs = shift >= 0 ? (int64_t)v.z << shift : (int64_t)v.z >> -shift;
        if (near >= zs || zs <= 0) return false;
        int64_t w = (int64_t)(((__int128)(32 * (int64_t)vp.focal) << 32) / zs);
        int32_t sx = ProjectOffset(v.x, w, shift) + vp.focal + vp.centreOffsetX;
        int32_t sy = vp.offsetY - (ProjectOffset(v.y, w, shift) + vp.focal - vp.centreY);
        if (sx < g_g2dClip.left) sx = g_g2dClip.left;
        if (sx > g_g2dClip.right) sx = g_g2dClip.right;
        if (sy < g_g2dClip.top) sy = g_g2dClip.top;
        if (sy > g_g2dClip.bottom) sy = g_g2dClip.bottom;
        v.sx = sx;
        v.sy = sy;
        v.invDepth = (int32_t)w;
    }
    return true;
}

int G2dPolyClipDraw(void) {
    if (!ClipToView(true, true)) return Reject();
    if (g_polyClipModes.clipOnly) return 1;
    RasterVertexList *list = g_rasterLists.current;
    bool projectOnly = g_polyClipModes.projectOnly != 0;
    if (list->count < 3 && !projectOnly) return Reject();
    if (!ProjectList(g_viewParams.vertexShift)) return Reject();
    if (projectOnly) {
        for (int i = 0; i < list->count; ++i) {
            RasterVertex &v = list->v[i];
            if (v.sx > g_g2dClip.right) v.sx = g_g2dClip.right;
            if (v.sy >= g_g2dClip.bottom) v.sy = g_g2dClip.bottom - 1;
        }
        g_polyClipModes.projectOnly = 0;
        g_polyClipModes.noClip = 0;
        return 1;
    }
    g_polyDraw.rasterList = list->v;
    g_driverVect.G2dPolyDraw();
    return 1;
}

int G2dPolyClipDrawFlat(void) {
    if (g_rasterLists.current->count != 4) return Reject();
    if (!ClipToView(false, false)) return Reject();
    RasterVertexList *list = g_rasterLists.current;
    if (list->count < 3 || !ProjectList(0)) return Reject();
    g_polyDraw.rasterList = list->v;
    if (g_polyPipe.gouraud)
        g_driverVect.G2dPolyShaded();
    else
        g_driverVect.G2dPolyFlat();
    return 1;
}
