// Object shadows in the scene runner: shadows.scene runs twice, with "Static Obj Shadows" and
// "Dynamic Obj Shadows" of "Sim Render" both 1 and both 0, every frame captured. The shadows
// are what the first run has darker than the second: the parked jet's on the runway, the low
// jet's on the field under it, the carrier's island on its deck, and the box buildings', which
// come a few buildings a frame; nothing is lighter with them on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const char *kOn = "[Sim Render]\r\nStatic Obj Shadows=1\r\nDynamic Obj Shadows=1\r\n[Sim Display]\r\nsimClouds=0\r\n";
const char *kOff = "[Sim Render]\r\nStatic Obj Shadows=0\r\nDynamic Obj Shadows=0\r\n[Sim Display]\r\nsimClouds=0\r\n";
constexpr int kFrames = 14;

// Pixels of `a` darker than the same pixel of `b` by a clear step in every channel, within
// the rectangle.
int Darker(const std::string &a, const std::string &b, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const uint8_t *p = TestTgaPixel(a, x, y), *q = TestTgaPixel(b, x, y);
            if (!p || !q) return -1;
            if (p[0] + 6 < q[0] && p[1] + 6 < q[1] && p[2] + 6 < q[2]) n++;
        }
    return n;
}

SceneRun RunShadows(const char *tag, const char *ini)
{
    return TestRunScene(tag, ZR4_SOURCE_DIR "/tests/render/scenes/shadows.scene", kFrames, ini);
}

}  // namespace

TEST(ShadowsScene, ObjectsCastShadowsOnlyWithTheSettingsOn)
{
    SceneRun on = RunShadows("scene_shadows_on", kOn);
    ASSERT_EQ(on.run.status, 0) << on.run.log;
    ExpectInOrder(on.run.log, {"scene_run: 14 frames, 0 internal errors", "Exit code: 0"});
    SceneRun off = RunShadows("scene_shadows_off", kOff);
    ASSERT_EQ(off.run.status, 0) << off.run.log;
    ExpectInOrder(off.run.log, {"scene_run: 14 frames, 0 internal errors", "Exit code: 0"});
    ASSERT_EQ(on.frames.size(), (size_t)kFrames);
    ASSERT_EQ(off.frames.size(), (size_t)kFrames);
    std::vector<std::string> a, b;
    for (int i = 0; i < kFrames; i++) {
        a.push_back(TestReadFile(on.frames[(size_t)i]));
        b.push_back(TestReadFile(off.frames[(size_t)i]));
    }
    const int W = 800, H = 600;
    std::vector<int> darker, lighter;
    for (int i = 0; i < kFrames; i++) {
        darker.push_back(Darker(a[(size_t)i], b[(size_t)i], 0, 0, W, H));
        lighter.push_back(Darker(b[(size_t)i], a[(size_t)i], 0, 0, W, H));
        // Nothing is lighter with the shadows on.
        EXPECT_EQ(lighter.back(), 0) << "frame " << i + 1;
    }
    // Frames 1 to 3, the office blocks (the first frame draws nothing yet): three shadows in
    // frame 2, all five in frame 3.
    EXPECT_GT(darker[1], 100);
    EXPECT_GT(darker[2], darker[1] + 50);
    // Frames 4 to 6 the parked jet's on the runway, 7 to 10 the low jet's on the field, 11 to
    // 14 the carrier's island on its deck: in the lower middle of the frame each.
    for (int f : {5, 7, 9}) EXPECT_GT(Darker(a[(size_t)f], b[(size_t)f], 200, 200, 600, 500), 500) << "frame " << f + 1;
    EXPECT_GT(Darker(a[12], b[12], 200, 100, 600, 400), 1000);
}
