// The frame step: its stop points, the simulation block under time acceleration, the screen
// fade and the heap check.
#include <gtest/gtest.h>

#include <vector>

#include "app/frame.h"
#include "app/gameflow.h"
#include "app/startup.h"
#include "cockpit/hud.h"
#include "cockpit/keycommand.h"
#include "cockpit/viewcmds.h"
#include "cockpit/views.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/drvsoft.h"
#include "platform/plcore.h"
#include "sim/simloop.h"
#include "tests/support/test_support.h"

static uint32_t s_fakeMs = 1000;
static uint32_t FakeTime(void) { return s_fakeMs; }

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VectProcdures_Vga();
        PlSetTimeFunc(FakeTime);
        SimInitFailed = 0;
        SimExitCode = 0;
        FlightActive = 0;
        GameFlowState = nullptr;
    }
    void TearDown() override
    {
        PlSetTimeFunc(nullptr);
        SimExitCode = 0;
        FlightActive = 0;
        GameFlowState = nullptr;
        TimeAccelerationLevel = 0;
        g_simConfig.simTestHeapMemory = 0;
    }
};

static void SetsQuit(void) { SimExitCode = -1; }
static void SetsEndRequest(void) { SimExitCode = 2; }
static int s_blockRuns;
static void CountBlock(void) { s_blockRuns++; }

TEST_F(FrameTest, StopPointsAndTheScene)
{
    DriverRunStatsRec before = DriverRunStats;
    SimInitFailed = 1;
    EXPECT_EQ(SimRunFrame(), 1);
    EXPECT_EQ(SimExitCode, -3);
    EXPECT_EQ(DriverRunStats.totSceneBegins, before.totSceneBegins);
    SimInitFailed = 0;

    // A negative code before the input step stops without a scene.
    SimExitCode = -2;
    EXPECT_EQ(SimRunFrame(), 1);
    EXPECT_EQ(DriverRunStats.totSceneBegins, before.totSceneBegins);

    // A state that ends the run still has its scene closed.
    SimExitCode = 0;
    GameFlowState = SetsQuit;
    EXPECT_EQ(SimRunFrame(), 1);
    EXPECT_EQ(SimExitCode, -1);
    EXPECT_EQ(DriverRunStats.totSceneBegins, before.totSceneBegins + 1);
    EXPECT_EQ(DriverRunStats.totSceneEnds, before.totSceneEnds + 1);
    EXPECT_EQ(DriverRunStats.totFrames, before.totFrames);

    // Positive codes never stop the loop.
    SimExitCode = 0;
    GameFlowState = SetsEndRequest;
    EXPECT_EQ(SimRunFrame(), 0);
    EXPECT_EQ(DriverRunStats.totSceneEnds, before.totSceneEnds + 2);
    EXPECT_EQ(DriverRunStats.totFrames, before.totFrames + 1);
}

// The pass in its order; the object loop is not a step of its own (it runs inside SimFrame).
TEST_F(FrameTest, OnePassRunsTheStepsOnceEachInOrder)
{
    void (*const expected[SIM_BLOCK_STEPS])(void) = {
        PlayerAdjustRequestUpdate, ViewedObjectReadoutUpdate, TimedCallbacksStep, PanelModeToggle,
        ViewOutsideToggle,         HudUpdateBoresight,        ProjectilesStep,    SimFrame,
        HudUpdateVsi,              PodAimPointUpdate,
    };
    for (int i = 0; i < SIM_BLOCK_STEPS; i++) EXPECT_EQ(SimBlockSteps[i], expected[i]) << i;

    // A recording table: each entry notes its index when it runs.
    static std::vector<int> ran;
    static void (*const recorders[SIM_BLOCK_STEPS])(void) = {
        [] { ran.push_back(0); }, [] { ran.push_back(1); }, [] { ran.push_back(2); },
        [] { ran.push_back(3); }, [] { ran.push_back(4); }, [] { ran.push_back(5); },
        [] { ran.push_back(6); }, [] { ran.push_back(7); }, [] { ran.push_back(8); },
        [] { ran.push_back(9); },
    };
    void (*saved[SIM_BLOCK_STEPS])(void);
    for (int i = 0; i < SIM_BLOCK_STEPS; i++) {
        saved[i] = SimBlockSteps[i];
        SimBlockSteps[i] = recorders[i];
    }
    ran.clear();
    TimeAccelerationLevel = 0;
    SimUpdate();
    for (int i = 0; i < SIM_BLOCK_STEPS; i++) SimBlockSteps[i] = saved[i];
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(FrameTest, TimeAccelerationRepeatsTheSimulationBlock)
{
    void (*saved)(void) = SimBlockSteps[7];
    SimBlockSteps[7] = CountBlock;
    FlightActive = 1;
    struct Case { uint8_t level; int runs; };
    const Case cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {5, 4}, {255, 4}};
    for (const Case &c : cases) {
        TimeAccelerationLevel = c.level;
        s_blockRuns = 0;
        s_fakeMs += 20;
        EXPECT_EQ(SimRunFrame(), 0);
        EXPECT_EQ(s_blockRuns, c.runs) << int(c.level);
    }
    s_blockRuns = 0;
    FlightActive = 0;  // the menus and screens run no simulation
    EXPECT_EQ(SimRunFrame(), 0);
    EXPECT_EQ(s_blockRuns, 0);
    SimBlockSteps[7] = saved;
}

TEST_F(FrameTest, FadeSteps)
{
    SimClock.clockUs = 10000000.0;
    FadeLastMicros = 0;
    FadeLevel = 0;
    FadeTarget = FADE_FULL;
    FadeLastTarget = 0xFFFFFFFFu;
    FadeStepMode = FADE_STEP_STARTUP;
    FadeStep();
    EXPECT_EQ(FadeLevel, 0u);  // the first call after a new target does not move
    SimClock.clockUs += 20000.0;
    FadeStep();
    EXPECT_EQ(FadeLevel, 0u);  // less than 30 ms
    SimClock.clockUs += 10000.0;
    FadeStep();
    EXPECT_EQ(FadeLevel, 30000u / 64 * 8);  // start-up stepping: x4, x2
    SimClock.clockUs += 64000.0;
    FadeStep();
    EXPECT_EQ(FadeLevel, 30000u / 64 * 8 + 64000u / 64 * 8);

    // Frame stepping is x4; the level never passes the target.
    FadeStepMode = FADE_STEP_FRAME;
    FadeTarget = 0;
    uint32_t level = FadeLevel;
    SimClock.clockUs += 30000.0;
    FadeStep();  // new target: no move
    EXPECT_EQ(FadeLevel, level);
    SimClock.clockUs += 30000.0;
    FadeStep();
    EXPECT_EQ(FadeLevel, level - 30000u / 64 * 4);
    SimClock.clockUs += 1000000.0;
    FadeStep();
    EXPECT_EQ(FadeLevel, 0u);
    // A clock that jumped back by more than 2^31 us counts as one 30 ms step.
    FadeTarget = 100000;
    SimClock.clockUs += 30000.0;
    FadeStep();
    SimClock.clockUs += 3000000000.0;
    FadeStep();
    EXPECT_EQ(FadeLevel, 30000u / 64 * 4);

    // The frozen mode leaves the level alone.
    FadeStepMode = FADE_STEP_FROZEN;
    level = FadeLevel;
    SimClock.clockUs += 100000.0;
    FadeFrameStep();
    EXPECT_EQ(FadeLevel, level);
    FadeStepMode = FADE_STEP_STARTUP;
}

TEST_F(FrameTest, StartupFadeOutEndsFadedOutEvenWithAStillClock)
{
    FadeTarget = 0;
    FadeLevel = 0;
    StartupFadeOut();  // the fake clock never moves
    EXPECT_EQ(FadeLevel, (uint32_t)FADE_FULL);
    EXPECT_EQ(FadeTarget, (uint32_t)FADE_FULL);
}

TEST_F(FrameTest, OverwrittenGuardWordEndsTheRunWithMinusNine)
{
    std::string dir = TestTempDir("frame_heap");
    DebugLogStart((dir + "/").c_str());
    g_simConfig.simTestHeapMemory = 1;
    EXPECT_EQ(SimRunFrame(), 0);
    unsigned char *p = static_cast<unsigned char *>(MemAlloc(256));
    ASSERT_NE(p, nullptr);
    unsigned char saved = p[256];
    p[256] = saved ^ 0x5A;
    int32_t scenes = DriverRunStats.totSceneBegins;
    EXPECT_EQ(SimRunFrame(), 1);
    EXPECT_EQ(SimExitCode, -9);
    EXPECT_EQ(DriverRunStats.totSceneBegins, scenes);
    p[256] = saved;
    MemFree(p);
    SimLogSetOutputs(0);
    EXPECT_NE(TestReadFile(dir + "/debug.txt").find("SEVERE ERROR - HEAP MEMORY CORRUPTED\n"),
              std::string::npos);
    // Without the switch the heap is not checked.
    SimExitCode = 0;
    g_simConfig.simTestHeapMemory = 0;
    EXPECT_EQ(SimRunFrame(), 0);
}

TEST_F(FrameTest, CockpitKindByVehicleType)
{
    // The player's vehicle type picks the kind; an unknown type takes the first row's.
    struct Case { uint16_t type; uint8_t kind; };
    const Case cases[] = {{0x200, 3}, {0x201, 1}, {0x202, 1}, {0x203, 2}, {0x210, 4}, {0x999, 3}};
    for (const Case &c : cases) {
        PlayerVehicleType = c.type;
        SelectCockpitKind();
        EXPECT_EQ(CockpitKind, c.kind) << std::hex << c.type;
    }
}
