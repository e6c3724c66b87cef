// Mission selection and network game start, on a fake clock: the host's 5-second listen, the
// client's 60-second host search, its failure screen and end, the data and start waits with
// the silence rule, and select1d's roads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/clockupdate.h"
#include "app/flightmenu.h"
#include "app/gameflow.h"
#include "app/missionselect.h"
#include "cockpit/optionpages.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/drvsoft.h"
#include "mission/misnobj.h"
#include "net/netgame.h"
#include "net/netjoin.h"
#include "platform/plcore.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"

static uint32_t s_fakeMs;
static uint32_t FakeTime(void) { return s_fakeMs; }

class MissionSelectTest : public ::testing::Test {
protected:
    std::string dir;
    TestMission mission;
    void SetUp() override
    {
        VectProcdures_Vga();
        dir = TestTempDir("missionselect");
        // The mission chosen here is started: it reads the sample free flight's data.
        ASSERT_TRUE(mission.Install(dir, MkwFreeFlightMission()));
        DebugLogStart((dir + "/").c_str());
        s_fakeMs = 1000;
        PlSetTimeFunc(FakeTime);
        SimClockInit();
        SimClockUpdate();
        SimExitCode = 0;
        SimPaused = 0;
        InFlightMenuActive = 0;
        WorldBehindScreens = 0;
        ScreenHold = 0;
        NetLinkState = 0;
        NetFlowFlags = NetFlowFlagsRec{};
        g_netGameData.nodeType = 0;
        FlightKind = 15;
        FlowMode = 0;
        LookingForHost = 0;
        MissionLoaded = 0;
        EndRequest = 0;
        FlowKey = FLOW_KEY_NONE;
        FlowSecondsLeftLong = -1;
        FadeLevel = FadeTarget = 0;
        CameraSelectors.viewSequence = -1;
    }
    void TearDown() override
    {
        mission.Remove();
        GameFlowState = nullptr;
        SimExitCode = 0;
        FlightKind = 0;
        FlowMode = 0;
        NetLinkState = 0;
        NetFlowFlags = NetFlowFlagsRec{};
        g_netGameData.nodeType = 0;
        PlSetTimeFunc(nullptr);
        SimLogSetOutputs(0);
    }
    // One 100 ms frame: the clock, then the flow.
    void Frame()
    {
        s_fakeMs += 100;
        SimClockUpdate();
        GameFrame();
    }
    // Frames until the state is left (or the limit); the milliseconds that took.
    uint32_t RunWhile(GameFlowStateFn state, int limit)
    {
        uint32_t start = s_fakeMs;
        for (int i = 0; i < limit && GameFlowState == state; i++) Frame();
        return s_fakeMs - start;
    }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
};

TEST_F(MissionSelectTest, Select1cWaitsForASecondOrAKey)
{
    FlowSecondsLeftLong = 1;
    GameFlowState = redoselect;
    GameFrame();
    EXPECT_EQ(GameFlowState, &select1c);
    EXPECT_EQ(FlowMenuNextState, &select1c);
    GameFrame();
    EXPECT_EQ(GameFlowState, &select1c);
    EXPECT_NE(Log().find("select1c()\n"), std::string::npos);
    FlowKey = 0x1c;
    GameFrame();
    FlowKey = FLOW_KEY_NONE;
    EXPECT_EQ(GameFlowState, &select1d);  // no net game data: a local flight
    EXPECT_NE(Log().find("no net game data\n"), std::string::npos);
    EXPECT_EQ(MissionLoaded, 1);
    GameFrame();
    EXPECT_EQ(GameFlowState, &game0);  // no start view sequence
    EXPECT_EQ(FlowMode, 1);
    // With a start view sequence the briefing road.
    CameraSelectors.viewSequence = 4;
    GameFlowState = select1d;
    GameFrame();
    EXPECT_EQ(GameFlowState, &game1);
    // A free flight (or a failed load) opens the menu instead.
    FlightKind = 2;
    GameFlowState = select1c;
    FlowKey = 0x1c;
    GameFrame();
    FlowKey = FLOW_KEY_NONE;
    EXPECT_EQ(GameFlowState, &FlowMenuOpen);
    EXPECT_EQ(FlightKind, 0);
    EXPECT_EQ(FlowMode, 0);
}

TEST_F(MissionSelectTest, AChosenMissionStartsOnceAndAFreeFlightTakesTheFrontEndsVehicle)
{
    // Mission 3 as the preview hands it over: redoselect, select1c's start, then select1d.
    FlightKind = 13;
    FlowSecondsLeftLong = 1;
    GameFlowState = redoselect;
    RunWhile(redoselect, 5);
    RunWhile(select1c, 30);
    EXPECT_EQ(GameFlowState, &select1d);
    const std::string log = Log();
    ExpectInOrder(log, {"redoselect()", "select1c()"});
    EXPECT_EQ(log.find("MISSION INITIALIZATION ERROR"), std::string::npos) << log;
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(SimObjectSlot(0)->type, 0x203u);  // the sample's F-22
    EXPECT_EQ(MissionRecord(0)->objectRef, MissionRefOfSlot(0));

    // A free flight never checks the header's vehicle: one no player may fly starts all the same.
    mission.Remove();
    MkwMission m = MkwFreeFlightMission();
    m.header.vehicle = 0x1C0002;
    ASSERT_TRUE(mission.Install(dir, m));
    PlayerVehicleType = 0x200;
    FlowStartFreeFlight();
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(FlightKind, 2);
    EXPECT_EQ(SimObjectSlot(0)->type, 0x200u);
    EXPECT_EQ(Log().find("UNSUPPORTED PLAYER VEHICLE"), std::string::npos);
    PlayerVehicleType = 0x203;
}

TEST_F(MissionSelectTest, HostListensFiveSecondsThenStarts)
{
    NetFlowFlags.networkUp = 1;  // the game data is prepared for a host
    g_netGameData.nodeType = 1;
    GameFlowState = select1c;
    GameFrame();
    ASSERT_EQ(GameFlowState, &FlowHostListen);
    EXPECT_NE(Log().find("listening for active games\n"), std::string::npos);
    uint32_t ms = RunWhile(FlowHostListen, 200);
    EXPECT_EQ(GameFlowState, &select1d);
    EXPECT_GE(ms, 4000u);
    EXPECT_LE(ms, 5100u);
    GameFrame();
    EXPECT_EQ(GameFlowState, &game0);
    EXPECT_NE(Log().find("starting server\n"), std::string::npos);
    EXPECT_EQ(SimExitCode, 0);

    // A refused host start ends in the failure wait.
    GameFlowState = FlowHostListen;
    FlowSecondsLeftLong = 0;
    NetLinkState = 8;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowNetFailWait);
}

TEST_F(MissionSelectTest, ClientWithoutAHostTimesOutAndEnds)
{
    NetFlowFlags.networkUp = 1;  // node type 0: the prepared game data looks for a host
    GameFlowState = select1c;
    GameFrame();
    ASSERT_EQ(GameFlowState, &FlowHostSearch);
    EXPECT_EQ(LookingForHost, 1);
    EXPECT_NE(Log().find("Looking For Host\n"), std::string::npos);
    Frame();
    EXPECT_EQ(NetLinkState, 9);
    Frame();
    EXPECT_EQ(ScreenQueue.ids[0], 0x20);  // the seconds left
    EXPECT_EQ(ScreenQueue.ids[1], 0x28);
    EXPECT_EQ(std::string(ScreenQueue.numberField, 7), "   60  ");

    uint32_t ms = RunWhile(FlowHostSearch, 1000);
    ASSERT_EQ(GameFlowState, &FlowNetFailWait);
    EXPECT_GE(ms, 59000u);
    EXPECT_LE(ms, 61100u);
    EXPECT_EQ(NetLinkState, 4);
    std::string log = Log();
    EXPECT_NE(log.find("Timed out waiting for a host\n"), std::string::npos);
    EXPECT_EQ(log.find("Found a host"), std::string::npos);  // nobody answered
    Frame();
    EXPECT_EQ(ScreenQueue.ids[0], 0x1f);  // "Timed out waiting for Server"
    ms = RunWhile(FlowNetFailWait, 100);
    EXPECT_GE(ms, 4000u);
    EXPECT_LE(ms, 5100u);
    EXPECT_EQ(GameFlowState, &select1d);
    Frame();
    EXPECT_EQ(SimExitCode, -1);  // no mission and no join: the run ends
}

// The menu's join: the flow goes back to the selection, which looks for the host as a client
// under the name typed in the menu, whatever node the configuration made this run.
TEST_F(MissionSelectTest, TheMenusJoinLooksForTheHostUnderTheTypedName)
{
    const char kind = g_simConfig.netNodeKind;
    NetFlowFlags.networkUp = 1;
    g_netGameData.nodeType = 1;
    g_simConfig.netNodeKind = 'S';
    std::snprintf(g_netGameData.playerName, sizeof g_netGameData.playerName, "Config");
    std::memset(NetNameEntryField, '_', sizeof NetNameEntryField - 1);
    std::memcpy(NetNameEntryField, "Kilo", 4);
    MenuAction(0xFB);
    GameFlowState = nullptr;
    GameFrame();
    EXPECT_EQ(GameFlowState, &select1c);
    GameFrame();
    ASSERT_EQ(GameFlowState, &FlowHostSearch);
    EXPECT_EQ(LookingForHost, 1);
    EXPECT_STREQ(NetNameEntryField, "Kilo");
    EXPECT_NE(Log().find("Looking For Host\n"), std::string::npos);
    Frame();
    EXPECT_EQ(NetLinkState, 9);
    g_simConfig.netNodeKind = kind;
    std::memset(g_netGameData.playerName, 0, sizeof g_netGameData.playerName);
}

// The host's reset arrived in the frame the join request's retry falls due: the request is not
// sent again, so the hand-shake keeps its progress and takes the image blocks that follow.
TEST_F(MissionSelectTest, AJoinRetryDueWithTheHostsResetIsNotSent)
{
    LookingForHost = 1;
    FlowSecondsLeft = 60;
    GameFlowState = FlowHostSearch;
    NetJoinClient.entryProgress = 2;
    NetFlowFlags.hostResetState = 1;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowClientDataWait);
    EXPECT_EQ(NetJoinClient.entryProgress, 2);
    EXPECT_EQ(Log().find("T: join request"), std::string::npos);
}

TEST_F(MissionSelectTest, ClientJoinsWhenTheHostAnswers)
{
    LookingForHost = 1;
    FlowSecondsLeft = 60;
    GameFlowState = FlowHostSearch;
    GameFrame();
    EXPECT_EQ(Log().find("Found a host"), std::string::npos);
    NetFlowFlags.entryStatus = 1;
    GameFrame();
    GameFrame();
    std::string log = Log();
    size_t at = log.find("Found a host\n");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(log.find("Found a host\n", at + 1), std::string::npos);  // once

    NetFlowFlags.hostResetState = 1;
    GameFrame();
    EXPECT_EQ(NetFlowFlags.hostResetState, 2);
    EXPECT_EQ(GameFlowState, &FlowClientDataWait);
    EXPECT_EQ(FlightKind, 12);
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowClientStartWait);
    EXPECT_EQ(FlowSecondsLeft, 20);
    EXPECT_NE(Log().find("Waiting for all data from host\n"), std::string::npos);
    GameFrame();
    EXPECT_EQ(ScreenQueue.ids[0], 0x21);
    NetFlowFlags.joinPercent = 50;
    GameFrame();
    EXPECT_EQ(FlowSecondsLeft, 20);
    NetFlowFlags.joinPercent = 100;
    GameFrame();
    EXPECT_EQ(FlowSecondsLeft, 40);
    // The roster before the create of the client's own aircraft: still waiting, or the client
    // would join again and lose the aircraft.
    NetFlowFlags.roster = 1;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowClientStartWait);
    EXPECT_EQ(Log().find("Client ready to start\n"), std::string::npos);
    NetFlowFlags.client = 1;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowFadeWaitReselect);
    EXPECT_EQ(NetLinkState, 10);
    EXPECT_EQ(MissionLoaded, 1);
    EXPECT_EQ(FadeTarget, (uint32_t)FADE_FULL);
    EXPECT_NE(Log().find("Client ready to start\n"), std::string::npos);
    FadeLevel = FADE_FULL;
    GameFrame();
    EXPECT_EQ(GameFlowState, &redoselect);
}

TEST_F(MissionSelectTest, StartWaitSilenceAndTimeOut)
{
    struct Case { uint8_t entry; int32_t silence; int8_t link; GameFlowStateFn next; };
    const Case cases[] = {
        {0, 121, 0, redoselect},       // the host went silent: back to the selection
        {1, 500, 0, FlowClientStartWait},  // answered: silence does not count
        {0, 120, 5, FlowNetFailWait},  // game full
    };
    for (const Case &c : cases) {
        NetFlowFlags.entryStatus = c.entry;
        NetFlowFlags.hostSilenceSeconds = c.silence;
        NetLinkState = c.link;
        FlowSecondsLeft = 20;
        GameFlowState = FlowClientStartWait;
        GameFrame();
        EXPECT_EQ(GameFlowState, c.next) << c.silence;
    }
    NetLinkState = 0;
    NetFlowFlags.entryStatus = 1;
    FlowSecondsLeft = 20;
    GameFlowState = FlowClientStartWait;
    uint32_t ms = RunWhile(FlowClientStartWait, 400);
    EXPECT_EQ(GameFlowState, &FlowNetFailWait);
    EXPECT_GE(ms, 20000u);
    EXPECT_LE(ms, 21100u);
    EXPECT_NE(Log().find("Timed out waiting to be started\n"), std::string::npos);
}

// The clock raises the join silence once a second; the start wait gives up once it passes 120
// without an entry status (the other time-out is held off by the transfer's progress).
TEST_F(MissionSelectTest, HostSilenceGrowsWithTheClockUntilTheStartWaitGivesUp)
{
    NetFlowFlags.hostSilenceSeconds = 0;
    for (int i = 0; i < 30; i++) Frame();
    EXPECT_EQ(NetFlowFlags.hostSilenceSeconds, 3);
    NetFlowFlags.entryStatus = 0;
    NetFlowFlags.hostSilenceSeconds = 100;
    GameFlowState = FlowClientStartWait;
    uint32_t ms = 0;
    for (int i = 0; i < 300 && GameFlowState == FlowClientStartWait; i++) {
        FlowSecondsLeft = 20;
        Frame();
        ms += 100;
    }
    EXPECT_EQ(GameFlowState, &redoselect);
    EXPECT_GE(ms, 20000u);
    EXPECT_LE(ms, 22000u);
    EXPECT_EQ(NetFlowFlags.hostSilenceSeconds, 121);
}
