// Rasteriser and presenter: golden pictures of the main drawing paths (compared with a
// tolerance; ZR4_UPDATE_GOLDEN=1 writes them anew into tests/shim/golden/), exact checks of
// the fill rule, culling, depth compares and masks, texture formats and perspective, that no
// input writes outside the clip rectangle, and the presenter's capture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "shim/raster/presenter.h"
#include "shim/raster/raster.h"
#include "shim/raster/raster_span.h"
#include "tests/support/test_support.h"

namespace {

RastVertex V(float x, float y, float r = 255, float g = 255, float b = 255, float a = 255)
{
    RastVertex v{};
    v.x = x;
    v.y = y;
    v.z = 0.5f;
    v.oow = 1.0f;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    return v;
}

RastVertex VT(float x, float y, float u, float v, float oow = 1.0f)
{
    RastVertex p = V(x, y);
    p.u = u;
    p.v = v;
    p.oow = oow;
    return p;
}

// Repeatable random numbers for the randomised cases: lo .. hi.
struct TestRandom {
    uint32_t s;
    float operator()(float lo = 0.0f, float hi = 1.0f)
    {
        s = s * 1664525u + 1013904223u;
        return lo + (hi - lo) * (float)(s >> 8) / 16777216.0f;
    }
};

uint16_t Pack565(int r, int g, int b)
{
    return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

struct Rgb {
    int r, g, b;
};
Rgb Unpack565(uint16_t p)
{
    int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

// Appends the first side x side pixels of the colour buffer and of both depth buffers.
void AppendBuffers(RasterContext *c, int side, std::vector<uint16_t> *colour,
                   std::vector<float> *depth, std::vector<uint16_t> *depth16)
{
    int pitch = 0;
    const uint16_t *px = RasterColourBuffer(c, RASTER_BUFFER_BACK, &pitch);
    const float *df = RasterDepthFloatBuffer(c, nullptr);
    const uint16_t *d16 = RasterDepth16Buffer(c, nullptr);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const size_t at = (size_t)y * (pitch / 2) + x;
            colour->push_back(px[at]);
            depth->push_back(df[at]);
            depth16->push_back(d16[at]);
        }
}

// Every case runs on each span level: the AVX-512 and AVX2 builds (where the processor has
// them) and the portable spans.
class RasterTest : public ::testing::TestWithParam<int>
{
protected:
    RasterContext *ctx = nullptr;
    int w = 64, h = 64;
    void SetUp() override
    {
        if (RasterSpanUseLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "the processor lacks span level " << GetParam();
        Make(64, 64);
    }
    void TearDown() override
    {
        RasterDestroy(ctx);
        RasterUseSimd(true);
    }
    void Make(int width, int height)
    {
        RasterDestroy(ctx);
        w = width;
        h = height;
        ctx = RasterCreate(w, h);
        ASSERT_NE(ctx, nullptr);
        RasterClear(ctx, RASTER_CLEAR_COLOUR, Pack565(16, 16, 48), 0.0f);
        RasterSetColourCombine(ctx, RASTER_COMBINE_DIFFUSE);
        RasterSetAlphaCombine(ctx, RASTER_COMBINE_DIFFUSE);
    }
    // A new 64 x 64 context testing depth LESS on the float (buffer 0) or the 16-bit buffer,
    // cleared far; returns the depth scale of that buffer (1 or 65535).
    float MakeDepthTested(int buffer)
    {
        Make(64, 64);
        RasterSetDepthBuffer(ctx, buffer ? RASTER_DEPTHBUF_U16 : RASTER_DEPTHBUF_FLOAT);
        RasterSetDepthTest(ctx, true);
        RasterSetDepthFunc(ctx, RASTER_CMP_LESS);
        const float scale = buffer ? 65535.0f : 1.0f;
        RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, scale);
        return scale;
    }
    uint16_t Pixel(int x, int y)
    {
        int pitch = 0;
        uint16_t *p = RasterColourBuffer(ctx, RASTER_BUFFER_BACK, &pitch);
        return p[(size_t)y * (pitch / 2) + x];
    }
    void Fill(uint16_t c) { RasterClear(ctx, RASTER_CLEAR_COLOUR, c, 0.0f); }
    void Quad(float x0, float y0, float x1, float y1, float r, float g, float b, float a = 255,
              float z = 0.5f)
    {
        RastVertex v[4] = {V(x0, y0, r, g, b, a), V(x1, y0, r, g, b, a), V(x1, y1, r, g, b, a),
                             V(x0, y1, r, g, b, a)};
        for (RastVertex &p : v)
            p.z = z;
        RasterDrawFan(ctx, v, 4);
    }
    // Compares the colour buffer with tests/shim/golden/<name>.tga: a pixel matches when each
    // channel is within 12; at most 0.5% of the pixels may differ (compilers round floats
    // differently at the edges of steps).
    void ExpectGolden(const std::string &name)
    {
        int pitch = 0;
        uint16_t *px = RasterColourBuffer(ctx, RASTER_BUFFER_BACK, &pitch);
        std::string path = std::string(ZR4_SOURCE_DIR) + "/tests/shim/golden/" + name + ".tga";
        const char *update = getenv("ZR4_UPDATE_GOLDEN");
        if (update && strcmp(update, "1") == 0) {
            ASSERT_TRUE(PresenterWriteTga(path.c_str(), px, w, h, pitch));
            return;
        }
        std::string bytes = TestReadFile(path);
        ASSERT_EQ(bytes.size(), 18u + (size_t)w * h * 3) << path << " missing or of another size";
        const uint8_t *b = (const uint8_t *)bytes.data();
        ASSERT_EQ(b[12] | (b[13] << 8), w);
        ASSERT_EQ(b[14] | (b[15] << 8), h);
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t *g = TestTgaPixel(bytes, x, y);
                Rgb c = Unpack565(px[(size_t)y * (pitch / 2) + x]);
                if (abs(c.b - g[0]) > 12 || abs(c.g - g[1]) > 12 || abs(c.r - g[2]) > 12)
                    ++bad;
            }
        if (bad > w * h / 200) {
            std::string actual =
                TestTempDir("golden") + "/" + name + "_level" + std::to_string(GetParam()) + ".tga";
            PresenterWriteTga(actual.c_str(), px, w, h, pitch);
            ADD_FAILURE() << name << ": " << bad
                          << " pixels differ; this run's picture: " << actual;
        }
    }
    RasterTexture *Checker(RasterTexFormat fmt = RASTER_TEX_RGB565)
    {
        // 64 x 64: 8 x 8 checks of red and white with a green border column and row.
        RasterTexture *t = RasterTextureCreate(fmt, 64, 64);
        std::vector<uint16_t> px(64 * 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                bool check = ((x >> 3) ^ (y >> 3)) & 1;
                uint16_t c = check ? Pack565(220, 30, 30) : Pack565(240, 240, 240);
                if (x == 0 || y == 0)
                    c = Pack565(0, 200, 0);
                px[y * 64 + x] = c;
            }
        RasterTextureUpload(t, px.data(), 128);
        return t;
    }
};

TEST_P(RasterTest, FlatTriangle)
{
    RasterSetShade(ctx, RASTER_SHADE_FLAT);
    RastVertex a = V(8.3f, 6.1f, 250, 180, 20), b = V(58.7f, 20.4f, 0, 0, 255),
                 c = V(20.2f, 57.9f, 0, 255, 0);
    RasterDrawTriangle(ctx, &a, &b, &c);
    ExpectGolden("flat_triangle");
    EXPECT_EQ(Pixel(25, 25), Pack565(250, 180, 20));  // the first vertex's colour throughout
}

TEST_P(RasterTest, GouraudTriangle)
{
    RastVertex a = V(32, 2, 255, 0, 0), b = V(62, 60, 0, 255, 0), c = V(2, 50, 0, 0, 255);
    RasterDrawTriangle(ctx, &a, &b, &c);
    ExpectGolden("gouraud_triangle");
}

TEST_P(RasterTest, PerspectiveTexturedQuads)
{
    // One slanted quad per quarter: point/wrap, point/clamp, bilinear/wrap, bilinear/clamp.
    // The far edge is four times as far as the near one; u and v run -0.25 .. 1.25.
    Make(128, 128);
    RasterTexture *tex = Checker();
    RasterSetTexture(ctx, tex);
    RasterSetColourCombine(ctx, RASTER_COMBINE_TEXTURE);
    for (int q = 0; q < 4; ++q) {
        float ox = (float)(q & 1) * 64, oy = (float)(q >> 1) * 64;
        RasterSetClip(ctx, (int)ox, (int)oy, (int)ox + 64, (int)oy + 64);
        RasterSetFilter(ctx, q >= 2 ? RASTER_FILTER_BILINEAR : RASTER_FILTER_POINT);
        RasterSetAddress(ctx, (q & 1) ? RASTER_ADDRESS_CLAMP : RASTER_ADDRESS_WRAP);
        RastVertex v[4] = {
            VT(ox + 22, oy + 4, -0.25f, -0.25f, 0.25f), VT(ox + 42, oy + 4, 1.25f, -0.25f, 0.25f),
            VT(ox + 62, oy + 62, 1.25f, 1.25f, 1.0f), VT(ox + 2, oy + 62, -0.25f, 1.25f, 1.0f)};
        RasterDrawFan(ctx, v, 4);
    }
    ExpectGolden("textured_quads");
    RasterTextureDestroy(tex);
}

// Bilinear spans read a table of 2 x 2 texel blocks made from the texture (up to 256 x 256
// texels) or, for larger textures, the four texels one by one: both must agree with the
// portable spans, in wrap and clamp, and the table must follow the texture's changes.
TEST_P(RasterTest, BilinearBlocksAgreeAndFollowTextureChanges)
{
    for (int side : {64, 512}) {
        RasterTexture *tex = RasterTextureCreate(RASTER_TEX_RGB565, side, side);
        std::vector<uint16_t> px((size_t)side * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                px[(size_t)y * side + x] = Pack565((x * 37) & 255, (y * 53) & 255, (x ^ y) & 255);
        RasterTextureUpload(tex, px.data(), side * 2);
        for (RasterAddress address : {RASTER_ADDRESS_WRAP, RASTER_ADDRESS_CLAMP}) {
            std::vector<uint16_t> pictures[2];
            for (int simd = 0; simd < 2; ++simd) {
                RasterUseSimd(simd == 1);
                Fill(0);
                RasterSetTexture(ctx, tex);
                RasterSetFilter(ctx, RASTER_FILTER_BILINEAR);
                RasterSetAddress(ctx, address);
                RasterSetColourCombine(ctx, RASTER_COMBINE_TEXTURE);
                // Slanted, magnified a little, coordinates past both ends of the texture.
                float s = 16.0f / (float)side;
                RastVertex v[4] = {VT(8, 2, -s, -s, 0.5f), VT(56, 2, 1 + s, -s, 0.5f),
                                   VT(62, 62, 1 + s, 1 + s, 1.0f), VT(2, 62, -s, 1 + s, 1.0f)};
                if (side == 512)  // a corner of the texture only, so texels are visible
                    for (RastVertex &p : v) {
                        p.u = p.u * 0.125f - 0.01f;
                        p.v = p.v * 0.125f - 0.01f;
                    }
                RasterDrawFan(ctx, v, 4);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        pictures[simd].push_back(Pixel(x, y));
            }
            RasterSpanUseLevel(GetParam());
            int bad = 0;
            for (size_t i = 0; i < pictures[0].size(); ++i) {
                Rgb a = Unpack565(pictures[0][i]), b = Unpack565(pictures[1][i]);
                if (abs(a.r - b.r) > 16 || abs(a.g - b.g) > 16 || abs(a.b - b.b) > 16)
                    ++bad;
            }
            EXPECT_LE(bad, w * h / 100) << "side " << side << " address " << address;
        }
        // A change of the texture shows in the next bilinear draw.
        std::vector<uint16_t> blue((size_t)side * side, Pack565(0, 0, 255));
        RasterTextureUpload(tex, blue.data(), side * 2);
        Quad(0, 0, 0, 0, 0, 0, 0);  // nothing drawn; keeps the state
        RastVertex v[4] = {VT(0, 0, 0, 0), VT(64, 0, 1, 0), VT(64, 64, 1, 1), VT(0, 64, 0, 1)};
        RasterDrawFan(ctx, v, 4);
        EXPECT_EQ(Pixel(20, 30), Pack565(0, 0, 255)) << "side " << side;
        RasterTextureDestroy(tex);
    }
}

TEST_P(RasterTest, PerspectiveFollowsOneOverW)
{
    // A horizontal strip, oow 1 at the left and 0.25 at the right, u 0 .. 1 over a gradient
    // texture whose luminance is its column: each pixel shows u = (s / oow) at its centre.
    RasterTexture *tex = RasterTextureCreate(RASTER_TEX_L8, 256, 1);
    uint8_t ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = (uint8_t)i;
    RasterTextureUpload(tex, ramp, 256);
    RasterSetTexture(ctx, tex);
    RasterSetColourCombine(ctx, RASTER_COMBINE_TEXTURE);
    RastVertex v[4] = {VT(0, 10, 0, 0.5f, 1.0f), VT(64, 10, 1, 0.5f, 0.25f),
                         VT(64, 11, 1, 0.5f, 0.25f), VT(0, 11, 0, 0.5f, 1.0f)};
    RasterDrawFan(ctx, v, 4);
    for (int x = 0; x < 64; ++x) {
        float t = (x + 0.5f) / 64.0f;
        float oow = 1.0f + (0.25f - 1.0f) * t, sow = 0.25f * t;
        float u = sow / oow * 256.0f;
        int got = Unpack565(Pixel(x, 10)).g;
        EXPECT_NEAR(got, u, 5.0) << "column " << x;
    }
    RasterTextureDestroy(tex);
}

TEST_P(RasterTest, TexCoordsPerWMatchPlainOnes)
{
    // The same slanted quad with plain 0..1 coordinates and with coordinates already
    // multiplied by 1/w on a 0..256 scale: the pictures agree.
    RasterTexture *tex = Checker();
    RasterSetTexture(ctx, tex);
    RasterSetColourCombine(ctx, RASTER_COMBINE_TEXTURE);
    RastVertex v[4] = {VT(20, 4, 0, 0, 0.25f), VT(44, 4, 2, 0, 0.25f), VT(62, 62, 2, 2, 1.0f),
                         VT(2, 62, 0, 2, 1.0f)};
    Fill(0);
    RasterDrawFan(ctx, v, 4);
    int pitch = 0;
    uint16_t *px = RasterColourBuffer(ctx, RASTER_BUFFER_BACK, &pitch);
    std::vector<uint16_t> plain(px, px + 64 * (pitch / 2));
    Fill(0);
    RasterSetTexCoords(ctx, RASTER_TC_PER_W, 1.0f / 256.0f);
    for (RastVertex &p : v) {
        p.u *= 256.0f * p.oow;
        p.v *= 256.0f * p.oow;
    }
    RasterDrawFan(ctx, v, 4);
    int differ = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        differ += plain[i] != px[i];
    EXPECT_LE(differ, 20);
    RasterTextureDestroy(tex);
}

TEST_P(RasterTest, AlphaBlending)
{
    Quad(4, 4, 60, 30, 0, 0, 255);
    Quad(4, 34, 60, 60, 0, 255, 0);
    RasterSetBlend(ctx, RASTER_BLEND_SRCALPHA);
    RastVertex a = V(10, 0, 255, 0, 0, 128), b = V(54, 0, 255, 0, 0, 128),
                 c = V(32, 64, 255, 255, 0, 32);
    RasterDrawTriangle(ctx, &a, &b, &c);
    ExpectGolden("alpha_blend");
    // Red over blue near the top, where alpha is 128 - 96 x 5.5 / 64 = 119.75.
    Rgb p = Unpack565(Pixel(32, 5));
    EXPECT_NEAR(p.r, 120, 6);
    EXPECT_NEAR(p.b, 135, 6);
}

TEST_P(RasterTest, FogAcrossQuad)
{
    RasterTexture *tex = Checker();
    RasterSetTexture(ctx, tex);
    RasterSetColourCombine(ctx, RASTER_COMBINE_MODULATE);
    RasterSetFog(ctx, true);
    RasterSetFogColour(ctx, 0x8090A0);
    RastVertex v[4] = {VT(0, 0, 0, 0), VT(64, 0, 1, 0), VT(64, 64, 1, 1), VT(0, 64, 0, 1)};
    v[1].fog = v[2].fog = 1.0f;  // no fog at the left, only fog at the right
    RasterDrawFan(ctx, v, 4);
    ExpectGolden("fog");
    Rgb right = Unpack565(Pixel(63, 30));
    EXPECT_NEAR(right.r, 0x80, 8);
    EXPECT_NEAR(right.g, 0x90, 8);
    EXPECT_NEAR(right.b, 0xA0, 8);
    RasterTextureDestroy(tex);
}

// Fog that changes only down the screen (or not at all) while the colour changes across it:
// the spans work such fog out once per row; each pixel must still get its own colour fogged
// by its own row's share.
TEST_P(RasterTest, FogDownTheScreenOrEvenWithShadingAcross)
{
    RasterTexture *white = RasterTextureCreate(RASTER_TEX_RGB565, 8, 8);
    std::vector<uint16_t> px(64, 0xFFFF);
    RasterTextureUpload(white, px.data(), 16);
    struct Case {
        bool textured, even;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.textured ? "textured" : "untextured");
        SCOPED_TRACE(c.even ? "even fog" : "fog down the screen");
        Fill(0);
        RasterSetTexture(ctx, c.textured ? white : nullptr);
        RasterSetColourCombine(ctx, c.textured ? RASTER_COMBINE_MODULATE : RASTER_COMBINE_DIFFUSE);
        RasterSetFog(ctx, true);
        RasterSetFogColour(ctx, 0x20E040);
        // Red from 0 at the left to 255 at the right, blue the other way; perspective so that
        // 1/w changes along the rows too.
        RastVertex v[4] = {VT(0, 0, 0, 0, 1.0f), VT(64, 0, 1, 0, 0.5f), VT(64, 64, 1, 1, 0.5f),
                           VT(0, 64, 0, 1, 1.0f)};
        v[0].r = v[3].r = 0;
        v[1].r = v[2].r = 255;
        v[0].b = v[3].b = 255;
        v[1].b = v[2].b = 0;
        for (RastVertex &p : v)
            p.g = 100;
        v[0].fog = v[1].fog = c.even ? 0.5f : 0.0f;
        v[2].fog = v[3].fog = c.even ? 0.5f : 1.0f;
        RasterDrawFan(ctx, v, 4);
        int bad = 0;
        for (int y = 2; y < 62; y += 5)
            for (int x = 2; x < 62; x += 3) {
                const float f = c.even ? 0.5f : (y + 0.5f) / 64.0f;
                const float r = 255.0f * (x + 0.5f) / 64.0f, b = 255.0f - r;
                const Rgb want = {(int)(r + (0x20 - r) * f), (int)(100 + (0xE0 - 100) * f),
                                  (int)(b + (0x40 - b) * f)};
                const Rgb got = Unpack565(Pixel(x, y));
                bad += abs(got.r - want.r) > 12 || abs(got.g - want.g) > 8 ||
                       abs(got.b - want.b) > 12;
            }
        EXPECT_EQ(bad, 0);
    }
    RasterTextureDestroy(white);
}

TEST_P(RasterTest, ChromaKey)
{
    // A texture with black squares in it, keyed black, over a yellow quad.
    Quad(0, 0, 64, 64, 200, 200, 0);
    RasterTexture *tex = RasterTextureCreate(RASTER_TEX_XRGB8888, 16, 16);
    std::vector<uint32_t> px(256);
    for (int i = 0; i < 256; ++i)
        px[i] = (((i & 15) >> 2) + (i >> 6)) & 1 ? 0x000000u : 0x3060F0u;
    RasterTextureUpload(tex, px.data(), 64);
    RasterSetTexture(ctx, tex);
    RasterSetColourCombine(ctx, RASTER_COMBINE_TEXTURE);
    RasterSetChromaKey(ctx, true, 0x000000);
    RastVertex v[4] = {VT(8, 8, 0, 0), VT(56, 8, 1, 0), VT(56, 56, 1, 1), VT(8, 56, 0, 1)};
    RasterDrawFan(ctx, v, 4);
    ExpectGolden("chroma_key");
    EXPECT_EQ(Pixel(10, 10), Pack565(0x30, 0x60, 0xF0));
    EXPECT_EQ(Pixel(22, 10), Pack565(200, 200, 0));  // a keyed texel leaves the quad below
    RasterTextureDestroy(tex);
}

// Drawing the same geometry again with LEQUAL (a second pass: another texture, lighting or
// colour) must find the depth it wrote itself at every pixel, whether the passes' other
// attributes make the fan one polygon or its triangles.
TEST_P(RasterTest, SecondPassOverTheSameGeometryPassesLessOrEqual)
{
    struct Buf {
        RasterDepthBufferKind kind;
        RasterDepthSource source;
        float scale;  // z of the vertices
    };
    const Buf bufs[] = {{RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, 1.0f},
                        {RASTER_DEPTHBUF_U16, RASTER_DEPTH_Z, 65535.0f},
                        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_W, 1.0f},
                        {RASTER_DEPTHBUF_U16, RASTER_DEPTH_W, 1.0f}};
    TestRandom next{99};
    for (const Buf &b : bufs) {
        RasterSetDepthBuffer(ctx, b.kind);
        RasterSetDepthSource(ctx, b.source);
        RasterSetWScale(ctx, 1.0f / 64.0f);
        RasterSetDepthTest(ctx, true);
        RasterSetDepthWrite(ctx, true);
        int missed = 0, drawn = 0;
        for (int trial = 0; trial < 60; ++trial) {
            Fill(0);
            RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, b.kind == RASTER_DEPTHBUF_U16 ? 65535.0f : 1e30f);
            // A convex quad on a plane seen in perspective: z and 1/w linear on the screen.
            float cx = 10 + 44 * next(), cy = 10 + 44 * next(), rad = 4 + 30 * next();
            float a0 = 6.2831853f * next();
            float za = 0.2f + 0.5f * next(), zx = (next() - 0.5f) * 0.01f, zy = (next() - 0.5f) * 0.01f;
            float oa = 0.05f + next(), ox = (next() - 0.5f) * 0.004f, oy = (next() - 0.5f) * 0.004f;
            RastVertex v[4];
            for (int k = 0; k < 4; ++k) {
                float ang = a0 + (float)k * 1.5707963f + (next() - 0.5f) * 0.6f;
                v[k] = V(cx + rad * cosf(ang), cy + rad * sinf(ang));
                v[k].z = (za + zx * v[k].x + zy * v[k].y) * b.scale;
                v[k].oow = oa + ox * v[k].x + oy * v[k].y;
            }
            // First pass: one colour (the fan is planar); second: a colour per vertex.
            RasterSetDepthFunc(ctx, RASTER_CMP_LEQUAL);
            for (RastVertex &p : v)
                p.r = p.g = 0, p.b = 255;
            RasterDrawFan(ctx, v, 4);
            for (int k = 0; k < 4; ++k) {
                v[k].r = 128 + 127 * next();
                v[k].g = 255 * next();
            }
            RasterDrawFan(ctx, v, 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    uint16_t p = Pixel(x, y);
                    if (p == 0)
                        continue;
                    ++drawn;
                    if (Unpack565(p).r < 100)
                        ++missed;
                }
        }
        EXPECT_GT(drawn, 1000);
        EXPECT_EQ(missed, 0) << "depth buffer " << b.kind << " source " << b.source;
    }
}

TEST_P(RasterTest, DepthIntersection)
{
    // Two triangles that pierce each other, on the float buffer (left) and the 16-bit one.
    Make(128, 64);
    for (int side = 0; side < 2; ++side) {
        float ox = side * 64.0f;
        RasterSetClip(ctx, (int)ox, 0, (int)ox + 64, 64);
        RasterSetDepthBuffer(ctx, side ? RASTER_DEPTHBUF_U16 : RASTER_DEPTHBUF_FLOAT);
        RasterSetDepthTest(ctx, true);
        RasterSetDepthFunc(ctx, side ? RASTER_CMP_GEQUAL : RASTER_CMP_LESS);
        RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, side ? 0.0f : 1.0f);
        float nearZ = side ? 60000.0f : 0.1f, farZ = side ? 5000.0f : 0.9f;
        RastVertex a = V(ox + 4, 4, 255, 60, 60), b = V(ox + 60, 20, 255, 60, 60),
                     c = V(ox + 10, 60, 255, 60, 60);
        a.z = nearZ;
        b.z = farZ;
        c.z = nearZ;
        RasterDrawTriangle(ctx, &a, &b, &c);
        RastVertex d = V(ox + 60, 4, 60, 60, 255), e = V(ox + 56, 60, 60, 60, 255),
                     f = V(ox + 2, 30, 60, 60, 255);
        d.z = nearZ;
        e.z = nearZ;
        f.z = farZ;
        RasterDrawTriangle(ctx, &d, &e, &f);
    }
    ExpectGolden("depth_intersection");
}

TEST_P(RasterTest, DepthComparesAndMasks)
{
    struct Case {
        RasterDepthBufferKind buf;
        RasterDepthSource src;
        RasterCompare func;
        float first, second;  // z (or 1 / oow for the W source) of the two quads
        bool writeFirst;
        float bias;
        bool secondShows;
    };
    const Case cases[] = {
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, RASTER_CMP_LESS, 0.5f, 0.4f, true, 0, true},
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, RASTER_CMP_LESS, 0.5f, 0.5f, true, 0, false},
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, RASTER_CMP_LEQUAL, 0.5f, 0.5f, true, 0, true},
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, RASTER_CMP_LEQUAL, 0.5f, 0.6f, true, 0, false},
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, RASTER_CMP_GEQUAL, 0.5f, 0.6f, true, 0, true},
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, RASTER_CMP_GEQUAL, 0.5f, 0.4f, true, 0, false},
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, RASTER_CMP_ALWAYS, 0.1f, 0.9f, true, 0, true},
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, RASTER_CMP_LESS, 0.5f, 0.6f, false, 0,
         true},  // mask
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_Z, RASTER_CMP_LESS, 0.5f, 0.55f, true, -0.1f, true},
        {RASTER_DEPTHBUF_U16, RASTER_DEPTH_Z, RASTER_CMP_GEQUAL, 30000, 30000, true, 0, true},
        {RASTER_DEPTHBUF_U16, RASTER_DEPTH_Z, RASTER_CMP_GEQUAL, 30000, 29990, true, 0, false},
        {RASTER_DEPTHBUF_U16, RASTER_DEPTH_Z, RASTER_CMP_GEQUAL, 30000, 29990, true, 20, true},
        {RASTER_DEPTHBUF_U16, RASTER_DEPTH_Z, RASTER_CMP_LESS, 30000, 29999, true, 0, true},
        {RASTER_DEPTHBUF_U16, RASTER_DEPTH_Z, RASTER_CMP_LESS, 30000, 70000, true, 0,
         false},  // clamped
        {RASTER_DEPTHBUF_U16, RASTER_DEPTH_W, RASTER_CMP_LESS, 100.0f, 90.0f, true, 0, true},
        {RASTER_DEPTHBUF_U16, RASTER_DEPTH_W, RASTER_CMP_LESS, 100.0f, 110.0f, true, 0, false},
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_W, RASTER_CMP_LESS, 100.0f, 99.0f, true, 0, true},
        {RASTER_DEPTHBUF_FLOAT, RASTER_DEPTH_W, RASTER_CMP_LESS, 100.0f, 101.0f, true, 0, false},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(i++);
        Fill(0);
        RasterSetDepthBuffer(ctx, c.buf);
        RasterSetDepthSource(ctx, c.src);
        RasterSetDepthTest(ctx, true);
        RasterSetDepthBias(ctx, 0);
        RasterClear(ctx, RASTER_CLEAR_DEPTH, 0,
                    c.buf == RASTER_DEPTHBUF_U16 ? (c.func == RASTER_CMP_GEQUAL ? 0.0f : 65535.0f)
                                                 : 1e30f);
        RasterSetDepthFunc(ctx, RASTER_CMP_ALWAYS);
        RasterSetDepthWrite(ctx, c.writeFirst);
        auto quad = [&](float d, float r, float g, float b) {
            RastVertex v[4] = {V(8, 8, r, g, b), V(56, 8, r, g, b), V(56, 56, r, g, b),
                                 V(8, 56, r, g, b)};
            for (RastVertex &p : v) {
                p.z = d;
                p.oow = 1.0f / d;
            }
            RasterDrawFan(ctx, v, 4);
        };
        quad(c.first, 255, 0, 0);
        RasterSetDepthWrite(ctx, true);
        RasterSetDepthFunc(ctx, c.func);
        RasterSetDepthBias(ctx, c.bias);
        quad(c.second, 0, 0, 255);
        EXPECT_EQ(Pixel(32, 32), c.secondShows ? Pack565(0, 0, 255) : Pack565(255, 0, 0));
    }
    RasterSetDepthSource(ctx, RASTER_DEPTH_Z);
    RasterSetDepthBias(ctx, 0);

    // Colour writes off still write depth.
    Fill(0);
    RasterSetDepthBuffer(ctx, RASTER_DEPTHBUF_FLOAT);
    RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, 1.0f);
    RasterSetDepthFunc(ctx, RASTER_CMP_LESS);
    RasterSetColourWrite(ctx, false);
    Quad(8, 8, 56, 56, 255, 0, 0, 255, 0.3f);
    EXPECT_EQ(Pixel(32, 32), 0);
    RasterSetColourWrite(ctx, true);
    Quad(8, 8, 56, 56, 0, 0, 255, 255, 0.5f);
    EXPECT_EQ(Pixel(32, 32), 0);
    int pitch = 0;
    float *zb = RasterDepthFloatBuffer(ctx, &pitch);
    EXPECT_FLOAT_EQ(zb[32 * (pitch / 4) + 32], 0.3f);

    // With the test off nothing is tested or written.
    RasterSetDepthTest(ctx, false);
    Quad(8, 8, 56, 56, 0, 255, 0, 255, 0.9f);
    EXPECT_EQ(Pixel(32, 32), Pack565(0, 255, 0));
    EXPECT_FLOAT_EQ(zb[32 * (pitch / 4) + 32], 0.3f);
}

TEST_P(RasterTest, Depth16SaturatesPixelByPixel)
{
    // z runs 0 .. 131070 across the quad: the right half stores 65535, the left half its z.
    RasterSetDepthBuffer(ctx, RASTER_DEPTHBUF_U16);
    RasterSetDepthTest(ctx, true);
    RasterSetDepthFunc(ctx, RASTER_CMP_ALWAYS);
    RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, 0.0f);
    RastVertex v[4] = {V(0, 0), V(64, 0), V(64, 8), V(0, 8)};
    v[0].z = v[3].z = 0.0f;
    v[1].z = v[2].z = 131070.0f;
    RasterDrawFan(ctx, v, 4);
    int pitch = 0;
    const uint16_t *zb = RasterDepth16Buffer(ctx, &pitch);
    for (int x = 0; x < 64; ++x) {
        float want = fminf((x + 0.5f) / 64.0f * 131070.0f, 65535.0f);
        EXPECT_NEAR(zb[4 * (pitch / 2) + x], want, 2.0f) << x;
    }
}

TEST_P(RasterTest, WEncodingIsMonotonic)
{
    EXPECT_EQ(RasterEncodeW16(0.5f), 0);
    uint16_t last = 0;
    for (float w = 1.0f; w < 70000.0f; w *= 1.01f) {
        uint16_t e = RasterEncodeW16(w);
        EXPECT_GE(e, last);
        last = e;
    }
    EXPECT_EQ(last, 0xFFFF);
}

TEST_P(RasterTest, CullingByWinding)
{
    // On the screen (y down) a, b, c runs clockwise.
    RastVertex a = V(10, 10), b = V(50, 10), c = V(30, 50);
    struct Case {
        RasterCull cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {{RASTER_CULL_NONE, true, true}, {RASTER_CULL_NONE, false, true},
                          {RASTER_CULL_CW, true, false},  {RASTER_CULL_CW, false, true},
                          {RASTER_CULL_CCW, true, true},  {RASTER_CULL_CCW, false, false}};
    for (const Case &k : cases) {
        Fill(0);
        RasterSetCull(ctx, k.cull);
        if (k.clockwise)
            RasterDrawTriangle(ctx, &a, &b, &c);
        else
            RasterDrawTriangle(ctx, &a, &c, &b);
        EXPECT_EQ(Pixel(30, 20) != 0, k.drawn) << "cull " << k.cull << " clockwise " << k.clockwise;
    }
}

TEST_P(RasterTest, SharedEdgesDrawnOnce)
{
    // A jittered mesh over the whole buffer (with some vertices on pixel centres and edges
    // through them), drawn white at half alpha over black: a pixel covered once reads 128,
    // twice more; a gap stays 0.
    const int n = 9;
    RastVertex grid[n + 1][n + 1];
    uint32_t s = 7;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            s = s * 1103515245u + 12345u;
            float jx = (float)((s >> 16) % 100) / 100.0f - 0.5f,
                  jy = (float)((s >> 8) % 100) / 100.0f - 0.5f;
            float x = i * 64.0f / n, y = j * 64.0f / n;
            if (i > 0 && i < n)
                x += ((i + j) % 3 == 0) ? 0.5f - fmodf(x, 1.0f) : jx * 2;  // on a centre
            if (j > 0 && j < n)
                y += ((i * j) % 4 == 0) ? 0.5f - fmodf(y, 1.0f) : jy * 2;
            grid[j][i] = V(x, y, 255, 255, 255, 128);
        }
    Fill(0);
    RasterSetBlend(ctx, RASTER_BLEND_SRCALPHA);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            if ((i + j) & 1) {  // a fan of four and two triangles, alternately
                RastVertex q[4] = {grid[j][i], grid[j][i + 1], grid[j + 1][i + 1],
                                     grid[j + 1][i]};
                RasterDrawFan(ctx, q, 4);
            } else {
                RasterDrawTriangle(ctx, &grid[j][i], &grid[j][i + 1], &grid[j + 1][i]);
                RasterDrawTriangle(ctx, &grid[j][i + 1], &grid[j + 1][i + 1], &grid[j + 1][i]);
            }
        }
    int once = 0, other = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            (Unpack565(Pixel(x, y)).g == Unpack565(Pack565(128, 128, 128)).g ? once : other)++;
    EXPECT_EQ(once, 64 * 64);
    EXPECT_EQ(other, 0);
}

// A convex fan whose attributes are planar is drawn as one polygon: it must cover exactly the
// pixels its triangles cover (with the top-left rule, under every cull mode and clip) and
// shade them alike. Outlines of 4 to 24 points on an ellipse, some with collinear or repeated
// points, some through pixel centres, some far beyond the buffer, both windings; colours
// planar over the screen.
TEST_P(RasterTest, PlanarFansCoverWhatTheirTrianglesCover)
{
    TestRandom rnd{99};
    int pitch = 0;
    uint16_t *px = RasterColourBuffer(ctx, RASTER_BUFFER_BACK, &pitch);
    int total = 0;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        int n = trial % 7 == 6 ? 24 : 4 + trial % 5;
        const float reach = trial % 11 == 10 ? 6000.0f : 40.0f;  // far into the guard band
        float cx = rnd(-8, 72), cy = rnd(-8, 72), rx = rnd(1, reach), ry = rnd(1, reach);
        float a0 = rnd(0, 6.2832f), gr = rnd(-1.5f, 1.5f), gg = rnd(-1.5f, 1.5f);
        std::vector<RastVertex> v;
        for (int i = 0; i < n; ++i) {
            float ang = a0 + 6.2832f * ((float)i + rnd(0.1f, 0.9f)) / (float)n;
            float x = cx + rx * cosf(ang), y = cy + ry * sinf(ang);
            if (trial % 3 == 0) {  // on pixel centres
                x = floorf(x) + 0.5f;
                y = floorf(y) + 0.5f;
            }
            v.push_back(V(x, y, 128 + gr * (x - 32), 128 + gg * (y - 32), 100));
        }
        if (trial % 5 == 1 && n < 24) {  // a point halfway along an edge
            RastVertex m = v[0];
            m.x = (v[0].x + v[1].x) / 2;
            m.y = (v[0].y + v[1].y) / 2;
            m.r = 128 + gr * (m.x - 32);
            m.g = 128 + gg * (m.y - 32);
            v.insert(v.begin() + 1, m);
        }
        if (trial % 5 == 2)  // a point twice
            v.insert(v.begin() + 2, v[2]);
        if (trial % 10 == 5)  // a quad (mostly) with a point twice: a triangle
            v[2] = v[1];
        if (trial & 1)  // the other winding
            std::reverse(v.begin(), v.end());
        RasterSetCull(ctx, (RasterCull)(trial / 2 % 3));
        if (trial % 4 == 3)
            RasterSetClip(ctx, 5, 7, 50, 41);
        else
            RasterSetClip(ctx, 0, 0, w, h);
        Fill(0);
        RasterDrawFan(ctx, v.data(), (int)v.size());
        std::vector<uint16_t> fan(px, px + 64 * (pitch / 2));
        Fill(0);
        for (size_t i = 2; i < v.size(); ++i)
            RasterDrawTriangle(ctx, &v[0], &v[i - 1], &v[i]);
        int covered = 0, shade = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                uint16_t a = fan[(size_t)y * (pitch / 2) + x], b = Pixel(x, y);
                ASSERT_EQ(a != 0, b != 0) << "pixel " << x << "," << y;
                covered += a != 0;
                Rgb ca = Unpack565(a), cb = Unpack565(b);
                // one step of 565 at most (9 and 5 in 8 bits)
                shade += abs(ca.r - cb.r) > 9 || abs(ca.g - cb.g) > 5 || abs(ca.b - cb.b) > 9;
            }
        EXPECT_EQ(shade, 0);
        total += covered;
    }
    EXPECT_GT(total, 100000);
}

TEST_P(RasterTest, GridOfPlanarFansCoversEveryPixelOnce)
{
    // Cells of about 5 pixels with corners moved by up to half a pixel (or onto pixel centres),
    // as fans of 4 and of 5 points (the top edge's midpoint added; corners on 1/8 pixel keep it
    // on the edge after snapping), white at half alpha over black: a pixel drawn once reads
    // 128, twice more, a gap 0.
    const int n = 13;
    float gx[n + 1][n + 1], gy[n + 1][n + 1];
    uint32_t s = 5;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            s = s * 1103515245u + 12345u;
            float x = i * 64.0f / n, y = j * 64.0f / n;
            if (i > 0 && i < n)
                x += (i + j) % 3 == 0 ? 0.5f - fmodf(x, 1.0f) : (float)((s >> 16) % 100) / 100 - 0.5f;
            if (j > 0 && j < n)
                y += (i * j) % 4 == 0 ? 0.5f - fmodf(y, 1.0f) : (float)((s >> 8) % 100) / 100 - 0.5f;
            gx[j][i] = roundf(x * 8) / 8;
            gy[j][i] = roundf(y * 8) / 8;
        }
    Fill(0);
    RasterSetBlend(ctx, RASTER_BLEND_SRCALPHA);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            RastVertex q[5] = {V(gx[j][i], gy[j][i], 255, 255, 255, 128),
                               V(gx[j][i + 1], gy[j][i + 1], 255, 255, 255, 128),
                               V(gx[j + 1][i + 1], gy[j + 1][i + 1], 255, 255, 255, 128),
                               V(gx[j + 1][i], gy[j + 1][i], 255, 255, 255, 128)};
            int count = 4;
            if ((i + j) % 2) {  // the top edge's midpoint as a fifth point
                q[4] = q[3];
                q[3] = q[2];
                q[2] = q[1];
                q[1] = V((q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2, 255, 255, 255, 128);
                count = 5;
            }
            RasterDrawFan(ctx, q, count);
        }
    int once = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            once += Unpack565(Pixel(x, y)).g == Unpack565(Pack565(128, 128, 128)).g;
    EXPECT_EQ(once, 64 * 64);
}

TEST_P(RasterTest, OtherFansDrawAsTheirTriangles)
{
    // Fans that are not one planar convex polygon: drawn exactly as their triangles.
    struct Case {
        const char *what;
        float xy[8];
        float r[4];
        float z[4];
    };
    const Case cases[] = {
        {"colours off the plane", {4, 4, 60, 6, 58, 60, 6, 56}, {0, 255, 0, 255}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"depth off the plane", {4, 4, 60, 6, 58, 60, 6, 56}, {200, 200, 200, 200}, {0.1f, 0.5f, 0.1f, 0.5f}},
        {"concave", {4, 4, 60, 4, 20, 20, 4, 60}, {200, 200, 200, 200}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"bow-tie", {4, 4, 60, 60, 60, 4, 4, 60}, {200, 200, 200, 200}, {0.5f, 0.5f, 0.5f, 0.5f}},
        {"turning twice", {4, 4, 60, 4, 60, 60, 4, 60}, {200, 200, 200, 200}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    int pitch = 0;
    uint16_t *px = RasterColourBuffer(ctx, RASTER_BUFFER_BACK, &pitch);
    RasterSetDepthTest(ctx, true);
    RasterSetDepthFunc(ctx, RASTER_CMP_LESS);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RastVertex> v;
        for (int i = 0; i < 4; ++i) {
            RastVertex p = V(c.xy[2 * i], c.xy[2 * i + 1], c.r[i], 100, 50);
            p.z = c.z[i];
            v.push_back(p);
        }
        if (strcmp(c.what, "turning twice") == 0) {  // the square twice round, as 8 points
            std::vector<RastVertex> twice = v;
            twice.insert(twice.end(), v.begin(), v.end());
            v = twice;
        }
        Fill(0);
        RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, 1.0f);
        RasterDrawFan(ctx, v.data(), (int)v.size());
        std::vector<uint16_t> fan(px, px + 64 * (pitch / 2));
        Fill(0);
        RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, 1.0f);
        for (size_t i = 2; i < v.size(); ++i)
            RasterDrawTriangle(ctx, &v[0], &v[i - 1], &v[i]);
        int differ = 0, drawn = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                differ += fan[(size_t)y * (pitch / 2) + x] != Pixel(x, y);
                drawn += Pixel(x, y) != 0;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(drawn, 100);
    }
}

TEST_P(RasterTest, TrianglesCoverExactlyTheTopLeftPixels)
{
    // Random triangles, some reaching thousands of pixels beyond the buffer (inside the guard
    // band), some with corners on pixel centres, against the rule worked out here: a pixel is
    // drawn when its centre, moved by an infinitesimal e right and a far smaller one down, lies
    // inside the triangle with its corners snapped to 1/16 pixel. The tall buffer has edges
    // walked over thousands of rows, where rounding in the walk would add up.
    struct Size {
        int w, h, trials;
    } sizes[] = {{64, 64, 300}, {16, 4096, 40}};
    auto snap = [](float v) { return (int64_t)floorf(v * 16.0f + 0.5f); };
    for (const Size &sz : sizes) {
        Make(sz.w, sz.h);
        TestRandom rnd{4242};
        for (int trial = 0; trial < sz.trials; ++trial) {
            SCOPED_TRACE(::testing::Message() << sz.w << " x " << sz.h << " trial " << trial);
            const float reach = trial % 4 == 0 ? 8000.0f : (trial % 4 == 1 ? 300.0f : 40.0f);
            const float cx = 0.5f * (float)sz.w, cy = 0.5f * (float)sz.h;
            const float reachY = reach + 0.5f * (float)sz.h;
            RastVertex v[3];
            for (RastVertex &p : v) {
                p = V(rnd(cx - reach, cx + reach), rnd(cy - reachY, cy + reachY));
                if (trial % 3 == 0) {
                    p.x = floorf(p.x) + 0.5f;
                    p.y = floorf(p.y) + 0.5f;
                }
            }
            if (sz.h == 4096 && trial == 0) {
                // A left edge (in 1/16 pixel) from (8, 7) to (25, 68008): at row 4000 it lies
                // right of the centre of column 1 by 1/68001 of a sixteenth, so 4,000 rows of a
                // walk that drifts left by more than its rounding draw that pixel.
                v[0] = V(0.5f, 0.4375f);
                v[1] = V(25.0f / 16.0f, 4250.5f);
                v[2] = V(15.5f, 0.4375f);
            }
            Fill(0);
            RasterDrawTriangle(ctx, &v[0], &v[1], &v[2]);
            int64_t X[3], Y[3];
            for (int i = 0; i < 3; ++i) {
                X[i] = snap(v[i].x);
                Y[i] = snap(v[i].y);
            }
            int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
            if (area < 0) {
                std::swap(X[1], X[2]);
                std::swap(Y[1], Y[2]);
            }
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int64_t px = 16 * x + 8, py = 16 * y + 8;
                    bool in = area != 0;
                    for (int e = 0; e < 3 && in; ++e) {
                        const int64_t ax = X[e], ay = Y[e], bx = X[(e + 1) % 3],
                                      by = Y[(e + 1) % 3];
                        int64_t f = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
                        if (f == 0)  // on the edge: the moved centre decides
                            f = by != ay ? -(by - ay) : bx - ax;
                        in = f > 0;
                    }
                    wrong += in != (Pixel(x, y) != 0);
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_P(RasterTest, TopLeftRuleOnPixelCentres)
{
    // A square with corners on pixel centres covers its top and left rows only.
    Fill(0);
    Quad(2.5f, 2.5f, 6.5f, 6.5f, 255, 255, 255);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(Pixel(x, y) != 0, x >= 2 && x < 6 && y >= 2 && y < 6) << x << "," << y;
}

TEST_P(RasterTest, NothingOutsideTheClipRectangle)
{
    // A 64 x 64 context drawn at 40 x 30 with a clip of (5, 4) .. (35, 26): every buffer
    // holds a marker outside it, which no primitive may change.
    ASSERT_TRUE(RasterResize(ctx, 40, 30));
    int pitch = 0, pitch16 = 0, pitchF = 0;
    uint16_t *col = RasterColourBuffer(ctx, RASTER_BUFFER_BACK, &pitch);
    uint16_t *front = RasterColourBuffer(ctx, RASTER_BUFFER_FRONT, nullptr);
    uint16_t *z16 = RasterDepth16Buffer(ctx, &pitch16);
    float *zf = RasterDepthFloatBuffer(ctx, &pitchF);
    const int rows = 64, p2 = pitch / 2;
    for (int i = 0; i < rows * p2; ++i) {
        col[i] = 0xBEEF;
        front[i] = 0xBEEF;
        z16[i] = 0x1234;
        zf[i] = 7.0f;
    }
    RasterSetClip(ctx, 5, 4, 35, 26);
    const float big = 1e9f, nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    RasterTexture *tex = Checker();
    for (int pass = 0; pass < 4; ++pass) {
        RasterSetDepthBuffer(ctx, pass & 1 ? RASTER_DEPTHBUF_U16 : RASTER_DEPTHBUF_FLOAT);
        RasterSetDepthTest(ctx, true);
        RasterSetDepthFunc(ctx, RASTER_CMP_ALWAYS);
        RasterSetTexture(ctx, pass >= 2 ? tex : nullptr);
        RasterSetColourCombine(ctx, pass >= 2 ? RASTER_COMBINE_MODULATE : RASTER_COMBINE_DIFFUSE);
        RasterSetFilter(ctx, pass == 2 ? RASTER_FILTER_POINT : RASTER_FILTER_BILINEAR);
        RasterSetAddress(ctx, pass == 3 ? RASTER_ADDRESS_CLAMP : RASTER_ADDRESS_WRAP);
        RasterSetBlend(ctx, RASTER_BLEND_SRCALPHA);
        RasterSetFog(ctx, true);
        const float tris[][6] = {
            {-100, -100, 500, -50, 20, 400},
            {10, 10, 60, 12, 30, 50},
            {-big, -big, big, 0, 0, big},
            {big, big, -big, big, big, -big},
            {-1e30f, 5, 1e30f, 6, 20, 1e30f},
            {1e6f, 1e6f, 1e6f + 3, 1e6f, 1e6f, 1e6f + 5},
            {nan, 10, 20, 20, 10, 20},
            {10, inf, 20, 20, 10, 20},
            {0, 0, 40, 0, 0, 30},
            {39.9f, 29.9f, 0.1f, 29.9f, 39.9f, 0.1f},
        };
        for (const auto &t : tris) {
            RastVertex a = VT(t[0], t[1], 0, 0, 1), b = VT(t[2], t[3], 3e9f, 0, 1e-30f),
                         c = VT(t[4], t[5], 0, -7e9f, 5);
            a.z = -5;
            b.z = 1e20f;
            c.fog = 3;
            a.a = 128;
            RasterDrawTriangle(ctx, &a, &b, &c);
            RasterDrawTriangle(ctx, &c, &b, &a);
            RasterDrawLine(ctx, &a, &b);
            RasterDrawLine(ctx, &b, &c);
            RasterDrawPoint(ctx, &a);
            RasterDrawPoint(ctx, &c);
            // The same with 1/w, colour and fog constant along rows (the affine row path).
            RastVertex a2 = a, b2 = b, c2 = c;
            b2.oow = c2.oow = a2.oow;
            a2.a = b2.a = c2.a = 128;
            a2.fog = b2.fog = c2.fog = 3;
            RasterDrawTriangle(ctx, &a2, &b2, &c2);
        }
        RastVertex strip[4] = {V(-50, 15), V(100, 16), V(20, -90), V(20, 300)};
        RasterDrawLineStrip(ctx, strip, 4);
        RasterDrawFan(ctx, strip, 4);
    }
    RasterClear(ctx, RASTER_CLEAR_COLOUR | RASTER_CLEAR_DEPTH, 0x1111, 0.25f);
    int outside = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < p2; ++x) {
            bool in = x >= 5 && x < 35 && y >= 4 && y < 26;
            if (in)
                continue;
            size_t i = (size_t)y * p2 + x;
            if (col[i] != 0xBEEF || front[i] != 0xBEEF || z16[i] != 0x1234 || zf[i] != 7.0f)
                ++outside;
        }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(col[10 * p2 + 10], 0x1111);  // the clear reached the inside
    RasterTextureDestroy(tex);
}

TEST_P(RasterTest, HugeTriangleFillsTheClipRectangle)
{
    Fill(0);
    RasterSetClip(ctx, 3, 5, 60, 61);
    RastVertex a = V(-1e7f, -1e7f), b = V(1e7f, -1e7f), c = V(0, 1e7f);
    RasterDrawTriangle(ctx, &a, &b, &c);
    int filled = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            filled += Pixel(x, y) != 0;
    EXPECT_EQ(filled, 57 * 56);
}

TEST_P(RasterTest, LinesAndPoints)
{
    Fill(0);
    RastVertex a = V(0.5f, 0.5f), b = V(10.5f, 0.5f);
    RasterDrawLine(ctx, &a, &b);  // pixels 0 .. 9 of row 0, not the last
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(Pixel(x, 0) != 0, x < 10) << x;
    RastVertex p = V(3.7f, 4.2f, 255, 0, 0);
    RasterDrawPoint(ctx, &p);
    EXPECT_EQ(Pixel(3, 4), Pack565(255, 0, 0));
    EXPECT_EQ(Pixel(4, 4), 0);

    Fill(Pack565(16, 16, 48));
    for (int i = 0; i < 16; ++i) {
        float ang = (float)i * 3.14159265f / 8.0f;
        RastVertex c = V(32, 32, 255, 255, 0),
                     e = V(32 + 30 * cosf(ang), 32 + 30 * sinf(ang), 0, 255, 255);
        RasterDrawLine(ctx, &c, &e);
    }
    RastVertex strip[4] = {V(2, 60, 255, 0, 0), V(20, 50, 0, 255, 0), V(40, 62, 0, 0, 255),
                             V(62, 40)};
    RasterDrawLineStrip(ctx, strip, 4);
    for (int i = 0; i < 8; ++i) {
        RastVertex q = V(4.0f + i * 2, 4.5f, 255, 255, 255);
        RasterDrawPoint(ctx, &q);
    }
    ExpectGolden("lines_points");
}

TEST_P(RasterTest, TextureFormatsAndPalettes)
{
    RasterPalette *pal = RasterPaletteCreate();
    uint32_t entries[256] = {};
    entries[7] = 0xFF4080C0u;
    RasterPaletteSet(pal, entries);
    struct Case {
        RasterTexFormat fmt;
        uint32_t texel;     // the raw texel, little-endian in its bytes
        uint32_t expected;  // 0xAARRGGBB after expansion
    };
    const Case cases[] = {
        {RASTER_TEX_A8, 0x80, 0x80FFFFFFu},
        {RASTER_TEX_L8, 0x40, 0xFF404040u},
        {RASTER_TEX_P8, 7, 0xFF4080C0u},
        {RASTER_TEX_RGB555, 0x7C00, 0xFFFF0000u},
        {RASTER_TEX_RGB565, 0x07E0, 0xFF00FF00u},
        {RASTER_TEX_ARGB1555, 0x001F, 0x000000FFu},
        {RASTER_TEX_ARGB1555, 0x801F, 0xFF0000FFu},
        {RASTER_TEX_ARGB4444, 0x8F40, 0x88FF4400u},
        {RASTER_TEX_XRGB8888, 0x00123456u, 0xFF123456u},
        {RASTER_TEX_ARGB8888, 0x40123456u, 0x40123456u},
    };
    RasterSetTexture(ctx, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fmt);
        RasterTexture *tex = RasterTextureCreate(c.fmt, 4, 4);
        ASSERT_NE(tex, nullptr);
        if (c.fmt == RASTER_TEX_P8)
            RasterTextureSetPalette(tex, pal);
        int pitch = 0;
        uint8_t *px = (uint8_t *)RasterTextureLock(tex, &pitch);
        int bytes = RasterTexFormatBytes(c.fmt);
        EXPECT_EQ(pitch, 4 * bytes);
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < bytes; ++k)
                px[i * bytes + k] = (uint8_t)(c.texel >> (8 * k));
        RasterTextureUnlock(tex);
        // Colour and alpha from the texture, blended over black: colour x alpha.
        Fill(0);
        RasterSetTexture(ctx, tex);
        RasterSetColourCombine(ctx, RASTER_COMBINE_TEXTURE);
        RasterSetAlphaCombine(ctx, RASTER_COMBINE_TEXTURE);
        RasterSetBlend(ctx, RASTER_BLEND_SRCALPHA);
        RastVertex v[4] = {VT(0, 0, 0, 0), VT(8, 0, 1, 0), VT(8, 8, 1, 1), VT(0, 8, 0, 1)};
        RasterDrawFan(ctx, v, 4);
        uint32_t a = c.expected >> 24;
        int er = (int)(((c.expected >> 16) & 0xFF) * a / 255),
            eg = (int)(((c.expected >> 8) & 0xFF) * a / 255),
            eb = (int)((c.expected & 0xFF) * a / 255);
        Rgb got = Unpack565(Pixel(4, 4));
        EXPECT_NEAR(got.r, er, 9);
        EXPECT_NEAR(got.g, eg, 5);
        EXPECT_NEAR(got.b, eb, 9);
        RasterSetTexture(ctx, nullptr);
        RasterTextureDestroy(tex);
    }
    EXPECT_EQ(RasterTextureCreate(RASTER_TEX_RGB565, 3, 4), nullptr);
    EXPECT_EQ(RasterTextureCreate(RASTER_TEX_RGB565, 4096, 4), nullptr);
    EXPECT_EQ(RasterTextureCreate(RASTER_TEX_FORMAT_COUNT, 4, 4), nullptr);

    // A palette change shows in the texture from the next draw on.
    RasterTexture *tex = RasterTextureCreate(RASTER_TEX_P8, 4, 4);
    uint8_t idx[16];
    memset(idx, 7, sizeof(idx));
    RasterTextureUpload(tex, idx, 4);
    RasterTextureSetPalette(tex, pal);
    RasterPaletteDestroy(pal);  // the texture keeps it alive
    RasterSetTexture(ctx, tex);
    RasterSetBlend(ctx, RASTER_BLEND_OFF);
    RastVertex v[4] = {VT(0, 0, 0, 0), VT(8, 0, 1, 0), VT(8, 8, 1, 1), VT(0, 8, 0, 1)};
    RasterDrawFan(ctx, v, 4);
    EXPECT_EQ(Pixel(4, 4), Pack565(0x40, 0x80, 0xC0));
    entries[7] = 0xFFFF0000u;
    // The palette is still reachable through the texture only; change it through a new one.
    RasterPalette *pal2 = RasterPaletteCreate();
    RasterPaletteSet(pal2, entries);
    RasterTextureSetPalette(tex, pal2);
    RasterDrawFan(ctx, v, 4);
    EXPECT_EQ(Pixel(4, 4), Pack565(255, 0, 0));
    entries[7] = 0xFF00FF00u;
    RasterPaletteSet(pal2, entries);
    RasterDrawFan(ctx, v, 4);
    EXPECT_EQ(Pixel(4, 4), Pack565(0, 255, 0));
    RasterTextureDestroy(tex);  // also leaves the context without a texture
    RasterDrawFan(ctx, v, 4);
    RasterPaletteDestroy(pal2);
}

TEST_P(RasterTest, ColourAndAlphaCombines)
{
    RasterTexture *tex = RasterTextureCreate(RASTER_TEX_ARGB8888, 1, 1);
    uint32_t texel = 0x80FF8000u;  // alpha 128, orange
    RasterTextureUpload(tex, &texel, 4);
    RasterSetTexture(ctx, tex);
    RasterSetBlend(ctx, RASTER_BLEND_SRCALPHA);
    struct Case {
        RasterCombine colour, alpha;
        int r, g, b;  // over black, vertex colour (0, 128, 255) alpha 255
    };
    const Case cases[] = {
        {RASTER_COMBINE_DIFFUSE, RASTER_COMBINE_DIFFUSE, 0, 128, 255},
        {RASTER_COMBINE_TEXTURE, RASTER_COMBINE_DIFFUSE, 255, 128, 0},
        {RASTER_COMBINE_MODULATE, RASTER_COMBINE_DIFFUSE, 0, 64, 0},
        {RASTER_COMBINE_TEXTURE, RASTER_COMBINE_TEXTURE, 128, 64, 0},
        {RASTER_COMBINE_DIFFUSE, RASTER_COMBINE_MODULATE, 0, 64, 128},
    };
    for (const Case &c : cases) {
        Fill(0);
        RasterSetColourCombine(ctx, c.colour);
        RasterSetAlphaCombine(ctx, c.alpha);
        RastVertex v[4] = {VT(0, 0, 0, 0), VT(8, 0, 1, 0), VT(8, 8, 1, 1), VT(0, 8, 0, 1)};
        for (RastVertex &p : v) {
            p.r = 0;
            p.g = 128;
            p.b = 255;
        }
        RasterDrawFan(ctx, v, 4);
        Rgb got = Unpack565(Pixel(4, 4));
        EXPECT_NEAR(got.r, c.r, 9) << c.colour << "/" << c.alpha;
        EXPECT_NEAR(got.g, c.g, 5) << c.colour << "/" << c.alpha;
        EXPECT_NEAR(got.b, c.b, 9) << c.colour << "/" << c.alpha;
    }
    RasterTextureDestroy(tex);
}

// The set-up of a draw is kept from one draw to the next: every kind of change between two
// draws must show in the second.
TEST_P(RasterTest, ChangesBetweenDrawsShow)
{
    Quad(0, 0, 8, 8, 255, 0, 0);
    EXPECT_EQ(Pixel(4, 4), Pack565(255, 0, 0));
    RasterSetColourWrite(ctx, false);
    Quad(0, 0, 8, 8, 0, 255, 0);
    EXPECT_EQ(Pixel(4, 4), Pack565(255, 0, 0));
    RasterSetColourWrite(ctx, true);
    RasterSetClip(ctx, 0, 0, 2, 2);
    Quad(0, 0, 8, 8, 0, 0, 255);
    EXPECT_EQ(Pixel(1, 1), Pack565(0, 0, 255));
    EXPECT_EQ(Pixel(4, 4), Pack565(255, 0, 0));
    RasterSetClip(ctx, 0, 0, w, h);
    // A texture destroyed while set: the draw reads the vertex colour.
    RasterTexture *tex = Checker();
    RasterSetTexture(ctx, tex);
    RasterSetColourCombine(ctx, RASTER_COMBINE_TEXTURE);
    RastVertex v[4] = {VT(0, 0, 0.5f, 0.5f), VT(8, 0, 0.5f, 0.5f), VT(8, 8, 0.5f, 0.5f),
                         VT(0, 8, 0.5f, 0.5f)};
    RasterDrawFan(ctx, v, 4);
    EXPECT_EQ(Pixel(4, 4), Pack565(240, 240, 240));
    RasterTextureDestroy(tex);
    for (RastVertex &p : v)
        p.g = p.b = 0;
    RasterDrawFan(ctx, v, 4);
    EXPECT_EQ(Pixel(4, 4), Pack565(255, 0, 0));
    // The draw buffer.
    RasterSetDrawBuffer(ctx, RASTER_BUFFER_FRONT);
    Quad(0, 0, 8, 8, 0, 0, 255);
    EXPECT_EQ(Pixel(4, 4), Pack565(255, 0, 0));
    int pitch = 0;
    EXPECT_EQ(RasterColourBuffer(ctx, RASTER_BUFFER_FRONT, &pitch)[4 * (pitch / 2) + 4],
              Pack565(0, 0, 255));
}

TEST_P(RasterTest, BuffersKeepTheirAddresses)
{
    int pitch = 0, pitch2 = 0;
    uint16_t *before = RasterColourBuffer(ctx, RASTER_BUFFER_BACK, &pitch);
    EXPECT_TRUE(RasterResize(ctx, 32, 16));
    EXPECT_FALSE(RasterResize(ctx, 65, 16));
    EXPECT_EQ(RasterColourBuffer(ctx, RASTER_BUFFER_BACK, &pitch2), before);
    EXPECT_EQ(pitch, pitch2);
    EXPECT_EQ(RasterWidth(ctx), 32);
    Fill(0x1234);
    RasterCopyBackToFront(ctx);
    EXPECT_EQ(RasterColourBuffer(ctx, RASTER_BUFFER_FRONT, nullptr)[5], 0x1234);
    EXPECT_EQ(RasterCreate(0, 10), nullptr);
}

// A scene where most primitives lie behind nearer ones, drawn once with the coarse depth
// dropping what it can and once with it held off (the depth buffer handed out after every
// clear): the same pixels and depths on both depth buffers, with the compares, writes,
// biases, second passes, lines and a partial clear that change what the tiles may assume.
TEST_P(RasterTest, CoarseDepthDropsOnlyWhatCannotShow)
{
    const int side = 75;  // not a whole number of tiles
    for (int buffer = 0; buffer < 2; ++buffer) {
        const float scale = buffer ? 65535.0f : 1.0f;
        std::vector<uint16_t> colour[2], depth16[2];
        std::vector<float> depth[2];
        uint64_t dropped[2] = {0, 0};
        for (int run = 0; run < 2; ++run) {
            RasterContext *c = RasterCreate(side, side);
            ASSERT_NE(c, nullptr);
            RasterSetDepthBuffer(c, buffer ? RASTER_DEPTHBUF_U16 : RASTER_DEPTHBUF_FLOAT);
            RasterSetColourCombine(c, RASTER_COMBINE_DIFFUSE);
            RasterSetAlphaCombine(c, RASTER_COMBINE_DIFFUSE);
            RasterSetDepthTest(c, true);
            RasterClear(c, RASTER_CLEAR_COLOUR | RASTER_CLEAR_DEPTH, 0x1234, scale);
            if (run == 1 && buffer)
                RasterDepth16Buffer(c, nullptr);
            else if (run == 1)
                RasterDepthFloatBuffer(c, nullptr);
            TestRandom rnd{7};
            RastVertex last[4] = {};
            for (int prim = 0; prim < 800; ++prim) {
                const int k = prim % 20;
                RasterSetDepthFunc(c, k == 7    ? RASTER_CMP_GEQUAL
                                      : k == 13 ? RASTER_CMP_ALWAYS
                                      : k % 2   ? RASTER_CMP_LEQUAL
                                                : RASTER_CMP_LESS);
                RasterSetDepthWrite(c, k != 5);
                RasterSetDepthBias(c, k == 11 ? rnd(-0.01f, 0.01f) * scale : 0.0f);
                if (prim == 400) {  // part of the depth cleared, off the tiles' edges
                    RasterSetClip(c, 13, 9, 51, 70);
                    RasterClear(c, RASTER_CLEAR_DEPTH, 0, 0.3f * scale);
                    RasterSetClip(c, 0, 0, side, side);
                }
                if (k == 9 || k == 17) {  // a line and a point writing far depths over near ones
                    RasterSetDepthFunc(c, RASTER_CMP_ALWAYS);
                    RastVertex a = V(rnd(0, side), rnd(0, side)), b = V(rnd(0, side), rnd(0, side));
                    a.z = b.z = 0.99f * scale;
                    RasterDrawLine(c, &a, &b);
                    a.z = 0.98f * scale;
                    RasterDrawPoint(c, &a);
                    continue;
                }
                RastVertex v[4];
                if (k == 3) {  // the last one again in another colour: a second pass
                    RasterSetDepthFunc(c, RASTER_CMP_LEQUAL);
                    for (int i = 0; i < 4; ++i) {
                        v[i] = last[i];
                        v[i].g = 255 - v[i].g;
                    }
                } else {
                    // A few near large ones, then smaller ones at any depth: most lie behind.
                    const bool first = prim < 40;
                    const float at = first ? rnd(0.05f, 0.3f) : rnd(0.1f, 0.95f);
                    const float cx = rnd(-5, side + 5), cy = rnd(-5, side + 5);
                    const float r = first ? rnd(10, 30) : rnd(2, 14);
                    for (int i = 0; i < 4; ++i) {
                        const float ang = 1.5708f * (float)i + rnd(0, 0.6f);
                        v[i] = V(cx + r * cosf(ang), cy + r * sinf(ang), rnd(0, 255), rnd(0, 255),
                                 rnd(0, 255));
                        v[i].z = (at + (k % 4 == 2 ? 0.0f : rnd(0, 0.04f))) * scale;
                    }
                }
                if (prim % 3 == 0)
                    RasterDrawTriangle(c, &v[0], &v[1], &v[2]);
                else
                    RasterDrawFan(c, v, 4);
                memcpy(last, v, sizeof(v));
            }
            dropped[run] = RasterDroppedBehind(c);
            AppendBuffers(c, side, &colour[run], &depth[run], &depth16[run]);
            RasterDestroy(c);
        }
        EXPECT_GT(dropped[0], 50u) << "buffer " << buffer;
        EXPECT_EQ(dropped[1], 0u) << "buffer " << buffer;
        EXPECT_TRUE(colour[0] == colour[1]) << "buffer " << buffer;
        EXPECT_TRUE(depth[0] == depth[1]) << "buffer " << buffer;
        EXPECT_TRUE(depth16[0] == depth16[1]) << "buffer " << buffer;
    }
}

// Second passes over quads whose depth barely changes across them, far from the screen's
// origin where the planes' rounding is largest: the pass with LEQUAL finds the depths the
// first wrote and draws every pixel again, never dropped by the tiles.
TEST_P(RasterTest, SecondPassesOverNearlyLevelDepthAreNeverDropped)
{
    Make(512, 512);
    TestRandom rnd{3};
    for (int buffer = 0; buffer < 2; ++buffer) {
        const float scale = buffer ? 65535.0f : 1.0f;
        RasterSetDepthBuffer(ctx, buffer ? RASTER_DEPTHBUF_U16 : RASTER_DEPTHBUF_FLOAT);
        RasterSetDepthTest(ctx, true);
        for (int trial = 0; trial < 60; ++trial) {
            RasterClear(ctx, RASTER_CLEAR_COLOUR | RASTER_CLEAR_DEPTH, 0, scale);
            // On whole tiles, so that nothing else in them keeps the tiles from dropping it.
            const float x0 = 8.0f * (float)(int)rnd(53, 58), y0 = 8.0f * (float)(int)rnd(53, 58);
            const float s = 8.0f * (float)(int)rnd(2, 4.99f);
            const float z = rnd(0.2f, 0.8f) * scale;
            RastVertex v[4] = {V(x0, y0), V(x0 + s, y0), V(x0 + s, y0 + s), V(x0, y0 + s)};
            // Level, or a few units of the last place apart: planes of the least slope there is.
            for (RastVertex &p : v) {
                p.z = z;
                for (int ulp = trial % 3 == 0 ? 0 : (int)rnd(0, 3.99f); ulp > 0; --ulp)
                    p.z = nextafterf(p.z, 2.0f * scale);
            }
            RasterSetDepthFunc(ctx, RASTER_CMP_LESS);
            RasterDrawFan(ctx, v, 4);
            for (RastVertex &p : v)
                p.g = 0;
            RasterSetDepthFunc(ctx, RASTER_CMP_LEQUAL);
            if (trial % 2)
                RasterDrawTriangle(ctx, &v[0], &v[1], &v[2]);
            else
                RasterDrawFan(ctx, v, 4);
            int white = 0;
            for (int y = (int)y0; y < (int)(y0 + s); ++y)
                for (int x = (int)x0; x < (int)(x0 + s); ++x)
                    white += Pixel(x, y) == Pack565(255, 255, 255);
            // The triangle covers half the quad; the fan all of it.
            if (trial % 2 == 0)
                EXPECT_EQ(white, 0) << "buffer " << buffer << " trial " << trial;
            else
                EXPECT_LT(white, (int)(s * s * 0.6f)) << "buffer " << buffer << " trial " << trial;
        }
    }
    EXPECT_EQ(RasterDroppedBehind(ctx), 0u);
}

// Depths raised after the tiles learnt them (by a far line, point or quad drawn ALWAYS or
// GEQUAL, or a clear of part of a tile to a nearer depth beside farther ones) let what lies
// in front of them show.
TEST_P(RasterTest, DepthsRaisedOrClearedInPartAreHonoured)
{
    enum Case { LINE, POINT, GEQUAL_QUAD, PART_CLEAR };
    for (int buffer = 0; buffer < 2; ++buffer)
        for (Case c : {LINE, POINT, GEQUAL_QUAD, PART_CLEAR}) {
            const float scale = MakeDepthTested(buffer);
            if (c == PART_CLEAR) {
                // Near depth over part of tiles whose other pixels stay far.
                RasterSetClip(ctx, 29, 17, 40, 40);
                RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, 0.1f * scale);
                RasterSetClip(ctx, 0, 0, 64, 64);
            } else {
                Quad(0, 0, 64, 64, 0, 0, 255, 255, 0.2f * scale);
                Quad(24, 16, 40, 24, 255, 0, 0, 255, 0.5f * scale);  // behind: dropped
                ASSERT_EQ(RasterDroppedBehind(ctx), 1u);
                RasterSetDepthFunc(ctx, c == GEQUAL_QUAD ? RASTER_CMP_GEQUAL : RASTER_CMP_ALWAYS);
                RastVertex a = V(24, 20.5f), b = V(40, 20.5f);
                a.z = b.z = 0.99f * scale;
                if (c == LINE)
                    RasterDrawLine(ctx, &a, &b);
                else if (c == POINT)
                    RasterDrawPoint(ctx, &a);
                else
                    Quad(24, 19, 40, 22, 0, 0, 0, 255, 0.99f * scale);
                RasterSetDepthFunc(ctx, RASTER_CMP_LESS);
            }
            Quad(24, 16, 40, 24, 0, 255, 0, 255, 0.5f * scale);
            const int x = c == PART_CLEAR ? 26 : 24;
            EXPECT_EQ(Pixel(x, 20), Pack565(0, 255, 0)) << "buffer " << buffer << " case " << c;
            if (c == PART_CLEAR) {
                EXPECT_NE(Pixel(30, 20), Pack565(0, 255, 0));
            }
        }
}

// The 16-bit depth saturates: geometry beyond its far end is drawn at 65535, which passes
// LEQUAL over a buffer cleared to 65535 (and fails LESS), whatever the tiles know.
TEST_P(RasterTest, BeyondTheFarEndOfTheDepth16PassesLessOrEqual)
{
    const float scale = MakeDepthTested(1);
    ASSERT_EQ(scale, 65535.0f);
    Quad(0, 0, 64, 64, 255, 0, 0, 255, 70000.0f);  // LESS: fails, dropped
    EXPECT_EQ(Pixel(20, 20), Pack565(16, 16, 48));
    RasterSetDepthFunc(ctx, RASTER_CMP_LEQUAL);
    Quad(0, 0, 64, 64, 0, 255, 0, 255, 70000.0f);
    EXPECT_EQ(Pixel(20, 20), Pack565(0, 255, 0));
    EXPECT_EQ(RasterDroppedBehind(ctx), 1u);
}

// Depths written through the handed-out buffer count: nothing is dropped behind what the
// tiles knew until the whole buffer is cleared again.
TEST_P(RasterTest, DepthWrittenDirectlyIsHonoured)
{
    for (int buffer = 0; buffer < 2; ++buffer) {
        const float scale = MakeDepthTested(buffer);
        Quad(0, 0, 64, 64, 0, 0, 255, 255, 0.2f * scale);
        Quad(8, 8, 24, 24, 255, 0, 0, 255, 0.5f * scale);  // behind: dropped
        EXPECT_EQ(RasterDroppedBehind(ctx), 1u);
        EXPECT_EQ(Pixel(10, 10), Pack565(0, 0, 255));
        int pitch = 0;
        if (buffer) {
            uint16_t *d = RasterDepth16Buffer(ctx, &pitch);
            for (int y = 8; y < 24; ++y)
                for (int x = 8; x < 24; ++x)
                    d[(size_t)y * (pitch / 2) + x] = (uint16_t)(0.9f * scale);
        } else {
            float *d = RasterDepthFloatBuffer(ctx, &pitch);
            for (int y = 8; y < 24; ++y)
                for (int x = 8; x < 24; ++x)
                    d[(size_t)y * (pitch / 4) + x] = 0.9f;
        }
        Quad(8, 8, 24, 24, 0, 255, 0, 255, 0.5f * scale);
        EXPECT_EQ(Pixel(10, 10), Pack565(0, 255, 0)) << "buffer " << buffer;
        EXPECT_EQ(Pixel(30, 30), Pack565(0, 0, 255));
        EXPECT_EQ(RasterDroppedBehind(ctx), 1u);
        // A clear of the whole buffer: the tiles are trusted again.
        RasterClear(ctx, RASTER_CLEAR_DEPTH, 0, scale);
        Quad(0, 0, 64, 64, 0, 0, 255, 255, 0.2f * scale);
        Quad(8, 8, 24, 24, 255, 0, 0, 255, 0.5f * scale);
        EXPECT_EQ(RasterDroppedBehind(ctx), 2u);
    }
}

INSTANTIATE_TEST_SUITE_P(Spans, RasterTest, ::testing::Values(2, 1, 0),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return i.param == 2 ? "Avx512" : (i.param == 1 ? "Simd" : "Portable");
                         });

// The AVX-512 build of the vector spans is the AVX2 source compiled for other instructions:
// over every kind of span it must draw exactly the pixels and depths the AVX2 build draws.
TEST(RasterSpanLevels, AvxBuildsDrawTheSamePixels)
{
    if (RasterSpanUseLevel(2) != 2)
        GTEST_SKIP() << "the processor lacks AVX-512";
    const int side = 96;
    RasterTexture *tex = RasterTextureCreate(RASTER_TEX_ARGB4444, 64, 64);
    std::vector<uint16_t> texels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        texels[i] = (uint16_t)(i * 40503u >> 3);
    RasterTextureUpload(tex, texels.data(), 128);
    std::vector<uint16_t> colour[2];
    std::vector<float> depth[2];
    std::vector<uint16_t> depth16[2];
    for (int level = 1; level <= 2; ++level) {
        ASSERT_EQ(RasterSpanUseLevel(level), level);
        RasterContext *ctx = RasterCreate(side, side);
        ASSERT_NE(ctx, nullptr);
        TestRandom rnd{99};
        for (int buffer = 0; buffer < 2; ++buffer) {
            RasterSetDepthBuffer(ctx, buffer ? RASTER_DEPTHBUF_U16 : RASTER_DEPTHBUF_FLOAT);
            RasterClear(ctx, RASTER_CLEAR_COLOUR | RASTER_CLEAR_DEPTH, 0x1234,
                        buffer ? 65535.0f : 1.0f);
            for (int prim = 0; prim < 400; ++prim) {
                const int k = prim % 16;
                RasterSetDepthTest(ctx, k != 15);
                RasterSetDepthFunc(ctx, k % 3 == 0 ? RASTER_CMP_LESS
                                                   : (k % 3 == 1 ? RASTER_CMP_LEQUAL : RASTER_CMP_GEQUAL));
                RasterSetTexture(ctx, k % 4 == 0 ? nullptr : tex);
                RasterSetFilter(ctx, k & 1 ? RASTER_FILTER_BILINEAR : RASTER_FILTER_POINT);
                RasterSetAddress(ctx, k & 8 ? RASTER_ADDRESS_CLAMP : RASTER_ADDRESS_WRAP);
                RasterSetColourCombine(ctx, k % 5 == 0 ? RASTER_COMBINE_TEXTURE : RASTER_COMBINE_MODULATE);
                RasterSetAlphaCombine(ctx, k % 7 == 0 ? RASTER_COMBINE_DIFFUSE : RASTER_COMBINE_MODULATE);
                RasterSetBlend(ctx, k % 3 == 1 ? RASTER_BLEND_SRCALPHA : RASTER_BLEND_OFF);
                RasterSetFog(ctx, k % 2 == 0);
                RasterSetFogColour(ctx, 0x8090A0);
                RasterSetChromaKey(ctx, k == 6, 0x000000);
                RasterSetShade(ctx, k == 9 ? RASTER_SHADE_FLAT : RASTER_SHADE_GOURAUD);
                RastVertex v[4];
                const float cx = rnd(-10, side + 10), cy = rnd(-10, side + 10), r = rnd(2, 40);
                const bool even = prim % 5 == 0;  // colours, fog and 1/w the same along rows
                for (int i = 0; i < 4; ++i) {
                    const float ang = 1.5708f * (float)i + rnd(0, 0.6f);
                    v[i] = VT(cx + r * cosf(ang), cy + r * sinf(ang), rnd(-2, 3), rnd(-2, 3),
                              even ? 0.5f : rnd(0.2f, 1.0f));
                    v[i].z = rnd(0, 1);
                    v[i].r = even ? 200 : rnd(0, 255);
                    v[i].g = rnd(0, 255);
                    v[i].b = rnd(0, 255);
                    v[i].a = rnd(0, 255);
                    v[i].fog = even ? 0.25f : rnd(0, 1);
                }
                if (even) {
                    for (RastVertex &p : v)
                        p.g = p.b = p.a = 128;
                    v[1].y = v[0].y;  // a triangle whose colours change down it only
                    v[2].r = 40;
                    v[2].fog = 0.75f;
                    RasterDrawTriangle(ctx, &v[0], &v[1], &v[2]);
                } else {
                    RasterDrawFan(ctx, v, 4);
                }
            }
            AppendBuffers(ctx, side, &colour[level - 1], &depth[level - 1], &depth16[level - 1]);
        }
        RasterDestroy(ctx);
    }
    RasterTextureDestroy(tex);
    RasterUseSimd(true);
    EXPECT_TRUE(colour[0] == colour[1]);
    EXPECT_TRUE(depth[0] == depth[1]);
    EXPECT_TRUE(depth16[0] == depth16[1]);
    EXPECT_LT(std::count(colour[0].begin(), colour[0].end(), (uint16_t)0x1234),
              (long)colour[0].size() / 4);
}

TEST(Presenter, CapturesEveryNthFrameAsTga)
{
    std::string dir = TestTempDir("capture");
    setenv("ZR4_CAPTURE", dir.c_str(), 1);
    setenv("ZR4_CAPTURE_EVERY", "2", 1);
    PresenterCaptureReload();
    std::vector<uint16_t> px(6 * 4, 0);
    px[0] = 0xF800;          // top left red
    px[3 * 6 + 5] = 0x001F;  // bottom right blue
    for (int i = 0; i < 5; ++i)
        PresenterShowFrame(nullptr, px.data(), 5, 4, 12);  // headless: nothing shown
    unsetenv("ZR4_CAPTURE");
    unsetenv("ZR4_CAPTURE_EVERY");
    PresenterCaptureReload();
    EXPECT_FALSE(TestFileExists(dir + "/frame00001.tga"));
    EXPECT_FALSE(TestFileExists(dir + "/frame00003.tga"));
    EXPECT_FALSE(TestFileExists(dir + "/frame00005.tga"));
    std::string tga = TestReadFile(dir + "/frame00004.tga");
    ASSERT_EQ(tga.size(), 18u + 5 * 4 * 3);
    EXPECT_TRUE(TestFileExists(dir + "/frame00002.tga"));
    const uint8_t *b = (const uint8_t *)tga.data();
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(b[12], 5);
    EXPECT_EQ(b[14], 4);
    EXPECT_EQ(b[16], 24);
    EXPECT_EQ(b[17], 0x20);
    // Rows top to bottom, blue green red: the top-left red pixel opens the file.
    const uint8_t *top = b + 18;
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[2], 255);
    // The bottom row holds only the first five pixels of row 3 (the pitch skips the sixth).
    const uint8_t *bottom = b + 18 + 3 * 5 * 3;
    EXPECT_EQ(bottom[4 * 3 + 0], 0);
}

}  // namespace
