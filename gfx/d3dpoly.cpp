// Direct3D polygon drawing by render mode: chooses the routine of the render mode, brings the
// device into the mode's state when the mode changed, converts the vertices and draws a fan.
#include "gfx/d3dpoly.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/debuglog.h"
#include "core/vecmath.h"
#include "gfx/d3ddrv.h"
#include "gfx/d3dscene.h"
#include "gfx/g2dtext.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/simdrawbytes.h"
#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "gfx/vertexlists.h"


// Float polygon (the 3D pipeline's clipped polygon): a 32-bit count, 4 bytes, then vertices of
// 128 bytes whose fields are 32-bit floats at these offsets; the double polygon has vertices
// of 256 bytes with 64-bit fields at twice the offsets.
enum : int {
    // The stride separates neighbouring vertices and VTX_FIRST skips the count and its 4 padding
    // bytes. Offsets are for the float layout; PolySource::F doubles them for the double one. The
    // u of vertex 2 is at 8 + 2 * 128 + 28 = 292 in a float polygon and at 8 + 2 * 256 + 56 = 576
    // in a double polygon.
    VTX_STRIDE = 128, VTXD_STRIDE = 256, VTX_FIRST = 8,
    VTX_SX = 12, VTX_SY = 16, VTX_Z = 20, VTX_W = 24, VTX_U = 28, VTX_V = 32,
    VTX_R = 40, VTX_G = 44, VTX_B = 48, VTX_A = 68, VTX_FOG = 72,
};

// The render mode being drawn; the textured fall-backs change it to 1.
static int s_renderMode;
// Stands in for a missing flat colour and for the colour of a textured polygon that names no
// texture.
static const float kMidGrey[4] = {0.5f, 0.5f, 0.5f, 1.0f};

static IDirect3DDevice7 *Dev(void) { return g_d3d.D3dDevice; }
// Without a device the call is dropped, so the routines can run through their state setup before
// one exists.
static void RS(D3DRENDERSTATETYPE s, DWORD v)
{
    if (Dev()) Dev()->SetRenderState(s, v);
}
static void TSS(D3DTEXTURESTAGESTATETYPE s, DWORD v)
{
    if (Dev()) Dev()->SetTextureStageState(0, s, v);
}
// Depth writes off straight on the device: the cache no longer knows the device's value, so
// the next DepthMaskOn reaches the device.
static void DepthWritesOffDirect(void)
{
    RS(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    RenderStateCache.depthWrites = RSTATE_UNKNOWN;
}

// Has a side effect: it records the mode, so a second call for the same polygon returns false. The
// caller must therefore set all of the mode's fixed state in the one branch where this returns
// true. A mode that falls back to 1 has to change s_renderMode before this is called, or the wrong
// mode is remembered.
static bool ModeChanged(void)
{
    if (g_d3dScene.lastRenderMode == s_renderMode) return false;
    g_d3dScene.lastRenderMode = s_renderMode;
    return true;
}

// Clamps after scaling, so out-of-range lighting saturates instead of wrapping: 1.2 gives 306 and
// then 255, and -0.1 gives 0.
uint32_t D3dColourByte(float c)
{
    int v = FloatToInt(c * 255.0f);
    return (uint32_t)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Font glyphs are exempt, so text keeps its red and blue while the pod mode is on.
static bool PodRule(void) { return TargetPodMode && !FontGlyphsDrawing; }
static DWORD Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b, bool pod)
{
    // The pod rule keeps green and alpha and drops the other two components.
    if (pod) r = b = 0;
    return a << 24 | r << 16 | g << 8 | b;
}

// Vertex 0 is the hub of the fan and is built once. The other vertices go through v[1] onwards in
// runs, so the polygon must be convex and make() must give the same result for an index whenever
// it is asked. Fewer than three vertices or no device draws nothing.
void D3dFanDraw(int n, void (*make)(int, D3DTLVERTEX *, const void *), const void *ctx)
{
    if (n < 3 || !Dev()) return;
    D3DTLVERTEX v[D3D_FAN_VERTICES];
    make(0, &v[0], ctx);
    int first = 1;
    for (;;) {
        // One place is taken by the hub, so a run has at most 23 outer vertices. With n = 30 the
        // first piece is 0 and 1 to 23, the second is 0 and 23 to 29: 22 + 6 = 28 triangles, which
        // is n - 2.
        int last = std::min(first + D3D_FAN_VERTICES - 2, n - 1);
        for (int i = first; i <= last; ++i) make(i, &v[1 + i - first], ctx);
        Dev()->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, (DWORD)(2 + last - first), 0);
        if (last >= n - 1) break;
        // The last outer vertex is built again as the first of the next piece; starting one later
        // would leave out the triangle between the pieces.
        first = last;
    }
}

void D3dUntexturedState(int renderMode, DWORD shade, bool blend)
{
    s_renderMode = renderMode;
    if (!ModeChanged()) return;
    // Texturing is being disabled, so forgetting the current texture makes the next textured
    // polygon select its texture again.
    g_d3dScene.currentTex = -1;
    TSS(D3DTSS_COLOROP, D3DTOP_DISABLE);
    RS(D3DRENDERSTATE_SHADEMODE, shade);
    RS(D3DRENDERSTATE_ALPHABLENDENABLE, blend ? TRUE : FALSE);
}

// ---------------------------------------------------------------------------------------
// Vertex sources

// A float or double polygon, read by offset.
struct PolySource {
    const uint8_t *base;
    bool dbl;
    int Count() const
    {
        int32_t n;
        memcpy(&n, base, 4);
        return n;
    }
    // Reads by memcpy because the polygon is a raw byte block; doubles are narrowed to float here,
    // so the vertex builders need not know which layout they read. The index is not checked
    // against Count().
    float F(int i, int off) const
    {
        if (dbl) {
            double d;
            memcpy(&d, base + VTX_FIRST + (size_t)i * VTXD_STRIDE + 2 * off, 8);
            return (float)d;
        }
        float f;
        memcpy(&f, base + VTX_FIRST + (size_t)i * VTX_STRIDE + off, 4);
        return f;
    }
};

// The count is the 16-bit word before the first vertex; a list holds at most its array.
static int RasterCount(const RasterVertex *l)
{
    // The list pointer must point into a larger record with the count directly in front of it; a
    // bare vertex array would give a random count.
    uint16_t n;
    memcpy(&n, reinterpret_cast<const uint8_t *>(l) - 2, 2);
    return std::min<int>(n, RASTER_LIST_VERTICES);
}

// The device z goes through D3dDepthZ and so takes in the depth bias in force now; a bias has to
// be set before the polygon is drawn. A depth of 500 gives rhw 2, and a zero or negative depth
// gives 1 to avoid the division.
static void DepthZ(float z, D3DTLVERTEX *v)
{
    v->sz = D3dDepthZ(z);
    v->rhw = z > 0.0f ? 1000.0f / z : 1.0f;
}

// What a float routine's vertex builder reads besides the polygon.
struct FloatCtx {
    PolySource src;
    // Borrowed pointer to at least three floats, which must stay valid until D3dFanDraw returns.
    const float *flat;
    // Alpha of vertex 0 as 0 to 255; MakeFlat and MakeTexScreen give it to the whole polygon.
    DWORD firstAlpha;
    bool pod;
    float uvScale;
    bool uvTrap;
};

static void MakeFlat(int i, D3DTLVERTEX *v, const void *c)
{
    const FloatCtx &k = *static_cast<const FloatCtx *>(c);
    v->sx = k.src.F(i, VTX_SX);
    v->sy = k.src.F(i, VTX_SY);
    DepthZ(k.src.F(i, VTX_Z), v);
    v->color = Argb(k.firstAlpha, D3dColourByte(k.flat[0]), D3dColourByte(k.flat[1]), D3dColourByte(k.flat[2]), k.pod);
    // The alpha byte of specular is Direct3D's fog factor for pre-transformed vertices; 255 means
    // no fog.
    v->specular = 0xFF000000u;
    v->tu = v->tv = 0.0f;
}
static void MakeShaded(int i, D3DTLVERTEX *v, const void *c)
{
    const FloatCtx &k = *static_cast<const FloatCtx *>(c);
    v->sx = k.src.F(i, VTX_SX);
    v->sy = k.src.F(i, VTX_SY);
    DepthZ(k.src.F(i, VTX_Z), v);
    v->color = Argb(D3dColourByte(k.src.F(i, VTX_A)), D3dColourByte(k.src.F(i, VTX_R)),
                    D3dColourByte(k.src.F(i, VTX_G)), D3dColourByte(k.src.F(i, VTX_B)), k.pod);
    // The polygon stores the amount of fog while the device wants the share of the polygon's own
    // colour, hence the inversion: fog 0.25 gives 191, so 0xBF000000.
    v->specular = D3dColourByte(1.0f - k.src.F(i, VTX_FOG)) << 24;
    v->tu = v->tv = 0.0f;
}
// One flat colour with alpha per vertex. The same alpha also sets the fog factor in reverse: alpha
// 0.2 gives 51 in the colour and 204 in specular, so a more opaque vertex takes more fog.
static void MakeTranslucent(int i, D3DTLVERTEX *v, const void *c)
{
    const FloatCtx &k = *static_cast<const FloatCtx *>(c);
    float a = k.src.F(i, VTX_A);
    v->sx = k.src.F(i, VTX_SX);
    v->sy = k.src.F(i, VTX_SY);
    DepthZ(k.src.F(i, VTX_Z), v);
    v->color = Argb(D3dColourByte(a), D3dColourByte(k.flat[0]), D3dColourByte(k.flat[1]), D3dColourByte(k.flat[2]), k.pod);
    v->specular = D3dColourByte(1.0f - a) << 24;
    v->tu = v->tv = 0.0f;
}
// Moves the constant colour from RGBA to the device's ARGB order: 0x11223380 becomes 0x80112233.
static DWORD ConstArgb(void)
{
    uint32_t c = g_polyDraw.constantColour;
    return (c & 0xFF) << 24 | c >> 8;
}
static void MakeConst(int i, D3DTLVERTEX *v, const void *c)
{
    const FloatCtx &k = *static_cast<const FloatCtx *>(c);
    v->sx = k.src.F(i, VTX_SX);
    v->sy = k.src.F(i, VTX_SY);
    DepthZ(k.src.F(i, VTX_Z), v);
    // The constant colour is used as it stands; the pod rule and the flat colour do not touch it.
    v->color = ConstArgb();
    v->specular = 0xFF000000u;
    v->tu = v->tv = 0.0f;
}
// Modes 9 to 11: vertex colour, fog, u and v scaled by the slot's width.
static void MakeTex(int i, D3DTLVERTEX *v, const void *c)
{
    const FloatCtx &k = *static_cast<const FloatCtx *>(c);
    // MakeShaded fills the whole vertex and zeroes u and v, so it has to run before the two are
    // set.
    MakeShaded(i, v, c);
    v->tu = k.src.F(i, VTX_U) * k.uvScale;
    v->tv = k.src.F(i, VTX_V) * k.uvScale;
}
static void MakeTexFlat(int i, D3DTLVERTEX *v, const void *c)
{
    const FloatCtx &k = *static_cast<const FloatCtx *>(c);
    v->sx = k.src.F(i, VTX_SX);
    v->sy = k.src.F(i, VTX_SY);
    DepthZ(k.src.F(i, VTX_Z), v);
    v->color = Argb(D3dColourByte(k.src.F(i, VTX_A)), D3dColourByte(k.flat[0]), D3dColourByte(k.flat[1]),
                    D3dColourByte(k.flat[2]), k.pod);
    v->specular = 0;
    if (k.uvTrap) DebugTrap();
    v->tu = k.src.F(i, VTX_U) * k.uvScale;
    v->tv = k.src.F(i, VTX_V) * k.uvScale;
}
static void MakeTexScreen(int i, D3DTLVERTEX *v, const void *c)
{
    const FloatCtx &k = *static_cast<const FloatCtx *>(c);
    v->sx = k.src.F(i, VTX_SX);
    v->sy = k.src.F(i, VTX_SY);
    // Depth and rhw are taken as ready device values. D3dDepthZ is not involved, so a depth bias
    // has no effect on these polygons, and u and v are not scaled either.
    v->sz = k.src.F(i, VTX_Z);
    v->rhw = k.src.F(i, VTX_W);
    v->color = Argb(k.firstAlpha, D3dColourByte(k.flat[0]), D3dColourByte(k.flat[1]), D3dColourByte(k.flat[2]), false);
    v->specular = 0;
    v->tu = k.src.F(i, VTX_U);
    v->tv = k.src.F(i, VTX_V);
}

// Gathers what stays the same over the polygon. It reads vertex 0, so the polygon must not be
// empty; DrawPolygon_D3D and D3dPolyDoubleDraw turn away counts below 3 before they get here.
static FloatCtx FloatCtxOf(const PolySource &src, bool pod)
{
    FloatCtx k = {src, g_polyDraw.flatColour ? g_polyDraw.flatColour : kMidGrey, 0, pod, 1.0f, false};
    k.firstAlpha = D3dColourByte(src.F(0, VTX_A));
    return k;
}

// Raster list builders.
static void MakeFlat2d(int i, D3DTLVERTEX *v, const void *c)
{
    const RasterVertex *l = static_cast<const RasterVertex *>(c);
    const float *flat = g_polyDraw.flatColour ? g_polyDraw.flatColour : kMidGrey;
    v->sx = (float)l[i].sx;
    v->sy = (float)l[i].sy;
    // Raster flat polygons have one fixed depth, so neither their list depth nor the depth bias
    // plays a part.
    v->sz = 0.1f;
    v->rhw = 1.0f;
    v->color = Argb(255, D3dColourByte(flat[0]), D3dColourByte(flat[1]), D3dColourByte(flat[2]), false);
    v->specular = 0xFF000000u;
    v->tu = v->tv = 0.0f;
}
static void MakeShaded2d(int i, D3DTLVERTEX *v, const void *c)
{
    const RasterVertex *l = static_cast<const RasterVertex *>(c);
    const RasterVertex &r = l[i];
    v->sx = (float)r.sx;
    v->sy = (float)r.sy;
    v->sz = D3dDepthZ((float)r.depth);
    v->rhw = r.depth > 0 ? 1000.0f / (float)r.depth : 1.0f;
    // Alpha is 0 here, so this builder depends on blending being off; under source-alpha blending
    // the polygon would vanish.
    v->color = Argb(0, (uint32_t)r.red & 0xFF, (uint32_t)r.green & 0xFF, (uint32_t)r.blue & 0xFF, false);
    v->specular = 0xFF000000u;
    v->tu = v->tv = 0.0f;
}
static void MakeConst2d(int i, D3DTLVERTEX *v, const void *c)
{
    const RasterVertex *l = static_cast<const RasterVertex *>(c);
    const RasterVertex &r = l[i];
    // Brings the fixed-point inverse depth to the scale D3dDepthZ expects. With meshShift 4 and
    // sceneShift 2 the shift is 12, so 4096000 becomes 1000 and rhw becomes 1. A negative shift
    // goes left, and counts of 31 or more give 0, because shifting a 32-bit value by its width or
    // more is undefined.
    int shift = 14 - ScenePolyState.meshShift + ScenePolyState.sceneShift;
    int32_t d = shift >= 0 ? (shift < 31 ? r.invDepth >> shift : 0) : (-shift < 31 ? r.invDepth << -shift : 0);
    v->sx = (float)r.sx;
    v->sy = (float)r.sy;
    v->sz = D3dDepthZ((float)d);
    v->rhw = d > 0 ? 1000.0f / (float)d : 1.0f;
    v->color = ConstArgb();
    v->specular = 0xFF000000u;
    v->tu = v->tv = 0.0f;
}
static void MakeTex2d(int i, D3DTLVERTEX *v, const void *c)
{
    const RasterVertex *l = static_cast<const RasterVertex *>(c);
    const RasterVertex &r = l[i];
    v->sx = (float)r.sx;
    v->sy = (float)r.sy;
    v->sz = D3dDepthZ((float)r.depth);
    // A constant rhw makes the device step u and v linearly across the screen, without perspective
    // correction.
    v->rhw = 1.0f;
    v->color = Argb(0, (uint32_t)r.red & 0xFF, (uint32_t)r.green & 0xFF, (uint32_t)r.blue & 0xFF, false);
    v->specular = 0xFF000000u;
    // u and v are fixed point with 2 to the 25th for one texture width: 16777216 gives 0.5.
    v->tu = (float)r.u * (1.0f / 33554432.0f);
    v->tv = (float)r.v * (1.0f / 33554432.0f);
}

// ---------------------------------------------------------------------------------------
// Untextured routines

static void D3dPolyFlat(void)
{
    if (ModeChanged()) {
        g_d3dScene.currentTex = -1;
        TSS(D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
        RS(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    }
    PolySource src = {static_cast<const uint8_t *>(g_polyDraw.floatPolygon), false};
    FloatCtx k = FloatCtxOf(src, PodRule());
    D3dFanDraw(src.Count(), MakeFlat, &k);
}

static void D3dPolyFlat2d(void)
{
    if (ModeChanged()) {
        g_d3dScene.currentTex = -1;
        TSS(D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
        RS(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    }
    const RasterVertex *l = g_polyDraw.rasterList;
    if (l) D3dFanDraw(RasterCount(l), MakeFlat2d, l);
}

// A float polygon takes precedence; the raster list is used when there is none.
static void PolyMode1(void)
{
    if (g_polyDraw.floatPolygon)
        D3dPolyFlat();
    else
        D3dPolyFlat2d();
}

// Looks up the current colour index and then draws as mode 1. An entry of 63 becomes 252 / 256,
// about 0.984, which D3dColourByte turns into 251.
static void D3dPolyPaletteFlat(void)
{
    const uint8_t *e = PalTable[G2dTextState.colourIndex];
    for (int i = 0; i < 3; ++i) g_polyDraw.pointColour[i] = (float)(e[i] * 4) / 256.0f;
    // flatColour points into g_polyDraw itself, so it stays valid after this returns, but a later
    // mode 0 polygon overwrites the colour behind it.
    g_polyDraw.flatColour = g_polyDraw.pointColour;
    PolyMode1();
}

void D3dShadeToColour(void)
{
    RasterVertex *l = g_polyDraw.rasterList;
    if (!l) return;
    for (int i = 0; i < RasterCount(l); ++i) {
        // The shade is 16.16 fixed point with the palette index in its whole part: 0x00250000
        // selects entry 37. Bits above the index byte are dropped, so the lookup stays within 256
        // entries.
        const uint8_t *e = PalTable[((uint32_t)l[i].shade >> 16) & 0xFF];
        l[i].red = e[0] * 4;
        l[i].green = e[1] * 4;
        l[i].blue = e[2] * 4;
    }
}

static void D3dPolyShaded(void)
{
    if (ModeChanged()) {
        g_d3dScene.currentTex = -1;
        TSS(D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
        RS(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        TSS(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        TSS(D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    PolySource src = {static_cast<const uint8_t *>(g_polyDraw.floatPolygon), false};
    FloatCtx k = FloatCtxOf(src, PodRule());
    D3dFanDraw(src.Count(), MakeShaded, &k);
}

static void D3dPolyShaded2d(void)
{
    if (ModeChanged()) {
        g_d3dScene.currentTex = -1;
        TSS(D3DTSS_COLOROP, D3DTOP_DISABLE);
        RS(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
        RS(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    }
    // Must run before the fan is drawn, since MakeShaded2d reads the colours this writes into the
    // list.
    D3dShadeToColour();
    const RasterVertex *l = g_polyDraw.rasterList;
    if (l) D3dFanDraw(RasterCount(l), MakeShaded2d, l);
}

// Shared by modes 3, 4 and 8, which differ in shading. As their mode numbers differ, going from
// one to another counts as a change and sets the shading anew.
static void TranslucentState(DWORD shade)
{
    if (!ModeChanged()) return;
    g_d3dScene.currentTex = -1;
    // Unbinds on the device directly, because SetTexture() refuses a negative texture number.
    if (Dev()) Dev()->SetTexture(0, nullptr);
    RS(D3DRENDERSTATE_SHADEMODE, shade);
    RS(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    RS(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    RS(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    TSS(D3DTSS_COLOROP, D3DTOP_DISABLE);
}

static void D3dPolyTranslucent(void)
{
    // Returning before TranslucentState leaves the device and the remembered mode as they were.
    if (!g_polyDraw.floatPolygon) return;  // raster lists are not drawn in this mode
    TranslucentState(D3DSHADE_GOURAUD);
    PolySource src = {static_cast<const uint8_t *>(g_polyDraw.floatPolygon), false};
    FloatCtx k = FloatCtxOf(src, PodRule());
    D3dFanDraw(src.Count(), MakeTranslucent, &k);
}

// Draws in one constant colour from either source; D3dPolyBiased uses it as well, under mode
// number 8.
static void PolyMode4(void)
{
    TranslucentState(D3DSHADE_FLAT);
    if (g_polyDraw.floatPolygon) {
        PolySource src = {static_cast<const uint8_t *>(g_polyDraw.floatPolygon), false};
        FloatCtx k = FloatCtxOf(src, false);
        D3dFanDraw(src.Count(), MakeConst, &k);
    } else if (g_polyDraw.rasterList) {
        D3dFanDraw(RasterCount(g_polyDraw.rasterList), MakeConst2d, g_polyDraw.rasterList);
    }
}

// ---------------------------------------------------------------------------------------
// Textured routines

static TexSlot *CurrentSlot(void) { return TexSlotGet(g_d3dScene.currentLib, g_d3dScene.currentTex); }
static bool CurrentHasAlpha(void)
{
    TexSlot *s = CurrentSlot();
    // A texture without a slot record counts as opaque.
    return s && s->hasAlpha;
}
static int CurrentWidthLog2(void)
{
    if (TexSlot *s = CurrentSlot()) return s->widthLog2;
    // No slot record: the surface's own width.
    IDirectDrawSurface7 *surf = TexSurfaceGet(g_d3dScene.currentLib, g_d3dScene.currentTex);
    DDSURFACEDESC2 d = {};
    d.dwSize = sizeof(d);
    if (!surf || surf->GetSurfaceDesc(&d) != DD_OK) return 0;
    // Finds the whole part of the base-2 logarithm: width 256 gives 8 and width 100 gives 6.
    int l = 0;
    while (l < 31 && (2u << l) <= d.dwWidth) ++l;
    return l;
}

// Sets the state that depends on the mode alone. Blend factors are set even when blend is false,
// so whoever enables blending later finds source alpha and its inverse.
static void TexState(DWORD shade, bool blend, bool zOff, DWORD colourOp, DWORD alphaOp)
{
    if (!ModeChanged()) return;
    RS(D3DRENDERSTATE_SHADEMODE, shade);
    RS(D3DRENDERSTATE_ALPHABLENDENABLE, blend ? TRUE : FALSE);
    RS(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    RS(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    if (zOff) DepthWritesOffDirect();
    TSS(D3DTSS_COLOROP, colourOp);
    // With D3DTOP_SELECTARG1 the colour comes from the vertex and the texture contributes its
    // alpha alone, so the texture acts as a mask.
    TSS(D3DTSS_COLORARG1, colourOp == D3DTOP_SELECTARG1 ? D3DTA_DIFFUSE : D3DTA_TEXTURE);
    TSS(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    TSS(D3DTSS_ALPHAOP, alphaOp);
    TSS(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    TSS(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

static void D3dPolyTexGeneric(const PolySource &src, bool pod, bool scaleUv)
{
    if (ModeChanged()) {
        RS(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
        TSS(D3DTSS_COLOROP, D3DTOP_MODULATE);
        TSS(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
    // Blending and the alpha stage depend on the texture, not on the mode, so they are set per
    // polygon; inside ModeChanged() they would go stale when two textures follow each other in one
    // mode.
    RS(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    if (CurrentHasAlpha()) {
        RS(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        RS(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // Blended polygons leave the depth buffer alone. The writes stay off after this draw until
        // a later call turns them on.
        DepthWritesOffDirect();
        TSS(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        TSS(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        TSS(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    } else {
        // An opaque texture leaves transparency to the vertex alpha.
        TSS(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        TSS(D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }
    FloatCtx k = FloatCtxOf(src, pod);
    if (scaleUv && !ScenePolyState.translucentQueue) {
        int l2 = CurrentWidthLog2();
        // Turns fixed-point texel coordinates into 0 to 1 for the slot's width, by 2 to the power
        // of -17 - l2. For width 256 a u of 33554432 is one full texture, for width 64 it is
        // 8388608. Polygons of the translucent queue keep scale 1.
        k.uvScale = std::ldexp(1.0f, 8 - l2 - 25);
    }
    D3dFanDraw(src.Count(), MakeTex, &k);
}

static void D3dPolyTexFlatFrom(const PolySource &src)
{
    TexState(D3DSHADE_FLAT, true, false, D3DTOP_MODULATE, D3DTOP_MODULATE);
    FloatCtx k = FloatCtxOf(src, PodRule());
    if (!ScenePolyState.translucentQueue) {
        k.uvTrap = true;
        k.uvScale = 1.0f / 33554432.0f;
    }
    D3dFanDraw(src.Count(), MakeTexFlat, &k);
}

static void D3dPolyTexScreenFrom(const PolySource &src, bool mask)
{
    if (mask)
        TexState(D3DSHADE_GOURAUD, true, true, D3DTOP_SELECTARG1, D3DTOP_MODULATE);
    else
        TexState(D3DSHADE_FLAT, true, false, D3DTOP_MODULATE, D3DTOP_MODULATE);
    FloatCtx k = FloatCtxOf(src, false);
    D3dFanDraw(src.Count(), MakeTexScreen, &k);
}

static void D3dPolyTex2d(void)
{
    if (ModeChanged()) {
        RS(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
        TSS(D3DTSS_COLOROP, D3DTOP_MODULATE);
        TSS(D3DTSS_COLORARG1, D3DTA_TEXTURE);
        TSS(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    }
    if (CurrentHasAlpha()) {
        RS(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        RS(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        RS(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        // The alpha must come from the texture alone: MakeTex2d writes vertex alpha 0, and
        // modulating with it would make the polygon invisible.
        TSS(D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        TSS(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    } else {
        RS(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    }
    const RasterVertex *l = g_polyDraw.rasterList;
    if (l) D3dFanDraw(RasterCount(l), MakeTex2d, l);
}

// Steps 1 to 4 of the textured modes.
static void D3dPolyTexturedEntry(void)
{
    PolyDrawState &p = g_polyDraw;
    // Texture numbers are stored plus one, so 0 means none. The polygon is then drawn flat in
    // grey, and the mode becomes 1 so that ModeChanged() remembers the state really set.
    if (p.textureNumberPlusOne == 0) {
        p.flatColour = kMidGrey;
        s_renderMode = 1;
        PolyMode1();
        return;
    }
    int tex = p.textureNumberPlusOne - 1;
    // Selecting is skipped when library and texture both match the current pair; the untextured
    // routines set currentTex to -1 to defeat this test.
    if (p.textureLibrary != g_d3dScene.currentLib || tex != g_d3dScene.currentTex) SetTexture(p.textureLibrary, tex);
    // A texture without a surface also falls back to flat drawing, but keeps the caller's flat
    // colour.
    if (!TexSurfaceGet(p.textureLibrary, tex)) {
        s_renderMode = 1;
        PolyMode1();
        return;
    }
    // Raster lists take one routine whatever the textured mode; the switch below applies to float
    // polygons.
    if (!p.floatPolygon) {
        D3dPolyTex2d();
        return;
    }
    PolySource src = {static_cast<const uint8_t *>(p.floatPolygon), false};
    switch (s_renderMode) {
    case 5: D3dPolyTexFlatFrom(src); break;
    case 6: D3dPolyTexScreenFrom(src, false); break;
    case 7: D3dPolyTexScreenFrom(src, true); break;
    default: D3dPolyTexGeneric(src, PodRule(), true); break;
    }
}

// Expects the texture to be selected already, as D3dSelectPolyTexture does, and leaves the request
// fields for that caller to clear. The generic routine is called without the pod rule and with u
// and v unscaled.
void D3dPolyDoubleDraw(int renderMode)
{
    if (!g_polyDraw.doublePolygon) return;
    s_renderMode = renderMode;
    PolySource src = {static_cast<const uint8_t *>(g_polyDraw.doublePolygon), true};
    if (src.Count() < 3) return;
    if (renderMode == 5)
        D3dPolyTexFlatFrom(src);
    else if (renderMode == 6)
        D3dPolyTexScreenFrom(src, true);
    else
        D3dPolyTexGeneric(src, false, false);
}

// The bias falls with the cube of the distance and is held to 512 to 65536. Distance 10 gives
// 100663, cut to 65536; 20 gives 12582; 100 gives 100, raised to 512.
int D3dDecalBias(uint32_t d)
{
    if (d == 0) return 65536;
    // The cube of a 32-bit distance needs up to 96 bits, so 64-bit arithmetic would overflow.
    unsigned __int128 cube = (unsigned __int128)d * d * d;
    unsigned __int128 q = (((unsigned __int128)6) << 32) / cube;
    q >>= 8;
    if (q < 512) return 512;
    if (q > 65536) return 65536;
    return (int)q;
}

static void D3dPolyBiased(void)
{
    ScenePolyStateRec &s = ScenePolyState;
    if (s.noDepthWrite) DepthMaskOff_D3D();
    int32_t bias = s.biasWord;
    if (s.unclampedBias != 1) bias = std::clamp<int32_t>(bias, -65536, 65536);
    // Set before drawing, because the bias is worked into each vertex's z as it is built.
    DepthBias_D3D(bias);
    PolyMode4();
    // Turns depth writes on whatever they were before the polygon.
    if (s.noDepthWrite) DepthMaskOn_D3D();
}

static void D3dPolyDecal(void)
{
    ScenePolyStateRec &s = ScenePolyState;
    // The overlay form wins when both flags are set; with neither flag nothing is drawn.
    if (s.overlayDecal) {
        DepthBias_D3D(D3dDecalBias(s.decalDistance));
        D3dPolyTexturedEntry();
        // Back to 0, or the bias would shift the polygons drawn after the decal.
        DepthBias_D3D(0);
    } else if (s.cullDecal) {
        CullPositive_D3D();
        // Also switches depth writes off.
        DepthTestOff_D3D();
        DepthBias_D3D(D3dDecalBias(s.decalDistance));
        D3dPolyTexturedEntry();
        DepthBias_D3D(0);
        // Also switches depth writes on. This reaches the device even when an alpha texture turned
        // them off directly, since that marked the cached value as unknown.
        DepthTestOn_D3D();
        DepthMaskOn_D3D();
        CullOff_D3D();
    }
}

int DrawPolygon_D3D(void)
{
    PolyDrawState &p = g_polyDraw;
    if (p.floatPolygon) {
        int32_t n;
        memcpy(&n, p.floatPolygon, 4);
        // A degenerate polygon is neither counted nor drawn, and the request fields below keep
        // their values.
        if (n < 3) {
            DebugTrap();
            return 0;
        }
    }
    ++FrameStatCounters[FSTAT_POLYGONS];
    s_renderMode = p.renderMode;
    switch (p.renderMode) {
    case 0: D3dPolyPaletteFlat(); break;
    case 1: PolyMode1(); break;
    case 2:
        if (p.floatPolygon)
            D3dPolyShaded();
        else
            D3dPolyShaded2d();
        break;
    case 3: D3dPolyTranslucent(); break;
    case 4: PolyMode4(); break;
    case 5: case 6: case 7: case 9: case 11: D3dPolyTexturedEntry(); break;
    case 8: D3dPolyBiased(); break;
    case 10: D3dPolyDecal(); break;
    default: break;
    }
    // The request holds for one polygon. Unless the caller names a texture again, the next
    // textured polygon is drawn flat grey. The polygon pointers and the flat colour are kept.
    p.textureNumberPlusOne = 0;
    p.textureReload = 0;
    p.drawFlag = 0;
    p.colour2d = 0;
    return 0;
}
