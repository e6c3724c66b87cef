// Storage of the integer path's polygon state, and the textured screen rectangle of the glyph
// quads.
#include "gfx/vertexlists.h"

#include <cstring>

#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/polydraw.h"

// Finds integer-path textures by render state and turns screen rectangles into four-vertex float
// polygons for the driver. PolyDrawScreen clips and passes the corners to PolyDrawScreenQuad,
// which adds g_screenQuadValues and calls DrawPolygon. Texture, colour and render mode must be in
// g_polyDraw before that.
RasterVertexLists g_rasterLists = {{}, &g_rasterLists.lists[0]};
PolyPipelineState g_polyPipe;
PolyTextureTables g_polyTextures;
uint8_t PolyShadeByte;
int8_t ViewDepthShift;
int32_t ModelScaleWord;
uint32_t GlowDrawCount;

// State 0 means untextured, so main slot 0 cannot be named, while 0x80000000 names alternative
// slot 0.
const PolyTexture *PolyTextureFind(uint32_t renderState) {
    if (renderState == 0) return nullptr;
    uint32_t n = renderState & ~POLY_RENDER_STATE_ALT;
    if (n >= (uint32_t)POLY_TEXTURE_SLOTS) return nullptr;
    const PolyTexture *t = (renderState & POLY_RENDER_STATE_ALT) ? &g_polyTextures.alt[n] : &g_polyTextures.main[n];
    return t->pixels && t->size > 0 ? t : nullptr;
}

ScreenQuadVertexValues g_screenQuadValues = {0.1f, 0.1f, 1.0f, 0.0f};

void ScreenPolySet(ScreenPolygon *p, int i, int offset, float value) {
    std::memcpy(p->bytes + SCREEN_VTX_FIRST + (size_t)i * SCREEN_VTX_STRIDE + offset, &value, 4);
}

// Cuts [a0, a1] to [lo, hi] and moves the texture coordinates with it; false when empty.
static bool ClipSpan(float &a0, float &a1, float &t0, float &t1, float lo, float hi) {
    // Written as negations so that a NaN is refused too; an empty span ends here, before the
    // divisions by its length.
    if (!(a0 < hi) || !(a1 > lo) || !(a1 > a0)) return false;
    float len = a1 - a0;
    if (a0 < lo) {
        // Cutting -10 .. 30 at 0 removes a quarter, so coordinates 0 .. 1 become 0.25 .. 1.
        t0 += (lo - a0) / len * (t1 - t0);
        a0 = lo;
    }
    if (a1 > hi) {
        // Works on the span already cut at lo: with hi 20 a third of 0.25 .. 1 goes, leaving t1 =
        // 0.75.
        t1 -= (a1 - hi) / (a1 - a0) * (t1 - t0);
        a1 = hi;
    }
    return a1 > a0;
}

void PolyDrawScreen(float x0, float x1, float y0, float y1, float u0, float u1, float v0, float v1) {
    const G2dClipRect &c = g_g2dClip;
    if (!ClipSpan(x0, x1, u0, u1, (float)c.left, (float)c.right)) return;
    if (!ClipSpan(y0, y1, v0, v1, (float)c.top, (float)c.bottom)) return;
    const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
    PolyDrawScreenQuad(xs, ys, us, vs);
}

void PolyDrawScreenQuad(const float xs[4], const float ys[4], const float us[4], const float vs[4]) {
    ScreenPolygon poly = {};
    int32_t count = SCREEN_POLY_VERTICES;
    std::memcpy(poly.bytes, &count, 4);
    const ScreenQuadVertexValues &q = g_screenQuadValues;
    for (int i = 0; i < SCREEN_POLY_VERTICES; ++i) {
        ScreenPolySet(&poly, i, SCREEN_VTX_SX, xs[i]);
        ScreenPolySet(&poly, i, SCREEN_VTX_SY, ys[i]);
        ScreenPolySet(&poly, i, SCREEN_VTX_Z, q.z);
        ScreenPolySet(&poly, i, SCREEN_VTX_W, q.w);
        ScreenPolySet(&poly, i, SCREEN_VTX_U, us[i]);
        ScreenPolySet(&poly, i, SCREEN_VTX_V, vs[i]);
        ScreenPolySet(&poly, i, SCREEN_VTX_SHADE, q.shade);
        ScreenPolySet(&poly, i, SCREEN_VTX_FOG, q.fog);
    }
    // The polygon lives on this stack frame, so the driver may use the pointer only during the
    // call, and it is cleared afterwards.
    g_polyDraw.floatPolygon = poly.bytes;
    if (g_driverVect.DrawPolygon) g_driverVect.DrawPolygon();
    g_polyDraw.floatPolygon = nullptr;
}
