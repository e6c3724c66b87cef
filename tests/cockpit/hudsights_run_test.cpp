// The air-to-air sight in a headless flight: mission 1 with a hostile aircraft placed ahead of
// the runway, started through the preview pages; Enter at the briefing, then in flight Enter
// (the air-to-air weapon) and T (the next target). The captured frame shows the mode name
// " ATA" in place of " NAV" and the designator box on the target inside its window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_mission.h"

namespace fs = std::filesystem;

namespace {

int32_t Arc(double degrees) { return (int32_t)(degrees * 3600.0 * 1000.0 + (degrees < 0 ? -0.5 : 0.5)); }

bool Green(const uint8_t *bgr) { return bgr && bgr[1] > 150 && bgr[0] < 140 && bgr[2] < 140; }

struct Box {
    int x = -1, y = -1;  // the centre
};

// The air designator's square at 800 x 600: 33 pixels wide (+-16) and 29 high (+-14), its four
// sides in HUD green.
Box FindBox(const std::string &tga)
{
    auto g = [&](int x, int y) { return Green(TestTgaPixel(tga, x, y)); };
    for (int y = 20; y + 28 < 580; y++)
        for (int x = 20; x + 32 < 780; x++) {
            if (!g(x, y) || !g(x + 32, y) || !g(x, y + 28) || !g(x + 32, y + 28)) continue;
            int sides = 0;
            for (int i = 0; i <= 32; i++) sides += g(x + i, y) + g(x + i, y + 28);
            for (int j = 0; j <= 28; j++) sides += g(x, y + j) + g(x + 32, y + j);
            if (sides >= 2 * 33 + 2 * 29 - 4) return {x + 16, y + 14};
        }
    return {};
}

int GreenIn(const std::string &tga, int x0, int y0, int w, int h, std::string *pattern)
{
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) {
            const bool on = Green(TestTgaPixel(tga, x, y));
            n += on;
            pattern->push_back(on ? '#' : '.');
        }
    return n;
}

TEST(HudSightsRun, EnterAndTShowAtaAndTheDesignatorOnTheTarget)
{
    // Mission 1 with a MiG-25 a mile up the runway's line and 800 feet up, flying away.
    MkwMission m = MkwFreeFlightMission();
    MkwScript bandit;
    bandit.id = 1;
    bandit.commands = {
        MkwCmd(OP_OBJVAR, 1, {0xC0, 0xA01C0005}),
        MkwCmd(OP_OBJVAR, 1, {0xCC, 2}),
        MkwCmd(OP_SETPOS, 1, {Arc(37.6200), Arc(-122.3722), 800, 28, 450}),
        MkwCmd(OP_SEEKPOS, 1, {Arc(37.80), Arc(-122.25), 800, 450}),
    };
    m.scripts.push_back(bandit);
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(MkwMissionImage(m, &image, &error)) << error;
    SimRunExtras extras;
    extras.files["simdata/ZR4X10.DAT"] = std::string(image.begin(), image.end());
    extras.files["simdata/ZR4X10.TXT"] = MkwMissionText(m);

    KeyScript keys;
    // Frames are captured every 8th: the two compared ones are multiples of 8.
    constexpr int kEvery = 8;
    keys.Mission(1).Wait(8).Key(KS_ENTER).Wait(30).Key(0x37).Wait(90);
    keys.Wait((kEvery - keys.Frame() % kEvery) % kEvery);
    const int before = keys.Frame();
    keys.Key(KS_ENTER).Key(0x14).Wait(16);
    const int after = keys.Frame();
    ASSERT_EQ(after % kEvery, 0);
    std::map<std::string, std::string> env = {{"ZR4_FRAMES", std::to_string(after)},
                                              {"ZR4_FRAME_MS", "33"},
                                              {"ZR4_CAPTURE", "."},
                                              {"ZR4_CAPTURE_EVERY", std::to_string(kEvery)}};
    KeyScriptInstall(keys, &extras, &env);
    SimRun run = TestRunSim("hudsights_run", kTestIniDebugOn, env, {}, 120, extras);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    auto frame = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05d.tga", n);
        return TestReadFile(run.dir + name);
    };
    const std::string nav = frame(before - kEvery), ata = frame(after);
    if (!getenv("ZR4_KEEP_CAPTURES"))
        for (const auto &e : fs::directory_iterator(run.dir))
            if (e.path().extension() == ".tga") fs::remove(e.path());
    ASSERT_FALSE(nav.empty());
    ASSERT_FALSE(ata.empty());
    // The mode name at (272, 432): drawn in both frames, " NAV" before and " ATA" after.
    std::string navText, ataText;
    EXPECT_GT(GreenIn(nav, 268, 428, 44, 16, &navText), 10);
    EXPECT_GT(GreenIn(ata, 268, 428, 44, 16, &ataText), 10);
    EXPECT_NE(navText, ataText);
    // No designator before; after, the box lies inside the designator window (x 272..528,
    // y 156..420, less half its half extents) without being pushed to its edge.
    EXPECT_EQ(FindBox(nav).x, -1);
    const Box b = FindBox(ata);
    ASSERT_NE(b.x, -1) << "no designator box";
    EXPECT_GT(b.x, 272 + 8);
    EXPECT_LT(b.x, 528 - 8);
    EXPECT_GT(b.y, 156 + 7);
    EXPECT_LT(b.y, 420 - 7);
    ExpectInOrder(run.log, {"select1c()\n", "Initialization complete - game is now running...\n"});
}

}  // namespace
