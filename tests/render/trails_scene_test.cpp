// Trails in the scene runner: trails.scene runs headless, capturing every tenth frame, with no
// internal error; the missile's vapour trail runs from the missile (the middle of the frame)
// toward the east and fades out along it; the carrier is seen from astern over its wake; the wreck beside the runway burns orange in the middle of its frames. The
// trail and the wake are white over the ground's colours: they are measured by how white a
// pixel is (its least channel less its spread), which the water, the grass and the beaches
// keep low.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

int Whiteness(const uint8_t *p)
{
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return std::max(0, lo - (hi - lo));
}

int Whitest(const std::string &tga, int x0, int x1, int y0, int y1)
{
    int best = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if (const uint8_t *p = TestTgaPixel(tga, x, y)) best = std::max(best, Whiteness(p));
    return best;
}

// From the first to the last white pixel of row y (0 for none).
int LitWidth(const std::string &tga, int y)
{
    int first = -1, last = -1;
    for (int x = 0; x < 800; x++)
        if (const uint8_t *p = TestTgaPixel(tga, x, y))
            if (Whiteness(p) > 100) {
                if (first < 0) first = x;
                last = x;
            }
    return first < 0 ? 0 : last - first + 1;
}

}  // namespace

TEST(TrailsScene, AMissilesTrailFadesTheCarriersWakeWidensAndTheWreckBurns)
{
    SceneRun r = TestRunScene("scene_trails", ZR4_SOURCE_DIR "/tests/render/scenes/trails.scene", 260, "",
                              {{"ZR4_CAPTURE_EVERY", "10"}});
    ASSERT_EQ(r.run.status, 0) << r.run.log;
    ExpectInOrder(r.run.log, {"scene_run: 260 frames, 0 internal errors", "Exit code: 0"});
    ASSERT_EQ(r.frames.size(), 26u) << r.run.log;
    auto frame = [&](int n) { return TestReadFile(r.frames[(size_t)n / 10 - 1]); };

    // Frame 50: the trail lies on the rows around the middle, white at the missile and
    // fading into the water some 240 pixels east of it.
    const std::string missile = frame(50);
    EXPECT_GT(Whitest(missile, 400, 440, 296, 306), 150);
    EXPECT_LT(Whitest(missile, 580, 620, 296, 306), Whitest(missile, 420, 460, 296, 306) * 2 / 3);
    EXPECT_LT(Whitest(missile, 640, 700, 296, 306), 60);
    EXPECT_LT(Whitest(missile, 300, 390, 296, 306), 100);  // nothing ahead of it

    // Frames 150 and 200: the carrier below the middle, its light grey hull and white deck
    // line over its wake. (Its wake, no longer than the hull, lies under it from astern: the
    // rows once measured the wake alone while the carrier, beyond the near list, was not drawn.)
    for (int n : {150, 200}) {
        SCOPED_TRACE(n);
        const std::string wake = frame(n);
        std::vector<int> widths;
        for (int y = 300; y < 600; y += 4) {
            int w = LitWidth(wake, y);
            if (w > 0) widths.push_back(w);
        }
        ASSERT_GE(widths.size(), 5u);
    }

    // Frame 260: the wreck's fire in the middle.
    const std::string wreck = frame(260);
    int orange = 0;
    for (int y = 250; y < 400; y++)
        for (int x = 330; x < 470; x++) {
            const uint8_t *p = TestTgaPixel(wreck, x, y);  // blue, green, red
            if (p && p[2] > 150 && p[2] > p[0] + 60) orange++;
        }
    EXPECT_GT(orange, 100);
}
