// The far scene by altitude band: the far-band byte and the depth-clear request of every
// far-view update while climbing, and the far-scene pass's render state, skipped without a
// trace when looking steeply down from below about 60,000 ft.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/workvert.h"
#include "tests/render/globe_fixture.h"
#include "tests/render/render_recorder.h"

namespace {

struct FarScene : GlobeFixture {
    rec::Recorder recorder;

    void SetUp() override
    {
        GlobeFixture::SetUp();
        DriverVect &d = g_driverVect;
        d.CullNegative = [] { rec::Slot("CullNegative"); };
        d.CullOff = [] { rec::Slot("CullOff"); };
        d.TexClamp = [] { rec::Slot("TexClamp"); };
        d.TexWrap = [] { rec::Slot("TexWrap"); };
    }
};

}  // namespace

TEST_F(FarScene, FarBandWhileClimbingAndTheDepthClearInEveryFrame)
{
    EyeAt(37.6136, -122.3572, 0);
    struct Step {
        int32_t altitude;
        int8_t band;
    } climb[] = {
        {0, -1},          {0x317FFF, -1},   {0x318000, 0},  {0x1400000, 0},
        {0x6720000, 0},   {0x6720001, 1},   {0x10000000, 1}, {0x7FFFFFFF, 1},
    };
    for (const Step &s : climb) {
        g_viewCore.eyeAltitude = s.altitude;
        g_farView.depthClearRequest = 0;
        FarViewUpdate();
        EXPECT_EQ(g_farView.farBand, s.band) << s.altitude;
        EXPECT_EQ((uint8_t)g_farView.farBand, s.band < 0 ? 0xFF : (uint8_t)s.band);
        EXPECT_EQ(g_farView.depthClearRequest, 1) << s.altitude;
    }
    // Climbing in steps of 0x8000, the byte goes 0xFF, 0, 1 and changes only at the thresholds.
    std::vector<int32_t> changes;
    int8_t band = 0x7F;
    for (int32_t altitude = 0x300000; altitude < 0x6800000; altitude += 0x8000) {
        g_viewCore.eyeAltitude = altitude;
        FarViewUpdate();
        if (g_farView.farBand != band) changes.push_back(altitude), band = g_farView.farBand;
    }
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[1], 0x318000);
    EXPECT_EQ(changes[2], 0x6728000);
}

// Looking straight down from 30,000 ft the pass leaves the driver alone; it only clears the
// earth-drawn flag.
TEST_F(FarScene, PassSkippedLookingStraightDownAtThirtyThousandFeet)
{
    EyeHeightAboveGround = FeetToUnits(30000);
    ViewSectorFlags(7200, 0);
    ASSERT_EQ(ViewSectorBytes.SkyBand, 3);
    g_farView.earthDrawn = 1;
    g_sceneDrawBytes.farScenePoly = 7;
    g_workPolyD.v[0].e[V3D_R] = 0.5;
    FarScenePass();
    EXPECT_TRUE(rec::events.empty());
    EXPECT_EQ(g_farView.earthDrawn, 0);
    EXPECT_EQ(g_sceneDrawBytes.farScenePoly, 7);
    EXPECT_EQ(g_workPolyD.v[0].e[V3D_R], 0.5);
}

// Otherwise the pass sets back culling and clamping around the earth sweep, draws no cell and
// leaves wrap and no culling behind.
TEST_F(FarScene, PassBracketsTheEarthSweep)
{
    struct Case {
        int32_t height;
        int32_t pitch;
        bool runs;
    } cases[] = {
        {11025000, 7200, false},
        {11025001, 7200, true},
        {FeetToUnits(30000), 0, true},
        {FeetToUnits(30000), 3920, true},    // pitch class 2: not steep enough
        {FeetToUnits(30000), 3921, false},
        {FeetToUnits(100000), 7200, true},
    };
    const std::vector<std::string> bracket = {"CullNegative", "TexClamp", "TexWrap", "CullOff"};
    EyeAt(37.6136, -122.3572, FeetToUnits(30000));
    FarViewUpdate();
    for (const Case &c : cases) {
        rec::events.clear();
        EyeHeightAboveGround = c.height;
        ViewSectorFlags(c.pitch, 0);
        g_farView.earthDrawn = 1;
        g_sceneDrawBytes.farScenePoly = 7;
        g_workPolyD.v[3].e[V3D_B] = 0.5;
        FarScenePass();
        EXPECT_EQ(g_farView.earthDrawn, 0);
        if (!c.runs) {
            EXPECT_TRUE(rec::events.empty()) << c.height << " " << c.pitch;
            continue;
        }
        EXPECT_EQ(rec::events, bracket) << c.height << " " << c.pitch;
        EXPECT_EQ(g_sceneDrawBytes.farScenePoly, 0);
        EXPECT_EQ(g_workPolyD.v[3].e[V3D_B], 1.0);
    }
    rec::events.clear();
    MapGridPass();
    EXPECT_TRUE(rec::events.empty());
}
