// The jet's lights at night in the scene runner: lights_night.scene runs headless, capturing
// every fifth frame. Every capture shows the red and the green navigation light as glows, and
// the red of the blinking anti-collision light comes and goes between the captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const int kFrames = 60;

struct Glows {
    int red = 0, green = 0;
};

// Strongly red and strongly green pixels of a capture (B, G, R order), which only the lights
// draw at night.
Glows Count(const std::string &capture)
{
    Glows g;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            const uint8_t *p = TestTgaPixel(capture, x, y);
            if (!p) return Glows{-1, -1};
            const int b = p[0], gr = p[1], r = p[2];
            if (r >= 120 && gr <= 70 && b <= 70) g.red++;
            if (gr >= 120 && r <= 70 && b <= 70) g.green++;
        }
    return g;
}

}  // namespace

TEST(LightsScene, NavigationLightsGlowAndTheAntiCollisionLightBlinks)
{
    SceneRun r = TestRunScene("scene_lights", ZR4_SOURCE_DIR "/tests/render/scenes/lights_night.scene", kFrames,
                              "[Sim Display]\r\nsimClouds=0\r\n", {{"ZR4_CAPTURE_EVERY", "5"}});
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    ASSERT_EQ(r.frames.size(), (size_t)kFrames / 5) << r.run.log;
    ExpectInOrder(r.run.log, {"scene_run: 60 frames, 0 internal errors", "Exit code: 0"});
    int redLeast = 1 << 30, redMost = 0;
    for (const std::string &f : r.frames) {
        const Glows g = Count(TestReadFile(f));
        EXPECT_GT(g.green, 0) << f;
        EXPECT_GT(g.red, 0) << f;
        redLeast = std::min(redLeast, g.red);
        redMost = std::max(redMost, g.red);
    }
    EXPECT_GT(redMost, redLeast + 3) << "the anti-collision light does not blink";
}
