// In-flight keys in the simulator, headless: a free flight started from the start menu, whose
// key script then presses 0 (full power), keypad - (the outside view), Ctrl+C and the quit
// prompt's yes key. The captured frames show the throttle readout and the view change, and the
// run ends as a quit does: status 255 and a "ZR4.RES" whose exit mode is 4. The same quit
// from the pause menu, where the menu consumes the other keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

bool HudGreen(const uint8_t *bgr) { return bgr && bgr[1] > 180 && bgr[0] < 120 && bgr[2] < 120; }

// The pixels of the throttle readout (" 0 %" .. "100 %", left of the ladder at 800 x 600) that
// are HUD green in one frame and not in the other: the readout's text changed between them.
int ThrottleTextChange(const std::string &a, const std::string &b)
{
    int n = 0;
    for (int y = 186; y <= 202; y++)
        for (int x = 250; x <= 300; x++) n += HudGreen(TestTgaPixel(a, x, y)) != HudGreen(TestTgaPixel(b, x, y));
    return n;
}

// The HUD-green pixels of the screen's middle, where the flight path marker and the pitch
// ladder stand in the cockpit view.
int HudCentreGreen(const std::string &tga)
{
    int n = 0;
    for (int y = 240; y <= 410; y++)
        for (int x = 350; x <= 450; x++) n += HudGreen(TestTgaPixel(tga, x, y));
    return n;
}

// The run-result block's exit mode, -1 when there is no "ZR4.RES".
int32_t ResExitMode(const SimRun &run)
{
    const std::string res = TestReadFile(run.dir + "/simdata/ZR4.RES");
    int32_t mode = -1;
    if (res.size() >= 4) std::memcpy(&mode, res.data(), 4);
    return mode;
}

TEST(KeyCommandRun, FreeFlightKeysThenQuitWithTheYesKey)
{
    SimRunExtras extras;
    extras.files["keys.txt"] =
        "20 key down 0x25\n22 key up 0x25\n24 key down 0x50\n26 key up 0x50\n28 key down 0x1c\n30 key up 0x1c\n"
        "44 key down 0x0b\n46 key up 0x0b\n"                                       // 0: 100 percent
        "80 key down 0x4a\n82 key up 0x4a\n"                                       // keypad -
        "100 key down 0x1d\n101 key down 0x2e\n103 key up 0x2e\n104 key up 0x1d\n"  // Ctrl+C
        "110 key down 0x15\n112 key up 0x15\n";                                    // Y
    std::map<std::string, std::string> env = {{"ZR4_INPUT", "keys.txt"},  {"ZR4_FRAMES", "160"},
                                              {"ZR4_FRAME_MS", "33"},      {"ZR4_CAPTURE", "."},
                                              {"ZR4_CAPTURE_EVERY", "10"}};
    SimRun run = TestRunSim("keycommand_run", kTestIniDebugOn, env, {}, 120, extras);
    auto frame = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05d.tga", n);
        return TestReadFile(run.dir + name);
    };
    const std::string before = frame(40), powered = frame(70), outside = frame(90);
    for (const auto &e : fs::directory_iterator(run.dir))
        if (e.path().extension() == ".tga") fs::remove(e.path());

    // The quit ends the run before its frame count, as the prompt's yes key answers it.
    EXPECT_EQ(run.status, 255) << run.stderrText;
    EXPECT_EQ(ResExitMode(run), 4);

    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(powered.empty());
    ASSERT_FALSE(outside.empty());
    // " 0 %" before the key, other digits once the throttle has moved on toward 100 (it winds
    // up over some seconds); the head-up display shows it in the cockpit view only.
    EXPECT_GT(ThrottleTextChange(before, powered), 10);
    // The cockpit view draws the head-up display's centre (the flight path marker and the pitch
    // ladder) over the world; the outside view leaves it out.
    EXPECT_GT(HudCentreGreen(powered), HudCentreGreen(outside) + 40);
}

TEST(KeyCommandRun, TheYesKeyQuitsFromThePauseMenu)
{
    SimRunExtras extras;
    extras.files["keys.txt"] =
        "20 key down 0x25\n22 key up 0x25\n24 key down 0x50\n26 key up 0x50\n28 key down 0x1c\n30 key up 0x1c\n"
        "60 key down 0x01\n62 key up 0x01\n"                                     // Esc: the pause menu
        "80 key down 0x1d\n81 key down 0x2e\n83 key up 0x2e\n84 key up 0x1d\n"  // Ctrl+C: the prompt
        "96 key down 0x15\n98 key up 0x15\n";                                    // Y
    std::map<std::string, std::string> env = {{"ZR4_INPUT", "keys.txt"}, {"ZR4_FRAMES", "160"},
                                              {"ZR4_FRAME_MS", "33"}};
    SimRun run = TestRunSim("keycommand_menu_quit", kTestIniDebugOn, env, {}, 120, extras);
    EXPECT_EQ(run.status, 255) << run.stderrText;
    EXPECT_EQ(ResExitMode(run), 4);
}

}  // namespace
