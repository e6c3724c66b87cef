// The world frame against a recording driver: its 31 steps in order with the depth and fog
// state each starts with, the menu skip, the early return on a negative exit code, the two
// places of the sun glare, the gamma request, the cockpit interior's conditions, the band
// countdowns and the per-frame bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cockpit/viewcmds.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "core/viewcore.h"
#include "gfx/drvswitch.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtext.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "render/models.h"
#include "render/earth.h"
#include "render/farscene.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "tests/render/render_recorder.h"

namespace {

class WorldFrameTest : public ::testing::Test {
protected:
    rec::Recorder recorder;
    uint8_t savedDriver = g_driverSwitch.currentDriver;

    void SetUp() override {
        SimExitCode = 0;
        InFlightMenuActive = 0;
        WorldBehindScreens = 0;
        g_farView = {1, 0, 0};
        g_earthEye.farSceneDistance = 0;
        g_viewCore.eyeAltitude = 0;
        g_driverSwitch.currentDriver = DRIVER_D3D;
        CameraSelectors.outsideView = 0;
        g_viewState = {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};
        RenderFullRedrawCount = 0;
        ScreenRefreshCount = 0;
        GammaRequest = 0;
        g_simConfig.simDevMode = 0;
        FlightBits = 0;
        MapViewFlags = {0, 0, 0};
    }
    void TearDown() override {
        g_driverSwitch.currentDriver = savedDriver;
        SimExitCode = 0;
        CameraSelectors.outsideView = 0;
        FlightBits = 0;
    }
};

// One frame in flight with a hardware driver in the cockpit view, eye on the ground.
const std::vector<std::string> kFullFrame = {
    // 1 - 4
    "hook:RendererParamsApply t0 m1 f0", "TexFrameReset", "PalEffectUpdate t0 m1 f0",
    "hook:CockpitViewPanUpdate t0 m1 f0",
    // 5 - 8
    "hook:CockpitPanelStep t0 m1 f0", "hook:FramePhaseThirdStep t0 m1 f0", "PhaseCounterStep t0 m1 f0",
    "FrameBufferLockFull t0 m1 f0", "hook:ViewWindowLetterbox t0 m1 f0", "ViewSectorFlags t0 m1 f0",
    // 9, 10: the depth clear, streaming
    "BufferClear", "UpdateSceneryStreaming t0 m1 f0", "CheckGamingArea t0 m1 f0",
    // 12: the sky with the depth test off (a depth clear was asked for) and no fog
    "DepthTestOff", "FogOff", "SkyDraw t0 m1 f0",
    // 14, 15 (near the earth, the glare handled before the far scene), 16
    "DepthTestOn", "FogOn", "DepthTestOn", "DepthTestOff", "FarScenePass t0 m1 f1", "DepthTestOn",
    "FogOn",
    // 17
    "SceneRender t1 m1 f1", "ScenePaletteObjects t1 m1 f1", "MarksDraw t1 m1 f1", "FogOff",
    "MapGridPass t1 m1 f0",
    // 19 - 21
    "hook:ViewWindowLetterbox t1 m1 f0", "CombineReset", "DepthTestOff", "EditHighlightSelected t0 m1 f0",
    "TargetMarkerDraw t0 m1 f0", "DepthTestOff", "ObjectListDraw t0 m1 f0", "GroundDetailDraw t0 m1 f0",
    // 22, 23
    "SunLightDirectionSet t0 m1 f0", "DepthTestOff", "SunFlareDepthSet t0 m1 f0", "DepthTestOn",
    "DepthMaskOff", "ObjectTrailsDrawBeams t1 m0 f0", "DepthMaskOn",
    // 25, 26
    "DepthMaskOff", "SceneCloudLayeredPass t1 m0 f0", "ParticlesUpdate t1 m0 f0", "DepthMaskOn",
    "TextScreenFrameDraw t1 m1 f0", "hook:PlayerTagsStep t1 m1 f0",
    // 27: the cockpit interior over a cleared depth buffer
    "BufferClear", "DepthTestOff", "TintOverlayScene", "DepthTestOn", "DrawHookNop t1 m1 f0",
    "PolyQueuesReset t1 m1 f0", "SceneDrawViewedObject t1 m1 f0",
    // 28 - 30
    "hook:OnScreenRadarStep t1 m1 f0", "AircraftSoundCues t1 m1 f0", "ForceFeedbackTimedRun t1 m1 f0",
    "DelayedCallsStep t1 m1 f0", "ScreenStatusPick t1 m1 f0", "DepthTestOff", "MapOverlayDraw t0 m1 f0",
};

}  // namespace

TEST_F(WorldFrameTest, RunsItsStepsInOrderWithTheirDepthAndFogState)
{
    uint32_t frame = WorldFrameCounter;
    RenderWorldFrame();
    EXPECT_EQ(rec::events, kFullFrame);
    EXPECT_EQ(WorldFrameCounter, frame + 1);
}

TEST_F(WorldFrameTest, SetsTheBytesOfItsStepsForTheDriversAndRestoresWhatItBorrows)
{
    auto savedSlot = g_driverVect.G2dPolyDraw;
    G2dTextState.font = 2;
    bool vgaDuringPanel = false;
    rec::actions["hook:CockpitPanelStep"] = [&] {
        vgaDuringPanel = g_driverVect.G2dPolyDraw == G2dPolyDraw_Vga;
        G2dTextState.font = 0;  // the panel may switch the font
    };
    int outsideAtLetterbox = 99, polyFlagsAtSky = 99, libraryAtClouds = 99, modeAtSound = 99;
    CameraSelectors.outsideView = 0;
    int letterboxCalls = 0;
    rec::actions["hook:ViewWindowLetterbox"] = [&] {
        if (++letterboxCalls == 2) outsideAtLetterbox = CameraSelectors.outsideView;
    };
    rec::actions["SkyDraw"] = [&] { polyFlagsAtSky = g_sceneDrawBytes.polyDrawFlags; };
    rec::actions["SceneCloudLayeredPass"] = [&] { libraryAtClouds = g_polyDraw.textureLibrary; };
    rec::actions["AircraftSoundCues"] = [&] { modeAtSound = g_sceneDrawBytes.draw2dMode; };
    g_sceneDrawBytes.polyDrawFlags = 0x82;
    g_sceneDrawBytes.clipOffsets[1] = 5;
    g_sceneDrawBytes.nearestEventDistance[0] = g_sceneDrawBytes.nearestEventDistance[1] = 12;
    g_viewState.messageLineOverlay = 1;
    // Hold the outside view at the second letterbox apply: the flag reads 0 during it.
    CameraSelectors.outsideView = -1;
    RenderWorldFrame();
    EXPECT_TRUE(vgaDuringPanel);
    EXPECT_EQ(g_driverVect.G2dPolyDraw, savedSlot);
    EXPECT_EQ(G2dTextState.font, 2);
    EXPECT_EQ(outsideAtLetterbox, 0);
    EXPECT_EQ(CameraSelectors.outsideView, -1);
    EXPECT_EQ(polyFlagsAtSky, 0);
    EXPECT_EQ(libraryAtClouds, 1);
    EXPECT_EQ(modeAtSound, 1);
    EXPECT_EQ(g_sceneDrawBytes.clipOffsets[1], 0);
    EXPECT_EQ(g_sceneDrawBytes.nearestEventDistance[0], 0x7FFFFFFF);
    EXPECT_EQ(g_sceneDrawBytes.nearestEventDistance[1], 0x7FFFFFFF);
    EXPECT_EQ(g_viewState.messageLineOverlay, 0);
}

TEST_F(WorldFrameTest, AnOpenMenuWithoutTheWorldBehindItGetsOnlyTheSkyAndTheMapOverlay)
{
    InFlightMenuActive = 1;
    RenderWorldFrame();
    int sky = rec::Find("SkyDraw");
    ASSERT_GE(sky, 0);
    std::vector<std::string> tail(rec::events.begin() + sky, rec::events.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"SkyDraw t0 m1 f0", "DepthTestOff", "MapOverlayDraw t0 m1 f0"}));
    for (const char *absent : {"FarScenePass", "SceneRender", "SceneCloudLayeredPass", "ParticlesUpdate",
                               "AircraftSoundCues", "ForceFeedbackTimedRun", "DelayedCallsStep", "ScreenStatusPick"})
        EXPECT_EQ(rec::Find(absent), -1) << absent;
    // With the world behind the menu the whole frame runs.
    rec::events.clear();
    WorldBehindScreens = 1;
    RenderWorldFrame();
    EXPECT_EQ(rec::events, kFullFrame);
}

TEST_F(WorldFrameTest, ANegativeExitCodeFromTheStreamingStepEndsTheFrameBeforeTheSky)
{
    rec::actions["CheckGamingArea"] = [] { SimExitCode = -1; };
    uint32_t frame = WorldFrameCounter;
    RenderWorldFrame();
    EXPECT_EQ(rec::events.back(), "CheckGamingArea t0 m1 f0");
    EXPECT_EQ(rec::Find("SkyDraw"), -1);
    EXPECT_EQ(WorldFrameCounter, frame);
}

TEST_F(WorldFrameTest, TheSunGlareComesBeforeTheFarSceneNearTheEarthAndOnlyFromSpace)
{
    struct Case { int32_t distance; int32_t eyeAltitude; const char *glareBefore; bool early; bool drawn; };
    const Case cases[] = {
        {5000000, 0x10000000, "FarScenePass", true, true},   // near: before the far scene
        {5000000, 0x0FFFFFFF, nullptr, true, false},         // near, below space: not at all
        {5000001, 0x10000000, "hook:ViewWindowLetterbox t1", false, true},  // after the scene
        {5000001, 0, "hook:ViewWindowLetterbox t1", false, true},
    };
    for (const Case &c : cases) {
        rec::events.clear();
        g_earthEye.farSceneDistance = c.distance;
        g_viewCore.eyeAltitude = c.eyeAltitude;
        RenderWorldFrame();
        int glare = rec::Find("SunGlareDraw");
        EXPECT_EQ(rec::Count("SunGlareDraw"), c.drawn ? 1 : 0) << c.distance << " " << c.eyeAltitude;
        if (!c.drawn) continue;
        int far = rec::Find("FarScenePass"), scene = rec::Find("SceneRender");
        if (c.early) {
            EXPECT_LT(glare, far);
            EXPECT_EQ(rec::events[glare - 1], "DepthTestOff");
        } else {
            EXPECT_GT(glare, scene);
            EXPECT_EQ(rec::events[glare - 1], "MapGridPass t1 m1 f0");
        }
        EXPECT_EQ(glare + 1, rec::Find(c.glareBefore));
    }
}

TEST_F(WorldFrameTest, APendingGammaRequestSetsGammaOnceBeforeTheTextureFrameReset)
{
    GammaRequest = 1;
    RenderWorldFrame();
    ASSERT_EQ(rec::Count("GammaSet"), 1);
    EXPECT_EQ(rec::events[rec::Find("GammaSet")], "GammaSet 65536");
    EXPECT_EQ(rec::Find("GammaSet") + 1, rec::Find("TexFrameReset"));
    EXPECT_EQ(GammaRequest, 0);
    rec::events.clear();
    RenderWorldFrame();
    EXPECT_EQ(rec::Count("GammaSet"), 0);
}

TEST_F(WorldFrameTest, TheCockpitInteriorNeedsAHardwareDriverAndTheCockpitView)
{
    struct Case { uint8_t driver; int8_t outside; bool drawn; };
    const Case cases[] = {{DRIVER_D3D, 0, true}, {DRIVER_GLIDE, 0, true}, {DRIVER_SOFTWARE, 0, false},
                          {DRIVER_D3D, -1, false}, {DRIVER_GLIDE, 3, false}};
    for (const Case &c : cases) {
        rec::events.clear();
        g_driverSwitch.currentDriver = c.driver;
        CameraSelectors.outsideView = c.outside;
        g_modelDraw.tableMode = 0;
        RenderWorldFrame();
        EXPECT_EQ(rec::Count("SceneDrawViewedObject"), c.drawn ? 1 : 0) << (int)c.driver << " " << (int)c.outside;
        EXPECT_EQ(rec::Count("TintOverlayScene"), c.drawn ? 1 : 0);
        EXPECT_EQ(g_modelDraw.tableMode, c.drawn ? 2 : 0);
    }
}

TEST_F(WorldFrameTest, TheFrontBufferToggleTheMapViewAndTheDepthClearRequest)
{
    g_viewState.frontBufferDebug = 1;
    g_farView.depthClearRequest = 0;
    RenderWorldFrame();
    // No depth clear and the sky with depth writes only; the black sky first.
    EXPECT_EQ(rec::Count("BufferClear"), 1);  // only the cockpit interior's
    int black = rec::Find("SkyFillBlack");
    ASSERT_GE(black, 2);
    EXPECT_EQ(rec::events[black - 2], "DepthTestOff");
    EXPECT_EQ(rec::events[black - 1], "FogOff");
    EXPECT_EQ(rec::events[rec::Find("SkyDraw") - 2], "DepthWriteOnly");
    // The far band 1 or the map view clear the depth buffer too.
    for (int variant = 0; variant < 2; variant++) {
        rec::events.clear();
        g_farView.farBand = variant == 0 ? 1 : 0;
        MapViewFlags.mapView = variant == 1 ? 1 : 0;
        RenderWorldFrame();
        EXPECT_EQ(rec::events[rec::Find("ViewSectorFlags") + 1], "BufferClear") << variant;
        // The destination marker comes right after the area outlines, and only in the map view.
        const int marker = rec::Find("DestinationMarkerDraw");
        if (variant == 1) EXPECT_EQ(marker, rec::Find("ObjectListDraw") + 1);
        else EXPECT_EQ(marker, -1);
    }
}

TEST_F(WorldFrameTest, TheBandCountdownsAndTheMessageCountdownStepOncePerFrame)
{
    RenderFullRedrawCount = 2;
    ScreenRefreshCount = 1;
    g_viewState.messageCountdown = 4;
    RenderWorldFrame();
    EXPECT_EQ(RenderFullRedrawCount, 1);
    EXPECT_EQ(ScreenRefreshCount, 0);
    EXPECT_EQ(rec::Count("PanelBandsRepaintRequest"), 1);
    EXPECT_EQ(rec::Count("PanelBandTopRepaintRequest"), 1);
    EXPECT_EQ(g_viewState.messageCountdown, 4);  // the flight is not running
    FlightBits = FLIGHT_BIT_RUNNING;
    for (int i = 0; i < 6; i++) RenderWorldFrame();
    EXPECT_EQ(g_viewState.messageCountdown, 0);
    EXPECT_EQ(RenderFullRedrawCount, 0);
    EXPECT_EQ(rec::Count("PanelBandsRepaintRequest"), 2);
    EXPECT_EQ(rec::Count("PanelBandTopRepaintRequest"), 1);
}

// The band requests themselves: both bands, or the top only, for the next two applies.
TEST(PanelBands, RepaintRequestsScheduleTwoFillsOfTheirBands)
{
    g_panelBandFills = {0, 0};
    PanelBandTopRepaintRequest();
    EXPECT_EQ(g_panelBandFills.top, 2);
    EXPECT_EQ(g_panelBandFills.bottom, 0);
    PanelBandsRepaintRequest();
    EXPECT_EQ(g_panelBandFills.top, 2);
    EXPECT_EQ(g_panelBandFills.bottom, 2);
    g_panelBandFills = {0, 0};
}
