// The pause menu in the simulator, headless, driven as a player drives it with ZR4_INPUT key
// scripts: at rest the eight tabs over the backdrop flight, "J" the calibration panel, mission
// 1 through the preview pages to the selection, and K, Enter into the free flight. Captured
// frames are read back at the rows and columns of the screens' scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cockpit/screentable.h"
#include "tests/support/keyscript.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A captured 800 x 600 frame (TGA, 24 bits).
struct Frame {
    std::string tga;
    bool Ok() const { return tga.size() == 18u + 800u * 600u * 3u; }
    void Rgb(int x, int y, int *r, int *g, int *b) const
    {
        const uint8_t *p = TestTgaPixel(tga, x, y);
        *b = p ? p[0] : 0;
        *g = p ? p[1] : 0;
        *r = p ? p[2] : 0;
    }
    // Pixels in the rectangle that pass the test.
    template <class Test> int Count(int x0, int y0, int w, int h, Test test) const
    {
        int n = 0;
        for (int y = y0; y < y0 + h && y < 600; ++y)
            for (int x = x0; x < x0 + w && x < 800; ++x) {
                int r, g, b;
                Rgb(x, y, &r, &g, &b);
                n += test(r, g, b) ? 1 : 0;
            }
        return n;
    }
};
bool Dark(int r, int g, int b) { return r < 40 && g < 40 && b < 40; }
bool LightGrey(int r, int g, int b) { return r > 170 && g > 170 && b > 170; }
bool Amber(int r, int g, int b) { return r > 180 && g > 120 && b < 110; }
bool Green(int r, int g, int b) { return g > 120 && r < 110 && b < 110; }
bool PanelBlue(int r, int g, int b) { return b > r + 40 && b > g && b > 120; }

// The header of a built-in screen: its row and column, in pixels at 800 x 600.
void ScreenAt(int number, int *x, int *y)
{
    ScreenScriptRef s = ScreenBuiltinScript(number);
    ASSERT_NE(s.start, nullptr) << number;
    const uint8_t *p = s.start;
    while (*p == 'B' || *p == 'W') p += 25;  // box lines
    *y = 3 * ((p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0'));
    *x = 9 * ((p[4] - '0') * 10 + (p[5] - '0'));
}

// A run whose captured frames lie in its tree (ZR4_CAPTURE "."), removed once they are read.
struct MenuRun {
    SimRun run;
    void CapturesRemove() const
    {
        for (const auto &e : fs::directory_iterator(run.dir))
            if (e.path().extension() == ".tga") fs::remove(e.path());
    }
    std::string Capture(int frame) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05d.tga", frame);
        return TestReadFile(run.dir + name);
    }
};

MenuRun RunWithKeys(const std::string &tag, const KeyScript &keys, int frames, int captureEvery)
{
    SimRunExtras extras;
    std::map<std::string, std::string> env = {{"ZR4_FRAMES", std::to_string(frames)},
                                              {"ZR4_FRAME_MS", "33"},
                                              {"ZR4_CAPTURE", "."},
                                              {"ZR4_CAPTURE_EVERY", std::to_string(captureEvery)}};
    KeyScriptInstall(keys, &extras, &env);
    return MenuRun{TestRunSim(tag, kTestIniDebugOn, env, {}, 120, extras)};
}

TEST(MenuRun, AtRestTheEightTabs)
{
    MenuRun r = RunWithKeys("menu_rest", KeyScript(), 40, 40);
    EXPECT_EQ(r.run.status, 0) << r.run.stderrText;
    Frame f{r.Capture(40)};
    ASSERT_TRUE(f.Ok());
    r.CapturesRemove();
    const int tabs[] = {262, 263, 264, 265, 266, 267, 268, 261};
    for (int n : tabs) {
        int x, y;
        ScreenAt(n, &x, &y);
        // Glyphs on the bar's panel: black, or light grey for the selected tab ("Game").
        int ink = f.Count(x, y, 36, 15, [&](int r, int g, int b) { return Dark(r, g, b) || LightGrey(r, g, b); });
        EXPECT_GT(ink, 25) << "tab " << n;
        EXPECT_GT(f.Count(x, y, 36, 15, PanelBlue), 100) << "the bar behind tab " << n;
        int light = f.Count(x, y, 36, 15, LightGrey);
        if (n == 262) EXPECT_GT(light, 15) << "the selected tab";
        else EXPECT_LT(light, 5) << "tab " << n;
    }
    // No page is open: nothing of a panel below the bar. Behind it the free flight loaded as
    // the menu's backdrop shows, paused (it stood on black after its one render pass).
    EXPECT_EQ(f.Count(0, 60, 800, 540, PanelBlue), 0);
    EXPECT_GT(f.Count(0, 60, 800, 540, [](int r, int g, int b) { return !Dark(r, g, b); }), 800 * 540 / 4)
        << "the backdrop flight";
    ExpectInOrder(r.run.log, {"cred1()\n"});
}

TEST(MenuRun, JOpensTheCalibrationPanel)
{
    MenuRun r = RunWithKeys("menu_j", KeyScript().Calibration().Wait(8), 60, 60);
    EXPECT_EQ(r.run.status, 0) << r.run.stderrText;
    Frame f{r.Capture(60)};
    ASSERT_TRUE(f.Ok());
    r.CapturesRemove();
    int x, y;
    ScreenAt(168, &x, &y);  // "CALIBRATE JOYSTICK:"
    EXPECT_GT(f.Count(x, y, 110, 15, Amber), 60);
    ScreenAt(288, &x, &y);  // "Calibrate              Esc+J", selected
    EXPECT_GT(f.Count(x, y, 50, 15, LightGrey), 20);
    ScreenAt(263, &x, &y);  // the "Controls" tab, selected
    EXPECT_GT(f.Count(x, y, 45, 15, LightGrey), 20);
}

TEST(MenuRun, MissionOneThroughThePreviewPages)
{
    KeyScript keys;
    keys.Mission(1);
    MenuRun r = RunWithKeys("menu_mission", keys, keys.Frame() + 60, 2);
    EXPECT_EQ(r.run.status, 0) << r.run.stderrText;
    // The preview pages: drawn from the frame after "Preview a Mission . . ." is chosen (the
    // seventh key), while the number is typed.
    Frame f{r.Capture(KEY_SCRIPT_MENU_FRAME + 7 * KEY_SCRIPT_KEY_FRAMES + 2)};
    ASSERT_TRUE(f.Ok());
    int x, y;
    ScreenAt(0x54, &x, &y);  // "PREVIEW A MISSION", centred on its column
    EXPECT_GT(f.Count(x - 60, y, 120, 15, Amber), 60);
    // The library's page T00: its heading and the sample mission 1 in green.
    EXPECT_GT(f.Count(216, 216, 120, 15, Amber), 40) << "MISSIONS 1 TO 10";
    EXPECT_GT(f.Count(240, 255, 200, 15, Green), 60) << "1 FREE FLIGHT - San Francisco Bay";
    r.CapturesRemove();
    ExpectInOrder(r.run.log, {"redoselect()\n", "select1c()\n", "select1d()\n"});
}

TEST(MenuRun, KAndEnterStartTheFreeFlight)
{
    KeyScript keys;
    keys.FreeFlight(0);
    MenuRun r = RunWithKeys("menu_free", keys, keys.Frame() + 120, 1000);
    EXPECT_EQ(r.run.status, 0) << r.run.stderrText;
    ExpectInOrder(r.run.log, {"cred1()\n", "game5()\n", "endzoom()\n", "game6()\n",
                              "Initialization complete - game is now running...\n"});
    EXPECT_EQ(r.run.log.find("redoselect()"), std::string::npos) << "no mission was selected";
}

}  // namespace
