// Palettes and tints: the sample world's palette files read back, short and missing files
// refused without touching the palette, the base palette and roles, the g-load tints at
// their thresholds, the cloud layer, the fade at half and the menu's rebuild request.
#include "gfx/palette.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/renderopts.h"
#include "gfx/scenestate.h"
#include "gfx/skyramp.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_palette.h"

namespace {

TEST(PaletteFiles, SampleWorldPalettesLoadAndBadFilesLeaveThePaletteAsItWas) {
    std::string dir = TestTempDir("palfiles") + "/";
    DebugLogStart(dir.c_str());
    ASSERT_EQ(MkwWritePalettes(dir), 0);
    AppPathSet(dir.c_str());
    PalettesLoad();
    EXPECT_EQ(std::memcmp(TerrainPalette.rgb, MkwTerrainPalette().data(), 768), 0);
    EXPECT_EQ(std::memcmp(MapPalette.rgb, MkwMapPalette().data(), 768), 0);
    EXPECT_EQ(std::memcmp(ObjectPalette.rgb, MkwObjectPalette().data(), 768), 0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(TerrainPalette.bgrx[i * 4 + 0], TerrainPalette.rgb[i * 3 + 2]);
        ASSERT_EQ(TerrainPalette.bgrx[i * 4 + 2], TerrainPalette.rgb[i * 3 + 0]);
    }
    // The three palettes differ: terrain, map and objects each have their own colours.
    EXPECT_NE(std::memcmp(TerrainPalette.rgb, MapPalette.rgb, 768), 0);
    EXPECT_NE(std::memcmp(TerrainPalette.rgb, ObjectPalette.rgb, 768), 0);

    // Shorter than 768 bytes, no marker, missing: refused, the palettes keep their colours.
    ASSERT_TRUE(TestWriteFile(dir + "simdata/TERPAL.PCX", std::string(500, '\x0C')));
    std::string noMarker(2000, '\x01');
    ASSERT_TRUE(TestWriteFile(dir + "simdata/MAPPAL.PCX", noMarker));
    ASSERT_EQ(std::remove((dir + "simdata/OBJPAL.PCX").c_str()), 0);
    PalettesLoad();
    AppPathSet("");
    EXPECT_EQ(std::memcmp(TerrainPalette.rgb, MkwTerrainPalette().data(), 768), 0);
    EXPECT_EQ(std::memcmp(MapPalette.rgb, MkwMapPalette().data(), 768), 0);
    EXPECT_EQ(std::memcmp(ObjectPalette.rgb, MkwObjectPalette().data(), 768), 0);
    std::string log = TestReadFile(dir + "debug.txt");
    for (const char *name : {"TERPAL.PCX", "MAPPAL.PCX", "OBJPAL.PCX"})
        EXPECT_NE(log.find("ERROR: Can't read " + dir + "simdata\\" + name + " for palette\n"), std::string::npos) << log;
    SimLogSetOutputs(0);
}

TEST(PaletteRecords, CreateSetDestroyAndTheTerrainPair) {
    int32_t creates = numPalCreates, destroys = numPalDestroys;
    uint8_t rgb[768];
    for (int i = 0; i < 768; ++i) rgb[i] = (uint8_t)i;
    PalRec *p = PalCreate_D3D(rgb);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->count, 256);
    EXPECT_EQ(std::memcmp(p->rgb, rgb, 768), 0);
    uint8_t other[768] = {9};
    EXPECT_EQ(PalSetAll_D3D(p, other), 0);
    EXPECT_EQ(p->rgb[0], 9);
    EXPECT_EQ(PalSetAll_D3D(nullptr, other), 1);
    EXPECT_EQ(PalDestroy_D3D(p), 0);
    EXPECT_EQ(PalDestroy_D3D(nullptr), 1);
    EXPECT_EQ(TerrainPalettesCreate(), 0);
    EXPECT_NE(TerrainPalRec, nullptr);
    EXPECT_EQ(std::memcmp(MapPalRec->rgb, MapPalette.rgb, 768), 0);
    EXPECT_EQ(TerrainPalettesDestroy(), 0);
    EXPECT_EQ(numPalCreates, creates + 3);
    EXPECT_EQ(numPalDestroys, destroys + 3);
    uint8_t entries[8];
    PalRgbToEntries(rgb, entries, 2);
    const uint8_t expect[8] = {0, 1, 2, 0, 3, 4, 5, 0};
    EXPECT_EQ(std::memcmp(entries, expect, 8), 0);
}

TEST(PaletteBase, RestoreRolesAndRoleColours) {
    std::memset(PalTable, 0x11, sizeof PalTable);
    PalRestoreBase();
    EXPECT_EQ(PalTable[0][0], 0);
    EXPECT_EQ(PalTable[247][0], 46);
    EXPECT_EQ(PalTable[247][1], 40);
    EXPECT_EQ(PalTable[247][2], 36);
    PalEffectsReset();
    for (int r = 1; r <= 7; ++r) EXPECT_EQ(PalRoleIndex(r), r);
    EXPECT_EQ(PalRoles[PAL_ROLE_SUN], 250);
    PalRoles[1] = 0;  // role 2 at index 0 is skipped
    PalRoleColorsSet();
    EXPECT_EQ(PalTable[1][1], 16);
    EXPECT_EQ(PalTable[4][0], 44);
    EXPECT_EQ(PalTable[5][0], 0);  // role 5 gets no colour
    EXPECT_EQ(PalTable[7][1], 29);
    EXPECT_EQ(PalTable[0][1], 0);
    PalEffectsReset();
}

// A running flight with no clouds, glare or fade: only what a case sets contributes.
class Tints : public ::testing::Test {
protected:
    void SetUp() override {
        PalRestoreBase();
        PalEffectsReset();
        PalRoleColorsSet();
        g_palEffects = PalEffectsState{};
        g_sceneSky = SceneSkyState{};
        g_skyState = SkyStateRec{};
        g_screenEffects = {1, 1, 0};
        g_renderOptions.clouds = 0;
        g_driverVect = g_driverNoopSet;
        g_driverSwitch = DriverSwitchState{};
        g_driverSwitch.currentDriver = DRIVER_D3D;
        FadeLevel = FadeTarget = 0;
        FlightActive = 1;
        InFlightMenuActive = WorldBehindScreens = 0;
        SimPaused = 0;
        ViewOutside = 0;
        HudPlayerGLoad = -10;
        TimeOfDaySeconds = 1;
    }
    void TearDown() override {
        FlightActive = 0;
        g_driverVect = DriverVect{};
        HudPlayerGLoad = -10;
        PalEffectsReset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) PalEffectUpdate();
    }
};

TEST_F(Tints, GLoadThresholds) {
    struct Case {
        int32_t gload;
        uint8_t redOut, blackOut;
        int32_t target;
    } cases[] = {
        {80, 0, 1, 0},               // red-out off: no tint
        {80, 1, 1, 20 * 0x600},      // (80 - 60) x 0x600 = 0x7800
        {60, 1, 1, 0},
        {61, 1, 1, 0x600},
        {150, 1, 1, 40 * 0x600},     // limited to 100
        {-54, 1, 1, 0},              // 5.4 g
        {-55, 1, 1, -0x600},
        {-100, 1, 0, 0},             // black-out off
        {-80, 1, 1, -26 * 0x600},
    };
    for (const Case &c : cases) {
        g_palEffects = PalEffectsState{};
        g_screenEffects.redOut = c.redOut;
        g_screenEffects.blackOut = c.blackOut;
        HudPlayerGLoad = c.gload;
        Frames(4000);
        EXPECT_EQ(g_palEffects.gLoadSmooth, c.target) << c.gload;
        uint32_t w = (uint32_t)(c.target < 0 ? -c.target : c.target);
        EXPECT_EQ(OverlayTint.alpha, w > 0xFFFF ? 0xFFFFu : w) << c.gload;
        EXPECT_EQ(SceneTint.alpha, 0u) << c.gload;
        if (c.target > 0) {
            EXPECT_EQ(OverlayTint.red, 44 * 256) << c.gload;  // role 4's red
            EXPECT_EQ(OverlayTint.green, 0);
        } else if (c.target < 0) {
            EXPECT_EQ(OverlayTint.red, 0) << c.gload;  // entry 0: black
        }
    }
}

TEST_F(Tints, BlackOutAtTenGIsFullyBlackAndHoldsWhilePaused) {
    HudPlayerGLoad = -100;
    Frames(4000);
    EXPECT_EQ(g_palEffects.gLoadSmooth, -46 * 0x600);
    EXPECT_EQ(OverlayTint.alpha, 0xFFFFu);
    EXPECT_EQ(OverlayTint.red + OverlayTint.green + OverlayTint.blue, 0);
    // Paused, the smoothing word stays; outside the cockpit the g-load adds nothing.
    SimPaused = 1;
    HudPlayerGLoad = -10;
    Frames(10);
    EXPECT_EQ(g_palEffects.gLoadSmooth, -46 * 0x600);
    SimPaused = 0;
    ViewOutside = 1;
    Frames(1);
    EXPECT_EQ(OverlayTint.alpha, 0u);
}

TEST_F(Tints, FadeAtHalfIsHalfAlphaAndBlack) {
    FadeLevel = FadeTarget = 0x8000;
    FlightActive = 0;
    Frames(1);  // fade level equal to its target and no flight: nothing computed
    EXPECT_EQ(SceneTint.alpha, 0u);
    FadeTarget = 0;
    Frames(1);
    EXPECT_EQ(SceneTint.alpha, 0x8000u);
    EXPECT_EQ(SceneTint.red + SceneTint.green + SceneTint.blue, 0);
    EXPECT_EQ(OverlayTint.alpha, 0x8000u);
    FadeLevel = 0;
}

// The region window's refresh after a jump of the eye computes the tints that a settled fade
// outside a flight skips, once.
TEST_F(Tints, ARefreshComputesWhatASettledFadeSkips) {
    FadeLevel = FadeTarget = 0x8000;
    FlightActive = 0;
    Frames(1);
    EXPECT_EQ(SceneTint.alpha, 0u);
    paletteEffectRefresh = 1;
    Frames(1);
    EXPECT_EQ(SceneTint.alpha, 0x8000u);
    EXPECT_EQ(paletteEffectRefresh, 0);
    SceneTint.alpha = 0;
    Frames(1);
    EXPECT_EQ(SceneTint.alpha, 0u) << "skipped again";
    FadeLevel = FadeTarget = 0;
}

TEST_F(Tints, CloudDeckWithinReachTintsTheScene) {
    g_renderOptions.clouds = 1;
    g_viewCore.eyeAltitude = 0x100000;
    g_sceneSky.cloudColour[0] = 1.0f, g_sceneSky.cloudColour[1] = 0.5f, g_sceneSky.cloudColour[2] = 0.25f;
    g_sceneSky.cloudDeckAltitude = 0x100000 + 0x0F00;
    Frames(1);
    EXPECT_EQ(SceneTint.alpha, 0xF100u);
    EXPECT_EQ(PalTable[223][1], 32);
    EXPECT_EQ(PalTable[223][0], 63);  // 64 does not fit six bits
    EXPECT_EQ(SceneTint.green, 32 * 256);  // the weight-averaged channel
    EXPECT_EQ(OverlayTint.alpha, 0u);           // in the cockpit with a hardware driver
    g_sceneSky.cloudDeckAltitude = 0x100000 - 0xF001;
    Frames(1);
    EXPECT_EQ(SceneTint.alpha, 0u);
    // The puff field adds the nearest puff's distance beyond 0xC000.
    g_sceneSky.puffFieldNearer = 1;
    g_sceneSky.nearestPuffAltitude = 0x100000;
    g_sceneSky.nearestPuffDistance = 0xC000 + 0x2000;
    ViewOutside = 1;
    Frames(1);
    EXPECT_EQ(SceneTint.alpha, 0xE000u);
    EXPECT_EQ(OverlayTint.alpha, 0xE000u);  // outside the cockpit the overlay gets it too
    g_sceneSky.nearestPuffDistance = 0x7FFFFFFF;
    Frames(1);
    EXPECT_EQ(SceneTint.alpha, 0u);
    g_viewCore.eyeAltitude = 0;
}

TEST_F(Tints, OpeningTheMenuRequestsASkyRebuild) {
    int lights = 0;
    static int *counter;
    counter = &lights;
    g_driverVect.LightColorUpdate = [] { ++*counter; };
    Frames(1);
    EXPECT_EQ(lights, 0);  // second 1 of an 8-second slot: no rebuild
    InFlightMenuActive = 1;
    WorldBehindScreens = 1;
    Frames(1);
    EXPECT_EQ(lights, 1);
    Frames(1);
    EXPECT_EQ(lights, 1);
    InFlightMenuActive = 0;
    Frames(1);
    EXPECT_EQ(lights, 2);
}

}  // namespace
