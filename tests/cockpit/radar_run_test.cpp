// The on-screen radar in a headless free flight (simOnScreenRadar=1, simAutoRange=1): the
// captured frame shows the scope's rings inside the radar rectangle of the 800 x 600 screen
// (0, 348, 125 x 125), "AUTO" at its label position (93, 339), and nothing of the scope's
// green outside the rectangle and the labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The scope's green (HUD green at level 9 and its neighbours).
bool ScopeGreen(const uint8_t *bgr) { return bgr && bgr[1] > 150 && bgr[0] < 120 && bgr[2] < 120; }

int GreenIn(const std::string &tga, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) n += ScopeGreen(TestTgaPixel(tga, x, y));
    return n;
}

TEST(RadarRun, TheOnScreenScopeAndItsAutoLabelInAFreeFlight)
{
    KeyScript keys;
    keys.FreeFlight(1).Wait(60);
    const int last = keys.Frame();
    std::map<std::string, std::string> env = {{"ZR4_FRAMES", std::to_string(last)},
                                              {"ZR4_FRAME_MS", "33"},
                                              {"ZR4_CAPTURE", "."},
                                              {"ZR4_CAPTURE_EVERY", std::to_string(last)}};
    SimRunExtras extras;
    KeyScriptInstall(keys, &extras, &env);
    const std::string ini = std::string(kTestIniDebugOn) + "[Sim Display]\r\nsimOnScreenRadar=1\r\nsimAutoRange=1\r\n";
    SimRun run = TestRunSim("radar_run", ini, env, {}, 120, extras);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05d.tga", last);
    const std::string tga = TestReadFile(run.dir + name);
    if (!getenv("ZR4_KEEP_CAPTURES"))
        for (const auto &e : fs::directory_iterator(run.dir))
            if (e.path().extension() == ".tga") fs::remove(e.path());
    ASSERT_FALSE(tga.empty());
    ExpectInOrder(run.log, {"Initialization complete - game is now running...\n"});

    // The rectangle: centre (62, 410), outer ring radius 58, inner 29. The outer ring crosses
    // the centre's row near x 4 and 120 and its column near y 352 and 468.
    const int cx = 62, cy = 410;
    EXPECT_GT(GreenIn(tga, cx - 61, cy - 3, cx - 55, cy + 4), 0) << "outer ring, left";
    EXPECT_GT(GreenIn(tga, cx + 55, cy - 3, cx + 61, cy + 4), 0) << "outer ring, right";
    EXPECT_GT(GreenIn(tga, cx - 3, cy + 55, cx + 4, cy + 61), 0) << "outer ring, bottom";
    EXPECT_GT(GreenIn(tga, cx - 32, cy - 3, cx - 26, cy + 4), 0) << "inner ring, left";
    EXPECT_GT(GreenIn(tga, cx - 3, cy - 32, cx + 4, cy - 26), 0) << "inner ring, top";
    EXPECT_GT(GreenIn(tga, cx - 2, cy - 2, cx + 3, cy + 3), 0) << "own aircraft";
    // Between the rings and the centre nothing of the scope's green.
    EXPECT_EQ(GreenIn(tga, cx - 20, cy - 3, cx - 10, cy + 4), 0);
    // "AUTO" at (93, 339) and the range number at (93, 354): text of some pixels each.
    EXPECT_GT(GreenIn(tga, 93, 339, 93 + 32, 339 + 14), 8) << "AUTO";
    EXPECT_GT(GreenIn(tga, 93, 354, 93 + 32, 354 + 14), 4) << "range number";
    // Nothing of the scope right of the labels along the rectangle's rows.
    EXPECT_EQ(GreenIn(tga, 130, 440, 200, 470), 0);
}

}  // namespace
