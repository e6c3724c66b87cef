// Glide polygon drawing by render mode and the point and line operations. Vertices come from
// the 3D pipeline's float polygon (read by offset) or from the integer raster list; the
// combine set-up id and the last render mode let polygons of one kind skip the set-up calls.
#include "gfx/glidepoly.h"

#include <algorithm>
#include <cstring>

#include "core/debuglog.h"
#include "gfx/d3ddrv.h"
#include "gfx/g2dtext.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidestate.h"
#include "gfx/glidetex.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"


namespace {

// The float polygon: a 32-bit count, 4 bytes, then 128-byte vertices of 32-bit floats.
enum : int {
    // Byte offsets into one vertex, not float indices. Vertex i starts at 8 + 128 * i, so vertex 2
    // starts at byte 264 and its VTX_SX is at 276.
    VTX_STRIDE = 128, VTX_FIRST = 8,
    VTX_SX = 12, VTX_SY = 16, VTX_Z = 20, VTX_W = 24, VTX_U = 28,
    VTX_V = 32, VTX_R = 40, VTX_G = 44, VTX_B = 48, VTX_A = 68, VTX_FOG = 72,
};
// Bounds both the vertex array in DrawBuilt and the index list; raising it means extending the
// list as well.
enum : int { GLIDE_POLY_MAX = 16 };
const int GlideIndexList[GLIDE_POLY_MAX] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Stands in when no flat colour is set.
const float kMidGrey[3] = {0.5f, 0.5f, 0.5f};

float VtxF(const uint8_t *v, int off)
{
    float f;
    // Copying the bytes avoids alignment and aliasing trouble when reading a float out of raw
    // memory.
    std::memcpy(&f, v + off, 4);
    return f;
}
const uint8_t *FloatVertex(int i)
{
    return static_cast<const uint8_t *>(g_polyDraw.floatPolygon) + VTX_FIRST + (size_t)i * VTX_STRIDE;
}
int FloatCount(void)
{
    int32_t n;
    std::memcpy(&n, g_polyDraw.floatPolygon, 4);
    return n;
}
int RasterCount(const RasterVertex *l)
{
    uint16_t n;
    // The count is the 16-bit word just in front of the first vertex, so the pointer must be the
    // true start of a list. It is capped at the list's capacity.
    std::memcpy(&n, reinterpret_cast<const uint8_t *>(l) - 2, 2);
    return std::min<int>(n, RASTER_LIST_VERTICES);
}
const float *Flat(void) { return g_polyDraw.flatColour ? g_polyDraw.flatColour : kMidGrey; }

// Where a vertex takes its colour. The float path knows two sources, the flat colour (COL_FLAT,
// COL_2D) and the vertex colour, besides none; the raster path treats each value separately.
enum ColourFrom { COL_FLAT, COL_VERTEX, COL_PALETTE, COL_TEXSHADE, COL_2D, COL_NONE };
// The first three choices matter to the float path, the last two to the raster path, where the
// others all mean the clamped vertex alpha.
enum AlphaFrom { ALPHA_ZERO, ALPHA_FOG, ALPHA_VERTEX, ALPHA_RASTER, ALPHA_RASTER16, ALPHA_TEXSQ };

// The recipe for turning source vertices into Glide vertices. Each mode passes DrawBuilt two of
// them, one for float polygons and one for the raster list.
struct Build {
    ColourFrom colour;
    AlphaFrom alpha;
    bool textured;
    int lod;
    bool wholeTexture;  // u and v count 1.0 for the whole texture
};

// The shift that brings raster depths to the Glide range; it can turn negative when meshShift is
// large, and ShiftRight then shifts left.
int DepthShift(void) { return 14 - ScenePolyState.meshShift + ScenePolyState.sceneShift; }
// A negative count shifts left: 5 by -2 gives 20. Counts of 31 or more either way give 0, which
// avoids undefined shifts.
int32_t ShiftRight(int32_t v, int s) { return s >= 0 ? (s < 31 ? v >> s : 0) : (-s < 31 ? v << -s : 0); }

void FromFloat(int i, const Build &b, GrVertex *g)
{
    const uint8_t *v = FloatVertex(i);
    float w = VtxF(v, VTX_W), z = VtxF(v, VTX_Z);
    *g = GrVertex{};
    g->x = VtxF(v, VTX_SX);
    g->y = VtxF(v, VTX_SY);
    // Depth comes as a reciprocal, so nearer points get larger values: w = 2 gives 50000. A zero w
    // takes the top value 65535 instead of dividing.
    g->ooz = w != 0.0f ? 100000.0f / w : 65535.0f;
    // z = 256 gives 0.5, and a zero z gives 1. The texture coordinates below are multiplied by
    // this same value.
    g->oow = z != 0.0f ? 128.0f / z : 1.0f;
    const float *flat = Flat();
    if (b.colour == COL_FLAT || b.colour == COL_2D) {
        g->r = flat[0] * 255.0f, g->g = flat[1] * 255.0f, g->b = flat[2] * 255.0f;
    } else if (b.colour != COL_NONE) {
        g->r = VtxF(v, VTX_R) * 255.0f, g->g = VtxF(v, VTX_G) * 255.0f, g->b = VtxF(v, VTX_B) * 255.0f;
    }
    g->a = b.alpha == ALPHA_ZERO ? 0.0f : b.alpha == ALPHA_FOG ? VtxF(v, VTX_FOG) * 255.0f : VtxF(v, VTX_A) * 255.0f;
    if (b.textured) {
        // Glide counts 256 across the larger side of a texture whatever its size. Whole-texture
        // coordinates of 0 to 1 are scaled by that; the others carry 17 fraction bits and are
        // doubled per lod step: at lod 1, u = 8388608 gives 128, half the texture.
        float scale = b.wholeTexture ? 256.0f : (float)(1 << b.lod) / 131072.0f;
        // Glide expects the coordinates already divided by w, hence the factor oow.
        g->tmuvtx[0].sow = VtxF(v, VTX_U) * scale * g->oow;
        g->tmuvtx[0].tow = VtxF(v, VTX_V) * scale * g->oow;
        g->tmuvtx[0].oow = g->oow;
    }
}

void FromRaster(const RasterVertex &r, const Build &b, GrVertex *g)
{
    *g = GrVertex{};
    g->x = (float)r.sx;
    g->y = (float)r.sy;
    // Raster depth is a fixed-point integer that is shifted, not inverted as in FromFloat.
    g->ooz = (float)ShiftRight(r.depth, DepthShift());
    g->oow = r.z > 0 ? 1.0f / (float)r.z : 1.0f;
    switch (b.colour) {
    case COL_FLAT: {
        const float *flat = Flat();
        g->r = flat[0] * 255.0f, g->g = flat[1] * 255.0f, g->b = flat[2] * 255.0f;
        break;
    }
    case COL_PALETTE: {
        // Bits 16 to 23 of the shade select the palette entry, so 0x00050000 picks entry 5. Its
        // components are multiplied by 4: 63 becomes 252.
        const uint8_t *e = PalTable[((uint32_t)r.shade >> 16) & 0xFF];
        g->r = (float)(e[0] * 4), g->g = (float)(e[1] * 4), g->b = (float)(e[2] * 4);
        break;
    }
    case COL_TEXSHADE:
        // A larger shade is darker: 0 gives 255, 16777216 gives 255 - 128 = 127. The clamp catches
        // values outside the range on both sides.
        g->r = g->g = g->b = (float)std::clamp(255 - (r.shade >> 17), 0, 255);
        break;
    case COL_2D:
        DebugTrap();
        // The packed colour holds red in the top byte, then green, then blue: 0xFF804000 gives
        // 255, 128, 64. The lowest byte is not read here.
        g->r = (float)(G2dTextState.colour2d >> 24), g->g = (float)((G2dTextState.colour2d >> 16) & 0xFF);
        g->b = (float)((G2dTextState.colour2d >> 8) & 0xFF);
        break;
    case COL_VERTEX:
        g->r = (float)(r.red & 0xFF), g->g = (float)(r.green & 0xFF), g->b = (float)(r.blue & 0xFF);
        break;
    case COL_NONE:
        break;
    }
    // Raster alpha has 15 fraction bits: 4194304 is 128. The default case uses that value clamped,
    // ALPHA_RASTER16 gives half of it, 64, and ALPHA_TEXSQ squares it to 128 * 128 >> 8 = 64,
    // capped at 255.
    int32_t a15 = r.alpha >> 15;
    switch (b.alpha) {
    case ALPHA_RASTER16: g->a = (float)(r.alpha >> 16); break;
    case ALPHA_TEXSQ: g->a = (float)std::min((a15 * a15) >> 8, 255); break;
    default: g->a = (float)std::clamp(a15, 0, 255); break;
    }
    if (b.textured) {
        // The shift is done in 64 bits because a large u at a high lod would overflow 32.
        g->tmuvtx[0].sow = (float)((int64_t)r.u << b.lod) * (1.0f / 131072.0f) * g->oow;
        g->tmuvtx[0].tow = (float)((int64_t)r.v << b.lod) * (1.0f / 131072.0f) * g->oow;
        g->tmuvtx[0].oow = g->oow;
    }
}

// Draws the polygon of PolyDrawState; the integer path of some modes always as a polygon.
void DrawBuilt(const Build &fb, const Build &rb, bool rasterAlwaysPolygon)
{
    // A float polygon takes precedence when both sources are set, and with neither nothing is
    // drawn. Points beyond the sixteenth are dropped, and fewer than three draw nothing.
    GrVertex v[GLIDE_POLY_MAX];
    int n;
    bool polygon;
    if (g_polyDraw.floatPolygon) {
        n = std::min(FloatCount(), (int)GLIDE_POLY_MAX);
        for (int i = 0; i < n; ++i) FromFloat(i, fb, &v[i]);
        polygon = n > 3;
    } else if (g_polyDraw.rasterList) {
        n = std::min(RasterCount(g_polyDraw.rasterList), (int)GLIDE_POLY_MAX);
        for (int i = 0; i < n; ++i) FromRaster(g_polyDraw.rasterList[i], rb, &v[i]);
        polygon = n > 3 || rasterAlwaysPolygon;
    } else {
        return;
    }
    if (n < 3) return;
    if (polygon)
        g_glideApi.grDrawPolygon(n, GlideIndexList, v);
    else
        g_glideApi.grDrawTriangle(&v[0], &v[1], &v[2]);
}

void CombineEnsure(int id)
{
    if (g_glideCombine.combineId != id) {
        // The reset sets the id to -1, so the new id has to be written after it.
        CombineReset_Glide();
        g_glideCombine.combineId = id;
    }
}

void BlendTranslucent(GrAlphaBlendFnc_t alphaDf)
{
    // The new colour is weighted by its alpha and the old one by the rest: alpha 64 keeps about
    // three quarters of the background.
    g_glideApi.grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, alphaDf);
}

void ColourCombineVertex(void)
{
    g_glideApi.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_CONSTANT, FXFALSE);
}

void PolyPaletteFlat(void)
{
    const uint8_t *e = PalTable[G2dTextState.colourIndex];
    // Only the first three floats of pointColour are replaced. flatColour then points at them and
    // stays that way after the draw. GlidePolyFlat scales by 255, so a component of 63 ends as 252
    // / 256 * 255, about 251.
    for (int i = 0; i < 3; ++i) g_polyDraw.pointColour[i] = (float)(e[i] * 4) / 256.0f;
    g_polyDraw.flatColour = g_polyDraw.pointColour;
    GlidePolyFlat();
}

void PolyShaded(void)
{
    CombineEnsure(2);
    DrawBuilt({COL_VERTEX, ALPHA_FOG, false, 0, false}, {COL_PALETTE, ALPHA_RASTER, false, 0, false}, true);
}

void PolyFlatTranslucent(void)
{
    // The set-up is sent for every polygon and no id is recorded. DrawPolygon_Glide clears
    // combineId at a mode change, so a following cached mode does not take this state for its own.
    BlendTranslucent(GR_BLEND_ZERO);
    ColourCombineVertex();
    g_glideApi.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_ITERATED, FXFALSE);
    DrawBuilt({COL_FLAT, ALPHA_FOG, false, 0, false}, {COL_FLAT, ALPHA_RASTER16, false, 0, false}, false);
}

void PolyConstant(void)
{
    BlendTranslucent(GR_BLEND_ZERO);
    // The colour comes from the constant register, so the recipes use COL_NONE and leave the
    // vertex colours at 0; the vertices still supply alpha.
    g_glideApi.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    g_glideApi.grConstantColorValue(g_polyDraw.constantColour);
    DrawBuilt({COL_NONE, ALPHA_FOG, false, 0, false}, {COL_NONE, ALPHA_RASTER, false, 0, false}, true);
}

// Modes 5 to 7: the texture gives the shape (its alpha), the vertex the colour.
void PolyTexturedShape(void)
{
    g_glideApi.grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    ColourCombineVertex();
    g_glideApi.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    BlendTranslucent(GR_BLEND_ONE);
    // Both flags must be set before the draw: GlideTexturedDraw reads the first to leave the
    // combine calls above in force and the second to choose colour and alpha sources.
    // DrawPolygon_Glide clears them afterwards.
    g_glideCombine.skipTexSetup = 1;
    g_glideCombine.colourFrom2d = 1;
    TexCacheDraw_Glide();
    // Puts blending back to opaque once the shape is drawn.
    g_glideApi.grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
}

void PolyDepthBiased(void)
{
    bool writesOff = ScenePolyState.noDepthWrite != 0;
    if (writesOff) DepthMaskOff_Glide();
    int32_t bias = ScenePolyState.biasWord;
    // Unless unclampedBias is exactly 1, the bias is held within range: 2000 becomes 768 and -3000
    // becomes -1024.
    if (ScenePolyState.unclampedBias != 1) bias = std::clamp(bias, -1024, 768);
    DepthBias_Glide(bias);
    PolyConstant();
    // Writes are turned back on only if this routine turned them off.
    if (writesOff) DepthMaskOn_Glide();
}

int DecalBias(void)
{
    uint64_t d = ScenePolyState.decalDistance;
    uint64_t d3 = d * d * d;
    if (d == 0 || d3 == 0 || d > 0x1FFFFF) return 16;  // beyond 2^21 the cube exceeds 64 bits; 6291456 / d^3 < 16
    // The bias falls with the cube of the distance: 11 gives 4726, held to 4096; 16 gives 1536;
    // 100 gives 6, raised to 16.
    uint64_t b = 6291456ull / d3;
    return (int)std::clamp<uint64_t>(b, 16, 4096);
}

void PolyDecal(void)
{
    // Distance 0 is handled before the call because DecalBias would answer 16 for it, the weakest
    // bias instead of the strongest.
    int bias = ScenePolyState.decalDistance == 0 ? 4096 : DecalBias();
    if (ScenePolyState.overlayDecal) {
        DepthBias_Glide(bias);
        TexCacheDraw_Glide();
        DepthBias_Glide(0);
    } else if (ScenePolyState.cullDecal) {
        // This variant relies on culling in place of the depth test. Each state changed for the
        // draw is put back after it, with the bias returned to 0.
        CullPositive_Glide();
        DepthTestOff_Glide();
        TexFilterPoint_Glide();
        DepthBias_Glide(bias);
        ChromaKeyOn_Glide();
        TexCacheDraw_Glide();
        ChromaKeyOff_Glide();
        DepthBias_Glide(0);
        TexFilterModeA_Glide();
        DepthTestOn_Glide();
        DepthMaskOn_Glide();
        CullOff_Glide();
    } else {
        DepthMaskOff_Glide();
        // Point sampling goes with the colour key: bilinear filtering would mix key texels with
        // their neighbours, and the mixed colours would no longer match the key.
        TexFilterPoint_Glide();
        DepthBias_Glide(bias);
        ChromaKeyOn_Glide();
        TexCacheDraw_Glide();
        ChromaKeyOff_Glide();
        DepthBias_Glide(0);
        TexFilterModeA_Glide();
        DepthMaskOn_Glide();
    }
}

void PolyColourKeyed(void)
{
    ChromaKeyOn_Glide();
    TexCacheDraw_Glide();
    ChromaKeyOff_Glide();
}

// Indexed by renderMode, 0 to 11. Modes 5 to 7 share a routine, and GlideTexturedDraw tells them
// apart by the mode number.
void (*const GlideRenderModes[12])(void) = {
    PolyPaletteFlat, GlidePolyFlat, PolyShaded, PolyFlatTranslucent, PolyConstant, PolyTexturedShape,
    PolyTexturedShape, PolyTexturedShape, PolyDepthBiased, TexCacheDraw_Glide, PolyDecal, PolyColourKeyed,
};

}  // namespace

void GlidePolyFlat(void)
{
    // Consecutive flat polygons find id 1 in place and go straight to drawing. PolyPaletteFlat
    // comes through here too, after pointing flatColour at its palette colour.
    CombineEnsure(1);
    DrawBuilt({COL_FLAT, ALPHA_ZERO, false, 0, false}, {COL_FLAT, ALPHA_RASTER, false, 0, false}, true);
}

void GlideTexturedDraw(uint32_t address, int format, int lod, const void *pending)
{
    GlideCombineCache &c = g_glideCombine;
    bool floatPath = g_polyDraw.floatPolygon != nullptr;
    // The format is part of the test because alpha combine and blending are chosen by it below.
    // With skipTexSetup the caller's own set-up stays and the cached id and format are not
    // changed.
    if (!c.skipTexSetup && (c.combineId != 3 || c.lastTexFormat != format)) {
        c.combineId = 3;
        c.lastTexFormat = format;
        g_glideApi.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                                  GR_COMBINE_OTHER_TEXTURE, FXFALSE);
        if (format == GR_TEXFMT_ALPHA_8) {
            // An alpha-only texture (the clouds) is all coverage: its texels' alpha times the
            // vertex alpha, blended, as the Direct3D set draws it; opaque it would paint its
            // whole square white.
            g_glideApi.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA,
                                      GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
            BlendTranslucent(GR_BLEND_ONE);
        } else if (format < 8) {
            if (floatPath)
                g_glideApi.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL_ALPHA,
                                          GR_COMBINE_LOCAL_ITERATED, GR_COMBINE_OTHER_TEXTURE, FXFALSE);
            // These formats are drawn opaque, replacing the background.
            g_glideApi.grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
        } else {
            // The texel's alpha passes through unscaled and weights the blend.
            g_glideApi.grAlphaCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                                      GR_COMBINE_OTHER_TEXTURE, FXFALSE);
            BlendTranslucent(GR_BLEND_ONE);
        }
    }
    if (!floatPath) {
        // The texels are uploaded before the source is selected. The raster path selects the
        // source for each polygon, while the float path skips it when nothing is pending and the
        // address equals the last one.
        if (pending) TexDownload(pending, address, lod, format);
        TexSourceSet(address, lod, format);
    } else if (pending || (int32_t)address != c.lastSourceAddress) {
        if (pending) TexDownload(pending, address, lod, format);
        TexSourceSet(address, lod, format);
        c.lastSourceAddress = (int32_t)address;
    }
    int mode = g_polyDraw.renderMode;
    // Glide fogs by the iterated alpha. The scene's vertices keep their haze apart from their
    // alpha, and only an alpha-only texture blends by the iterated alpha (the others take the
    // texel's alpha or none), so every other texture carries the haze there.
    const AlphaFrom sceneAlpha = format == GR_TEXFMT_ALPHA_8 ? ALPHA_VERTEX : ALPHA_FOG;
    Build fb = {COL_VERTEX, sceneAlpha, true, lod, ScenePolyState.translucentQueue != 0};
    Build rb = {COL_TEXSHADE, ALPHA_TEXSQ, true, lod, false};
    if (c.colourFrom2d) {
        // The screen quads of modes 6 and 7 (the texture fonts' glyphs among them) carry u and v
        // as 0..1 of the whole texture and no vertex colour: they take the flat colour, as the
        // Direct3D set draws them.
        fb.colour = COL_FLAT;
        // Mode 6 fades by the vertex's own alpha; modes 5 and 7 use the fog value.
        fb.alpha = mode == 6 ? ALPHA_VERTEX : ALPHA_FOG;
        fb.wholeTexture = fb.wholeTexture || mode == 5 || mode == 6 || mode == 7;
        rb.colour = COL_2D;
        rb.alpha = ALPHA_RASTER;
    }
    DrawBuilt(fb, rb, false);
}

int DrawPolygon_Glide(void)
{
    PolyDrawState &p = g_polyDraw;
    GlideCombineCache &c = g_glideCombine;
    if (p.floatPolygon && FloatCount() < 3) return 0;
    ++FrameStatCounters[FSTAT_POLYGONS];
    if (p.renderMode != c.lastRenderMode) {
        c.lastRenderMode = p.renderMode;
        // A new mode may leave Glide state that the id does not describe, so the id is dropped and
        // the next cached routine sets up afresh.
        c.combineId = -1;
    }
    // A mode outside the table draws nothing, yet the polygon is counted and the fields below are
    // still cleared.
    if (p.renderMode >= 0 && p.renderMode < 12) GlideRenderModes[p.renderMode]();
    // These fields hold for one polygon; left set, they would carry over into the next one.
    c.skipTexSetup = 0;
    p.textureNumberPlusOne = 0;
    p.textureReload = 0;
    p.drawFlag = 0;
    c.colourFrom2d = 0;
    return 0;
}

// --- points and lines ---------------------------------------------------------------------

void DrawPoint_Glide(const float *point, const float *colour)
{
    if (!point || !colour) return;
    GrVertex v = {};
    v.x = point[0], v.y = point[1];
    // The colour goes to Glide as given, on the 0 to 255 scale, unlike the 3D routines below,
    // which scale theirs up from 0 to 1.
    v.r = colour[0], v.g = colour[1], v.b = colour[2];
    v.a = 255.0f;
    g_glideApi.grDrawPoint(&v);
}

void DrawLine_Glide(const float *first, const float *second, const float *colour, float, float)
{
    if (!first || !second || !colour) return;
    GrVertex v[2] = {};
    v[0].x = first[0], v[0].y = first[1];
    v[1].x = second[0], v[1].y = second[1];
    for (GrVertex &e : v) {
        e.r = colour[0], e.g = colour[1], e.b = colour[2];
        e.a = 255.0f;
    }
    g_glideApi.grDrawLine(&v[0], &v[1]);
}

static void DepthFromCamera(const uint8_t *p, GrVertex *v)
{
    float z = VtxF(p, VTX_Z), w = VtxF(p, VTX_W);
    // The same formulas as in FromFloat, so that points and lines sort correctly against float
    // polygons.
    v->ooz = w != 0.0f ? 100000.0f / w : 65535.0f;
    v->oow = z != 0.0f ? 128.0f / z : 1.0f;
}

int Line3dDraw_Glide(const Vertex3d *first)
{
    if (!first) return 0;
    CombineEnsure(6);
    GrVertex v[2] = {};
    for (int i = 0; i < 2; ++i) {
        // The second end point is the vertex that follows in memory, 128 bytes on, so the caller
        // must pass two adjacent vertices.
        const uint8_t *p = reinterpret_cast<const uint8_t *>(first) + (size_t)i * VTX_STRIDE;
        v[i].x = VtxF(p, VTX_SX) + 0.5f;
        v[i].y = VtxF(p, VTX_SY) + 0.5f;
        v[i].r = VtxF(p, VTX_R) * 255.0f, v[i].g = VtxF(p, VTX_G) * 255.0f, v[i].b = VtxF(p, VTX_B) * 255.0f;
        v[i].a = VtxF(p, VTX_FOG) * 255.0f;
        DepthFromCamera(p, &v[i]);
    }
    g_glideApi.grDrawLine(&v[0], &v[1]);
    return 0;
}

// The pipeline's working vertex projected here from its camera coordinates (x, y, z and w
// in elements 3 to 6, where the screen point of a projected vertex would be).
static bool ProjectPoint(const Vertex3d *point, GrVertex *v)
{
    if (!point) return false;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(point);
    float w = VtxF(p, VTX_W);
    // A zero w cannot be divided by; the callers then draw nothing.
    if (!(w != 0.0f)) return false;
    *v = GrVertex{};
    // With x = 100, w = 50 and a centre of 320 the point lands at 322. The y term is negated
    // because screen rows count downwards.
    v->x = VtxF(p, VTX_SX) / w + (float)g_viewParams.screenCentreX;
    v->y = -VtxF(p, VTX_SY) / w + (float)g_viewParams.screenCentreY;
    DepthFromCamera(p, v);
    return true;
}

void PointDraw3dB_Glide(const Vertex3d *point)
{
    GrVertex v;
    if (!ProjectPoint(point, &v)) return;
    CombineEnsure(7);
    const float *c = g_polyDraw.pointColour;
    // Here alpha is the fourth float of pointColour; PointDraw3dA_Glide takes it from the vertex's
    // fog value instead.
    v.r = c[0] * 255.0f, v.g = c[1] * 255.0f, v.b = c[2] * 255.0f, v.a = c[3] * 255.0f;
    g_glideApi.grDrawPoint(&v);
}

void PointDraw3dA_Glide(const Vertex3d *point)
{
    GrVertex v;
    if (!ProjectPoint(point, &v)) return;
    CombineEnsure(7);
    const float *c = g_polyDraw.pointColour;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(point);
    v.r = c[0] * 256.0f, v.g = c[1] * 256.0f, v.b = c[2] * 256.0f;
    // A full fog value of 1.0 scales to 256 and is held to 255.
    v.a = std::min(VtxF(p, VTX_FOG) * 256.0f, 255.0f);
    g_glideApi.grDrawPoint(&v);
}

void PointDrawProjected_Glide(void)
{
    const RasterVertex *pv = g_polyDraw.pointVertex, *first = g_polyDraw.rasterList;
    if (!pv) return;
    CombineEnsure(7);
    GrVertex v = {};
    const float *flat = Flat();
    v.x = (float)pv->sx, v.y = (float)pv->sy;
    v.r = flat[0] * 255.0f, v.g = flat[1] * 255.0f, v.b = flat[2] * 255.0f;
    // Alpha and oow come from the first vertex of the raster list, not from the point itself;
    // without a list the point is opaque with oow 1.
    v.a = first ? (float)std::clamp(first->alpha >> 15, 0, 255) : 255.0f;
    v.ooz = (float)ShiftRight(pv->depth, DepthShift());
    // With z = 1024 this is 1 / ((8 + 2) * 480), or 1 / 4800.
    v.oow = first ? 1.0f / ((float)((first->z >> 7) + 2) * 480.0f) : 1.0f;
    g_glideApi.grDrawPoint(&v);
}

void PointDrawNoDepthWrite_Glide(const Vertex3d *point)
{
    if (!point) return;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(point);
    GrVertex v = {};
    v.x = VtxF(p, VTX_SX), v.y = VtxF(p, VTX_SY);
    DepthFromCamera(p, &v);
    // Despite the name, the point is drawn with depth writes on: they are enabled if the cache
    // says they are off, then turned off again. The colour stays 0, which suits
    // DepthTestedPointDraw_Glide, where the colour mask is off.
    bool writesOff = RenderStateCache.depthWrites == 0;
    if (writesOff) DepthMaskOn_Glide();
    g_glideApi.grDrawPoint(&v);
    if (writesOff) DepthMaskOff_Glide();
}

// One shared scratch vertex, overwritten by each DepthTestedPointDraw_Glide; GlideWorkingVertex
// hands out this same storage, so its contents last until the next probe.
static uint8_t s_workVertex[VTX_STRIDE];
const Vertex3d *GlideWorkingVertex(void) { return reinterpret_cast<const Vertex3d *>(s_workVertex); }

// The screen point packs x in its low 16 bits and y in its high 16 bits.
int DepthTestedPointDraw_Glide(const Vertex3d *vertex, int32_t screenPoint, int32_t bias)
{
    if (!vertex) return 0;
    // 0x00F00140 unpacks to x = 320, y = 240. Both halves are signed, so points left of or above
    // the screen stay negative and are refused by the depth access.
    int x = (int16_t)(screenPoint & 0xFFFF), y = (int16_t)((uint32_t)screenPoint >> 16);
    uint8_t *work = s_workVertex;
    // The screen position is replaced in a copy, which leaves the caller's vertex untouched while
    // its z and w still give the depth.
    std::memcpy(work, vertex, VTX_STRIDE);
    float fx = (float)x, fy = (float)y;
    std::memcpy(work + VTX_SX, &fx, 4);
    std::memcpy(work + VTX_SY, &fy, 4);
    // With colour writes off, the probe point changes depth alone and stays invisible.
    ColorMaskOff_Glide();
    LfbLockDepthRead_Glide();
    int d1 = DepthRead_Glide(x, y);
    // The lock must be released before the point is drawn, as Glide cannot render while the buffer
    // is locked. The depth lock has also turned depth writes on, which lets the point leave its
    // depth.
    LfbUnlockDepthRead_Glide();
    DepthBias_Glide((int16_t)bias);
    PointDrawNoDepthWrite_Glide(reinterpret_cast<const Vertex3d *>(work));
    DepthBias_Glide(0);
    LfbLockDepthRead_Glide();
    int d2 = DepthRead_Glide(x, y);
    LfbUnlockDepthRead_Glide();
    LfbLockDepthWrite_Glide();
    // Puts back the depth found before the probe, so later drawing is not affected. For a pixel
    // off the screen this writes nothing and both reads are 0, which makes the result 1.
    DepthWrite_Glide(x, y, d1);
    LfbUnlockDepthWrite_Glide();
    ColorMaskOn_Glide();
    // Depth values are 16-bit: compared as unsigned, so far W values above 0x7FFF order rightly.
    return (uint32_t)d2 <= (uint32_t)d1 ? 1 : 0;
}
