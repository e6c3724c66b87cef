// The external camera in the scene runner: camera.scene runs headless with no internal error;
// the placement presets put the camera at ten different places round the jet (above it for
// preset 8, below for 9), the fly-by camera waits where it was put while the jet passes, and
// the carrier cameras stand at the control tower's and the landing officer's heights.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "tests/support/test_support.h"

namespace {

struct Eye {
    unsigned zoneX, x, zoneZ, z;
    int altitude;
    bool operator<(const Eye &o) const
    {
        return std::tie(zoneX, x, zoneZ, z, altitude) < std::tie(o.zoneX, o.x, o.zoneZ, o.z, o.altitude);
    }
    bool operator==(const Eye &o) const { return !(*this < o) && !(o < *this); }
};

// The eye of the "scene_run: frame N view P H R eye ..." lines of the log, by frame.
std::map<int, Eye> Eyes(const std::string &log)
{
    std::map<int, Eye> out;
    size_t at = 0;
    while ((at = log.find("scene_run: frame ", at)) != std::string::npos) {
        int frame;
        unsigned p, h, r;
        Eye e;
        if (std::sscanf(log.c_str() + at, "scene_run: frame %d view %u %u %u eye %u %u %d %u %u", &frame, &p, &h, &r,
                        &e.zoneX, &e.x, &e.altitude, &e.zoneZ, &e.z) == 9)
            out[frame] = e;
        at++;
    }
    return out;
}

}  // namespace

TEST(CameraScene, PresetsFlyByAndCarrierCamerasPlaceTheEye)
{
    const int kFrames = 136;
    SceneRun r = TestRunScene("scene_camera", ZR4_SOURCE_DIR "/tests/render/scenes/camera.scene", kFrames, "",
                              {{"ZR4_CAPTURE_EVERY", "10"}});
    ASSERT_EQ(r.run.status, 0) << r.run.log;
    ExpectInOrder(r.run.log, {"scene_run: 136 frames, 0 internal errors", "Exit code: 0"});
    std::map<int, Eye> eyes = Eyes(r.run.log);
    ASSERT_EQ(eyes.size(), (size_t)kFrames) << r.run.log;

    // Presets 0 .. 9 hold frames 5 .. 34, three each: ten places, the jet at 3,000 ft.
    std::set<Eye> places;
    for (int mode = 0; mode < 10; mode++) places.insert(eyes[6 + 3 * mode]);
    EXPECT_EQ(places.size(), 10u);
    const int jet = 3000 * 47042 / 256;
    EXPECT_GT(eyes[30].altitude, jet + 1000) << "preset 8 looks down from above";
    EXPECT_LT(eyes[33].altitude, jet - 1000) << "preset 9 looks up from below";
    // The fly-by (frames 35 .. 124): the camera waits where it was put.
    for (int f = 36; f <= 124; f++) EXPECT_TRUE(eyes[f] == eyes[35]) << "frame " << f;
    EXPECT_LT(eyes[35].altitude, jet);
    // The carrier at sea level: the control tower's camera (frames 125 .. 130), then the landing
    // signal officer's on the deck edge (131 .. 136).
    for (int f = 126; f <= 130; f++) EXPECT_EQ(eyes[f].altitude, 22976) << "frame " << f;
    for (int f = 132; f <= 136; f++) EXPECT_EQ(eyes[f].altitude, 13312) << "frame " << f;
    EXPECT_FALSE(eyes[130] == eyes[136]);
}
