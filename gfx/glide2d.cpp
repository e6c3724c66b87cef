// Glide 2D raster operations. Pixels are 16-bit RGB 565 values written through the row table
// that the frame preparation builds from the Glide back-buffer lock; polygons, lines and tints
// go through Glide. The current pixel value is the 2D text state's hardware colour.
#include "gfx/glide2d.h"

#include <algorithm>
#include <cstring>

#include "core/debuglog.h"
#include "core/framestate.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/gfxhooks.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidepoly.h"
#include "gfx/glidestate.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/simdrawbytes.h"
#include "gfx/vertexlists.h"

// Carries out the 2D layer's pixel, polygon, line, tint and depth operations on Glide. Pixel
// writes go directly into memory through g_g2dRowTable, which must be built from a held
// back-buffer lock first; pixel reads use the read pointer in g_lfbLock. Polygons, lines and tints
// go through Glide calls, and g_glideCombine remembers the combine set last so that it is not set
// again. Plot writes colour2d, so after a change of colourIndex ColorSetPixel_Glide has to run
// before pixels are put.
uint32_t visibleSampleCount;

static RasterVertexList s_glideList;  // the driver's own vertex buffer (tints, lines)

// Components are multiplied by 4 and cut to 5, 6 and 5 bits: an entry of 63, 63, 63 becomes 252
// each and gives 0xFFFF.
static uint16_t Palette565(int index)
{
    const uint8_t *e = PalTable[index & 0xFF];
    uint32_t r = e[0] * 4u, g = e[1] * 4u, b = e[2] * 4u;
    return (uint16_t)((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
}

void ColorSetPixel_Glide(void) { G2dTextState.colour2d = Palette565(G2dTextState.colourIndex); }

void ColorSetArgb_Glide(void)
{
    const uint8_t *e = PalTable[G2dTextState.colourIndex];
    // Shares colour2d with the 565 form but holds red, green, blue and 0xFF from the top byte
    // down. Plot takes the low 16 bits, so ColorSetPixel_Glide must run again before pixels are
    // put.
    G2dTextState.colour2d = (uint32_t)(e[0] * 4) << 24 | (uint32_t)(e[1] * 4) << 16 | (uint32_t)(e[2] * 4) << 8 | 0xFF;
}

// Takes components in the full 8-bit range, with no factor of 4: 255, 128, 0 gives 0xFC00. Null
// gives 0, which is black.
uint32_t ColorRgbToPixel_Glide(const uint8_t *rgb)
{
    if (!rgb) return 0;
    return (uint32_t)(rgb[0] & 0xF8) << 8 | (uint32_t)(rgb[1] & 0xFC) << 3 | rgb[2] >> 3;
}

// factor counts in 1/256: 128 turns 0xFFFF into 15, 31, 15, which is 0x7BEF. The clamps keep a
// large or negative factor from spilling one component into the next. colour2d must hold a 565
// value here.
void ColorScale_Glide(int factor)
{
    uint32_t p = G2dTextState.colour2d & 0xFFFF;
    int64_t r = ((int64_t)(p >> 11) * factor) >> 8, g = ((int64_t)((p >> 5) & 63) * factor) >> 8,
            b = ((int64_t)(p & 31) * factor) >> 8;
    r = std::clamp<int64_t>(r, 0, 31);
    g = std::clamp<int64_t>(g, 0, 63);
    b = std::clamp<int64_t>(b, 0, 31);
    G2dTextState.colour2d = (uint32_t)(r << 11 | g << 5 | b);
}

// One pixel through the row table, only inside the table.
static void Plot(int x, int y)
{
    // rowCount is 0 while there is no buffer, so all pixels are dropped then.
    if (x < 0 || x >= g_g2dRowTable.width || y < 0 || y >= g_g2dRowTable.rowCount) return;
    uint8_t *row = G2dRowStart(y);
    if (!row) return;
    uint16_t v = (uint16_t)G2dTextState.colour2d;
    std::memcpy(row + 2 * (size_t)x, &v, 2);
}

static int Refused(void)
{
    DebugTrap();
    return 1;
}

// Refuses by y alone. An x outside the table is dropped in Plot and still returns 0, so 0 does not
// prove that a pixel was written.
int PixelPut_Glide(int x, int y)
{
    if (y < 0 || y > g_g2dClip.bottom) return Refused();
    Plot(x, y);
    return 0;
}

// Accepts rows below the clip bottom, down to the last row of the table.
int PixelPutNoMaxY_Glide(int x, int y)
{
    if (y < 0) return Refused();
    Plot(x, y);
    return 0;
}

int PixelPutWide_Glide(int x, int y)
{
    // At or past the right bound a single pixel is tried, a negative y is raised to row 0, and
    // nothing is refused.
    if (x >= g_g2dClip.right) {
        Plot(x, y > 0 ? y : 0);
        return 0;
    }
    if (y < 0 || y > g_g2dClip.bottom) return Refused();
    Plot(x, y);
    Plot(x + 1, y);
    return 0;
}

// Covers two columns and two rows, each row tested by itself: at y = -1 the upper row is refused
// and the lower one still lands in row 0. The result is 0 either way, and *y is left unchanged.
int PixelPutBig_Glide(int x, int *y)
{
    int yy = *y;
    if (yy < 0 || yy > g_g2dClip.bottom) {
        DebugTrap();
    } else {
        Plot(x, yy);
        Plot(x + 1, yy);
    }
    ++yy;
    if (yy < g_g2dClip.bottom) {
        if (yy < 0)
            DebugTrap();
        else
            Plot(x, yy), Plot(x + 1, yy);
    }
    return 0;
}

int PixelPutChecked_Glide(int x, int *y)
{
    if (g_displayMode.currentCode == SCREEN_KIND_SMALL) return PixelPut_Glide(x, *y);
    return PixelPutBig_Glide(x, y);
}

// Two pixels side by side on the small screen kind, otherwise 3 x 2: the 2 x 2 block plus a third
// column, left out at the right bound.
int PixelPutWideChecked_Glide(int x, int *y)
{
    if (g_displayMode.currentCode == SCREEN_KIND_SMALL) return PixelPutWide_Glide(x, *y);
    PixelPutBig_Glide(x, y);
    if (x + 2 < g_g2dClip.right) {
        PixelPut_Glide(x + 2, *y);
        PixelPut_Glide(x + 2, *y + 1);
    }
    return 0;
}

int PixelPutBigChecked_Glide(int x, int *y)
{
    if (g_displayMode.currentCode == SCREEN_KIND_SMALL) return PixelPutBig_Glide(x, y);
    PixelPutWideChecked_Glide(x, y);
    // The third row completes a 3 x 3 block. Without this test the puts below the clip bottom
    // would be refused with a trap.
    if (*y + 2 <= g_g2dClip.bottom) {
        PixelPutWide_Glide(x, *y + 2);
        PixelPut_Glide(x + 2, *y + 2);
    }
    return 0;
}

int PixelPutWindow_Glide(int *x, int *y)
{
    int mx = *x + G2dTextState.windowOriginX, my = *y + G2dTextState.windowOriginY;
    // The cut to 16 bits lets one unsigned comparison reject both sides: mx = -1 becomes 65535,
    // which lies above the right bound. Pixels outside return 1 without a trap.
    if ((uint32_t)(uint16_t)mx > (uint32_t)g_g2dClip.right) return 1;
    if (my < g_g2dClip.top || my >= g_g2dClip.bottom) return 1;
    Plot(mx, my > 0 ? my : 0);
    return 0;
}

// The frame-buffer reads check the pixel against the open window.
static bool Inside(int x, int y) { return x >= 0 && y >= 0 && x < g_glideDriver.width && y < g_glideDriver.height; }

int PixelGet_Glide(int x, int y)
{
    // Without a read pointer the result is 0, the same value as a black pixel.
    if (!g_lfbLock.readPtr || !Inside(x, y)) return 0;
    uint16_t v;
    std::memcpy(&v, g_lfbLock.readPtr + (size_t)y * g_lfbLock.pitch + 2 * (size_t)x, 2);
    return v;
}

int DepthGet_Glide(int x, int y) { return DepthRead_Glide(x, y); }
void DepthPut_Glide(int x, int y, int depth) { DepthWrite_Glide(x, y, depth); }

// --- 2D polygons and lines ----------------------------------------------------------------

static int ListCount(const RasterVertex *l)
{
    uint16_t n;
    // The count is a 16-bit word directly before the first vertex, so l must be the start of a
    // list that has one. The low byte is used, capped at the size of the callers' vertex arrays:
    // 0x0105 gives 5, 0x0020 gives 16.
    std::memcpy(&n, reinterpret_cast<const uint8_t *>(l) - 2, 2);
    return std::min<int>(n & 0xFF, 16);
}

int G2dPolyDraw_Glide(void) { return DrawPolygon_Glide(); }

int G2dPolyFlat_Glide(void)
{
    const uint8_t *e = PalTable[G2dTextState.colourIndex];
    uint32_t r = e[0] * 4u, g = e[1] * 4u, b = e[2] * 4u;
    g_polyDraw.constantColour = r | g << 8 | b << 16;
    GlideCombineCache &c = g_glideCombine;
    // The id must change together with the combine itself. Code that sets a combine without going
    // through the cache has to invalidate the id, as TintQuad does.
    if (c.combineId != 5) {
        c.combineId = 5;
        g_glideApi.grAlphaBlendFunction(GR_BLEND_ONE, GR_BLEND_ZERO, GR_BLEND_ONE, GR_BLEND_ZERO);
        g_glideApi.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                                  GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    }
    const RasterVertex *l = g_polyDraw.rasterList;
    if (l) {
        int n = ListCount(l);
        GrVertex v[16] = {};
        static const int idx[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        for (int i = 0; i < n; ++i) {
            v[i].x = (float)l[i].sx, v[i].y = (float)l[i].sy, v[i].ooz = 1.0f;
            // The combine takes the iterated colour, so a flat polygon carries the same colour in
            // each vertex.
            v[i].r = (float)r, v[i].g = (float)g, v[i].b = (float)b;
        }
        if (n >= 3) g_glideApi.grDrawPolygon(n, idx, v);
    }
    g_polyDraw.textureNumberPlusOne = 0;
    g_polyDraw.drawFlag = 0;
    return 1;
}

int G2dPolyShaded_Glide(void)
{
    GlideCombineCache &c = g_glideCombine;
    if (c.combineId != 4) {
        CombineReset_Glide();
        // Stored after the reset, so it replaces whatever id the reset leaves behind.
        c.combineId = 4;
    }
    const RasterVertex *l = g_polyDraw.rasterList;
    if (l) {
        int n = ListCount(l);
        GrVertex v[16] = {};
        static const int idx[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
        for (int i = 0; i < n; ++i) {
            // The palette index is the upper half of a 16.16 value: 0x00250000 selects entry 0x25.
            // Glide then blends the looked-up colours across the polygon, not the indices.
            const uint8_t *e = PalTable[((uint32_t)l[i].shade >> 16) & 0xFF];
            v[i].x = (float)l[i].sx, v[i].y = (float)l[i].sy, v[i].ooz = 1.0f;
            v[i].r = (float)(e[0] * 4), v[i].g = (float)(e[1] * 4), v[i].b = (float)(e[2] * 4);
        }
        if (n >= 3) g_glideApi.grDrawPolygon(n, idx, v);
    }
    g_polyDraw.textureNumberPlusOne = 0;
    g_polyDraw.drawFlag = 0;
    return 1;
}

static const float kWhite[3] = {1.0f, 1.0f, 1.0f};

void G2dLineDraw_Glide(int x, int y, int x2, int y2)
{
    RasterVertex *v = s_glideList.v;
    v[0].sx = (uint16_t)x, v[0].sy = (uint16_t)y;
    v[1].sx = (uint16_t)x2, v[1].sy = (uint16_t)y2;
    // Stays pointed at this file's own records after the call, so a faded line drawn later needs
    // its pointVertex set again.
    g_polyDraw.pointVertex = v;
    const float *c = g_polyDraw.flatColour ? g_polyDraw.flatColour : kWhite;
    const float rgb[3] = {c[0] * 255.0f, c[1] * 255.0f, c[2] * 255.0f};
    const float p1[2] = {(float)v[0].sx, (float)v[0].sy}, p2[2] = {(float)v[1].sx, (float)v[1].sy};
    DrawLine_Glide(p1, p2, rgb, 0.0f, 0.0f);
}

// The faded line body: two raster records, each end's depth from its own record.
static void FadedBody(const RasterVertex *p, uint32_t r, uint32_t g, uint32_t b)
{
    if (!p) return;
    GlideCombineCache &c = g_glideCombine;
    if (c.combineId != 6) {
        CombineReset_Glide();
        c.combineId = 6;
    }
    const RasterVertex *first = g_polyDraw.rasterList;
    // Opacity comes from the first record of the raster list, not from the line's own two records:
    // 0x400000 >> 15 gives 128. Without a list the line is opaque.
    float alpha = first ? (float)std::clamp(first->alpha >> 15, 0, 255) : 255.0f;
    // With both shifts 0 the depth is shifted right by 14; a mesh shift of 16 gives -2, a shift
    // left by 2.
    int shift = 14 - ScenePolyState.meshShift + ScenePolyState.sceneShift;
    GrVertex v[2] = {};
    for (int i = 0; i < 2; ++i) {
        v[i].x = (float)p[i].sx + 0.5f, v[i].y = (float)p[i].sy + 0.5f;
        v[i].r = (float)r, v[i].g = (float)g, v[i].b = (float)b, v[i].a = alpha;
        int32_t d = p[i].depth;
        // Shifting a 32-bit value by its full width or more is undefined, so large counts give
        // depth 0 instead.
        v[i].ooz = (float)(shift >= 0 ? (shift < 31 ? d >> shift : 0) : (-shift < 31 ? d << -shift : 0));
        // The added 2 keeps the divisor from being zero at z = 0, where oow is 1 / 960.
        v[i].oow = 1.0f / ((float)((p[i].z >> 7) + 2) * 480.0f);
    }
    g_glideApi.grDrawLine(&v[0], &v[1]);
}

static void FadeColour(uint32_t *r, uint32_t *g, uint32_t *b)
{
    *r = *g = *b = 0;
    if (ProjectileBlackLine) return;
    const uint8_t *e = PalTable[G2dTextState.colourIndex];
    *r = e[0] * 4u, *g = e[1] * 4u, *b = e[2] * 4u;
}

// Ignores its four coordinates: both ends come from the two records at pointVertex, which must be
// filled first. A null pointer draws nothing.
void G2dLineDrawFaded_Glide(int, int, int, int)
{
    uint32_t r, g, b;
    FadeColour(&r, &g, &b);
    FadedBody(g_polyDraw.pointVertex, r, g, b);
}

// Nothing calls it; drawn in the flat colour between the two records at the point vertex.
void G2dLineDrawFadedB_Glide(int, int, int, int)
{
    uint32_t r, g, b;
    FadeColour(&r, &g, &b);
    const float *c = g_polyDraw.flatColour ? g_polyDraw.flatColour : kWhite;
    FadedBody(g_polyDraw.pointVertex, (uint32_t)(c[0] * 255.0f), (uint32_t)(c[1] * 255.0f), (uint32_t)(c[2] * 255.0f));
}

// --- tints, light, sky samples, depth probe -----------------------------------------------

// A quad over the clip rectangle in render mode 4's constant colour. Its alpha travels in the
// constant colour, so the alpha combine is set to the constant here instead of being left to
// whatever the last draw chose.
static void TintQuad(uint32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    if (alpha == 0) return;
    const G2dClipRect &c = g_g2dClip;
    const int corners[4][2] = {{c.left, c.bottom}, {c.left, c.top}, {c.right, c.top}, {c.right, c.bottom}};
    // Colour components start at bit 6 and alpha at bit 8: red 0x3FC0 and alpha 0xFF00 both give
    // 255. Red ends up in the top byte and alpha in the lowest.
    uint32_t colour = (uint32_t)((red >> 6) & 0xFF) << 24 | (uint32_t)((green >> 6) & 0xFF) << 16 |
                      (uint32_t)((blue >> 6) & 0xFF) << 8 | ((alpha >> 8) & 0xFF);
    g_polyDraw.constantColour = colour;
    g_glideApi.grAlphaBlendFunction(GR_BLEND_SRC_ALPHA, GR_BLEND_ONE_MINUS_SRC_ALPHA, GR_BLEND_ONE, GR_BLEND_ZERO);
    g_glideApi.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    g_glideApi.grAlphaCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_CONSTANT,
                              GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    g_glideApi.grConstantColorValue(colour);
    GrVertex v[4] = {};
    static const int idx[4] = {0, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        v[i].x = (float)corners[i][0], v[i].y = (float)corners[i][1];
        v[i].ooz = 1.0f, v[i].oow = 1.0f;
    }
    g_glideApi.grDrawPolygon(4, idx, v);
    // The next polygon sets its own combine again.
    g_glideCombine.combineId = -1;
    g_glideCombine.lastRenderMode = -1;
}

// Opaque black over the clip rectangle, so a smaller clip leaves the rest of the screen as it is.
void ScreenFillBlack_Glide(void) { TintQuad(0xFF00, 0, 0, 0); }
void TintOverlayHud_Glide(void) { TintQuad(OverlayTint.alpha, OverlayTint.red, OverlayTint.green, OverlayTint.blue); }
void TintOverlayScene_Glide(void) { TintQuad(SceneTint.alpha, SceneTint.red, SceneTint.green, SceneTint.blue); }

void LightColorUpdate_Glide(void)
{
    if (g_gfxHooks.AmbientFromTimeOfDay) g_gfxHooks.AmbientFromTimeOfDay();
    // Level 0 gives 160 * 0xC000 >> 16 = 120 and so 0.46875 in each channel; level 0x4000 gives
    // 130, about 0.508.
    uint32_t c = (160u * ((SceneLightLevel >> 2) + 0xC000)) >> 16;
    for (float &v : SpriteLightColour) v = (float)c / 256.0f;
}

// y is the disc fill's row word (four steps a row).
void DepthSpanCount_Glide(int x, int y, int length)
{
    ColorSetPixel_Glide();
    int row = y / 4;
    if (row < g_g2dClip.top || row >= g_g2dClip.bottom) return;
    if (ModelScaleWord != MODEL_SCALE_COUNT_SAMPLES) return;
    // Adds to the running total without clearing it, so the caller zeroes visibleSampleCount
    // before a new count. A depth reading of 0 counts as a sample.
    for (int i = 0; i < length; ++i)
        if (DepthGet_Glide(x + i, row) == 0) ++visibleSampleCount;
}

// Reads the depth at a pixel, draws the working vertex as a point with the given bias, reads again
// and compares. The working vertex must be filled beforehand. Each read has its own lock, released
// before the draw. Afterwards the bias is 0 and the colour mask on, whatever they were before.
int DepthProbe_Glide(int x, int y, int, int bias)
{
    ColorMaskOff_Glide();
    LfbLockDepthRead_Glide();
    int d1 = DepthGet_Glide(x, y);
    LfbUnlockDepthRead_Glide();
    DepthBias_Glide(bias);
    PointDrawNoDepthWrite_Glide(GlideWorkingVertex());
    DepthBias_Glide(0);
    LfbLockDepthRead_Glide();
    int d2 = DepthGet_Glide(x, y);
    LfbUnlockDepthRead_Glide();
    LfbLockDepthWrite_Glide();
    // Writes the first reading back, so the draw leaves no change in the depth at this pixel.
    DepthPut_Glide(x, y, d1);
    LfbUnlockDepthWrite_Glide();
    ColorMaskOn_Glide();
    // Equal readings give 1. Compared as unsigned, a negative reading ranks above the positive
    // ones.
    return (uint32_t)d2 <= (uint32_t)d1 ? 1 : 0;
}
