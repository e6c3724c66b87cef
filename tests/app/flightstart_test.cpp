// Flight start and the running flight: both roads from the selection to FlowRunning one state
// a frame with their log lines, the death test and its hand-over, and the flight's notices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/flightstart.h"
#include "app/gameflow.h"
#include "app/missionend.h"
#include "cockpit/panel.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/mobjfields.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "gfx/drvsoft.h"
#include "gfx/drvvect.h"
#include "net/netgame.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "tests/support/test_support.h"
#include "world/world.h"

// The object table the simulation will own: a zeroed block the tests hand it.
static std::vector<uint8_t> s_objectTable(OBJECT_TABLE_SLOTS * kMobjSize);

class FlightStartTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        ObjectTableBase = s_objectTable.data();
        VectProcdures_Vga();
        dir = TestTempDir("flightstart");
        DebugLogStart((dir + "/").c_str());
        SimExitCode = 0;
        SimPaused = 0;
        FlightActive = 0;
        InFlightMenuActive = 0;
        WorldBehindScreens = 0;
        ScreenHold = 0;
        NetLinkState = 0;
        NetFlowFlags = NetFlowFlagsRec{};
        MissionOutcome = 0;
        EndRequest = 0;
        EndRequestDelay = -1;
        FlowKey = FLOW_KEY_NONE;
        FadeLevel = FadeTarget = 0;
        CameraSelectors.outsideView = 0;
        CameraSelectors.viewSequence = -1;
        SimClock.realSeconds = 100;
        LaunchNoticeUntil = OffRecordNoticeUntil = RestartNoticeUntil = HostNoticeUntil = 0;
        NoFlyUntil = NetRestartNoticeUntil = NetAloneNoticeUntil = 0;
        PanelFlowVariables = PanelFlowVariablesRec{};
        ScreenStateReset();
        ScreenQueue.done = 0;
        PlayerAlive();
    }
    void TearDown() override
    {
        ObjectTableBase = nullptr;
        GameFlowState = nullptr;
        SimExitCode = 0;
        FlightKind = 0;
        FlowMode = 0;
        SimLogSetOutputs(0);
    }
    static void PlayerAlive(void)
    {
        MOBJ *p = SimObjectSlot(0);
        for (size_t i = 0; i < kMobjSize; i++) MobjSet<uint8_t>(p, i, 0);
        MobjSet<uint8_t>(p, PLAYER_ACTIVE_BYTE, PLAYER_BIT_ACTIVE);
        MobjSet<uint8_t>(p, PLAYER_FLAGS1, 0x10);
        MobjSet<int16_t>(p, PLAYER_LIVES, 1);
    }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
};

TEST_F(FlightStartTest, DirectRoadOneStateAFrame)
{
    FlightKind = 15;
    FlowMode = 1;
    FlowWaitFrames = -1;
    GameFlowState = game0;
    // GameFrame decrements the frame countdown before the state runs: game5 waits for the 3
    // that game2dd set to go below zero.
    const GameFlowStateFn road[] = {
        game0a, game2dd, game5, game5, game5, game5, endzoom, game6, game6a, gamefadeIN,
        FlowClockStart, FlowGroundStartWait, FlowRunning, FlowRunning,
    };
    for (GameFlowStateFn next : road) {
        GameFrame();
        ASSERT_EQ(GameFlowState, next);
    }
    EXPECT_EQ(FlowMenuNextState, &game0a);
    EXPECT_EQ(FlowMenuNextActive, 0);  // game2dd clears it again
    EXPECT_EQ(AfterDeathRetryCount, 1);
    EXPECT_EQ(FlightActive, 1);
    EXPECT_EQ(CameraSelectors.viewSelector, 0);
    EXPECT_EQ(FadeTarget, 0u);
    EXPECT_NE(FlightBits & FLIGHT_BIT_RUNNING, 0);
    EXPECT_EQ(SceneryStreamingOn[0], 1);

    std::string log = Log();
    const char *lines[] = {"game0()\n", "game0a()\n", "game2dd()\n", "game5()\n", "endzoom()\n",
                           "game6()\n", "game6a()\n", "gamefadeIN()\n",
                           "Initialization complete - game is now running...\n"};
    size_t at = 0;
    for (const char *line : lines) {
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + 1;
    }
}

TEST_F(FlightStartTest, BriefingRoadPagesAndStart)
{
    FlightKind = 17;  // mission 7
    FlowWaitFrames = -1;
    FlowSecondsLeft = -1;
    GameFlowState = game1;
    GameFrame();
    EXPECT_EQ(GameFlowState, &game1a);
    GameFrame();
    EXPECT_EQ(GameFlowState, &game1b);
    EXPECT_EQ(ScreenQueue.ids[0], 0x46);
    EXPECT_EQ(ScreenQueue.ids[1], 0x47);
    EXPECT_EQ(ScreenQueue.ids[2], SCREEN_PAGE_M | 7);
    // Page keys wait for the screen to be done; the page stays queued meanwhile (GameFrame
    // resets the screen engine only while ScreenHold is 0).
    FlowKey = 0x51;
    GameFrame();
    EXPECT_EQ(GameFlowState, &game1b);
    EXPECT_EQ(ScreenHold, 1);
    // The engine draws the page over the frames that follow, and it is still queued when done.
    g_driverVect.ScreenTextDraw = g_driverNoopSet.ScreenTextDraw;
    g_driverVect.ScreenTextDrawFramed = g_driverNoopSet.ScreenTextDrawFramed;
    FlowKey = FLOW_KEY_NONE;
    for (int i = 0; i < 100 && ScreenQueue.done == 0; ++i) {
        ScreenScriptRun();
        GameFrame();
    }
    ASSERT_NE(ScreenQueue.done, 0) << "the page was drawn to its end";
    FlowKey = 0x51;
    GameFrame();
    EXPECT_EQ(GameFlowState, &game1a);
    EXPECT_EQ(BriefingPage, 1);
    GameFrame();  // the page redrawn; the keys start afresh
    EXPECT_EQ(GameFlowState, &game1b);
    EXPECT_EQ(FlowKey, FLOW_KEY_NONE);
    FlowKey = FLOW_KEY_ENTER;
    GameFrame();
    EXPECT_EQ(GameFlowState, &game2dd);
    EXPECT_EQ(ScreenHold, 1);
    EXPECT_EQ(CameraSelectors.viewSelector, 1);
    EXPECT_NE(Log().find("game1b()\n"), std::string::npos);
}

TEST_F(FlightStartTest, ADeathEndsTheMission)
{
    FlightKind = 15;
    FlowMode = 1;
    GameFlowState = FlowRunning;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowRunning);  // alive

    int deaths = MissionStatsDeaths();
    MOBJ *p = SimObjectSlot(0);
    MobjSet<uint8_t>(p, PLAYER_ACTIVE_BYTE, 0);
    MobjSet<int16_t>(p, PLAYER_LIVES, 0);
    MobjSet<uint8_t>(p, PLAYER_FLAGS1, 0x02);  // bit 0x10 clear: down
    MobjSet<int32_t>(p, PLAYER_VSPEED, 1234);
    FlightActive = 1;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowAfterDeath);
    EXPECT_EQ(MissionStatsDeaths(), deaths + 1);
    EXPECT_EQ(FlightActive, 0);
    EXPECT_EQ(FlowSecondsLeft, -1);
    EXPECT_EQ(MobjGet<uint8_t>(p, PLAYER_FLAGS1), 0);
    EXPECT_EQ(MobjGet<int32_t>(p, PLAYER_VSPEED), 0);
    EXPECT_EQ(FlowSimMarks.crashReport, 1);
    EXPECT_NE(Log().find("Player has died - ending mission.\n"), std::string::npos);

    // An ejection under way is not a death; a host keeps flying with screen 0x32.
    GameFlowState = FlowRunning;
    MobjSet<uint8_t>(p, PLAYER_EJECTION, 1);
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowRunning);
    MobjSet<uint8_t>(p, PLAYER_EJECTION, 0);
    NetFlowFlags.hosting = 1;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowRunning);
    EXPECT_EQ(ScreenQueue.ids[0], 0x32);
}

TEST_F(FlightStartTest, RunningHandOvers)
{
    FlightKind = 15;
    struct Case { int8_t paused, endRequest, outcome; GameFlowStateFn next; };
    const Case cases[] = {
        {-1, 0, 0, FlowPauseWait},
        {0, 0, -18, FlowCrashLandWait},
        {0, 0, -19, FlowCrashLandWait},
        {0, 0, -4, FlowRunning},
    };
    for (const Case &c : cases) {
        GameFlowState = FlowRunning;
        SimPaused = c.paused;
        EndRequest = c.endRequest;
        MissionOutcome = c.outcome;
        GameFrame();
        EXPECT_EQ(GameFlowState, c.next) << int(c.paused) << " " << int(c.outcome);
    }
    // An end request GameFrame did not turn into the menu (the fade is not at rest) debriefs.
    MissionOutcome = 0;
    SimPaused = 0;
    FadeLevel = 5;
    EndRequest = -1;
    GameFlowState = FlowRunning;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowDebriefWait);
    EXPECT_EQ(EndRequest, 0);
    EXPECT_EQ(ScreenQueue.done, -1);
}

TEST_F(FlightStartTest, Notices)
{
    GameFlowState = FlowRunning;
    FlightKind = 2;
    MissionOutcome = -4;
    // The launch notice shows for the first 4 of its 5 seconds.
    LaunchNoticeUntil = SimClock.realSeconds + 5;
    for (int s = 0; s < 6; s++) {
        GameFrame();
        bool shown = ScreenQueue.ids[0] == 0x84;
        EXPECT_EQ(shown, s < 4) << s;
        SimClock.realSeconds++;
    }
    MobjSet<uint8_t>(SimObjectSlot(0), PLAYER_SURFACE, SURFACE_CATAPULT);
    LaunchNoticeUntil = SimClock.realSeconds + 5;
    GameFrame();
    EXPECT_EQ(ScreenQueue.ids[0], 0x83);
    LaunchNoticeUntil = 0;

    // The no-fly warning while more than 16 seconds are left.
    NoFlyUntil = SimClock.realSeconds + 20;
    GameFrame();
    EXPECT_EQ(ScreenQueue.ids[0], 0x79);
    NoFlyUntil = SimClock.realSeconds + 16;
    GameFrame();
    EXPECT_EQ(ScreenQueue.ids[0], 0);
    NoFlyUntil = 0;

    // A host's link notice by link state; an overlay page keeps screen 9 without showing.
    HostNoticeUntil = SimClock.realSeconds + 4;
    NetLinkState = 11;
    GameFrame();
    EXPECT_EQ(ScreenQueue.ids[0], 0x29);
    PanelFlowVariables.overlayPageUp = 1;
    GameFrame();
    EXPECT_EQ(ScreenQueue.ids[0], 9);
    EXPECT_EQ(ScreenQueue.show, 0);
    NetLinkState = 0;
}
