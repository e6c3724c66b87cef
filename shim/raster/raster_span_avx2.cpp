// AVX2 spans: the same pipeline as raster_span.cpp for eight pixels at a time, for the Z
// depths (the W depth keeps the portable routine). This file alone is built for AVX2 and FMA
// and is only called when the processor has both; it includes nothing but the span header
// and the intrinsics, so no inline code built for AVX2 can be shared with the rest.
//
// What it assumes and how it differs from the portable spans:
// - Perspective is exact at every pixel: u and v are s/w and t/w times a reciprocal of 1/w
//   (an estimate refined by one Newton step, about 22 bits), not stepped per segment.
// - Groups of eight that run past the span's end are masked; the colour and depth of the
//   masked pixels are read and written back unchanged (plain loads and stores: masked ones
//   defeat store forwarding between the overlapping spans of neighbouring triangles), which
//   the buffers' padding of 16 elements keeps inside the allocation (past the last row's end
//   at most 7).
// - Colour, alpha and fog are evaluated from their planes per group (bounded to 0..255),
//   rather than stepped, so a row costs little to start; what stays the same over the rows
//   of a primitive is set up once per call. Where those planes and 1/w do not change along
//   a row (x step exactly zero) a routine of its own evaluates them once per row.
// - One routine per depth kind, filter, blending, fog, depth compare (LESS and LEQUAL fixed,
//   the others switched per group) and row-constant shading: no per-group branch on state
//   that is the same for the whole primitive, apart from the rarer combines and chroma key.
// - Wrapped bilinear samples read each horizontal texel pair with one 64-bit load (the texel
//   buffer has one element of padding for the last); lanes at a row's last texel fetch the
//   wrapped neighbour again.
// - Products of 8-bit channels use 16-bit multiplies: every product and sum below fits in
//   16 bits unsigned (at most 255 x 256).
#include <immintrin.h>

#include <cstdint>

#include "shim/raster/raster_span.h"

namespace {

inline __m256i Ones() { return _mm256_set1_epi32(-1); }

inline __m256 CmpF(RasterCompare f, __m256 a, __m256 b)
{
    switch (f) {
    case RASTER_CMP_NEVER: return _mm256_setzero_ps();
    case RASTER_CMP_LESS: return _mm256_cmp_ps(a, b, _CMP_LT_OQ);
    case RASTER_CMP_EQUAL: return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
    case RASTER_CMP_LEQUAL: return _mm256_cmp_ps(a, b, _CMP_LE_OQ);
    case RASTER_CMP_GREATER: return _mm256_cmp_ps(a, b, _CMP_GT_OQ);
    case RASTER_CMP_NOTEQUAL: return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ);
    case RASTER_CMP_GEQUAL: return _mm256_cmp_ps(a, b, _CMP_GE_OQ);
    default: return _mm256_castsi256_ps(Ones());
    }
}

inline __m256i CmpI(RasterCompare f, __m256i a, __m256i b)  // 0 .. 65535 in 32-bit lanes
{
    switch (f) {
    case RASTER_CMP_NEVER: return _mm256_setzero_si256();
    case RASTER_CMP_LESS: return _mm256_cmpgt_epi32(b, a);
    case RASTER_CMP_EQUAL: return _mm256_cmpeq_epi32(a, b);
    case RASTER_CMP_LEQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, b), Ones());
    case RASTER_CMP_GREATER: return _mm256_cmpgt_epi32(a, b);
    case RASTER_CMP_NOTEQUAL: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, b), Ones());
    case RASTER_CMP_GEQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(b, a), Ones());
    default: return Ones();
    }
}

// Eight 32-bit lanes of values below 65536 to eight 16-bit values in order.
inline __m128i Pack16(__m256i v)
{
    __m256i p = _mm256_packus_epi32(v, v);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(p, 0xD8));
}
inline __m128i PackMask16(__m256i m)
{
    __m256i p = _mm256_packs_epi32(m, m);
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(p, 0xD8));
}

// Two 8-bit channels per 32-bit lane (0x00FF00FF form): (a (256 - f) + b f) / 256 with f
// in both 16-bit halves of every lane.
inline __m256i Lerp2(__m256i a, __m256i b, __m256i f2, __m256i inv2)
{
    __m256i s = _mm256_add_epi16(_mm256_mullo_epi16(a, inv2), _mm256_mullo_epi16(b, f2));
    return _mm256_srli_epi16(s, 8);
}

// Eight texels by index. Plain loads: the gather instruction costs about 25 cycles here on
// processors with the microcode mitigation for gather data sampling, eight loads about 8.
inline __m256i Fetch8(const int *base, __m256i idx)
{
    alignas(32) int i[8];
    _mm256_store_si256((__m256i *)i, idx);
    return _mm256_setr_epi32(base[i[0]], base[i[1]], base[i[2]], base[i[3]], base[i[4]], base[i[5]],
                             base[i[6]], base[i[7]]);
}

// Eight horizontal pairs of texels (base[i], base[i + 1]) by index, with one 64-bit load
// each (half the loads and inserts of two Fetch8): the first texels come back in *lo, the
// second in *hi. Assumes base[i + 1] is readable for every index (the texel buffer's padding
// element); where i is the last texel of a row the second value is the next row's first and
// the caller replaces it.
inline void FetchPairs8(const int *base, __m256i idx, __m256i *lo, __m256i *hi)
{
    alignas(32) int i[8];
    _mm256_store_si256((__m256i *)i, idx);
    auto pair = [&](int k) { return _mm_loadl_epi64((const __m128i *)(base + i[k])); };
    auto two = [&](int a, int b) { return _mm_unpacklo_epi64(pair(a), pair(b)); };
    // A holds the pairs of pixels 0, 1 | 4, 5 and B those of 2, 3 | 6, 7, so that taking the
    // even and odd words of both gives the pixels in order.
    __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(two(0, 1)), two(4, 5), 1);
    __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(two(2, 3)), two(6, 7), 1);
    *lo = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0x88));
    *hi = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), 0xDD));
}

// 1 / o from the estimate refined by one Newton step (about 22 bits).
inline __m256 Recip(__m256 o)
{
    __m256 rc = _mm256_rcp_ps(o);
    return _mm256_mul_ps(rc, _mm256_fnmadd_ps(o, rc, _mm256_set1_ps(2.0f)));
}

// One axis of texel coordinates for eight pixels: the integer texel of the first (and the
// second, for bilinear) sample and the 8-bit fraction.
struct Axis {
    __m256i i0, i1, frac;
};

template <bool BILINEAR>
inline Axis TexAxis(__m256 t, float size, float invSize, int mask, bool clamp)
{
    Axis a;
    if (BILINEAR)
        t = _mm256_sub_ps(t, _mm256_set1_ps(0.5f));
    if (clamp) {
        // Offset by 2 so truncation floors; bounded first (a NaN becomes the low bound).
        t = _mm256_max_ps(t, _mm256_set1_ps(-1.0f));
        t = _mm256_min_ps(t, _mm256_set1_ps(size + 1.0f));
        __m256i fix = _mm256_cvttps_epi32(
            _mm256_mul_ps(_mm256_add_ps(t, _mm256_set1_ps(2.0f)), _mm256_set1_ps(65536.0f)));
        __m256i i = _mm256_sub_epi32(_mm256_srli_epi32(fix, 16), _mm256_set1_epi32(2));
        const __m256i zero = _mm256_setzero_si256(), hi = _mm256_set1_epi32(mask);
        a.i0 = _mm256_min_epi32(_mm256_max_epi32(i, zero), hi);
        if (BILINEAR)
            a.i1 = _mm256_min_epi32(
                _mm256_max_epi32(_mm256_add_epi32(i, _mm256_set1_epi32(1)), zero), hi);
        a.frac = _mm256_and_si256(_mm256_srli_epi32(fix, 8), _mm256_set1_epi32(0xFF));
    } else {
        // Whole periods off first, so that tiling coordinates of any size stay exact enough.
        __m256 per = _mm256_mul_ps(_mm256_floor_ps(_mm256_mul_ps(t, _mm256_set1_ps(invSize))),
                                   _mm256_set1_ps(size));
        t = _mm256_sub_ps(t, per);
        __m256i fix = _mm256_cvttps_epi32(_mm256_mul_ps(t, _mm256_set1_ps(65536.0f)));
        const __m256i m = _mm256_set1_epi32(mask);
        a.i0 = _mm256_and_si256(_mm256_srai_epi32(fix, 16), m);
        if (BILINEAR)
            a.i1 = _mm256_and_si256(_mm256_add_epi32(a.i0, _mm256_set1_epi32(1)), m);
        a.frac = _mm256_and_si256(_mm256_srli_epi32(fix, 8), _mm256_set1_epi32(0xFF));
    }
    return a;
}

// CMP: a depth compare fixed at compile time (LESS or LEQUAL, the ones the drivers use for
// nearly everything), or -1 for the job's, switched on per group.
template <int DEPTH, int TEX, bool BLEND, bool FOG, int CMP, bool ROWC>
void SpanAvx2(const RasterSpanJob &j, const RasterSpanRow *rows, int count)
{
    const RasterCompare depthFunc = CMP < 0 ? j.depthFunc : (RasterCompare)CMP;
    // What stays the same over the primitive's rows.
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 lanef = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 rdx = _mm256_set1_ps(j.r.dx), gdx = _mm256_set1_ps(j.g.dx),
                 bdx = _mm256_set1_ps(j.b.dx), adx = _mm256_set1_ps(j.a.dx),
                 fdx = _mm256_set1_ps(j.fog.dx);
    const __m256 zero = _mm256_setzero_ps(), max255 = _mm256_set1_ps(255.0f),
                 max256 = _mm256_set1_ps(256.0f);
    // Colour, alpha and fog per group: plane value at the lanes, bounded, truncated.
    auto ramp = [&](__m256 base, __m256 dx, __m256 fi, __m256 hi) {
        __m256 v = _mm256_fmadd_ps(fi, dx, base);
        return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(v, zero), hi));
    };
    const float dz = j.z.dx, doow = j.oow.dx, ds = j.sow.dx, dt = j.tow.dx;
    const __m256 dzv = _mm256_set1_ps(dz), doowv = _mm256_set1_ps(doow), dsv = _mm256_set1_ps(ds),
                 dtv = _mm256_set1_ps(dt);
    const int *tx = (const int *)j.texels;
    const __m128i wl = _mm_cvtsi32_si128(j.texWidthLog2);
    const float invW = j.texInvWidth, invH = j.texInvHeight;
    const __m256i m8 = _mm256_set1_epi32(0x00FF00FF), byte = _mm256_set1_epi32(0xFF);
    const __m256i keyMask = _mm256_set1_epi32(0x00FFFFFF),
                  key = _mm256_set1_epi32((int)j.chromaColour);
    const __m256i c256 = _mm256_set1_epi32(256), one = _mm256_set1_epi32(1);
    const __m256i fogR = _mm256_set1_epi32(j.fogR), fogG = _mm256_set1_epi32(j.fogG),
                  fogB = _mm256_set1_epi32(j.fogB);

    for (int k = 0; k < count; ++k) {
        const int y = rows[k].y, x0 = rows[k].x0, n = rows[k].x1 - x0;
        if (n <= 0)
            continue;
        // The rows of a small primitive each touch a few cache lines of buffers too large for
        // the cache: fetch the ones of the row after next while this one is drawn.
        if (k + 2 < count) {
            const RasterSpanRow &pr = rows[k + 2];
            size_t at = (size_t)pr.y * j.pitch + pr.x0;
            int len = pr.x1 - pr.x0;
            if (len > 0) {
                _mm_prefetch((const char *)(j.colour + at), _MM_HINT_T0);
                _mm_prefetch((const char *)(j.colour + at + len - 1), _MM_HINT_T0);
                if (DEPTH == 2) {
                    _mm_prefetch((const char *)(j.depthFloat + at), _MM_HINT_T0);
                    _mm_prefetch((const char *)(j.depthFloat + at + len / 2), _MM_HINT_T0);
                    _mm_prefetch((const char *)(j.depthFloat + at + len - 1), _MM_HINT_T0);
                } else if (DEPTH == 1) {
                    _mm_prefetch((const char *)(j.depth16 + at), _MM_HINT_T0);
                    _mm_prefetch((const char *)(j.depth16 + at + len - 1), _MM_HINT_T0);
                }
            }
        }
        const float fx = (float)x0, fy = (float)y;
        uint16_t *cp = j.colour + (size_t)y * j.pitch + x0;
        uint16_t *zp16 = j.depth16 ? j.depth16 + (size_t)y * j.pitch + x0 : nullptr;
        float *zpf = j.depthFloat ? j.depthFloat + (size_t)y * j.pitch + x0 : nullptr;
        const __m256 r0 = _mm256_set1_ps(j.r.base + j.r.dx * fx + j.r.dy * fy);
        const __m256 g0 = _mm256_set1_ps(j.g.base + j.g.dx * fx + j.g.dy * fy);
        const __m256 b0 = _mm256_set1_ps(j.b.base + j.b.dx * fx + j.b.dy * fy);
        const __m256 a0 = _mm256_set1_ps(j.a.base + j.a.dx * fx + j.a.dy * fy);
        const __m256 f0 = _mm256_set1_ps(j.fog.base + j.fog.dx * fx + j.fog.dy * fy);
        const __m256 z0v = _mm256_set1_ps(j.z.base + j.z.dx * fx + j.z.dy * fy + j.depthBias);
        const __m256 oow0v = _mm256_set1_ps(j.oow.base + j.oow.dx * fx + j.oow.dy * fy);
        const __m256 s0v = _mm256_set1_ps(j.sow.base + j.sow.dx * fx + j.sow.dy * fy);
        const __m256 t0v = _mm256_set1_ps(j.tow.base + j.tow.dx * fx + j.tow.dy * fy);
        __m256i rowR, rowG, rowB, rowA, rowF;
        __m256 rowRc;
        if constexpr (ROWC) {
            rowR = ramp(r0, rdx, lanef, max255);
            rowG = ramp(g0, gdx, lanef, max255);
            rowB = ramp(b0, bdx, lanef, max255);
            rowA = ramp(a0, adx, lanef, max255);
            rowF = ramp(f0, fdx, lanef, max256);
            rowRc = Recip(_mm256_max_ps(oow0v, _mm256_set1_ps(1e-20f)));
        }

        for (int i = 0; i < n; i += 8) {
            const __m256 fi = _mm256_add_ps(_mm256_set1_ps((float)i), lanef);
            __m256i m = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);

            // Depth test.
            __m256 zf = _mm256_setzero_ps(), oldf = _mm256_setzero_ps();
            __m256i zi = _mm256_setzero_si256();
            __m128i old16 = _mm_setzero_si128();
            if (DEPTH == 2) {
                zf = _mm256_fmadd_ps(fi, dzv, z0v);
                oldf = _mm256_loadu_ps(zpf + i);  // the padding keeps the group inside
                m = _mm256_and_si256(m, _mm256_castps_si256(CmpF(depthFunc, zf, oldf)));
            } else if (DEPTH == 1) {
                __m256 v = _mm256_fmadd_ps(fi, dzv, z0v);
                v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(65535.0f));
                zi = _mm256_cvttps_epi32(v);
                old16 = _mm_loadu_si128((const __m128i *)(zp16 + i));
                m = _mm256_and_si256(m, CmpI(depthFunc, zi, _mm256_cvtepu16_epi32(old16)));
            }
            if (DEPTH && _mm256_testz_si256(m, m))
                continue;

            // Texels.
            __m256i t = _mm256_set1_epi32(-1);
            if (TEX) {
                __m256 rc;
                if constexpr (ROWC)
                    rc = rowRc;
                else
                    rc = Recip(_mm256_max_ps(_mm256_fmadd_ps(fi, doowv, oow0v),
                                             _mm256_set1_ps(1e-20f)));
                __m256 u = _mm256_mul_ps(_mm256_fmadd_ps(fi, dsv, s0v), rc);
                __m256 v = _mm256_mul_ps(_mm256_fmadd_ps(fi, dtv, t0v), rc);
                Axis au = TexAxis<TEX == 2>(u, j.texWidth, invW, (int)j.texWidthMask, j.texClamp);
                Axis av = TexAxis<TEX == 2>(v, j.texHeight, invH, (int)j.texHeightMask, j.texClamp);
                __m256i row0 = _mm256_sll_epi32(av.i0, wl);
                if (TEX == 1) {
                    t = Fetch8(tx, _mm256_add_epi32(row0, au.i0));
                } else {
                    __m256i row1 = _mm256_sll_epi32(av.i1, wl);
                    __m256i t00, t10, t01, t11;
                    if (j.texClamp) {
                        t00 = Fetch8(tx, _mm256_add_epi32(row0, au.i0));
                        t10 = Fetch8(tx, _mm256_add_epi32(row0, au.i1));
                        t01 = Fetch8(tx, _mm256_add_epi32(row1, au.i0));
                        t11 = Fetch8(tx, _mm256_add_epi32(row1, au.i1));
                    } else {
                        // Wrapped, the second texel is the next one in memory except where
                        // the first is the last of its row: those lanes fetch it again.
                        FetchPairs8(tx, _mm256_add_epi32(row0, au.i0), &t00, &t10);
                        FetchPairs8(tx, _mm256_add_epi32(row1, au.i0), &t01, &t11);
                        __m256i edge = _mm256_cmpeq_epi32(au.i1, _mm256_setzero_si256());
                        if (!_mm256_testz_si256(edge, edge)) {
                            t10 = _mm256_blendv_epi8(t10, Fetch8(tx, row0), edge);
                            t11 = _mm256_blendv_epi8(t11, Fetch8(tx, row1), edge);
                        }
                    }
                    __m256i fu2 = _mm256_or_si256(au.frac, _mm256_slli_epi32(au.frac, 16));
                    __m256i fv2 = _mm256_or_si256(av.frac, _mm256_slli_epi32(av.frac, 16));
                    __m256i iu2 = _mm256_sub_epi16(_mm256_set1_epi32(0x01000100), fu2);
                    __m256i iv2 = _mm256_sub_epi16(_mm256_set1_epi32(0x01000100), fv2);
                    __m256i rb0 =
                        Lerp2(_mm256_and_si256(t00, m8), _mm256_and_si256(t10, m8), fu2, iu2);
                    __m256i rb1 =
                        Lerp2(_mm256_and_si256(t01, m8), _mm256_and_si256(t11, m8), fu2, iu2);
                    __m256i ag0 = Lerp2(_mm256_and_si256(_mm256_srli_epi32(t00, 8), m8),
                                        _mm256_and_si256(_mm256_srli_epi32(t10, 8), m8), fu2, iu2);
                    __m256i ag1 = Lerp2(_mm256_and_si256(_mm256_srli_epi32(t01, 8), m8),
                                        _mm256_and_si256(_mm256_srli_epi32(t11, 8), m8), fu2, iu2);
                    __m256i rb = Lerp2(rb0, rb1, fv2, iv2), ag = Lerp2(ag0, ag1, fv2, iv2);
                    t = _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8));
                }
                if (j.chromaKey) {
                    __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(t, keyMask), key);
                    m = _mm256_andnot_si256(keyed, m);
                    if (_mm256_testz_si256(m, m))
                        continue;
                }
            }

            // Colour and alpha combine.
            __m256i dr, dg, db;
            if constexpr (ROWC) {
                dr = rowR;
                dg = rowG;
                db = rowB;
            } else {
                dr = ramp(r0, rdx, fi, max255);
                dg = ramp(g0, gdx, fi, max255);
                db = ramp(b0, bdx, fi, max255);
            }
            __m256i cr, cg, cb, ca = _mm256_set1_epi32(255);
            if (!TEX || j.colourCombine == RASTER_COMBINE_DIFFUSE) {
                cr = dr;
                cg = dg;
                cb = db;
            } else {
                cr = _mm256_and_si256(_mm256_srli_epi32(t, 16), byte);
                cg = _mm256_and_si256(_mm256_srli_epi32(t, 8), byte);
                cb = _mm256_and_si256(t, byte);
                if (j.colourCombine == RASTER_COMBINE_MODULATE) {
                    cr = _mm256_srli_epi32(_mm256_mullo_epi16(cr, _mm256_add_epi32(dr, one)), 8);
                    cg = _mm256_srli_epi32(_mm256_mullo_epi16(cg, _mm256_add_epi32(dg, one)), 8);
                    cb = _mm256_srli_epi32(_mm256_mullo_epi16(cb, _mm256_add_epi32(db, one)), 8);
                }
            }
            if (BLEND) {
                __m256i da;
                if constexpr (ROWC)
                    da = rowA;
                else
                    da = ramp(a0, adx, fi, max255);
                if (!TEX || j.alphaCombine == RASTER_COMBINE_DIFFUSE)
                    ca = da;
                else if (j.alphaCombine == RASTER_COMBINE_TEXTURE)
                    ca = _mm256_srli_epi32(t, 24);
                else
                    ca = _mm256_srli_epi32(
                        _mm256_mullo_epi16(_mm256_srli_epi32(t, 24), _mm256_add_epi32(da, one)), 8);
            }

            if (FOG) {
                __m256i f;
                if constexpr (ROWC)
                    f = rowF;
                else
                    f = ramp(f0, fdx, fi, max256);
                __m256i nf = _mm256_sub_epi32(c256, f);
                cr = _mm256_srli_epi32(
                    _mm256_add_epi16(_mm256_mullo_epi16(cr, nf), _mm256_mullo_epi16(fogR, f)), 8);
                cg = _mm256_srli_epi32(
                    _mm256_add_epi16(_mm256_mullo_epi16(cg, nf), _mm256_mullo_epi16(fogG, f)), 8);
                cb = _mm256_srli_epi32(
                    _mm256_add_epi16(_mm256_mullo_epi16(cb, nf), _mm256_mullo_epi16(fogB, f)), 8);
            }

            if (j.colourWrite) {
                // The stored pixels are read for every group, also where all eight pass and
                // they are not needed: whether a group is whole is close to random, and a
                // branch on it costs more in mispredictions than the read and the merge.
                __m128i old = _mm_loadu_si128((const __m128i *)(cp + i));
                if (BLEND) {
                    __m256i p = _mm256_cvtepu16_epi32(old);
                    __m256i r5 = _mm256_srli_epi32(p, 11);
                    __m256i g6 = _mm256_and_si256(_mm256_srli_epi32(p, 5), _mm256_set1_epi32(63));
                    __m256i b5 = _mm256_and_si256(p, _mm256_set1_epi32(31));
                    __m256i pr =
                        _mm256_or_si256(_mm256_slli_epi32(r5, 3), _mm256_srli_epi32(r5, 2));
                    __m256i pg =
                        _mm256_or_si256(_mm256_slli_epi32(g6, 2), _mm256_srli_epi32(g6, 4));
                    __m256i pb =
                        _mm256_or_si256(_mm256_slli_epi32(b5, 3), _mm256_srli_epi32(b5, 2));
                    __m256i aa = _mm256_add_epi32(ca, _mm256_srli_epi32(ca, 7)),
                            na = _mm256_sub_epi32(c256, aa);
                    cr = _mm256_srli_epi32(
                        _mm256_add_epi16(_mm256_mullo_epi16(cr, aa), _mm256_mullo_epi16(pr, na)),
                        8);
                    cg = _mm256_srli_epi32(
                        _mm256_add_epi16(_mm256_mullo_epi16(cg, aa), _mm256_mullo_epi16(pg, na)),
                        8);
                    cb = _mm256_srli_epi32(
                        _mm256_add_epi16(_mm256_mullo_epi16(cb, aa), _mm256_mullo_epi16(pb, na)),
                        8);
                }
                __m256i out =
                    _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(cr, 3), 11),
                                    _mm256_or_si256(_mm256_slli_epi32(_mm256_srli_epi32(cg, 2), 5),
                                                    _mm256_srli_epi32(cb, 3)));
                __m128i res = _mm_blendv_epi8(old, Pack16(out), PackMask16(m));
                _mm_storeu_si128((__m128i *)(cp + i), res);
            }
            if (j.depthWrite) {
                if (DEPTH == 2)
                    _mm256_storeu_ps(zpf + i, _mm256_blendv_ps(oldf, zf, _mm256_castsi256_ps(m)));
                else if (DEPTH == 1)
                    _mm_storeu_si128((__m128i *)(zp16 + i),
                                     _mm_blendv_epi8(old16, Pack16(zi), PackMask16(m)));
            }
        }
    }
}

template <int D, int T, int C, bool R> RasterSpanFn SelectBF(bool blend, bool fog)
{
    if (blend)
        return fog ? SpanAvx2<D, T, true, true, C, R> : SpanAvx2<D, T, true, false, C, R>;
    return fog ? SpanAvx2<D, T, false, true, C, R> : SpanAvx2<D, T, false, false, C, R>;
}

template <int D, int C, bool R> RasterSpanFn SelectT(int texKind, bool blend, bool fog)
{
    switch (texKind) {
    case 1: return SelectBF<D, 1, C, R>(blend, fog);
    case 2: return SelectBF<D, 2, C, R>(blend, fog);
    default: return SelectBF<D, 0, C, R>(blend, fog);
    }
}

template <int D, bool R>
RasterSpanFn SelectC(int texKind, bool blend, bool fog, RasterCompare func)
{
    switch (func) {
    case RASTER_CMP_LESS: return SelectT<D, RASTER_CMP_LESS, R>(texKind, blend, fog);
    case RASTER_CMP_LEQUAL: return SelectT<D, RASTER_CMP_LEQUAL, R>(texKind, blend, fog);
    default: return SelectT<D, -1, R>(texKind, blend, fog);
    }
}

template <bool R>
RasterSpanFn SelectD(int depthKind, int texKind, bool blend, bool fog, RasterCompare func)
{
    switch (depthKind) {
    case 0: return SelectT<0, -1, R>(texKind, blend, fog);
    case 1: return SelectC<1, R>(texKind, blend, fog, func);
    case 2: return SelectC<2, R>(texKind, blend, fog, func);
    default: return nullptr;
    }
}

}  // namespace

RasterSpanFn RasterSpanSelectAvx2(int depthKind, int texKind, bool blend, bool fog,
                                  RasterCompare func, bool rowConst)
{
    return rowConst ? SelectD<true>(depthKind, texKind, blend, fog, func)
                    : SelectD<false>(depthKind, texKind, blend, fog, func);
}
