// The in-flight menu's flow: preview pages and the flights they start, the action codes that
// quit or refuse in a network game, closing the menu over a flight, and the mouse as keys.
#include <gtest/gtest.h>

#include <cstring>

#include "app/flightmenu.h"
#include "app/gameflow.h"
#include "app/input.h"
#include "app/keyboard.h"
#include "cockpit/menus.h"
#include "cockpit/screens.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "gfx/drvsoft.h"
#include "gfx/palette.h"
#include "gfx/renderopts.h"
#include "net/netgame.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "world/world.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"

class FlightMenuTest : public ::testing::Test {
protected:
    // A flight started here runs the mission start, which reads the sample free flight.
    TestMission mission;
    void SetUp() override
    {
        ASSERT_TRUE(mission.Install(TestTempDir("flightmenu"), MkwFreeFlightMission()));
        VectProcdures_Vga();
        SimExitCode = 0;
        SimPaused = 0;
        FlightActive = 0;
        InFlightMenuActive = 0;
        WorldBehindScreens = 0;
        LocalPlay = 0;
        ScreenHold = 0;
        NetLinkState = 0;
        NetFlowFlags = NetFlowFlagsRec{};
        FlightKind = 0;
        FlowMode = 0;
        FlowMenuNextActive = 0;
        FlowMenuNextState = nullptr;
        FlowMenuReturnState = nullptr;
        FlowMenuStarted = 0;
        MissionOutcome = 0;
        EndRequest = 0;
        FadeLevel = FadeTarget = 0;
        FlowKey = FLOW_KEY_NONE;
        FlowPendingKey = 0;
        PreviewPage = 0;
        ScreenStateReset();
        ScreenQueue.done = 0;
        std::memset(KeyRing.entry, 0, sizeof KeyRing.entry);
        g_runResultBlock.exitMode = 0;
    }
    void TearDown() override
    {
        mission.Remove();
        GameFlowState = nullptr;
        SimExitCode = 0;
        SimPaused = 0;
        InFlightMenuActive = 0;
        FlightKind = 0;
        FlowMode = 0;
        FlowMenuStarted = 0;
        FlowMenuNextActive = 0;
        g_runResultBlock.exitMode = 0;
        InputEventState = InputEventStateRec{};
        MouseMenuState = MouseMenuStateRec{};
    }
    static void Type(const char *text)
    {
        std::memset(KeyRing.entry, 0, sizeof KeyRing.entry);
        std::strncpy(KeyRing.entry, text, sizeof KeyRing.entry - 1);
        ScreenQueue.done = 1;
    }
};

TEST_F(FlightMenuTest, PreviewPagesAndTheMissionTheyStart)
{
    FlowMenuAction(10);
    EXPECT_EQ(GameFlowState, &FlowPreviewOpen);
    EXPECT_EQ(FlowMenuNextState, &FlowPreviewOpen);
    EXPECT_EQ(FlowMenuNextActive, 1);
    FlowPreviewOpen();
    EXPECT_EQ(ScreenQueue.ids[0], 0x54);
    EXPECT_EQ(ScreenQueue.ids[1], SCREEN_PAGE_T | 0);
    EXPECT_EQ(ScreenQueue.ids[2], 0x49);
    EXPECT_EQ(GameFlowState, &FlowPreviewInputWait);
    FlowPreviewInputWait();  // the screen is not ready yet
    EXPECT_EQ(GameFlowState, &FlowPreviewInputWait);
    ScreenQueue.done = 1;
    FlowPreviewInputWait();
    EXPECT_EQ(GameFlowState, &FlowPreviewInput);
    EXPECT_EQ(ScreenQueue.ids[3], 0x4a);
    EXPECT_EQ(ScreenQueue.done, 2);

    // Page keys redraw within 0..12.
    struct Key { int8_t key; int16_t page; };
    const Key keys[] = {{0x51, 1}, {0x50, 2}, {0x4f, 12}, {0x51, 12}, {0x49, 11}, {0x47, 0}, {0x48, 0}};
    for (const Key &k : keys) {
        GameFlowState = FlowPreviewInput;
        FlowKey = k.key;
        FlowPreviewInput();
        EXPECT_EQ(PreviewPage, k.page) << int(k.key);
        EXPECT_EQ(GameFlowState, &FlowPreviewInputWait);
        EXPECT_EQ(ScreenQueue.ids[0], SCREEN_PAGE_T | k.page);
    }
    FlowKey = FLOW_KEY_NONE;

    // Invalid numbers redraw and keep the menu.
    for (const char *text : {"0", "126", "x", "1234", ""}) {
        GameFlowState = FlowPreviewInput;
        Type(text);
        FlowPreviewInput();
        EXPECT_EQ(GameFlowState, &FlowPreviewInputWait) << text;
        EXPECT_EQ(FlightKind, 0) << text;
    }
    // "7" starts mission 7.
    GameFlowState = FlowPreviewInput;
    Type("7");
    FlowPreviewInput();
    EXPECT_EQ(GameFlowState, &redoselect);
    EXPECT_EQ(FlightKind, 17);
    EXPECT_EQ(FlowStartChoice, 1);
    EXPECT_EQ(FlowMenuStarted, 1);
    EXPECT_EQ(FlowSecondsLeftLong, 1);
    EXPECT_EQ(MissionStatsRecord[MSTATS_SELECTION], 1);

    // Esc goes back to the menu.
    GameFlowState = FlowPreviewInput;
    ScreenQueue.done = 2;
    FlowKey = FLOW_KEY_ESC;
    FlowPreviewInput();
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    EXPECT_EQ(FlowMenuNextActive, 0);
}

TEST_F(FlightMenuTest, FreeFlightStart)
{
    FlowStartMode = 2;
    CameraSelectors.outsideView = -1;  // the last flight ended outside, under the parachute
    FlowMenuAction(27);
    EXPECT_EQ(FlightKind, 2);
    EXPECT_EQ(CameraSelectors.outsideView, 0) << "the flight starts in the cockpit";
    EXPECT_EQ(FlowStartChoice, 2);
    EXPECT_EQ(FlowMenuStarted, 1);
    EXPECT_EQ(FlowMode, 1);
    EXPECT_EQ(GameFlowState, &game5);
    EXPECT_EQ(CameraSelectors.viewSelector, 5);
    EXPECT_EQ(FadeTarget, (uint32_t)FADE_FULL);
    EXPECT_EQ(ScreenHold, 1);
    EXPECT_NE(PlayerStateByte & 8, 0);
    // So the start zoom is over at once.
    FlowWaitFrames = -1;
    game5();
    endzoom();
    EXPECT_EQ(GameFlowState, &game6);
    // Code 109 restarts a free flight only in a free flight.
    FlightKind = 15;
    GameFlowState = FlowMenuScreen;
    FlowMenuAction(109);
    EXPECT_EQ(FlightKind, 15);
    FlightKind = 2;
    FlowMenuAction(109);
    EXPECT_EQ(GameFlowState, &game5);
}

TEST_F(FlightMenuTest, ActionsThatLeaveOrRefuse)
{
    // Free flight back to the selection: refused (a click only) in a network game.
    NetFlowFlags.networkGame = 1;
    FlightKind = 15;
    GameFlowState = FlowMenuScreen;
    FlowMenuAction(110);
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    EXPECT_EQ(FlightKind, 15);
    NetFlowFlags.networkGame = 0;
    FlowMenuAction(110);
    EXPECT_EQ(GameFlowState, &redoselect);
    EXPECT_EQ(FlightKind, 12);

    // Quit: exit mode 4, the launcher leaves.
    FlowMenuAction(2);
    EXPECT_EQ(SimExitCode, -1);
    EXPECT_EQ(g_runResultBlock.exitMode, 4);
    // Back to the launcher's menus only after a flight started from the menu.
    SimExitCode = 0;
    g_runResultBlock.exitMode = 0;
    FlowMenuAction(111);
    EXPECT_EQ(SimExitCode, 0);
    FlowMenuStarted = 1;
    FlowMenuAction(111);
    EXPECT_EQ(SimExitCode, -1);
    EXPECT_EQ(g_runResultBlock.exitMode, 5);
    // 111, 113 and 114 are also the Display page's visibility, clouds and redout items: from
    // that page their option actions run and the run goes on.
    SimExitCode = 0;
    g_runResultBlock.exitMode = 0;
    MenuCurrent = &MenuTable[MENU_DISPLAY];
    g_renderOptions.visDistance = 0;
    g_renderOptions.clouds = 0;
    g_screenEffects.redOut = 0;
    FlowMenuAction(111);
    FlowMenuAction(113);
    FlowMenuAction(114);
    EXPECT_EQ(SimExitCode, 0);
    EXPECT_EQ(g_runResultBlock.exitMode, 0);
    EXPECT_EQ(NetLinkState, 0);
    EXPECT_EQ(NetFlowFlags.replayMode, 0);
    EXPECT_EQ(g_renderOptions.visDistance, 1);
    EXPECT_EQ(g_renderOptions.clouds, 1);
    EXPECT_EQ(g_screenEffects.redOut, 1);
    MenuCurrent = nullptr;
}

TEST_F(FlightMenuTest, EscOverAFlightRestoresTheViewBytes)
{
    FlowMode = 1;
    FlightKind = 15;
    GameFlowState = FlowRunning;
    FlightActive = 1;
    CameraSelectors.viewSelector = 0;
    CameraSelectors.cameraSelector[0] = 1;
    CameraSelectors.sceneMode = 0;
    EndRequest = 1;  // a mouse click or the menu key
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowMenuOpenWait);
    EXPECT_EQ(SimPaused, -1);
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    EXPECT_EQ(InFlightMenuActive, 1);
    EXPECT_EQ(FlightActive, 0);
    CameraSelectors.viewSelector = 5;  // the menu's view preview moved things
    CameraSelectors.cameraSelector[0] = 7;
    CameraSelectors.sceneMode = 2;
    GameFrame();  // no key: the menu holds
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    FlowKey = FLOW_KEY_ESC;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowRunning);
    EXPECT_EQ(InFlightMenuActive, 0);
    EXPECT_EQ(FlightActive, 1);
    EXPECT_EQ(CameraSelectors.viewSelector, 0);
    EXPECT_EQ(CameraSelectors.cameraSelector[0], 1);
    EXPECT_EQ(CameraSelectors.sceneMode, 0);
    EXPECT_EQ(SimPaused, 0);

    // The menu of the start-up has no state to return to: Esc opens it again.
    FlowMenuReturnState = nullptr;
    FlowMode = 0;
    FlightKind = 0;
    GameFlowState = FlowMenuScreen;
    InFlightMenuActive = 1;
    FlowKey = FLOW_KEY_ESC;
    GameFrame();
    EXPECT_EQ(GameFlowState, &FlowMenuOpen);
}

TEST_F(FlightMenuTest, MouseThresholdsAndTheRepeatTime)
{
    g_simConfig.mouseSensX = 40;
    g_simConfig.mouseSensY = 25;
    SimClock.elapsedMs = 1000;
    auto frame = [](uint8_t buttons, int dx, int dy, int wheel) {
        MouseButtonsRemember();
        InputEventState.mouseButtons = buttons;
        InputEventState.mouseDx = (int16_t)dx;
        InputEventState.mouseDy = (int16_t)dy;
        InputEventState.mouseWheel = wheel;
        MouseButtonsSample();
        return MouseMenuKey();
    };
    struct Case { uint8_t buttons; int dx, dy, wheel, key; };
    const Case moves[] = {
        {0, 40, 0, 0, 0},       // not above the threshold
        {0, 1, 0, 0, 0x4d},     // 41 in all: Right
        {0, -41, 0, 0, 0x4b},
        {0, 0, 26, 0, 0x50},
        {0, 0, -26, 0, 0x48},
        {0, 0, 25, 0, 0},
        {0, 0, 0, 1, 0x4e},     // wheel
        {0, 0, 0, 0, 0xce},     // wheel back at rest
    };
    frame(0, 0, 0, 0);
    for (const Case &c : moves) EXPECT_EQ(frame(c.buttons, c.dx, c.dy, c.wheel), c.key) << c.dx << "," << c.dy;
    // With the left button held the moves give keypad plus and minus; the press itself gives
    // no Enter within 200 ms of the last move.
    SimClock.elapsedMs = 1100;
    EXPECT_EQ(frame(1, 0, 0, 0), 0);
    EXPECT_EQ(frame(1, 41, 0, 0), 0x4e);
    EXPECT_EQ(frame(1, -41, 0, 0), 0x0c);
    EXPECT_EQ(frame(0, 0, 0, 0), 0xce);  // released
    SimClock.elapsedMs += 199;
    EXPECT_EQ(frame(1, 0, 0, 0), 0);
    frame(0, 0, 0, 0);
    SimClock.elapsedMs += 1;
    EXPECT_EQ(frame(1, 0, 0, 0), 0x1c);
    frame(0, 0, 0, 0);
    EXPECT_EQ(frame(2, 0, 0, 0), 0x01);  // right only: Esc
}

TEST_F(FlightMenuTest, EntryConfirmationAndTimeOutWaits)
{
    FlowMode = 1;
    FlowMenuReturnState = FlowRunning;
    // The time-out of a modal menu sends Esc.
    GameFlowState = FlowMenuTimeout;
    FlowSecondsLeft = 0;
    FlowMenuTimeout();
    EXPECT_EQ(GameFlowState, &FlowMenuTimeout);
    FlowSecondsLeft = -1;
    FlowMenuTimeout();
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    EXPECT_EQ(FlowPendingKey, FLOW_KEY_ESC);
    FlowPendingKey = 0;

    // The confirmation page: Y answers with Enter, N closes the menu.
    GameFlowState = FlowMenuPageWait;
    FlowKey = 0x20;
    FlowMenuPageWait();
    EXPECT_EQ(GameFlowState, &FlowMenuPageWait);
    FlowKey = FLOW_KEY_Y;
    FlowMenuPageWait();
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    EXPECT_EQ(FlowPendingKey, FLOW_KEY_ENTER);
    FlowPendingKey = 0;
    GameFlowState = FlowMenuPageWait;
    InFlightMenuActive = 1;
    FlowKey = FLOW_KEY_N;
    FlowMenuPageWait();
    EXPECT_EQ(GameFlowState, &FlowRunning);
    EXPECT_EQ(g_menuState.actionIndex, -1);
    EXPECT_EQ(InFlightMenuActive, 0);

    // The text entry: done gives Enter to the menu; Esc is taken by the menu at once.
    GameFlowState = FlowMenuKeyWait;
    FlowKey = FLOW_KEY_NONE;
    ScreenQueue.done = 2;
    FlowMenuKeyWait();
    EXPECT_EQ(GameFlowState, &FlowMenuKeyWait);
    ScreenQueue.done = 1;
    FlowMenuKeyWait();
    EXPECT_EQ(GameFlowState, &FlowMenuScreen);
    EXPECT_EQ(FlowPendingKey, FLOW_KEY_ENTER);
    FlowPendingKey = 0;
    GameFlowState = FlowMenuKeyWait;
    ScreenQueue.done = 2;
    FlowKey = FLOW_KEY_PAD5;
    FlowMenuKeyWait();
    EXPECT_EQ(GameFlowState, &FlowRunning);  // the menu closed on the Esc
    EXPECT_EQ(FlowPendingKey, 0);
}

// "K" walks to the free-flight set-up's take-off list; opening that list is the choice of a
// ground start, so the free flight started from it begins on the runway, not in the air.
TEST_F(FlightMenuTest, TheTakeOffListChoosesTheGroundStart)
{
    FlowStartMode = 2;  // left by the backdrop's air start
    WorldBehindScreens = 1;
    LocalPlay = 1;
    PauseMenuOpen();
    MenuFieldStep();
    GameFlowState = FlowMenuScreen;
    FlowKey = 0x25;
    for (int i = 0; i < 8 && GameFlowState == FlowMenuScreen; ++i) FlowMenuScreen();
    EXPECT_EQ(MenuCurrent, &MenuTable[MENU_TAKEOFF]);
    EXPECT_EQ(FlowStartMode, 1);
    FlowKey = 1;  // Esc back to the set-up
    FlowMenuScreen();
    PauseMenuClose();
}
