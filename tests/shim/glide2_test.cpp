// Glide 2 stand-in library: loaded as the driver loads it, by its decorated entry-point names;
// window open rules, clears under the masks, depth compares, texture memory downloads and
// sources, chroma key, culling and frame-buffer locks whose addresses never move.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "shim/glide2/glide2.h"

namespace {

// One function pointer for each entry of GLIDE_API_ENTRIES, named like the function. SetUp fills
// them from the same list, so the members and the names looked up cannot drift apart.
struct Api {
#define GLIDE_TEST_MEMBER(name, bytes, ret, args) ret(*name) args;
    GLIDE_API_ENTRIES(GLIDE_TEST_MEMBER)
#undef GLIDE_TEST_MEMBER
};

// Loads the library and binds its entry points anew for each test, then calls grGlideInit. No
// window is open at that point: a test calls Open before it draws or locks. Pixel and Lock read
// the result back from the frame buffers.
class Glide2 : public ::testing::Test {
protected:
    void *lib = nullptr;
    // Zeroed, so that TearDown can tell an unbound entry point when SetUp has stopped early.
    Api gr = {};
    void SetUp() override {
        // RTLD_NOW makes an unresolved symbol fail here and not at some later call. RTLD_LOCAL
        // keeps the library's names out of the global scope, so they are reached only through
        // `lib`.
        lib = dlopen(ZR4_GAME_DIR "/libglide2x.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        int bound = 0;
// Builds the decorated name from the list: grGlideInit with 0 argument bytes is looked up as
// "_grGlideInit@0". Every name found adds one to `bound`, and a shortfall ends SetUp before a null
// pointer can be called.
#define GLIDE_TEST_BIND(name, bytes, ret, args) \
    gr.name = (ret(*) args)dlsym(lib, "_" #name "@" #bytes); \
    bound += gr.name != nullptr;
        GLIDE_API_ENTRIES(GLIDE_TEST_BIND)
#undef GLIDE_TEST_BIND
        ASSERT_EQ(bound, GLIDE_API_COUNT);
        gr.grGlideInit();
    }
    // Runs even when SetUp has failed, hence the two checks. Shutdown comes first because its code
    // lives in the library that dlclose releases.
    void TearDown() override {
        if (gr.grGlideShutdown) gr.grGlideShutdown();
        if (lib) dlclose(lib);
    }
    // Asks for two colour buffers, front and back, and one auxiliary buffer, which serves as the
    // depth buffer.
    bool Open(GrScreenResolution_t res = GR_RESOLUTION_640x480) {
        return gr.grSstWinOpen(nullptr, res, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA, GR_ORIGIN_UPPER_LEFT, 2, 1);
    }
    // Returns the address after the buffer is unlocked again. That works only because the library
    // never moves its buffers, a rule the window test checks.
    uint16_t *Lock(GrBuffer_t buffer, FxU32 *stride = nullptr) {
        GrLfbInfo_t info = {};
        // The caller fills in the size of the record before locking.
        info.size = 20;
        EXPECT_TRUE(gr.grLfbLock(GR_LFB_READ_ONLY, buffer, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT, FXTRUE, &info));
        gr.grLfbUnlock(GR_LFB_READ_ONLY, buffer);
        if (stride) *stride = info.strideInBytes;
        return (uint16_t *)info.lfbPtr;
    }
    uint16_t Pixel(int x, int y, GrBuffer_t buffer = GR_BUFFER_BACKBUFFER) {
        FxU32 stride = 0;
        uint16_t *p = Lock(buffer, &stride);
        // The stride is in bytes and a pixel has two, so a stride of 1600 steps 800 pixels per
        // row: pixel (10, 10) is element 8010.
        return p[y * (stride / 2) + x];
    }
    // A screen-space quad from (x0, y0) to (x1, y1), clockwise on the screen.
    void Quad(float x0, float y0, float x1, float y1, float ooz, float r, float g, float b, float s = 256) {
        GrVertex v[4] = {};
        // Corners go top left, top right, bottom right, bottom left. That is clockwise with y
        // pointing down, and the culling test depends on it. Texture coordinates run from 0 to
        // `s`, where 256 spans the texture once whatever its size in texels.
        float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, ss[4] = {0, s, s, 0}, ts[4] = {0, 0, s, s};
        for (int i = 0; i < 4; ++i) {
            v[i].x = xs[i];
            v[i].y = ys[i];
            v[i].ooz = ooz;
            // With 1/w at 1 for the vertex and its texture coordinates, nothing is scaled by
            // perspective.
            v[i].oow = 1.0f;
            v[i].r = r, v[i].g = g, v[i].b = b, v[i].a = 255;
            v[i].tmuvtx[0] = {ss[i], ts[i], 1.0f};
        }
        const int idx[4] = {0, 1, 2, 3};
        gr.grDrawPolygon(4, idx, v);
    }
};

// 16-bit 5-6-5 pixels: red in the top five bits, green in the middle six, blue in the low five.
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F;

TEST_F(Glide2, OnlyTheDecoratedEntryPointsAreExported) {
    // The plain name, another decoration and names without the Glide prefix must all stay hidden.
    EXPECT_EQ(dlsym(lib, "grGlideInit"), nullptr);
    EXPECT_EQ(dlsym(lib, "_grGlideInit$0"), nullptr);
    EXPECT_EQ(dlsym(lib, "RasterCreate"), nullptr);
    EXPECT_EQ(dlsym(lib, "PresenterShowFrame"), nullptr);
    GrHwConfiguration hw;
    ASSERT_TRUE(gr.grSstQueryHardware(&hw));
    EXPECT_EQ(hw.num_sst, 1);
    EXPECT_EQ(hw.SSTs[0].tmuConfig[0].tmuRam, 4);
    EXPECT_EQ(gr.grTexMinAddress(GR_TMU0), 0u);
    // 4 MB is 0x400000 bytes, so the top address agrees with the `tmuRam` of 4 above.
    EXPECT_EQ(gr.grTexMaxAddress(GR_TMU0), 0x400000u);
}

TEST_F(Glide2, WindowOpensOnceAtTheTwoResolutions) {
    // An unknown resolution and a colour format other than RGBA are each refused, and neither
    // attempt leaves a window open.
    EXPECT_FALSE(gr.grSstWinOpen(nullptr, 9, 0, GR_COLORFORMAT_RGBA, GR_ORIGIN_UPPER_LEFT, 2, 1));
    EXPECT_FALSE(gr.grSstWinOpen(nullptr, GR_RESOLUTION_640x480, 0, GR_COLORFORMAT_ARGB, GR_ORIGIN_UPPER_LEFT, 2, 1));
    GrLfbInfo_t info = {};
    EXPECT_FALSE(gr.grLfbLock(GR_LFB_READ_ONLY, GR_BUFFER_BACKBUFFER, GR_LFBWRITEMODE_565, GR_ORIGIN_UPPER_LEFT,
                              FXTRUE, &info));  // no window yet
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Open());
    FxU32 stride = 0;
    uint16_t *back = Lock(GR_BUFFER_BACKBUFFER, &stride);
    uint16_t *depth = Lock(GR_BUFFER_AUXBUFFER);
    // A row is 800 pixels of 2 bytes even in the 640-pixel mode.
    EXPECT_EQ(stride, 1600u);
    // Reopened at the other size, every buffer keeps its address.
    gr.grSstWinClose();
    ASSERT_TRUE(Open(GR_RESOLUTION_800x600));
    EXPECT_EQ(Lock(GR_BUFFER_BACKBUFFER), back);
    EXPECT_EQ(Lock(GR_BUFFER_AUXBUFFER), depth);
}

TEST_F(Glide2, ClearHonoursTheMasksAndSwapShowsTheBackBuffer) {
    ASSERT_TRUE(Open());
    gr.grDepthMask(FXTRUE);
    // The colour is read as RGBA, red in the top byte and alpha in the lowest, so 0x0000FF00
    // further down is blue. The last argument is the depth value.
    gr.grBufferClear(0xFF000000u, 0, 0x1234);  // red
    EXPECT_EQ(Pixel(10, 10), kRed);
    EXPECT_EQ(Lock(GR_BUFFER_AUXBUFFER)[5], 0x1234);
    // With colour off and depth on, the clear leaves the pixel red but still changes the depth to
    // 0x4321. The next clear has the masks the other way round and must change only the colour.
    gr.grColorMask(FXFALSE, FXFALSE);
    gr.grBufferClear(0x0000FF00u, 0, 0x4321);
    EXPECT_EQ(Pixel(10, 10), kRed);
    EXPECT_EQ(Lock(GR_BUFFER_AUXBUFFER)[5], 0x4321);
    gr.grColorMask(FXTRUE, FXFALSE);
    gr.grDepthMask(FXFALSE);
    gr.grBufferClear(0x0000FF00u, 0, 0);
    EXPECT_EQ(Pixel(10, 10), kBlue);
    EXPECT_EQ(Lock(GR_BUFFER_AUXBUFFER)[5], 0x4321);
    EXPECT_NE(Pixel(10, 10, GR_BUFFER_FRONTBUFFER), kBlue);
    gr.grBufferSwap(0);
    EXPECT_EQ(Pixel(10, 10, GR_BUFFER_FRONTBUFFER), kBlue);
}

TEST_F(Glide2, ZBufferKeepsTheNearerPolygon) {
    ASSERT_TRUE(Open());
    gr.grDepthBufferMode(GR_DEPTHBUFFER_ZBUFFER);
    gr.grDepthBufferFunction(GR_CMP_GEQUAL);  // larger ooz is nearer
    gr.grDepthMask(FXTRUE);
    // Depth starts at 0, the farthest value, so the first quad passes everywhere.
    gr.grBufferClear(0, 0, 0);
    Quad(0, 0, 100, 100, 1000, 255, 0, 0);
    Quad(20, 20, 80, 80, 5000, 0, 255, 0);
    // At (50, 50) its 2000 loses to the green quad's 5000. At (5, 5) it meets only the red 1000
    // and wins.
    Quad(0, 0, 100, 100, 2000, 0, 0, 255);
    EXPECT_EQ(Pixel(50, 50), kGreen);
    EXPECT_EQ(Pixel(5, 5), kBlue);
    // Culling by screen winding: the quad is clockwise, so positive culls it.
    gr.grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    gr.grCullMode(GR_CULL_POSITIVE);
    // This spot lies outside the earlier quads, so 0 is still the cleared colour and shows that
    // nothing was drawn.
    Quad(200, 200, 220, 220, 0, 255, 0, 0);
    EXPECT_EQ(Pixel(210, 210), 0);
    gr.grCullMode(GR_CULL_NEGATIVE);
    Quad(200, 200, 220, 220, 0, 255, 0, 0);
    EXPECT_EQ(Pixel(210, 210), kRed);
}

// The 3D pipeline hands the board snapped coordinates (plus 1.5 x 2^19, keeping 1/16 pixel),
// the 2D layer plain ones: a triangle given either way fills the same pixels.
TEST_F(Glide2, SnappedAndPlainCoordinatesFillTheSamePixels) {
    ASSERT_TRUE(Open());
    gr.grDepthBufferMode(GR_DEPTHBUFFER_DISABLE);
    gr.grCullMode(GR_CULL_DISABLE);
    auto triangle = [&](float bias) {
        gr.grBufferClear(0, 0, 0);
        // Every coordinate is a multiple of 1/16. Floats between 2^19 and 2^20 are spaced 1/16
        // apart, so adding 786432 loses nothing, and both runs describe exactly the same triangle.
        const float xs[3] = {100.25f, 300.5f, 150.0f}, ys[3] = {50.0625f, 120.75f, 300.125f};
        GrVertex v[3] = {};
        for (int i = 0; i < 3; ++i) {
            v[i].x = xs[i] + bias;
            v[i].y = ys[i] + bias;
            v[i].oow = 1.0f;
            v[i].r = 255, v[i].a = 255;
        }
        gr.grDrawTriangle(&v[0], &v[1], &v[2]);
        FxU32 stride = 0;
        const uint16_t *p = Lock(GR_BUFFER_BACKBUFFER, &stride);
        std::vector<uint16_t> px;
        // Copies only the 640 visible pixels of each row and leaves out the rest of the stride.
        for (int y = 0; y < 480; ++y) px.insert(px.end(), p + y * (stride / 2), p + y * (stride / 2) + 640);
        return px;
    };
    std::vector<uint16_t> plain = triangle(0.0f), snapped = triangle(786432.0f);
    int red = 0;
    for (uint16_t p : plain) red += p == kRed;
    // The triangle covers about 23,000 pixels. Without this check two empty frames would compare
    // as equal.
    EXPECT_GT(red, 15000);
    EXPECT_TRUE(plain == snapped);
}

TEST_F(Glide2, TexturesComeFromTextureMemoryAndFollowDownloads) {
    ASSERT_TRUE(Open());
    std::vector<uint16_t> texels(32 * 32, kGreen);
    // The smallest and largest level are the same, so the download holds a single 32 x 32 image.
    GrTexInfo info = {GR_LOD_32, GR_LOD_32, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, texels.data()};
    gr.grTexDownloadMipMap(GR_TMU0, 0x24000, GR_MIPMAPLEVELMASK_BOTH, &info);
    // The source call needs only the size and format. With no data pointer, the green can only
    // come from texture memory.
    info.data = nullptr;
    gr.grTexSource(GR_TMU0, 0x24000, GR_MIPMAPLEVELMASK_BOTH, &info);
    // The factor one passes the texel through unchanged, so the red vertex colour must not show.
    gr.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                      GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    Quad(0, 0, 64, 64, 0, 255, 0, 0);
    EXPECT_EQ(Pixel(30, 30), kGreen);
    // Texture times vertex colour: green texel under a red vertex colour is black.
    gr.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_LOCAL, GR_COMBINE_LOCAL_ITERATED,
                      GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    Quad(0, 0, 64, 64, 0, 255, 0, 0);
    EXPECT_EQ(Pixel(30, 30), 0);
    // A new download at the same address shows at the next source.
    std::fill(texels.begin(), texels.end(), kBlue);
    // The pointer was cleared for the source call above, and a download reads from it.
    info.data = texels.data();
    gr.grTexDownloadMipMap(GR_TMU0, 0x24000, GR_MIPMAPLEVELMASK_BOTH, &info);
    gr.grTexSource(GR_TMU0, 0x24000, GR_MIPMAPLEVELMASK_BOTH, &info);
    gr.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                      GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    Quad(0, 0, 64, 64, 0, 255, 0, 0);
    EXPECT_EQ(Pixel(30, 30), kBlue);
    // Black texels are the colour key.
    std::fill(texels.begin(), texels.end(), 0);
    gr.grTexDownloadMipMap(GR_TMU0, 0x24000, GR_MIPMAPLEVELMASK_BOTH, &info);
    gr.grTexSource(GR_TMU0, 0x24000, GR_MIPMAPLEVELMASK_BOTH, &info);
    gr.grChromakeyValue(0);
    gr.grChromakeyMode(GR_CHROMAKEY_ENABLE);
    // The blue of the quad before must stay: keyed texels are skipped, not drawn as black.
    Quad(0, 0, 64, 64, 0, 255, 0, 0);
    EXPECT_EQ(Pixel(30, 30), kBlue);
}

TEST_F(Glide2, PaletteTexturesAndBadTextureRecords) {
    ASSERT_TRUE(Open());
    // Every texel is index 7, and that is the only palette entry that is not black. Palette
    // colours have red in bits 16 to 23, unlike the RGBA clear colour.
    std::vector<uint8_t> texels(64 * 64, 7);
    uint32_t pal[256] = {};
    pal[7] = 0x00FF0000u;  // red
    gr.grTexDownloadTable(GR_TMU0, GR_TEXTABLE_PALETTE, pal);
    GrTexInfo info = {GR_LOD_64, GR_LOD_64, GR_ASPECT_1x1, GR_TEXFMT_P_8, texels.data()};
    // 0x3FF000 plus 64 x 64 one-byte texels is 0x400000, exactly the end of texture memory.
    gr.grTexDownloadMipMap(GR_TMU0, 0x3FF000, GR_MIPMAPLEVELMASK_BOTH, &info);  // 4 KB: fits exactly
    gr.grTexSource(GR_TMU0, 0x3FF000, GR_MIPMAPLEVELMASK_BOTH, &info);
    gr.grColorCombine(GR_COMBINE_FUNCTION_SCALE_OTHER, GR_COMBINE_FACTOR_ONE, GR_COMBINE_LOCAL_CONSTANT,
                      GR_COMBINE_OTHER_TEXTURE, FXFALSE);
    Quad(0, 0, 64, 64, 0, 0, 255, 0);
    EXPECT_EQ(Pixel(30, 30), kRed);
    // Records that reach past texture memory or name no format are refused, not read.
    GrTexInfo past = {GR_LOD_256, GR_LOD_256, GR_ASPECT_1x1, GR_TEXFMT_RGB_565, texels.data()};
    gr.grTexDownloadMipMap(GR_TMU0, 0x3FF000, GR_MIPMAPLEVELMASK_BOTH, &past);
    gr.grTexSource(GR_TMU0, 0x3FF000, GR_MIPMAPLEVELMASK_BOTH, &past);
    GrTexInfo bad = {GR_LOD_64, GR_LOD_64, GR_ASPECT_1x1, 7, texels.data()};
    // Address 0 has plenty of room, so only the format can be the reason for refusal.
    gr.grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, &bad);
    gr.grTexDownloadMipMap(GR_TMU0, 0, GR_MIPMAPLEVELMASK_BOTH, nullptr);
    // The end of this range wraps in 32 bits: 0xFFFFFFF0 + 0x1000 is 0xFF0, which would look valid
    // if only the sum were compared.
    gr.grTexSource(GR_TMU0, 0xFFFFFFF0u, GR_MIPMAPLEVELMASK_BOTH, &info);
    // Without a source the polygon takes its vertex colour.
    Quad(0, 0, 64, 64, 0, 0, 255, 0);
    // Red here would mean that the palette texture sourced earlier was still in use after the
    // refused source calls.
    EXPECT_EQ(Pixel(30, 30), kGreen);
}

}  // namespace
