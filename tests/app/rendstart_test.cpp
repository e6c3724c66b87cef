// Renderer start and display-mode switching: the start opens no driver and the first frame's
// check does, a request waits while the in-flight menu is up, a change between two modes of
// one code is carried out, the Glide mode rule and the fade gate; and whole runs that open
// Direct3D at the first frame, or end when no hardware driver opens.
#include "app/rendstart.h"

#include <gtest/gtest.h>

#include "app/gameflow.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simglobals.h"
#include "gfx/drvswitch.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_bmfont.h"

namespace {

struct Fakes {
    int opens = 0, switches = 0;
} g_fakes;

const DriverSwitchOps kFakeOps = {
    [](int) { ++g_fakes.opens; return 0; },
    [] {},
    [](int) { ++g_fakes.switches; },
    [](int) { return -1; },
    [] {},
    [](int) {},
};

class RendStartTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        dir = TestTempDir("rendstart") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        ASSERT_EQ(MkwWriteBitmapFonts(dir), 0);
        // A driver switch reloads the texture fonts as well: give the folder the sample world's.
        for (const char *font : {"ARIALC26.TFD", "HUDFONT1.TFD"})
            ASSERT_TRUE(TestWriteFile(dir + "simdata/" + font,
                                      TestReadFile(std::string(ZR4_GAME_DIR) + "/simdata/" + font)));
        g_fakes = Fakes{};
        DriverSwitchOpsSet(&kFakeOps);
        g_driverSwitch = DriverSwitchState{};
        g_displayMode = DisplayModeState{};
        InFlightMenuActive = 0;
        MissionLoaded = 0;
        FadeLevel = FadeTarget = 0;
        FlightActive = 0;
        SimExitCode = 0;
    }
    void TearDown() override
    {
        DriverSwitchOpsSet(nullptr);
        SimLogSetOutputs(0);
    }
    // As the start-up does: the mode set of the first start, then Direct3D requested.
    void Start(uint8_t mode)
    {
        g_displayMode.requested = mode;
        RendererStart();
        g_driverSwitch.changePending = 1;
        g_driverSwitch.openRequest = 1;
        g_driverSwitch.currentDriver = g_driverSwitch.requestedDriver = DRIVER_D3D;
    }
};

TEST_F(RendStartTest, StartOpensNoDriverAndTheFirstCheckDoes)
{
    Start(1);
    EXPECT_EQ(g_fakes.opens, 0);
    EXPECT_EQ(g_displayMode.current, 1);
    EXPECT_EQ(g_displayMode.switchMode, 1);
    EXPECT_EQ(g_displayMode.startCode, SCREEN_KIND_OTHER);
    EXPECT_EQ(g_displayMode.currentCode, 0);  // no mode code is applied at the first start
    EXPECT_EQ(RendererFirstStart, 1);
    RendererCheckMode();
    EXPECT_EQ(RendererFirstStart, 0);
    EXPECT_EQ(g_fakes.opens, 1);
    EXPECT_EQ(g_fakes.switches, 1);
    EXPECT_EQ(g_driverSwitch.changePending, 0);
    RendererCheckMode();
    EXPECT_EQ(g_fakes.opens, 1);
}

TEST_F(RendStartTest, RequestWaitsWhileTheMenuIsUp)
{
    Start(1);
    RendererCheckMode();
    g_displayMode.requested = 3;
    g_driverSwitch.changePending = 1;  // a pending switch does not run either
    InFlightMenuActive = 1;
    for (int i = 0; i < 3; ++i) RendererCheckMode();
    EXPECT_EQ(g_displayMode.current, 1);
    EXPECT_EQ(g_driverSwitch.changePending, 1);
    InFlightMenuActive = 0;
    RendererCheckMode();
    EXPECT_EQ(g_displayMode.current, 3);
}

TEST_F(RendStartTest, ChangeBetweenModesOfOneCodeIsCarriedOut)
{
    Start(1);
    RendererCheckMode();
    g_displayMode.currentCode = SCREEN_KIND_OTHER;  // as after an earlier mode set
    g_displayMode.requested = 3;
    RendererCheckMode();
    EXPECT_EQ(g_displayMode.current, 3);
    EXPECT_EQ(g_displayMode.switchMode, 3);
    EXPECT_EQ(g_displayMode.currentCode, SCREEN_KIND_OTHER);
    EXPECT_EQ(ModeSwitchFadeIn, 1);
    EXPECT_EQ(SimExitCode, 0);  // the fonts were read again
    // The request no longer differs: the next checks only run the switch.
    RendererCheckMode();
    EXPECT_EQ(g_displayMode.current, 3);
    // Mode 1 to 0 changes the code too.
    g_displayMode.requested = 0;
    RendererCheckMode();
    EXPECT_EQ(g_displayMode.current, 0);
    EXPECT_EQ(g_displayMode.currentCode, SCREEN_KIND_640);
}

TEST_F(RendStartTest, GlideTakesOnlyTheTwoSmallModes)
{
    Start(1);
    RendererCheckMode();
    g_driverSwitch.requestedDriver = DRIVER_GLIDE;
    g_displayMode.requested = 3;
    RendererCheckMode();
    EXPECT_EQ(g_driverSwitch.DriverReopen, 1);
    EXPECT_EQ(g_displayMode.requested, 0);
    EXPECT_EQ(g_displayMode.current, 0);
}

TEST_F(RendStartTest, ModeSetInAMissionWaitsForTheFade)
{
    Start(1);
    RendererCheckMode();
    g_displayMode.currentCode = SCREEN_KIND_OTHER;
    MissionLoaded = 1;
    g_displayMode.requested = 2;
    RendererCheckMode();
    EXPECT_EQ(FadeTarget, (uint32_t)FADE_FULL);
    EXPECT_EQ(g_displayMode.current, 1);
    FadeLevel = FADE_FULL;
    RendererCheckMode();
    EXPECT_EQ(g_displayMode.current, 2);
    EXPECT_EQ(FlightActive, 1);
}

TEST(RendStartRun, DirectThreeDOpensAtTheFirstFrameAndDrawsTheFrames)
{
    SimRun run = TestRunSim("rendstart_run", kTestIniDebugOn, {{"ZR4_FRAMES", "4"}, {"ZR4_FRAME_MS", "10"}});
    EXPECT_EQ(run.status, 0);
    ExpectInOrder(run.log, {"Creating Loader Thread - successful\n", "D3DXInitialize\n",
                            "SetMode_D3D() - start \n", "D3DXCreateContextEx(deviceId= -1",
                            "SetMode_D3D() - complete \n", "SwitchToD3D\n", "VectProcdures_D3D\n",
                            "DriverClose\n", "D3DXUninitialize()\n", "totFrames = 4\n"});
    size_t locks = run.log.find("testLfbLocks = "), unlocks = run.log.find("testUnLfbLocks = ");
    ASSERT_NE(locks, std::string::npos);
    ASSERT_NE(unlocks, std::string::npos);
    EXPECT_GT(std::atoi(run.log.c_str() + locks + 15), 0);
    EXPECT_EQ(std::atoi(run.log.c_str() + locks + 15), std::atoi(run.log.c_str() + unlocks + 17));
}

TEST(RendStartRun, NoHardwareDriverEndsTheRun)
{
    SimRun run = TestRunSim("rendstart_nod3d", kTestIniDebugOn,
                            {{"ZR4_FRAMES", "4"}, {"ZR4_FRAME_MS", "10"}, {"ZR4_NO_D3D", "1"}, {"ZR4_NO_GLIDE", "1"}});
    EXPECT_NE(run.log.find("D3DXInitialize\n"), std::string::npos);
    EXPECT_EQ(run.log.find("SetMode_D3D() - start"), std::string::npos);
    EXPECT_NE(run.log.find("ERROR: Neither Direct3D nor Glide could be opened\n"), std::string::npos);
    EXPECT_NE(run.log.find("Exit code: -3\n"), std::string::npos);
}

}  // namespace
