// The eye and view set-up in the scene runner: views.scene aims an outside camera at the jet
// from all round it, turns the camera and then the cockpit view through a full heading circle
// and pitches them up and down; the run ends cleanly and every frame reports the view it drew.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace {

struct ViewReport {
    unsigned pitch, heading, roll;
    unsigned eyeZoneX, eyeX, eyeZoneZ, eyeZ;
    int eyeAltitude;
};

// The "scene_run: frame N view P H R eye ..." lines of the log, by frame.
std::map<int, ViewReport> Reports(const std::string &log)
{
    std::map<int, ViewReport> out;
    size_t at = 0;
    while ((at = log.find("scene_run: frame ", at)) != std::string::npos) {
        int frame;
        ViewReport r;
        if (std::sscanf(log.c_str() + at, "scene_run: frame %d view %u %u %u eye %u %u %d %u %u", &frame, &r.pitch,
                        &r.heading, &r.roll, &r.eyeZoneX, &r.eyeX, &r.eyeAltitude, &r.eyeZoneZ, &r.eyeZ) == 9)
            out[frame] = r;
        at++;
    }
    return out;
}

// The distance of two angles round the circle.
unsigned AngleApart(unsigned a, unsigned b)
{
    unsigned d = a > b ? a - b : b - a;
    return d > 14400 ? 28800 - d : d;
}

}  // namespace

TEST(ViewScene, CockpitAndOutsideViewsTurnAllTheWayRound)
{
    const int kFrames = 45;
    SceneRun r = TestRunScene("scene_views", ZR4_SOURCE_DIR "/tests/render/scenes/views.scene", kFrames);
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    EXPECT_EQ(r.frames.size(), (size_t)kFrames);
    ExpectInOrder(r.run.log, {"scene_run: 45 frames, 0 internal errors", "Exit code: 0"});
    std::map<int, ViewReport> v = Reports(r.run.log);
    ASSERT_EQ(v.size(), (size_t)kFrames) << r.run.log;

    // The cockpit view (frames 1 .. 12) and the held outside camera (34 .. 45) through a full
    // circle of compass headings 45 degrees apart (the view's heading grows the other way,
    // from north toward west), then pitched 60 and 30 degrees up and 30 and 60 down. The
    // cockpit's angles are the jet's attitude composed with the head's, in fixed point: within
    // a few units.
    const unsigned pitches[4] = {28800 - 4800, 28800 - 2400, 2400, 4800};
    for (int base : {1, 34}) {
        unsigned slack = base == 1 ? 4 : 0;
        for (int k = 0; k < 8; k++) {
            EXPECT_LE(AngleApart(v[base + k].heading, (unsigned)((28800 - k * 3600) % 28800)), slack)
                << "frame " << base + k;
            EXPECT_LE(AngleApart(v[base + k].pitch, 0), slack) << "frame " << base + k;
        }
        for (int k = 0; k < 4; k++)
            EXPECT_LE(AngleApart(v[base + 8 + k].pitch, pitches[k]), slack) << "frame " << base + 8 + k;
    }
    // The cockpit eye sits at the jet's cockpit, ahead of the jet as it turns: north of it at
    // heading 0, south at 180 degrees.
    EXPECT_GT(v[1].eyeZ, v[5].eyeZ);

    // Aimed from the eight points round the jet (frames 14 .. 29, two each): the camera looks
    // back at it, from the south north (0), from the east west (7,200), and so on round; from
    // 1,000 feet above it looks down, from below up.
    for (int k = 0; k < 8; k++) {
        for (int f = 14 + 2 * k; f <= 15 + 2 * k; f++) {
            EXPECT_LE(AngleApart(v[f].heading, (unsigned)(k * 3600)), 40u) << "frame " << f;
            EXPECT_LE(AngleApart(v[f].pitch, 0), 40u) << "frame " << f;
        }
    }
    EXPECT_GT(v[30].pitch, 2000u);
    EXPECT_LT(v[30].pitch, 7200u);
    EXPECT_GT(v[32].pitch, 21600u);
    EXPECT_LT(v[32].pitch, 26800u);
    // The eye is the camera point: the frames from above sit higher than those from below,
    // and south of the cockpit's eye.
    EXPECT_GT(v[30].eyeAltitude, v[32].eyeAltitude);
    EXPECT_LT(v[14].eyeZ, v[13].eyeZ);
}
