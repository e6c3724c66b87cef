// KSFO runway 01R in the scene runner. At night (airport_night.scene, every second frame
// captured) every capture shows the red of the approach side rows and the elevation-coloured
// pairs, seen from 3 degrees below their 8, and white lights; the running light, the only light
// drawn at full white, moves along its string from capture to capture. By day
// (airport_day.scene) the runway's grey textured surface lies on the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace {

const char *kNoClouds = "[Sim Display]\r\nsimClouds=0\r\n";

struct Pixels {
    int red = 0, white = 0;
    int asphalt = 0;                          // neutral dark grey: the runway surface
    std::set<std::pair<int, int>> fullWhite;  // where the runner is
};

// Below the horizon (the lower part of the view), in B, G, R order.
Pixels Count(const std::string &capture)
{
    Pixels p;
    for (int y = 280; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            const uint8_t *c = TestTgaPixel(capture, x, y);
            if (!c) return Pixels{-1, -1, -1, {}};
            const int b = c[0], g = c[1], r = c[2];
            if (r >= 150 && g <= 80 && b <= 80) p.red++;
            if (r >= 150 && g >= 150 && b >= 150) p.white++;
            if (r >= 248 && g >= 248 && b >= 248) p.fullWhite.insert({x, y});
            const int lo = std::min({r, g, b}), hi = std::max({r, g, b});
            if (lo >= 30 && hi <= 140 && hi - lo <= 20) p.asphalt++;
        }
    return p;
}

}  // namespace

TEST(AirportScene, AtNightTheApproachLightsShowAndTheRunningLightMoves)
{
    const int frames = 60;
    SceneRun r = TestRunScene("scene_airport_night", ZR4_SOURCE_DIR "/tests/render/scenes/airport_night.scene", frames,
                              kNoClouds, {{"ZR4_CAPTURE_EVERY", "2"}});
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    ASSERT_EQ(r.frames.size(), (size_t)frames / 2) << r.run.log;
    ExpectInOrder(r.run.log, {"scene_run: 60 frames, 0 internal errors", "Exit code: 0"});
    std::vector<Pixels> seen;
    for (const std::string &f : r.frames) {
        seen.push_back(Count(TestReadFile(f)));
        EXPECT_GT(seen.back().red, 0) << f;
        EXPECT_GT(seen.back().white, 0) << f;
    }
    // One mile out (captures 10 to 19) the runner shows in most captures and stands elsewhere
    // from one to the next.
    int shown = 0, moved = 0;
    for (size_t i = 10; i < 20; i++) {
        shown += !seen[i].fullWhite.empty();
        if (i > 10 && seen[i].fullWhite != seen[i - 1].fullWhite) moved++;
    }
    EXPECT_GE(shown, 4);
    EXPECT_GE(moved, 4);
}

TEST(AirportScene, ByDayTheRunwaysPatchesLieOnTheGround)
{
    const int frames = 8;
    SceneRun r = TestRunScene("scene_airport_day", ZR4_SOURCE_DIR "/tests/render/scenes/airport_day.scene", frames,
                              kNoClouds);
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    ASSERT_EQ(r.frames.size(), (size_t)frames) << r.run.log;
    // A quarter mile out the runway's grey surface covers hundreds of pixels of the ground
    // (the lights alone leave a few).
    EXPECT_GT(Count(TestReadFile(r.frames.back())).asphalt, 300);
}
