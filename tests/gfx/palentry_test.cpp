// Palette entries, ramps, the palette grid and the panels: the ramp values, middle colours and
// palette-index colours, the panel polygons with their bevel colours, and a golden picture of
// plain and bevelled panels over the sample world's palettes.
#include "gfx/palentry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/palette.h"
#include "gfx/scenestate.h"
#include "gfx/skyramp.h"
#include "tests/gfx/gfx_test_target.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_palette.h"

namespace {

// Checks palette ramps and the swatch grid by their stored values, and panels by the polygons they
// emit. Ramp colours go in on a 0 to 255 scale and land in PalTable as 0 to 63. For the panels,
// the fixture puts RecordPolygon in the driver's DrawPolygon entry, so each polygon ends up in
// g_drawn in drawing order. The golden test then paints those records over a picture made from the
// loaded palettes and compares the bytes with a stored file.
PalRampColor C(int r, int g, int b) { return {(int16_t)r, (int16_t)g, (int16_t)b}; }
// A red of -1 in the middle colour means there is none, and the ramp runs straight from start to
// end. In a start colour the same -1 means that green holds a palette index.
const PalRampColor kNone = {-1, 0, 0};

TEST(PalRamps, FourEntriesGive0_21_42_63AndAnEndOf255Stays63) {
    // The filler value shows up any write outside the ramp: entries 99 and 104, on either side of
    // it, must still hold 0x55.
    std::memset(PalTable, 0x55, sizeof PalTable);
    // The arguments are the entry count, the divisor count, the stride, the first entry, then the
    // end, middle and start colours. From 0 to 252 the steps are 84, and divided by 4 they give 0,
    // 21, 42, 63.
    PalRampBuild(4, 4, 1, 100, C(252, 252, 252), kNone, C(0, 0, 0));
    const int expect[4] = {0, 21, 42, 63};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(PalTable[100 + i][k], expect[i]) << i;
    EXPECT_EQ(PalTable[99][0], 0x55);
    EXPECT_EQ(PalTable[104][0], 0x55);
    // 255 / 4 is 63.75, which would round to 64, but 63 is the highest value a component may take.
    PalRampBuild(4, 4, 1, 100, C(255, 255, 255), kNone, C(0, 0, 0));
    EXPECT_EQ(PalTable[103][0], 63);
    // Downward ramps, strides and a divisor count of 1 (a flat ramp, no division by zero).
    PalRampBuild(3, 3, 2, 10, C(0, 100, 0), kNone, C(200, 100, 8));
    EXPECT_EQ(PalTable[10][0], 50);
    EXPECT_EQ(PalTable[12][0], 25);
    EXPECT_EQ(PalTable[14][0], 0);
    EXPECT_EQ(PalTable[14][2], 0);
    EXPECT_EQ(PalTable[12][2], 1);  // 4 << 8 >> 10 = 1, the last bit out 0
    PalRampBuild(2, 1, 1, 20, C(252, 0, 0), kNone, C(40, 0, 0));
    EXPECT_EQ(PalTable[20][0], 10);
    EXPECT_EQ(PalTable[21][0], 10);
}

TEST(PalRamps, MiddleColourAndPaletteIndexColour) {
    std::memset(PalTable, 0, sizeof PalTable);
    // 6 entries: 3 from B to M (divisor 3), then 3 from M to A starting at first + 3.
    PalRampBuild(6, 6, 1, 0, C(252, 0, 0), C(0, 252, 0), C(0, 0, 252));
    // The middle colour appears twice, ending the first half and starting the second. Halfway to
    // it a component is 126, and 126 / 4 = 31.5 is rounded up to 32.
    const int expect[6][3] = {{0, 0, 63}, {0, 32, 32}, {0, 63, 0}, {0, 63, 0}, {32, 32, 0}, {63, 0, 0}};
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(PalTable[i][k], expect[i][k]) << i << "," << k;
    // B as (-1, index): that entry's colour times 4.
    PalEntrySet(200, 10, 20, 30);
    // Entry 200 times 4 is (40, 80, 120), which is divided by 4 again on storing, so the ramp
    // starts at exactly 10, 20, 30.
    PalRampBuild(2, 2, 1, 201, C(0, 0, 0), kNone, C(-1, 200, 0));
    EXPECT_EQ(PalTable[201][0], 10);
    EXPECT_EQ(PalTable[201][1], 20);
    EXPECT_EQ(PalTable[201][2], 30);
    EXPECT_EQ(PalTable[202][2], 0);
}

TEST(PalGrid, SwatchesRunDownEachColumnFromTheLowerRightCorner) {
    TestTarget t(160, 120);
    ScreenMetrics.width = 160;
    ScreenMetrics.height = 120;
    PalShow_Vga();
    EXPECT_EQ(t.At(80, 56), 0);
    EXPECT_EQ(t.At(80, 60), 1);    // index 1 is below index 0
    EXPECT_EQ(t.At(85, 56), 16);   // the next column starts at 16
    EXPECT_EQ(t.At(83, 58), 0);    // 4 wide, 3 high
    EXPECT_EQ(t.At(84, 56), 0u);   // the gap column keeps the background (0 here)
    // Columns are 5 pixels apart and rows 4, starting at (80, 56). Here the column is (155 - 80) /
    // 5 = 15 and the row (116 - 56) / 4 = 15, so the index is 15 * 16 + 15 = 255.
    EXPECT_EQ(t.At(155, 116), 255);
    EXPECT_EQ(t.At(80, 59), 0u);   // the gap row
    EXPECT_EQ(t.At(79, 56), 0u);
    EXPECT_TRUE(t.OutsideUntouched());
}

// Every polygon handed to DrawPolygon: the list's points and the style.
struct DrawnPoly {
    std::vector<std::pair<int, int>> points;
    G2dPolyStyleRec style;
};
// Records pile up over all the panel calls of one test; SetUp empties the list between tests.
std::vector<DrawnPoly> g_drawn;
// Points and style are copied because both sit in globals that the next polygon reuses.
int RecordPolygon(void) {
    DrawnPoly p;
    for (int i = 0; i < g_g2dPolyList.count; ++i) p.points.push_back({g_g2dPolyList.points[i][0], g_g2dPolyList.points[i][1]});
    p.style = g_g2dPolyStyle;
    g_drawn.push_back(p);
    return 0;
}

class Panels : public ::testing::Test {
protected:
    void SetUp() override {
        g_drawn.clear();
        // The do-nothing set goes in first and the recorder replaces one entry of it; the other
        // way round the recorder would be overwritten.
        g_driverVect = g_driverNoopSet;
        g_driverVect.DrawPolygon = RecordPolygon;
        g_driverSwitch = DriverSwitchState{};
        g_driverSwitch.currentDriver = DRIVER_D3D;
        ScreenMetrics.width = 800;
        ScreenMetrics.height = 600;
        // Scales count in sixteenths, so 16 leaves menu coordinates as they are and 32 doubles
        // them.
        g_menuTransform = {16, 16, 0, 0};
        g_screenOverride = ScreenColourOverride{};
        g_simConfig.menu1Red = 0.3f, g_simConfig.menu1Grn = 0.5f, g_simConfig.menu1Blu = 0.7f, g_simConfig.menu1Alp = 0.9f;
        g_simConfig.menu2Red = 0.61f, g_simConfig.menu2Grn = 0.59f, g_simConfig.menu2Blu = 0.64f, g_simConfig.menu2Alp = 0.9f;
    }
    void TearDown() override { g_driverVect = DriverVect{}; }
};

TEST_F(Panels, MenuColoursPackTruncated) {
    EXPECT_EQ(PanelMenuColour(1), 0x4C7FB2E5u);  // 76.5, 127.5, 178.5, 229.5 truncated
    // Red is 0.61 * 255 = 155.55, kept as 155 (0x9B) where rounding would give 0x9C. Alpha sits in
    // the lowest byte.
    EXPECT_EQ(PanelMenuColour(2), 0x9B96A3E5u);
}

TEST_F(Panels, BevelledPanelIsTheFillThenFourStripsInTheirColours) {
    g_menuTransform = {32, 16, 10, 20};  // x * 2 + 10, y + 20
    // The arguments run x1, x2, y1, y2, then fill and outline. The transform maps x 100 to 210 and
    // 200 to 410, and y 50 to 70 and 80 to 100.
    PanelBoxDrawBevelled(100, 200, 50, 80, 7, 9);
    ASSERT_EQ(g_drawn.size(), 5u);
    std::vector<std::pair<int, int>> rect = {{210, 70}, {210, 100}, {410, 100}, {410, 70}};
    EXPECT_EQ(g_drawn[0].points, rect);
    EXPECT_EQ(g_drawn[0].style.colour, PanelMenuColour(2));
    EXPECT_EQ(g_drawn[0].style.renderMode, 4);
    EXPECT_EQ(g_drawn[0].style.renderState, 0);
    struct Strip {
        // The strips are one pixel thick. The top one spans the full width from 209 to 411, and
        // the side strips start below it at 70.
        int x1, x2, y1, y2;
        uint32_t colour;
    } strips[4] = {{209, 411, 69, 70, 0x908484FF}, {209, 210, 70, 101, 0xA09898FF},
                   {410, 411, 70, 101, 0x4C4C4CFF}, {209, 411, 100, 101, 0x5C5C5CFF}};
    for (int i = 0; i < 4; ++i) {
        const DrawnPoly &p = g_drawn[1 + i];
        std::vector<std::pair<int, int>> r = {{strips[i].x1, strips[i].y1}, {strips[i].x1, strips[i].y2},
                                              {strips[i].x2, strips[i].y2}, {strips[i].x2, strips[i].y1}};
        EXPECT_EQ(p.points, r) << i;
        EXPECT_EQ(p.style.colour, strips[i].colour) << i;
        EXPECT_EQ(p.style.renderState, 2) << i;
    }
    EXPECT_EQ(G2dTextState.colourIndex, 9);  // the outline colour
    EXPECT_EQ(PanelLastColour, 7);
}

TEST_F(Panels, FillMinusOneIsMenuColour1EvenUnderTheOverride) {
    g_screenOverride.on = 1;
    g_screenOverride.colour = SCREEN_OVERRIDE_DEFAULT_COLOUR;
    // A fill of -1 is decided before the override is looked at. Fill 3 takes the override colour
    // while it is on and menu colour 2 once it is off.
    PanelBoxDraw(0, 10, 0, 10, -1, 0);
    PanelBoxDraw(0, 10, 0, 10, 3, 0);
    g_screenOverride.on = 0;
    PanelBoxDraw(0, 10, 0, 10, 3, 0);
    ASSERT_EQ(g_drawn.size(), 3u);
    EXPECT_EQ(g_drawn[0].style.colour, PanelMenuColour(1));
    EXPECT_EQ(g_drawn[1].style.colour, SCREEN_OVERRIDE_DEFAULT_COLOUR);
    EXPECT_EQ(g_drawn[2].style.colour, PanelMenuColour(2));
}

TEST_F(Panels, SoftwareSetPutsTheTwoCornerPixels) {
    TestTarget t(64, 48);
    g_driverVect.DrawPolygon = RecordPolygon;
    g_driverSwitch.currentDriver = DRIVER_SOFTWARE;
    ScreenMetrics.width = 800;
    ScreenMetrics.height = 600;
    PanelBoxDrawBevelled(10, 30, 10, 20, 5, 6);
    // The two pixels lie one step outside the box's upper corners: (10 - 1, 10 - 1) and (30 + 1,
    // 10 - 1).
    EXPECT_EQ(t.At(9, 9), 0x26);
    EXPECT_EQ(t.At(31, 9), 0x24);
    g_screenOverride.on = 1;
    // The pixel from the first draw is wiped, so a second write would show.
    t.At(9, 9) = 0;
    PanelBoxDrawBevelled(10, 30, 10, 20, 5, 6);
    EXPECT_EQ(t.At(9, 9), 0);  // not while the override is on
    EXPECT_TRUE(t.OutsideUntouched());
}

// The golden picture: the sample world's terrain palette as a grid below, the full-day sky
// ramp above, and the recorded panel polygons filled (both edges included) and blended by
// their alpha over it.
TEST_F(Panels, PlainAndBevelledPanelsOverTheSampleWorldPalettesMatchTheGolden) {
    std::string dir = TestTempDir("panels") + "/";
    ASSERT_EQ(MkwWritePalettes(dir), 0);
    // PalettesLoad has to find the files just written, so the application path points at the
    // temporary folder during the load and is cleared afterwards.
    AppPathSet(dir.c_str());
    PalettesLoad();
    AppPathSet("");
    PalRestoreBase();
    PalEffectsReset();
    g_sceneSky = SceneSkyState{};
    // Daylight and its square are set together at full scale, so the ramp does not depend on what
    // earlier tests left behind.
    g_sceneSky.daylight = g_sceneSky.daylightSquare = 0xFFFF;
    g_skyState = SkyStateRec{};
    g_viewCore.eyeAltitude = 0;
    SkyRebuildRequest(1);
    SkyColorsUpdate();

    const int W = 160, H = 120;
    ScreenMetrics.width = W;
    ScreenMetrics.height = H;
    std::vector<uint8_t> img((size_t)W * H * 3);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t *p = &img[((size_t)y * W + x) * 3];
            if (y < 60) {
                // Sixty rows share 16 entries: row 59 gives 59 * 16 / 60 = 15, entry 63. The
                // factor 4 brings 6-bit components to 8 bits.
                const uint8_t *e = PalTable[48 + y * 16 / 60];  // entries 48 .. 63, zenith to horizon
                for (int k = 0; k < 3; ++k) p[k] = (uint8_t)(e[k] * 4);
            } else {
                // Each swatch is 10 pixels wide, 16 to a row; the last pixel gives 15 * 16 + 15 =
                // 255. These components are used at 8 bits without scaling.
                const uint8_t *e = &TerrainPalette.rgb[((y - 60) * 16 / 60 * 16 + x / 10) * 3];
                for (int k = 0; k < 3; ++k) p[k] = e[k];
            }
        }
    g_simConfig.menu1Alp = 1.0f;
    PanelBoxDraw(40, 360, 40, 200, -1, 0);
    PanelBoxDrawBevelled(440, 760, 40, 200, 3, 0);
    PanelBoxDrawBevelled(120, 680, 300, 540, 3, 0);
    // This box lies inside the previous one and must come after it, since the records are blended
    // in order.
    PanelBoxDraw(200, 600, 360, 480, -1, 0);
    for (const DrawnPoly &d : g_drawn) {
        // The bounds start inverted so that the first point sets them. Filling the bounding box is
        // enough because the panel polygons are upright rectangles.
        int x0 = W, x1 = -1, y0 = H, y1 = -1;
        for (auto &pt : d.points) x0 = std::min(x0, pt.first), x1 = std::max(x1, pt.first), y0 = std::min(y0, pt.second), y1 = std::max(y1, pt.second);
        uint32_t c = d.style.colour, a = c & 0xFF;
        for (int y = std::max(y0, 0); y <= y1 && y < H; ++y)
            for (int x = std::max(x0, 0); x <= x1 && x < W; ++x) {
                uint8_t *p = &img[((size_t)y * W + x) * 3];
                for (int k = 0; k < 3; ++k) {
                    uint32_t s = (c >> (24 - 8 * k)) & 0xFF;
                    // Adding 127 rounds to nearest, and an alpha of 255 gives back the source
                    // value exactly. For example, 155 at alpha 229 over 0 gives (35495 + 127) /
                    // 255 = 139.
                    p[k] = (uint8_t)((s * a + p[k] * (255 - a) + 127) / 255);
                }
            }
    }
    std::string ppm = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
    ppm.append(img.begin(), img.end());
    std::string goldenPath = std::string(ZR4_SOURCE_DIR) + "/tests/gfx/data/panels_golden.ppm";
    // With this variable set the stored picture is replaced before the comparison, which then
    // reads back the same bytes.
    if (std::getenv("ZR4_UPDATE_GOLDEN")) {
        ASSERT_TRUE(TestWriteFile(goldenPath, ppm));
    }
    // Written before the check, so that a mismatch leaves the new picture on disk to look at.
    TestWriteFile(dir + "panels.ppm", ppm);
    EXPECT_TRUE(TestReadFile(goldenPath) == ppm) << "differs from " << goldenPath << "; see " << dir << "panels.ppm";
}

}  // namespace
