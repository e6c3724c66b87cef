// The multi-function displays in a headless free flight: the kind-2 cockpit shows its six
// display textures with their pages' text in one row under the head-up display, clear of the
// HUD's lowest readouts, and two F6 presses (the first selects the display, the second cycles
// it) put the next page of its cycle on the F6 display: the steerpoint page the F8 display
// beside it shows too.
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

// The row of displays on the 800 x 600 view (page areas inside the frames): the page-12
// display, F5, F6 (texture 201), F7, F8 (texture 203) and the page-11 display.
constexpr int kRowX0[6] = {74, 186, 297, 408, 520, 632};
constexpr int kF6X0 = kRowX0[2], kF8X0 = kRowX0[4], kTop = 482, kSize = 96;

int GreenIn(const std::string &tga, int x0, int y0)
{
    int n = 0;
    for (int y = y0; y < y0 + kSize; y++)
        for (int x = x0; x < x0 + kSize; x++) n += TextGreen(TestTgaPixel(tga, x, y));
    return n;
}

// Page text, green or red (the steerpoint page marks the selected point in red): the pages'
// one-pixel strokes show dimmer than the HUD's text once the texture is drawn smaller.
bool PageText(const uint8_t *bgr)
{
    if (!bgr) return false;
    const int b = bgr[0], g = bgr[1], r = bgr[2];
    return (g >= 48 && g > 2 * r && g > 2 * b) || (r >= 48 && r > 2 * g && r > 2 * b);
}

// The displays' dark green background; the HUD's text shadow is black.
bool DisplayBackground(const uint8_t *bgr)
{
    return bgr && bgr[2] < 10 && bgr[0] < 10 && bgr[1] >= 6 && bgr[1] <= 40;
}

// How far the F6 display's text lies from the F8 display's: the text pixels counted in bands
// of 8 rows across the page, the band counts' differences summed, at the best of a few row
// shifts (the two screens round their texels apart, so a texel row shows on one and not on
// the other; whole bands keep the columns' rounding out).
int F6DiffersFromF8(const std::string &tga)
{
    int best = kSize * kSize;
    for (int dy = -3; dy <= 3; dy++) {
        int n = 0;
        for (int by = 0; by < kSize; by += 8) {
            int a = 0, b = 0;
            for (int y = by; y < by + 8; y++)
                for (int x = 0; x < kSize; x++) {
                    a += PageText(TestTgaPixel(tga, kF6X0 + x, kTop + y));
                    b += PageText(TestTgaPixel(tga, kF8X0 + x, kTop + y + dy));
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
    // Page text on the six displays.
    for (int x0 : kRowX0) EXPECT_GT(GreenIn(before, x0, kTop), 60) << x0;
    // Nothing of the displays from the HUD's lowest texts (the mode name at y 432, the angle of
    // attack at 448) down to the flight path marker's and the seeker's lowest reach (477), so
    // the HUD's readouts there are drawn over the scene alone.
    int covered = 0;
    for (int y = 400; y <= 477; y++)
        for (int x = 130; x < 800; x++) covered += DisplayBackground(TestTgaPixel(before, x, y));
    EXPECT_EQ(covered, 0);
    // Before the presses the F6 display shows the radar page, unlike the steerpoints beside it;
    // after them it shows the steerpoints too.
    const int differBefore = F6DiffersFromF8(before), differAfter = F6DiffersFromF8(after);
    EXPECT_GT(differBefore, 150);
    EXPECT_LT(differAfter * 2, differBefore) << differAfter << " " << differBefore;
    // The head-up display is up until the F6 display is selected.
    EXPECT_TRUE(TextGreen(TestTgaPixel(before, 366, 312)));
    EXPECT_FALSE(TextGreen(TestTgaPixel(after, 366, 312)));
}

}  // namespace
