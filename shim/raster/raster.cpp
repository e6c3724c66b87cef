// Rasteriser context: the buffers, the render state, clears, and the set-up of triangles,
// fans, lines and points into spans (raster_span.cpp). Edges are walked exactly on vertices
// snapped to 1/16 pixel, so the top-left rule holds without gaps or double pixels; vertices
// far outside the screen are first clipped to a guard band in screen space.
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "shim/raster/raster_internal.h"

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
    return ctx->depth16;
}

float *RasterDepthFloatBuffer(RasterContext *ctx, int *pitchBytes)
{
    if (!ctx)
        return nullptr;
    if (pitchBytes)
        *pitchBytes = ctx->pitch * 4;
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
    d->span = RasterSpanSelect(depthKind, texKind, blend, s.fog, s.depthFunc);
    d->spanRowConst = RasterSpanSelectRowConst(depthKind, texKind, blend, s.fog, s.depthFunc);
    d->textured = texKind != 0;
    d->flat = s.shade == RASTER_SHADE_FLAT;
    d->needZ = depthKind == 1 || depthKind == 2;
    d->perW = s.texCoordForm == RASTER_TC_PER_W;
    d->clipX0 = s.clipX0;
    d->clipY0 = s.clipY0;
    d->clipX1 = s.clipX1;
    d->clipY1 = s.clipY1;
    d->cull = s.cull;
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

static inline float Bound(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

static bool ToIVert(const DrawSetup &d, const RastVertex &v, RasterIVert *o)
{
    // x - x is 0 for every finite x and NaN for an infinity or a NaN, so one sum tests all.
    float probe = (v.x - v.x) + (v.y - v.y) + (v.z - v.z) + (v.oow - v.oow) + (v.u - v.u) +
                  (v.v - v.v) + (v.r - v.r) + (v.g - v.g) + (v.b - v.b) + (v.a - v.a) +
                  (v.fog - v.fog);
    if (!(probe == 0.0f))
        return false;
    o->x = v.x;
    o->y = v.y;
    o->z = v.z;
    o->oow = v.oow;
    float m = d.perW ? 1.0f : v.oow;
    o->sow = v.u * d.texScaleU * m;
    o->tow = v.v * d.texScaleV * m;
    // Colours, alpha and fog are bounded here, so that their planes stay in range.
    o->r = Bound(v.r, 0.0f, 255.0f);
    o->g = Bound(v.g, 0.0f, 255.0f);
    o->b = Bound(v.b, 0.0f, 255.0f);
    o->a = Bound(v.a, 0.0f, 255.0f);
    o->fog = Bound(v.fog, 0.0f, 1.0f) * 256.0f;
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
// Triangles

static inline int64_t FloorDiv(int64_t n, int64_t d)  // d > 0
{
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
static inline int64_t CeilDiv(int64_t n, int64_t d) { return -FloorDiv(-n, d); }

// The first pixel column whose centre is on or right of an edge, walked row by row with
// an exact remainder (vertex coordinates in 1/16 pixel).
struct EdgeWalk {
    int64_t col, rem, den, stepCol, stepRem;

    void Start(int x0, int y0, int x1, int y1, int row)
    {
        int64_t dx = x1 - x0, dy = y1 - y0;
        den = 16 * dy;
        int64_t n = (int64_t)(16 * row + 8 - y0) * dx + (int64_t)(x0 - 8) * dy;
        col = CeilDiv(n, den);
        rem = col * den - n;
        stepCol = FloorDiv(16 * dx, den);
        stepRem = 16 * dx - stepCol * den;
    }
    // Without a branch: whether the remainder runs out is close to random from row to row,
    // so a branch here is mispredicted often. neg is -1 when it ran out, else 0 (an arithmetic
    // shift of a 64-bit value whose magnitude stays below den).
    void Step()
    {
        rem -= stepRem;
        int64_t neg = rem >> 63;
        col += stepCol - neg;
        rem += den & neg;
    }
};

// A coordinate inside the guard band to the nearest 1/16 pixel (a floor without the library
// call that floorf is on the base instruction set).
static inline int Snap16(float v)
{
    float t = v * 16.0f + 0.5f;
    int i = (int)t;
    return (float)i > t ? i - 1 : i;
}

static inline void PlaneOf(RasterPlane *p, float a0, float a1, float a2, float x0, float y0,
                           float ex1, float ey1, float ex2, float ey2, float inv)
{
    float d1 = a1 - a0, d2 = a2 - a0;
    p->dx = (d1 * ey2 - d2 * ey1) * inv;
    p->dy = (d2 * ex1 - d1 * ex2) * inv;
    p->base = a0 + p->dx * (0.5f - x0) + p->dy * (0.5f - y0);
}

static void TriangleRaster(DrawSetup &d, const RasterIVert &v0, const RasterIVert &v1,
                           const RasterIVert &v2, const RasterIVert &flat)
{
    int X[3] = {Snap16(v0.x), Snap16(v1.x), Snap16(v2.x)};
    int Y[3] = {Snap16(v0.y), Snap16(v1.y), Snap16(v2.y)};
    int64_t area = (int64_t)(X[1] - X[0]) * (Y[2] - Y[0]) - (int64_t)(X[2] - X[0]) * (Y[1] - Y[0]);
    if (area == 0)
        return;
    if ((d.cull == RASTER_CULL_CW && area > 0) || (d.cull == RASTER_CULL_CCW && area < 0))
        return;

    // Rows covered, before any plane work: most culled-by-clip triangles stop here.
    int ymin = Y[0] < Y[1] ? (Y[0] < Y[2] ? 0 : 2) : (Y[1] < Y[2] ? 1 : 2);
    int ymax = Y[0] >= Y[1] ? (Y[0] >= Y[2] ? 0 : 2) : (Y[1] >= Y[2] ? 1 : 2);
    if (ymin == ymax)
        return;
    int ymid = 3 - ymin - ymax;
    int rowTop = (int)CeilDiv(Y[ymin] - 8, 16);
    int rowMid = (int)CeilDiv(Y[ymid] - 8, 16);
    int rowBot = (int)CeilDiv(Y[ymax] - 8, 16);
    int r0 = rowTop > d.clipY0 ? rowTop : d.clipY0;
    int r1 = rowBot < d.clipY1 ? rowBot : d.clipY1;
    if (r0 >= r1)
        return;
    int xminv = X[0] < X[1] ? (X[0] < X[2] ? X[0] : X[2]) : (X[1] < X[2] ? X[1] : X[2]);
    int xmaxv = X[0] > X[1] ? (X[0] > X[2] ? X[0] : X[2]) : (X[1] > X[2] ? X[1] : X[2]);
    if (CeilDiv(xmaxv - 8, 16) <= d.clipX0 || CeilDiv(xminv - 8, 16) >= d.clipX1)
        return;

    // Attribute planes from the snapped positions.
    float x0 = X[0] / 16.0f, y0 = Y[0] / 16.0f;
    float ex1 = X[1] / 16.0f - x0, ey1 = Y[1] / 16.0f - y0;
    float ex2 = X[2] / 16.0f - x0, ey2 = Y[2] / 16.0f - y0;
    float inv = 1.0f / (ex1 * ey2 - ex2 * ey1);
    RasterSpanJob &j = d.job;
#define RASTER_PLANE(field)                                                                        \
    PlaneOf(&j.field, v0.field, v1.field, v2.field, x0, y0, ex1, ey1, ex2, ey2, inv)
    if (d.needZ)
        RASTER_PLANE(z);
    RASTER_PLANE(oow);
    if (d.textured) {
        RASTER_PLANE(sow);
        RASTER_PLANE(tow);
    }
    if (d.flat) {
        j.r = {flat.r, 0, 0};
        j.g = {flat.g, 0, 0};
        j.b = {flat.b, 0, 0};
        j.a = {flat.a, 0, 0};
        j.fog = {flat.fog, 0, 0};
    } else {
        RASTER_PLANE(r);
        RASTER_PLANE(g);
        RASTER_PLANE(b);
        RASTER_PLANE(a);
        RASTER_PLANE(fog);
    }
#undef RASTER_PLANE
    RasterSpanFn span = d.span;
    if (d.spanRowConst && j.r.dx == 0.0f && j.g.dx == 0.0f && j.b.dx == 0.0f && j.a.dx == 0.0f &&
        j.fog.dx == 0.0f && j.oow.dx == 0.0f)
        span = d.spanRowConst;

    // The long edge runs top to bottom; the middle vertex lies right of it when the cross
    // product is positive (y grows downward).
    int64_t side = (int64_t)(X[ymid] - X[ymin]) * (Y[ymax] - Y[ymin]) -
                   (int64_t)(X[ymax] - X[ymin]) * (Y[ymid] - Y[ymin]);
    bool longLeft = side > 0;
    EdgeWalk longEdge, shortEdge;
    longEdge.Start(X[ymin], Y[ymin], X[ymax], Y[ymax], r0);
    RasterSpanRow rows[kRowBatch];
    const int cx0 = d.clipX0, cx1 = d.clipX1;
    int row = r0;
    for (int section = 0; section < 2; ++section) {
        int a = section == 0 ? ymin : ymid, b = section == 0 ? ymid : ymax;
        int secEnd = section == 0 ? rowMid : rowBot;
        if (secEnd > r1)
            secEnd = r1;
        if (row >= secEnd)
            continue;
        shortEdge.Start(X[a], Y[a], X[b], Y[b], row);
        EdgeWalk &left = longLeft ? longEdge : shortEdge;
        EdgeWalk &right = longLeft ? shortEdge : longEdge;
        // Rows in batches: each edge is walked on its own over the batch (in locals, which
        // stay in registers), then the span routine draws the batch; it skips empty rows.
        while (row < secEnd) {
            int m = secEnd - row < kRowBatch ? secEnd - row : kRowBatch;
            EdgeWalk e = left;
            for (int i = 0; i < m; ++i) {
                rows[i].y = row + i;
                rows[i].x0 = e.col < cx0 ? cx0 : (int)e.col;
                e.Step();
            }
            left = e;
            e = right;
            for (int i = 0; i < m; ++i) {
                rows[i].x1 = e.col > cx1 ? cx1 : (int)e.col;
                e.Step();
            }
            right = e;
            span(j, rows, m);
            row += m;
        }
    }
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
    for (int i = 0; i < count; ++i)
        if (!ToIVert(d, v[i], &iv[i]))
            return;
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
            RasterSpanRow one = {m, minor, minor + 1};
            d.span(d.job, &one, 1);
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
            RasterSpanRow one = {runRow, runStart, runEnd};
            d.span(d.job, &one, 1);
        }
        run = true;
        runRow = minor;
        runStart = m;
        runEnd = m + 1;
    }
    if (run) {
        RasterSpanRow one = {runRow, runStart, runEnd};
        d.span(d.job, &one, 1);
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
    RasterSpanRow one = {(int)fy, (int)fx, (int)fx + 1};
    d.span(j, &one, 1);
}
