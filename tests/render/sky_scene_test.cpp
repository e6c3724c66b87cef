// The sky in the scene runner: sky.scene runs headless with ZR4_CAPTURE. Its first frame shows no
// sky (the scene driver's latch), the noon frame from near the ground looking away from the sun
// has the sky colour of palette entry 0x30 (which the report lines carry) along its top row
// between the clouds, and the frame above the space altitude holds only black and white.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace {

const int kFrames = 19;
const int kWidth = 800;

// The sky colour of the "scene_run: frame N ..." lines, by frame.
std::map<int, std::array<int, 3>> SkyColours(const std::string &log)
{
    std::map<int, std::array<int, 3>> out;
    size_t at = 0;
    while ((at = log.find("scene_run: frame ", at)) != std::string::npos) {
        int frame;
        std::array<int, 3> c;
        size_t sky = log.find(" sky ", at), line = log.find('\n', at);
        if (std::sscanf(log.c_str() + at, "scene_run: frame %d", &frame) == 1 && sky < line &&
            std::sscanf(log.c_str() + sky, " sky %d %d %d", &c[0], &c[1], &c[2]) == 3)
            out[frame] = c;
        at++;
    }
    return out;
}

// Pixels of row y within the 565 rounding of an 8-bit colour.
int RowMatches(const std::string &tga, int y, const std::array<int, 3> &rgb)
{
    int n = 0;
    for (int x = 0; x < kWidth; x++) {
        const uint8_t *p = TestTgaPixel(tga, x, y);
        if (!p) return -1;
        if (std::abs(p[2] - rgb[0]) <= 8 && std::abs(p[1] - rgb[1]) <= 4 && std::abs(p[0] - rgb[2]) <= 8) n++;
    }
    return n;
}

}  // namespace

TEST(SkyScene, TheLatchTheDaySkyAndTheBlackOfSpace)
{
    SceneRun r = TestRunScene("scene_sky", ZR4_SOURCE_DIR "/tests/render/scenes/sky.scene", kFrames,
                              "[Sim Display]\r\nsimOnScreenRadar=0\r\n");
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    ASSERT_EQ(r.frames.size(), (size_t)kFrames) << r.run.log;
    ExpectInOrder(r.run.log, {"scene_run: 19 frames, 0 internal errors", "Exit code: 0"});
    std::map<int, std::array<int, 3>> sky = SkyColours(r.run.log);
    ASSERT_EQ(sky.size(), (size_t)kFrames) << r.run.log;
    const std::string first = TestReadFile(r.frames[0]), noon = TestReadFile(r.frames[2]),
                      space = TestReadFile(r.frames[16]);
    // Frame 1: the sky waits for the scene driver's first call.
    EXPECT_EQ(RowMatches(first, 0, sky[3]), 0);
    // Frame 3: noon from 50 ft looking north; the clouds cover part of the row.
    EXPECT_GT(RowMatches(noon, 0, sky[3]), kWidth / 8);
    // Frame 17: 1,500,000 ft looking up and north, away from the sun and the moon.
    int white = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < kWidth; x++) {
            const uint8_t *p = TestTgaPixel(space, x, y);
            ASSERT_NE(p, nullptr);
            bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            bool isWhite = p[0] >= 248 && p[1] >= 248 && p[2] >= 248;
            ASSERT_TRUE(black || isWhite) << x << "," << y << ": " << (int)p[2] << " " << (int)p[1] << " " << (int)p[0];
            white += isWhite;
        }
    EXPECT_GT(white, 20);  // the stars
}

// The cockpit view into the sun at noon: the sun glare washes the whole view toward the sun's
// colour (the overlay tint after the 3D scene), so the frame is brighter everywhere than the
// same frame with the glare option off. (The tint of a frame is the glare the sky found in the
// frame before it, which first draws in frame 2.)
TEST(SkyScene, TheGlareWashesTheCockpitViewIntoTheSun)
{
    const std::string scene = "view cockpit\ntime 12:00\neye 37.6136 -122.3000 3000\nlook -60 180 0\nframes 4\n";
    SceneRun on = TestRunScene("scene_glare_on", scene, 4);
    SceneRun off = TestRunScene("scene_glare_off", scene, 4, "[Sim Display]\r\nsimSunGlare=0\r\n");
    ASSERT_EQ(on.frames.size(), 4u) << on.run.log;
    ASSERT_EQ(off.frames.size(), 4u) << off.run.log;
    const std::string a = TestReadFile(on.frames.back()), b = TestReadFile(off.frames.back());
    int brighter = 0, darker = 0;
    for (int y = 0; y < 600; y += 10)
        for (int x = 0; x < kWidth; x += 10) {
            const uint8_t *p = TestTgaPixel(a, x, y), *q = TestTgaPixel(b, x, y);
            ASSERT_TRUE(p && q);
            const int sa = p[0] + p[1] + p[2], sb = q[0] + q[1] + q[2];
            brighter += sa > sb;
            darker += sa < sb;
        }
    EXPECT_GT(brighter, 60 * 80 / 2);
    EXPECT_EQ(darker, 0);
}
