// End of a mission: the outcome screens and the choice, the landing retry after a death, the
// bail-out's exit modes in "ZR4.RES", the pause and its resume, the message line and the
// store names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/clockupdate.h"
#include "app/flightstart.h"
#include "app/gameflow.h"
#include "app/missionend.h"
#include "cockpit/screens.h"
#include "core/apppath.h"
#include "core/framestate.h"
#include "core/mobjfields.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "gfx/drvsoft.h"
#include "net/netgame.h"
#include "platform/plcore.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "tests/support/test_support.h"
#include "world/world.h"

// Walks the flow state machine through the ways a flight can end or be interrupted. A test puts
// its inputs into the simulation's globals, points GameFlowState at a state function, and calls
// GameFrame once per step. It then checks which state the pointer names, which screen is queued
// and what SimExitCode says. Outcome and FramesUntil cover the stretches the mission tests share.
// The message line and store name tests at the end use no fixture, so they set up the globals they
// need themselves.
static uint32_t s_fakeMs;
// Time stands still until a test raises s_fakeMs, so clock results are exact. The pause test
// installs it and TearDown takes it out again.
static uint32_t FakeTime(void) { return s_fakeMs; }

// The object table the simulation will own: a zeroed block the tests hand it.
static std::vector<uint8_t> s_objectTable(OBJECT_TABLE_SLOTS * kMobjSize);

class MissionEndTest : public ::testing::Test {
protected:
    // The object table comes first because the last lines write the player's fields into slot 0 of
    // it. These globals outlive a test, so whatever a case depends on has to be set again here.
    void SetUp() override
    {
        ObjectTableBase = s_objectTable.data();
        VectProcdures_Vga();
        SimExitCode = 0;
        SimPaused = 0;
        FlightActive = 1;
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
        FlowMenuStarted = 0;
        // The values go in by position: -1 and 9999 belong to the fifth and sixth members, and a
        // member added ahead of them would shift both without an error.
        FlowSimMarks = FlowSimMarksRec{0, 0, 0, 0, -1, 9999, 0, 0, 0};
        ScreenStateReset();
        ScreenQueue.done = 0;
        MOBJ *p = SimObjectSlot(0);
        // The table is one static block shared by the tests, so the player's slot is wiped byte by
        // byte before its fields are set.
        for (size_t i = 0; i < kMobjSize; i++) MobjSet<uint8_t>(p, i, 0);
        MobjSet<uint8_t>(p, PLAYER_ACTIVE_BYTE, PLAYER_BIT_ACTIVE);
        MobjSet<uint8_t>(p, PLAYER_FLAGS1, 0x10);
        MobjSet<int16_t>(p, PLAYER_LIVES, 1);
    }
    void TearDown() override
    {
        // The store name test expects to start without an object table, so the pointer must not
        // survive a fixture test.
        ObjectTableBase = nullptr;
        GameFlowState = nullptr;
        SimExitCode = 0;
        SimPaused = 0;
        FlightKind = 0;
        FlowMode = 0;
        g_runResultBlock.exitMode = 0;
        PlSetTimeFunc(nullptr);
    }
    // The world step reaches an outcome: GameFrame hands it to FlowOutcomeWait.
    void Outcome(int8_t outcome)
    {
        GameFlowState = FlowRunning;
        MissionOutcome = outcome;
        // Request 3 leads from FlowRunning to FlowOutcomeWait; the bail-out test uses 2 to reach
        // FlowBailoutWait.
        EndRequest = 3;
        EndRequestDelay = -1;
        OutcomeScreenDelay = 5;
        GameFrame();
        // A failed ASSERT leaves only this helper, and the calling test carries on with its next
        // line.
        ASSERT_EQ(GameFlowState, &FlowOutcomeWait);
        FlowSecondsRunning = -1;  // the outcome screen's delay has passed
    }
    // The state is compared before each frame, so no frame runs if it is already current. When the
    // limit runs out the ASSERT reports the state that was reached instead.
    void FramesUntil(GameFlowStateFn state, int limit = 10)
    {
        for (int i = 0; i < limit && GameFlowState != state; i++) GameFrame();
        ASSERT_EQ(GameFlowState, state);
    }
};

TEST_F(MissionEndTest, AnOutcomeIsDroppedDuringTakeOff)
{
    FlightKind = 15;
    Outcome(-1);
    // Overrides the -1 set by Outcome, so the delay is still running when the next frame looks at
    // it.
    FlowSecondsRunning = 5;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowOutcomeWait);  // the delay runs
    // Adds bit 0x02 to the 0x10 from SetUp. With it the waiting outcome is cleared to 0 and the
    // flow returns to the ground start without a pause.
    MobjSet<uint8_t>(SimObjectSlot(0), PLAYER_FLAGS1, 0x12);  // flying again
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowGroundStartWait);
    EXPECT_EQ(MissionOutcome, 0);
    EXPECT_EQ(SimPaused, 0);
}

TEST_F(MissionEndTest, ObjectiveAchievedChoice)
{
    FlightKind = 15;
    FlowMode = 1;
    std::memset(MissionStatsRecord, 0, sizeof MissionStatsRecord);
    MissionStatsRecord[MSTATS_COUNTER12] = 9;
    // The rating is stored under the full flight kind, 15, while the last mission is recorded as
    // 5.
    MissionStatsRecord[MSTATS_PER_MISSION + 15] = 0x55;
    Outcome(-1);
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowOutcomeScreen);
    EXPECT_EQ(SimPaused, -1);
    FramesUntil(FlowOutcomeKeyWait);
    EXPECT_EQ(ScreenQueue.ids[0], 0x53);
    EXPECT_EQ(OutcomeChoicePending, 1);
    EXPECT_EQ(FlightActive, 0);
    EXPECT_EQ(MissionStatsRecord[MSTATS_COUNTER12], 0);
    EXPECT_EQ(MissionStatsRecord[MSTATS_LAST_MISSION], 5);
    EXPECT_EQ(MissionStatsRecord[MSTATS_LAST_RATING], 0x55);
    EXPECT_EQ(MissionStatsRecord[MSTATS_COMPLETED], 1);

    FlowSecondsLeft = 2;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowOutcomeChoice);
    FlowKey = 0x20;  // neither 1, 2 nor Esc: the screen stays
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowOutcomeChoice);
    FlowKey = 3;  // "2": auto-land and fly on
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowGroundStartWait);
    EXPECT_EQ(FlowSimMarks.autoLandRequest, 1);
    // The outcome turns from -1 to 1 rather than 0; the landing retry test starts from this value.
    EXPECT_EQ(MissionOutcome, 1);
    EXPECT_EQ(SimPaused, 0);
    EXPECT_EQ(FlightActive, 1);
}

TEST_F(MissionEndTest, LandedOutcomes)
{
    struct Case { uint16_t kind; int8_t outcome; uint16_t screen; int8_t exitCode; };
    // Outcome -3 is the odd one: it queues no screen and sets the exit code to -1, yet still
    // passes through FlowOutcomeKeyWait.
    const Case cases[] = {
        {2, -4, 0x3a, 0},   // free flight
        {15, -4, 6, 0},     // mission complete
        {15, -3, 0, -1},    // landed after the objective was lost
        {15, -2, 0x52, 0},
    };
    for (const Case &c : cases) {
        SimExitCode = 0;
        FlightKind = c.kind;
        Outcome(c.outcome);
        FramesUntil(FlowOutcomeKeyWait);
        EXPECT_EQ(ScreenQueue.ids[0], c.screen) << c.kind << " " << int(c.outcome);
        EXPECT_EQ(SimExitCode, c.exitCode);
        // Outcome -2 keeps its value while -3 and -4 become -16, the value fed to
        // FlowOutcomeChoice below.
        EXPECT_EQ(MissionOutcome, c.outcome == -2 ? -2 : -16);
    }
    // -16 in a free flight starts it again; otherwise the debrief.
    FlightKind = 2;
    MissionOutcome = -16;
    FlowStartMode = 2;
    FlowKey = FLOW_KEY_ESC;
    GameFlowState = FlowOutcomeChoice;
    GameFrame();
    EXPECT_EQ(GameFlowState, &game6);
    EXPECT_EQ(MissionOutcome, 0);
    EXPECT_EQ(FadeLevel, (uint32_t)FADE_FULL);
    FlightKind = 15;
    // The free flight restart cleared the outcome to 0, so it is set again for the mission case.
    MissionOutcome = -16;
    GameFlowState = FlowOutcomeChoice;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowDebriefWait);
}

TEST_F(MissionEndTest, OneLandingRetryAfterADeath)
{
    FlightKind = 15;
    MissionOutcome = 1;
    // One retry is available, and a home distance of 30 is the largest tried here that still gets
    // it.
    AfterDeathRetryCount = 1;
    FlowSimMarks.startPlaceIndex = -1;
    FlowSimMarks.homeBaseDistance = 30;
    GameFlowState = FlowAfterDeath;
    FlowSecondsLeft = -1;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowAfterDeath);  // waits for the next second
    FlowSecondsLeft = -2;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowBriefWaitA);
    EXPECT_EQ(ScreenQueue.ids[0], 0x57);
    EXPECT_EQ(RestartAfterDeathMarker, 1);
    EXPECT_EQ(SimExitCode, 0);
    // The retry leads through the zoom at once.
    FlowSecondsLeft = 2;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowBriefWaitB);
    FlowKey = 0x39;
    CameraSelectors.outsideView = 1;
    GameFrame();
    GameFrame();
    EXPECT_EQ(GameFlowState, &game6);
    EXPECT_EQ(RestartAfterDeathMarker, 0);
    FlowKey = FLOW_KEY_NONE;
    CameraSelectors.outsideView = 0;

    // A second such death ends the run; so does one far from home.
    GameFlowState = FlowAfterDeath;
    // The distance is still 30 and the count is not refilled, so it is the used-up retry that ends
    // the run.
    FlowSecondsLeft = -2;
    GameFrame();
    EXPECT_EQ(SimExitCode, -1);
    SimExitCode = 0;
    // With the retry restored, the distance decides: 31 ends the run where 30 did not.
    AfterDeathRetryCount = 1;
    FlowSimMarks.homeBaseDistance = 31;
    GameFlowState = FlowAfterDeath;
    GameFrame();
    EXPECT_EQ(SimExitCode, -1);
}

TEST_F(MissionEndTest, FreeFlightRespawnAfterADeath)
{
    FlightKind = 2;
    FlowStartMode = 1;
    GameFlowState = FlowAfterDeath;
    FlowSecondsLeft = -2;
    FlowSimMarks.crashReport = 1;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowRespawnWait);
    EXPECT_EQ(FlowSimMarks.crashReport, 0);
    FramesUntil(game6);
    EXPECT_EQ(FlightActive, 1);
    EXPECT_EQ(SimExitCode, 0);
}

TEST_F(MissionEndTest, BailoutExitModesReachTheResultFile)
{
    std::string dir = TestTempDir("missionend_res");
    AppPathSet((dir + "/").c_str());
    // The results file goes into the data folder.
    std::filesystem::create_directories(dir + "/simdata");
    struct Case { int32_t value; uint8_t result; uint16_t screen; int32_t mode; };
    // The value picks the screen and the base mode: up to 0x3bfff gives 0x4d and 8, from 0x3c000
    // on 0x4e and 10. A result of 0 adds one, so 0x50000 with 0 ends in mode 11.
    const Case cases[] = {
        {0x3bfff, 1, 0x4d, 8}, {0x3bfff, 0, 0x4d, 9}, {0x3c000, 1, 0x4e, 10}, {0x50000, 0, 0x4e, 11},
    };
    for (const Case &c : cases) {
        SimExitCode = 0;
        FlightKind = 15;
        GameFlowState = FlowRunning;
        EndRequest = 2;
        FlowSimMarks.bailoutValue = c.value;
        FlowSimMarks.bailoutResult = c.result;
        GameFrame();
        ASSERT_EQ(GameFlowState, &FlowBailoutWait);
        FramesUntil(FlowBailoutScreen);
        // Reaching the state only sets the pointer; its own first frame queues the screen.
        GameFrame();
        EXPECT_EQ(ScreenQueue.ids[0], c.screen);
        EXPECT_EQ(SimExitCode, 0);  // the screen stays for 10 s
        FlowKey = FLOW_KEY_ENTER;
        GameFrame();
        // A leftover Enter would close the next case's screen before its exit code is checked.
        FlowKey = FLOW_KEY_NONE;
        EXPECT_EQ(SimExitCode, -1);
        EXPECT_EQ(g_runResultBlock.exitMode, c.mode);
        SaveResFile();
        std::string res = TestReadFile(dir + "/simdata/ZR4.RES");
        ASSERT_EQ(res.size(), sizeof(RunResultBlock));
        int32_t mode;
        // The exit mode is read from the first four bytes of the file.
        std::memcpy(&mode, res.data(), 4);
        EXPECT_EQ(mode, c.mode);
    }
    // A flight started from the menu goes back to the selection instead.
    FlowMenuStarted = 1;
    SimExitCode = 0;
    FlowSecondsLeftLong = -1;
    GameFlowState = FlowBailoutScreen;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowEndFlight);
    EXPECT_EQ(SimExitCode, 0);
    FramesUntil(redoselect);
}

TEST_F(MissionEndTest, PauseFreezesTheClockAndResumes)
{
    s_fakeMs = 1000;
    PlSetTimeFunc(FakeTime);
    SimClockInit();
    SimClockUpdate();
    FlightKind = 15;
    GameFlowState = FlowRunning;
    SimPaused = -1;  // the pause key
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowPauseWait);
    FramesUntil(FlowPauseResume);
    EXPECT_EQ(FlightActive, 0);
    double frozen = SimClock.simTimeUs;
    // Twenty steps of 50 ms let a full second pass, and the simulation time must not move at all.
    for (int i = 0; i < 20; i++) {
        s_fakeMs += 50;
        SimClockUpdate();
        GameFrame();
    }
    EXPECT_EQ(SimClock.simTimeUs, frozen);
    EXPECT_EQ(GameFlowState, &FlowPauseResume);

    SimPaused = 1;  // resumed
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowClockStart);
    EXPECT_EQ(SimPaused, 0);
    EXPECT_EQ(FlowMode, 1);
    EXPECT_EQ(FlightActive, 1);
    // A value other than 0 makes the restart of the seconds visible. simTimeUs is not set back
    // with them: it goes on from the frozen value.
    SimClock.simSeconds = 7;
    GameFrame();
    EXPECT_EQ(SimClock.simSeconds, 0);  // the clock starts again
    EXPECT_EQ(GameFlowState, &FlowGroundStartWait);
    s_fakeMs += 50;
    SimClockUpdate();
    EXPECT_GT(SimClock.simTimeUs, frozen);
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowRunning);

    // A pause during the start zoom goes back to the zoom.
    CameraSelectors.viewSelector = 6;
    // SimPaused is already 0 after the resume above, so the state is left in one frame and view
    // selector 6 decides where to.
    GameFlowState = FlowPauseResume;
    GameFrame();
    EXPECT_EQ(GameFlowState, &endzoom);
}

TEST(MessageLine, ARepeatedLineIsNotSentAgain)
{
    // Fills the field with blanks before copying the text without its terminator, so nothing of a
    // longer earlier line remains.
    auto post = [](const char *text) {
        std::memset(MessageLineBuffer.text, ' ', MESSAGE_LINE_CHARS);
        std::memcpy(MessageLineBuffer.text, text, std::strlen(text));
        MessageLinePost();
    };
    SimClock.realSeconds = 50;
    uint32_t sent = NetTextLinesSent;
    post("WINGMAN, ENGAGE");
    // Posted at second 50, the line stays for five seconds.
    EXPECT_EQ(MessageLineBuffer.expiry, 55);
    int draws = 0;
    while (MessageLineDrawStep()) draws++;
    // Three steps draw the line, but the counter below rises by one, so sending is not repeated
    // with each step.
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(NetTextLinesSent, sent + 1);
    post("WINGMAN, ENGAGE");  // drawn again, not sent again
    EXPECT_EQ(MessageLineDrawStep(), 1);
    EXPECT_EQ(NetTextLinesSent, sent + 1);
    post("");  // all blanks
    MessageLineDrawStep();
    EXPECT_EQ(NetTextLinesSent, sent + 1);
    post("RTB");
    MessageLineDrawStep();
    EXPECT_EQ(NetTextLinesSent, sent + 2);

    // A received line is drawn, never sent on, and cut at the buffer's 80 characters.
    std::string remote(128, 'x');
    MessageLinePostRemote(remote.c_str(), remote.size());
    EXPECT_EQ(MessageLineBuffer.kind, 2);
    EXPECT_EQ(std::strlen(MessageLineBuffer.text), 80u);
    EXPECT_EQ(MessageLineDrawStep(), 1);
    EXPECT_EQ(NetTextLinesSent, sent + 2);

    // Expiry clears the line only while the flight runs.
    FlightBits |= FLIGHT_BIT_RUNNING;
    SimClock.realSeconds = 56;
    MessageLineExpire();
    EXPECT_EQ(MessageLineBuffer.kind, 0);
    FlightBits = 0;
}

TEST(StoreNames, ByAircraftType)
{
    EXPECT_EQ(StoresPageNamesSet(), 1);  // no object table
    ObjectTableBase = s_objectTable.data();
    MOBJ *p = SimObjectSlot(0);
    // The dots show which characters get written; the last byte of each line is left alone.
    for (auto &line : WeaponStatsLines) std::memset(line, '.', WEAPON_STATS_LINE_CHARS - 1);
    MobjSet<uint8_t>(p, PLAYER_ACTIVE_BYTE, 0);
    EXPECT_EQ(StoresPageNamesSet(), 1);
    MobjSet<uint8_t>(p, PLAYER_ACTIVE_BYTE, PLAYER_BIT_ACTIVE);
    MobjSet<uint16_t>(p, PLAYER_AIRCRAFT_TYPE, 0x210);
    EXPECT_EQ(StoresPageNamesSet(), 0);
    // The name takes 22 characters, so the 23rd is still a dot.
    EXPECT_EQ(std::string(WeaponStatsLines[1], 23), "AA11    ARCHERs (IR)  .");
    EXPECT_EQ(WeaponStatsLines[3][0], '.');  // line 3 keeps its text
    MobjSet<uint16_t>(p, PLAYER_AIRCRAFT_TYPE, 0x203);
    EXPECT_EQ(StoresPageNamesSet(), 0);
    EXPECT_EQ(std::string(WeaponStatsLines[7], 22), "M61     CANNON ROUNDs ");
    // For a type without names the call returns 1, as it does without a table or an active player.
    MobjSet<uint16_t>(p, PLAYER_AIRCRAFT_TYPE, 0x300);
    EXPECT_EQ(StoresPageNamesSet(), 1);
    MobjSet<uint8_t>(p, PLAYER_ACTIVE_BYTE, 0);
    ObjectTableBase = nullptr;
}
