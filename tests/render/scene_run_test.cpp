// The scene runner end to end: a ten-frame scene over the sample world runs headless with
// ZR4_CAPTURE and the clouds off, captures a frame for each frame (from the second on the ground
// below the horizon and the sky above it), logs no internal error and starts and ends as a
// zr4sim run does; an object line gives the scene its viewed object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// The pixels of an uncompressed TGA (type 2) capture, or an empty string.
std::string TgaPixels(const std::string &file)
{
    if (file.size() < 18 || file[2] != 2) return {};
    size_t start = 18 + (unsigned char)file[0];
    return start <= file.size() ? file.substr(start) : std::string{};
}

std::vector<std::string> Lines(const std::string &log)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        out.push_back(log.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

}  // namespace

TEST(SceneRun, TenFramesOverTheSampleWorld)
{
    // The mission's cloud layer would show above the runway: it is switched off.
    const std::string cloudsOff = "[Sim Display]\r\nsimClouds=0\r\n";
    SceneRun r = TestRunScene("scene_black", ZR4_SOURCE_DIR "/tests/render/scenes/black.scene", 10, cloudsOff);
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    ASSERT_EQ(r.frames.size(), 10u) << r.run.log;
    for (const std::string &f : r.frames) {
        std::string pixels = TgaPixels(TestReadFile(f));
        ASSERT_EQ(pixels.size(), 800u * 600u * 3u) << f;
        const std::string top = TestReadFile(f).substr(0, 18);
        const bool topFirst = (top[17] & 0x20) != 0;
        auto row = [&](int y) { return pixels.substr((size_t)(topFirst ? y : 599 - y) * 800 * 3, 800 * 3); };
        // The sky waits for the same latch; from then on it paints the top row.
        if (f == r.frames.front())
            EXPECT_EQ(row(0).find_first_not_of('\0'), std::string::npos) << f << ": the top row is not black";
        else
            EXPECT_NE(row(0).find_first_not_of('\0'), std::string::npos) << f << ": the sky is black";
        int black = 0;
        const std::string bottom = row(599);
        for (size_t x = 0; x < bottom.size(); x += 3) black += !bottom[x] && !bottom[x + 1] && !bottom[x + 2];
        // The scene driver's first call of a run only arms its latch: the first frame is black.
        EXPECT_EQ(black, f == r.frames.front() ? 800 : 0) << f << ": black pixels on the ground";
    }
    ExpectInOrder(r.run.log, {"scene_run: 10 frames, 0 internal errors", "Exit code: 0", "Exiting WinMain()"});

    // The start-up and the shut-down are the simulator's own: every line a zr4sim run of as
    // many frames logs up to the window's creation and from its close request on appears in
    // the runner's log in the same order (leaving out addresses, the run's folder, the free
    // memory and the frame-buffer lock counts, which depend on what the frames drew, and the
    // allocation totals: the simulator's menu starts its backdrop mission, which takes the
    // editor's copy of the mission data and the player's model, and the runner starts none,
    // while its frames load the region window).
    SimRun sim = TestRunSim("scene_black_sim", kTestIniDebugOn + cloudsOff, {{"ZR4_FRAMES", "10"}, {"ZR4_FRAME_MS", "33"}});
    ASSERT_EQ(sim.status, 0) << sim.log;
    std::vector<std::string> expected;
    bool inStartup = true, inShutdown = false;
    for (const std::string &line : Lines(sim.log)) {
        if (line.find("Handling WM_USER+1") != std::string::npos) inShutdown = true;
        bool varies = line.empty() || line.find("0x") != std::string::npos ||
                      line.find("testtmp") != std::string::npos || line.find("LfbLocks = ") != std::string::npos ||
                      line.find("RAM = ") != std::string::npos || line.find("totMemAllocs = ") != std::string::npos ||
                      line.find("totMemFrees = ") != std::string::npos ||
                      line.find("Available memory") != std::string::npos ||
                      line.find("NUMBER OF NEEDED MODELS") != std::string::npos ||
                      line.find("HIGHEST NEW INDEX") != std::string::npos;
        if ((inStartup || inShutdown) && !varies) expected.push_back(line);
        if (line.find("App was created in main thread") != std::string::npos) inStartup = false;
    }
    ASSERT_GT(expected.size(), 100u);
    ExpectInOrder(r.run.log, expected);
    EXPECT_NE(expected.back().find("Exiting WinMain()"), std::string::npos);
}

// The first object line is the player and the viewed object: with it the frames count no
// missing viewed object.
TEST(SceneRun, AnObjectLineFillsTheFirstSlotAndBecomesTheViewedObject)
{
    SceneRun r = TestRunScene("scene_object",
                              "eye 37.6136 -122.3572 500\nobject 0x1C0004 37.6140 -122.3572 500 12\nframes 3\n", 3);
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    EXPECT_EQ(r.run.log.find("refused"), std::string::npos) << r.run.log;
    EXPECT_NE(r.run.log.find("scene_run: 3 frames, 0 internal errors"), std::string::npos) << r.run.log;
    EXPECT_EQ(r.run.log.find("no viewed object"), std::string::npos) << r.run.log;
    EXPECT_EQ(r.frames.size(), 3u);
}

// A scene line the runner cannot read stops it before the simulator starts.
TEST(SceneRun, AnUnreadableSceneLineStopsTheRunner)
{
    SceneRun r = TestRunScene("scene_bad", "eye 37.6 -122.3\nframes 2\n", 2);
    EXPECT_EQ(r.run.status, 2);
    EXPECT_NE(r.run.stderrText.find("test.scene:1: cannot read \"eye 37.6 -122.3\""), std::string::npos)
        << r.run.stderrText;
    EXPECT_TRUE(r.frames.empty());
}
