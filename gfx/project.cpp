// Point projection, markers, glows and symbol lines. The projected offset of a coordinate v
// at depth z is (v * W / z) / 2 rounded away from zero, so the focal length is W / 2 pixels
// and the view pyramid is |x| < z, |y| < z * a. Products are taken in 64 bits.
#include "gfx/project.h"
#include "gfx/gfxhooks.h"

#include "core/framestate.h"
#include "gfx/clip.h"
#include "gfx/drvsoft.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtext.h"
#include "gfx/polydraw.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"

// Turns view-space points into screen pixels and hands markers, glow billboards and symbol lines
// to the driver. Points pass a cone test first, which also guarantees the positive z the division
// needs; then Project gives the pixel and InverseDepth the depth value. The projecting entries
// share ProjectedPoint, which the next projection overwrites. The driver reads g_polyDraw, so its
// fields must be set before each draw call.
ProjectedPointRec ProjectedPoint;

enum : int { GLOW_TEXTURE_LIB = 2, GLOW_TEXTURE = 32, GLOW_RENDER_MODE = 5, GLOW_PROBE_BIAS = 16 };
enum : uint8_t { DISPLAY_MODE_LOW_RES = 0x37 };

static inline int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

// Inside a cone `scale` times as wide as the view pyramid (z <= 0 never is).
static bool InCone(int32_t x, int32_t y, int32_t z, int scale) {
    int64_t zz = (int64_t)z * scale;
    return Abs64(x) < zz && Abs64(y) < ((zz * g_viewParams.aspect) >> 16);
}

// Halves the truncated quotient away from zero, so mirrored points land equally far from the
// centre: with width 640 and z 1000, v = 5 gives q = 3 and offset 2, v = -5 gives -2. z must not
// be 0.
static inline int32_t ProjectedOffset(int32_t v, int32_t z) {
    int32_t q = (int32_t)(((int64_t)v * g_viewParams.width) / z);
    return q >= 0 ? (q + 1) / 2 : -((1 - q) / 2);
}

// Centre row of a square of side width laid centrally over the window, since both axes share the
// width's focal length: a 640 x 480 window with top 0 gives -80 + 639 - 320 = 239.
static inline int32_t CentreY(void) {
    const ViewParams &p = g_viewParams;
    return (p.top - (p.width - p.height) / 2) + (p.width - 1) - p.width / 2;
}

// Screen point of a view-space point with z > 0.
static void Project(int32_t x, int32_t y, int32_t z, int32_t *sx, int32_t *sy) {
    *sx = ProjectedOffset(x, z) + g_viewParams.width / 2 + g_viewParams.left;
    *sy = CentreY() - ProjectedOffset(y, z);
}

// ((W / 2) * 32 * 2^32) / (depth << s), or false when the depth is too near the eye.
static bool InverseDepth(int32_t depth, int32_t *out) {
    int s = g_viewParams.vertexShift;
    if (s > 24) s = 24;
    if (s < -24) s = -24;
    int64_t zs = s >= 0 ? (int64_t)depth << s : (int64_t)depth >> -s;
    int64_t f32 = (int64_t)(g_viewParams.width / 2) * 32;
    // Past this limit the quotient stays below 2^31 and fits the result; zero and negative depths
    // fail too. With width 640 and no shift, f32 is 10240: depth 20480 is refused, 40960 gives
    // 2^30.
    if (2 * f32 >= zs) return false;
    *out = (int32_t)((f32 << 32) / zs);
    return true;
}

int G2dPointInverseDepth(int32_t depth, int32_t *out) { return InverseDepth(depth, out) ? 1 : 0; }

int G2dPointProject(int32_t x, int32_t y, int32_t z, int16_t *sx, int16_t *sy) {
    // A hidden point leaves ProjectedPoint at its earlier value, unlike the marker entries, which
    // store -1.
    if (!InCone(x, y, z, 4)) {
        *sx = *sy = G2D_POINT_HIDDEN;
        return 0;
    }
    int32_t px, py;
    Project(x, y, z, &px, &py);
    ProjectedPoint = {(int16_t)px, (int16_t)py};
    *sx = ProjectedPoint.x;
    *sy = ProjectedPoint.y;
    return 1;
}

// Steps 1 and 2 of both marker entries: the clamped point, or (-1, -1) outside the pyramid.
static bool MarkerPlace(int32_t x, int32_t y, int32_t z, int32_t *px, int32_t *py) {
    if (!InCone(x, y, z, 1)) {
        ProjectedPoint = {-1, -1};
        return false;
    }
    const ViewParams &p = g_viewParams;
    Project(x, y, z, px, py);
    if (*px > p.right - 2) *px = p.right - 2;
    if (*px < p.left) *px = p.left;
    if (*py > p.bottom - 1) *py = p.bottom - 1;
    if (*py < p.top) *py = p.top;
    ProjectedPoint = {(int16_t)*px, (int16_t)*py};
    return true;
}

int G2dPointMarkerProject(int32_t x, int32_t y, int32_t z) {
    int32_t px, py;
    return MarkerPlace(x, y, z, &px, &py) ? 1 : 0;
}

int G2dPointMarkerDraw(int32_t x, int32_t y, int32_t z, int16_t kind) {
    int32_t px, py;
    if (!MarkerPlace(x, y, z, &px, &py)) return 0;
    if (kind == -6) return 1;
    int shift = ViewDepthShift;
    uint32_t uz = (uint32_t)z;
    int32_t zs = (int32_t)(shift >= 0 ? uz << (shift & 31) : (uint32_t)(z >> ((-shift) & 31)));
    // The shift can push out every set bit; the point still counts as inside, so the answer stays
    // 1 with nothing drawn.
    if (zs == 0 || zs == INT32_MIN) return 1;
    RasterVertex &v = g_rasterLists.current->v[0];
    v.sx = px;
    v.sy = py;
    v.z = zs;
    g_polyDraw.pointVertex = &v;
    if (!InverseDepth(zs, &v.invDepth)) return 1;
    int yy = py;
    switch ((uint8_t)kind) {
    case 0xFB:
    case 0xFC:
    case 0xFD: g_driverVect.PixelPutBigChecked(px, &yy); break;
    case 0xFE: g_driverVect.PixelPutWideChecked(px, &yy); break;
    default: g_driverVect.PixelPut(px, py); break;
    }
    return 1;
}

void G2dGlowPointDraw(int32_t x, int32_t y, int32_t z, int radius) {
    // Twice the pyramid, so a glow centred just outside the window can still reach into it.
    if (!InCone(x, y, z, 2)) return;
    int32_t px, py;
    Project(x, y, z, &px, &py);
    ProjectedPoint = {(int16_t)px, (int16_t)py};
    if (ModelScaleWord == MODEL_SCALE_COUNT_SAMPLES) {
        g_driverVect.LfbLockDepthRead();
        DiscSpans(px, py, radius);
        g_driverVect.LfbUnlock();
        return;
    }
    g_driverVect.ColorSetArgb();
    radius /= 2;
    int32_t invDepth;
    if (!InverseDepth(z, &invDepth)) return;
    const ViewParams &p = g_viewParams;
    // Only a centre inside the window is probed; a hit drops the whole glow, while an off-window
    // centre goes on unprobed.
    if (px >= p.left && px < p.right && py >= p.top && py < p.bottom &&
        g_driverVect.DepthProbe(px, py, invDepth, GLOW_PROBE_BIAS))
        return;
    ++GlowDrawCount;
    g_polyDraw.textureLibrary = GLOW_TEXTURE_LIB;
    g_polyDraw.textureNumberPlusOne = GLOW_TEXTURE + 1;
    g_polyDraw.renderMode = GLOW_RENDER_MODE;
    g_polyPipe.vertexShade = POLY_SHADE_FULL;
    // A radius of 20, halved to 10 above, gives 11 in the low-resolution mode and 22 in the
    // others.
    int half = radius + 1;
    if (g_displayMode.current != DISPLAY_MODE_LOW_RES) half *= 2;
    g_driverVect.DepthTestOff();
    if (g_gfxHooks.ScreenSquareDraw) g_gfxHooks.ScreenSquareDraw(px, py, half, 0, z, invDepth);
    g_driverVect.DepthTestOn();
}

int G2dSymbolPolyDraw(void) {
    g_rasterLists.current->count = 2;
    g_polyClipModes.projectOnly = 1;
    if (!G2dPolyClipDraw()) {
        // noClip is cleared on both ways out, so a caller's setting holds for one line only.
        g_polyClipModes.noClip = 0;
        return 0;
    }
    if (PolyShadeByte) G2dTextState.colourIndex = PolyShadeByte;
    RasterVertexList *list = g_rasterLists.current;
    if (list->count < 2) {
        // Clipping left a single point: the line is that one pixel.
        list->v[1] = list->v[0];
        list->count = 2;
    }
    // Takes the first neighbouring pair that differs in 16-bit screen position, skipping repeated
    // points; if all coincide, the last pair stays.
    int pair = list->count - 2;
    for (int i = 0; i + 1 < list->count; ++i) {
        const RasterVertex &a = list->v[i], &b = list->v[i + 1];
        if ((int16_t)a.sx != (int16_t)b.sx || (int16_t)a.sy != (int16_t)b.sy) {
            pair = i;
            break;
        }
    }
    RasterVertex &a = list->v[pair], &b = list->v[pair + 1];
    g_polyDraw.lineDepth[0] = a.invDepth;
    g_polyDraw.lineDepth[1] = b.invDepth;
    g_polyDraw.pointVertex = &a;
    g_polyClipModes.noClip = 0;
    g_driverVect.G2dLineDrawFaded(a.sx, a.sy, b.sx, b.sy);
    return 1;
}

void G2dPixelBig(int x, int y) { g_driverVect.PixelPutClipBig(x, &y); }
