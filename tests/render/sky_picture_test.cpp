// The sky alone through the Direct3D stand-in: full daylight with the eye on the ground looking
// level north into a 160 x 120 view, the palette's sky and haze ramps set to fixed colours. The
// picture (band edges at 2686, 766, -1440 and -4608 of the sky frame, the flat cap and the
// ramps between) matches the committed reference tests/render/data/sky_golden.txt
// (ZR4_UPDATE_GOLDEN=1 writes it anew).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cockpit/views.h"
#include "core/viewcore.h"
#include "gfx/palette.h"
#include "gfx/scenestate.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "render/clipper.h"
#include "render/earth.h"
#include "render/projection.h"
#include "render/scene.h"
#include "render/sky.h"
#include "render/worldrender.h"
#include "tests/render/driver_pictures.h"

namespace {

enum : int { kWidth = 160, kHeight = 120 };

class SkyPicture : public D3dTest {
protected:
    ViewParams view = g_viewParams;
    ViewCoreParams core = g_viewCore;
    SkyFrameStateRec frame = g_skyFrame;
    SunMoonState sunMoon = g_sunMoon;
    CameraSelectorsRec selectors = CameraSelectors;
    ViewSectorBytesRec sectors = ViewSectorBytes;
    RasterVertexList *current = g_rasterLists.current;
    int32_t daylight = DaylightLevel;
    uint8_t latch = SceneDrawnFlag;
    uint8_t palette[256][3];

    void SetUp() override
    {
        D3dTest::SetUp();
        std::memcpy(palette, PalTable, sizeof palette);
    }
    void TearDown() override
    {
        g_viewParams = view;
        g_viewCore = core;
        g_skyFrame = frame;
        g_sunMoon = sunMoon;
        CameraSelectors = selectors;
        ViewSectorBytes = sectors;
        g_rasterLists.current = current;
        DaylightLevel = daylight;
        SceneDrawnFlag = latch;
        std::memcpy(PalTable, palette, sizeof palette);
        D3dTest::TearDown();
    }
};

// Row by row, runs of equal pixels: "y" then "rrrr*n" (565 in hex, n pixels) for each run.
std::string PictureText(const std::vector<uint16_t> &px)
{
    std::ostringstream s;
    s << "sky " << kWidth << " " << kHeight << "\n";
    for (int y = 0; y < kHeight; ++y) {
        s << y;
        for (int x = 0; x < kWidth;) {
            const uint16_t p = px[(size_t)y * kWidth + x];
            int n = 1;
            while (x + n < kWidth && px[(size_t)y * kWidth + x + n] == p) n++;
            char run[24];
            std::snprintf(run, sizeof run, " %04x*%d", p, n);
            s << run;
            x += n;
        }
        s << "\n";
    }
    return s.str();
}

}  // namespace

TEST_F(SkyPicture, FullDaylightFromTheGroundMatchesTheReference)
{
    ASSERT_EQ(Open(0), 0);
    Target2d(kWidth, kHeight);
    // Sky ramp 0x30..0x3F from deep to pale blue, haze ramp 0xF0..0xF3 from green-grey to pale
    // grey (6-bit components).
    for (int i = 0; i < 16; ++i) {
        PalTable[0x30 + i][0] = (uint8_t)(10 + 3 * i);
        PalTable[0x30 + i][1] = (uint8_t)(20 + 2 * i);
        PalTable[0x30 + i][2] = 63;
    }
    for (int i = 0; i < 4; ++i) {
        PalTable[0xF0 + i][0] = (uint8_t)(20 + 10 * i);
        PalTable[0xF0 + i][1] = (uint8_t)(30 + 8 * i);
        PalTable[0xF0 + i][2] = (uint8_t)(20 + 10 * i);
    }
    ViewParams &v = g_viewParams;
    v = ViewParams{};
    v.width = kWidth, v.height = kHeight, v.left = v.top = 0;
    g_viewCore = ViewCoreParams{};
    ViewportSetup();
    ClipInitMasks();
    // The view looks level along +z: the sky frame is the identity.
    for (int i = 0; i < 3; ++i) {
        v.horizonMatrixFix32.e[4 * i] = 16384;
        v.viewMatrixFix32.e[4 * i] = 16384;
        g_viewCore.viewMatrix[4 * i] = 16384;
    }
    g_skyFrame = SkyFrameStateRec{};
    CameraSelectors.viewSequence = -1;
    CameraSelectors.outsideView = 0;
    ViewSectorBytes = ViewSectorBytesRec{};
    g_rasterLists.current = &g_rasterLists.lists[0];
    g_sunMoon.sunDirection16 = {0, -16384, 0};  // both below the horizon: no sprites
    g_sunMoon.moonDirection16 = {0, -16384, 0};
    DaylightLevel = 65535;
    SceneDrawnFlag = 1;

    ClearBack(0);
    g_driverVect.SceneBegin();
    g_driverVect.DepthTestOff();
    SkyDraw();
    g_driverVect.SceneEnd();
    std::vector<uint16_t> px = driverpic::ReadBackD3D(kWidth, kHeight);
    const std::string text = PictureText(px);
    const std::string golden = std::string(ZR4_SOURCE_DIR) + "/tests/render/data/sky_golden.txt";
    const char *update = std::getenv("ZR4_UPDATE_GOLDEN");
    if (update && update[0] == '1') TestWriteFile(golden, text);
    EXPECT_TRUE(TestReadFile(golden) == text) << "differs from " << golden;

    // What the reference shows: the cap's flat 0x30 at the top, the pale end of the upper ramp
    // just above the horizon row, the haze at the horizon just below it, and the frame's clear
    // (black) below the last lower band (y = -4608 lies 45 rows under the horizon).
    auto rgb565 = [](int index) {
        const uint8_t *e = PalTable[index];
        return (uint16_t)((e[0] * 4 >> 3) << 11 | (e[1] * 4 >> 2) << 5 | (e[2] * 4 >> 3));
    };
    const int horizon = kHeight / 2;
    EXPECT_EQ(px[0], rgb565(0x30));
    EXPECT_GE(px[(size_t)(horizon - 1) * kWidth + kWidth / 2] >> 11, rgb565(0x3A) >> 11);
    EXPECT_NE(px[(size_t)(horizon + 2) * kWidth + kWidth / 2], 0);
    EXPECT_NE(px[(size_t)(horizon + 44) * kWidth + kWidth / 2], 0);
    EXPECT_EQ(px[(size_t)(horizon + 47) * kWidth + kWidth / 2], 0);
}
