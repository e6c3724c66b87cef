// Glide 2D operations and the operation set: every slot but the spare holds a Glide
// operation after the switch, pixels keep to the 2D bounds, colours scale and clamp, tints
// carry their own alpha in the constant colour.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "gfx/drvsoft.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/glide2d.h"
#include "gfx/glidedraw.h"
#include "gfx/glidedrv.h"
#include "gfx/glidetex.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "tests/gfx/glide_fake.h"

namespace {

class Glide2d : public ::testing::Test {
protected:
    std::vector<uint16_t> screen = std::vector<uint16_t>(64 * 32, 0);
    G2dClipRect savedClip = {};
    void SetUp() override {
        GlideFakeInstall();
        g_glideCombine = GlideCombineCache{-1, -1, -1, -1, 0, 0};
        savedClip = g_g2dClip;
        ScreenRowTableSet(reinterpret_cast<uint8_t *>(screen.data()), 64 * 2, 32);
        g_g2dRowTable.width = 64;
        g_g2dClip = {0, 63, 0, 31};
        G2dTextState.colour2d = 0xF800;
    }
    void TearDown() override {
        g_g2dClip = savedClip;
        g_glideApi = GlideApi{};
    }
    uint16_t At(int x, int y) { return screen[y * 64 + x]; }
};

TEST_F(Glide2d, EverySlotButTheSpareHoldsAGlideOperation) {
    g_driverVect = DriverVect{};
    VectProcdures_Vga();
    DriverVect soft = g_driverVect;
    VectProcdures_Glide();
    FrameSlotsSet_Glide();
    for (int slot = 0; slot < DRIVER_VECT_SLOT_COUNT; ++slot) {
        if (slot == 5) continue;
        const void *entry = DriverVectSlot(&g_driverVect, slot);
        EXPECT_NE(entry, nullptr) << slot;
        EXPECT_NE(entry, DriverVectSlot(&soft, slot)) << slot;
    }
}

TEST_F(Glide2d, PixelsKeepToTheBoundsAndCountRefusals) {
    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(PixelPut_Glide(3, 31), 0);
    EXPECT_EQ(At(3, 31), 0xF800);
    EXPECT_EQ(PixelPut_Glide(4, 32), 1);
    EXPECT_EQ(PixelPut_Glide(4, -1), 1);
    EXPECT_EQ(DebugInternalErrors(), errors + 2);
    // Wide at the right bound: the single pixel.
    EXPECT_EQ(PixelPutWide_Glide(63, 2), 0);
    EXPECT_EQ(At(63, 2), 0xF800);
    EXPECT_EQ(At(62, 2), 0);
    // Big at the bottom row: one row only.
    int y = 31;
    PixelPutBig_Glide(10, &y);
    EXPECT_EQ(At(10, 31), 0xF800);
    EXPECT_EQ(At(11, 31), 0xF800);
    // Left of the window: the unsigned x is beyond the right bound.
    G2dTextState.windowOriginX = 0;
    G2dTextState.windowOriginY = 0;
    int x = -1;
    y = 5;
    EXPECT_EQ(PixelPutWindow_Glide(&x, &y), 1);
    x = 5;
    EXPECT_EQ(PixelPutWindow_Glide(&x, &y), 0);
    EXPECT_EQ(At(5, 5), 0xF800);
}

TEST_F(Glide2d, ColoursConvertAndScale) {
    struct Case { uint32_t pixel; int factor; uint32_t expected; };
    const Case cases[] = {
        {(20u << 11) | (40u << 5) | 10u, 128, (10u << 11) | (20u << 5) | 5u},
        {(20u << 11) | (40u << 5) | 10u, 512, (31u << 11) | (63u << 5) | 20u},
    };
    for (const Case &c : cases) {
        G2dTextState.colour2d = c.pixel;
        ColorScale_Glide(c.factor);
        EXPECT_EQ(G2dTextState.colour2d, c.expected);
    }
    const uint8_t rgb[3] = {0xFF, 0x80, 0x08};
    EXPECT_EQ(ColorRgbToPixel_Glide(rgb), (0xF8u << 8) | (0x80u << 3) | 1u);
    PalTable[7][0] = 63, PalTable[7][1] = 0, PalTable[7][2] = 32;
    G2dTextState.colourIndex = 7;
    ColorSetArgb_Glide();
    EXPECT_EQ(G2dTextState.colour2d, 0xFC0080FFu);
    ColorSetPixel_Glide();
    EXPECT_EQ(G2dTextState.colour2d, (0xF8u << 8) | (128u >> 3));
}

TEST_F(Glide2d, TintsCarryTheirAlphaInTheConstantColour) {
    OverlayTint = {0, 0xFFFF, 0, 0};
    TintOverlayHud_Glide();
    EXPECT_TRUE(g_glideFake.calls.empty());
    OverlayTint = {0x8000, 0x3FFF, 0, 0};
    TintOverlayHud_Glide();
    EXPECT_TRUE(g_glideFake.has("grConstantColorValue " + std::to_string(0xFF000080u)));
    // The quad's alpha is the constant's, not the last draw's alpha combine.
    EXPECT_TRUE(g_glideFake.has("grAlphaCombine 1 0 1 2 0"));
    EXPECT_TRUE(g_glideFake.has("grDrawPolygon 4"));
}

}  // namespace
