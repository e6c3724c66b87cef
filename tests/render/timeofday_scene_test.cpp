// The time of day in the scene runner: time_of_day.scene runs headless with ZR4_CAPTURE and
// its report lines show the first frame's far-scene distance 0, then the eye's distance from
// the earth's centre, and the daylight of sun and moon, with the light level and the fog
// colour made from it, following the clock; a daylight line overrides what the sun and moon
// give.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace {

struct GlobeReport {
    int daylight, far, light, fog[3];
};

// The daylight and far-scene distance of the "scene_run: frame N ..." lines, by frame.
std::map<int, GlobeReport> Reports(const std::string &log)
{
    std::map<int, GlobeReport> out;
    size_t at = 0;
    while ((at = log.find("scene_run: frame ", at)) != std::string::npos) {
        int frame;
        GlobeReport r;
        size_t daylight = log.find(" daylight ", at), line = log.find('\n', at);
        if (std::sscanf(log.c_str() + at, "scene_run: frame %d", &frame) == 1 && daylight < line &&
            std::sscanf(log.c_str() + daylight, " daylight %d far %d light %d fog %d %d %d", &r.daylight, &r.far,
                        &r.light, &r.fog[0], &r.fog[1], &r.fog[2]) == 6)
            out[frame] = r;
        at++;
    }
    return out;
}

}  // namespace

TEST(TimeOfDayScene, DaylightFollowsTheClock)
{
    const int kFrames = 16;
    SceneRun r = TestRunScene("scene_time_of_day", ZR4_SOURCE_DIR "/tests/render/scenes/time_of_day.scene", kFrames);
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    EXPECT_EQ(r.frames.size(), (size_t)kFrames);
    ExpectInOrder(r.run.log, {"scene_run: 16 frames, 0 internal errors", "Exit code: 0"});
    std::map<int, GlobeReport> g = Reports(r.run.log);
    ASSERT_EQ(g.size(), (size_t)kFrames) << r.run.log;
    EXPECT_EQ(g[1].far, 0);
    // 3,000 ft up: (2^28 + 551,273 / 16) / 256 globe units from the centre.
    for (int frame = 2; frame <= kFrames; frame++) EXPECT_EQ(g[frame].far, 1048711) << frame;
    // Blocks: 06:00 (frames 1 - 4), 09:00, 12:00, 18:00 (14 - 16 is 21:00). The sun stands on
    // the horizon at 06:00 and 18:00, still in full light; at 21:00 only the moon lights, a
    // quarter of the day's light: the light level 0.2 + 0.8 / 4. The fog is the configured
    // colour at that level.
    const int fog[3] = {725, 830, 960};
    for (int frame : {4, 5, 7, 8, 10, 11, 13}) {
        EXPECT_EQ(g[frame].daylight, 65535) << frame;
        EXPECT_EQ(g[frame].light, 1000) << frame;
        for (int i = 0; i < 3; i++) EXPECT_EQ(g[frame].fog[i], fog[i]) << frame;
    }
    for (int frame : {14, 15, 16}) {
        EXPECT_EQ(g[frame].daylight, 16384) << frame;
        EXPECT_EQ(g[frame].light, 400) << frame;
        for (int i = 0; i < 3; i++) EXPECT_NEAR(g[frame].fog[i], fog[i] * 0.4, 1.0) << frame;
    }
}

TEST(TimeOfDayScene, ADaylightLineOverridesTheSun)
{
    SceneRun r = TestRunScene("scene_daylight", "eye 37.6136 -122.3 3000\nreport\ntime 12:00\nframes 3\ndaylight 1000\nframes 2\n", 5);
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    std::map<int, GlobeReport> g = Reports(r.run.log);
    ASSERT_EQ(g.size(), 5u) << r.run.log;
    EXPECT_EQ(g[3].daylight, 65535);
    EXPECT_EQ(g[4].daylight, 1000);
    EXPECT_EQ(g[5].daylight, 1000);
}
