// Direct3D operation set and 2D raster operations on the stand-in: the slots the set writes,
// the pixel shapes and their refusals, the colour operations, tints, the palette grid, the
// text-screen glyphs (golden picture, guard row at the top) and a line of bitmap-font text
// found in the presented frame and in a screenshot.
#include "tests/gfx/d3d_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "gfx/bmfont.h"
#include "gfx/cockpitdraw.h"
#include "gfx/d3dops.h"
#include "gfx/palette.h"
#include "shim/raster/presenter.h"
#include "tools/mkworld/mkw_bmfont.h"

namespace {

class D3dOpsTest : public D3dScreenTest {
protected:
    void SetUp() override
    {
        D3dScreenTest::SetUp();
        ClearBack(0);
        g_displayMode.currentCode = SCREEN_KIND_OTHER;
        G2dTextState.colour2d = 0xFFFF;
        G2dTextState.backgroundIndex = 0xFF;
        G2dTextState.windowOriginX = G2dTextState.windowOriginY = 0;
        TextScreenDraw = TextScreenDrawRec{};
        for (int i = 0; i < 256; ++i) PalTable[i][0] = PalTable[i][1] = PalTable[i][2] = 0;
        PalTable[7][0] = 63, PalTable[7][1] = 63, PalTable[7][2] = 0;  // yellow
        PalTable[9][2] = 63;                                           // blue
        G2dTextState.colourIndex = 7;
    }
    // The region as text: '.' black, '#' the ink, other values by their hex.
    std::string Picture(int x0, int y0, int w, int h, uint16_t ink)
    {
        std::ostringstream s;
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                uint16_t p = Pixel(x, y);
                s << (p == 0 ? '.' : p == ink ? '#' : p == 0x001F ? 'b' : p == 0x0841 ? 's' : '?');
            }
            s << '\n';
        }
        return s.str();
    }
};

TEST_F(D3dOpsTest, TheSetFillsItsSlotsAndLeavesTheOthers)
{
    const void *spare25 = DriverVectSlot(&g_driverVect, 25);
    EXPECT_EQ(g_driverVect.TextureLibReady(-5), 1);
    for (int slot = 0; slot < DRIVER_VECT_SLOT_COUNT; ++slot) {
        bool unwritten = slot == 5 || slot == 56 || slot == 64 || (slot >= 79 && slot <= 82);
        if (unwritten) {
            EXPECT_EQ(DriverVectSlot(&g_driverVect, slot), nullptr) << slot;
        } else {
            EXPECT_NE(DriverVectSlot(&g_driverVect, slot), nullptr) << slot;
        }
    }
    EXPECT_NE(spare25, nullptr);  // from FrameSlotsSet_D3D
    EXPECT_EQ(g_driverVect.SceneBegin, SceneBegin_D3D);
    EXPECT_EQ(g_driverVect.PixelPutChecked, PixelPutChecked_D3D);
}

TEST_F(D3dOpsTest, PixelShapesAndRefusals)
{
    g_driverVect.LfbLock();
    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(g_driverVect.PixelPut(5, 600), 1);  // bottom bound + 1
    EXPECT_EQ(DebugInternalErrors(), errors + 1);
    EXPECT_EQ(g_driverVect.PixelPut(5, 599), 0);
    EXPECT_EQ(g_driverVect.PixelPutNoMaxY(6, -1), 1);
    EXPECT_EQ(g_driverVect.PixelPutWide(798, 4), 0);
    EXPECT_EQ(g_driverVect.PixelPutWide(800, -3), 0);  // at the right bound: the one pixel, row 0
    int y = 10;
    g_driverVect.PixelPutBig(20, &y);
    EXPECT_EQ(y, 11);
    y = 20;
    g_driverVect.PixelPutWideChecked(30, &y);
    EXPECT_EQ(y, 20);
    y = 30;
    g_driverVect.PixelPutBigChecked(40, &y);
    EXPECT_EQ(y, 30);
    int wx = 3, wy = 4;
    G2dTextState.windowOriginX = 50;
    G2dTextState.windowOriginY = 50;
    EXPECT_EQ(g_driverVect.PixelPutWindow(&wx, &wy), 0);
    EXPECT_EQ(wx, 53);
    EXPECT_EQ(wy, 54);
    g_driverVect.LfbUnlock();
    EXPECT_EQ(Pixel(5, 599), 0xFFFF);
    EXPECT_EQ(Pixel(6, 0), 0);
    EXPECT_EQ(Picture(798, 4, 2, 1, 0xFFFF), "##\n");
    EXPECT_EQ(Pixel(800 - 1, 0), 0);  // the pixel at x = 800 lies outside the target
    EXPECT_EQ(Picture(20, 10, 3, 3, 0xFFFF), "##.\n##.\n...\n");
    EXPECT_EQ(Picture(30, 20, 4, 3, 0xFFFF), "###.\n###.\n....\n");
    EXPECT_EQ(Picture(40, 30, 4, 4, 0xFFFF), "###.\n###.\n###.\n....\n");
    EXPECT_EQ(Pixel(53, 54), 0xFFFF);
    // The small screen keeps single pixels.
    g_displayMode.currentCode = SCREEN_KIND_SMALL;
    g_driverVect.LfbLock();
    y = 70;
    g_driverVect.PixelPutChecked(70, &y);
    g_driverVect.LfbUnlock();
    EXPECT_EQ(Picture(70, 70, 2, 2, 0xFFFF), "#.\n..\n");
}

TEST_F(D3dOpsTest, ColourOperations)
{
    const uint8_t rgb[3] = {0xFF, 0x84, 0x0F};
    EXPECT_EQ(g_driverVect.ColorRgbToPixel(rgb), 0xFC21u);
    G2dTextState.colour2d = 0xFFFF;
    g_driverVect.ColorScale(512);
    EXPECT_EQ(G2dTextState.colour2d, 0xFFFFu);
    g_driverVect.ColorScale(128);
    EXPECT_EQ(G2dTextState.colour2d, (uint32_t)(15 << 11 | 31 << 5 | 15));
    g_driverVect.ColorSetPixel();
    EXPECT_EQ(G2dTextState.colour2d, 0xFFE0u);
    g_driverVect.ColorSetArgb();
    EXPECT_EQ(G2dTextState.colour2d, 0xFCFC00FFu);
}

TEST_F(D3dOpsTest, TintsAndThePaletteGrid)
{
    ClearBack(0xFFFFFF);
    SceneTint = ScreenTint{0, 63 * 256, 0, 0};
    g_driverVect.TintOverlayScene();  // alpha 0: nothing
    EXPECT_EQ(Pixel(100, 100), 0xFFFF);
    g_driverVect.ScreenFillBlack();
    EXPECT_EQ(Pixel(100, 100), 0);
    EXPECT_EQ(Pixel(0, 0), 0);
    ClearBack(0);
    OverlayTint = ScreenTint{0xFF00, 0, 63 * 256, 0};
    g_driverVect.TintOverlayHud();
    EXPECT_EQ(Pixel(400, 300), 0x07E0);  // green 252 in 565
    ClearBack(0);
    PalBase[9][2] = 63;
    g_driverVect.LfbLock();
    G2dTextState.colourIndex = 3;
    g_driverVect.PalShow();
    g_driverVect.LfbUnlock();
    EXPECT_EQ(G2dTextState.colourIndex, 255);
    // Index 9: column 0, row 9, a 4 x 3 cell.
    EXPECT_EQ(Picture(720, 536 + 36, 5, 4, 0x001F), "####.\n####.\n####.\n.....\n");
    PalBase[9][2] = 0;
}

TEST_F(D3dOpsTest, ScreenTextGlyphsWithShadowFrameAndTheTopRow)
{
    AppPathSet(dir.c_str());
    ASSERT_EQ(MkwWriteBitmapFonts(dir), 0);
    LoadBitmapFonts();
    // No background, no frame: shadow and glyph only; the glyph's last row is never drawn.
    D3dScreenCell = {2, 0, 0};
    g_screenOverride.indices[0] = 9;  // shadow in blue
    g_driverVect.ScreenTextDraw('A', 20, nullptr);
    std::string plain = Picture(46, 18, 10, 13, 0xFFE0);
    std::string golden = TestReadFile(std::string(ZR4_SOURCE_DIR) + "/tests/gfx/data/d3dops_screentext.txt");
    if (getenv("ZR4_UPDATE_GOLDEN") && getenv("ZR4_UPDATE_GOLDEN")[0] == '1')
        TestWriteFile(std::string(ZR4_SOURCE_DIR) + "/tests/gfx/data/d3dops_screentext.txt", plain);
    else
        EXPECT_EQ(plain, golden);
    EXPECT_NE(plain.find('#'), std::string::npos);
    EXPECT_NE(plain.find('b'), std::string::npos);
    // At row 0 the cell starts one row above the screen: nothing is written before the buffer.
    G2dTextState.backgroundIndex = 9;
    TextScreenDraw.cursorColour[0] = TextScreenDraw.cursorColour[1] = 7;
    D3dScreenCell = {0, 0, 0};
    g_driverVect.ScreenTextDrawFramed('A', 0, nullptr);
    EXPECT_EQ(Pixel(30, 0), 0x001F);  // the background filled from row 0
    EXPECT_EQ(g_lfbLock.kind, LFB_NONE);
}

TEST_F(D3dOpsTest, TextLineIsPresentedAndInTheScreenshot)
{
    AppPathSet(dir.c_str());
    ASSERT_EQ(MkwWriteBitmapFonts(dir), 0);
    LoadBitmapFonts();
    std::string cap = dir + "capture";
    ASSERT_EQ(mkdir(cap.c_str(), 0755), 0);
    setenv("ZR4_CAPTURE", cap.c_str(), 1);
    PresenterCaptureReload();
    const char *text = "ZR4 D3D";
    for (int i = 0; text[i]; ++i) {
        D3dScreenCell = {(uint8_t)(10 + i), 0, 0};
        g_driverVect.ScreenTextDraw(text[i], 100, nullptr);
    }
    g_driverVect.BufferSwap();
    g_driverVect.ScreenShot(1);
    unsetenv("ZR4_CAPTURE");
    PresenterCaptureReload();
    // The glyph pixels expected from the screen font: each character's rows from the cell's
    // second row on, in the current colour.
    BitmapFont font = BitmapFontGet(3);
    int inkPixels = 0;
    std::string frame = TestReadFile(cap + "/frame00001.tga");
    std::string shot = TestReadFile(dir + "dump0000.tga");
    ASSERT_EQ(frame.size(), 18u + 800u * 600u * 3u);
    ASSERT_EQ(shot.size(), frame.size());
    for (int i = 0; text[i]; ++i) {
        uint8_t ch = (uint8_t)text[i];
        size_t off = font.table[2 * ch] | font.table[2 * ch + 1] << 8;
        int left = 8 * (10 + i) + 30;
        for (int r = 1; r < 11; ++r)
            for (int c = 0; c < 8; ++c) {
                bool ink = font.table[off + r - 1] & (0x80 >> c);
                int x = left + c, y = 99 + r;
                if (!ink) continue;
                ++inkPixels;
                EXPECT_EQ(TestTgaPixel(frame, x, y)[2], 0xFF) << x << "," << y;  // red of white
                EXPECT_EQ(TestTgaPixel(shot, x, y)[2], 0xF8) << x << "," << y;
            }
    }
    EXPECT_GT(inkPixels, 50);
}

}  // namespace
