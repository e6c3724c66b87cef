// Glide 2 stand-in library (libglide2x.so): one board with texture unit 0, whose 4 MB of
// texture memory is a byte array, two colour buffers and a 16-bit depth buffer drawn by the
// software rasteriser, and the swap through the presenter. Owns the Glide state, the texture
// memory and the rasteriser textures made from it.
#include "shim/glide2/glide2.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "shim/raster/presenter.h"
#include "shim/raster/raster.h"

// Every entry point is exported under its decorated name. The linker reads an at sign in a
// symbol name as a version, so the objects carry a dollar sign there and the build rewrites it
// in the finished library's dynamic symbol table (glide2_elfnames.cpp).
#define GLIDE_DECLARE(name, bytes, ret, args) extern "C" ret name args __asm__("_" #name "$" #bytes);
// State calls mostly just record their arguments in the one global state, and each draw call turns
// that state into rasteriser settings before converting its vertices, so setters may come in any
// order between draws. Render buffer and clip calls go straight to the context instead. Texture
// downloads write raw bytes and mark overlapping cached textures stale; selecting a source builds
// or reuses the rasteriser texture for that address. Initialisation must precede opening the
// window, and draws, clears, swaps and buffer locks do nothing useful until it is open. A swap
// copies back to front and hands the front buffer to the presenter.
GLIDE_API_ENTRIES(GLIDE_DECLARE)
#undef GLIDE_DECLARE

namespace {

// The width and height size the one context every resolution is cut from, so a new resolution must
// fit in them. GLIDE_MAX_POLY sizes the vertex arrays on the stack of the polygon calls.
enum : int { GLIDE_MAX_WIDTH = 800, GLIDE_MAX_HEIGHT = 600, GLIDE_MAX_POLY = 64,
             GLIDE_MAX_TEXTURES = 4096 };

struct GlideCombine {
    GrCombineFunction_t function;
    GrCombineFactor_t factor;
    GrCombineLocal_t local;
    GrCombineOther_t other;
};

// A rasteriser texture made from the bytes at one start address of texture memory.
struct GlideTexture {
    // Owned by the map entry: destroyed by GlideTexturesDrop or when grTexSource replaces the
    // entry. s_glide.source may point at it without owning it.
    RasterTexture *tex;
    GrTextureFormat_t format;
    GrLOD_t lod;
    // Covers all levels of the record, not just the large one that is drawn, so a download to a
    // small level marks the entry dirty too.
    FxU32 bytes;
    bool dirty;  // a download touched its bytes since it was made
};

struct GlideState {
    bool initialised;
    bool winOpen;
    void *window;
    int width, height;
    RasterContext *ctx;
    RasterPalette *palette;
    std::unordered_map<FxU32, GlideTexture> textures;
    RasterTexture *source;  // the texture grTexSource selected, or null

    GlideCombine colour, alpha;
    // Packed with red in the top byte and alpha in the lowest, like the other colours here:
    // 0xFF000080 is red with alpha 128.
    GrColor_t constant;
    bool blend;
    GrFogMode_t fogMode;
    GrColor_t fogColour;
    bool chromaKey;
    GrColor_t chromaValue;
    GrDepthBufferMode_t depthMode;
    GrCmpFnc_t depthFunc;
    bool depthMask;
    int depthBias;
    GrCullMode_t cull;
    bool colourMask;
    bool bilinear;
    bool clamp;
    GrBuffer_t renderBuffer;
    float gamma;
    FxU16 lfbConstantDepth;
};

GlideState s_glide;
uint8_t s_texMem[GLIDE_TEXTURE_MEMORY_BYTES];

// Leaves the window, context, palette and texture map alone; grGlideInit deals with the last two
// itself.
void GlideStateDefaults()
{
    GlideState &g = s_glide;
    // A local combine of the iterated value passes the vertex colour through unchanged, so a
    // program that sets no combine still sees its own shading.
    g.colour = {GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                GR_COMBINE_OTHER_ITERATED};
    g.alpha = g.colour;
    g.constant = 0xFFFFFFFFu;
    g.blend = false;
    g.fogMode = GR_FOG_DISABLE;
    g.fogColour = 0;
    g.chromaKey = false;
    g.chromaValue = 0;
    g.depthMode = GR_DEPTHBUFFER_DISABLE;
    g.depthFunc = GR_CMP_LESS;
    g.depthMask = true;
    g.depthBias = 0;
    g.cull = GR_CULL_DISABLE;
    g.colourMask = true;
    g.bilinear = false;
    g.clamp = false;
    g.renderBuffer = GR_BUFFER_BACKBUFFER;
    g.gamma = 1.0f;
    g.lfbConstantDepth = 0;
    g.source = nullptr;
}

void GlideTexturesDrop()
{
    for (auto &entry : s_glide.textures)
        RasterTextureDestroy(entry.second.tex);
    s_glide.textures.clear();
    // The selected source points into the map just emptied, so it has to go with it or the next
    // draw would use a destroyed texture.
    s_glide.source = nullptr;
}

uint16_t ColourTo565(GrColor_t c)
{
    // Keeps the top 5, 6 and 5 bits: 0xFF804000 gives 31, 32 and 8, which pack to 0xFC08. Alpha is
    // dropped.
    uint32_t r = c >> 24, g = (c >> 16) & 0xFF, b = (c >> 8) & 0xFF;
    return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Level 0 is 256 texels a side, level 3 is 32 and level 8 is 1; a larger number means a smaller
// texture.
int TexSide(GrLOD_t lod) { return 256 >> lod; }
int TexelBytes(GrTextureFormat_t format) { return format < 8 ? 1 : 2; }
bool TexFormatKnown(GrTextureFormat_t f) { return f >= 0 && f <= GR_TEXFMT_AP_88 && f != 6 && f != 7; }

// Bytes of the levels largeLod .. smallLod of a square texture; 0 when the record is bad.
FxU32 TexInfoBytes(const GrTexInfo *info)
{
    // Checking the format and square shape first lets the sum below use one side length and one
    // texel size for all levels.
    if (!info || !TexFormatKnown(info->format) || info->aspectRatio != GR_ASPECT_1x1)
        return 0;
    if (info->largeLod < GR_LOD_256 || info->smallLod > GR_LOD_1 || info->largeLod > info->smallLod)
        return 0;
    // For a two-byte format with levels 64 and 32 this adds 64 x 64 x 2 = 8192 and 32 x 32 x 2 =
    // 2048, giving 10240.
    FxU32 bytes = 0;
    for (GrLOD_t lod = info->largeLod; lod <= info->smallLod; ++lod)
        bytes += (FxU32)(TexSide(lod) * TexSide(lod) * TexelBytes(info->format));
    return bytes;
}

bool TexFits(FxU32 start, FxU32 bytes)
{
    // Zero bytes marks a bad record, so callers may read the record's fields once this has passed.
    // Subtracting from the size, after the start is known to be within it, avoids the wrap that
    // start + bytes could have in 32 bits.
    return bytes > 0 && start <= GLIDE_TEXTURE_MEMORY_BYTES && bytes <= GLIDE_TEXTURE_MEMORY_BYTES - start;
}

// Scales a field of 2 to 4 bits to 0..255 with rounding, so its largest value becomes exactly 255.
// Three bits holding 5 give (5 x 255 + 3) / 7 = 182.
uint32_t Expand(uint32_t v, int bits) { return bits >= 8 ? v : (v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1); }

// Makes the rasteriser texture for the large level at `start`; null for a format it lacks.
RasterTexture *TexBuild(FxU32 start, GrTextureFormat_t format, GrLOD_t lod)
{
    int side = TexSide(lod);
    const uint8_t *src = s_texMem + start;
    // The count value stands for no direct match; such formats are widened to ARGB8888 further
    // down. The caller must already have checked that the texture lies inside s_texMem.
    RasterTexFormat direct = RASTER_TEX_FORMAT_COUNT;
    switch (format) {
    case GR_TEXFMT_ALPHA_8: direct = RASTER_TEX_A8; break;
    case GR_TEXFMT_INTENSITY_8: direct = RASTER_TEX_L8; break;
    case GR_TEXFMT_P_8: direct = RASTER_TEX_P8; break;
    case GR_TEXFMT_RGB_565: direct = RASTER_TEX_RGB565; break;
    case GR_TEXFMT_ARGB_1555: direct = RASTER_TEX_ARGB1555; break;
    case GR_TEXFMT_ARGB_4444: direct = RASTER_TEX_ARGB4444; break;
    default: break;
    }
    if (direct != RASTER_TEX_FORMAT_COUNT) {
        RasterTexture *tex = RasterTextureCreate(direct, side, side);
        if (!tex)
            return nullptr;
        // All paletted textures are given the same palette object, which grTexDownloadTable
        // refills without marking any texture dirty.
        if (direct == RASTER_TEX_P8)
            RasterTextureSetPalette(tex, s_glide.palette);
        if (TexelBytes(format) == 1) {
            RasterTextureUpload(tex, src, side);
        } else {
            int pitch = 0;
            uint16_t *dst = (uint16_t *)RasterTextureLock(tex, &pitch);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    // Texels are put together from single bytes, low byte first, so the start
                    // address need not be even. The pitch is in bytes and may differ from the
                    // packed row, hence the separate index for the destination.
                    const uint8_t *p = src + ((size_t)y * side + x) * 2;
                    dst[(size_t)y * (pitch / 2) + x] = (uint16_t)(p[0] | (p[1] << 8));
                }
            RasterTextureUnlock(tex);
        }
        return tex;
    }
    if (format != GR_TEXFMT_RGB_332 && format != GR_TEXFMT_ALPHA_INTENSITY_44 &&
        format != GR_TEXFMT_ARGB_8332 && format != GR_TEXFMT_ALPHA_INTENSITY_88)
        return nullptr;  // the YIQ and alpha-palette formats are not drawn
    RasterTexture *tex = RasterTextureCreate(RASTER_TEX_ARGB8888, side, side);
    if (!tex)
        return nullptr;
    int pitch = 0;
    uint32_t *dst = (uint32_t *)RasterTextureLock(tex, &pitch);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            size_t i = (size_t)y * side + x;
            uint32_t a = 255, r, g, b;
            uint32_t v = TexelBytes(format) == 1 ? src[i] : (uint32_t)(src[i * 2] | (src[i * 2 + 1] << 8));
            if (format == GR_TEXFMT_ALPHA_INTENSITY_44) {
                // Both halves widen from 4 bits: 0x8F becomes alpha 136 and intensity 255.
                a = Expand(v >> 4, 4);
                r = g = b = Expand(v & 0xF, 4);
            } else if (format == GR_TEXFMT_ALPHA_INTENSITY_88) {
                a = v >> 8;
                r = g = b = v & 0xFF;
            } else {
                if (format == GR_TEXFMT_ARGB_8332)
                    a = v >> 8;
                // The masks also strip the alpha byte of the 8332 form. The low byte 0xE3 holds 7,
                // 0 and 3, which become 255, 0 and 255; plain 332 keeps the alpha of 255 set
                // above.
                r = Expand((v >> 5) & 7, 3);
                g = Expand((v >> 2) & 7, 3);
                b = Expand(v & 3, 2);
            }
            dst[(size_t)y * (pitch / 4) + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    RasterTextureUnlock(tex);
    return tex;
}

// Per-vertex part of a combine: the product of the vertex value and the constant (each when
// the combine reads it), or zero; `texture` says whether the texel is a factor too.
struct CombinePlan {
    // More than one flag may be set, and zero overrides the others: both RasterCombineOf and
    // PlanValue test it first.
    bool zero, iterated, constant, texture;
};

// Reduces a combine to the product of its terms. Scaling the texture by an iterated local sets
// texture and iterated, which RasterCombineOf turns into a modulate; a factor other than zero or
// the local ones counts as one.
CombinePlan CombinePlanOf(const GlideCombine &c)
{
    CombinePlan p = {false, false, false, false};
    auto local = [&p, &c] {
        (c.local == GR_COMBINE_LOCAL_CONSTANT ? p.constant : p.iterated) = true;
    };
    switch (c.function) {
    case GR_COMBINE_FUNCTION_ZERO:
        p.zero = true;
        break;
    case GR_COMBINE_FUNCTION_SCALE_OTHER:
        if (c.other == GR_COMBINE_OTHER_TEXTURE)
            p.texture = true;
        else if (c.other == GR_COMBINE_OTHER_CONSTANT)
            p.constant = true;
        else
            p.iterated = true;
        if (c.factor == GR_COMBINE_FACTOR_ZERO)
            p.zero = true;
        else if (c.factor == GR_COMBINE_FACTOR_LOCAL || c.factor == GR_COMBINE_FACTOR_LOCAL_ALPHA)
            local();
        break;
    default:  // local, local alpha
        local();
        break;
    }
    return p;
}

RasterCombine RasterCombineOf(const CombinePlan &p, bool haveTexture)
{
    // A zero plan also lands on diffuse, because PlanValue has then made the vertex value 0 and
    // the texel must not be read.
    if (p.zero || !p.texture || !haveTexture)
        return RASTER_COMBINE_DIFFUSE;
    return p.iterated || p.constant ? RASTER_COMBINE_MODULATE : RASTER_COMBINE_TEXTURE;
}

float PlanValue(const CombinePlan &p, float iterated, float constant)
{
    if (p.zero)
        return 0.0f;
    // 255 is the neutral value of the product. Iterated 128 with constant 64 gives 128 x 64 / 255,
    // about 32; a plan with the texture alone gives 255.
    float v = p.iterated ? iterated : 255.0f;
    if (p.constant)
        v = v * constant / 255.0f;
    return v;
}

struct DrawPlan {
    CombinePlan colour, alpha;
    float cr, cg, cb, ca;  // the constant colour
    bool fog;
};

// Sends the whole state on each draw, so the setters never have to touch the context. Needs a
// context, which DrawReady guarantees, and must run before VertexConvert, which reads the plan
// filled here.
void DrawStateApply(DrawPlan *plan)
{
    GlideState &g = s_glide;
    RasterContext *ctx = g.ctx;
    plan->colour = CombinePlanOf(g.colour);
    plan->alpha = CombinePlanOf(g.alpha);
    plan->cr = (float)(g.constant >> 24);
    plan->cg = (float)((g.constant >> 16) & 0xFF);
    plan->cb = (float)((g.constant >> 8) & 0xFF);
    plan->ca = (float)(g.constant & 0xFF);
    plan->fog = g.fogMode == GR_FOG_WITH_ITERATED_ALPHA;

    bool textured = g.source && (plan->colour.texture || plan->alpha.texture);
    // Without a texture source the texel term reads the vertex instead.
    for (CombinePlan *p : {&plan->colour, &plan->alpha})
        if (p->texture && !textured) {
            // The plan itself is changed, before the combines are set from it, so that
            // VertexConvert agrees with them. Left as it was, a texture-only plan would give 255
            // for each vertex and draw white.
            p->texture = false;
            p->iterated = true;
        }
    RasterSetTexture(ctx, textured ? g.source : nullptr);
    RasterSetColourCombine(ctx, RasterCombineOf(plan->colour, textured));
    RasterSetAlphaCombine(ctx, RasterCombineOf(plan->alpha, textured));
    RasterSetFilter(ctx, g.bilinear ? RASTER_FILTER_BILINEAR : RASTER_FILTER_POINT);
    RasterSetAddress(ctx, g.clamp ? RASTER_ADDRESS_CLAMP : RASTER_ADDRESS_WRAP);
    // The vertices carry s and t already divided by w, and 256 units span the texture whatever its
    // level, so a coordinate of 128 lands at 0.5, the middle.
    RasterSetTexCoords(ctx, RASTER_TC_PER_W, 1.0f / 256.0f);
    RasterSetBlend(ctx, g.blend ? RASTER_BLEND_SRCALPHA : RASTER_BLEND_OFF);
    RasterSetFog(ctx, plan->fog);
    // The shift drops the alpha byte: 0x11223344 becomes 0x112233. The chroma value below is
    // treated the same way.
    RasterSetFogColour(ctx, g.fogColour >> 8);
    RasterSetChromaKey(ctx, g.chromaKey && textured, g.chromaValue >> 8);
    RasterSetColourWrite(ctx, g.colourMask);
    RasterSetCull(ctx, g.cull == GR_CULL_POSITIVE ? RASTER_CULL_CW
                       : g.cull == GR_CULL_NEGATIVE ? RASTER_CULL_CCW : RASTER_CULL_NONE);
    RasterSetShade(ctx, RASTER_SHADE_GOURAUD);
    RasterSetDepthBuffer(ctx, RASTER_DEPTHBUF_U16);
    bool depth = g.depthMode == GR_DEPTHBUFFER_ZBUFFER || g.depthMode == GR_DEPTHBUFFER_WBUFFER;
    RasterSetDepthTest(ctx, depth);
    RasterSetDepthSource(ctx, g.depthMode == GR_DEPTHBUFFER_WBUFFER ? RASTER_DEPTH_W : RASTER_DEPTH_Z);
    // The cast relies on both enumerations numbering their compare functions alike; the mask holds
    // the value to 0..7.
    RasterSetDepthFunc(ctx, (RasterCompare)(g.depthFunc & 7));
    RasterSetDepthWrite(ctx, g.depthMask);
    RasterSetDepthBias(ctx, (float)g.depthBias);
}

// The board takes screen coordinates in the snapped form: the program adds 1.5 x 2^19 so that
// the float keeps four fraction bits. A value of 2^19 or more carries that bias; a smaller one
// is a plain pixel coordinate (the 2D layer's), so both land on the same pixel.
float ScreenCoordinate(float c)
{
    // The bias sits in the middle of the range 2^19 to 2^20, so negative coordinates stay above
    // the limit as well: 786532.25 gives 100.25, 786422 gives -10, and a plain 100.25 is returned
    // as it is.
    const float kSnapLimit = 524288.0f, kSnapBias = 786432.0f;
    return c >= kSnapLimit ? c - kSnapBias : c;
}

void VertexConvert(const DrawPlan &plan, const GrVertex &in, RastVertex *out)
{
    out->x = ScreenCoordinate(in.x);
    out->y = ScreenCoordinate(in.y);
    // Held to the range of the 16-bit depth buffer.
    out->z = std::min(std::max(in.ooz, 0.0f), 65535.0f);
    out->oow = in.oow;
    out->u = in.tmuvtx[0].sow;
    out->v = in.tmuvtx[0].tow;
    out->r = PlanValue(plan.colour, in.r, plan.cr);
    out->g = PlanValue(plan.colour, in.g, plan.cg);
    out->b = PlanValue(plan.colour, in.b, plan.cb);
    out->a = PlanValue(plan.alpha, in.a, plan.ca);
    // Fog reads the vertex's own alpha, not the combined one in out->a, so a constant alpha
    // combine leaves it unaffected. Alpha 255 gives 1.
    out->fog = plan.fog ? std::min(std::max(in.a / 255.0f, 0.0f), 1.0f) : 0.0f;
}

// Both tests matter: closing the window keeps the context, so the context alone does not mean that
// drawing is allowed.
bool DrawReady() { return s_glide.winOpen && s_glide.ctx; }

// Must match PresenterShowFrame exactly, since the pointer from dlsym is cast to it unchecked.
typedef void (*PresentFn)(HWND, const uint16_t *, int, int, int);

// The program's own presenter when it offers one (so both 3D stand-ins show through one
// renderer on the window), else the copy linked into this library. The presenter has C++
// linkage: the name is its mangled form (zr4sim exports exactly this one, see CMakeLists.txt).
const char *const kHostPresenter = "_Z18PresenterShowFrameP11Win32WindowPKtiii";

PresentFn PresentEntry()
{
    // Looked up on the first call and kept for the life of the process, so grBufferSwap and
    // grGlideShutdown agree on which presenter is in use.
    static PresentFn fn = [] {
        PresentFn host = (PresentFn)dlsym(RTLD_DEFAULT, kHostPresenter);
        return host ? host : &PresenterShowFrame;
    }();
    return fn;
}

}  // namespace

extern "C" {

void grGlideInit(void)
{
    GlideTexturesDrop();
    GlideStateDefaults();
    std::memset(s_texMem, 0, sizeof s_texMem);
    // Created only when absent, so a repeated grGlideInit keeps the same palette instead of losing
    // the old one.
    if (!s_glide.palette)
        s_glide.palette = RasterPaletteCreate();
    s_glide.initialised = true;
}

void grGlideShutdown(void)
{
    GlideState &g = s_glide;
    grSstWinClose();
    GlideTexturesDrop();
    // Comes after the textures are gone, because the paletted ones were given this palette.
    RasterPaletteDestroy(g.palette);
    g.palette = nullptr;
    RasterDestroy(g.ctx);
    g.ctx = nullptr;
    g.initialised = false;
    // Only the copy linked into this library is shut down here; a presenter found in the program
    // stays the program's own.
    if (PresentEntry() == &PresenterShowFrame)
        PresenterShutdown();
}

void grGlideGetVersion(char version[80])
{
    if (version)
        std::snprintf(version, 80, "Glide Version 2.4 (ZR4 stand-in)");
}

FxBool grSstWinOpen(void *hWnd, GrScreenResolution_t resolution, GrScreenRefresh_t, GrColorFormat_t format,
                    GrOriginLocation_t origin, int nColBuffers, int nAuxBuffers)
{
    GlideState &g = s_glide;
    // A second open is refused until grSstWinClose. One or two colour buffers are accepted, though
    // the context is the same for both.
    if (!g.initialised || g.winOpen || format != GR_COLORFORMAT_RGBA || origin != GR_ORIGIN_UPPER_LEFT ||
        nColBuffers < 1 || nColBuffers > 2 || nAuxBuffers > 1)
        return FXFALSE;
    int width, height;
    if (resolution == GR_RESOLUTION_640x480) {
        width = 640;
        height = 480;
    } else if (resolution == GR_RESOLUTION_800x600) {
        width = 800;
        height = 600;
    } else {
        return FXFALSE;
    }
    // One context for the library's life: the buffers keep their addresses across reopens.
    if (!g.ctx)
        g.ctx = RasterCreate(GLIDE_MAX_WIDTH, GLIDE_MAX_HEIGHT);
    // A failed resize leaves the window closed but keeps the context, so a later open can try
    // again with it.
    if (!g.ctx || !RasterResize(g.ctx, width, height))
        return FXFALSE;
    // The context outlives the window and may still be set to the front buffer from an earlier
    // session, so the choice is reset along with its record.
    RasterSetDrawBuffer(g.ctx, RASTER_BUFFER_BACK);
    g.renderBuffer = GR_BUFFER_BACKBUFFER;
    g.width = width;
    g.height = height;
    g.window = hWnd;
    g.winOpen = true;
    return FXTRUE;
}

// Just stops drawing and swapping; the context, textures and recorded state wait for the next open
// or for grGlideShutdown.
void grSstWinClose(void) { s_glide.winOpen = false; }

FxBool grSstQueryHardware(GrHwConfiguration *config)
{
    if (!config)
        return FXFALSE;
    std::memset(config, 0, sizeof *config);
    config->num_sst = 1;
    config->SSTs[0].fbRam = 4;
    config->SSTs[0].fbiRev = 2;
    config->SSTs[0].nTexelfx = 1;
    config->SSTs[0].tmuConfig[0].tmuRev = 1;
    // The size is reported in megabytes: 4194304 >> 20 is 4.
    config->SSTs[0].tmuConfig[0].tmuRam = (FxI32)(GLIDE_TEXTURE_MEMORY_BYTES >> 20);
    return FXTRUE;
}

FxBool grSstQueryBoards(GrHwConfiguration *config)
{
    if (!config)
        return FXFALSE;
    // Fills in the count alone and leaves the rest of the caller's record as it was.
    config->num_sst = 1;
    return FXTRUE;
}

void grSstOrigin(GrOriginLocation_t) {}
void grSstSelect(int) {}

void grBufferClear(GrColor_t color, GrAlpha_t, FxU16 depth)
{
    GlideState &g = s_glide;
    if (!DrawReady())
        return;
    // The clear obeys the write masks: with colour writes off just the depth is cleared, and with
    // both off nothing is.
    unsigned flags = (g.colourMask ? (unsigned)RASTER_CLEAR_COLOUR : 0u) | (g.depthMask ? (unsigned)RASTER_CLEAR_DEPTH : 0u);
    // A clear may come before the first draw, when DrawStateApply has not yet chosen the 16-bit
    // depth buffer.
    RasterSetDepthBuffer(g.ctx, RASTER_DEPTHBUF_U16);
    if (flags)
        RasterClear(g.ctx, flags, ColourTo565(color), (float)depth);
}

void grBufferSwap(int)
{
    GlideState &g = s_glide;
    if (!DrawReady())
        return;
    // A copy rather than an exchange, so the back buffer keeps its picture and pointers handed out
    // by grLfbLock go on naming the same buffers.
    RasterCopyBackToFront(g.ctx);
    int pitch = 0;
    const uint16_t *front = RasterColourBuffer(g.ctx, RASTER_BUFFER_FRONT, &pitch);
    PresentEntry()((HWND)g.window, front, g.width, g.height, pitch);
}

void grRenderBuffer(GrBuffer_t buffer)
{
    GlideState &g = s_glide;
    if (buffer != GR_BUFFER_FRONTBUFFER && buffer != GR_BUFFER_BACKBUFFER)
        return;
    // Takes effect at once if there is a context, but grSstWinOpen goes back to the back buffer,
    // so a choice made before opening does not last.
    g.renderBuffer = buffer;
    if (g.ctx)
        RasterSetDrawBuffer(g.ctx, buffer == GR_BUFFER_FRONTBUFFER ? RASTER_BUFFER_FRONT : RASTER_BUFFER_BACK);
}

FxBool grLfbLock(GrLock_t type, GrBuffer_t buffer, GrLfbWriteMode_t writeMode, GrOriginLocation_t origin,
                 FxBool, GrLfbInfo_t *info)
{
    GlideState &g = s_glide;
    if (!DrawReady() || !info || origin != GR_ORIGIN_UPPER_LEFT)
        return FXFALSE;
    int pitch = 0;
    void *ptr;
    if (buffer == GR_BUFFER_FRONTBUFFER)
        ptr = RasterColourBuffer(g.ctx, RASTER_BUFFER_FRONT, &pitch);
    else if (buffer == GR_BUFFER_BACKBUFFER)
        ptr = RasterColourBuffer(g.ctx, RASTER_BUFFER_BACK, &pitch);
    else if (buffer == GR_BUFFER_AUXBUFFER)
        ptr = RasterDepth16Buffer(g.ctx, &pitch);
    else
        return FXFALSE;
    bool write = (type & 1) == GR_LFB_WRITE_ONLY;
    // The caller gets the rasteriser's own memory, not a copy, which is why grLfbUnlock has
    // nothing to write back.
    info->lfbPtr = ptr;
    info->strideInBytes = (FxU32)pitch;
    // A read lock, or a write lock that accepts any mode, is told the buffer's own layout: depth
    // for the auxiliary buffer, 565 for the colour ones. A named write mode is handed back as
    // given.
    info->writeMode = write && writeMode != GR_LFBWRITEMODE_ANY ? writeMode
                      : buffer == GR_BUFFER_AUXBUFFER ? GR_LFBWRITEMODE_ZA16 : GR_LFBWRITEMODE_565;
    info->origin = origin;
    return FXTRUE;
}

FxBool grLfbUnlock(GrLock_t, GrBuffer_t buffer)
{
    return buffer >= GR_BUFFER_FRONTBUFFER && buffer <= GR_BUFFER_AUXBUFFER ? FXTRUE : FXFALSE;
}

void grLfbConstantDepth(FxU16 depth) { s_glide.lfbConstantDepth = depth; }

void grClipWindow(FxU32 minx, FxU32 miny, FxU32 maxx, FxU32 maxy)
{
    // Limited while still unsigned, because a huge value such as 0xFFFFFFFF would turn negative as
    // an int; 4096 lies beyond the largest screen. Before the first open there is no context to
    // hold the clip and the call is dropped.
    if (s_glide.ctx)
        RasterSetClip(s_glide.ctx, (int)std::min<FxU32>(minx, 4096), (int)std::min<FxU32>(miny, 4096),
                      (int)std::min<FxU32>(maxx, 4096), (int)std::min<FxU32>(maxy, 4096));
}

void grFogColorValue(GrColor_t fogcolor) { s_glide.fogColour = fogcolor; }
void grFogMode(GrFogMode_t mode) { s_glide.fogMode = mode; }
void grFogTable(const GrFog_t[]) {}
void grGammaCorrectionValue(float value) { s_glide.gamma = value; }

FxU32 grTexMinAddress(GrChipID_t) { return 0; }
// The end of texture memory: a texture fits when it ends at or below this address.
FxU32 grTexMaxAddress(GrChipID_t) { return GLIDE_TEXTURE_MEMORY_BYTES; }

void grTexDownloadMipMap(GrChipID_t tmu, FxU32 startAddress, FxU32, GrTexInfo *info)
{
    FxU32 bytes = TexInfoBytes(info);
    // The order of the tests matters: a null or bad record gives 0 bytes and fails TexFits before
    // info->data is read.
    if (tmu != GR_TMU0 || !TexFits(startAddress, bytes) || !info->data)
        return;
    std::memcpy(s_texMem + startAddress, info->data, bytes);
    for (auto &entry : s_glide.textures) {
        FxU32 start = entry.first;
        // Both ranges exclude their end, so neighbours do not count as overlapping: a texture at 0
        // of 8192 bytes stays valid after a download at 8192. A dirty texture is rebuilt at the
        // next grTexSource for its address, not here.
        if (start < startAddress + bytes && startAddress < start + entry.second.bytes)
            entry.second.dirty = true;
    }
}

void grTexSource(GrChipID_t tmu, FxU32 startAddress, FxU32, GrTexInfo *info)
{
    GlideState &g = s_glide;
    if (tmu != GR_TMU0)
        return;
    // Cleared first, so a selection that fails below leaves no texture and draws fall back to the
    // vertex values.
    g.source = nullptr;
    FxU32 bytes = TexInfoBytes(info);
    if (!TexFits(startAddress, bytes))
        return;
    auto it = g.textures.find(startAddress);
    if (it != g.textures.end()) {
        GlideTexture &t = it->second;
        // The small level is not compared, since TexBuild reads just the large one.
        if (!t.dirty && t.format == info->format && t.lod == info->largeLod) {
            g.source = t.tex;
            return;
        }
        RasterTextureDestroy(t.tex);
        g.textures.erase(it);
    }
    // A full cache is emptied as a whole; textures still in use are built again from s_texMem when
    // next selected.
    if (g.textures.size() >= GLIDE_MAX_TEXTURES)
        GlideTexturesDrop();
    RasterTexture *tex = TexBuild(startAddress, info->format, info->largeLod);
    if (!tex)
        return;
    // Stored after the build has succeeded, so a failure leaves no entry and the next selection
    // tries again.
    g.textures[startAddress] = {tex, info->format, info->largeLod, bytes, false};
    g.source = tex;
}

void grTexDownloadTable(GrChipID_t tmu, GrTexTable_t type, void *data)
{
    if (tmu != GR_TMU0 || type != GR_TEXTABLE_PALETTE || !data || !s_glide.palette)
        return;
    uint32_t argb[256];
    std::memcpy(argb, data, sizeof argb);
    // The top byte of each entry is replaced by full alpha: 0x00123456 becomes 0xFF123456. The
    // caller's table must hold 256 entries of four bytes.
    for (uint32_t &e : argb)
        e = 0xFF000000u | (e & 0xFFFFFFu);
    RasterPaletteSet(s_glide.palette, argb);
}

void grTexClampMode(GrChipID_t tmu, GrTextureClampMode_t s, GrTextureClampMode_t)
{
    // The s mode decides for both directions, as the rasteriser is given a single address mode.
    if (tmu == GR_TMU0)
        s_glide.clamp = s == GR_TEXTURECLAMP_CLAMP;
}

void grTexFilterMode(GrChipID_t tmu, GrTextureFilterMode_t, GrTextureFilterMode_t magFilter)
{
    // The magnification filter alone sets the one filter used for all sizes.
    if (tmu == GR_TMU0)
        s_glide.bilinear = magFilter == GR_TEXTUREFILTER_BILINEAR;
}

// One texture unit whose output is its texel: every combine of the unit is a decal.
void grTexCombine(GrChipID_t, GrCombineFunction_t, GrCombineFactor_t, GrCombineFunction_t, GrCombineFactor_t,
                  FxBool, FxBool) {}
void grTexCombineFunction(GrChipID_t, GrTextureCombineFnc_t) {}

void grChromakeyMode(GrChromakeyMode_t mode) { s_glide.chromaKey = mode == GR_CHROMAKEY_ENABLE; }
void grChromakeyValue(GrColor_t value) { s_glide.chromaValue = value; }

void grColorCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool)
{
    s_glide.colour = {function, factor, local, other};
}

void grAlphaCombine(GrCombineFunction_t function, GrCombineFactor_t factor, GrCombineLocal_t local,
                    GrCombineOther_t other, FxBool)
{
    s_glide.alpha = {function, factor, local, other};
}

void grColorMask(FxBool rgb, FxBool) { s_glide.colourMask = rgb != FXFALSE; }

void grAlphaBlendFunction(GrAlphaBlendFnc_t rgbSf, GrAlphaBlendFnc_t rgbDf, GrAlphaBlendFnc_t, GrAlphaBlendFnc_t)
{
    // The usual source-alpha pair is the one blend drawn; any other pair turns blending off.
    s_glide.blend = rgbSf == GR_BLEND_SRC_ALPHA && rgbDf == GR_BLEND_ONE_MINUS_SRC_ALPHA;
}

void grConstantColorValue(GrColor_t value) { s_glide.constant = value; }

void grConstantColorValue4(float a, float r, float g, float b)
{
    // Clamped before rounding so that each result fits its byte. The arguments come alpha first
    // but pack red first: alpha 255, red 127.5 and no green or blue give 0x800000FF.
    auto byte = [](float v) { return (uint32_t)std::lround(std::min(std::max(v, 0.0f), 255.0f)); };
    s_glide.constant = (byte(r) << 24) | (byte(g) << 16) | (byte(b) << 8) | byte(a);
}

void grDepthBiasLevel(FxI16 level) { s_glide.depthBias = level; }
void grDepthBufferFunction(GrCmpFnc_t function) { s_glide.depthFunc = function; }
void grDepthBufferMode(GrDepthBufferMode_t mode) { s_glide.depthMode = mode; }
void grDepthMask(FxBool enable) { s_glide.depthMask = enable != FXFALSE; }
void grCullMode(GrCullMode_t mode) { s_glide.cull = mode; }

void grDrawPoint(const GrVertex *p)
{
    if (!DrawReady() || !p)
        return;
    DrawPlan plan;
    DrawStateApply(&plan);
    RastVertex v;
    VertexConvert(plan, *p, &v);
    RasterDrawPoint(s_glide.ctx, &v);
}

void grDrawLine(const GrVertex *a, const GrVertex *b)
{
    if (!DrawReady() || !a || !b)
        return;
    DrawPlan plan;
    DrawStateApply(&plan);
    RastVertex v[2];
    VertexConvert(plan, *a, &v[0]);
    VertexConvert(plan, *b, &v[1]);
    RasterDrawLine(s_glide.ctx, &v[0], &v[1]);
}

void grDrawTriangle(const GrVertex *a, const GrVertex *b, const GrVertex *c)
{
    if (!DrawReady() || !a || !b || !c)
        return;
    DrawPlan plan;
    DrawStateApply(&plan);
    RastVertex v[3];
    VertexConvert(plan, *a, &v[0]);
    VertexConvert(plan, *b, &v[1]);
    VertexConvert(plan, *c, &v[2]);
    RasterDrawTriangle(s_glide.ctx, &v[0], &v[1], &v[2]);
}

// Convex polygons as fans; longer lists than the library takes draw nothing.
void grDrawPolygon(int nVerts, const int ilist[], const GrVertex vlist[])
{
    if (!DrawReady() || nVerts < 3 || nVerts > GLIDE_MAX_POLY || !ilist || !vlist)
        return;
    DrawPlan plan;
    DrawStateApply(&plan);
    RastVertex v[GLIDE_MAX_POLY];
    for (int i = 0; i < nVerts; ++i) {
        // A negative index drops the whole polygon, as nothing has been drawn yet. The length of
        // vlist is not passed in, so the caller must keep the indices within it.
        if (ilist[i] < 0)
            return;
        VertexConvert(plan, vlist[ilist[i]], &v[i]);
    }
    RasterDrawFan(s_glide.ctx, v, nVerts);
}

void grDrawPolygonVertexList(int nVerts, const GrVertex vlist[])
{
    if (!DrawReady() || nVerts < 3 || nVerts > GLIDE_MAX_POLY || !vlist)
        return;
    DrawPlan plan;
    DrawStateApply(&plan);
    RastVertex v[GLIDE_MAX_POLY];
    // The vertices are taken in list order, as grDrawPolygon would with the indices 0 to nVerts -
    // 1.
    for (int i = 0; i < nVerts; ++i)
        VertexConvert(plan, vlist[i], &v[i]);
    RasterDrawFan(s_glide.ctx, v, nVerts);
}

}  // extern "C"
