// Coarse depth: per tile of 8 x 8 pixels of each depth buffer a bound above the depths stored
// in it, kept from clears and draws, so that a primitive wholly behind what is drawn already
// (an aircraft behind a hill, smoke behind the ground) is dropped before its rows are set up
// and before the buffer's cache lines are read. Owns nothing but the tiles in the context.
//
// A draw that can only lower depths (LESS, LEQUAL, EQUAL) leaves a tile's bound valid but
// perhaps too high: the tile turns loose and is worked out again from the buffer when a
// primitive that would not be dropped by the loose bound asks. Any other depth write makes
// the tiles it covers unknown. Dropping is exact: a primitive is dropped only where every
// pixel of it would fail the depth test, so the picture never depends on the tiles.
#include <cmath>
#include <cstring>

#include "shim/raster/raster_internal.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void RasterHizResize(RasterContext *ctx)
{
    for (int kind = 0; kind < 2; ++kind) {
        RasterHiz &h = ctx->hiz[kind];
        h.depthFloat = kind == 0 ? ctx->depthFloat : nullptr;
        h.depth16 = kind == 1 ? ctx->depth16 : nullptr;
        h.width = ctx->width;
        h.height = ctx->height;
        h.pitch = ctx->pitch;
        h.tilesX = (ctx->width + kRasterHizTile - 1) / kRasterHizTile;
        h.tilesY = (ctx->height + kRasterHizTile - 1) / kRasterHizTile;
        const size_t n = (size_t)h.tilesX * (size_t)h.tilesY;
        h.bound.assign(n, 0.0f);
        h.state.assign(n, RASTER_HIZ_UNKNOWN);
    }
}

void RasterHizCleared(RasterContext *ctx, int kind, int x0, int y0, int x1, int y1, float value)
{
    RasterHiz &h = ctx->hiz[kind];
    if (x0 <= 0 && y0 <= 0 && x1 >= h.width && y1 >= h.height)
        h.exposed = false;
    const int T = kRasterHizTile;
    for (int ty = y0 / T; ty * T < y1 && ty < h.tilesY; ++ty)
        for (int tx = x0 / T; tx * T < x1 && tx < h.tilesX; ++tx) {
            const size_t at = (size_t)ty * h.tilesX + tx;
            // A tile the clear covers only in part keeps older depths beside the new one.
            const bool whole = tx * T >= x0 && ty * T >= y0 && (tx * T + T <= x1 || x1 >= h.width) &&
                               (ty * T + T <= y1 || y1 >= h.height);
            h.bound[at] = value;
            h.state[at] = whole ? RASTER_HIZ_EXACT : RASTER_HIZ_UNKNOWN;
        }
}

void RasterHizExpose(RasterContext *ctx, int kind) { ctx->hiz[kind].exposed = true; }

// The largest depth in tile (tx, ty). A NaN depth fails every compare, so it is left out
// (max (v, m) keeps m where v is NaN); a tile of NaN alone gets -infinity.
static float TileMax(const RasterHiz &h, int tx, int ty)
{
    const int T = kRasterHizTile;
    const int x0 = tx * T, y0 = ty * T;
    const int w = h.width - x0 < T ? h.width - x0 : T, rows = h.height - y0 < T ? h.height - y0 : T;
    const size_t start = (size_t)y0 * h.pitch + x0;
    if (h.depthFloat) {
        const float *p = h.depthFloat + start;
#if defined(__SSE2__)
        if (w == T) {
            __m128 a = _mm_set1_ps(-INFINITY), b = a;
            for (int y = 0; y < rows; ++y, p += h.pitch) {
                a = _mm_max_ps(_mm_loadu_ps(p), a);
                b = _mm_max_ps(_mm_loadu_ps(p + 4), b);
            }
            a = _mm_max_ps(a, b);
            a = _mm_max_ps(a, _mm_movehl_ps(a, a));
            a = _mm_max_ss(a, _mm_shuffle_ps(a, a, 1));
            return _mm_cvtss_f32(a);
        }
#endif
        float m = -INFINITY;
        for (int y = 0; y < rows; ++y, p += h.pitch)
            for (int x = 0; x < w; ++x)
                m = p[x] > m ? p[x] : m;
        return m;
    }
    const uint16_t *p = h.depth16 + start;
    int mi = 0;
#if defined(__SSE2__)
    if (w == T) {
        // Unsigned maximum through the signed one: the top bit flipped on the way in and out.
        const __m128i flip = _mm_set1_epi16((short)0x8000);
        __m128i a = flip;  // 0 flipped
        for (int y = 0; y < rows; ++y, p += h.pitch)
            a = _mm_max_epi16(a, _mm_xor_si128(_mm_loadu_si128((const __m128i *)p), flip));
        a = _mm_max_epi16(a, _mm_srli_si128(a, 8));
        a = _mm_max_epi16(a, _mm_srli_si128(a, 4));
        a = _mm_max_epi16(a, _mm_srli_si128(a, 2));
        return (float)((_mm_cvtsi128_si32(a) & 0xFFFF) ^ 0x8000);
    }
#endif
    for (int y = 0; y < rows; ++y, p += h.pitch)
        for (int x = 0; x < w; ++x)
            mi = p[x] > mi ? p[x] : mi;
    return (float)mi;
}

// Rows [r0, r1) and columns [c0, c1), inside the buffer and not empty, as tiles.
struct TileBox {
    int tx0, ty0, tx1, ty1;  // inclusive
};
static inline TileBox TilesOf(int r0, int r1, int c0, int c1)
{
    return {(int)((unsigned)c0 / kRasterHizTile), (int)((unsigned)r0 / kRasterHizTile),
            (int)((unsigned)(c1 - 1) / kRasterHizTile), (int)((unsigned)(r1 - 1) / kRasterHizTile)};
}

// The float next below a finite f.
static inline float FloatBelow(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof(u));
    u = f > 0.0f ? u - 1 : (f == 0.0f ? 0x80000001u : u + 1);
    memcpy(&f, &u, sizeof(f));
    return f;
}

bool RasterHizHidden(const DrawSetup &d, double zLow, int r0, int r1, int c0, int c1)
{
    RasterHiz &h = *d.hiz;
    if (h.exposed || r0 >= r1 || c0 >= c1 || !(zLow >= -1e30 && zLow <= 1e30))
        return false;
    // Every pixel's depth is zLow or more. LESS fails where depth >= the stored one, so for
    // tiles whose bound is zLow or less; LEQUAL where depth > it, so for bounds below zLow
    // (in the 16-bit buffer, where depths saturate at 65535, the truncated depth at least
    // one more: bounds of min (zLow, 65535) - 1 or less). As a float threshold, rounded
    // down: a tile whose bound is at most thr is behind.
    const bool lequal = d.job.depthFunc == RASTER_CMP_LEQUAL;
    const double limit = lequal && h.depth16 ? (zLow < 65535.0 ? zLow : 65535.0) - 1.0 : zLow;
    float thr = (float)limit;
    if ((double)thr > limit || (lequal && !h.depth16 && (double)thr == limit))
        thr = FloatBelow(thr);
    // A tile's bound is trusted where it is exact, or where it is loose and already at most
    // thr; otherwise it is worked out again first.
    const TileBox t = TilesOf(r0, r1, c0, c1);
    for (int ty = t.ty0; ty <= t.ty1; ++ty) {
        float *bound = &h.bound[(size_t)ty * h.tilesX];
        uint8_t *state = &h.state[(size_t)ty * h.tilesX];
        for (int tx = t.tx0; tx <= t.tx1; ++tx) {
            if (bound[tx] <= thr) {
                if (state[tx] != RASTER_HIZ_UNKNOWN)
                    continue;
            } else if (state[tx] == RASTER_HIZ_EXACT) {
                return false;
            }
            bound[tx] = TileMax(h, tx, ty);
            state[tx] = RASTER_HIZ_EXACT;
            if (!(bound[tx] <= thr))
                return false;
        }
    }
    h.dropped++;
    return true;
}

uint64_t RasterDroppedBehind(const RasterContext *ctx)
{
    return ctx ? ctx->hiz[0].dropped + ctx->hiz[1].dropped : 0;
}

void RasterHizMark(const DrawSetup &d, int r0, int r1, int c0, int c1)
{
    RasterHiz &h = *d.hiz;
    if (r0 >= r1 || c0 >= c1)
        return;
    const TileBox t = TilesOf(r0, r1, c0, c1);
    for (int ty = t.ty0; ty <= t.ty1; ++ty) {
        uint8_t *s = &h.state[(size_t)ty * h.tilesX];
        for (int tx = t.tx0; tx <= t.tx1; ++tx)
            s[tx] = s[tx] > d.hizMark ? s[tx] : d.hizMark;
    }
}
