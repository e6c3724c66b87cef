// Game flow: the start-up states frame by frame up to the menu, the quit prompt's answers,
// state changes taking effect from the next frame, and the network link screens.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/config.h"
#include "app/frame.h"
#include "app/gameflow.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "cockpit/screens.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simglobals.h"
#include "gfx/drvsoft.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "platform/plcore.h"
#include "tests/support/test_support.h"
#include "world/world.h"

namespace fs = std::filesystem;

static uint32_t s_fakeMs;
static uint32_t FakeTime(void) { return s_fakeMs += 5; }

static size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

TEST(GameFlowRun, StartUpStatesOneAFrameUpToTheMenu)
{
    std::string dir = TestTempDir("gameflow_start");
    TestCopyGameTree(dir);
    fs::remove(dir + "/ZR4.INI");
    PlSetTimeFunc(FakeTime);
    SimExitCode = 0;
    SimInitFailed = 0;
    ClearSimGlobals();
    AppPathSet((dir + "/").c_str());
    DebugLogStart((dir + "/").c_str());
    ResetDataPointers();
    BinaryConfigLoad();
    ConfigRead();
    SimStartup();
    ASSERT_EQ(SimInitFailed, 0);
    EXPECT_EQ(GameFlowState, &StartPath);
    const std::string log = dir + "/debug.txt";

    const char *lines[] = {"StartPath()\n", "StartupSim()\n", "gamstart()\n", "cred1()\n"};
    struct Step { GameFlowStateFn after; int linesSeen; };
    const Step steps[] = {
        {gamstart, 2}, {cred1, 3}, {FlowCreditsWait, 4}, {FlowCreditsDone, 4}, {FlowMenuOpen, 4},
        {FlowMenuOpenWait, 4},
    };
    for (const Step &s : steps) {
        ASSERT_EQ(SimRunFrame(), 0);
        EXPECT_EQ(GameFlowState, s.after);
        std::string text = TestReadFile(log);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(Count(text, lines[i]), i < s.linesSeen ? 1u : 0u) << lines[i] << " at " << s.linesSeen;
    }
    EXPECT_EQ(FadeLevel, (uint32_t)FADE_FULL);  // StartupSim faded the screen out
    // The menu backdrop waits four frames before the menu opens.
    int frames = 0;
    while (GameFlowState != FlowMenuScreen && frames < 10) {
        ASSERT_EQ(SimRunFrame(), 0);
        frames++;
    }
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(InFlightMenuActive, 1);
    ASSERT_EQ(SimRunFrame(), 0);  // the menu holds
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    std::string text = TestReadFile(log);
    size_t at = 0;
    for (const char *line : lines) {
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    EXPECT_EQ(Count(text, "prestart()\n"), 1u);

    SimShutdown();
    SimLogSetOutputs(0);
    PlSetTimeFunc(nullptr);
    GameFlowState = nullptr;
    InFlightMenuActive = 0;
    FlightActive = 0;
    SimPaused = 0;
}

class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VectProcdures_Vga();
        SimExitCode = 0;
        SimPaused = 0;
        FlightActive = 0;
        InFlightMenuActive = 0;
        WorldBehindScreens = 0;
        LocalPlay = 0;
        ScreenHold = 0;
        NetLinkState = 0;
        FlightKind = 0;
        FlowMenuNextActive = 0;
    }
    void TearDown() override
    {
        GameFlowState = nullptr;
        SimExitCode = 0;
        SimPaused = 0;
        FlightActive = 0;
        NetLinkState = 0;
        WorldBehindScreens = 0;
        g_runResultBlock.exitMode = 0;
    }
};

static int s_aRuns, s_bRuns;
static void StateB(void) { s_bRuns++; }
static void StateA(void)
{
    s_aRuns++;
    GameFlowState = StateB;
}

TEST_F(GameFlowTest, AStateSetByAnotherRunsFromTheNextFrame)
{
    s_aRuns = s_bRuns = 0;
    GameFlowState = StateA;
    GameFrame();
    EXPECT_EQ(s_aRuns, 1);
    EXPECT_EQ(s_bRuns, 0);
    GameFrame();
    EXPECT_EQ(s_aRuns, 1);
    EXPECT_EQ(s_bRuns, 1);
}

TEST_F(GameFlowTest, QuitPromptAnswers)
{
    s_bRuns = 0;
    // "N": the prompt closes and the interrupted state runs on.
    GameFlowState = StateB;
    FlightActive = 1;
    SimExitCode = 1;
    GameFrame();
    EXPECT_EQ(SimExitCode, 2);
    EXPECT_EQ(SimPaused, -1);
    EXPECT_EQ(GameFlowState, &FlowQuitPromptWait);
    EXPECT_EQ(ScreenQueue.ids[0], 0x3b);
    EXPECT_EQ(ScreenQueue.show, 1);
    EXPECT_EQ(FlightActive, 0);
    EXPECT_EQ(s_bRuns, 0);
    GameFrame();  // no answer yet: the prompt waits
    EXPECT_EQ(GameFlowState, &FlowQuitPromptWait);
    SimExitCode = 3;
    GameFrame();
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(SimPaused, 0);
    EXPECT_EQ(FlightActive, 1);
    EXPECT_EQ(GameFlowState, &StateB);
    GameFrame();
    EXPECT_EQ(s_bRuns, 1);

    // "Y": the key handler answers -1 with exit mode 4; the frame step ends the run.
    SimExitCode = 1;
    GameFrame();
    GameFrame();
    SimExitCode = -1;
    g_runResultBlock.exitMode = 4;
    GameFlowState = FlowQuitPromptWait;
    EXPECT_EQ(SimRunFrame(), 1);
    EXPECT_EQ(SimExitCode, -1);

    // A quit answer left over at gamstart ends the run through FlowQuit.
    SimExitCode = 3;
    gamstart();
    EXPECT_EQ(GameFlowState, &FlowQuit);
    GameFrame();
    EXPECT_EQ(SimExitCode, -1);
}

TEST_F(GameFlowTest, LinkScreensAndTheReturnToSelection)
{
    GameFlowState = StateB;
    struct Case { int8_t link; uint16_t screen; };
    const Case cases[] = {{2, 0x1d}, {3, 0x1e}, {4, 0x1f}, {5, 0x22}, {6, 0x23},
                          {7, 0x25}, {8, 0x24}, {18, 0x27}, {19, 0x26}};
    for (const Case &c : cases) {
        NetLinkState = c.link;
        GameFrame();
        EXPECT_EQ(ScreenQueue.ids[0], c.screen) << int(c.link);
        EXPECT_EQ(ScreenQueue.show, 1);
    }
    // Not while the menu is up.
    NetLinkState = 2;
    InFlightMenuActive = 1;
    ScreenStateReset();
    GameFrame();
    EXPECT_EQ(ScreenQueue.ids[0], 0);
    InFlightMenuActive = 0;

    // Linking: never a negative count of seconds.
    NetLinkState = 9;
    FlowSecondsLeft = -5;
    GameFrame();
    EXPECT_EQ(ScreenQueue.ids[0], 0x20);
    EXPECT_EQ(ScreenQueue.ids[1], 0x28);
    EXPECT_EQ(std::string(ScreenQueue.numberField, 7), "    0  ");
    NetFlowFlags.joinPercent = 42;
    GameFrame();
    EXPECT_EQ(ScreenQueue.ids[0], 0x21);
    EXPECT_EQ(std::string(ScreenQueue.numberField, 7), "   42 %");
    NetFlowFlags.joinPercent = 0;
    FlowKey = 1;  // Esc aborts
    GameFrame();
    EXPECT_EQ(SimExitCode, -1);
    FlowKey = -1;
    SimExitCode = 0;

    // The host's replay or a restart request: back to the selection in the same frame.
    NetLinkState = 17;
    NetFlowFlags.client = 1;
    GameFrame();
    EXPECT_EQ(NetLinkState, 0);
    EXPECT_EQ(NetFlowFlags.client, 0);
    EXPECT_EQ(GameFlowState, &select1c);  // redoselect ran at the frame's end
    EXPECT_EQ(FlightKind, 12);
}

// The end of a network game: a client (or a host left alone) goes to the game-over screen of
// its link state for 9 seconds and then leaves the program; a host with clients still in the
// game keeps running, except when its own lives are gone.
TEST_F(GameFlowTest, TheNetworkGameEndsOnTheGameOverScreenAndAHostWaitsForItsClients)
{
    struct Case {
        int8_t link;
        bool hosting;
        int usedSlots;
        bool over;
        uint16_t screen;
    } cases[] = {
        {15, false, 3, true, 0x30}, {15, true, 3, false, 0}, {15, true, 1, true, 0x30},
        {16, true, 3, true, 0x31},  {13, false, 2, true, 0x2b}, {14, false, 2, true, 0x2f},
    };
    for (const Case &c : cases) {
        GameFlowState = StateB;
        SimExitCode = 0;
        memset(NetClientSlots, 0, sizeof NetClientSlots);
        for (int i = 0; i < c.usedSlots; i++) NetClientSlots[i].flags = CLIENT_SLOT_IN_USE;
        NetFlowFlags.hosting = c.hosting ? 1 : 0;
        NetLinkState = c.link;
        FlowSecondsLeft = 0;
        GameFrame();
        EXPECT_EQ(GameFlowState == FlowNetGameOver, c.over) << int(c.link) << " " << c.hosting << " " << c.usedSlots;
        if (!c.over)
            continue;
        EXPECT_EQ(FlowSecondsLeft, 9);
        GameFrame();
        EXPECT_EQ(ScreenQueue.ids[0], c.screen) << int(c.link);
        EXPECT_EQ(SimExitCode, 0) << "the screen stays up while seconds are left";
        FlowSecondsLeft = -1;
        GameFrame();
        EXPECT_EQ(SimExitCode, -1) << int(c.link);
    }
    memset(NetClientSlots, 0, sizeof NetClientSlots);
    NetFlowFlags.hosting = 0;
}

TEST_F(GameFlowTest, FrameCountdownStaysBelowZero)
{
    GameFlowState = StateB;
    FlowWaitFrames = 1;
    for (int i = 0; i < 300; i++) GameFrame();
    EXPECT_LT(FlowWaitFrames, 0);
}

TEST_F(GameFlowTest, QuitPromptOverTheMenuAndTheRestartAnswer)
{
    // Over the menu: the pause stays as the menu set it, and "N" goes back to the menu.
    GameFlowState = FlowMenuScreen;
    InFlightMenuActive = 1;
    SimPaused = -1;
    QuitPromptSavedPause = 0xAA;
    SimExitCode = 1;
    GameFrame();
    EXPECT_EQ(QuitPromptSavedPause, 0xAA);
    EXPECT_EQ(SimPaused, -1);
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowQuitPromptWait);
    SimExitCode = 3;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    EXPECT_EQ(SimExitCode, 0);
    InFlightMenuActive = 0;

    // "R": the flight ends through the end-to-menus routine and the selection starts again.
    GameFlowState = StateB;
    SimExitCode = 1;
    GameFrame();
    SimExitCode = 4;
    GameFrame();
    EXPECT_EQ(GameFlowState, &redoselect);
    EXPECT_EQ(FlightKind, 12);
    EXPECT_EQ(FlowStartChoice, 12);
    EXPECT_EQ(SimExitCode, 0);
    InFlightMenuActive = 0;
    FlowStartChoice = 0;
}

TEST(ScreenTexts, TheFlowsBuiltInScreens)
{
    struct Case { uint16_t id; const char *text; };
    const Case cases[] = {
        {0x1d, "Waiting for game server "},
        {0x22, "Game is full, please try later "},
        {0x24, "Entry denied.  Possible Server problem. "},
        {0x33, "Server has paused the game \nPlease stand by "},
        {0x3b, "Exit ZEPHYRIDER IV . . . Y / N\n\nRestart Mission . . . . . . R"},
        {0x3c, "Exit ZEPHYRIDER IV . . . Y / N"},
    };
    for (const Case &c : cases) EXPECT_STREQ(ScreenBuiltinText(c.id), c.text) << std::hex << c.id;
    EXPECT_EQ(ScreenBuiltinText(0x7777), nullptr);
}
