// The region window in the scene runner: the eye flies from San Francisco past Lake Tahoe at
// Mach 2 with streaming on, and the runner's region lines show the window following it: after
// each region border the eye's 2 x 2 block is loaded before the next border, every load passes
// through the loader's queued state, none stays queued, and no region of the area fails.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "world/region.h"

namespace {

struct SlotState {
    std::string name;
    unsigned flags;
};
struct FrameRegions {
    int frame;
    std::string eye;
    std::vector<SlotState> slots;
};

// "scene_run: frame N eye NAME slot K regions S NAME FLAGS ..."
std::vector<FrameRegions> ParseRegionLines(const std::string &log)
{
    std::vector<FrameRegions> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("scene_run: frame ", 0) != 0 || line.find(" regions") == std::string::npos) continue;
        std::istringstream words(line.substr(std::string("scene_run: frame ").size()));
        FrameRegions f;
        std::string word;
        int viewerSlot;
        words >> f.frame >> word >> f.eye >> word >> viewerSlot >> word;
        int slot;
        std::string name, flags;
        while (words >> slot >> name >> flags) f.slots.push_back({name, (unsigned)std::stoul(flags, nullptr, 16)});
        out.push_back(f);
    }
    return out;
}

bool BlockLoadedAroundEye(const FrameRegions &f)
{
    if (f.slots.size() < 4) return false;
    bool eyeInBlock = false;
    for (int s = 0; s < 4; s++) {
        if (!(f.slots[s].flags & REGION_LOADED)) return false;
        eyeInBlock |= f.slots[s].name == f.eye;
    }
    return eyeInBlock;
}

}  // namespace

TEST(StreamingScene, TheWindowFollowsTheEyeFromSanFranciscoToLakeTahoe)
{
    SceneRun r = TestRunScene("scene_tahoe", ZR4_SOURCE_DIR "/tests/world/scenes/tahoe.scene", 4900, "",
                              {{"ZR4_FRAME_MS", "100"}, {"ZR4_CAPTURE_EVERY", "100000"}}, 240);
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    EXPECT_NE(r.run.log.find("scene_run: 4900 frames, 0 internal errors"), std::string::npos);
    std::vector<FrameRegions> frames = ParseRegionLines(r.run.log);
    ASSERT_EQ(frames.size(), 4900u);

    // The region borders the eye crossed.
    std::vector<size_t> crossings;
    for (size_t i = 1; i < frames.size(); i++)
        if (frames[i].eye != frames[i - 1].eye) crossings.push_back(i);
    EXPECT_GE(crossings.size(), 3u);
    EXPECT_EQ(frames.front().eye, "W123N37D") << "KSFO_01R's region";
    EXPECT_EQ(frames.back().eye, "W120N38C") << "KTVL_18's region";
    for (size_t c = 0; c < crossings.size(); c++) {
        size_t end = c + 1 < crossings.size() ? crossings[c + 1] : frames.size();
        bool loaded = false;
        for (size_t i = crossings[c]; i < end && !loaded; i++) loaded = BlockLoadedAroundEye(frames[i]);
        EXPECT_TRUE(loaded) << "the 2 x 2 block around " << frames[crossings[c]].eye << " after frame "
                            << frames[crossings[c]].frame;
    }

    // Each region appears in the window queued (0x1), not loaded, and is taken over later; some
    // are seen finished by the loader (0x2) before the main thread takes them over.
    std::set<std::string> regions, finishedSeen;
    for (const FrameRegions &f : frames) {
        for (const SlotState &st : f.slots) {
            if (!regions.count(st.name)) {
                EXPECT_TRUE((st.flags & REGION_QUEUED) && !(st.flags & REGION_LOADED))
                    << st.name << " in frame " << f.frame << ": 0x" << std::hex << st.flags;
                regions.insert(st.name);
            }
            if ((st.flags & REGION_QUEUED) && (st.flags & REGION_FINISHED)) finishedSeen.insert(st.name);
        }
    }
    EXPECT_GE(regions.size(), 25u);
    EXPECT_FALSE(finishedSeen.empty());
    for (const SlotState &st : frames.back().slots)
        EXPECT_TRUE(st.flags & REGION_LOADED) << st.name << " stays at 0x" << std::hex << st.flags;

    std::istringstream log(r.run.log);
    std::string line;
    while (std::getline(log, line)) {
        EXPECT_EQ(line.find("ERROR: Terrain ELP"), std::string::npos) << line;
        bool readError = line.find("FILE READ ERROR:") != std::string::npos;
        EXPECT_FALSE(readError && line.find("scenery") != std::string::npos) << line;
    }
}
