// The multi-function displays in a headless free flight: the kind-2 cockpit shows its six
// display textures with their pages' text under the head-up display, and two F6 presses
// (the first selects the display, the second cycles it) put the next page of its cycle on the
// F6 display: the steerpoint page the F8 display below it shows too.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

bool TextGreen(const uint8_t *bgr)
{
    return bgr && bgr[1] > 100 && bgr[1] > 2 * bgr[0] && bgr[1] > 2 * bgr[2];
}

// The F6 display (texture 201) and the F8 display under it (texture 203) on the 800 x 600 view.
constexpr int kX0 = 352, kX1 = 448, kF6Top = 392, kF8Top = 497, kRows = 96;

int GreenIn(const std::string &tga, int x0, int y0)
{
    int n = 0;
    for (int y = y0; y < y0 + kRows; y++)
        for (int x = x0; x <= x0 + (kX1 - kX0); x++) n += TextGreen(TestTgaPixel(tga, x, y));
    return n;
}

// How far the F6 display's text lies from the F8 display's: the text pixels counted in blocks
// of 8 x 8, the block counts' differences summed, at the best of a few row shifts (the two
// screens round their rows apart, so a texel row shows on one and not on the other).
int F6DiffersFromF8(const std::string &tga)
{
    int best = kRows * (kX1 - kX0 + 1);
    for (int dy = -3; dy <= 3; dy++) {
        int n = 0;
        for (int by = 0; by < kRows; by += 8)
            for (int bx = kX0; bx + 8 <= kX1 + 1; bx += 8) {
                int a = 0, b = 0;
                for (int y = by; y < by + 8; y++)
                    for (int x = bx; x < bx + 8; x++) {
                        a += TextGreen(TestTgaPixel(tga, x, kF6Top + y));
                        b += TextGreen(TestTgaPixel(tga, x, kF8Top + y + dy));
                    }
                n += std::abs(a - b);
            }
        if (n < best) best = n;
    }
    return best;
}

TEST(MfdRun, TheCockpitShowsItsDisplaysAndF6CyclesItsPage)
{
    SimRunExtras extras;
    // The free flight from the start menu; F6 twice once the flight runs.
    extras.files["keys.txt"] = "20 key down 0x25\n22 key up 0x25\n24 key down 0x50\n26 key up 0x50\n"
                               "28 key down 0x1c\n30 key up 0x1c\n80 key down 0x40\n82 key up 0x40\n"
                               "88 key down 0x40\n90 key up 0x40\n";
    std::map<std::string, std::string> env = {{"ZR4_INPUT", "keys.txt"},  {"ZR4_FRAMES", "100"},
                                              {"ZR4_FRAME_MS", "33"},      {"ZR4_CAPTURE", "."},
                                              {"ZR4_CAPTURE_EVERY", "25"}};
    SimRun run = TestRunSim("mfd_run", kTestIniDebugOn, env, {}, 120, extras);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    auto frame = [&](int n) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05d.tga", n);
        return TestReadFile(run.dir + name);
    };
    const std::string before = frame(75), after = frame(100);
    for (const auto &e : fs::directory_iterator(run.dir))
        if (e.path().extension() == ".tga") fs::remove(e.path());
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    // Page text on the six displays: the left, middle and right ones of both rows.
    for (int x0 : {242, kX0, 462})
        for (int y0 : {kF6Top, kF8Top}) EXPECT_GT(GreenIn(before, x0, y0), 60) << x0 << " " << y0;
    // Before the presses the F6 display shows the radar page, unlike the steerpoints below it;
    // after them it shows the steerpoints too.
    const int differBefore = F6DiffersFromF8(before), differAfter = F6DiffersFromF8(after);
    EXPECT_GT(differBefore, 150);
    EXPECT_LT(differAfter * 2, differBefore) << differAfter << " " << differBefore;
    // The head-up display is up until the F6 display is selected.
    EXPECT_TRUE(TextGreen(TestTgaPixel(before, 366, 312)));
    EXPECT_FALSE(TextGreen(TestTgaPixel(after, 366, 312)));
}

}  // namespace
