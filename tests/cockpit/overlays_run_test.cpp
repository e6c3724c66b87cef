// The flight overlay texts in a headless free flight: P turns the text panel on, keypad - goes
// to the outside view and Ctrl+P freezes the flight. The last captured frame (800 x 600) shows
// the white readouts along the bottom ("KTS", "HDG", "FT" and "MSL" with their numbers at their
// anchors) and " PAUSED " at the top left, and the frame before the freeze does not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

enum : int { KS_P = 0x19, KS_CTRL = 0x1D, KS_PAD_MINUS = 0x4A };

bool White(const uint8_t *bgr) { return bgr && bgr[0] > 200 && bgr[1] > 200 && bgr[2] > 200; }
bool Amber(const uint8_t *bgr) { return bgr && bgr[2] > 200 && bgr[1] > 150 && bgr[1] < 240 && bgr[0] < 110; }

int Count(const std::string &tga, int x0, int y0, int w, int h, bool (*is)(const uint8_t *))
{
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++) n += is(TestTgaPixel(tga, x, y));
    return n;
}

TEST(OverlaysRun, OutsideViewReadoutsAndPausedInAFrozenFreeFlight)
{
    KeyScript keys;
    keys.FreeFlight(1).Wait(40).Key(KS_P).Key(KS_PAD_MINUS).Wait(20);
    const int before = keys.Frame();
    keys.Chord(KS_CTRL, KS_P).Wait(10);
    const int last = keys.Frame();
    std::map<std::string, std::string> env = {{"ZR4_FRAMES", std::to_string(last)},
                                              {"ZR4_FRAME_MS", "33"},
                                              {"ZR4_CAPTURE", "."},
                                              {"ZR4_CAPTURE_EVERY", "1"}};
    SimRunExtras extras;
    KeyScriptInstall(keys, &extras, &env);
    SimRun run = TestRunSim("overlays_run", kTestIniDebugOn, env, {}, 120, extras);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    auto frame = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05d.tga", n);
        return TestReadFile(run.dir + name);
    };
    const std::string running = frame(before), frozen = frame(last);
    if (!getenv("ZR4_KEEP_CAPTURES"))
        for (const auto &e : fs::directory_iterator(run.dir))
            if (e.path().extension() == ".tga") fs::remove(e.path());
    ASSERT_FALSE(running.empty());
    ASSERT_FALSE(frozen.empty());

    // The readouts' labels and numbers: white text at their anchors on the line at y 568.
    struct Field {
        const char *name;
        int x, w;
    };
    const Field fields[] = {{"speed", 210, 32}, {"KTS", 245, 24}, {"HDG", 340, 24}, {"heading", 376, 24},
                            {"altitude", 454, 44}, {"FT", 500, 16}, {"MSL", 526, 24}};
    for (const Field &f : fields) {
        EXPECT_GT(Count(frozen, f.x, 566, f.w, 14, White), 6) << f.name;
        EXPECT_GT(Count(running, f.x, 566, f.w, 14, White), 6) << f.name;
    }
    // " PAUSED " at (2, 17) once frozen, amber, and not before.
    EXPECT_GT(Count(frozen, 2, 15, 70, 16, Amber), 20);
    EXPECT_EQ(Count(running, 2, 15, 70, 16, Amber), 0);
}

}  // namespace
