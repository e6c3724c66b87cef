// Span routines: one row of pixels through depth test, texture sampling, colour and alpha
// combine, chroma key, fog, blending and the writes. One routine per combination of the
// settings that change the inner loop most (depth kind, filter, blend, fog), made from one
// template; the rest of the state is tested per pixel but never changes within a span.
#include <cmath>
#include <cstring>

#include "shim/raster/raster_internal.h"

// Perspective is corrected exactly at the ends of steps of 16 pixels and linear between them.
// In a step's middle the texel coordinate is then off by half the texels the step covers
// times (r - 1) / (r + 1), r the ratio of 1/w at its ends: nothing on planes facing the
// viewer, but large on planes seen edge-on. So a step is halved (down to 2 pixels) while 1/w
// changes by more than an eighth across it, which bounds the error to 3% of its texels.
static const int kPerspectiveStep = 16;

static inline float Clampf(float v, float lo, float hi)
{
    if (!(v >= lo))  // also catches NaN
        return lo;
    if (!(v <= hi))
        return hi;
    return v;
}

// A value over n pixels as 16.16 fixed point, start and step chosen so that every pixel of
// the span stays within [0, maxValue] (the planes may overshoot by rounding at the edges).
static inline void FixRange(const RasterPlane &p, float fx, float fy, int n, float maxValue,
                            int32_t *start, int32_t *step)
{
    float v0 = Clampf(p.base + p.dx * fx + p.dy * fy, 0.0f, maxValue);
    float v1 = Clampf(v0 + p.dx * (float)(n - 1), 0.0f, maxValue);
    *start = (int32_t)(v0 * 65536.0f);
    *step = n > 1 ? (int32_t)((v1 - v0) * 65536.0f / (float)(n - 1)) : 0;
}

uint16_t RasterEncodeW16(float w)
{
    if (!(w >= 1.0f))
        return 0;
    if (w >= 65536.0f)
        return 0xFFFF;
    int e;
    float m = frexpf(w, &e);  // w = m x 2^e, m in [0.5, 1)
    int exponent = e - 1;     // 0 .. 15
    int mantissa = (int)((m * 2.0f - 1.0f) * 4096.0f);
    if (mantissa > 4095)
        mantissa = 4095;
    return (uint16_t)((exponent << 12) | mantissa);
}

template <typename T> static inline bool DepthPass(RasterCompare f, T d, T old)
{
    switch (f) {
    case RASTER_CMP_NEVER: return false;
    case RASTER_CMP_LESS: return d < old;
    case RASTER_CMP_EQUAL: return d == old;
    case RASTER_CMP_LEQUAL: return d <= old;
    case RASTER_CMP_GREATER: return d > old;
    case RASTER_CMP_NOTEQUAL: return d != old;
    case RASTER_CMP_GEQUAL: return d >= old;
    default: return true;
    }
}

// Two channels at once (0x00FF00FF lanes): a + (b - a) x f / 256, f in 0..256.
static inline uint32_t Lerp2(uint32_t a, uint32_t b, uint32_t f)
{
    return ((a * (256 - f) + b * f) >> 8) & 0x00FF00FFu;
}

static inline uint32_t Bilerp(uint32_t t00, uint32_t t10, uint32_t t01, uint32_t t11, uint32_t fu,
                              uint32_t fv)
{
    uint32_t rb0 = Lerp2(t00 & 0x00FF00FFu, t10 & 0x00FF00FFu, fu);
    uint32_t rb1 = Lerp2(t01 & 0x00FF00FFu, t11 & 0x00FF00FFu, fu);
    uint32_t ag0 = Lerp2((t00 >> 8) & 0x00FF00FFu, (t10 >> 8) & 0x00FF00FFu, fu);
    uint32_t ag1 = Lerp2((t01 >> 8) & 0x00FF00FFu, (t11 >> 8) & 0x00FF00FFu, fu);
    return Lerp2(rb0, rb1, fv) | (Lerp2(ag0, ag1, fv) << 8);
}

// Texel coordinates (16.16) of the step ends stay within 16,384 texels of the texture, so that
// they fit 32 bits; wrap first moves them near the texture by whole periods. Bounding only the
// far outliers keeps the steps between the ends straight.
static const float kTexLimit = 16384.0f;

static inline int32_t TexFix(float t, float size, bool clamp, float *period)
{
    if (clamp)
        return (int32_t)(Clampf(t, -kTexLimit, size + kTexLimit) * 65536.0f);
    *period = floorf(t / size) * size;
    return (int32_t)(Clampf(t - *period, -kTexLimit, kTexLimit) * 65536.0f);
}

template <int DEPTH, int TEX, bool BLEND, bool FOG>
static void SpanRowDraw(const RasterSpanJob &j, int y, int x0, int x1)
{
    const int n = x1 - x0;
    if (n <= 0)
        return;
    const float fx = (float)x0, fy = (float)y;
    uint16_t *cp = j.colour + (size_t)y * j.pitch + x0;
    uint16_t *zp16 = j.depth16 ? j.depth16 + (size_t)y * j.pitch + x0 : nullptr;
    float *zpf = j.depthFloat ? j.depthFloat + (size_t)y * j.pitch + x0 : nullptr;

    int32_t r, dr, g, dg, b, db, a, da, f = 0, df = 0;
    FixRange(j.r, fx, fy, n, 255.0f, &r, &dr);
    FixRange(j.g, fx, fy, n, 255.0f, &g, &dg);
    FixRange(j.b, fx, fy, n, 255.0f, &b, &db);
    FixRange(j.a, fx, fy, n, 255.0f, &a, &da);
    if (FOG)
        FixRange(j.fog, fx, fy, n, 256.0f, &f, &df);

    // Depth from its plane at every pixel; the 16-bit depth saturates pixel by pixel (near
    // geometry may lie beyond 65535). It is worked out from the pixel's own x, so that the
    // same pixel of the same plane gets the same depth whichever span it lies in (a second
    // pass over a polygon drawn once whole and once as triangles finds its depth again).
    const float zRow = (j.z.base + j.depthBias) + j.z.dy * fy, dzf = j.z.dx;
    const float oowRow = j.oow.base + j.oow.dy * fy;
    const float oow0 = j.oow.base + j.oow.dx * fx + j.oow.dy * fy;
    const float doow = j.oow.dx;

    // Texture coordinates per w at the span start; the steps are set up per segment.
    float sow = 0, tow = 0, oowT = oow0;
    const float dsow = j.sow.dx, dtow = j.tow.dx;
    uint32_t uf = 0, vf = 0;
    int32_t duf = 0, dvf = 0;
    int segLeft = 0;
    if (TEX) {
        sow = j.sow.base + j.sow.dx * fx + j.sow.dy * fy;
        tow = j.tow.base + j.tow.dx * fx + j.tow.dy * fy;
    }
    const int wl = j.texWidthLog2;
    const uint32_t wm = j.texWidthMask, hm = j.texHeightMask;
    const uint32_t *tx = j.texels;

    for (int i = 0; i < n; ++i, r += dr, g += dg, b += db, a += da, f += df, uf += (uint32_t)duf,
             vf += (uint32_t)dvf, --segLeft) {
        if (TEX && segLeft == 0) {
            // New step: exact coordinates here and kPerspectiveStep pixels on.
            int len = n - i < kPerspectiveStep ? n - i : kPerspectiveStep;
            float o0 = oowT > 1e-20f ? oowT : 1e-20f;
            while (len > 2 && fabsf(doow * (float)len) * 8.0f > o0)
                len >>= 1;
            float oowE = oowT + doow * (float)len;
            float o1 = oowE > 1e-20f ? oowE : 1e-20f;
            float u0 = sow / o0, v0 = tow / o0;
            float u1 = (sow + dsow * (float)len) / o1, v1 = (tow + dtow * (float)len) / o1;
            float pu = 0, pv = 0;
            int32_t us = TexFix(u0, j.texWidth, j.texClamp, &pu);
            int32_t vs = TexFix(v0, j.texHeight, j.texClamp, &pv);
            int32_t ue, ve;
            if (j.texClamp) {
                ue = (int32_t)(Clampf(u1, -kTexLimit, j.texWidth + kTexLimit) * 65536.0f);
                ve = (int32_t)(Clampf(v1, -kTexLimit, j.texHeight + kTexLimit) * 65536.0f);
            } else {
                ue = (int32_t)(Clampf(u1 - pu, -kTexLimit, kTexLimit) * 65536.0f);
                ve = (int32_t)(Clampf(v1 - pv, -kTexLimit, kTexLimit) * 65536.0f);
            }
            uf = (uint32_t)us;
            vf = (uint32_t)vs;
            duf = (int32_t)(((int64_t)ue - us) / len);
            dvf = (int32_t)(((int64_t)ve - vs) / len);
            if (TEX == 2) {  // bilinear samples around texel centres
                uf -= 0x8000u;
                vf -= 0x8000u;
            }
            segLeft = len;
            oowT = oowE;
            sow += dsow * (float)len;
            tow += dtow * (float)len;
        }

        // Depth test.
        uint16_t d16 = 0;
        float df32 = 0.0f;
        if (DEPTH == 1) {
            d16 = (uint16_t)Clampf(zRow + dzf * (float)(x0 + i), 0.0f, 65535.0f);
            if (!DepthPass<uint16_t>(j.depthFunc, d16, zp16[i]))
                continue;
        } else if (DEPTH == 2) {
            df32 = zRow + dzf * (float)(x0 + i);
            if (!DepthPass<float>(j.depthFunc, df32, zpf[i]))
                continue;
        } else if (DEPTH == 3) {
            float o = oowRow + doow * (float)(x0 + i);
            float w = o > 1e-30f ? 1.0f / o : 1e30f;
            if (j.wDepthFloat) {
                df32 = w * j.wScale + j.depthBias;
                if (!DepthPass<float>(j.depthFunc, df32, zpf[i]))
                    continue;
            } else {
                float v = Clampf((float)RasterEncodeW16(w) + j.depthBias, 0.0f, 65535.0f);
                d16 = (uint16_t)v;
                if (!DepthPass<uint16_t>(j.depthFunc, d16, zp16[i]))
                    continue;
            }
        }

        // Texel.
        uint32_t t = 0xFFFFFFFFu;
        if (TEX == 1) {
            uint32_t ux, vy;
            if (j.texClamp) {
                int32_t su = (int32_t)uf >> 16, sv = (int32_t)vf >> 16;
                ux = (uint32_t)(su < 0 ? 0 : (su > (int32_t)wm ? (int32_t)wm : su));
                vy = (uint32_t)(sv < 0 ? 0 : (sv > (int32_t)hm ? (int32_t)hm : sv));
            } else {
                ux = (uf >> 16) & wm;
                vy = (vf >> 16) & hm;
            }
            t = tx[(vy << wl) + ux];
        } else if (TEX == 2) {
            uint32_t ux0, ux1, vy0, vy1;
            if (j.texClamp) {
                int32_t su = (int32_t)uf >> 16, sv = (int32_t)vf >> 16;
                int32_t su1 = su + 1, sv1 = sv + 1;
                ux0 = (uint32_t)(su < 0 ? 0 : (su > (int32_t)wm ? (int32_t)wm : su));
                ux1 = (uint32_t)(su1 < 0 ? 0 : (su1 > (int32_t)wm ? (int32_t)wm : su1));
                vy0 = (uint32_t)(sv < 0 ? 0 : (sv > (int32_t)hm ? (int32_t)hm : sv));
                vy1 = (uint32_t)(sv1 < 0 ? 0 : (sv1 > (int32_t)hm ? (int32_t)hm : sv1));
            } else {
                ux0 = (uf >> 16) & wm;
                ux1 = (ux0 + 1) & wm;
                vy0 = (vf >> 16) & hm;
                vy1 = (vy0 + 1) & hm;
            }
            uint32_t fu = (uf >> 8) & 0xFF, fv = (vf >> 8) & 0xFF;
            const uint32_t *row0 = tx + (vy0 << wl), *row1 = tx + (vy1 << wl);
            t = Bilerp(row0[ux0], row0[ux1], row1[ux0], row1[ux1], fu, fv);
        }
        if (TEX && j.chromaKey && (t & 0x00FFFFFFu) == j.chromaColour)
            continue;

        // Colour and alpha combine.
        int cr, cg, cb, ca;
        int vr = r >> 16, vg = g >> 16, vb = b >> 16, va = a >> 16;
        if (!TEX || j.colourCombine == RASTER_COMBINE_DIFFUSE) {
            cr = vr;
            cg = vg;
            cb = vb;
        } else if (j.colourCombine == RASTER_COMBINE_TEXTURE) {
            cr = (int)((t >> 16) & 0xFF);
            cg = (int)((t >> 8) & 0xFF);
            cb = (int)(t & 0xFF);
        } else {
            cr = (int)((((t >> 16) & 0xFF) * (uint32_t)(vr + 1)) >> 8);
            cg = (int)((((t >> 8) & 0xFF) * (uint32_t)(vg + 1)) >> 8);
            cb = (int)(((t & 0xFF) * (uint32_t)(vb + 1)) >> 8);
        }
        if (BLEND) {
            if (!TEX || j.alphaCombine == RASTER_COMBINE_DIFFUSE)
                ca = va;
            else if (j.alphaCombine == RASTER_COMBINE_TEXTURE)
                ca = (int)(t >> 24);
            else
                ca = (int)(((t >> 24) * (uint32_t)(va + 1)) >> 8);
        } else {
            ca = 255;
        }

        if (FOG) {
            int ff = f >> 16;  // 0..256
            cr += ((j.fogR - cr) * ff) >> 8;
            cg += ((j.fogG - cg) * ff) >> 8;
            cb += ((j.fogB - cb) * ff) >> 8;
        }

        if (j.colourWrite) {
            if (BLEND) {
                uint32_t p = cp[i];
                int dr5 = (int)(p >> 11), dg6 = (int)((p >> 5) & 63), db5 = (int)(p & 31);
                int dR = (dr5 << 3) | (dr5 >> 2), dG = (dg6 << 2) | (dg6 >> 4),
                    dB = (db5 << 3) | (db5 >> 2);
                int aa = ca + (ca >> 7);  // 0..256
                cr = dR + (((cr - dR) * aa) >> 8);
                cg = dG + (((cg - dG) * aa) >> 8);
                cb = dB + (((cb - dB) * aa) >> 8);
            }
            cp[i] = (uint16_t)(((cr >> 3) << 11) | ((cg >> 2) << 5) | (cb >> 3));
        }
        if (j.depthWrite) {
            if (DEPTH == 1)
                zp16[i] = d16;
            else if (DEPTH == 2)
                zpf[i] = df32;
            else if (DEPTH == 3) {
                if (j.wDepthFloat)
                    zpf[i] = df32;
                else
                    zp16[i] = d16;
            }
        }
    }
}

template <int DEPTH, int TEX, bool BLEND, bool FOG>
static void SpanDraw(const RasterSpanJob &j, const RasterSpanRow *rows, int count)
{
    for (int k = 0; k < count; ++k)
        SpanRowDraw<DEPTH, TEX, BLEND, FOG>(j, rows[k].y, rows[k].x0, rows[k].x1);
}

template <int D, int T> static RasterSpanFn SelectBF(bool blend, bool fog)
{
    if (blend)
        return fog ? SpanDraw<D, T, true, true> : SpanDraw<D, T, true, false>;
    return fog ? SpanDraw<D, T, false, true> : SpanDraw<D, T, false, false>;
}

template <int D> static RasterSpanFn SelectT(int texKind, bool blend, bool fog)
{
    switch (texKind) {
    case 1: return SelectBF<D, 1>(blend, fog);
    case 2: return SelectBF<D, 2>(blend, fog);
    default: return SelectBF<D, 0>(blend, fog);
    }
}

RasterSpanFn RasterSpanSelectPortable(int depthKind, int texKind, bool blend, bool fog)
{
    switch (depthKind) {
    case 1: return SelectT<1>(texKind, blend, fog);
    case 2: return SelectT<2>(texKind, blend, fog);
    case 3: return SelectT<3>(texKind, blend, fog);
    default: return SelectT<0>(texKind, blend, fog);
    }
}

// The spans in use: 0 portable, 1 AVX2 (with FMA), 2 the same source built for AVX-512 (the
// F, VL, BW and DQ sets, still eight pixels at a time: the compiler gets twice the registers,
// mask registers and the three-input logic operations). -1: not yet decided, the best the
// processor has.
static int s_level = -1;

static int LevelAvailable(void)
{
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2") || !__builtin_cpu_supports("fma"))
        return 0;
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq"))
        return 2;
    return 1;
}

int RasterSpanUseLevel(int level)
{
    const int best = LevelAvailable();
    s_level = level < 0 ? 0 : (level < best ? level : best);
    return s_level;
}

bool RasterUseSimd(bool on) { return RasterSpanUseLevel(on ? 2 : 0) != 0; }

int RasterSpanMode(void)
{
    if (s_level < 0)
        s_level = LevelAvailable();
    return s_level;
}

static RasterSpanFn SelectSimd(int depthKind, int texKind, bool blend, bool fog,
                               RasterCompare func, int rows, const RasterSpanJob &job)
{
    using Select = RasterSpanFn (*)(int, int, bool, bool, RasterCompare, const RasterSpanJob &);
    static constexpr Select kSelect[2][3] = {
        {RasterSpanSelectAvx2Rows0, RasterSpanSelectAvx2Rows1, RasterSpanSelectAvx2Rows2},
        {RasterSpanSelectAvx512Rows0, RasterSpanSelectAvx512Rows1, RasterSpanSelectAvx512Rows2}};
    const int level = RasterSpanMode();
    if (level < 1 || level > 2 || rows < 0 || rows > 2)
        return nullptr;
    return kSelect[level - 1][rows](depthKind, texKind, blend, fog, func, job);
}

RasterSpanFn RasterSpanSelect(int depthKind, int texKind, bool blend, bool fog,
                              RasterCompare func, const RasterSpanJob &job)
{
    RasterSpanFn fn = SelectSimd(depthKind, texKind, blend, fog, func, 0, job);
    return fn ? fn : RasterSpanSelectPortable(depthKind, texKind, blend, fog);
}

RasterSpanFn RasterSpanSelectRowConst(int depthKind, int texKind, bool blend, bool fog,
                                      RasterCompare func, const RasterSpanJob &job)
{
    return SelectSimd(depthKind, texKind, blend, fog, func, 2, job);
}

RasterSpanFn RasterSpanSelectFogRow(int depthKind, int texKind, bool blend, bool fog,
                                    RasterCompare func, const RasterSpanJob &job)
{
    return SelectSimd(depthKind, texKind, blend, fog, func, 1, job);
}
