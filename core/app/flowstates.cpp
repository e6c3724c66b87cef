// The game-flow states of the menu, mission preview, selection, flight start, running flight
// and mission end. The menu road the start-up takes (open, wait, menu screen) runs here;
// the other states keep their names and wait, as their own work has not been built.
#include "cockpit/menus.h"
#include "cockpit/panel.h"
#include "cockpit/keycommand.h"
#include "cockpit/screens.h"
#include "core/app/frame.h"
#include "core/app/gameflow.h"
#include "core/base/debuglog.h"
#include "core/base/framestate.h"
#include "core/base/simglobals.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "world/world.h"

// Moves the game-flow machine by storing the next state's function in GameFlowState. Opening the
// menu prepares a backdrop flight if none is under way, waits until FlowWaitFrames is negative,
// then stays on the menu screen until Esc. Leaving goes through FlowMenuHandle, which restores the
// pause state saved at opening and picks the following state. FlowReturnToMenus reuses the same
// leaving and backdrop steps to go from a flight back to the menus.
static uint8_t s_menuBackdropReady;

void FlowKeyClear(void) { FlowKey = FLOW_KEY_NONE; }

// Clears just the running bit of FlightBits; the other bits survive.
void FlowMenuMode(void)
{
    PanelFlowVariables.menuChosen = 1;
    RegionWindowRefresh.recompute = 1;
    InFlightMenuActive = 0;
    CameraSelectors.viewSequence = -1;
    FlightActive = 0;
    FlightBits &= (uint8_t)~FLIGHT_BIT_RUNNING;
}

void FlowMenuBackdrop(void)
{
    CameraSelectors.sceneMode = 2;
    if (FlightKind == 2) s_menuBackdropReady = 1;
    PanelModeToggle();
    InFlightMenuActive = 1;
    ViewCameraSweep();
    FirstFlightFrame();
    ViewWindowLetterbox();
}

void FlowMenuBackdropRender(void)
{
    FlowMenuBackdrop();
    RenderWorldFrame();
}

void FlowMenuOpen(void)
{
    if (FlowMode == 0) {
        // No flight under way: a free flight is loaded as the menu's backdrop.
        FlightStart();
        ScreenStateReset();
        // Kind 2 must stand while the mission loads and the backdrop is set up, since
        // FlowMenuBackdrop tests it. It returns to 0 only after the frame has been rendered.
        FlightKind = 2;
        MissionInit();
        FlowMenuBackdropRender();
        PlayerStateByte &= (uint8_t)~8u;
        FlightKind = 0;
        PanelFlowVariables.redrawCount = 3;
        FlowWaitFrames = 4;
    } else {
        // A negative count lets FlowMenuOpenWait go on at its first call, as there is no backdrop
        // to wait for.
        FlowWaitFrames = -1;
    }
    g_menuState.briefingPage = 0;
    // Saved before the lines below overwrite SimPaused; FlowMenuHandle puts it back.
    QuitPromptSavedPause = (uint8_t)SimPaused;
    if (WorldBehindScreens == 0) SimPaused = -1;
    else if (LocalPlay == 1) SimPaused = 1;
    GameFlowState = FlowMenuOpenWait;
}

void FlowMenuOpenWait(void)
{
    if (FlowWaitFrames >= 0) return;
    if (WorldBehindScreens == 0) FlightActive = 0;
    PauseMenuOpen();
    ScreenStateReset();
    // In a network game the sound loops keep running behind the menu.
    if (!NetFlowFlags.networkGame) SoundsStopLoops();
    ScreenHold = 0;
    SimExitCode = 0;
    ScreenQueue.scale = 9;
    MenuFieldStep();
    FlowKeyClear();
    GameFlowState = FlowMenuScreen;
}

void FlowMenuScreen(void)
{
    // The menu's keys and actions come with the in-flight menu; Esc closes it.
    if (FlowPendingKey) {
        FlowKey = (int8_t)FlowPendingKey;
        FlowPendingKey = 0;
    }
    if (FlowKey == FLOW_KEY_NONE) {
        EndRequest = 0;
        return;
    }
    if (FlowKey == FLOW_KEY_ESC) {
        g_menuState.briefingPage = 0;
        ScreenStateReset();
        FlowMenuHandle();
        EndRequest = 0;
    }
    // Runs after FlowMenuHandle has chosen the next state, so that state does not see the Esc
    // again. Other keys are dropped here and leave EndRequest as it was.
    FlowKeyClear();
}

void FlowMenuHandle(void)
{
    if (WorldBehindScreens == 1) FlightActive = 1;
    // Comes second so that the saved flight flag wins over the 1 set above when the menu was
    // entered from a flight.
    if (MenuFromFlight) FlightActive = QuitPromptSavedFlight;
    PauseMenuClose();
    ScreenStateReset();
    SimPaused = (int8_t)QuitPromptSavedPause;
    AppResumeHook();
    FlowSecondsLeft = -1;
    FlowWaitFrames = -1;
    FlowSecondsLeftLong = -1;
    // An active next state takes priority over the return state. With neither set, GameFlowState
    // stays as it is.
    if (FlowMenuNextActive) {
        GameFlowState = FlowMenuNextState;
        if (GameFlowState == game0a || GameFlowState == redoselect) PanelFlowVariables.menuChosen = 1;
    } else if (FlowMenuReturnState) {
        GameFlowState = FlowMenuReturnState;
        if (GameFlowState == redoselect) FlightActive = 0;
    }
}

void FlowMenuClose(void)
{
    if (InFlightMenuActive) InFlightMenuActive = 2;
    MenuFromFlight = 1;
    // The work is in the condition: keys are dispatched until MenuKeyDispatch returns 0.
    while (MenuKeyDispatch()) {
    }
    PauseMenuClose();
    // Unlike FlowMenuHandle, this always ends the pause instead of restoring the saved one, and it
    // leaves GameFlowState alone.
    SimPaused = 0;
    AppResumeHook();
    s_menuBackdropReady = 0;
    ScreenStateReset();
}

void FlowReturnToMenus(void)
{
    NetFlowFlags.client = 0;
    MusicPause();
    FlowStartChoice = 12;
    FlightKind = 12;
    MenuFromFlight = 1;
    while (MenuKeyDispatch()) {
    }
    FlowMenuHandle();
    FlowMenuBackdrop();
    // Must follow the two calls above: FlowMenuHandle can set FlightActive again and
    // FlowMenuBackdrop sets InFlightMenuActive, and both have to end at 0.
    FlowMenuMode();
    SaveMissionOverride();
    FadeLevel = FADE_FULL;
    FadeTarget = FADE_FULL;
}

// The states whose work belongs to the menu, preview, selection, flight and end-of-mission
// issues: each keeps its name and holds the machine where it is.
void FlowMenuKeyWait(void) {}
void FlowMenuPageWait(void) {}
void FlowMenuTimeout(void) {}
void FlowPreviewOpen(void) {}
void FlowPreviewPage(void) {}
void FlowPreviewInputWait(void) {}
void FlowPreviewInput(void) {}
void redoselect(void) {}
void select1c(void) {}
void select1d(void) {}
void FlowHostListen(void) {}
void FlowHostSearch(void) {}
void FlowNetFail(void) {}
void FlowNetFailWait(void) {}
void FlowClientDataWait(void) {}
void FlowClientStartWait(void) {}
void FlowFadeWaitReselect(void) {}
void game0(void) {}
// FlowMenuHandle compares GameFlowState with the address of this function and of redoselect, so
// both must remain separate functions even with empty bodies.
void game0a(void) {}
void game1(void) {}
void game1a(void) {}
void game1b(void) {}
void game2dd(void) {}
void game5(void) {}
void FlowBriefWaitA(void) {}
void FlowBriefWaitB(void) {}
void endzoom(void) {}
void game6(void) {}
void game6a(void) {}
void gamefadeIN(void) {}
void FlowClockStart(void) {}
void FlowGroundStartWait(void) {}
void FlowRunning(void) {}
void FlowIdle(void) {}
void FlowCrashLandWait(void) {}
void FlowCrashLandScreen(void) {}
void FlowBailoutWait(void) {}
void FlowBailoutScreen(void) {}
void FlowNetGameOver(void) {}
void FlowOutcomeWait(void) {}
void FlowOutcomeScreen(void) {}
void FlowOutcomeKeyWait(void) {}
void FlowOutcomeChoice(void) {}
void FlowAfterDeath(void) {}
void FlowRespawnWait(void) {}
void FlowDebriefWait(void) {}
void FlowDebriefKey(void) {}
void FlowDebriefDone(void) {}
void FlowEndFlight(void) {}
void FlowPauseWait(void) {}
void FlowPauseResume(void) {}
