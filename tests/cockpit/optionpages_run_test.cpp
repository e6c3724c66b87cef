// The option pages in the simulator, headless, driven by ZR4_INPUT: a free flight from the
// take-off list, then Esc, the Avionics tab and HUD brightness change the HUD's colours in the
// next captured frames; Esc, "J" and the stick test page show the stick marker following the
// script's joystick axis lines. A free flight from the take-off list's Lake Tahoe starts on
// that runway, not at the free flight's own San Francisco.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Frame {
    std::string tga;
    bool Ok() const { return tga.size() == 18u + 800u * 600u * 3u; }
    template <class Test> int Count(int x0, int y0, int w, int h, Test test, int *sumX = nullptr, int *sumY = nullptr) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h && y < 600; ++y)
            for (int x = x0; x < x0 + w && x < 800; ++x) {
                const uint8_t *p = TestTgaPixel(tga, x, y);
                if (!p || !test(p[2], p[1], p[0])) continue;
                ++n;
                if (sumX) *sumX += x;
                if (sumY) *sumY += y;
            }
        return n;
    }
};
// The HUD's green, at any brightness; the olive ground is not.
bool HudGreen(int r, int g, int b) { return g > 2 * r + 20 && g > 2 * b + 20; }
bool Marker(int r, int g, int b) { return r > 200 && g > 170 && b < 120; }

struct CaptureRun {
    SimRun run;
    std::string Capture(int frame) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05d.tga", frame);
        return TestReadFile(run.dir + name);
    }
    void CapturesRemove() const
    {
        for (const auto &e : fs::directory_iterator(run.dir))
            if (e.path().extension() == ".tga") fs::remove(e.path());
    }
};

CaptureRun RunWithKeys(const std::string &tag, const KeyScript &keys, int frames)
{
    SimRunExtras extras;
    std::map<std::string, std::string> env = {{"ZR4_FRAMES", std::to_string(frames)},
                                              {"ZR4_FRAME_MS", "33"},
                                              {"ZR4_CAPTURE", "."},
                                              {"ZR4_CAPTURE_EVERY", "1"}};
    KeyScriptInstall(keys, &extras, &env);
    return CaptureRun{TestRunSim(tag, kTestIniDebugOn, env, {}, 120, extras)};
}

// The HUD's part of the screen right of the Avionics page's panel.
// The middle of the HUD, above the cockpit's displays (from y 390 on).
int HudPixels(const Frame &f) { return f.Count(330, 160, 240, 225, HudGreen); }

TEST(OptionPagesRun, HudBrightnessChangesTheHudColours)
{
    KeyScript keys;
    keys.FreeFlight(0).Wait(100 - keys.Frame());  // the take-off list: the carrier
    keys.Key(KS_ESC);
    for (int i = 0; i < 4; ++i) keys.Key(KS_RIGHT);  // Game, Controls, View, Display, Avionics
    keys.Wait(12);
    // The tab keys show the Avionics page from the bar; Enter goes into it, and Enter on its
    // first item, "HUD Brightness", makes AUTO 0%: the HUD is off.
    const int first = keys.Frame();
    keys.Key(KS_ENTER).Wait(14);
    const int second = keys.Frame();
    keys.Key(KS_ENTER).Wait(4);
    const int last = keys.Frame();
    CaptureRun r = RunWithKeys("options_hud", keys, last);
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    std::vector<int> hud(last + 1, -1);
    for (int k = first - 1; k <= last; ++k) {
        Frame f{r.Capture(k)};
        ASSERT_TRUE(f.Ok()) << k;
        hud[k] = HudPixels(f);
    }
    r.CapturesRemove();
    EXPECT_GT(hud[first - 1], 150) << "the HUD at full brightness before the keys";
    EXPECT_GT(hud[second - 1], 150) << "entering the page changes nothing";
    int off = -1;
    for (int k = first; k <= last && off < 0; ++k)
        if (hud[k] < 10) off = k;
    ASSERT_GT(off, 0) << "0%: the HUD goes off";
    // The key is taken in the frame it goes down, and that frame's capture has the new colours.
    EXPECT_EQ(off, second);
    for (int k = off; k <= last; ++k) EXPECT_LT(hud[k], 10) << k;
}

TEST(OptionPagesRun, StickTestMarkerFollowsTheJoystick)
{
    KeyScript keys;
    keys.FreeFlight(0).Wait(100 - keys.Frame());
    keys.Key(KS_ESC).Calibration().Wait(12);  // the calibration panel; its stick test page is up
    keys.Joy("x", -1024).Joy("y", -1024).Wait(10);
    const int upLeft = keys.Frame() - 1;
    keys.Joy("x", 1024).Joy("y", 1024).Wait(10);
    const int downRight = keys.Frame() - 1;
    CaptureRun r = RunWithKeys("options_stick", keys, downRight + 1);
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    Frame a{r.Capture(upLeft)}, b{r.Capture(downRight)};
    ASSERT_TRUE(a.Ok() && b.Ok());
    r.CapturesRemove();
    // The stick's panel: virtual 160..218 x 145..190.
    int ax = 0, ay = 0, bx = 0, by = 0;
    int na = a.Count(400, 435, 146, 136, Marker, &ax, &ay), nb = b.Count(400, 435, 146, 136, Marker, &bx, &by);
    ASSERT_GT(na, 10);
    ASSERT_GT(nb, 10);
    ax /= na, ay /= na, bx /= nb, by /= nb;
    EXPECT_LT(ax, 440);
    EXPECT_LT(ay, 475);
    EXPECT_GT(bx, 505);
    EXPECT_GT(by, 530);
}

// The backdrop starts at the free flight's own runway (KSFO_01R, 104); the flight chosen from
// the take-off list starts on KTVL_18 (163), on the ground, and stays there.
TEST(OptionPagesRun, TheTakeOffListStartsOnTheChosenRunway)
{
    KeyScript keys;
    keys.FreeFlight(2).Wait(40);
    const int last = keys.Frame();
    CaptureRun r = RunWithKeys("options_runway", keys, last);
    ASSERT_EQ(r.run.status, 0) << r.run.stderrText;
    Frame f{r.Capture(last)};
    r.CapturesRemove();
    ASSERT_TRUE(f.Ok());
    const std::string &log = r.run.log;
    const std::string line = "Starting player at runway Id: ";
    const size_t first = log.find(line), lastStart = log.rfind(line);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.compare(first + line.size(), 4, "104\n"), 0) << log.substr(first, 40);
    EXPECT_EQ(log.compare(lastStart + line.size(), 4, "163\n"), 0) << log.substr(lastStart, 40);
    // A plausible frame: not black.
    EXPECT_GT(f.Count(0, 0, 800, 600, [](int r, int g, int b) { return r + g + b > 60; }), 100000);
}

}  // namespace
