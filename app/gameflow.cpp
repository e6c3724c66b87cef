// Game-flow state machine: GameFlowState and the flow variables, GameFrame with the network
// link screens and the end requests, GameLinking, the quit prompt, the start-up states and
// the credits pass that leads to the menu.
#include "app/gameflow.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "cockpit/keycommand.h"
#include "cockpit/menus.h"
#include "cockpit/panel.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "gfx/drvvect.h"
#include "net/netgame.h"
#include "render/worldrender.h"
#include "sim/simloop.h"

// Moves the game from start-up through credits and menus to its end, with GameFlowState pointing
// to the function that GameFrame calls near the end of a frame. A state moves on by storing
// another pointer, which runs on the next frame. Before that call GameFrame handles the quit
// request, network, end requests and countdowns, and a state stored by these runs in the same
// frame. SimExitCode carries the quit dialogue: 1 asks for the prompt, 2 means it is up, 3
// resumes, 4 leads back to the menus, and a negative value ends the run.
GameFlowStateFn GameFlowState;
// Lowered once a frame by GameFrame, and a state that waits on it goes ahead when it is negative;
// -1 therefore means no wait.
int8_t FlowWaitFrames;
int8_t FlowSecondsLeft;
int16_t FlowSecondsLeftLong = -1;
int8_t FlowSecondsRunning;
GameFlowStateFn FlowResumeState;
GameFlowStateFn FlowMenuReturnState;
GameFlowStateFn FlowMenuNextState;
uint8_t FlowMenuNextActive;
int16_t FlowStartChoice;
uint8_t FlowPendingKey;
uint8_t ScreenHold;
uint8_t QuitPromptSavedPause;
uint8_t QuitPromptSavedFlight;
uint8_t FlowOneFrameRestart;
uint8_t FlowNetHold;
uint8_t CreditsFlag;
uint8_t MenuFromFlight;
uint8_t FirstMenuMarker;
uint8_t FlowMenuStarted;

FlowMenuSavedRec FlowMenuSaved;

static uint8_t s_gameLinkingLogged;

// --- screens -------------------------------------------------------------------------------

static void ShowScreen(uint16_t id)
{
    // The queue is emptied before the add, so the screen shown here replaces whatever was queued
    // earlier in the frame.
    ScreenStateReset();
    ScreenQueue.show = 1;
    ScreenQueueAdd(id);
}

// Four digits over the "xxx " of screen 0x28's field " xxx % ", then two characters. The field
// is the screen's own text, so its seven characters are all that is written.
static void NumberFieldWrite(int32_t value, const char tail[2])
{
    // The clamp keeps the number to the four characters copied below. A value of 42 with the tail
    // \" %\" gives three spaces, 42, a space and the percent sign: seven characters, with no
    // terminator written.
    if (value < 0) value = 0;
    if (value > 9999) value = 9999;
    char digits[8];
    snprintf(digits, sizeof digits, "%4d", (int)value);
    char *f = ScreenQueue.numberField;
    f[0] = ' ';
    memcpy(f + 1, digits, 4);
    f[5] = tail[0];
    f[6] = tail[1];
}

// Shows the wait for a host: the seconds left while joinPercent is 0, then the percentage. Both
// share the number field of screen 0x28, which is queued behind the heading.
void GameLinking(void)
{
    if (!s_gameLinkingLogged) {
        s_gameLinkingLogged = 1;
        SimLog(LOG_CONFIG, "GameLinking()");
    }
    // SimRunFrame tests the exit code right after GameFrame, so Escape ends the run in this same
    // frame.
    if (FlowKey == FLOW_KEY_ESC) SimExitCode = -1;
    ScreenStateReset();
    ScreenQueue.show = 1;
    if (NetFlowFlags.joinPercent == 0) {
        ScreenQueueAdd(0x20);
        NumberFieldWrite(FlowSecondsLeft < 0 ? 0 : FlowSecondsLeft, "  ");
    } else {
        ScreenQueueAdd(0x21);
        NumberFieldWrite(NetFlowFlags.joinPercent, " %");
    }
    ScreenQueueAdd(0x28);
    if (NetFlowFlags.newHostData) {
        NetFlowFlags.newHostData = 0;
        g_driverVect.LfbLock();
        g_driverVect.LfbUnlock();
    }
    // The progress bar's position and row steps are all 0: nothing moves.
}

// --- the frame's flow work -----------------------------------------------------------------

static bool StateIsMenu(GameFlowStateFn s)
{
    return s == FlowMenuOpen || s == FlowMenuOpenWait || s == FlowMenuScreen;
}

// Turns a pending EndRequest into a change of state. A request whose conditions do not hold yet
// stays pending and is tried again next frame.
static void EndRequests(void)
{
    // Both fade values must be 0, so the menu does not open while the picture is still fading in
    // or on its way out.
    if (MissionOutcome >= 0 && (EndRequest == 1 || EndRequest == -1) && !LookingForHost &&
        FadeLevel == 0 && FadeTarget == 0) {
        EndRequest = 0;
        PanelFlowVariables.menuChosen = 0;
        // If a menu is already up, the request has been cleared above and has no further effect.
        if (!StateIsMenu(GameFlowState) && !InFlightMenuActive) {
            if (FlowMode != 0) {
                RenderFullRedrawCount = 2;
                ScreenStateReset();
                MenuFromFlight = 1;
                // These values are saved before the preview case below overwrites viewSelector and
                // FlowMode.
                FlowMenuSaved.flightActive = FlightActive;
                FlowMenuSaved.viewSelector = CameraSelectors.viewSelector;
                FlowMenuSaved.cameraSelector = CameraSelectors.cameraSelector[0];
                FlowMenuSaved.sceneMode = CameraSelectors.sceneMode;
                FlowMenuReturnState = GameFlowState;
            } else {
                MenuFromFlight = 0;
            }
            if (FlowMenuReturnState == FlowPreviewInput) {
                FlowMenuHandle();
                FlowMode = 0;
                CameraSelectors.viewSelector = -1;
            }
            GameFlowState = FlowMenuOpen;
        }
    } else if (MissionOutcome >= 0 && EndRequest == 2) {
        // GameFrame lowers the delay after this test and stops at -1, so a delay of 2 is seen as
        // 2, 1, 0 and then -1, and the request is carried out in the fourth frame.
        if (EndRequestDelay < 0) {
            // A negative outcome shuts out the two branches above and is what request 3 needs
            // below.
            MissionOutcome = -16;
            EndRequest = 0;
            PanelPageSave();
            FlowWaitFrames = 4;
            GameFlowState = FlowBailoutWait;
        }
    }
    if (MissionOutcome < 0 && EndRequest == 3 && EndRequestDelay < 0) {
        EndRequest = 0;
        FlowSecondsRunning = OutcomeScreenDelay;
        GameFlowState = FlowOutcomeWait;
    }
}

// Queues the screen that belongs to the link state. The later tests form one chain: a lost or
// ended link comes before the pause screen, and that before the notice of a joined player.
static void NetLinkScreens(void)
{
    switch (NetLinkState) {
    case 2: ShowScreen(0x1d); break;
    case 3: ShowScreen(0x1e); break;
    case 4: ShowScreen(0x1f); break;
    case 5: ShowScreen(0x22); break;
    case 6: ShowScreen(0x23); break;
    case 7: ShowScreen(0x25); break;
    case 8: ShowScreen(0x24); break;
    case 9: GameLinking(); break;
    case 18: ShowScreen(0x27); break;
    case 19: ShowScreen(0x26); break;
    default: break;
    }
    if (NetLinkState >= 13 && NetLinkState <= 16) {
        GameFlowStateFn s = GameFlowState;
        if (s != FlowNetGameOver && s != FlowQuitPrompt && s != FlowQuitPromptWait) {
            // A host with more than one client counted plays on through states 13 to 15; state 16
            // ends the game for the host as well.
            bool hostKeepsRunning = NetFlowFlags.hosting && NetCountClients() > 1 && NetLinkState != 16;
            if (!hostKeepsRunning) {
                FlowSecondsLeft = 9;
                GameFlowState = FlowNetGameOver;
            }
        }
    } else if (SimPaused != 0 && NetFlowFlags.client) {
        // The pause screen gives way to an open chat entry until its deadline has passed.
        bool chatOpen = NetFlowFlags.chatEntryOpen && SimClock.realSeconds <= NetFlowFlags.chatDeadline;
        if (!chatOpen) ShowScreen(0x33);
    } else if (SimClock.realSeconds < NetFlowFlags.playerJoinedDeadline) {
        ShowScreen(0x34);
    }
}

void GameFrame(void)
{
    MouseButtonsRead();
    // Screens have to be queued again each frame, unless the in-flight menu or ScreenHold keeps
    // the queue.
    if (!InFlightMenuActive && !ScreenHold) ScreenStateReset();
    NetEntryStatusService();
    if (!InFlightMenuActive && MouseClickEdge()) EndRequest = 1;

    // Raising the code to 2 makes this branch run once per request. This frame skips network
    // traffic and end requests, and FlowWaitFrames of -1 lets FlowQuitPrompt go ahead at once.
    if (SimExitCode == 1) {
        SimExitCode = 2;
        if (!InFlightMenuActive) QuitPromptSavedPause = (uint8_t)SimPaused;
        // Three cases: -1 without a world behind the prompt, 1 for local play with a hardware
        // driver, and no change in a network game, which goes on running.
        if (WorldBehindScreens == 0) SimPaused = -1;
        else if (LocalPlay == 1) SimPaused = 1;
        FlowWaitFrames = -1;
        FlowResumeState = GameFlowState;
        GameFlowState = FlowQuitPrompt;
    } else {
        if (NetFlowFlags.networkUp) NetRetransmitTick();
        NetReceiveAll();
        if (FlowKey == 0x7e) FlowKey = FLOW_KEY_ENTER;
        if (FlightKind != 0) EndRequests();
        if (EndRequestDelay >= 0) EndRequestDelay--;
        // Stopping at INT8_MIN keeps a finished wait from wrapping round to a positive count.
        if (FlowWaitFrames > INT8_MIN) FlowWaitFrames--;
        CameraSelectors.cameraSweep = 0;
        if (!InFlightMenuActive) NetLinkScreens();
    }

    // Comes after both branches, so leaving the client role overrides any state chosen above, the
    // quit prompt included.
    if (NetLinkState == 17) {
        NetLinkState = 0;
        NetFlowFlags.client = 0;
        NetFlowFlags.observer = 0;
        NetFlowFlags.clientId = 0;
        FlowReturnToMenus();
        GameFlowState = redoselect;
    }

    if (GameFlowState) GameFlowState();
    // Follows the state call, so the buttons of this frame are what the next frame's click test
    // compares with.
    MouseButtonsRemember();
}

// --- the quit prompt -------------------------------------------------------------------------

static void QueueQuitPrompt(void)
{
    // FlowQuitPromptWait makes the same choice of id to look for the prompt at the head of the
    // queue, so the two must agree.
    ScreenQueueAdd(NetFlowFlags.networkGame ? 0x3c : 0x3b);
}

void FlowQuitPrompt(void)
{
    g_menuState.dispatchHold = 0;
    if (FlowWaitFrames >= 0) return;
    // FlowQuitPromptWait restores this. Clearing FlightActive makes SimRunFrame skip the
    // simulation and world drawing while the prompt is up.
    QuitPromptSavedFlight = FlightActive;
    if (WorldBehindScreens == 0) FlightActive = 0;
    ScreenStateReset();
    QueueQuitPrompt();
    if (PanelFlowVariables.overlayPageUp) ScreenQueueAdd(9);
    ScreenQueue.show = 1;
    GameFlowState = FlowQuitPromptWait;
}

void FlowQuitPromptWait(void)
{
    if (WorldBehindScreens == 1 && SimExitCode == 2) {
        // The world keeps drawing behind the prompt: put it back at the head of the queue.
        ScreenQueue.show = 1;
        uint16_t head = NetFlowFlags.networkGame ? 0x3c : 0x3b;
        if (ScreenQueue.ids[0] != head) {
            // The ids move up from the far end so that none is overwritten before it is copied. A
            // queue of 9, 0 becomes 0x3b, 9 outside a network game.
            for (int i = SCREEN_QUEUE_IDS; i > 0; i--) ScreenQueue.ids[i] = ScreenQueue.ids[i - 1];
            ScreenQueue.ids[SCREEN_QUEUE_IDS] = 0;
            ScreenQueue.ids[0] = head;
        }
        return;
    }
    // Codes 3 and 4 are the answers; any other value keeps waiting. The blocks below run in order
    // of rising precedence: resumed state, open menu, chosen next state, then the return to the
    // menus.
    if (SimExitCode != 3 && SimExitCode != 4) return;
    bool restart = SimExitCode == 4;
    SimExitCode = 0;
    RenderFullRedrawCount = 3;
    if (WorldBehindScreens == 0 || LocalPlay == 1) {
        if (FlowResumeState == FlowPauseResume) {
            SimPaused = -1;
            FlowWaitFrames = -1;
            GameFlowState = FlowPauseWait;
        } else {
            SimPaused = (int8_t)QuitPromptSavedPause;
            // An in-flight menu under the prompt keeps local play paused whatever was saved.
            if (LocalPlay == 1 && InFlightMenuActive) SimPaused = 1;
            if (SimPaused == 0) AppResumeHook();
            GameFlowState = FlowResumeState;
        }
    } else {
        GameFlowState = FlowResumeState;
    }
    if (SimPaused == 0) PanelFlowVariables.playerControlState = -2;
    if (GameFlowState == FlowHostSearch || GameFlowState == FlowClientStartWait)
        g_driverVect.ScreenFillBlack();
    PanelFlowVariables.refreshByte = 1;
    FlowSecondsLeft = -1;
    FlowWaitFrames = -1;
    FlowSecondsLeftLong = -1;
    FlightActive = QuitPromptSavedFlight;
    if (InFlightMenuActive) {
        int16_t item = g_menuState.itemIndex;
        MenuFieldStep();
        // The index is read before MenuFieldStep and set back one lower afterwards: 5 becomes 4,
        // while 0 stays 0.
        g_menuState.itemIndex = item > 0 ? (int16_t)(item - 1) : item;
        if (WorldBehindScreens == 0) FlightActive = 0;
        GameFlowState = FlowMenuScreen;
    }
    if (FlowMenuNextActive) {
        GameFlowState = FlowMenuNextState;
        if (GameFlowState == game0a || GameFlowState == redoselect) {
            FlowMenuClose();
            PanelFlowVariables.menuChosen = 1;
        }
    }
    if (restart) {
        FlowReturnToMenus();
        GameFlowState = redoselect;
    }
}

// --- start-up states -------------------------------------------------------------------------

void prestart(void)
{
    DebugMsg(1, 0, "prestart()\n");
    GameFlowState = StartPath;
}

// Runs the simulator's start-up inside a flow frame and logs the exit code on both sides of it. A
// negative code left behind stops SimRunFrame as soon as GameFrame returns.
void StartPath(void)
{
    SimLog(LOG_CONFIG, "StartPath()\n");
    SimLog(LOG_STARTMEM, "Exit code = %i\n", SimExitCode);
    SimLog(LOG_CONFIG, "StartupSim()\n");
    StartupSim();
    SimLog(LOG_STARTMEM, "Exit code = %i\n", SimExitCode);
    FlowSecondsLeft = 2;
    GameFlowState = gamstart;
    MenuFromFlight = 1;
    FirstMenuMarker = 1;
}

// Goes back to gamstart without running StartupSim again.
void FlowResetToStart(void)
{
    SkyColourBlend = 0xfc00;
    SkyColourBlendStep = 1;
    FlowMode = 0;
    FlightStateReset();
    MissionStatsSnapshot();
    GameFlowState = gamstart;
}

void gamstart(void)
{
    DebugMsg(1, 0, "gamstart()\n");
    FlightStart();
    ObjectTablesClear();
    // A FlightKind of 0 keeps GameFrame from calling EndRequests until a flight is chosen.
    FlightKind = 0;
    CameraSelectors.sceneMode = -1;
    PanelFlowVariables.mapOverlayBlink = -1;
    FlowWaitFrames = 3;
    // Level and target are equal, so the screen stays faded out until some step lowers the target.
    FadeLevel = FADE_FULL;
    FadeTarget = FADE_FULL;
    GameFlowState = cred1;
    if (SimExitCode >= 3) {
        // A quit-prompt answer left over from start-up ends the run.
        KeyLastAnswer = SimExitCode;
        FlightActive = 0;
        ScreenQueue.scale = 12;
        FlowSecondsLeft = 2;
        GameFlowState = FlowQuit;
    }
}

// The negative code makes SimRunFrame return 1, which stops the frame loop.
void FlowQuit(void) { SimExitCode = -1; }

// --- credits pass ----------------------------------------------------------------------------

void cred1(void)
{
    DebugMsg(1, 0, "cred1()\n");
    ScreenQueue.positionRestore = 1;
    ScreenQueue.settingsChanged = 0;
    ScreenStateReset();
    FlowWaitFrames = 5;
    FlightKind = 0;
    // A start choice of 11 to 135 is taken as the flight kind and skips the credits and the menu.
    if (FlowStartChoice >= 11 && FlowStartChoice <= 135) {
        FlightKind = (uint16_t)FlowStartChoice;
        FlowMenuMode();
        GameFlowState = redoselect;
        return;
    }
    CreditsFlag = 1;
    GameFlowState = FlowCreditsWait;
}

// CreditsFlag is thus set for one frame: cred1 raises it and this state, on the following frame,
// clears it.
void FlowCreditsWait(void)
{
    FlowWaitFrames = 5;
    CreditsFlag = 0;
    GameFlowState = FlowCreditsDone;
}

// Not on the road of the credits pass: kept as the state its table names.
void FlowCreditsHold(void) { GameFlowState = FlowCreditsDone; }

// Last step of the credits pass; the queue is cleared so the menu opens on an empty one.
void FlowCreditsDone(void)
{
    ScreenStateReset();
    GameFlowState = FlowMenuOpen;
}
