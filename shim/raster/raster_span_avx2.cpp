// AVX2 spans: the same pipeline as raster_span.cpp for eight pixels at a time, for the Z
// depths (the W depth keeps the portable routine). This file alone is built for AVX2 and FMA
// and is only called when the processor has both; it includes nothing but the span header,
// the intrinsics and headers of types alone, so no inline code built for AVX2 can be shared
// with the rest. raster_span_avx512.cpp builds it once more for AVX-512 processors (same
// source, same pixels; the compiler gets 32 registers and mask registers).
//
// How the eight pixels of a group are held:
// - Positions, depth, 1/w and texture coordinates as eight 32-bit lanes (floats, or 16.16
//   fixed point texel coordinates).
// - Colours in "word form": two registers of 16-bit channels b, g, r, a per pixel, the first
//   holding pixels 0, 1 | 4, 5 and the second 2, 3 | 6, 7 (what unpacking the bytes of eight
//   0xAARRGGBB lanes gives, so packing the two gives the lanes back in order). Every product
//   of the colour pipeline is one 16-bit multiply for all four channels of four pixels; every
//   product and sum below fits 16 bits unsigned (at most 255 x 256).
//
// What it assumes and how it differs from the portable spans:
// - Perspective is exact at every pixel: u and v are s/w and t/w times a reciprocal of 1/w
//   (an estimate refined by one Newton step, about 22 bits), not stepped per segment. Where
//   1/w does not change along a row the row is affine and its coordinates are stepped in
//   16.16 fixed point, as the portable spans do.
// - Wrapped coordinates lose their whole periods once per primitive (those of its first
//   row's start), so that 16.16 fixed point holds them; a primitive spanning more than
//   32,768 texels samples garbage texels, never outside the texture.
// - Depth is worked out from each pixel's own x rather than stepped from the row start, so
//   that one plane gives one depth per pixel whichever span the pixel lies in.
// - Bilinear filtering reads the texture's block table (each texel's 2 x 2 block, 16 bytes,
//   one load per pixel) and weighs with 6-bit fractions through two multiply-add
//   instructions; textures too large for a table read the four texels one by one.
// - Groups of eight that run past the span's end are masked; the colour and depth of the
//   masked pixels are read and written back unchanged (plain loads and stores: masked ones
//   defeat store forwarding between the overlapping spans of neighbouring triangles), which
//   the buffers' padding of 16 elements keeps inside the allocation (past the last row's end
//   at most 7).
// - Colour, alpha and fog are stepped per group in 16-bit fixed point with 7 (fog 6)
//   fraction bits from values worked out exactly at the row start; inside a primitive they
//   change by at most 255 over a row, so the steps of eight pixels fit 16 bits. Where they do
//   not change along a row (x step exactly zero) a routine of its own works the whole colour
//   pipeline before texturing out once per row; where only the fog does not, another works
//   the fog out once per row. (Fog the same all over an untextured primitive never reaches
//   the spans: the set-up folds it into the colour planes.)
// - One routine per depth kind, filter, blending, fog, depth compare (LESS and LEQUAL fixed,
//   the others switched per group), row-constant shading and the common textured settings
//   (texel colour combined, no chroma key, colour written, wrapped, block table): no
//   per-group branch on state that is the same for the whole primitive, apart from the
//   rarer settings in the general routines.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "shim/raster/raster_span.h"

// Each build of this file holds the routines of one row kind (RASTER_SPAN_ROWS, see
// RasterSpanSelectAvx2Rows0), under the name of its selection routine: this file holds the
// general AVX2 routines, raster_span_avx512.cpp builds it again for AVX-512, and the build
// writes the files of the other row kinds (shim/raster/CMakeLists.txt). All of them in one
// file took minutes to compile, longest of the whole build.
#ifndef RASTER_SPAN_ROWS
#define RASTER_SPAN_ROWS 0
#endif
#ifndef RASTER_SPAN_SELECT
#define RASTER_SPAN_SELECT RasterSpanSelectAvx2Rows0
#endif

// The planes are read as vectors: z, oow, sow, tow, r, g, b, a, fog, three floats each, in a row.
static_assert(sizeof(RasterPlane) == 3 * sizeof(float), "a plane is three floats");
static_assert(offsetof(RasterSpanJob, r) == offsetof(RasterSpanJob, z) + 12 * sizeof(float) &&
                  offsetof(RasterSpanJob, fog) == offsetof(RasterSpanJob, z) + 24 * sizeof(float),
              "the colour and fog planes follow the depth plane in order");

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

// 1 / o from the estimate refined by one Newton step (about 22 bits).
inline __m256 Recip(__m256 o)
{
    __m256 rc = _mm256_rcp_ps(o);
    return _mm256_mul_ps(rc, _mm256_fnmadd_ps(o, rc, _mm256_set1_ps(2.0f)));
}

inline float FloorScalar(float v) { return _mm_cvtss_f32(_mm_floor_ss(_mm_setzero_ps(), _mm_set_ss(v))); }

// Colours in word form (see the head comment).
struct Px {
    __m256i lo, hi;
};

inline __m256i Pack(const Px &p) { return _mm256_packus_epi16(p.lo, p.hi); }
inline Px Same(__m256i v) { return {v, v}; }
// One 16-bit value per channel, the same for every pixel.
inline __m256i Words(int b, int g, int r, int a)
{
    return _mm256_set1_epi64x((long long)(uint16_t)b | ((long long)(uint16_t)g << 16) |
                              ((long long)(uint16_t)r << 32) | ((long long)(uint16_t)a << 48));
}
// (x y) >> 8 per channel.
inline Px MulShift(const Px &x, const Px &y)
{
    return {_mm256_srli_epi16(_mm256_mullo_epi16(x.lo, y.lo), 8),
            _mm256_srli_epi16(_mm256_mullo_epi16(x.hi, y.hi), 8)};
}
// (x y + z) >> 8 per channel.
inline Px MulAddShift(const Px &x, const Px &y, const Px &z)
{
    return {_mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x.lo, y.lo), z.lo), 8),
            _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(x.hi, y.hi), z.hi), 8)};
}

// The constants of the inner loop, made once per call and hidden from the compiler's constant
// folding: otherwise it builds each of them anew in every group (three instructions apiece)
// rather than keep them in a register or read them from the stack.
template <typename T> inline T Opaque(T v)
{
    __asm__("" : "+x"(v));
    return v;
}
struct SpanK {
    __m256i mask565, madd565a, madd565b;       // To565
    __m256i loIdx, hiIdx, up, cut, widen;      // From565
    __m256i c63, c64, c256w, one16, alphaIdx;  // fractions, weights, combines, blending
};
inline SpanK MakeK()
{
    SpanK k;
    k.mask565 = Opaque(_mm256_set1_epi32(0x00F8FCF8));
    k.madd565a = Opaque(_mm256_set1_epi32(0x00014001));
    k.madd565b = Opaque(_mm256_set1_epi32(0x08000001));
    k.loIdx = Opaque(_mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 8, 9, 8, 9, 8,
                                      9, 8, 9, 10, 11, 10, 11, 10, 11, 10, 11));
    k.hiIdx = Opaque(_mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 6, 7, 6, 7, 6, 7, 6, 7, 12, 13, 12, 13,
                                      12, 13, 12, 13, 14, 15, 14, 15, 14, 15, 14, 15));
    k.up = Opaque(Words(2048, 32, 1, 0));
    k.cut = Opaque(Words(0xF800, 0xFC00, 0xF800, 0));
    k.widen = Opaque(Words(0x108, 0x104, 0x108, 0));
    k.c63 = Opaque(_mm256_set1_epi32(63));
    k.c64 = Opaque(_mm256_set1_epi32(64));
    k.c256w = Opaque(_mm256_set1_epi16(256));
    k.one16 = Opaque(_mm256_set1_epi16(1));
    k.alphaIdx = Opaque(_mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6,
                                         7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
    return k;
}

// Eight 0xAARRGGBB lanes to RGB 565 in order.
inline __m128i To565(__m256i d, const SpanK &k)
{
    // b & F8 + (g & FC) x 64 in the low word, r & F8 in the high one; then + high x 2048:
    // eight times the 565 value.
    __m256i m = _mm256_and_si256(d, k.mask565);
    __m256i w = _mm256_maddubs_epi16(m, k.madd565a);
    __m256i v = _mm256_madd_epi16(w, k.madd565b);
    return Pack16(_mm256_srli_epi32(v, 3));
}

// Eight RGB 565 pixels in word form, each channel widened to 8 bits by repeating its top bits.
inline Px From565(__m128i p, const SpanK &k)
{
    __m256i both = _mm256_broadcastsi128_si256(p);
    // Every pixel's 16 bits into its four channel words (lo takes pixels 0, 1 | 4, 5); each
    // field to the top of its word, cut, then x 33 / 4 (5 bits) or x 65 / 16 (6 bits).
    auto one = [&](__m256i v) {
        v = _mm256_and_si256(_mm256_mullo_epi16(v, k.up), k.cut);
        return _mm256_mulhi_epu16(v, k.widen);
    };
    return {one(_mm256_shuffle_epi8(both, k.loIdx)), one(_mm256_shuffle_epi8(both, k.hiIdx))};
}

// The index of each lane's texel (or block) into a stack buffer, so that the loads that
// follow take their addresses from plain integer loads rather than extractions from the
// vector, which all compete for one execution port.
struct Lanes {
    alignas(32) uint32_t v[8];
};
inline void Spill(Lanes *l, __m256i idx)
{
    _mm256_store_si256((__m256i *)l->v, idx);
    __asm__("" : "+m"(*l));  // keep the store and the reloads: no extraction from the vector
}

// Eight texels by index, in order.
inline __m256i Fetch8(const uint32_t *base, __m256i idx)
{
    Lanes l;
    Spill(&l, idx);
    __m128i a = _mm_cvtsi32_si128((int)base[l.v[0]]);
    a = _mm_insert_epi32(a, (int)base[l.v[1]], 1);
    a = _mm_insert_epi32(a, (int)base[l.v[2]], 2);
    a = _mm_insert_epi32(a, (int)base[l.v[3]], 3);
    __m128i b = _mm_cvtsi32_si128((int)base[l.v[4]]);
    b = _mm_insert_epi32(b, (int)base[l.v[5]], 1);
    b = _mm_insert_epi32(b, (int)base[l.v[6]], 2);
    b = _mm_insert_epi32(b, (int)base[l.v[7]], 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// One axis of 16.16 texel coordinates: the texel of the first sample, and for bilinear the
// 6-bit fraction towards the next. Clamped, the fraction is dropped where the first sample
// is outside the texture or on its last texel, so the block's second texel never counts.
template <bool BILINEAR>
inline __m256i TexAxis(__m256i fix, int mask, bool clamp, __m256i *frac, const SpanK &k)
{
    __m256i i = _mm256_srai_epi32(fix, 16);
    const __m256i m = _mm256_set1_epi32(mask);
    if (BILINEAR)
        *frac = _mm256_and_si256(_mm256_srli_epi32(fix, 10), k.c63);
    if (!clamp)
        return _mm256_and_si256(i, m);
    if (BILINEAR) {
        __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), i),
                                      _mm256_cmpgt_epi32(i, _mm256_set1_epi32(mask - 1)));
        *frac = _mm256_andnot_si256(out, *frac);
    }
    return _mm256_min_epi32(_mm256_max_epi32(i, _mm256_setzero_si256()), m);
}

// Eight bilinear samples in word form, each channel times 256 (in the high byte, as the
// combines take them). Weights per pixel: u as bytes (64 - fu, fu) for the
// byte pairs of a block row, v as words (64 - fv, fv) for the two rows' sums.
template <bool QUADS>
inline Px Bilinear(const RasterSpanJob &j, __m256i iu, __m256i iv, __m256i fu, __m256i fv,
                   const SpanK &k)
{
    __m256i wu = _mm256_or_si256(_mm256_slli_epi32(fu, 8), _mm256_sub_epi32(k.c64, fu));
    wu = _mm256_or_si256(wu, _mm256_slli_epi32(wu, 16));
    __m256i wv =
        _mm256_or_si256(_mm256_sub_epi32(k.c64, fv), _mm256_slli_epi32(fv, 16));
    __m256i idx = _mm256_add_epi32(_mm256_sll_epi32(iv, _mm_cvtsi32_si128(j.texWidthLog2)), iu);
    Lanes l;
    __m256i q[4];
    if (QUADS || j.texQuads) {
        Spill(&l, _mm256_slli_epi32(idx, 4));
        const uint8_t *b = j.texQuads;
        // Register k holds pixel k in its low half and pixel k + 4 in its high half.
        for (int p = 0; p < 4; ++p)
            q[p] = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128((const __m128i *)(b + l.v[p]))),
                _mm_loadu_si128((const __m128i *)(b + l.v[p + 4])), 1);
    } else {
        // No table: the four texels one by one, then transposed to the block layout.
        const uint32_t *t = j.texels;
        const __m256i m = _mm256_set1_epi32((int)j.texWidthMask);
        __m256i iu1 = j.texClamp ? _mm256_min_epi32(_mm256_add_epi32(iu, _mm256_set1_epi32(1)), m)
                                 : _mm256_and_si256(_mm256_add_epi32(iu, _mm256_set1_epi32(1)), m);
        __m256i mv = _mm256_set1_epi32((int)j.texHeightMask);
        __m256i iv1 = j.texClamp ? _mm256_min_epi32(_mm256_add_epi32(iv, _mm256_set1_epi32(1)), mv)
                                 : _mm256_and_si256(_mm256_add_epi32(iv, _mm256_set1_epi32(1)), mv);
        __m128i wl = _mm_cvtsi32_si128(j.texWidthLog2);
        Lanes l10, l01, l11;
        Spill(&l, idx);
        Spill(&l10, _mm256_add_epi32(_mm256_sll_epi32(iv, wl), iu1));
        Spill(&l01, _mm256_add_epi32(_mm256_sll_epi32(iv1, wl), iu));
        Spill(&l11, _mm256_add_epi32(_mm256_sll_epi32(iv1, wl), iu1));
        const __m128i tr = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        auto block = [&](int p) {
            __m128i v = _mm_setr_epi32((int)t[l.v[p]], (int)t[l10.v[p]], (int)t[l01.v[p]],
                                       (int)t[l11.v[p]]);
            return _mm_shuffle_epi8(v, tr);
        };
        for (int p = 0; p < 4; ++p)
            q[p] = _mm256_inserti128_si256(_mm256_castsi128_si256(block(p)), block(p + 4), 1);
    }
    // Block p with the weights of its pixels (lane p of each half: the shuffle pattern
    // P x 0x55 must be a constant): per channel top and bottom row (x 64), then b, g, r, a
    // (x 256).
    auto weigh = [&](__m256i block, auto pattern) {
        constexpr int P = decltype(pattern)::value;
        __m256i h = _mm256_maddubs_epi16(block, _mm256_shuffle_epi32(wu, P));
        return _mm256_srli_epi32(_mm256_madd_epi16(h, _mm256_shuffle_epi32(wv, P)), 4);
    };
    const __m256i d[4] = {weigh(q[0], std::integral_constant<int, 0x00>{}),
                          weigh(q[1], std::integral_constant<int, 0x55>{}),
                          weigh(q[2], std::integral_constant<int, 0xAA>{}),
                          weigh(q[3], std::integral_constant<int, 0xFF>{})};
    // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7: the word form.
    return {_mm256_packus_epi32(d[0], d[1]), _mm256_packus_epi32(d[2], d[3])};
}

// A linear value of each colour channel per pixel in word form, stepped per group: 16-bit
// fixed point with a given number of fraction bits. The offsets of the group's pixels from
// the row start and the step of eight pixels are worked out once per primitive.
struct WordRamp {
    Px v;
    __m256i step;
};
struct RampTerms {
    Px offset;
    __m256i step;
    float scale;
};

// From the x steps of b, g, r, a (lanes past a row's end may saturate: they are masked).
inline RampTerms RampTermsOf(__m128 dc, float scale)
{
    const __m256 d = _mm256_mul_ps(_mm256_set_m128(dc, dc), _mm256_set1_ps(scale));
    auto at = [&](float p0, float p1) {  // pixel p0 in the low half, p1 in the high half
        return _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_setr_ps(p0, p0, p0, p0, p1, p1, p1, p1), d));
    };
    RampTerms t;
    t.offset.lo = _mm256_packs_epi32(at(0, 4), at(1, 5));
    t.offset.hi = _mm256_packs_epi32(at(2, 6), at(3, 7));
    __m128i s = _mm_cvtps_epi32(_mm_mul_ps(dc, _mm_set1_ps(8.0f * scale)));
    t.step = _mm256_broadcastq_epi64(_mm_packs_epi32(s, s));
    t.scale = scale;
    return t;
}

// The ramp of a row from the exact values of b, g, r, a at its first pixel.
inline WordRamp RampStart(const RampTerms &t, __m128 start)
{
    __m128i s = _mm_cvtps_epi32(_mm_mul_ps(start, _mm_set1_ps(t.scale)));
    __m256i b = _mm256_broadcastq_epi64(_mm_packs_epi32(s, s));
    return {{_mm256_adds_epi16(b, t.offset.lo), _mm256_adds_epi16(b, t.offset.hi)}, t.step};
}

inline void RampStep(WordRamp *w)
{
    w->v.lo = _mm256_adds_epi16(w->v.lo, w->step);
    w->v.hi = _mm256_adds_epi16(w->v.hi, w->step);
}

// The ramp's values bounded below by 0 (and above by hi, in fixed point, where HI is set;
// colours saturate at 255.99 in 7 fraction bits already) and turned to integers.
template <int SHIFT, bool HI> inline Px RampValue(const WordRamp &w, int hiFixed)
{
    const __m256i z = _mm256_setzero_si256();
    __m256i lo = _mm256_max_epi16(w.v.lo, z), hi = _mm256_max_epi16(w.v.hi, z);
    if (HI) {
        const __m256i h = _mm256_set1_epi16((short)hiFixed);
        lo = _mm256_min_epi16(lo, h);
        hi = _mm256_min_epi16(hi, h);
    }
    return {_mm256_srli_epi16(lo, SHIFT), _mm256_srli_epi16(hi, SHIFT)};
}


// CMP: a depth compare fixed at compile time (LESS or LEQUAL, the ones the drivers use for
// nearly everything), or -1 for the job's, switched on per group.
// PLAIN: the common textured case known at compile time (see RasterSpanSelectAvx2): the
// texel's colour (and alpha where blended) combined, no chroma key, colour written, wrapped
// coordinates, and for bilinear filtering the block table.
// ROWS: 2 where colour, alpha, fog and 1/w do not change along a row (the colour pipeline
// before texturing is worked out once per row), 1 where only the fog does not (it is worked
// out once per row, the rest per group), 0 in general.
template <int DEPTH, int TEX, bool BLEND, bool FOG, int CMP, int ROWS, bool PLAIN>
void SpanAvx2(const RasterSpanJob &j, const RasterSpanRow *rows, int count)
{
    constexpr bool ROWC = ROWS == 2;
    constexpr bool FOGROW = FOG && ROWS == 1;
    const RasterCompare depthFunc = CMP < 0 ? j.depthFunc : (RasterCompare)CMP;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 lanef = _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7);

    // What stays the same over the primitive's rows. Texel coordinates are 16.16 fixed point
    // per w, bilinear ones around texel centres (half a texel less, times 1/w).
    const float fixScale = 65536.0f;
    const float half = TEX == 2 ? 0.5f : 0.0f;
    float sB = (j.sow.base - half * j.oow.base) * fixScale,
          sDx = (j.sow.dx - half * j.oow.dx) * fixScale,
          sDy = (j.sow.dy - half * j.oow.dy) * fixScale;
    float tB = (j.tow.base - half * j.oow.base) * fixScale,
          tDx = (j.tow.dx - half * j.oow.dx) * fixScale,
          tDy = (j.tow.dy - half * j.oow.dy) * fixScale;
    if (TEX && (PLAIN || !j.texClamp) && count > 0) {
        // Wrapped: the whole periods of the first row's start off the planes (s/w - p 1/w),
        // once for the primitive, so that its coordinates fit 16.16 fixed point.
        const float fx = (float)rows[0].x0, fy = (float)rows[0].y;
        float o = j.oow.base + j.oow.dx * fx + j.oow.dy * fy;
        o = o > 1e-20f ? o : 1e-20f;
        float pu = FloorScalar((sB + sDx * fx + sDy * fy) / o / (j.texWidth * fixScale)) *
                   (j.texWidth * fixScale);
        float pv = FloorScalar((tB + tDx * fx + tDy * fy) / o / (j.texHeight * fixScale)) *
                   (j.texHeight * fixScale);
        sB -= pu * j.oow.base;
        sDx -= pu * j.oow.dx;
        sDy -= pu * j.oow.dy;
        tB -= pv * j.oow.base;
        tDx -= pv * j.oow.dx;
        tDy -= pv * j.oow.dy;
    }
    const bool clamp = !PLAIN && j.texClamp;
    const int wl = j.texWidthLog2;
    const int maskU = (int)j.texWidthMask, maskV = (int)j.texHeightMask;

    // Combines as word masks: the slots (b, g, r | a) that take the texel rather than the
    // diffuse value, and those multiplied by the diffuse value.
    const bool alphaUsed = BLEND;
    auto slots = [&](bool rgb, bool a) {
        return Words(rgb ? -1 : 0, rgb ? -1 : 0, rgb ? -1 : 0, (a && alphaUsed) ? -1 : 0);
    };
    const RasterCombine cc = j.colourCombine, ac = j.alphaCombine;
    const __m256i selTex = slots(cc != RASTER_COMBINE_DIFFUSE, ac != RASTER_COMBINE_DIFFUSE);
    const __m256i selMod = slots(cc == RASTER_COMBINE_MODULATE, ac == RASTER_COMBINE_MODULATE);
    const bool allTex =
        PLAIN || (cc != RASTER_COMBINE_DIFFUSE && (!alphaUsed || ac != RASTER_COMBINE_DIFFUSE));
    const bool allMod = cc == RASTER_COMBINE_MODULATE && (!alphaUsed || ac == RASTER_COMBINE_MODULATE);
    const bool noMod = cc != RASTER_COMBINE_MODULATE && (!alphaUsed || ac != RASTER_COMBINE_MODULATE);
    const SpanK kc = MakeK();
    const __m256i c256 = kc.c256w, one16 = kc.one16;
    const __m256i fogWords = Words(j.fogB, j.fogG, j.fogR, 0);
    const __m256i alphaIdx = kc.alphaIdx;
    const __m256i keyMask = _mm256_set1_epi32(0x00FFFFFF),
                  key = _mm256_set1_epi32((int)j.chromaColour);
    const __m256 dzv = _mm256_set1_ps(j.z.dx), doowv = _mm256_set1_ps(j.oow.dx),
                 dsv = _mm256_set1_ps(sDx), dtv = _mm256_set1_ps(tDx);
    // Planes evaluated together at each row start: b, g, r, a, fog x 3, 0 (gathered from the
    // job's planes) and z + bias, 1/w, s, t (texel coordinate planes as above).
    const float *pl = &j.z.base;
    const __m256 l1 = _mm256_loadu_ps(pl + 12), l2 = _mm256_loadu_ps(pl + 19);
    auto gather = [&](__m256i from1, __m256i from2, int take2) {
        __m256 v = _mm256_blendv_ps(_mm256_permutevar8x32_ps(l1, from1),
                                    _mm256_permutevar8x32_ps(l2, from2),
                                    _mm256_castsi256_ps(_mm256_cmpgt_epi32(
                                        _mm256_and_si256(_mm256_set1_epi32(take2),
                                                         _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128)),
                                        _mm256_setzero_si256())));
        return _mm256_blend_ps(v, _mm256_setzero_ps(), 0x80);
    };
    // l1 holds r.base .. b.dx, l2 b.dx .. fog.dy.
    const __m256 cfBase = gather(_mm256_setr_epi32(6, 3, 0, 0, 0, 0, 0, 0),
                                 _mm256_setr_epi32(0, 0, 0, 2, 5, 5, 5, 0), 0x78);
    const __m256 cfDx = gather(_mm256_setr_epi32(7, 4, 1, 0, 0, 0, 0, 0),
                               _mm256_setr_epi32(0, 0, 0, 3, 6, 6, 6, 0), 0x78);
    const __m256 cfDy = gather(_mm256_setr_epi32(0, 5, 2, 0, 0, 0, 0, 0),
                               _mm256_setr_epi32(1, 0, 0, 4, 7, 7, 7, 0), 0x79);
    const __m256 zoBase = _mm256_setr_ps(j.z.base + j.depthBias, j.oow.base, sB, tB, 0, 0, 0, 0);
    // Depth is worked out from the pixel's own x (the row start leaves it out), so that the
    // same pixel of the same plane gets the same depth whichever span it lies in: a second
    // pass over a polygon drawn once whole and once as its triangles finds its depth again.
    const __m256 zoDx = _mm256_setr_ps(0.0f, j.oow.dx, sDx, tDx, 0, 0, 0, 0);
    const __m256 zoDy = _mm256_setr_ps(j.z.dy, j.oow.dy, sDy, tDy, 0, 0, 0, 0);
    RampTerms colTerms{}, fogTerms{};
    if (!ROWC) {
        colTerms = RampTermsOf(_mm256_castps256_ps128(cfDx), 128.0f);
        if (FOG && !FOGROW)
            fogTerms = RampTermsOf(_mm256_extractf128_ps(cfDx, 1), 64.0f);
    }

    for (int k = 0; k < count; ++k) {
        const int y = rows[k].y, x0 = rows[k].x0, n = rows[k].x1 - x0;
        if (n <= 0)
            continue;
        // The rows of a small primitive each touch a few cache lines of buffers too large for
        // the cache: fetch the ones of the row after next while this one is drawn.
        if (ROWC && k + 2 < count) {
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

        // Values at the row start: b, g, r, a and the fog (three times, none for alpha) as
        // two halves of one plane evaluation, then depth, 1/w, s and t.
        const __m256 fxv = _mm256_set1_ps(fx), fyv = _mm256_set1_ps(fy);
        const __m256 cf = _mm256_fmadd_ps(cfDy, fyv, _mm256_fmadd_ps(cfDx, fxv, cfBase));
        const __m128 col = _mm256_castps256_ps128(cf), fog4 = _mm256_extractf128_ps(cf, 1);
        const __m128 zots =
            _mm_fmadd_ps(_mm256_castps256_ps128(zoDy), _mm256_castps256_ps128(fyv),
                         _mm_fmadd_ps(_mm256_castps256_ps128(zoDx), _mm256_castps256_ps128(fxv),
                                      _mm256_castps256_ps128(zoBase)));
        const __m256 z0v = _mm256_broadcastss_ps(zots);
        const float o0 = _mm_cvtss_f32(_mm_movehdup_ps(zots));
        const __m128 st = _mm_movehl_ps(zots, zots);
        float s0 = _mm_cvtss_f32(st), t0 = _mm_cvtss_f32(_mm_movehdup_ps(st));
        const __m256 oow0v = _mm256_set1_ps(o0), s0v = _mm256_set1_ps(s0),
                     t0v = _mm256_set1_ps(t0);

        // Row-constant: the diffuse colour, its combine factor and the fog once per row, and
        // the texel coordinates stepped in fixed point (1/w is the same along the row).
        Px rowD{}, rowY{}, rowNF{}, rowFF{}, rowK{}, rowF8{};
        __m256i uFix = _mm256_setzero_si256(), vFix = _mm256_setzero_si256();
        __m256i uStep = _mm256_setzero_si256(), vStep = _mm256_setzero_si256();
        __m128i rowColour = _mm_setzero_si128();
        WordRamp rampD{}, rampF{};
        if (FOG && (ROWC || FOGROW)) {
            // Bounded, truncated (NaN becomes 0): the fog's share and the fog colour's.
            __m128i fi4 = _mm_cvttps_epi32(
                _mm_min_ps(_mm_max_ps(fog4, _mm_setzero_ps()), _mm_set1_ps(256.0f)));
            __m256i f = _mm256_broadcastq_epi64(_mm_packs_epi32(fi4, fi4));  // f, f, f, 0
            rowNF = Same(_mm256_sub_epi16(c256, f));
            rowFF = Same(_mm256_mullo_epi16(fogWords, f));
        }
        if constexpr (ROWC) {
            // Bounded, truncated: b, g, r, a words.
            __m128i ci = _mm_cvttps_epi32(
                _mm_min_ps(_mm_max_ps(col, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
            rowD = Same(_mm256_broadcastq_epi64(_mm_packs_epi32(ci, ci)));
            rowY = Same(_mm256_blendv_epi8(c256, _mm256_add_epi16(rowD.lo, one16), selMod));
            if (TEX) {
                // Combine and fog as one factor of 0 .. 256 and the fog colour's share.
                if (FOG) {
                    rowK = Same(_mm256_mulhi_epu16(_mm256_slli_epi16(rowY.lo, 7),
                                                   _mm256_slli_epi16(rowNF.lo, 1)));
                    rowF8 = Same(_mm256_srli_epi16(rowFF.lo, 8));
                } else {
                    rowK = rowY;
                }
                // u, v at the row start and their steps in 16.16 fixed point, bounded so that
                // the conversions cannot overflow (far outliers wrap anyway); NaN becomes the
                // low bound.
                const float rc = 1.0f / (o0 > 1e-20f ? o0 : 1e-20f);
                const __m128 lim = _mm_setr_ps(2.0e9f, 2.0e8f, 2.0e9f, 2.0e8f);
                __m128 uv = _mm_mul_ps(_mm_setr_ps(s0, sDx, t0, tDx), _mm_set1_ps(rc));
                uv = _mm_min_ps(_mm_max_ps(uv, _mm_sub_ps(_mm_setzero_ps(), lim)), lim);
                // Lanes: u0 + p du and v0 + p dv; steps of eight pixels 8 du, 8 dv.
                const __m256 u0v = _mm256_broadcastss_ps(uv);
                const __m256 duv = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(uv),
                                                            _mm256_set1_epi32(1));
                const __m256 v0v = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(uv),
                                                            _mm256_set1_epi32(2));
                const __m256 dvv = _mm256_permutevar8x32_ps(_mm256_castps128_ps256(uv),
                                                            _mm256_set1_epi32(3));
                uFix = _mm256_cvttps_epi32(_mm256_fmadd_ps(lanef, duv, u0v));
                vFix = _mm256_cvttps_epi32(_mm256_fmadd_ps(lanef, dvv, v0v));
                uStep = _mm256_slli_epi32(_mm256_cvttps_epi32(duv), 3);
                vStep = _mm256_slli_epi32(_mm256_cvttps_epi32(dvv), 3);
            } else {
                // Untextured: the whole colour is the same along the row.
                Px c = rowD;
                if (FOG)
                    c = MulAddShift(c, rowNF, rowFF);
                rowD = c;
                rowColour = To565(Pack(c), kc);
            }
        } else {
            rampD = RampStart(colTerms, col);
            if (FOG && !FOGROW)
                rampF = RampStart(fogTerms, fog4);
        }

        // The group's pixel offsets from the row start and the pixels left from each lane on.
        __m256 fi = _mm256_sub_ps(lanef, _mm256_set1_ps(8.0f));
        __m256 fa = _mm256_add_ps(fi, fxv);  // the pixels' own x
        __m256i left = _mm256_add_epi32(_mm256_set1_epi32(n + 8), _mm256_sub_epi32(_mm256_setzero_si256(), lane));
        for (int i = 0; i < n; i += 8) {
            fi = _mm256_add_ps(fi, _mm256_set1_ps(8.0f));
            fa = _mm256_add_ps(fa, _mm256_set1_ps(8.0f));
            left = _mm256_sub_epi32(left, _mm256_set1_epi32(8));
            __m256i m = _mm256_cmpgt_epi32(left, _mm256_setzero_si256());
            // The steps for the next group, taken here so that a skipped group keeps them.
            Px d{}, nf{}, ff{};
            __m256i uf = uFix, vf = vFix;
            if constexpr (ROWC) {
                uFix = _mm256_add_epi32(uFix, uStep);
                vFix = _mm256_add_epi32(vFix, vStep);
            } else {
                d = RampValue<7, false>(rampD, 0);
                RampStep(&rampD);
                if (FOG && !FOGROW) {
                    Px f = RampValue<6, true>(rampF, 256 * 64);
                    RampStep(&rampF);
                    nf = {_mm256_sub_epi16(c256, f.lo), _mm256_sub_epi16(c256, f.hi)};
                    ff = {_mm256_mullo_epi16(fogWords, f.lo), _mm256_mullo_epi16(fogWords, f.hi)};
                }
            }

            // Depth test.
            __m256 zf = _mm256_setzero_ps(), oldf = _mm256_setzero_ps();
            __m256i zi = _mm256_setzero_si256();
            __m128i old16 = _mm_setzero_si128();
            if (DEPTH == 2) {
                zf = _mm256_fmadd_ps(fa, dzv, z0v);
                oldf = _mm256_loadu_ps(zpf + i);  // the padding keeps the group inside
                m = _mm256_and_si256(m, _mm256_castps_si256(CmpF(depthFunc, zf, oldf)));
            } else if (DEPTH == 1) {
                __m256 v = _mm256_fmadd_ps(fa, dzv, z0v);
                v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(65535.0f));
                zi = _mm256_cvttps_epi32(v);
                old16 = _mm_loadu_si128((const __m128i *)(zp16 + i));
                m = _mm256_and_si256(m, CmpI(depthFunc, zi, _mm256_cvtepu16_epi32(old16)));
            }
            if (DEPTH && _mm256_testz_si256(m, m))
                continue;

            // The colour before blending.
            Px c;
            if (!TEX) {
                if constexpr (ROWC)
                    c = rowD;
                else
                    c = d;
            } else {
                if constexpr (!ROWC) {
                    __m256 rc = Recip(_mm256_max_ps(_mm256_fmadd_ps(fi, doowv, oow0v),
                                                    _mm256_set1_ps(1e-20f)));
                    uf = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_fmadd_ps(fi, dsv, s0v), rc));
                    vf = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_fmadd_ps(fi, dtv, t0v), rc));
                }
                // The texel with each channel times 256, so that one high-half multiply
                // applies a factor of 0 .. 256 (x y >> 8 exactly).
                Px t8;
                __m256i texel = _mm256_setzero_si256();
                if (TEX == 1) {
                    __m256i iu = TexAxis<false>(uf, maskU, clamp, nullptr, kc);
                    __m256i iv = TexAxis<false>(vf, maskV, clamp, nullptr, kc);
                    texel = Fetch8(j.texels, _mm256_add_epi32(
                                                 _mm256_sll_epi32(iv, _mm_cvtsi32_si128(wl)), iu));
                    const __m256i z = _mm256_setzero_si256();
                    t8 = {_mm256_unpacklo_epi8(z, texel), _mm256_unpackhi_epi8(z, texel)};
                } else {
                    __m256i fu, fv;
                    __m256i iu = TexAxis<true>(uf, maskU, clamp, &fu, kc);
                    __m256i iv = TexAxis<true>(vf, maskV, clamp, &fv, kc);
                    t8 = Bilinear<PLAIN>(j, iu, iv, fu, fv, kc);
                    if (!PLAIN && j.chromaKey)
                        texel = Pack({_mm256_srli_epi16(t8.lo, 8), _mm256_srli_epi16(t8.hi, 8)});
                }
                if (!PLAIN && j.chromaKey) {
                    __m256i keyed = _mm256_cmpeq_epi32(_mm256_and_si256(texel, keyMask), key);
                    m = _mm256_andnot_si256(keyed, m);
                    if (_mm256_testz_si256(m, m))
                        continue;
                }
                // Colour and alpha combine: x y >> 8, x the texel or the diffuse value, y the
                // diffuse value + 1 or 256.
                if (ROWC && allTex) {
                    // The row's combine and fog factors in one: t k >> 8 + fog, k = y (256 - f)
                    // >> 8 (at most one unit off the two steps).
                    c = {_mm256_add_epi16(_mm256_mulhi_epu16(t8.lo, rowK.lo), rowF8.lo),
                         _mm256_add_epi16(_mm256_mulhi_epu16(t8.hi, rowK.hi), rowF8.hi)};
                } else if (allTex) {
                    Px y;
                    if (allMod)
                        y = {_mm256_add_epi16(d.lo, one16), _mm256_add_epi16(d.hi, one16)};
                    else
                        y = {_mm256_blendv_epi8(c256, _mm256_add_epi16(d.lo, one16), selMod),
                             _mm256_blendv_epi8(c256, _mm256_add_epi16(d.hi, one16), selMod)};
                    c = {_mm256_mulhi_epu16(t8.lo, y.lo), _mm256_mulhi_epu16(t8.hi, y.hi)};
                } else {
                    Px t = {_mm256_srli_epi16(t8.lo, 8), _mm256_srli_epi16(t8.hi, 8)};
                    Px dd, y;
                    if constexpr (ROWC) {
                        dd = rowD;
                        y = rowY;
                    } else {
                        dd = d;
                        y = {_mm256_blendv_epi8(c256, _mm256_add_epi16(d.lo, one16), selMod),
                             _mm256_blendv_epi8(c256, _mm256_add_epi16(d.hi, one16), selMod)};
                    }
                    Px x = {_mm256_blendv_epi8(dd.lo, t.lo, selTex),
                            _mm256_blendv_epi8(dd.hi, t.hi, selTex)};
                    c = noMod ? x : MulShift(x, y);
                }
            }
            if (FOG && (TEX || !ROWC) && !(ROWC && allTex)) {
                if constexpr (ROWC || FOGROW)
                    c = MulAddShift(c, rowNF, rowFF);
                else
                    c = MulAddShift(c, nf, ff);
            }

            // Blending, the alpha of each pixel in its four words; a group without alpha
            // leaves the stored colours as they are (the edges of smoke and clouds) and is
            // not written.
            Px a{};
            bool write = PLAIN || j.colourWrite;
            if (BLEND && write) {
                a = {_mm256_shuffle_epi8(c.lo, alphaIdx), _mm256_shuffle_epi8(c.hi, alphaIdx)};
                const __m256i any = _mm256_or_si256(a.lo, a.hi);
                write = !_mm256_testz_si256(any, any);
            }
            if (write) {
                // The stored pixels are read for every group, also where all eight pass and
                // they are not needed: whether a group is whole is close to random, and a
                // branch on it costs more in mispredictions than the read and the merge.
                __m128i old = _mm_loadu_si128((const __m128i *)(cp + i));
                __m128i res;
                if (BLEND) {
                    // c a + dst (256 - a) >> 8, with a + a / 128 so that 255 is opaque.
                    Px dst = From565(old, kc);
                    a = {_mm256_add_epi16(a.lo, _mm256_srli_epi16(a.lo, 7)),
                         _mm256_add_epi16(a.hi, _mm256_srli_epi16(a.hi, 7))};
                    Px na = {_mm256_sub_epi16(c256, a.lo), _mm256_sub_epi16(c256, a.hi)};
                    c = {_mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c.lo, a.lo),
                                                            _mm256_mullo_epi16(dst.lo, na.lo)),
                                           8),
                         _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c.hi, a.hi),
                                                            _mm256_mullo_epi16(dst.hi, na.hi)),
                                           8)};
                    res = To565(Pack(c), kc);
                } else if (!TEX && ROWC) {
                    res = rowColour;
                } else {
                    res = To565(Pack(c), kc);
                }
                res = _mm_blendv_epi8(old, res, PackMask16(m));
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

template <int D, int T, int C, int R, bool P> RasterSpanFn SelectBF(bool blend, bool fog)
{
    if constexpr (R == 1) {  // fog worked out per row: only where there is fog
        if (!fog)
            return nullptr;
        return blend ? SpanAvx2<D, T, true, true, C, R, P> : SpanAvx2<D, T, false, true, C, R, P>;
    }
    if (blend)
        return fog ? SpanAvx2<D, T, true, true, C, R, P> : SpanAvx2<D, T, true, false, C, R, P>;
    return fog ? SpanAvx2<D, T, false, true, C, R, P> : SpanAvx2<D, T, false, false, C, R, P>;
}

template <int D, int C, int R>
RasterSpanFn SelectT(int texKind, bool blend, bool fog, bool plain)
{
    switch (texKind) {
    case 1:
        return plain ? SelectBF<D, 1, C, R, true>(blend, fog) : SelectBF<D, 1, C, R, false>(blend, fog);
    case 2:
        return plain ? SelectBF<D, 2, C, R, true>(blend, fog) : SelectBF<D, 2, C, R, false>(blend, fog);
    default: return SelectBF<D, 0, C, R, false>(blend, fog);
    }
}

template <int D, int R>
RasterSpanFn SelectC(int texKind, bool blend, bool fog, RasterCompare func, bool plain)
{
    switch (func) {
    case RASTER_CMP_LESS: return SelectT<D, RASTER_CMP_LESS, R>(texKind, blend, fog, plain);
    case RASTER_CMP_LEQUAL: return SelectT<D, RASTER_CMP_LEQUAL, R>(texKind, blend, fog, plain);
    default: return SelectT<D, -1, R>(texKind, blend, fog, plain);
    }
}

template <int R>
RasterSpanFn SelectD(int depthKind, int texKind, bool blend, bool fog, RasterCompare func,
                     bool plain)
{
    switch (depthKind) {
    case 0: return SelectT<0, -1, R>(texKind, blend, fog, plain);
    case 1: return SelectC<1, R>(texKind, blend, fog, func, plain);
    case 2: return SelectC<2, R>(texKind, blend, fog, func, plain);
    default: return nullptr;
    }
}

}  // namespace

RasterSpanFn RASTER_SPAN_SELECT(int depthKind, int texKind, bool blend, bool fog,
                                RasterCompare func, const RasterSpanJob &job)
{
    // The common textured case gets routines of its own, without the per-group tests of the
    // rarer settings.
    const bool plain =
        texKind != 0 && !job.chromaKey && job.colourWrite && !job.texClamp &&
        job.colourCombine != RASTER_COMBINE_DIFFUSE &&
        (!blend || job.alphaCombine != RASTER_COMBINE_DIFFUSE) && (texKind != 2 || job.texQuads);
    return SelectD<RASTER_SPAN_ROWS>(depthKind, texKind, blend, fog, func, plain);
}
