// Texture objects and palettes of the rasteriser: pixels kept in their own format for the
// drivers' uploads and locks, and expanded to 0xAARRGGBB texels for sampling whenever the
// pixels or the palette changed.
#include <cstring>
#include <emmintrin.h>
#include <new>

#include "shim/raster/raster_internal.h"

// The contexts' texture state must not outlive a texture: destroying one clears it there.
void RasterForgetTexture(RasterTexture *tex);

int RasterTexFormatBytes(int format)
{
    switch (format) {
    case RASTER_TEX_A8:
    case RASTER_TEX_L8:
    case RASTER_TEX_P8: return 1;
    case RASTER_TEX_RGB555:
    case RASTER_TEX_RGB565:
    case RASTER_TEX_ARGB1555:
    case RASTER_TEX_ARGB4444: return 2;
    case RASTER_TEX_XRGB8888:
    case RASTER_TEX_ARGB8888: return 4;
    default: return 0;
    }
}

static int Log2Exact(int v)
{
    for (int l = 0; l <= 11; ++l)
        if (v == (1 << l))
            return l;
    return -1;
}

RasterPalette *RasterPaletteCreate(void)
{
    RasterPalette *pal = new (std::nothrow) RasterPalette;
    if (!pal)
        return nullptr;
    for (int i = 0; i < 256; ++i)
        pal->argb[i] = 0xFF000000u;
    pal->version.store(1);
    pal->refs.store(1);
    return pal;
}

static void PaletteRelease(RasterPalette *pal)
{
    if (pal && pal->refs.fetch_sub(1) == 1)
        delete pal;
}

void RasterPaletteDestroy(RasterPalette *pal) { PaletteRelease(pal); }

void RasterPaletteSet(RasterPalette *pal, const uint32_t argb[256])
{
    if (!pal || !argb)
        return;
    memcpy(pal->argb, argb, sizeof(pal->argb));
    pal->version.fetch_add(1);
}

RasterTexture *RasterTextureCreate(RasterTexFormat format, int width, int height)
{
    int bytes = RasterTexFormatBytes(format);
    int wl = Log2Exact(width), hl = Log2Exact(height);
    if (bytes == 0 || wl < 0 || hl < 0)
        return nullptr;
    RasterTexture *tex = new (std::nothrow) RasterTexture;
    if (!tex)
        return nullptr;
    tex->format = format;
    tex->width = width;
    tex->height = height;
    tex->widthLog2 = wl;
    tex->heightLog2 = hl;
    tex->pixels.assign((size_t)width * height * bytes, 0);
    // One texel of padding: the AVX2 bilinear spans read each horizontal pair of texels with
    // one 64-bit load, which at the last texel reaches one past the end (the value is unused).
    tex->texels.assign((size_t)width * height + 1, 0);
    tex->quadsWanted = false;
    tex->palette = nullptr;
    tex->paletteVersion = 0;
    tex->stale = true;
    return tex;
}

void RasterTextureDestroy(RasterTexture *tex)
{
    if (!tex)
        return;
    RasterForgetTexture(tex);
    PaletteRelease(tex->palette);
    delete tex;
}

void RasterTextureUpload(RasterTexture *tex, const void *pixels, int pitchBytes)
{
    if (!tex || !pixels)
        return;
    size_t row = (size_t)tex->width * RasterTexFormatBytes(tex->format);
    if (pitchBytes < (int)row)
        pitchBytes = (int)row;
    const uint8_t *src = (const uint8_t *)pixels;
    for (int y = 0; y < tex->height; ++y)
        memcpy(&tex->pixels[y * row], src + (size_t)y * pitchBytes, row);
    tex->stale = true;
}

void *RasterTextureLock(RasterTexture *tex, int *pitchBytes)
{
    if (!tex)
        return nullptr;
    if (pitchBytes)
        *pitchBytes = tex->width * RasterTexFormatBytes(tex->format);
    return tex->pixels.data();
}

void RasterTextureUnlock(RasterTexture *tex)
{
    if (tex)
        tex->stale = true;
}

void RasterTextureSetPalette(RasterTexture *tex, RasterPalette *pal)
{
    if (!tex || tex->palette == pal)
        return;
    if (pal)
        pal->refs.fetch_add(1);
    PaletteRelease(tex->palette);
    tex->palette = pal;
    tex->stale = true;
}

int RasterTextureWidth(const RasterTexture *tex) { return tex ? tex->width : 0; }
int RasterTextureHeight(const RasterTexture *tex) { return tex ? tex->height : 0; }
RasterTexFormat RasterTextureFormat(const RasterTexture *tex)
{
    return tex ? tex->format : RASTER_TEX_FORMAT_COUNT;
}

static inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
static inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
static inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

const uint8_t *RasterTextureQuads(RasterTexture *tex)
{
    if (!tex || (size_t)tex->width * tex->height > (size_t)kRasterQuadTexels)
        return nullptr;
    if (!tex->quadsWanted) {
        // Without the memory the spans read the texels one by one instead.
        try {
            tex->quads.assign((size_t)tex->width * tex->height * 16, 0);
        } catch (const std::bad_alloc &) {
            return nullptr;
        }
        tex->quadsWanted = true;
        tex->stale = true;  // the next refresh fills it
    }
    return tex->quads.data();
}

template <typename Texel>
static inline void ConvertTexels(size_t count, uint32_t *out, Texel texel)
{
    for (size_t i = 0; i < count; ++i) out[i] = texel(i);
}

// The block of texel (x, y): the four words a (x, y), b (x + 1, y), c (x, y + 1) and
// d (x + 1, y + 1) in the lanes of `v`, turned into channel-major bytes (the four bytes of
// channel 0, then channel 1 ...) by two byte interleaves: a0 c0 a1 c1 .. b3 d3, then a0 b0 c0 d0
// a1 b1 c1 d1 ...
static inline void QuadStore(uint8_t *q, __m128i v)
{
    const __m128i y = _mm_unpacklo_epi8(v, _mm_srli_si128(v, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(q), _mm_unpacklo_epi8(y, _mm_srli_si128(y, 8)));
}

// The block table from the texels (neighbours wrapped; clamped sampling drops the fraction
// where the second texel would be outside, so one table serves both). A texture drawn into
// every frame (the cockpit's screens) rebuilds it each frame, so the rows go four bytes of a
// channel at a time.
static void QuadsBuild(RasterTexture *tex)
{
    const int w = tex->width, h = tex->height;
    const uint32_t *t = tex->texels.data();
    uint8_t *q = tex->quads.data();
    for (int y = 0; y < h; ++y) {
        const uint32_t *row0 = t + (size_t)y * w, *row1 = t + (size_t)((y + 1) & (h - 1)) * w;
        int x = 0;
        for (; x + 1 < w; ++x, q += 16) {
            const __m128i ab = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row0 + x));
            const __m128i cd = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(row1 + x));
            QuadStore(q, _mm_unpacklo_epi64(ab, cd));
        }
        for (; x < w; ++x, q += 16) {
            const int x1 = (x + 1) & (w - 1);
            QuadStore(q, _mm_set_epi32((int)row1[x1], (int)row1[x], (int)row0[x1], (int)row0[x]));
        }
    }
}

void RasterTextureRefresh(RasterTexture *tex)
{
    if (tex->format == RASTER_TEX_P8 && tex->palette &&
        tex->palette->version != tex->paletteVersion)
        tex->stale = true;
    if (!tex->stale)
        return;
    const size_t count = (size_t)tex->width * tex->height;
    const uint8_t *p = tex->pixels.data();
    uint32_t *out = tex->texels.data();
    // One loop per format, so the format is not asked again at every texel.
    const RasterPalette *pal = tex->palette;
    switch (tex->format) {
    case RASTER_TEX_A8: ConvertTexels(count, out, [p](size_t i) { return Argb(p[i], 255, 255, 255); }); break;
    case RASTER_TEX_L8: ConvertTexels(count, out, [p](size_t i) { return Argb(255, p[i], p[i], p[i]); }); break;
    case RASTER_TEX_P8:
        if (pal) ConvertTexels(count, out, [p, pal](size_t i) { return pal->argb[p[i]]; });
        else ConvertTexels(count, out, [p](size_t i) { return Argb(255, p[i], p[i], p[i]); });
        break;
    case RASTER_TEX_RGB555:
    case RASTER_TEX_ARGB1555: {
        const bool opaque = tex->format == RASTER_TEX_RGB555;
        ConvertTexels(count, out, [p, opaque](size_t i) {
            uint32_t v = (uint32_t)p[2 * i] | ((uint32_t)p[2 * i + 1] << 8);
            uint32_t a = opaque ? 255 : ((v & 0x8000) ? 255 : 0);
            return Argb(a, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
        });
        break;
    }
    case RASTER_TEX_RGB565:
        ConvertTexels(count, out, [p](size_t i) {
            uint32_t v = (uint32_t)p[2 * i] | ((uint32_t)p[2 * i + 1] << 8);
            return Argb(255, Expand5(v >> 11), Expand6((v >> 5) & 63), Expand5(v & 31));
        });
        break;
    case RASTER_TEX_ARGB4444:
        ConvertTexels(count, out, [p](size_t i) {
            uint32_t v = (uint32_t)p[2 * i] | ((uint32_t)p[2 * i + 1] << 8);
            return Argb(((v >> 12) & 15) * 17, ((v >> 8) & 15) * 17, ((v >> 4) & 15) * 17, (v & 15) * 17);
        });
        break;
    case RASTER_TEX_XRGB8888:
    case RASTER_TEX_ARGB8888: {
        const uint32_t alpha = tex->format == RASTER_TEX_XRGB8888 ? 0xFF000000u : 0u;
        ConvertTexels(count, out, [p, alpha](size_t i) {
            const uint8_t *q = p + 4 * i;  // little-endian 0xAARRGGBB words
            return ((uint32_t)q[0] | ((uint32_t)q[1] << 8) | ((uint32_t)q[2] << 16) | ((uint32_t)q[3] << 24)) | alpha;
        });
        break;
    }
    default: ConvertTexels(count, out, [](size_t) { return 0u; }); break;
    }
    if (tex->quadsWanted)
        QuadsBuild(tex);
    tex->paletteVersion = tex->palette ? tex->palette->version.load() : 0u;
    tex->stale = false;
}
