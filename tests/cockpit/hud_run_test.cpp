// The head-up display in a headless free flight: started from the start menu with the
// free-flight keys, its captured frames show the waterline marks and the airspeed readout in
// HUD green at their 800 x 600 positions.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

bool HudGreen(const uint8_t *bgr)
{
    return bgr && bgr[1] > 180 && bgr[0] < 120 && bgr[2] < 120;
}

TEST(HudRun, FreeFlightShowsTheHud)
{
    SimRunExtras extras;
    extras.files["keys.txt"] =
        "20 key down 0x25\n22 key up 0x25\n24 key down 0x50\n26 key up 0x50\n28 key down 0x1c\n30 key up 0x1c\n";
    std::map<std::string, std::string> env = {{"ZR4_INPUT", "keys.txt"},  {"ZR4_FRAMES", "70"},
                                              {"ZR4_FRAME_MS", "33"},      {"ZR4_CAPTURE", "."},
                                              {"ZR4_CAPTURE_EVERY", "10"}};
    SimRun run = TestRunSim("hud_run", kTestIniDebugOn, env, {}, 120, extras);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05d.tga", 70);
    const std::string tga = TestReadFile(run.dir + name);
    for (const auto &e : fs::directory_iterator(run.dir))
        if (e.path().extension() == ".tga") fs::remove(e.path());
    ASSERT_FALSE(tga.empty());
    // The waterline marks: y 312, x 364 to 370 and 430 to 436, and nothing just outside them.
    for (int x = 364; x <= 370; x++) EXPECT_TRUE(HudGreen(TestTgaPixel(tga, x, 312))) << x;
    for (int x = 430; x <= 436; x++) EXPECT_TRUE(HudGreen(TestTgaPixel(tga, x, 312))) << x;
    EXPECT_FALSE(HudGreen(TestTgaPixel(tga, 372, 312)));
    EXPECT_FALSE(HudGreen(TestTgaPixel(tga, 428, 312)));
    // The free flight's aircraft (type 0x203) has the moving tapes: the airspeed's pointer
    // column at x 285 with its dots every 6 pixels from its wide reference pixel, and the
    // altitude's at x 512.
    int speedDots = 0, altitudeDots = 0;
    for (int y = 242; y <= 380; y++) {
        speedDots += HudGreen(TestTgaPixel(tga, 285, y));
        altitudeDots += HudGreen(TestTgaPixel(tga, 512, y));
    }
    EXPECT_GE(speedDots, 15);
    EXPECT_GE(altitudeDots, 15);
    // The heading tape's caret at the centre, y 210 to 212.
    for (int y = 210; y <= 212; y++) EXPECT_TRUE(HudGreen(TestTgaPixel(tga, 400, y))) << y;
}

}  // namespace
