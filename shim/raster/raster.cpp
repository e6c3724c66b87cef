// Rasteriser context: the buffers, the render state, clears, and the set-up of triangles,
// fans, lines and points into spans (raster_span.cpp). Edges are walked exactly on vertices
// snapped to 1/16 pixel, so the top-left rule holds without gaps or double pixels; vertices
// far outside the screen are first clipped to a guard band in screen space.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "shim/raster/raster_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static const int kMaxSize = 4096;     // largest buffer side accepted
static const float kGuard = 8192.0f;  // vertices this far outside the buffer are clipped first
static const int kRowBatch = 64;      // rows handed to a span routine at once

// Live contexts, so that a destroyed texture is dropped from every context's state.
// Textures may be created and destroyed on the loader thread, hence the lock.
static std::vector<RasterContext *> s_contexts;
static std::mutex s_contextsLock;

void RasterForgetTexture(RasterTexture *tex)
{
    std::lock_guard<std::mutex> hold(s_contextsLock);
    for (RasterContext *c : s_contexts) {
        RasterTexture *expected = tex;
        c->state.texture.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
    }
}

// ---------------------------------------------------------------------------------------------
// Context and state

// Every change of state goes through here, so that the next draw sets up anew.
static inline RasterContext *Touch(RasterContext *ctx)
{
    ctx->stateVersion++;
    return ctx;
}

RasterContext *RasterCreate(int maxWidth, int maxHeight)
{
    if (maxWidth < 1 || maxHeight < 1 || maxWidth > kMaxSize || maxHeight > kMaxSize)
        return nullptr;
    RasterContext *ctx = new (std::nothrow) RasterContext();
    if (!ctx)
        return nullptr;
    ctx->maxWidth = maxWidth;
    ctx->maxHeight = maxHeight;
    ctx->pitch = (maxWidth + 15) & ~15;
    // Padded by 16 elements: the AVX2 spans read and write back 8 pixels at a time, past the
    // end of the last row's span at most 7 (the values they read, unchanged).
    size_t count = (size_t)ctx->pitch * maxHeight + 16;
    ctx->colour[0] = new (std::nothrow) uint16_t[count]();
    ctx->colour[1] = new (std::nothrow) uint16_t[count]();
    ctx->depth16 = new (std::nothrow) uint16_t[count]();
    ctx->depthFloat = new (std::nothrow) float[count]();
    if (!ctx->colour[0] || !ctx->colour[1] || !ctx->depth16 || !ctx->depthFloat) {
        RasterDestroy(ctx);
        return nullptr;
    }
    ctx->drawBuffer = RASTER_BUFFER_BACK;
    RasterState &s = ctx->state;
    s.depthBuffer = RASTER_DEPTHBUF_FLOAT;
    s.depthTest = false;
    s.depthSource = RASTER_DEPTH_Z;
    s.depthFunc = RASTER_CMP_LESS;
    s.depthWrite = true;
    s.depthBias = 0.0f;
    s.wScale = 1.0f;
    s.colourWrite = true;
    s.cull = RASTER_CULL_NONE;
    s.shade = RASTER_SHADE_GOURAUD;
    s.blend = RASTER_BLEND_OFF;
    s.texture.store(nullptr, std::memory_order_relaxed);
    s.filter = RASTER_FILTER_POINT;
    s.address = RASTER_ADDRESS_WRAP;
    s.colourCombine = RASTER_COMBINE_MODULATE;
    s.alphaCombine = RASTER_COMBINE_MODULATE;
    s.fog = false;
    s.fogColour = 0;
    s.chromaKey = false;
    s.chromaColour = 0;
    s.texCoordForm = RASTER_TC_PLAIN;
    s.texCoordScale = 1.0f;
    {
        std::lock_guard<std::mutex> hold(s_contextsLock);
        s_contexts.push_back(ctx);
    }
    RasterResize(ctx, maxWidth, maxHeight);
    return ctx;
}

void RasterDestroy(RasterContext *ctx)
{
    if (!ctx)
        return;
    {
        std::lock_guard<std::mutex> hold(s_contextsLock);
        for (size_t i = 0; i < s_contexts.size(); ++i)
            if (s_contexts[i] == ctx) {
                s_contexts.erase(s_contexts.begin() + (long)i);
                break;
            }
    }
    delete[] ctx->colour[0];
    delete[] ctx->colour[1];
    delete[] ctx->depth16;
    delete[] ctx->depthFloat;
    delete ctx;
}

bool RasterResize(RasterContext *ctx, int width, int height)
{
    if (!ctx || width < 1 || height < 1 || width > ctx->maxWidth || height > ctx->maxHeight)
        return false;
    ctx->width = width;
    ctx->height = height;
    RasterHizResize(ctx);
    RasterSetClip(ctx, 0, 0, width, height);
    return true;
}

int RasterWidth(const RasterContext *ctx) { return ctx ? ctx->width : 0; }
int RasterHeight(const RasterContext *ctx) { return ctx ? ctx->height : 0; }

uint16_t *RasterColourBuffer(RasterContext *ctx, RasterBufferId which, int *pitchBytes)
{
    if (!ctx)
        return nullptr;
    if (pitchBytes)
        *pitchBytes = ctx->pitch * 2;
    return ctx->colour[which == RASTER_BUFFER_FRONT ? 1 : 0];
}

uint16_t *RasterDepth16Buffer(RasterContext *ctx, int *pitchBytes)
{
    if (!ctx)
        return nullptr;
    if (pitchBytes)
        *pitchBytes = ctx->pitch * 2;
    RasterHizExpose(ctx, 1);
    return ctx->depth16;
}

float *RasterDepthFloatBuffer(RasterContext *ctx, int *pitchBytes)
{
    if (!ctx)
        return nullptr;
    if (pitchBytes)
        *pitchBytes = ctx->pitch * 4;
    RasterHizExpose(ctx, 0);
    return ctx->depthFloat;
}

void RasterSetDrawBuffer(RasterContext *ctx, RasterBufferId which)
{
    if (ctx)
        Touch(ctx)->drawBuffer =
            which == RASTER_BUFFER_FRONT ? RASTER_BUFFER_FRONT : RASTER_BUFFER_BACK;
}

void RasterCopyBackToFront(RasterContext *ctx)
{
    if (!ctx)
        return;
    for (int y = 0; y < ctx->height; ++y)
        memcpy(ctx->colour[1] + (size_t)y * ctx->pitch, ctx->colour[0] + (size_t)y * ctx->pitch,
               (size_t)ctx->width * 2);
}

void RasterClear(RasterContext *ctx, unsigned flags, uint16_t colour565, float depth)
{
    if (!ctx)
        return;
    const RasterState &s = ctx->state;
    int w = s.clipX1 - s.clipX0;
    if (w <= 0)
        return;
    uint16_t d16 = 0;
    if (depth >= 65535.0f)
        d16 = 0xFFFF;
    else if (depth > 0.0f)
        d16 = (uint16_t)lrintf(depth);
    for (int y = s.clipY0; y < s.clipY1; ++y) {
        size_t at = (size_t)y * ctx->pitch + s.clipX0;
        if (flags & RASTER_CLEAR_COLOUR) {
            uint16_t *p = ctx->colour[ctx->drawBuffer] + at;
            for (int x = 0; x < w; ++x)
                p[x] = colour565;
        }
        if (flags & RASTER_CLEAR_DEPTH) {
            if (s.depthBuffer == RASTER_DEPTHBUF_U16) {
                uint16_t *p = ctx->depth16 + at;
                for (int x = 0; x < w; ++x)
                    p[x] = d16;
            } else {
                float *p = ctx->depthFloat + at;
                for (int x = 0; x < w; ++x)
                    p[x] = depth;
            }
        }
    }
    if (flags & RASTER_CLEAR_DEPTH) {
        const bool u16 = s.depthBuffer == RASTER_DEPTHBUF_U16;
        RasterHizCleared(ctx, u16 ? 1 : 0, s.clipX0, s.clipY0, s.clipX1, s.clipY1,
                         u16 ? (float)d16 : depth);
    }
}

void RasterSetClip(RasterContext *ctx, int x0, int y0, int x1, int y1)
{
    if (!ctx)
        return;
    auto clampTo = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    RasterState &s = Touch(ctx)->state;
    s.clipX0 = clampTo(x0, ctx->width);
    s.clipX1 = clampTo(x1, ctx->width);
    s.clipY0 = clampTo(y0, ctx->height);
    s.clipY1 = clampTo(y1, ctx->height);
    if (s.clipX1 < s.clipX0)
        s.clipX1 = s.clipX0;
    if (s.clipY1 < s.clipY0)
        s.clipY1 = s.clipY0;
}

void RasterSetDepthBuffer(RasterContext *ctx, RasterDepthBufferKind kind)
{
    if (ctx)
        Touch(ctx)->state.depthBuffer =
            kind == RASTER_DEPTHBUF_U16 ? RASTER_DEPTHBUF_U16 : RASTER_DEPTHBUF_FLOAT;
}
void RasterSetDepthTest(RasterContext *ctx, bool on)
{
    if (ctx)
        Touch(ctx)->state.depthTest = on;
}
void RasterSetDepthSource(RasterContext *ctx, RasterDepthSource source)
{
    if (ctx)
        Touch(ctx)->state.depthSource = source == RASTER_DEPTH_W ? RASTER_DEPTH_W : RASTER_DEPTH_Z;
}
void RasterSetDepthFunc(RasterContext *ctx, RasterCompare func)
{
    if (ctx && func >= RASTER_CMP_NEVER && func <= RASTER_CMP_ALWAYS)
        Touch(ctx)->state.depthFunc = func;
}
void RasterSetDepthWrite(RasterContext *ctx, bool on)
{
    if (ctx)
        Touch(ctx)->state.depthWrite = on;
}
void RasterSetDepthBias(RasterContext *ctx, float bias)
{
    if (ctx && std::isfinite(bias))
        Touch(ctx)->state.depthBias = bias;
}
void RasterSetWScale(RasterContext *ctx, float scale)
{
    if (ctx && std::isfinite(scale))
        Touch(ctx)->state.wScale = scale;
}
void RasterSetColourWrite(RasterContext *ctx, bool on)
{
    if (ctx)
        Touch(ctx)->state.colourWrite = on;
}
void RasterSetCull(RasterContext *ctx, RasterCull cull)
{
    if (ctx && cull >= RASTER_CULL_NONE && cull <= RASTER_CULL_CCW)
        Touch(ctx)->state.cull = cull;
}
void RasterSetShade(RasterContext *ctx, RasterShade shade)
{
    if (ctx)
        Touch(ctx)->state.shade =
            shade == RASTER_SHADE_FLAT ? RASTER_SHADE_FLAT : RASTER_SHADE_GOURAUD;
}
void RasterSetBlend(RasterContext *ctx, RasterBlend blend)
{
    if (ctx)
        Touch(ctx)->state.blend =
            blend == RASTER_BLEND_SRCALPHA ? RASTER_BLEND_SRCALPHA : RASTER_BLEND_OFF;
}
void RasterSetTexture(RasterContext *ctx, RasterTexture *tex)
{
    if (ctx)
        Touch(ctx)->state.texture.store(tex, std::memory_order_relaxed);
}
void RasterSetFilter(RasterContext *ctx, RasterFilter filter)
{
    if (ctx)
        Touch(ctx)->state.filter =
            filter == RASTER_FILTER_BILINEAR ? RASTER_FILTER_BILINEAR : RASTER_FILTER_POINT;
}
void RasterSetAddress(RasterContext *ctx, RasterAddress address)
{
    if (ctx)
        Touch(ctx)->state.address =
            address == RASTER_ADDRESS_CLAMP ? RASTER_ADDRESS_CLAMP : RASTER_ADDRESS_WRAP;
}
static RasterCombine CombineChecked(RasterCombine c)
{
    return (c == RASTER_COMBINE_TEXTURE || c == RASTER_COMBINE_MODULATE) ? c
                                                                         : RASTER_COMBINE_DIFFUSE;
}
void RasterSetColourCombine(RasterContext *ctx, RasterCombine combine)
{
    if (ctx)
        Touch(ctx)->state.colourCombine = CombineChecked(combine);
}
void RasterSetAlphaCombine(RasterContext *ctx, RasterCombine combine)
{
    if (ctx)
        Touch(ctx)->state.alphaCombine = CombineChecked(combine);
}
void RasterSetFog(RasterContext *ctx, bool on)
{
    if (ctx)
        Touch(ctx)->state.fog = on;
}
void RasterSetFogColour(RasterContext *ctx, uint32_t rgb)
{
    if (ctx)
        Touch(ctx)->state.fogColour = rgb & 0xFFFFFFu;
}
void RasterSetChromaKey(RasterContext *ctx, bool on, uint32_t rgb)
{
    if (ctx) {
        Touch(ctx)->state.chromaKey = on;
        ctx->state.chromaColour = rgb & 0xFFFFFFu;
    }
}
void RasterSetTexCoords(RasterContext *ctx, RasterTexCoordForm form, float scale)
{
    if (!ctx)
        return;
    Touch(ctx)->state.texCoordForm = form == RASTER_TC_PER_W ? RASTER_TC_PER_W : RASTER_TC_PLAIN;
    if (std::isfinite(scale))
        ctx->state.texCoordScale = scale;
}

// ---------------------------------------------------------------------------------------------
// Set-up shared by every primitive


// False when the state draws nothing at all.
static bool SetupBuild(RasterContext *ctx, DrawSetup *d)
{
    const RasterState &s = ctx->state;
    d->tex = nullptr;
    if (s.clipX0 >= s.clipX1 || s.clipY0 >= s.clipY1)
        return false;
    bool depth = s.depthTest;
    if (depth && s.depthFunc == RASTER_CMP_NEVER)
        return false;
    if (!s.colourWrite && !(depth && s.depthWrite))
        return false;
    RasterSpanJob &j = d->job;
    memset(&j, 0, sizeof(j));
    j.colour = ctx->colour[ctx->drawBuffer];
    j.pitch = ctx->pitch;
    j.depthFunc = s.depthFunc;
    j.depthWrite = depth && s.depthWrite;
    j.colourWrite = s.colourWrite;
    j.depthBias = s.depthBias;
    j.wScale = s.wScale;
    int depthKind = 0;
    if (depth) {
        if (s.depthSource == RASTER_DEPTH_W)
            depthKind = 3;
        else
            depthKind = s.depthBuffer == RASTER_DEPTHBUF_U16 ? 1 : 2;
        if (s.depthBuffer == RASTER_DEPTHBUF_U16)
            j.depth16 = ctx->depth16;
        else
            j.depthFloat = ctx->depthFloat;
        j.wDepthFloat = s.depthBuffer == RASTER_DEPTHBUF_FLOAT;
    }
    RasterTexture *tex = s.texture.load(std::memory_order_relaxed);
    bool texUsed =
        tex && (s.colourCombine != RASTER_COMBINE_DIFFUSE || s.chromaKey ||
                (s.blend == RASTER_BLEND_SRCALPHA && s.alphaCombine != RASTER_COMBINE_DIFFUSE));
    int texKind = 0;
    if (texUsed) {
        d->tex = tex;
        texKind = s.filter == RASTER_FILTER_BILINEAR ? 2 : 1;
        j.texels = tex->texels.data();
        j.texQuads = texKind == 2 ? RasterTextureQuads(tex) : nullptr;
        j.texWidthLog2 = tex->widthLog2;
        j.texWidthMask = (uint32_t)tex->width - 1;
        j.texHeightMask = (uint32_t)tex->height - 1;
        j.texWidth = (float)tex->width;
        j.texHeight = (float)tex->height;
        j.texInvWidth = 1.0f / j.texWidth;
        j.texInvHeight = 1.0f / j.texHeight;
        j.texClamp = s.address == RASTER_ADDRESS_CLAMP;
        j.chromaKey = s.chromaKey;
        j.chromaColour = s.chromaColour;
        d->texScaleU = s.texCoordScale * (float)tex->width;
        d->texScaleV = s.texCoordScale * (float)tex->height;
    } else {
        d->texScaleU = d->texScaleV = 0.0f;
    }
    j.colourCombine = s.colourCombine;
    j.alphaCombine = s.alphaCombine;
    j.fogR = (int)((s.fogColour >> 16) & 0xFF);
    j.fogG = (int)((s.fogColour >> 8) & 0xFF);
    j.fogB = (int)(s.fogColour & 0xFF);
    bool blend = s.blend == RASTER_BLEND_SRCALPHA && s.colourWrite;
    d->span = RasterSpanSelect(depthKind, texKind, blend, s.fog, s.depthFunc, j);
    d->spanRowConst =
        RasterSpanSelectRowConst(depthKind, texKind, blend, s.fog, s.depthFunc, j);
    d->spanFogRow = RasterSpanSelectFogRow(depthKind, texKind, blend, s.fog, s.depthFunc, j);
    d->spanNoFog = d->spanNoFogRowConst = nullptr;
    if (s.fog && texKind == 0) {
        d->spanNoFog = RasterSpanSelect(depthKind, 0, blend, false, s.depthFunc, j);
        d->spanNoFogRowConst = RasterSpanSelectRowConst(depthKind, 0, blend, false, s.depthFunc, j);
    }
    d->textured = texKind != 0;
    d->flat = s.shade == RASTER_SHADE_FLAT;
    d->needZ = depthKind == 1 || depthKind == 2;
    d->needOow = texKind != 0 || depthKind == 3;
    d->wDepth = depthKind == 3;
    d->needFog = s.fog;
    d->perW = s.texCoordForm == RASTER_TC_PER_W;
    d->clipX0 = s.clipX0;
    d->clipY0 = s.clipY0;
    d->clipX1 = s.clipX1;
    d->clipY1 = s.clipY1;
    d->cull = s.cull;
    // Writes compared LESS, LEQUAL or EQUAL only lower the depths; LESS and LEQUAL on a Z
    // depth are what primitives are dropped for (the W depth is not a plane on the screen).
    d->hiz = depth ? &ctx->hiz[s.depthBuffer == RASTER_DEPTHBUF_U16 ? 1 : 0] : nullptr;
    const bool lowers = s.depthFunc == RASTER_CMP_LESS || s.depthFunc == RASTER_CMP_LEQUAL ||
                        s.depthFunc == RASTER_CMP_EQUAL;
    d->hizCull = (depthKind == 1 || depthKind == 2) &&
                 (s.depthFunc == RASTER_CMP_LESS || s.depthFunc == RASTER_CMP_LEQUAL);
    d->hizMark = !j.depthWrite ? 0 : (lowers ? RASTER_HIZ_LOOSE : RASTER_HIZ_UNKNOWN);
    return true;
}

// The set-up for a draw with the current state, null when it draws nothing. Rebuilt only
// when the state, the texture in it or the span routines changed since the last draw; the
// texture's texels are brought up to date every time (a lock or a palette change shows).
static DrawSetup *SetupDraw(RasterContext *ctx)
{
    RasterTexture *tex = ctx->state.texture.load(std::memory_order_relaxed);
    int mode = RasterSpanMode();
    if (!ctx->setupKnown || ctx->setupVersion != ctx->stateVersion ||
        ctx->setupTexture != tex || ctx->setupSpanMode != mode) {
        ctx->setupDrawable = SetupBuild(ctx, &ctx->setup);
        ctx->setupKnown = true;
        ctx->setupVersion = ctx->stateVersion;
        ctx->setupTexture = tex;
        ctx->setupSpanMode = mode;
    }
    if (!ctx->setupDrawable)
        return nullptr;
    if (ctx->setup.tex)
        RasterTextureRefresh(ctx->setup.tex);
    return &ctx->setup;
}

// ---------------------------------------------------------------------------------------------
// Four floats at a time: SSE where the compiler targets it (always on x86-64), plain loops
// elsewhere. Vertices and the job's planes are read and written as runs of floats through
// memcpy of their bytes, which compiles to unaligned moves.

static_assert(sizeof(RastVertex) == 11 * sizeof(float), "RastVertex is eleven floats");
static_assert(sizeof(RasterIVert) == 11 * sizeof(float), "RasterIVert is eleven floats");
static_assert(offsetof(RasterIVert, z) == 2 * sizeof(float) &&
                  offsetof(RasterIVert, r) == 6 * sizeof(float) &&
                  offsetof(RasterIVert, g) == 7 * sizeof(float) &&
                  offsetof(RasterIVert, fog) == 10 * sizeof(float),
              "RasterIVert: x y z oow sow tow r g b a fog");
static_assert(sizeof(RasterPlane) == 3 * sizeof(float), "RasterPlane is three floats");
static_assert(offsetof(RasterSpanJob, tow) == offsetof(RasterSpanJob, z) + 3 * sizeof(RasterPlane) &&
                  offsetof(RasterSpanJob, r) == offsetof(RasterSpanJob, z) + 4 * sizeof(RasterPlane) &&
                  offsetof(RasterSpanJob, a) == offsetof(RasterSpanJob, z) + 7 * sizeof(RasterPlane) &&
                  offsetof(RasterSpanJob, fog) == offsetof(RasterSpanJob, z) + 8 * sizeof(RasterPlane),
              "RasterSpanJob: the planes z oow sow tow r g b a fog follow each other");

// Float k of a record of floats (a vertex), and the bytes of a job's plane.
static inline const void *FloatAt(const void *rec, int k) { return (const char *)rec + 4 * k; }
static inline void *FloatAt(void *rec, int k) { return (char *)rec + 4 * k; }
#define RASTER_JOB_PLANE(j, field) ((char *)&(j) + offsetof(RasterSpanJob, field))

#if defined(__SSE2__)
typedef __m128 F4;
static inline F4 F4Load(const void *p)
{
    F4 r;
    memcpy(&r, p, sizeof(r));
    return r;
}
static inline void F4Store(void *p, F4 v) { memcpy(p, &v, sizeof(v)); }
static inline F4 F4Set1(float v) { return _mm_set1_ps(v); }
static inline F4 F4Set(float a, float b, float c, float d) { return _mm_setr_ps(a, b, c, d); }
static inline F4 F4Add(F4 a, F4 b) { return _mm_add_ps(a, b); }
static inline F4 F4Sub(F4 a, F4 b) { return _mm_sub_ps(a, b); }
static inline F4 F4Mul(F4 a, F4 b) { return _mm_mul_ps(a, b); }
static inline F4 F4Max(F4 a, F4 b) { return _mm_max_ps(a, b); }
static inline F4 F4Min(F4 a, F4 b) { return _mm_min_ps(a, b); }
static inline F4 F4Abs(F4 a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
// Bit i set where lane i of a <= lane i of b (clear for a NaN).
static inline int F4LeBits(F4 a, F4 b) { return _mm_movemask_ps(_mm_cmple_ps(a, b)); }
// Bit i set where lane i is not 0 (also for a NaN).
static inline int F4NonZeroBits(F4 a) { return _mm_movemask_ps(_mm_cmpneq_ps(a, _mm_setzero_ps())); }
// Lanes 0 and 1 of a, lanes 2 and 3 of b.
static inline F4 F4Lo2Hi2(F4 a, F4 b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 1, 0)); }
static inline float F4Lane3(F4 a) { return _mm_cvtss_f32(_mm_shuffle_ps(a, a, 0xFF)); }
// Four planes (lane i: base, dx, dy of attribute i) stored as four RasterPlanes at p.
static inline void F4StorePlanes(void *p, F4 base, F4 dx, F4 dy)
{
    const F4 lo = _mm_unpacklo_ps(base, dx);  // b0 x0 b1 x1
    const F4 hi = _mm_unpackhi_ps(base, dx);  // b2 x2 b3 x3
    const F4 u = _mm_shuffle_ps(dy, lo, _MM_SHUFFLE(2, 2, 0, 0));  // y0 y0 b1 b1
    const F4 w = _mm_shuffle_ps(lo, dy, _MM_SHUFFLE(1, 1, 3, 3));  // x1 x1 y1 y1
    const F4 s = _mm_shuffle_ps(dy, hi, _MM_SHUFFLE(2, 2, 2, 2));  // y2 y2 b3 b3
    const F4 t = _mm_shuffle_ps(hi, dy, _MM_SHUFFLE(3, 3, 3, 3));  // x3 x3 y3 y3
    F4Store(p, _mm_shuffle_ps(lo, u, _MM_SHUFFLE(2, 0, 1, 0)));                   // b0 x0 y0 b1
    F4Store((char *)p + 16, _mm_shuffle_ps(w, hi, _MM_SHUFFLE(1, 0, 2, 0)));      // x1 y1 b2 x2
    F4Store((char *)p + 32, _mm_shuffle_ps(s, t, _MM_SHUFFLE(2, 0, 2, 0)));       // y2 b3 x3 y3
}
// Four coordinates inside the guard band to the nearest 1/16 pixel, halves up: floor (v x 16
// + 0.5) (a truncation that went up, for a negative value, is taken one down).
static inline void F4Snap16(F4 v, int *out)
{
    const __m128 t = _mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(16.0f)), _mm_set1_ps(0.5f));
    const __m128i i = _mm_cvttps_epi32(t);
    const __m128i up = _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), t));
    _mm_storeu_si128((__m128i *)out, _mm_add_epi32(i, up));
}
#else
struct F4 {
    float v[4];
};
static inline F4 F4Load(const void *p)
{
    F4 r;
    memcpy(r.v, p, sizeof(r.v));
    return r;
}
static inline void F4Store(void *p, F4 v) { memcpy(p, v.v, sizeof(v.v)); }
static inline F4 F4Set1(float v) { return F4{{v, v, v, v}}; }
static inline F4 F4Set(float a, float b, float c, float d) { return F4{{a, b, c, d}}; }
#define RASTER_F4_OP(name, expr)                                                                   \
    static inline F4 name(F4 a, F4 b)                                                              \
    {                                                                                              \
        F4 r;                                                                                      \
        for (int i = 0; i < 4; ++i) {                                                              \
            float x = a.v[i], y = b.v[i];                                                          \
            r.v[i] = (expr);                                                                       \
        }                                                                                          \
        return r;                                                                                  \
    }
RASTER_F4_OP(F4Add, x + y)
RASTER_F4_OP(F4Sub, x - y)
RASTER_F4_OP(F4Mul, x *y)
RASTER_F4_OP(F4Max, x > y ? x : y)
RASTER_F4_OP(F4Min, x < y ? x : y)
#undef RASTER_F4_OP
static inline F4 F4Abs(F4 a)
{
    for (float &x : a.v)
        x = fabsf(x);
    return a;
}
static inline int F4LeBits(F4 a, F4 b)
{
    int bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= (a.v[i] <= b.v[i]) << i;
    return bits;
}
static inline int F4NonZeroBits(F4 a)
{
    int bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= (a.v[i] != 0.0f) << i;
    return bits;
}
static inline F4 F4Lo2Hi2(F4 a, F4 b) { return F4{{a.v[0], a.v[1], b.v[2], b.v[3]}}; }
static inline float F4Lane3(F4 a) { return a.v[3]; }
static inline void F4StorePlanes(void *p, F4 base, F4 dx, F4 dy)
{
    float out[12];
    for (int i = 0; i < 4; ++i) {
        out[3 * i] = base.v[i];
        out[3 * i + 1] = dx.v[i];
        out[3 * i + 2] = dy.v[i];
    }
    memcpy(p, out, sizeof(out));
}
static inline void F4Snap16(F4 v, int *out)
{
    for (int i = 0; i < 4; ++i) {
        float t = v.v[i] * 16.0f + 0.5f;
        int k = (int)t;
        out[i] = (float)k > t ? k - 1 : k;
    }
}
#endif

static inline void PrefetchLine(const void *p)
{
#if defined(__SSE2__)
    _mm_prefetch((const char *)p, _MM_HINT_T0);
#elif defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// ---------------------------------------------------------------------------------------------
// Vertices and the guard band

static bool ToIVert(const DrawSetup &d, const RastVertex &v, RasterIVert *o)
{
    const F4 p = F4Load(FloatAt(&v, 0));  // x y z oow
    const F4 q = F4Load(FloatAt(&v, 4));  // u v r g
    const F4 w = F4Load(FloatAt(&v, 7));  // g b a fog
    // x - x is 0 for every finite x and NaN for an infinity or a NaN, so one sum tests all.
    if (F4NonZeroBits(F4Add(F4Add(F4Sub(p, p), F4Sub(q, q)), F4Sub(w, w))) != 0)
        return false;
    const float m = d.perW ? 1.0f : v.oow;
    // Texture coordinates to texels (per w); colours, alpha and fog bounded, so that their
    // planes stay in range (fog to 0..256).
    const F4 tc = F4Mul(F4Mul(q, F4Set(d.texScaleU, d.texScaleV, 1.0f, 1.0f)), F4Set(m, m, 1, 1));
    const F4 rg = F4Min(F4Max(q, F4Set1(0.0f)), F4Set1(255.0f));
    const F4 baf = F4Mul(F4Min(F4Max(w, F4Set1(0.0f)), F4Set(255.0f, 255.0f, 255.0f, 1.0f)),
                         F4Set(1.0f, 1.0f, 1.0f, 256.0f));
    F4Store(FloatAt(o, 0), p);
    F4Store(FloatAt(o, 4), F4Lo2Hi2(tc, rg));  // sow tow r g
    F4Store(FloatAt(o, 7), baf);               // g b a fog
    return true;
}

static bool InGuard(const RasterContext *ctx, const RasterIVert &v)
{
    return v.x >= -kGuard && v.x <= (float)ctx->maxWidth + kGuard && v.y >= -kGuard &&
           v.y <= (float)ctx->maxHeight + kGuard;
}

static RasterIVert Lerp(const RasterIVert &a, const RasterIVert &b, float t)
{
    RasterIVert o;
    const float *pa = &a.x, *pb = &b.x;
    float *po = &o.x;
    for (int i = 0; i < 11; ++i)
        po[i] = pa[i] + (pb[i] - pa[i]) * t;
    return o;
}

// Sutherland-Hodgman against one side of the guard band: keep where sign x (coordinate -
// limit) <= 0. Screen-space attributes are linear on the screen, so the cut is exact.
static int ClipSide(const RasterIVert *in, int n, RasterIVert *out, int axis, float limit,
                    float sign)
{
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const RasterIVert &a = in[i], &b = in[(i + 1) % n];
        float da = sign * ((axis ? a.y : a.x) - limit), db = sign * ((axis ? b.y : b.x) - limit);
        if (da <= 0)
            out[m++] = a;
        if ((da <= 0) != (db <= 0)) {
            RasterIVert c = Lerp(a, b, da / (da - db));
            if (axis)
                c.y = limit;
            else
                c.x = limit;
            out[m++] = c;
        }
    }
    return m;
}

static int ClipToGuard(const RasterContext *ctx, RasterIVert *poly, int n)
{
    RasterIVert tmp[16];
    n = ClipSide(poly, n, tmp, 0, -kGuard, -1.0f);
    n = ClipSide(tmp, n, poly, 0, (float)ctx->maxWidth + kGuard, 1.0f);
    n = ClipSide(poly, n, tmp, 1, -kGuard, -1.0f);
    n = ClipSide(tmp, n, poly, 1, (float)ctx->maxHeight + kGuard, 1.0f);
    return n;
}

// ---------------------------------------------------------------------------------------------
// Edges and rows
//
// Positions are snapped to 1/16 pixel; inside the guard band a coordinate is below 2^18 in
// those units and a difference below 2^19, which the sizes below rely on.

// The first row (or column) whose pixel centre lies on or past y (1/16 pixel):
// ceil ((y - 8) / 16), with the shift rounding down.
static inline int RowOf(int y) { return (y + 7) >> 4; }

// The first pixel column whose centre is on or right of an edge, walked row by row in fixed
// point: x in pixels with 40 fraction bits. The exact x of a row is n / den with den = 16 dy
// < 2^23 (a difference of snapped positions is below 2^19); the start is exact (a ceiling and
// a remainder), the fractions of the start and the step are rounded so that the walked value
// never lies above the exact one, each less than 3 units of 2^-40 below it. Over the at most
// 4,096 rows an edge is walked between starts it stays less than 3 + 3 x 4,096 units below,
// under the 2^40 / den >= 2^17 units by which an x that is not a whole column lies past the
// column before it: so the column (the ceiling) is exact on every row, as a walk with an
// exact remainder would give it, with one addition per row. x stays below 2^20 pixels (past
// an edge's end by a row at most), so the fixed point fits 64 bits.
struct EdgeWalk {
    int64_t at, step;  // x, raised by one unit short of a column so that the column is at >> 40

    int32_t Col() const { return (int32_t)(at >> 40); }
    void Step() { at += step; }

    // The edge from (x0, y0) down to (x1, y1), y1 > y0, at pixel row row.
    void Start(int x0, int y0, int x1, int y1, int row)
    {
        const int64_t F = (int64_t)1 << 40;
        const int32_t dx = x1 - x0, dy = y1 - y0;
        const int32_t den = 16 * dy;
        const int64_t n = (int64_t)(16 * row + 8 - y0) * dx + (int64_t)(x0 - 8) * dy;
        // ceil (n / den) and floor (dx / dy) from one reciprocal: the truncated products are
        // at most one off (the quotients are below 2^20 and their error below 2^-30, while a
        // quotient that is not whole lies at least 1 / den from one), and the remainders put
        // them right without a branch.
        const double inv = 1.0 / (double)den;
        int64_t c = (int64_t)((double)n * inv);
        int64_t r = c * den - n;
        int64_t k = r >> 63;  // -1: one short
        c -= k;
        r += den & k;
        k = ((int64_t)den - 1 - r) >> 63;  // -1: one over
        c += k;
        r -= den & k;
        int32_t s = (int32_t)((double)(16 * dx) * inv);
        int32_t sr = 16 * dx - s * den;
        int32_t m = sr >> 31;  // -1: one over (a negative quotient truncated up)
        s += m;
        sr += den & m;
        m = (den - 1 - sr) >> 31;  // -1: one short
        s -= m;
        sr -= den & m;
        // x = c - r / den and the step s + sr / den; the fractions r F / den and sr F / den
        // (below 2^40) come within 2^-12 units from the double product, so + 2 after
        // truncation is above the exact one and - 1 below it.
        const double fracScale = (double)F * inv;
        const int64_t fr = (int64_t)((double)r * fracScale) + 2;
        const int64_t fs = (int64_t)((double)sr * fracScale) - 1;
        at = c * F - fr + (F - 1);
        step = (int64_t)s * F + fs;
    }
};

// The rows of a convex outline between its left and its right chain of vertices (indices
// into X and Y, each chain listed top to bottom; they share their first and last vertex).
// A row is drawn over the pixels whose centres lie on or right of the left chain and left of
// the right one: the top-left rule, exactly, on the snapped positions.
struct ChainRows {
    const int *X, *Y;
    const int *left, *right;
    int li, ri;  // the edge of each chain in use: chain[i] -> chain[i + 1]
    EdgeWalk le, re;

    // Chains through the points (x, y) by index, walked from row r0 (above the last vertex)
    // on; the first rows' cache lines are fetched.
    void Start(const int *x, const int *y, const int *leftChain, const int *rightChain,
               const DrawSetup &d, int r0, int r1)
    {
        X = x;
        Y = y;
        left = leftChain;
        right = rightChain;
        Begin(r0);
        PrefetchFirst(d, r0, r1);
    }

    // The edges that cover row, which lies above the chains' last vertex.
    void Begin(int row)
    {
        li = 0;
        while (RowOf(Y[left[li + 1]]) <= row)
            ++li;
        le.Start(X[left[li]], Y[left[li]], X[left[li + 1]], Y[left[li + 1]], row);
        ri = 0;
        while (RowOf(Y[right[ri + 1]]) <= row)
            ++ri;
        re.Start(X[right[ri]], Y[right[ri]], X[right[ri + 1]], Y[right[ri + 1]], row);
    }

    // Fetches the cache lines where the first two rows start: the spans fetch two rows ahead,
    // so these are the ones they would wait for.
    void PrefetchFirst(const DrawSetup &d, int row, int r1) const
    {
        const RasterSpanJob &j = d.job;
        const int col = le.Col();
        int x = col < d.clipX0 ? d.clipX0 : (col >= d.clipX1 ? d.clipX1 - 1 : col);
        size_t at = (size_t)row * j.pitch + x;
        const int rows = r1 - row > 1 ? 2 : 1;
        for (int i = 0; i < rows; ++i, at += j.pitch) {
            PrefetchLine(j.colour + at);
            if (j.depthFloat)
                PrefetchLine(j.depthFloat + at);
            else if (j.depth16)
                PrefetchLine(j.depth16 + at);
        }
    }

    // k rows from row on into out, both edges walked in one loop (in locals, which stay in
    // registers); the span routine skips empty rows.
    template <bool CLAMP>
    void Stretch(RasterSpanRow *out, int row, int k, int cx0, int cx1)
    {
        EdgeWalk l = le, r = re;
        for (int i = 0; i < k; ++i) {
            const int a = l.Col(), b = r.Col();
            out[i].y = row + i;
            out[i].x0 = CLAMP && a < cx0 ? cx0 : a;
            out[i].x1 = CLAMP && b > cx1 ? cx1 : b;
            l.Step();
            r.Step();
        }
        le = l;
        re = r;
    }

    // Rows row .. r1 - 1 (after Begin (row)), handed to the span in batches. clampX: the
    // outline reaches past the clip rectangle's sides (otherwise every column lies inside).
    void Run(const DrawSetup &d, RasterSpanFn span, int row, int r1, bool clampX)
    {
        RasterSpanRow rows[kRowBatch];
        int m = 0;
        for (;;) {
            const int endL = RowOf(Y[left[li + 1]]), endR = RowOf(Y[right[ri + 1]]);
            int segEnd = endL < endR ? endL : endR;
            if (segEnd > r1)
                segEnd = r1;
            while (row < segEnd) {
                const int k = segEnd - row < kRowBatch - m ? segEnd - row : kRowBatch - m;
                if (clampX)
                    Stretch<true>(rows + m, row, k, d.clipX0, d.clipX1);
                else
                    Stretch<false>(rows + m, row, k, 0, 0);
                row += k;
                m += k;
                if (m == kRowBatch) {
                    span(d.job, rows, m);
                    m = 0;
                }
            }
            if (row >= r1)
                break;
            if (endL == row) {
                do
                    ++li;
                while (RowOf(Y[left[li + 1]]) <= row);
                le.Start(X[left[li]], Y[left[li]], X[left[li + 1]], Y[left[li + 1]], row);
            }
            if (endR == row) {
                do
                    ++ri;
                while (RowOf(Y[right[ri + 1]]) <= row);
                re.Start(X[right[ri]], Y[right[ri]], X[right[ri + 1]], Y[right[ri + 1]], row);
            }
        }
        if (m > 0)
            span(d.job, rows, m);
    }
};

// ---------------------------------------------------------------------------------------------
// Attribute planes

// The planes of one triangle at its snapped positions, per group of four attributes (0: z
// oow sow tow, 1: r g b a, 2: g b a fog): the values at the first vertex, the steps per pixel
// and the values at the centre of pixel (0, 0).
struct TriPlanes {
    F4 a0[3], dx[3], dy[3], base[3];
};

static const int kGroupFirst[3] = {2, 6, 7};  // float index in RasterIVert of each group

// Groups [first, groups): 0 z oow sow tow, 1 and 2 the colours, alpha and fog. The corners do
// not lie on one line.
static inline void TriPlanesOf(TriPlanes *p, int first, int groups, const RasterIVert &a,
                               const RasterIVert &b, const RasterIVert &c, int xa, int ya, int xb,
                               int yb, int xc, int yc)
{
    const float fx1 = (float)(xb - xa) * 0.0625f, fy1 = (float)(yb - ya) * 0.0625f;
    const float fx2 = (float)(xc - xa) * 0.0625f, fy2 = (float)(yc - ya) * 0.0625f;
    const F4 ex1 = F4Set1(fx1), ey1 = F4Set1(fy1), ex2 = F4Set1(fx2), ey2 = F4Set1(fy2);
    const F4 inv = F4Set1(1.0f / (fx1 * fy2 - fx2 * fy1));
    const F4 ox = F4Set1(0.5f - (float)xa * 0.0625f), oy = F4Set1(0.5f - (float)ya * 0.0625f);
    for (int g = first; g < groups; ++g) {
        const F4 a0 = F4Load(FloatAt(&a, kGroupFirst[g]));
        const F4 d1 = F4Sub(F4Load(FloatAt(&b, kGroupFirst[g])), a0);
        const F4 d2 = F4Sub(F4Load(FloatAt(&c, kGroupFirst[g])), a0);
        const F4 dx = F4Mul(F4Sub(F4Mul(d1, ey2), F4Mul(d2, ey1)), inv);
        const F4 dy = F4Mul(F4Sub(F4Mul(d2, ex1), F4Mul(d1, ex2)), inv);
        p->a0[g] = a0;
        p->dx[g] = dx;
        p->dy[g] = dy;
        p->base[g] = F4Add(F4Add(a0, F4Mul(dx, ox)), F4Mul(dy, oy));
    }
}

// Into the job: every plane, the colours, alpha and fog constant from flat when shading flat.
static inline void TriPlanesStore(RasterSpanJob &j, const TriPlanes &p, bool flatShade,
                                  const RasterIVert &flat)
{
    F4StorePlanes(RASTER_JOB_PLANE(j, z), p.base[0], p.dx[0], p.dy[0]);
    if (flatShade) {
        j.r = {flat.r, 0, 0};
        j.g = {flat.g, 0, 0};
        j.b = {flat.b, 0, 0};
        j.a = {flat.a, 0, 0};
        j.fog = {flat.fog, 0, 0};
    } else {
        F4StorePlanes(RASTER_JOB_PLANE(j, r), p.base[1], p.dx[1], p.dy[1]);
        j.fog = {F4Lane3(p.base[2]), F4Lane3(p.dx[2]), F4Lane3(p.dy[2])};
    }
}

// Fog that is the same all over an untextured primitive is one blend of its colour towards
// the fog colour, which keeps the colour planes planes: folded into them, the spans need no
// fog at all (within a unit of rounding of the spans' own fog).
static inline void FogIntoColourPlanes(RasterSpanJob &j)
{
    float f = j.fog.base;
    f = !(f >= 0.0f) ? 0.0f : (f > 256.0f ? 1.0f : f * (1.0f / 256.0f));  // NaN: no fog
    const float k = 1.0f - f;
    j.r = {j.r.base * k + (float)j.fogR * f, j.r.dx * k, j.r.dy * k};
    j.g = {j.g.base * k + (float)j.fogG * f, j.g.dx * k, j.g.dy * k};
    j.b = {j.b.base * k + (float)j.fogB * f, j.b.dx * k, j.b.dy * k};
}

static inline bool RowConst(const RasterSpanJob &j)
{
    return j.r.dx == 0.0f && j.g.dx == 0.0f && j.b.dx == 0.0f && j.a.dx == 0.0f &&
           j.oow.dx == 0.0f;
}

// The span for the primitive whose planes are in the job: the general one, or one for
// shading (or the fog alone) that does not change along a row (terrain seen level, with fog
// by distance, has fog rows of one value), or one without fog where the fog was folded into
// the colour planes (which this changes).
static inline RasterSpanFn SpanFor(DrawSetup &d)
{
    RasterSpanJob &j = d.job;
    if (j.fog.dx == 0.0f) {
        if (d.spanNoFog && j.fog.dy == 0.0f) {
            FogIntoColourPlanes(j);
            return d.spanNoFogRowConst && RowConst(j) ? d.spanNoFogRowConst : d.spanNoFog;
        }
        if (d.spanRowConst && RowConst(j))
            return d.spanRowConst;
        if (d.spanFogRow)
            return d.spanFogRow;
    }
    return d.span;
}

// ---------------------------------------------------------------------------------------------
// Coarse depth

// True when the primitive is dropped, every pixel of it lying behind the depths already
// drawn; otherwise notes the tiles it covers when it writes depth. z: the depth plane the
// spans evaluate; (X, Y): its outline's snapped vertices; rows [r0, r1) x columns [c0, c1):
// its box inside the clip rectangle.
static bool HizSkip(const DrawSetup &d, const RasterPlane &z, const int *X, const int *Y, int n,
                    int r0, int r1, int c0, int c1)
{
    if (!d.hiz)
        return false;
    const double base = z.base, dx = z.dx, dy = z.dy, bias = d.job.depthBias;
    if (d.hizCull && std::isfinite(base) && std::isfinite(dx) && std::isfinite(dy) &&
        std::isfinite(bias)) {
        // The lowest depth of a plane over a convex outline is at one of its vertices (plane
        // coordinates count from pixel centres, half a pixel in).
        double low = INFINITY;
        for (int i = 0; i < n; ++i) {
            const double v = base + dx * ((double)X[i] * 0.0625 - 0.5) +
                             dy * ((double)Y[i] * 0.0625 - 0.5);
            low = v < low ? v : low;
        }
        // The spans evaluate the plane in float, a few roundings of at most 2^-24 of these
        // magnitudes each: the margin is far wider.
        const double margin =
            (fabs(base) + fabs(bias) + fabs(dx) * (double)c1 + fabs(dy) * (double)r1) *
            (1.0 / 262144.0);
        if (RasterHizHidden(d, low + bias - margin, r0, r1, c0, c1))
            return true;
    }
    if (d.hizMark)
        RasterHizMark(d, r0, r1, c0, c1);
    return false;
}

// One row of a line or a point, its tiles noted when it writes depth (a long line crosses
// the box of many tiles but few of them).
static inline void LineSpan(const DrawSetup &d, const RasterSpanRow &row)
{
    d.span(d.job, &row, 1);
    if (d.hizMark)
        RasterHizMark(d, row.y, row.y + 1, row.x0, row.x1);
}

// ---------------------------------------------------------------------------------------------
// Triangles

// zPlane, oowPlane: when not null, the planes of z and 1/w of the polygon the triangle
// belongs to, used in place of the triangle's own (see PolygonDraw).
static void TriangleRaster(DrawSetup &d, const RasterIVert &v0, const RasterIVert &v1,
                           const RasterIVert &v2, const RasterIVert &flat,
                           const RasterPlane *zPlane = nullptr,
                           const RasterPlane *oowPlane = nullptr)
{
    int X[4], Y[4], S[4];
    F4Snap16(F4Set(v0.x, v0.y, v1.x, v1.y), S);
    X[0] = S[0];
    Y[0] = S[1];
    X[1] = S[2];
    Y[1] = S[3];
    F4Snap16(F4Set(v2.x, v2.y, 0.0f, 0.0f), S);
    X[2] = S[0];
    Y[2] = S[1];
    const int64_t area =
        (int64_t)(X[1] - X[0]) * (Y[2] - Y[0]) - (int64_t)(X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    // CW culls area > 0, CCW area < 0.
    if (d.cull != RASTER_CULL_NONE && (d.cull == RASTER_CULL_CW) == (area > 0))
        return;

    // Rows covered, before any plane work: most culled-by-clip triangles stop here. With an
    // area the three y are not all equal, so the top and the bottom vertex differ.
    const int ymin = Y[0] < Y[1] ? (Y[0] < Y[2] ? 0 : 2) : (Y[1] < Y[2] ? 1 : 2);
    const int ymax = Y[0] >= Y[1] ? (Y[0] >= Y[2] ? 0 : 2) : (Y[1] >= Y[2] ? 1 : 2);
    const int ymid = 3 - ymin - ymax;
    const int rowTop = RowOf(Y[ymin]), rowBot = RowOf(Y[ymax]);
    const int r0 = rowTop > d.clipY0 ? rowTop : d.clipY0;
    const int r1 = rowBot < d.clipY1 ? rowBot : d.clipY1;
    if (r0 >= r1)
        return;
    const int xminv = X[0] < X[1] ? (X[0] < X[2] ? X[0] : X[2]) : (X[1] < X[2] ? X[1] : X[2]);
    const int xmaxv = X[0] > X[1] ? (X[0] > X[2] ? X[0] : X[2]) : (X[1] > X[2] ? X[1] : X[2]);
    const int colMin = RowOf(xminv), colMax = RowOf(xmaxv);
    if (colMax <= d.clipX0 || colMin >= d.clipX1)
        return;

    // The long edge runs top to bottom, the other chain through the middle vertex. The middle
    // one lies right of the long edge when (top, middle, bottom) winds as area says, that is
    // when it is the order 0 1 2 turned, and area > 0 (y grows downward).
    const bool longLeft = (area > 0) == (ymid == (ymin == 2 ? 0 : ymin + 1));
    const int longChain[2] = {ymin, ymax}, shortChain[3] = {ymin, ymid, ymax};

    // The depth plane first: a triangle behind what is drawn needs no other.
    TriPlanes p;
    TriPlanesOf(&p, 0, 1, v0, v1, v2, X[0], Y[0], X[1], Y[1], X[2], Y[2]);
    RasterPlane z;
    if (zPlane) {
        z = *zPlane;
    } else {
        float base[4], dx[4], dy[4];
        F4Store(base, p.base[0]);
        F4Store(dx, p.dx[0]);
        F4Store(dy, p.dy[0]);
        z = {base[0], dx[0], dy[0]};
    }
    if (HizSkip(d, z, X, Y, 3, r0, r1, colMin > d.clipX0 ? colMin : d.clipX0,
                colMax < d.clipX1 ? colMax : d.clipX1))
        return;
    if (!d.flat)
        TriPlanesOf(&p, 1, 3, v0, v1, v2, X[0], Y[0], X[1], Y[1], X[2], Y[2]);
    RasterSpanJob &j = d.job;
    TriPlanesStore(j, p, d.flat, flat);
    if (zPlane)
        j.z = *zPlane;
    if (oowPlane)
        j.oow = *oowPlane;
    ChainRows w;
    w.Start(X, Y, longLeft ? longChain : shortChain, longLeft ? shortChain : longChain, d, r0, r1);
    w.Run(d, SpanFor(d), r0, r1, colMin < d.clipX0 || colMax > d.clipX1);
}

// One triangle of a fan; clipped to the guard band when a vertex lies outside it.
static void TriangleDraw(RasterContext *ctx, DrawSetup &d, const RasterIVert &a,
                         const RasterIVert &b, const RasterIVert &c, const RasterIVert &flat)
{
    if (InGuard(ctx, a) && InGuard(ctx, b) && InGuard(ctx, c)) {
        TriangleRaster(d, a, b, c, flat);
        return;
    }
    RasterIVert poly[16] = {a, b, c};
    int n = ClipToGuard(ctx, poly, 3);
    for (int i = 1; i + 1 < n; ++i)
        TriangleRaster(d, poly[0], poly[i], poly[i + 1], flat);
}

void RasterDrawTriangle(RasterContext *ctx, const RastVertex *a, const RastVertex *b,
                        const RastVertex *c)
{
    if (!ctx || !a || !b || !c)
        return;
    DrawSetup *dp = SetupDraw(ctx);
    if (!dp)
        return;
    DrawSetup &d = *dp;
    RasterIVert v[3];
    if (!ToIVert(d, *a, &v[0]) || !ToIVert(d, *b, &v[1]) || !ToIVert(d, *c, &v[2]))
        return;
    TriangleDraw(ctx, d, v[0], v[1], v[2], v[0]);
}

// ---------------------------------------------------------------------------------------------
// Fans drawn as one polygon
//
// A convex fan whose attributes lie in one plane covers exactly the pixels of its triangles
// (each pixel whose centre lies inside, or on a top or left edge, of the outline belongs to
// exactly one of them) and shades them alike, so it is drawn as one polygon: one set-up, and
// one span per row where the triangles would draw two pieces.

static const int kMaxPolygon = 24;

// Planarity tolerances: how far the reference triangle's planes may miss another vertex's
// value. Colours and alpha (0..255) and fog (0..256): half a unit, below what the spans'
// truncation to 8 bits and the frame's 5 or 6 bits show. z, 1/w and the texture coordinates
// per w: 2^-16 of the largest magnitude among the vertices (their own rounding; for depth a
// fraction of a 16-bit step at its scale, for 1/w a relative 2^-16 of w and of the texel
// position), plus their change over 1/8 pixel: snapping moves a vertex by up to 1/32 pixel in
// x and in y, which takes a planar parallelogram's fourth vertex up to that far off the plane
// of the other three (its two triangles disagree by as much along their shared edge), so the
// polygon stays within what its triangles already differ by.
static const float kPlanarColour = 0.5f;
static const float kPlanarRelative = 1.0f / 65536.0f;
static const float kPlanarShift = 1.0f / 8.0f;

// Draws the fan v[0 .. count), count 4 .. kMaxPolygon, every vertex inside the guard band, as
// one polygon when it is one that is convex and planar (or draws nothing); false when its
// triangles are to be drawn instead. N: the vertex count where it is known at compile time
// (quads, most fans by far: every loop over the outline is then unrolled), 0 for any count.
template <int N> static bool PolygonDraw(DrawSetup &d, const RasterIVert *v, int countIn)
{
    const int count = N > 0 ? N : countIn;
    int X[kMaxPolygon + 1], Y[kMaxPolygon + 1], S[4];
    for (int i = 0; i < count; i += 2) {
        const RasterIVert &b = v[i + 1 < count ? i + 1 : i];
        F4Snap16(F4Set(v[i].x, v[i].y, b.x, b.y), S);
        X[i] = S[0];
        Y[i] = S[1];
        X[i + 1] = S[2];
        Y[i + 1] = S[3];
    }
    // The outline without repeated points (zero-length edges add no area to the triangles),
    // written twice over, so that indices up to 2n - 1 go round without a wrap.
    int PX[2 * kMaxPolygon], PY[2 * kMaxPolygon], src[kMaxPolygon], n = 0;
    for (int i = 0; i < count; ++i)
        if (n == 0 || X[i] != PX[n - 1] || Y[i] != PY[n - 1]) {
            PX[n] = X[i];
            PY[n] = Y[i];
            src[n++] = i;
        }
    while (n > 1 && PX[n - 1] == PX[0] && PY[n - 1] == PY[0])
        --n;
    if (n < 3)
        return true;  // a point or a segment: every triangle of the fan is empty
    if (N > 0 && n != N)
        return PolygonDraw<0>(d, v, count);  // repeated points: an outline of fewer vertices
    if (N > 0)
        n = N;  // known to the compiler from here on
    for (int k = 0; k < n; ++k) {
        PX[n + k] = PX[k];
        PY[n + k] = PY[k];
    }

    // Convex: every turn the same way, or none (collinear points) but never back. Together
    // with one descent and one ascent in y (below) the outline goes round exactly once.
    // turn[k]: twice the signed area of (k, k + 1, k + 2).
    int64_t turn[kMaxPolygon];
    bool pos = false, neg = false, back = false;
    int top = 0, bot = 0, xmin = PX[0], xmax = PX[0];
    for (int k = 0; k < n; ++k) {
        const int64_t ex1 = PX[k + 1] - PX[k], ey1 = PY[k + 1] - PY[k];
        const int64_t ex2 = PX[k + 2] - PX[k + 1], ey2 = PY[k + 2] - PY[k + 1];
        const int64_t cross = ex1 * ey2 - ey1 * ex2;
        turn[k] = cross;
        pos |= cross > 0;
        neg |= cross < 0;
        back |= cross == 0 && ex1 * ex2 + ey1 * ey2 < 0;
        top = PY[k] < PY[top] ? k : top;
        bot = PY[k] > PY[bot] ? k : bot;
        xmin = PX[k] < xmin ? PX[k] : xmin;
        xmax = PX[k] > xmax ? PX[k] : xmax;
    }
    if ((pos && neg) || back)
        return false;
    if (!pos && !neg)
        return true;  // all on one line
    // Every triangle of the fan with an area winds the same way as the outline.
    if (d.cull != RASTER_CULL_NONE && (d.cull == RASTER_CULL_CW) == pos)
        return true;

    // The two chains from the top vertex to the bottom one, each going down in y: forward
    // top .. bot and backward top + n .. bot (indices into the doubled outline).
    int fwd[kMaxPolygon + 1], bwd[kMaxPolygon + 1], nf = 0, nb = 0;
    const int end = bot > top ? bot : bot + n;
    for (int k = top; k <= end; ++k) {
        if (nf > 0 && PY[k] < PY[k - 1])
            return false;
        fwd[nf++] = k;
    }
    for (int k = top + n; k >= end; --k) {
        if (nb > 0 && PY[k] < PY[k + 1])
            return false;
        bwd[nb++] = k;
    }

    const int rowTop = RowOf(PY[top]), rowBot = RowOf(PY[bot]);
    const int r0 = rowTop > d.clipY0 ? rowTop : d.clipY0;
    const int r1 = rowBot < d.clipY1 ? rowBot : d.clipY1;
    const int colMin = RowOf(xmin), colMax = RowOf(xmax);
    if (r0 >= r1 || colMax <= d.clipX0 || colMin >= d.clipX1)
        return true;

    // The reference triangle: the largest of (k, k + n/3, k + 2n/3), spread over the outline
    // (for four points the turns are those triangles).
    int ra = 0, rb = 0, rc = 0;
    int64_t best = 0;
    const int n3 = n / 3, n23 = 2 * n / 3;
    for (int k = 0; k < n; ++k) {
        const int b = k + n3, c = k + n23;
        const int64_t a = n3 == 1 && n23 == 2 ? turn[k]
                                               : (int64_t)(PX[b] - PX[k]) * (PY[c] - PY[k]) -
                                                     (int64_t)(PX[c] - PX[k]) * (PY[b] - PY[k]);
        const int64_t m = a < 0 ? -a : a;
        if (m > best) {
            best = m;
            ra = k;
            rb = b;
            rc = c;
        }
    }
    if (best == 0)
        return false;
    const bool colours = !d.flat;
    TriPlanes p;
    TriPlanesOf(&p, 0, colours ? 3 : 1, v[src[ra]], v[src[rb - (rb >= n ? n : 0)]],
                v[src[rc - (rc >= n ? n : 0)]], PX[ra], PY[ra], PX[rb], PY[rb], PX[rc], PY[rc]);

    // Every vertex against the planes: the largest miss and magnitude per attribute.
    const F4 zero = F4Set1(0.0f);
    F4 miss0 = zero, mag0 = zero, miss1 = zero, miss2 = zero;
    for (int i = 0; i < count; ++i) {
        const F4 fx = F4Set1((float)(X[i] - PX[ra]) * 0.0625f);
        const F4 fy = F4Set1((float)(Y[i] - PY[ra]) * 0.0625f);
        const F4 a = F4Load(FloatAt(&v[i], kGroupFirst[0]));
        const F4 at = F4Add(F4Add(p.a0[0], F4Mul(p.dx[0], fx)), F4Mul(p.dy[0], fy));
        miss0 = F4Max(miss0, F4Abs(F4Sub(at, a)));
        mag0 = F4Max(mag0, F4Abs(a));
        if (colours) {
            for (int g = 1; g < 3; ++g) {
                const F4 ag = F4Load(FloatAt(&v[i], kGroupFirst[g]));
                const F4 atg = F4Add(F4Add(p.a0[g], F4Mul(p.dx[g], fx)), F4Mul(p.dy[g], fy));
                F4 &miss = g == 1 ? miss1 : miss2;
                miss = F4Max(miss, F4Abs(F4Sub(atg, ag)));
            }
        }
    }
    const F4 tol0 = F4Add(F4Mul(mag0, F4Set1(kPlanarRelative)),
                          F4Mul(F4Add(F4Abs(p.dx[0]), F4Abs(p.dy[0])), F4Set1(kPlanarShift)));
    const int ok0 = F4LeBits(miss0, tol0);  // bits: z, oow, sow, tow
    // The planes the spans read: depth (z, or 1/w for the W depth), 1/w and the texture
    // coordinates when textured; colours and alpha unless flat, fog when on.
    const int need0 = (d.needZ ? 1 : 0) | (d.needOow ? 2 : 0) | (d.textured ? 12 : 0);
    bool planar = (ok0 & need0) == need0;
    if (planar && colours) {
        const F4 tolc = F4Set1(kPlanarColour);
        const int fogBit = d.needFog ? 8 : 0;
        planar = F4LeBits(miss1, tolc) == 15 && (F4LeBits(miss2, tolc) & fogBit) == fogBit;
    }
    if (!planar) {
        // The depth must not depend on what else a pass draws: a second pass over the same
        // geometry with LEQUAL (another texture or lighting) has to find the depth the first
        // wrote, also where one pass is planar and drawn whole and the other is not. So where
        // the depth lies in one plane, the triangles take the polygon's depth planes.
        const int depthBits = d.needZ ? 1 : (d.wDepth ? 2 : 0);
        if (depthBits == 0 || (ok0 & depthBits) != depthBits)
            return false;
        float base[4], dx[4], dy[4];
        F4Store(base, p.base[0]);
        F4Store(dx, p.dx[0]);
        F4Store(dy, p.dy[0]);
        const RasterPlane zPlane = {base[0], dx[0], dy[0]}, oowPlane = {base[1], dx[1], dy[1]};
        // 1/w also when it is planar (the W depth needs it; texturing loses nothing).
        const bool oowShared = (ok0 & 2) != 0;
        for (int i = 2; i < count; ++i)
            TriangleRaster(d, v[0], v[i - 1], v[i], v[0], (ok0 & 1) ? &zPlane : nullptr,
                           oowShared ? &oowPlane : nullptr);
        return true;
    }

    TriPlanesStore(d.job, p, d.flat, v[0]);
    if (HizSkip(d, d.job.z, PX, PY, n, r0, r1, colMin > d.clipX0 ? colMin : d.clipX0,
                colMax < d.clipX1 ? colMax : d.clipX1))
        return true;
    // Walking forward goes down the right side when the outline turns clockwise on the
    // screen (positive cross products, y downward).
    ChainRows w;
    w.Start(PX, PY, pos ? bwd : fwd, pos ? fwd : bwd, d, r0, r1);
    w.Run(d, SpanFor(d), r0, r1, colMin < d.clipX0 || colMax > d.clipX1);
    return true;
}

void RasterDrawFan(RasterContext *ctx, const RastVertex *v, int count)
{
    if (!ctx || !v || count < 3)
        return;
    DrawSetup *dp = SetupDraw(ctx);
    if (!dp)
        return;
    DrawSetup &d = *dp;
    // Every vertex is checked before anything is drawn: a bad one drops the whole fan.
    RasterIVert local[32];
    std::vector<RasterIVert> heap;
    RasterIVert *iv = local;
    if (count > 32) {
        heap.resize((size_t)count);
        iv = heap.data();
    }
    // Bits 0 and 1: every x and every y inside the guard band.
    const F4 guardLo = F4Set(-kGuard, -kGuard, 0.0f, 0.0f);
    const F4 guardHi = F4Set((float)ctx->maxWidth + kGuard, (float)ctx->maxHeight + kGuard, 0, 0);
    int inGuard = 3;
    for (int i = 0; i < count; ++i) {
        if (!ToIVert(d, v[i], &iv[i]))
            return;
        const F4 p = F4Load(FloatAt(&iv[i], 0));
        inGuard &= F4LeBits(guardLo, p) & F4LeBits(p, guardHi);
    }
    if ((inGuard & 3) == 3) {
        if (count == 4 ? PolygonDraw<4>(d, iv, 4)
                       : count > 4 && count <= kMaxPolygon && PolygonDraw<0>(d, iv, count))
            return;
        for (int i = 2; i < count; ++i)
            TriangleRaster(d, iv[0], iv[i - 1], iv[i], iv[0]);
        return;
    }
    for (int i = 2; i < count; ++i)
        TriangleDraw(ctx, d, iv[0], iv[i - 1], iv[i], iv[0]);
}

// ---------------------------------------------------------------------------------------------
// Lines and points

static void PlaneConst(RasterPlane *p, float v) { *p = {v, 0.0f, 0.0f}; }

// Planes along a line: the attribute changes with x only (x-major) or y only (y-major).
static void LinePlanes(DrawSetup &d, const RasterIVert &a, const RasterIVert &b, bool xMajor)
{
    float len = xMajor ? b.x - a.x : b.y - a.y;
    float start = xMajor ? a.x : a.y;
    RasterSpanJob &j = d.job;
    auto plane = [&](RasterPlane *p, float va, float vb) {
        float slope = (vb - va) / len;
        float base = va + slope * (0.5f - start);
        *p = xMajor ? RasterPlane{base, slope, 0.0f} : RasterPlane{base, 0.0f, slope};
    };
    plane(&j.z, a.z, b.z);
    plane(&j.oow, a.oow, b.oow);
    plane(&j.sow, a.sow, b.sow);
    plane(&j.tow, a.tow, b.tow);
    if (d.flat) {
        PlaneConst(&j.r, a.r);
        PlaneConst(&j.g, a.g);
        PlaneConst(&j.b, a.b);
        PlaneConst(&j.a, a.a);
        PlaneConst(&j.fog, a.fog);
    } else {
        plane(&j.r, a.r, b.r);
        plane(&j.g, a.g, b.g);
        plane(&j.b, a.b, b.b);
        plane(&j.a, a.a, b.a);
        plane(&j.fog, a.fog, b.fog);
    }
}

// Cuts the segment to the guard band (parametric); false when nothing is left.
static bool LineToGuard(const RasterContext *ctx, RasterIVert *a, RasterIVert *b)
{
    float t0 = 0.0f, t1 = 1.0f;
    const float lo[2] = {-kGuard, -kGuard};
    const float hi[2] = {(float)ctx->maxWidth + kGuard, (float)ctx->maxHeight + kGuard};
    const float pa[2] = {a->x, a->y}, pb[2] = {b->x, b->y};
    for (int axis = 0; axis < 2; ++axis) {
        float dv = pb[axis] - pa[axis];
        if (dv == 0.0f) {
            if (pa[axis] < lo[axis] || pa[axis] > hi[axis])
                return false;
            continue;
        }
        float ta = (lo[axis] - pa[axis]) / dv, tb = (hi[axis] - pa[axis]) / dv;
        if (ta > tb) {
            float t = ta;
            ta = tb;
            tb = t;
        }
        if (ta > t0)
            t0 = ta;
        if (tb < t1)
            t1 = tb;
        if (t0 > t1)
            return false;
    }
    RasterIVert na = Lerp(*a, *b, t0), nb = Lerp(*a, *b, t1);
    na.x = fminf(fmaxf(na.x, lo[0]), hi[0]);
    na.y = fminf(fmaxf(na.y, lo[1]), hi[1]);
    nb.x = fminf(fmaxf(nb.x, lo[0]), hi[0]);
    nb.y = fminf(fmaxf(nb.y, lo[1]), hi[1]);
    *a = na;
    *b = nb;
    return true;
}

static void LineRaster(RasterContext *ctx, DrawSetup &d, RasterIVert a, RasterIVert b)
{
    if (!LineToGuard(ctx, &a, &b))
        return;
    float dx = b.x - a.x, dy = b.y - a.y;
    if (dx == 0.0f && dy == 0.0f)
        return;
    bool xMajor = fabsf(dx) >= fabsf(dy);
    LinePlanes(d, a, b, xMajor);
    // The major axis steps over the pixel centres from a up to, not including, b; the minor
    // coordinate is the one of the line at that centre.
    float ma = xMajor ? a.x : a.y, mb = xMajor ? b.x : b.y;
    float na = xMajor ? a.y : a.x, slope = xMajor ? dy / dx : dx / dy;
    int first, last, dir;
    if (mb > ma) {
        first = (int)ceilf(ma - 0.5f);
        last = (int)ceilf(mb - 0.5f) - 1;
        dir = 1;
    } else {
        first = (int)floorf(ma - 0.5f);
        last = (int)floorf(mb - 0.5f) + 1;
        dir = -1;
    }
    int lo = xMajor ? d.clipX0 : d.clipY0, hi = xMajor ? d.clipX1 : d.clipY1;  // major clip
    int mlo = xMajor ? d.clipY0 : d.clipX0, mhi = xMajor ? d.clipY1 : d.clipX1;
    int runRow = 0, runStart = 0, runEnd = 0;  // x-major: pixels of one row form one span
    bool run = false;
    for (int m = first; dir > 0 ? m <= last : m >= last; m += dir) {
        if (m < lo || m >= hi)
            continue;
        int minor = (int)floorf(na + ((float)m + 0.5f - ma) * slope);
        if (minor < mlo || minor >= mhi)
            continue;
        if (!xMajor) {
            LineSpan(d, {m, minor, minor + 1});
            continue;
        }
        if (run && minor == runRow && (m == runEnd || m == runStart - 1)) {
            if (m == runEnd)
                runEnd++;
            else
                runStart--;
            continue;
        }
        if (run) {
            LineSpan(d, {runRow, runStart, runEnd});
        }
        run = true;
        runRow = minor;
        runStart = m;
        runEnd = m + 1;
    }
    if (run) {
        LineSpan(d, {runRow, runStart, runEnd});
    }
}

void RasterDrawLine(RasterContext *ctx, const RastVertex *a, const RastVertex *b)
{
    if (!ctx || !a || !b)
        return;
    DrawSetup *dp = SetupDraw(ctx);
    if (!dp)
        return;
    DrawSetup &d = *dp;
    RasterIVert va, vb;
    if (!ToIVert(d, *a, &va) || !ToIVert(d, *b, &vb))
        return;
    LineRaster(ctx, d, va, vb);
}

void RasterDrawLineStrip(RasterContext *ctx, const RastVertex *v, int count)
{
    if (!ctx || !v || count < 2)
        return;
    DrawSetup *dp = SetupDraw(ctx);
    if (!dp)
        return;
    DrawSetup &d = *dp;
    RasterIVert prev, cur;
    bool prevOk = ToIVert(d, v[0], &prev);
    for (int i = 1; i < count; ++i) {
        bool ok = ToIVert(d, v[i], &cur);
        if (ok && prevOk)
            LineRaster(ctx, d, prev, cur);
        prev = cur;
        prevOk = ok;
    }
}

void RasterDrawPoint(RasterContext *ctx, const RastVertex *v)
{
    if (!ctx || !v)
        return;
    DrawSetup *dp = SetupDraw(ctx);
    if (!dp)
        return;
    DrawSetup &d = *dp;
    RasterIVert p;
    if (!ToIVert(d, *v, &p))
        return;
    float fx = floorf(p.x), fy = floorf(p.y);
    if (!(fx >= (float)d.clipX0 && fx < (float)d.clipX1 && fy >= (float)d.clipY0 &&
          fy < (float)d.clipY1))
        return;
    RasterSpanJob &j = d.job;
    PlaneConst(&j.z, p.z);
    PlaneConst(&j.oow, p.oow);
    PlaneConst(&j.sow, p.sow);
    PlaneConst(&j.tow, p.tow);
    PlaneConst(&j.r, p.r);
    PlaneConst(&j.g, p.g);
    PlaneConst(&j.b, p.b);
    PlaneConst(&j.a, p.a);
    PlaneConst(&j.fog, p.fog);
    LineSpan(d, {(int)fy, (int)fx, (int)fx + 1});
}
