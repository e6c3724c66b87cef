// Textures drawn through the Glide driver over its stand-in board, read back as pixels: the 2D
// layer's screen quads (the texture fonts' glyphs) and 32-bit images, which Glide has no
// format for; alpha-only textures blended by their coverage; fog by the vertices' haze; and
// the slot a registration describes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dimage.h"
#include "gfx/g2dtarget.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidestate.h"
#include "gfx/glidetex.h"
#include "gfx/imgformat.h"
#include "gfx/polydraw.h"
#include "gfx/rstate.h"
#include "gfx/scenestate.h"
#include "gfx/texslot.h"
#include "gfx/vertexlists.h"
#include "shim/win32/win32_module.h"
#include "tests/gfx/glide_board_fixture.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kSide = 32;
const float kGreen[3] = {0.0f, 1.0f, 0.0f};

class GlideTexDraw : public GlideBoardFixture {
protected:
    std::vector<uint8_t> texels;
    GlideTexDirEntry entry = {};
    GlideTexDirectory directory = {};
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(BoardOpen("glidetexdraw"));
        g_driverVect.BufferClear();
        g_driverVect.DepthTestOff();
        g_driverVect.FogOff();
        g_driverVect.CullOff();
        g_g2dClip = G2dClipRect{0, 799, 0, 599};
    }
    void TearDown() override {
        GlideTexDirectorySet(2, nullptr);
        g_polyDraw = PolyDrawState{};
        BoardClose();
    }
    // Library 2's texture 0: a 32-wide image of `rows` rows, left half opaque white, right half
    // see-through white, in 0xAARRGGBB words (IMG_ARGB_8888).
    void Texture(int format, int rows = kSide) {
        texels.assign((size_t)kSide * rows * 4, 0);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < kSide; ++x) {
                const uint32_t argb = x < kSide / 2 ? 0xFFFFFFFFu : 0x00FFFFFFu;
                std::memcpy(&texels[((size_t)y * kSide + x) * 4], &argb, 4);
            }
        entry = GlideTexDirEntry{kSide, format, 0, texels.data(), rows};
        directory = GlideTexDirectory{GLIDE_DIR_LIST, 1, &entry};
        GlideTexDirectorySet(2, &directory);
    }
    // Library 2's texture 0: a 32 x 32 one-byte image, by default alpha-only (IMG_ALPHA_8) with
    // its left half covered and its right half clear.
    void AlphaTexture(int format = IMG_ALPHA_8, uint8_t right = 0) {
        texels.assign((size_t)kSide * kSide, right);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide / 2; ++x) texels[(size_t)y * kSide + x] = 255;
        entry = GlideTexDirEntry{kSide, format, 0, texels.data(), kSide};
        directory = GlideTexDirectory{GLIDE_DIR_LIST, 1, &entry};
        GlideTexDirectorySet(2, &directory);
    }
    // The same rectangle as a scene polygon of the given mode: green vertices, full vertex
    // alpha, u and v over the whole texture (as the translucent queue draws them).
    void DrawScenePolygon(int mode, float haze = 0.0f) {
        std::vector<uint8_t> b(8 + 128 * 4, 0);
        const int32_t n = 4;
        std::memcpy(b.data(), &n, 4);
        const float xs[4] = {100, 300, 300, 100}, ys[4] = {100, 100, 200, 200};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            uint8_t *v = b.data() + 8 + 128 * i;
            const float f[] = {xs[i], ys[i], 50.0f, 50.0f, us[i], vs[i]};
            std::memcpy(v + 12, f, sizeof f);
            std::memcpy(v + 40, kGreen, sizeof kGreen);
            const float one = 1.0f;
            std::memcpy(v + 68, &one, 4);
            std::memcpy(v + 72, &haze, 4);
        }
        g_polyDraw = PolyDrawState{};
        g_polyDraw.renderMode = mode;
        g_polyDraw.textureLibrary = 2;
        g_polyDraw.textureNumberPlusOne = 1;
        g_polyDraw.flatColour = kGreen;
        g_polyDraw.floatPolygon = b.data();
        ScenePolyState.translucentQueue = 1;
        g_driverVect.DrawPolygon();
        ScenePolyState.translucentQueue = 0;
        g_polyDraw.floatPolygon = nullptr;
    }
    // A 200 x 100 screen quad at (100, 100) over the whole texture, as a glyph is drawn.
    void DrawScreenQuad(int mode) {
        g_polyDraw = PolyDrawState{};
        g_polyDraw.renderMode = mode;
        g_polyDraw.textureLibrary = 2;
        g_polyDraw.textureNumberPlusOne = 1;
        g_polyDraw.flatColour = kGreen;
        g_screenQuadValues = {0.1f, 0.1f, 1.0f, 0.0f};
        PolyDrawScreen(100.0f, 300.0f, 100.0f, 200.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    }
    uint16_t Pixel(int x, int y) {
        EXPECT_EQ(g_driverVect.LfbLockBackRead(), 0);
        uint16_t p = 0;
        std::memcpy(&p, g_lfbLock.readPtr + (size_t)y * g_lfbLock.pitch + 2 * x, 2);
        g_driverVect.LfbUnlock();
        return p;
    }
};

// A glyph quad over the whole 32-bit texture takes the flat colour where the texels are opaque
// and lets the cleared (black) buffer through where they are not; outside the quad nothing is
// drawn.
TEST_F(GlideTexDraw, ThirtyTwoBitGlyphSheetDrawsItsInkInTheFlatColour) {
    Texture(IMG_ARGB_8888);
    DrawScreenQuad(6);
    EXPECT_EQ(Pixel(110, 150), 0x07E0) << std::hex << Pixel(110, 150);
    EXPECT_EQ(Pixel(180, 120), 0x07E0);
    EXPECT_EQ(Pixel(220, 180), 0x0000) << std::hex << Pixel(220, 180);
    EXPECT_EQ(Pixel(290, 150), 0x0000);
    EXPECT_EQ(Pixel(50, 150), 0x0000);
    EXPECT_EQ(Pixel(200, 250), 0x0000);
    // Drawn a second time the texture is resident: no second download.
    const int32_t downloads = GlideTexDownloads;
    DrawScreenQuad(6);
    EXPECT_EQ(GlideTexDownloads, downloads);
}

// A 32-bit image with fewer rows than its width cannot be narrowed into a square download
// without reading past its pixels: it is drawn flat, and nothing is downloaded.
TEST_F(GlideTexDraw, ThirtyTwoBitImageShorterThanItsWidthDrawsFlat) {
    Texture(IMG_ARGB_8888, kSide / 2);
    const int32_t downloads = GlideTexDownloads;
    DrawScreenQuad(6);
    EXPECT_EQ(GlideTexDownloads, downloads);
    EXPECT_EQ(Pixel(220, 180), Pixel(110, 150)) << "the see-through half is drawn as the opaque one";
}

// An alpha-only texture (a cloud) covers only where its texels do, in both scene modes that
// draw clouds; elsewhere the buffer shows through.
TEST_F(GlideTexDraw, AlphaOnlyTextureIsBlendedByItsCoverage) {
    for (int mode : {9, 11}) {
        SCOPED_TRACE(mode);
        g_driverVect.BufferClear();
        TexMemPlan_Glide();
        AlphaTexture();
        DrawScenePolygon(mode);
        EXPECT_EQ(Pixel(110, 150), 0x07E0) << std::hex << Pixel(110, 150);
        EXPECT_EQ(Pixel(180, 120), 0x07E0);
        EXPECT_EQ(Pixel(220, 180), 0x0000) << std::hex << Pixel(220, 180);
        EXPECT_EQ(Pixel(290, 150), 0x0000);
    }
}

// Fog follows each vertex's haze, not its alpha: an opaque texture in full vertex alpha shows
// its own colour without haze and the fog colour with full haze.
TEST_F(GlideTexDraw, OpaqueTextureIsFoggedByTheVertexHaze) {
    const float red[3] = {1.0f, 0.0f, 0.0f};
    g_driverVect.FogColorSetRgb(red);
    g_driverVect.FogOn();
    AlphaTexture(IMG_INTENS_8, 255);
    DrawScenePolygon(9, 0.0f);
    EXPECT_EQ(Pixel(150, 150), 0x07E0) << std::hex << Pixel(150, 150);
    DrawScenePolygon(9, 1.0f);
    EXPECT_EQ(Pixel(150, 150), 0xF800) << std::hex << Pixel(150, 150);
    g_driverVect.FogOff();
}

// Registration makes nothing on the board but describes the image in its slot, where the
// texture fonts measure their sheets; the pixels stay the caller's.
TEST_F(GlideTexDraw, RegistrationDescribesTheImageInItsSlot) {
    std::vector<TexSlot> slots(3);
    ASSERT_EQ(TexSlotArraySet(2, slots.data(), 2), 0);
    std::vector<uint8_t> pixels(64 * 32 * 4, 7);
    G2dBitmap image = {};
    image.pixels = pixels.data();
    image.width = 64;
    image.height = 32;
    image.pitch = 256;
    image.format = IMG_ARGB_8888;
    EXPECT_EQ(g_driverVect.RegisterTexture(2, 1, 1, &image, nullptr), 0);
    const TexSlot *slot = TexSlotGet(2, 1);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->width, 64);
    EXPECT_EQ(slot->height, 32);
    EXPECT_EQ(slot->stride, 256);
    EXPECT_EQ(slot->format, IMG_ARGB_8888);
    EXPECT_EQ(slot->data, pixels.data());
    EXPECT_EQ(image.pixels, pixels.data());
    TexSlotArraySet(2, nullptr, 0);
}

}  // namespace
