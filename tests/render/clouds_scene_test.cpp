// The cloud layer in the scene runner: clouds.scene (the layer at 4,000 and 16,000 ft) runs
// headless with ZR4_CAPTURE, its report lines carry the layer's base and top, and its frames
// against the same scene with "simClouds=0": the clouds change the upper half of the frames
// under the layer, the lower half of the frames above it and both halves inside it, and the
// frames of one place change from frame to frame as the clouds drift, while without clouds
// they stay the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const int kFrames = 25;

// The layer's base and top of the "scene_run: frame N ..." lines, by frame.
std::map<int, std::pair<int, int>> CloudReports(const std::string &log)
{
    std::map<int, std::pair<int, int>> out;
    size_t at = 0;
    while ((at = log.find("scene_run: frame ", at)) != std::string::npos) {
        int frame, base, top;
        size_t clouds = log.find(" clouds ", at), line = log.find('\n', at);
        if (std::sscanf(log.c_str() + at, "scene_run: frame %d", &frame) == 1 && clouds < line &&
            std::sscanf(log.c_str() + clouds, " clouds %d %d", &base, &top) == 2)
            out[frame] = {base, top};
        at++;
    }
    return out;
}

// Pixels of rows [top, bottom) that differ between two captures.
int Differing(const std::string &a, const std::string &b, int top, int bottom)
{
    int n = 0;
    for (int y = top; y < bottom; y++)
        for (int x = 0; x < 800; x++) {
            const uint8_t *p = TestTgaPixel(a, x, y), *q = TestTgaPixel(b, x, y);
            if (!p || !q) return -1;
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) n++;
        }
    return n;
}

}  // namespace

TEST(CloudsScene, TheLayerShowsBelowAboveAndInsideItAndDrifts)
{
    SceneRun on = TestRunScene("scene_clouds", ZR4_SOURCE_DIR "/tests/render/scenes/clouds.scene", kFrames);
    SceneRun off = TestRunScene("scene_clouds_off", ZR4_SOURCE_DIR "/tests/render/scenes/clouds.scene", kFrames,
                                "[Sim Display]\r\nsimClouds=0\r\n");
    for (const SceneRun *r : {&on, &off}) {
        EXPECT_EQ(r->run.status, 0) << r->run.log;
        ASSERT_EQ(r->frames.size(), (size_t)kFrames) << r->run.log;
        ExpectInOrder(r->run.log, {"scene_run: 25 frames, 0 internal errors", "Exit code: 0"});
        EXPECT_EQ(r->run.log.find("ERROR: Terrain ELP"), std::string::npos) << r->run.log;
    }
    // 4,000 and 16,000 ft in world units.
    std::map<int, std::pair<int, int>> layer = CloudReports(on.run.log);
    ASSERT_EQ(layer.size(), (size_t)kFrames) << on.run.log;
    for (const auto &f : layer) EXPECT_EQ(f.second, std::make_pair(735031, 2940125)) << f.first;

    std::vector<std::string> a, b;
    for (int i = 0; i < kFrames; i++) {
        a.push_back(TestReadFile(on.frames[i]));
        b.push_back(TestReadFile(off.frames[i]));
    }
    const int half = 300 * 800, tenth = half / 5;
    // Frames (1-based) of the scene's blocks: 3,000 ft level (1 to 4) and looking up (5 to 7), 25,000 ft looking down (8 to 15), 10,000 ft level (16 to
    // 18) and looking down (19, 20), 4,500 ft among the puffs (21 on).
    for (int frame : {3, 4, 6, 7}) EXPECT_GT(Differing(a[frame - 1], b[frame - 1], 0, 300), tenth) << frame;
    for (int frame : {9, 12, 15}) EXPECT_GT(Differing(a[frame - 1], b[frame - 1], 300, 600), tenth) << frame;
    for (int frame : {17, 18}) {
        EXPECT_GT(Differing(a[frame - 1], b[frame - 1], 0, 300), tenth) << frame;
        EXPECT_GT(Differing(a[frame - 1], b[frame - 1], 300, 600), 1000) << frame;  // the puffs below
    }
    for (int frame : {20, 23}) EXPECT_GT(Differing(a[frame - 1], b[frame - 1], 0, 600), tenth) << frame;
    // The deck drifts below the aircraft, changing far more from frame to frame than the ground
    // alone does as its textures arrive; without clouds the frames of a level look are the same
    // above the horizon (from the third frame on: the sun of the second, the first the sky is
    // drawn in, still stands where the globe had it before it took the eye's longitude).
    for (int frame = 9; frame < 15; frame++)
        EXPECT_GT(Differing(a[frame - 1], a[frame], 300, 600), Differing(b[frame - 1], b[frame], 300, 600) + 1000)
            << frame;
    for (int frame : {3, 16, 17, 21, 22}) EXPECT_EQ(Differing(b[frame - 1], b[frame], 0, 250), 0) << frame;
}
