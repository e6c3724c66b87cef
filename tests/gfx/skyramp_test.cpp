// Sky and horizon ramps: day and night sky entries, the sun colour, the sunset tint, and the
// rebuild schedule (once every 8 game seconds, fast time, countdowns, the sun-angle band).
#include "gfx/skyramp.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/framestate.h"
#include "core/viewcore.h"
#include "gfx/drvvect.h"
#include "gfx/palentry.h"
#include "gfx/palette.h"
#include "gfx/scenestate.h"

namespace {

int g_lightUpdates;

class Sky : public ::testing::Test {
protected:
    void SetUp() override {
        PalRestoreBase();
        PalEffectsReset();
        g_sceneSky = SceneSkyState{};
        g_skyState = SkyStateRec{};
        g_viewCore.eyeAltitude = 0;
        g_viewCore.viewMatrix[2] = 0, g_viewCore.viewMatrix[8] = 16384;
        g_driverVect = g_driverNoopSet;
        g_driverVect.LightColorUpdate = [] { ++g_lightUpdates; };
        g_lightUpdates = 0;
        FastTimeActive = 0;
        InFlightMenuActive = WorldBehindScreens = 0;
        TimeOfDaySeconds = 12 * 3600 + 1;
        g_screenOverride = ScreenColourOverride{};
    }
    void TearDown() override { g_driverVect = DriverVect{}; }
    void Entry(int i, int r, int g, int b) {
        EXPECT_EQ(PalTable[i][0], r) << i;
        EXPECT_EQ(PalTable[i][1], g) << i;
        EXPECT_EQ(PalTable[i][2], b) << i;
    }
};

// The 6-bit value the ramp stores for its last entry of `n` from start to end (8-bit).
int RampLast(int start, int end, int n) {
    int v = (start << 8) + (n - 1) * (((end - start) << 8) / (n - 1));
    int c = (v >> 10) + ((v >> 9) & 1);
    return c > 63 ? 63 : c;
}

TEST(SkyStops, PairInterpolationRoundsToNearest) {
    int c[3];
    ColorPairLerp(SKY_STOP_HORIZON, 0, c);
    EXPECT_EQ(c[0], 28);
    EXPECT_EQ(c[2], 44);
    ColorPairLerp(SKY_STOP_HORIZON, 0xFFFF, c);
    EXPECT_EQ(c[0], 176);
    ColorPairLerp(SKY_STOP_HORIZON, 0x8000, c);
    EXPECT_EQ(c[0], 102);  // 28 + 148 / 2
    EXPECT_EQ(c[1], 104);
    ColorPairLerp(SKY_STOP_SUNSET, 0x8000, c);
    EXPECT_EQ(c[1], 227);  // 254 - 54 / 2
}

TEST_F(Sky, FullDaylightAtSeaLevelWithoutHaze) {
    g_sceneSky.daylight = g_sceneSky.daylightSquare = 0xFFFF;
    SkyColorsUpdate();
    Entry(48, 38, 46, 56);
    Entry(57, 44, 44, 44);
    Entry(250, 63, 63, 63);  // sun-low 0: the sun is (254, 254, 254) >> 2
    // The horizon band starts at entry 54's colour and ends at the untinted horizon.
    Entry(63, 44, 44, 44);
    // Band 240 from (176, 176, 176) to (176, 176, 176): no sunset tint at sun-low 0.
    Entry(240, 44, 44, 44);
    Entry(243, 44, 44, 44);
}

TEST_F(Sky, NightIsABlackZenithAndAHazedDarkHorizon) {
    SkyColorsUpdate();
    Entry(48, 0, 0, 0);
    Entry(57, RampLast(0, 28, 10), RampLast(0, 32, 10), RampLast(0, 44, 10));
    g_sceneSky.fogWord = 0xFFFFFFFF;  // the largest haze, scaled by half
    g_sceneSky.hazeScale = 0x8000;
    SkyColorsUpdate();
    EXPECT_EQ(g_skyState.hazeAmount, 0x7FFFu);
    Entry(48, 2, 2, 2);  // black half way to the night haze (16, 16, 16)
    // (28, 32, 44) half way to (16, 16, 16): (22, 24, 30).
    Entry(57, RampLast(0, 22, 10), RampLast(0, 24, 10), RampLast(0, 30, 10));
    // Altitude darkens the day sky's zenith towards black.
    g_sceneSky.fogWord = 0;
    g_sceneSky.daylight = g_sceneSky.daylightSquare = 0xFFFF;
    g_viewCore.eyeAltitude = 0x8000 << 10;
    SkyColorsUpdate();
    Entry(48, 19, 23, 28);
    g_viewCore.eyeAltitude = 0;
}

TEST_F(Sky, LowSunTintsTheHorizonAndTheSun) {
    g_sceneSky.daylight = g_sceneSky.daylightSquare = 0xFFFF;
    g_sceneSky.sunLowLevel = 127;  // looking straight at the sun (angle 0)
    g_sceneSky.sunDirX = 0, g_sceneSky.sunDirZ = 16384;
    SkyColorsUpdate();
    EXPECT_EQ(g_skyState.towardSun, 0xFFFFu);
    EXPECT_EQ(g_skyState.sunLowFactor, 64000u);
    EXPECT_EQ(g_skyState.scaledSunLow, 127u << 9);
    // The sun: the pair at 64000 - 16000 towards (254, 200, 100).
    int c[3];
    ColorPairLerp(SKY_STOP_SUNSET, 48000, c);
    Entry(250, c[0] >> 2, c[1] >> 2, c[2] >> 2);
    EXPECT_LT(PalTable[63][2], 44);  // the horizon's blue drops towards the sunset colour
    EXPECT_GT(PalTable[63][0], PalTable[63][2]);
    EXPECT_LT(PalTable[243][2], 44);
}

TEST_F(Sky, RebuildOncePerEightGameSeconds) {
    struct Step {
        uint32_t seconds;
        int rebuilds;
    } steps[] = {
        {12 * 3600 + 7, 0}, {12 * 3600 + 8, 1}, {12 * 3600 + 8, 1}, {12 * 3600 + 8, 1},
        {12 * 3600 + 9, 1}, {12 * 3600 + 15, 1}, {12 * 3600 + 16, 2},
    };
    for (const Step &s : steps) {
        TimeOfDaySeconds = s.seconds;
        SkyColorsUpdate();
        EXPECT_EQ(g_lightUpdates, s.rebuilds) << s.seconds;
    }
}

TEST_F(Sky, FastTimeCountdownsAndTheSunBand) {
    FastTimeActive = 1;
    SkyColorsUpdate();
    SkyColorsUpdate();
    EXPECT_EQ(g_lightUpdates, 2);
    FastTimeActive = 0;
    SkyRebuildRequest(2);
    SkyColorsUpdate();
    EXPECT_EQ(g_lightUpdates, 2);
    SkyColorsUpdate();
    EXPECT_EQ(g_lightUpdates, 3);
    // The rebuild writes the grey ramp, the role colours and the override defaults.
    EXPECT_EQ(PalTable[16][0], 2);  // (8, 8, 8) at night
    EXPECT_EQ(PalTable[47][0], 13); // (52, 52, 52) at night
    EXPECT_EQ(PalTable[PalRoleIndex(4)][0], 44);
    EXPECT_EQ(g_screenOverride.colour, SCREEN_OVERRIDE_DEFAULT_COLOUR);
    EXPECT_EQ(g_screenOverride.indices[0], 41);
    // A low sun: leaving the band moves it and skips the rebuild of that update.
    g_sceneSky.sunLowLevel = 90;
    g_sceneSky.sunDirX = -16384, g_sceneSky.sunDirZ = 0;  // a quarter turn from the view
    FastTimeActive = 1;
    SkyColorsUpdate();
    EXPECT_EQ(g_lightUpdates, 3);
    EXPECT_EQ(g_skyState.band, g_skyState.sunViewAngle - g_skyState.sunViewAngle % 0x1555);
    EXPECT_NE(g_skyState.band, 0u);
    SkyColorsUpdate();  // inside the band now: fast time rebuilds
    EXPECT_EQ(g_lightUpdates, 4);
    FastTimeActive = 0;
}

}  // namespace
