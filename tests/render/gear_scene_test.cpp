// The jet's gear in the scene runner: gear.scene lowers it at once and then raises it by the
// gear command, the runner stepping the jet's moving parts each frame: down and settled from
// the first frame, up and settled by the end, and the run counts no internal error.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "tests/support/test_support.h"

TEST(GearScene, TheGearIsDownAtOnceAndSettlesUpAfterTheCommand)
{
    const int kFrames = 124;
    SceneRun r = TestRunScene("scene_gear", ZR4_SOURCE_DIR "/tests/render/scenes/gear.scene", kFrames);
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    EXPECT_EQ(r.frames.size(), (size_t)kFrames);
    ExpectInOrder(r.run.log, {"scene_run: 124 frames, 0 internal errors", "Exit code: 0"});
    // "scene_run: frame N object 0 gear STATE ANGLE", by frame.
    std::map<int, std::pair<unsigned, int>> gear;
    for (size_t at = 0; (at = r.run.log.find("scene_run: frame ", at)) != std::string::npos; at++) {
        int frame, object, angle;
        unsigned state;
        if (std::sscanf(r.run.log.c_str() + at, "scene_run: frame %d object %d gear 0x%x %d", &frame, &object, &state,
                        &angle) == 4)
            gear[frame] = {state, angle};
    }
    ASSERT_EQ(gear.size(), (size_t)kFrames) << r.run.log;
    EXPECT_EQ(gear[1], std::make_pair(0x81u, 0)) << "down and settled from the first frame";
    EXPECT_EQ(gear[4], std::make_pair(0x81u, 0));
    EXPECT_EQ(gear[5].first, 0x00u) << "commanded up, moving";
    EXPECT_EQ(gear[kFrames], std::make_pair(0x80u, 20400)) << "up and settled";
    int settled = 0;
    for (int f = 5; f <= kFrames && !settled; f++)
        if (gear[f].first == 0x80u) settled = f;
    EXPECT_GT(settled, 20) << "the legs take some seconds";
}
