// The terrain in the scene runner: terrain.scene (3,000 ft over the bay east of KSFO_01R looking
// west, 30,000 ft looking 45 degrees down, 60,000 ft looking out past the loaded regions) runs
// headless with ZR4_CAPTURE and the clouds off, so what lies below the horizon is the ground
// alone: many colours and no black pixel anywhere below it, and from 60,000 ft the ground beyond
// the loaded regions in the fog colour of the sea-level quad (the report line's fog colour),
// where the colour buffer of the frame before would otherwise show. The log names no region
// or texture error.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "tests/support/test_support.h"

namespace {

constexpr int kFrames = 12, kWidth = 800, kHeight = 600;

// The first row from the top with a pixel that is not black.
int FirstLitRow(const std::string &tga)
{
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) {
            const uint8_t *p = TestTgaPixel(tga, x, y);
            if (p && (p[0] || p[1] || p[2])) return y;
        }
    return kHeight;
}

}  // namespace

TEST(TerrainScene, TheGroundFillsEveryFrameBelowTheHorizon)
{
    SceneRun r = TestRunScene("scene_terrain", ZR4_SOURCE_DIR "/tests/render/scenes/terrain.scene", kFrames,
                              "[Sim Display]\r\nsimClouds=0\r\nsimOnScreenRadar=0\r\n");
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    ASSERT_EQ(r.frames.size(), (size_t)kFrames) << r.run.log;
    ExpectInOrder(r.run.log, {"scene_run: 12 frames, 0 internal errors", "Exit code: 0"});
    EXPECT_EQ(r.run.log.find("ERROR"), std::string::npos) << r.run.log;
    int fog[3] = {};
    const size_t at = r.run.log.find("scene_run: frame 12 ");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(r.run.log.c_str() + r.run.log.find(" fog ", at), " fog %d %d %d", &fog[0], &fog[1], &fog[2]),
              3);
    // The last frame of each place.
    for (int frame : {4, 8, 12}) {
        const std::string tga = TestReadFile(r.frames[frame - 1]);
        const int horizon = FirstLitRow(tga);
        ASSERT_LT(horizon, kHeight / 2 + 60) << frame;
        std::set<std::tuple<int, int, int>> colours;
        std::map<std::tuple<int, int, int>, int> counts;
        int black = 0, pixels = 0;
        // A few rows below the top of the ground, past the far edge of the sea-level quad.
        for (int y = horizon + 40; y < kHeight; y++)
            for (int x = 0; x < kWidth; x++) {
                const uint8_t *p = TestTgaPixel(tga, x, y);
                ASSERT_NE(p, nullptr);
                const auto c = std::make_tuple((int)p[2], (int)p[1], (int)p[0]);
                colours.insert(c);
                counts[c]++;
                black += p[0] == 0 && p[1] == 0 && p[2] == 0;
                pixels++;
            }
        EXPECT_EQ(black, 0) << frame;
        EXPECT_GT(colours.size(), 500u) << frame;
        if (frame == 12) {
            int nearFog = 0;
            for (const auto &[c, n] : counts)
                if (std::abs(std::get<0>(c) - fog[0] * 255 / 1000) <= 8 &&
                    std::abs(std::get<1>(c) - fog[1] * 255 / 1000) <= 8 &&
                    std::abs(std::get<2>(c) - fog[2] * 255 / 1000) <= 8)
                    nearFog += n;
            EXPECT_GT(nearFog, pixels / 8) << "the ground beyond the loaded regions";
        }
    }
}
