// A text screen through the Direct3D stand-in: the quit prompt queued while the flow holds the
// simulation is drawn by the engine in the sample world's texture font, presented by the
// present step, and its glyphs are in the captured frame on the prompt's rows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cockpit/screens.h"
#include "core/format.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "gfx/drvsoft.h"
#include "gfx/palentry.h"
#include "gfx/texslot.h"
#include "gfx/tfdfont.h"
#include "shim/raster/presenter.h"
#include "tests/cockpit/tfd_capture_fixture.h"
#include "tests/gfx/d3d_fixture.h"
#include "tools/mkworld/mkw_tfdfont.h"

namespace {

class ScreenCaptureTest : public TfdCaptureTest {};

TEST_F(ScreenCaptureTest, QuitPromptWhilePausedIsDrawnPresentedAndCaptured)
{
    std::string cap = dir + "capture";
    ASSERT_EQ(mkdir(cap.c_str(), 0755), 0);
    setenv("ZR4_CAPTURE", cap.c_str(), 1);
    PresenterCaptureReload();
    ClearBack(0);
    SimPaused = 1;
    DisplayHold = 0;
    ScreenStateReset();
    ScreenQueueAdd(0x3b);
    g_driverVect.DepthTestOff();  // as the overlay pass runs it
    ScreenScriptRun();
    EXPECT_EQ(ScreenQueue.done, SCREEN_STATE_DONE);
    PresentFrame();
    unsetenv("ZR4_CAPTURE");
    PresenterCaptureReload();

    std::vector<std::string> frames;
    for (const auto &e : std::filesystem::directory_iterator(cap)) frames.push_back(e.path().string());
    ASSERT_EQ(frames.size(), 1u) << "the paused frame is presented";
    std::string tga = TestReadFile(frames[0]);
    ASSERT_EQ(tga.size(), 18u + 800u * 600u * 3u);
    // Pixels of the prompt's amber text (red high, blue low), by row, in the prompt's columns.
    auto amberInRows = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 150; x < 650; ++x) {
                const uint8_t *p = TestTgaPixel(tga, x, y);
                uint8_t b = p[0], g = p[1], r = p[2];
                if (r > 180 && g > 120 && b < 110) ++n;
            }
        return n;
    };
    // The header "096 44": the first line at y 288, the empty one at 301, the last at 314.
    EXPECT_GT(amberInRows(286, 302), 100) << "Exit ZEPHYRIDER IV . . . Y / N";
    EXPECT_GT(amberInRows(312, 328), 100) << "Restart Mission . . . . . . R";
    EXPECT_EQ(amberInRows(304, 311), 0) << "the empty line between them";
    EXPECT_EQ(amberInRows(0, 260), 0);
    EXPECT_EQ(amberInRows(350, 600), 0);
    // The bordered box behind it in the see-through panel colour (bluish).
    const uint8_t *inside = TestTgaPixel(tga, 200, 275);
    EXPECT_GT(inside[0], inside[2]) << "blue above red inside the box";
}

}  // namespace
