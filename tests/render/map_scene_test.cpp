// The map view in the scene runner: map.scene runs headless. While the map-detail toggle is on
// the frames show the two area outlines in their colour at sea level, below the horizon; with
// it off the outlines are gone; the destination's line to the ground shows in both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const int kFrames = 14;  // 10 with the map-detail toggle on, then 4 with it off

struct Marks {
    int outline = 0, outlineAboveHorizon = 0, destination = 0;
};

// The outline's palette colour (about 165, 117, 0) and the destination line's (0.5, 0.5, 0.0),
// neither of which the terrain of the bay or the black map-view sky holds (B, G, R order).
Marks Count(const std::string &capture)
{
    Marks m;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            const uint8_t *p = TestTgaPixel(capture, x, y);
            if (!p) return Marks{-1, -1, -1};
            const int b = p[0], g = p[1], r = p[2];
            if (b <= 24 && r >= 150 && r <= 185 && g >= 100 && g <= 135) {
                m.outline++;
                if (y < 120) m.outlineAboveHorizon++;
            }
            if (b <= 24 && r >= 115 && r <= 150 && g >= 115 && g <= 150) m.destination++;
        }
    return m;
}

}  // namespace

TEST(MapScene, AreaOutlinesFollowTheMapDetailToggleAndTheDestinationShows)
{
    SceneRun r = TestRunScene("scene_map", ZR4_SOURCE_DIR "/tests/render/scenes/map.scene", kFrames,
                              "[Sim Display]\r\nsimClouds=0\r\n");
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    ASSERT_EQ(r.frames.size(), (size_t)kFrames) << r.run.log;
    ExpectInOrder(r.run.log, {"scene_run: 14 frames, 0 internal errors", "Exit code: 0"});
    int onOutline = 0;
    for (int i : {7, 9}) {
        const Marks m = Count(TestReadFile(r.frames[i]));
        onOutline = m.outline;
        EXPECT_GT(m.outline, 300) << r.frames[i];
        EXPECT_EQ(m.outlineAboveHorizon, 0) << r.frames[i];
        EXPECT_GT(m.destination, 5) << r.frames[i];
    }
    const Marks off = Count(TestReadFile(r.frames[kFrames - 1]));
    // The glow's rim may share a pixel or two of the colour.
    EXPECT_LT(off.outline * 50, onOutline);
    EXPECT_GT(off.destination, 5);
}
