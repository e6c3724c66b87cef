// Smoke and explosions in the scene runner: smoke.scene runs headless for 20 s, capturing every
// 30th frame, with no internal error. The ground explosion's fireball burns orange in the frame
// just after it starts and is gone (turned to smoke) a second later; the smoke column's grey
// puffs gather over the frames; the missile's white trail crosses the view westward. Colours
// are counted against the frame before each effect starts, so the ground's own colours drop out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using Test3 = std::function<bool(int b, int g, int r)>;

int Count(const std::string &tga, int x0, int x1, int y0, int y1, const Test3 &test)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (const uint8_t *p = TestTgaPixel(tga, x, y)) n += test(p[0], p[1], p[2]);
    return n;
}

bool Orange(int b, int, int r) { return r > 180 && r > b + 60; }
bool Grey(int b, int g, int r) { return std::max({b, g, r}) - std::min({b, g, r}) < 18 && r > 70 && r < 210; }
bool TrailWhite(int b, int g, int r) { return b > 100 && g > 140 && r > 130; }

}  // namespace

TEST(SmokeScene, TheFireballBurnsTheColumnGathersAndTheTrailCrossesTheView)
{
    SceneRun r = TestRunScene("scene_smoke", ZR4_SOURCE_DIR "/tests/render/scenes/smoke.scene", 606, "",
                              {{"ZR4_CAPTURE_EVERY", "30"}});
    ASSERT_EQ(r.run.status, 0) << r.run.log;
    ExpectInOrder(r.run.log, {"scene_run: 606 frames, 0 internal errors", "Exit code: 0"});
    ASSERT_EQ(r.frames.size(), 20u) << r.run.log;
    auto frame = [&](int n) { return TestReadFile(r.frames[(size_t)n / 30 - 1]); };
    const std::string before = frame(90);

    // The explosion starts at frame 117, left of the middle a little below it.
    EXPECT_LT(Count(before, 290, 390, 260, 345, Orange), 10);
    EXPECT_GT(Count(frame(120), 290, 390, 260, 345, Orange), 100) << "the fireball";
    EXPECT_LT(Count(frame(180), 290, 390, 260, 345, Orange), 10) << "its run is over";

    // The column's puffs rise and drift east from the fire right of the middle.
    const int greyBefore = Count(before, 360, 700, 195, 300, Grey);
    EXPECT_GT(Count(frame(600), 360, 700, 195, 300, Grey), greyBefore + 300);

    // The trail at 1,500 ft: the band of rows where it lies, in windows of 100 pixels; the
    // window it has whitened most moves west as the missile flies on.
    std::vector<int> baseline;
    for (int x = 0; x < 800; x += 100) baseline.push_back(Count(before, x, x + 100, 232, 262, TrailWhite));
    int lastWindow = 8;
    for (int n : {330, 390, 450, 510, 600}) {
        SCOPED_TRACE(n);
        const std::string f = frame(n);
        int best = -1, gain = 0;
        for (int w = 0; w < 8; w++) {
            const int g = Count(f, w * 100, w * 100 + 100, 232, 262, TrailWhite) - baseline[(size_t)w];
            if (g > gain) gain = g, best = w;
        }
        EXPECT_GT(gain, 150);
        EXPECT_LT(best, lastWindow);
        lastWindow = best;
    }
}
