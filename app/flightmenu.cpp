// The in-flight menu's game-flow side: FlowMenuOpen (a free flight loaded behind the menu when
// no flight is under way), the menu screen with its keys and action codes, the text entry,
// confirmation and time-out waits, closing and pumping the menu, the mission preview pages,
// the free-flight start, the end-to-menus routine, and the mouse turned into menu keys.
#include "app/flightmenu.h"

#include <cstdint>
#include <cstdlib>

#include "app/flightstart.h"
#include "app/frame.h"
#include "app/gameflow.h"
#include "app/input.h"
#include "app/keyboard.h"
#include "app/missionselect.h"
#include "cockpit/keycommand.h"
#include "cockpit/menus.h"
#include "cockpit/overlays.h"
#include "cockpit/panel.h"
#include "cockpit/screens.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "net/netreplay.h"
#include "render/worldrender.h"
#include "sim/simloop.h"
#include "sound/sound.h"
#include "world/world.h"

// Runs the in-flight menu as a chain of game-flow states, where GameFlowState holds the function
// to run and a step either returns to wait or stores another state. Opening leads through
// FlowMenuOpenWait to FlowMenuScreen, which turns keys into menu moves, questions and the action
// codes carried out by FlowMenuAction. FlowMenuHandle closes the menu, restores the saved view and
// passes control to the next or the return state. The steps share FlowKey, FlowPendingKey and the
// remembered confirmation, so the order in which these are set and cleared decides whether a key
// acts once, twice or not at all.
int16_t PreviewPage;
uint8_t MenuBackdropReady;
uint8_t PendingViewAction;
uint8_t NetLeaveRequested;
MouseMenuStateRec MouseMenuState;

enum : int8_t {
    KEY_MINUS = 0x0c, KEY_TAB = 0x0f, KEY_HOME = 0x47, KEY_UP = 0x48, KEY_PGUP = 0x49,
    KEY_LEFT = 0x4b, KEY_RIGHT = 0x4d, KEY_PAD_PLUS = 0x4e, KEY_END = 0x4f, KEY_DOWN = 0x50,
    KEY_PGDN = 0x51,
};
// The release code of the keypad plus, its press code with bit 7 set. It does not fit a signed
// byte, hence the separate int enumeration.
enum : int { KEY_PAD_PLUS_UP = 0xce };

// The confirmation an item asked for: the remembered code, and whether it was answered.
static struct {
    // Set by MenuEnter when it asks, and cleared when the answer is used, when it is refused, or
    // when the menu ends. While it is set, FlowMenuScreen takes nothing from the menu queue.
    uint8_t pending;
    uint8_t answered;
    uint16_t code;
} s_confirm;

static bool NetGame(void) { return NetFlowFlags.networkGame != 0; }
// These are the numbered missions: FlightKind is the mission number plus 10, so 11 to 135 stand
// for 1 to 125.
static bool Numbered(uint16_t kind) { return kind >= 11 && kind <= 135; }

void FlowKeyClear(void)
{
    // Drops the waiting key and also marks the current one as consumed; FlowKeyConsumedClear takes
    // back only that mark.
    FlowKey = FLOW_KEY_NONE;
    KeyFrame.keyConsumed = 1;
}
void FlowKeyConsumedClear(void) { KeyFrame.keyConsumed = 0; }
int FlowAnyKeyLatch(void) { return KeyFrame.anyKey != 0; }
void FlowPendingEscSet(void) { FlowPendingKey = FLOW_KEY_ESC; }
int FlowMenuStyleTwo(void) { return 2; }

// --- mouse ---------------------------------------------------------------------------------

int MouseButtonsSample(void)
{
    // Only the two lowest button bits are kept, so the value is 0 to 3.
    MouseMenuState.buttons = InputEventState.mouseButtons & 3;
    return MouseMenuState.buttons;
}
int MouseButtonsRead(void) { return MouseButtonsSample(); }
// Belongs after the frame's mouse handling: the edge tests compare the sample with these copies,
// and copying earlier would hide each press and release.
void MouseButtonsRemember(void)
{
    MouseMenuState.buttonsLast = MouseMenuState.buttons;
    MouseMenuState.wheelLast = MouseMenuState.wheel;
}
int MouseClickEdge(void)
{
    const MouseMenuStateRec &m = MouseMenuState;
    // A change between pressed states counts as well, such as 1 to 3 or 3 to 1; letting go of
    // everything does not.
    return (m.buttons != 0 && m.buttons != m.buttonsLast && !EditorActive) ? 1 : 0;
}

// Gives at most one key per call, in the order button, horizontal movement, vertical movement,
// wheel. A button code returns before the movement is added, so that call's movement is dropped.
int MouseMenuKey(void)
{
    MouseMenuStateRec &m = MouseMenuState;
    uint64_t now = SimClock.elapsedMs;
    m.wheel = InputEventState.mouseWheel;
    int code = 0;
    if (m.buttonsLast == 0) {
        if (m.buttons & 1) {
            // A press that comes within MOUSE_REPEAT_MS of a movement step gives no Enter, so a
            // click at the end of a movement does not choose an item.
            if (now >= m.repeatDeadline) code = FLOW_KEY_ENTER;
        } else if (m.buttons == 2) {
            code = FLOW_KEY_ESC;
        } else if (m.buttons == 0) {
            KeyShiftPressLatch = 0;
        }
    } else if (m.buttons == 0) {
        // Letting go of the buttons sends the release code once, because buttonsLast is 0 by the
        // next remembered sample.
        code = KEY_PAD_PLUS_UP;
    }
    if (code) return code;

    m.x += InputEventState.mouseDx;
    m.y += InputEventState.mouseDy;
    // Distance is measured from the last step, not per call, so slow movement adds up: with a
    // limit of 10, three calls of 4 reach 12 and give one step.
    int32_t dx = m.x - m.anchorX, dy = m.y - m.anchorY;
    bool held = m.buttons & 1;
    if (std::abs(dx) > g_simConfig.mouseSensX) {
        // Both anchors move, so the vertical distance gathered so far is discarded and a diagonal
        // movement does not give a second key at once.
        m.anchorX = m.x;
        m.anchorY = m.y;
        m.repeatDeadline = now + MOUSE_REPEAT_MS;
        // With the left button held, movement changes a value instead of moving the selection:
        // left is minus and right is plus.
        if (held) return dx < 0 ? KEY_MINUS : KEY_PAD_PLUS;
        return dx < 0 ? KEY_LEFT : KEY_RIGHT;
    }
    if (std::abs(dy) > g_simConfig.mouseSensY) {
        m.anchorX = m.x;
        m.anchorY = m.y;
        m.repeatDeadline = now + MOUSE_REPEAT_MS;
        if (held) return dy < 0 ? KEY_MINUS : KEY_PAD_PLUS;
        return dy < 0 ? KEY_UP : KEY_DOWN;
    }
    if (m.wheel != 0) {
        m.anchorX = m.x;
        m.anchorY = m.y;
        return m.wheel > 0 ? KEY_PAD_PLUS : KEY_MINUS;
    }
    // The wheel has stopped since the last remembered sample, so its plus or minus is ended with
    // one release code.
    if (m.wheelLast != 0) return KEY_PAD_PLUS_UP;
    return 0;
}

// --- presentation for menus ----------------------------------------------------------------

void FlowMenuMode(void)
{
    // Callers that also rebuild the backdrop run this after FlowMenuBackdrop, which sets
    // InFlightMenuActive to 1; here it goes back to 0.
    PanelFlowVariables.menuChosen = 1;
    RegionWindowRefresh.recompute = 1;
    InFlightMenuActive = 0;
    ReselectMarker = 1;
    CameraSelectors.viewSequence = -1;
    FlightActive = 0;
    FlightBits &= (uint8_t)~FLIGHT_BIT_RUNNING;
}

void FlowMenuBackdrop(void)
{
    KeyViewReset();
    CameraSelectors.sceneMode = 2;
    // Tells FlowMenuHandle that the key view was reset for a free-flight backdrop and must be
    // restored on closing.
    if (FlightKind == 2) MenuBackdropReady = 1;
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

// KeyScreenAction runs as if the menu were up.
static void ScreenActionInMenu(int8_t sceneMode)
{
    // The old value is put back rather than 0, because FlowMenuClose marks a closing menu with 2
    // before it comes here.
    uint8_t was = InFlightMenuActive;
    InFlightMenuActive = 1;
    KeyScreenAction(sceneMode);
    InFlightMenuActive = was;
}

// --- open, close, pump -----------------------------------------------------------------------

void FlowMenuOpen(void)
{
    if (FlowMode == 0) {
        // No flight under way: a free flight is loaded as the menu's backdrop.
        FlowMode = 0;
        FlightStart();
        ScreenStateReset();
        // The kind is 2 only while the backdrop is built, so that FlowMenuBackdrop marks it ready.
        // It returns to 0 below, which the closing code reads as no flight under way.
        FlightKind = 2;
        MissionInit();
        // The backdrop is no flight of the player's: nothing of it is recorded.
        if (NetFlowFlags.replayMode == REPLAY_RECORDING) ReplayModeOff();
        FlowMenuBackdropRender();
        // Under a hardware driver the world is drawn behind the screens every frame (and the
        // frame's buffers are cleared): the paused backdrop flight keeps being drawn and fades
        // in, or the menu would stand on black after its one render pass.
        if (WorldBehindScreens) {
            FlightActive = 1;
            FadeTarget = 0;
        }
        PlayerStateByte &= (uint8_t)~8u;
        FlightKind = 0;
        PanelFlowVariables.redrawCount = 3;
        // FlowMenuOpenWait holds the menu back until this counter is negative; the branch for a
        // flight under way sets -1 and so does not wait.
        FlowWaitFrames = 4;
    } else {
        FlowWaitFrames = -1;
    }
    g_menuState.briefingPage = 0;
    // Must be saved before the next lines change SimPaused; FlowMenuHandle puts it back on
    // closing.
    QuitPromptSavedPause = (uint8_t)SimPaused;
    if (WorldBehindScreens == 0) SimPaused = -1;
    else if (LocalPlay == 1) SimPaused = 1;  // a network game keeps running
    GameFlowState = FlowMenuOpenWait;
}

void FlowMenuOpenWait(void)
{
    // The counter is only tested here, so the menu appears after it has been counted down below 0
    // elsewhere.
    if (FlowWaitFrames >= 0) return;
    if (WorldBehindScreens == 0) FlightActive = 0;
    PauseMenuOpen();
    ScreenStateReset();
    // In a network game the flight goes on behind the menu, so its looping sounds are left
    // running.
    if (!NetGame()) SoundsStopLoops();
    ScreenHold = 0;
    g_menuFlow.panelMenu = 0;
    SimExitCode = 0;
    ScreenQueue.scale = 9;
    MenuFieldStep();
    // Discards the key that may still be waiting from the opening, so it does not act on the first
    // menu page.
    FlowKeyClear();
    GameFlowState = FlowMenuScreen;
}

// Takes one step back in the menu. A positive result of MenuKeyDispatch means that a menu is still
// up, so only its fields are refreshed; otherwise the rest of the function closes the menu and
// chooses the following state.
void FlowMenuHandle(void)
{
    if (WorldBehindScreens == 1) FlightActive = 1;
    int r = MenuKeyDispatch();
    // A menu with this flag is left completely: the dispatch repeats until it returns 0, instead
    // of stopping at the menu above.
    if (MenuCurrentFlags() & 0x8000)
        while (r != 0) r = MenuKeyDispatch();
    if (r > 0) {
        MenuFieldStep();
        g_menuFlow.closeRequest = 0;
        // When the way on leads to a mission selection, the page of the numbered mission is queued
        // again; FlightKind 15 asks for page 5.
        if (FlowMenuNextActive && (FlowMenuNextState == game0a || FlowMenuNextState == redoselect) &&
            Numbered(FlightKind)) {
            ScreenQueueAdd(0x46);
            ScreenQueueAdd((uint16_t)(SCREEN_PAGE_M | (FlightKind - 10)));
            PanelFlowVariables.menuChosen = 1;
        }
        return;
    }
    if (MenuFromFlight) {
        // Back over the flight: the presentation as it was when the menu opened.
        FlowKeyConsumedClear();
        FlightActive = FlowMenuSaved.flightActive;
        CameraSelectors.viewSelector = FlowMenuSaved.viewSelector;
        CameraSelectors.cameraSelector[0] = FlowMenuSaved.cameraSelector;
        CameraSelectors.sceneMode = FlowMenuSaved.sceneMode;
    }
    if (FlightActive == 1 || FirstMenuMarker) {
        ScreenRefreshCount = 3;
        FirstMenuMarker = 0;
    }
    // Comes after the restore above, so a saved negative selector is also replaced by 0, except on
    // the way to game0a.
    if (!(FlowMenuNextActive && FlowMenuNextState == game0a) && CameraSelectors.viewSelector < 0)
        CameraSelectors.viewSelector = 0;
    if (MenuBackdropReady) {
        InFlightMenuActive = 1;
        KeyViewRestore();
        if (FlowMenuSaved.viewSelector == 6) CameraSelectors.outsideView = 0;
        MenuBackdropReady = 0;
        // The screen action remembered by FlowMenuViewPreview is replayed here, but not when no
        // flight is under way.
        if (PendingViewAction && FlightKind != 0) ScreenActionInMenu((int8_t)PendingViewAction);
        InFlightMenuActive = 0;
        if (CameraSelectors.outsideView) ViewCameraSweep();
        else ViewSequenceUpdate();
    }
    PauseMenuClose();
    ScreenStateReset();
    // Returns to the pause state from before the menu, so a flight that was already paused stays
    // paused.
    SimPaused = (int8_t)QuitPromptSavedPause;
    AppResumeHook();
    ScreenQueue.done = 1;
    FlowSecondsLeft = -1;
    FlowWaitFrames = -1;
    FlowSecondsLeftLong = -1;
    // A requested next state takes precedence over the return state. FlowMenuViewPreview, for
    // example, sets both to redoselect, so either route starts the selection again.
    if (FlowMenuNextActive) {
        GameFlowState = FlowMenuNextState;
        if (GameFlowState == game0a || GameFlowState == redoselect) PanelFlowVariables.menuChosen = 1;
    } else {
        // The menu opened at start-up has no state to return to: it opens again.
        GameFlowState = FlowMenuReturnState ? FlowMenuReturnState : FlowMenuOpen;
        if (GameFlowState == redoselect) FlightActive = 0;
    }
}

void FlowMenuPump(void)
{
    // Set first, so that FlowMenuHandle restores the saved view and camera. The loop leaves all
    // open menus before that final call.
    MenuFromFlight = 1;
    while (MenuKeyDispatch() != 0) {
    }
    FlowMenuHandle();
}

// Closes all menus without choosing a following state: the caller must set GameFlowState itself,
// as FlowStartFreeFlight and FlowPreviewInput do.
void FlowMenuClose(void)
{
    if (InFlightMenuActive) InFlightMenuActive = 2;
    MenuFromFlight = 1;
    // The saved presentation is changed before the menus are left, so the old flight counts as
    // inactive and a view selector other than 6 becomes 0.
    if (FlowMenuSaved.viewSelector != 6) FlowMenuSaved.viewSelector = 0;
    FlowMenuSaved.flightActive = 0;
    if (FlightKind == 0) {
        FlowMenuSaved.cameraSelector = 1;
        FlowMenuSaved.sceneMode = 0;
    }
    while (MenuKeyDispatch() != 0) {
    }
    PauseMenuClose();
    if (PendingViewAction && FlightKind != 0) {
        FlowMenuSaved.sceneMode = (int8_t)PendingViewAction;
        ScreenActionInMenu((int8_t)PendingViewAction);
    }
    PendingViewAction = 0;
    // Always resumes, unlike FlowMenuHandle, which restores the saved pause state.
    SimPaused = 0;
    AppResumeHook();
    MenuBackdropReady = 0;
    ScreenStateReset();
}

void FlowMenuQueueDrain(void)
{
    // A menu that keeps its action index while nothing is queued ends the drain too.
    while (g_menuState.actionIndex >= 0 && MenuQueueNext() != 0) {
    }
    FlowKey = FLOW_KEY_NONE;
    EndRequest = 0;
}

void FlowMenuViewPreview(void)
{
    // The scene is remembered as an action that FlowMenuHandle or FlowMenuClose runs again later;
    // 0 means that there is none.
    PendingViewAction = (uint8_t)CameraSelectors.sceneMode;
    FlightActive = 1;
    CameraSelectors.viewSelector = 1;
    CameraSelectors.viewSelector = 5;
    // Without a world drawn behind the screens the flight does not stay active while the menu is
    // up.
    if (WorldBehindScreens == 0) FlightActive = 0;
    CameraSelectors.viewSelector = -1;
    MenuRedrawCurrent();
    if (FlowMenuReturnState == endzoom || FlowMenuReturnState == game1b) {
        // Closing the menu starts the selection again.
        FlowMenuNextState = redoselect;
        FlowMenuReturnState = redoselect;
        FlowMenuNextActive = 1;
        ReselectMarker = 1;
    }
}

void FlowNetLeaveNotice(void)
{
    // Callers need no test of their own: without a request nothing happens, and the request is
    // cleared before leaving, so it is carried out once.
    if (!NetLeaveRequested) return;
    OffRecordNoticeUntil = SimClock.realSeconds + 6;
    NetLeaveRequested = 0;
    NetLeaveGame();
}

void FlowReturnToMenus(void)
{
    NetFlowFlags.client = 0;
    MusicPause();
    FlowStartChoice = 12;
    FlightKind = 12;
    // FlowMenuPump also stores a following state, so the caller has to set GameFlowState after
    // this function, as action 110 does.
    FlowMenuPump();
    FlowMenuBackdrop();
    FlowMenuMode();
    SaveMissionOverride();
    FadeLevel = FADE_FULL;
    FadeTarget = FADE_FULL;
}

void FlowStartFreeFlight(void)
{
    // Cleared first, or FlowMenuClose would replay the remembered screen action over the flight
    // that is about to start.
    PendingViewAction = 0;
    FlowMenuClose();
    FlightStart();
    SceneryStreamingOn[0] = 0;
    SceneryStreamingOn[1] = 0;
    FlightKind = 2;
    // The chosen start position is kept across MissionInit and put back even if that fails.
    int16_t startPosition = FlowSimMarks.startPosition;
    int failed = MissionInit();
    FlowSimMarks.startPosition = startPosition;
    if (failed) return;  // MissionInit has set the exit code
    // Mode 1 is set by menu action 12 and mode 2 by action 13; a value other than 1 starts in the
    // air.
    if (FlowStartMode == 1) PlayerResetStub();
    else PlayerStartAir();
    FadeLevel = FADE_FULL;
    FadeTarget = FADE_FULL;
    MissionStartHook();
    MissionSetStartView();
    MenuSetSelection(2);
    ScreenStateReset();
    FlowKeyConsumedClear();
    PlayerStateByte |= 8;
    PanelFlowVariables.menuChosen = 0;
    FlightActive = 1;
    PanelFlowVariables.redrawCount = 3;
    CameraSelectors.viewSelector = 5;
    CameraSelectors.cameraSelector[0] = (uint8_t)-1;
    CameraSelectors.viewSequence = -1;
    // Every free flight starts in the cockpit, as the first one does: the start zoom waits for
    // the cockpit view, and an outside view the last flight ended in (the chase view, the
    // pilot under his parachute) would hold it with the screen faded out.
    CameraSelectors.outsideView = 0;
    PanelFlowVariables.mapOverlayBlink = 1;
    ScreenHold = 1;
    // Marks a flight as under way, so the next FlowMenuOpen lays the menu over it instead of
    // loading a backdrop.
    FlowMode = 1;
    FlowWaitFrames = 4;
    GameFlowState = game5;
}

// --- actions -----------------------------------------------------------------------------------

static void OverlayOff(uint16_t code)
{
    // Once an exit code is set the run is ending, and the overlay is left alone.
    if (SimExitCode == 0) PauseOverlayOff(code);
}

void FlowMenuAction(uint16_t code)
{
    switch (code) {
    case 1: case 23: break;
    case 2:
        SimExitCode = -1;
        g_runResultBlock.exitMode = 4;  // the launcher leaves
        break;
    case 3:
        MenuLimitsCheck();
        ScreenQueue.settingsChanged = 1;
        break;
    case 4:
        FlowNetLeaveNotice();
        FlowMenuPump();
        break;
    case 10:
        GameFlowState = FlowPreviewOpen;
        // A way on to game0a that is already chosen is kept; otherwise the preview is also stored
        // as the next state.
        if (FlowMenuNextState != game0a) {
            FlowMenuNextState = FlowPreviewOpen;
            FlowMenuNextActive = 1;
        }
        FlowMenuQueueDrain();
        break;
    case 11:
        MenuSetSelection(0);
        SimExitCode = -1;
        break;
    case 12:
        FlowStartMode = 1;
        FlowMenuViewPreview();
        break;
    case 13:
        FlowStartMode = 2;
        FlowMenuViewPreview();
        break;
    case 24:
        OverlayOff(code);
        GameFlowState = FlowIdle;
        break;
    case 26: case 27: case 28: case 29: case 30: case 31:
        OverlayOff(code);
        FlowStartChoice = 2;
        FlowStartFreeFlight();
        FlowMenuStarted = 1;
        break;
    case 32: FlowMenuHandle(); break;
    case 33:
        MissionStatsClear();
        MenuLimitsCheck();
        // The waiting Escape makes FlowMenuScreen leave the page after the statistics have been
        // cleared.
        FlowPendingEscSet();
        break;
    case 109:
        if (FlightKind == 2) {
            FlowMenuPump();
            FlowMenuBackdrop();
            FlowStartFreeFlight();
        }
        break;
    case 110:
        if (NetGame()) {
            MenuSoundAndTimer();  // refused
        } else {
            FlowReturnToMenus();
            // Set after FlowReturnToMenus, because the pump inside it stores a state of its own.
            GameFlowState = redoselect;
        }
        break;
    case 111:
        // Two items carry 111: "End Mission - Return to Base" on the Game page, and
        // "Visibility" (0x6F) on the Display page, whose option action must not end the run.
        if (MenuCurrent == &MenuTable[MENU_DISPLAY]) {
            OverlayOff(code);
        } else if (FlowMenuStarted) {
            MenuSetSelection(2);
            SimExitCode = -1;
            g_runResultBlock.exitMode = 5;  // the launcher goes back to its menus
        }
        break;
    case 112:
        if (NetGame()) {
            MenuSoundAndTimer();
        } else {
            OverlayOff(code);
            FlowNetLeaveNotice();
        }
        FlowMenuPump();
        break;
    case 181: case 182:
        OverlayOff(code);
        FlowMenuPump();
        break;
    default: OverlayOff(code); break;
    }
}

// --- the menu screen ---------------------------------------------------------------------------

static const int8_t kFieldKeys[] = {0x1e, 0x14, 0x25, 0x26, 0x30, 0x21, 0x32, 0x18};

static bool FieldKey(int8_t key)
{
    // This key works in a network game as well; the test below refuses the others there.
    if (key == 0x24) return true;
    if (NetGame()) return false;
    for (int8_t k : kFieldKeys)
        if (k == key) return true;
    return false;
}

static int8_t MapMenuKey(int8_t key)
{
    bool shift = KeyShiftPressLatch != 0;
    // Keypad 5 acts as Escape in both kinds of menu.
    if (key == FLOW_KEY_PAD5) return FLOW_KEY_ESC;
    if (MenuCurrentFlags() & 0x04) {
        // A row menu: the vertical keys choose, Tab moves along the row.
        if (key == KEY_UP || key == KEY_DOWN || key == KEY_PGUP || key == KEY_PGDN) return FLOW_KEY_ENTER;
        if (key == KEY_TAB) return shift ? KEY_LEFT : KEY_RIGHT;
        return key;
    }
    // In a column menu Tab steps down and Shift with Tab steps up; the other keys pass unchanged.
    if (key == KEY_TAB) return shift ? KEY_UP : KEY_DOWN;
    return key;
}

static void MenuEnter(void)
{
    ScreenQueue.done = 0;
    // A modal page normally goes on to the time-out wait; a question or an action further down can
    // replace that state.
    if (MenuCurrentIsModal()) {
        FlowSecondsLeft = -1;
        GameFlowState = FlowMenuTimeout;
    }
    int code = 0;
    // Second pass, after a yes: the remembered code is used without closing another item, and the
    // record is cleared so it runs once.
    if (s_confirm.pending && s_confirm.answered) {
        MenuRedrawCurrent();
        code = s_confirm.code;
        s_confirm.pending = 0;
        s_confirm.answered = 0;
        g_menuFlow.fromConfirmation = 0;
    } else if (!s_confirm.pending) {
        int r = MenuCloseCurrent();
        while (r >= 0 && (MenuCurrentItemFlags() & 0x800)) r = MenuCloseCurrent();
        if (r < 0) {
            // A negative result ends the menu and carries its action in the low 15 bits: -32756
            // gives 12.
            code = r & 0x7fff;
            ScreenQueue.done = 1;
        } else {
            // An item that opens a sub-menu may carry an action of its own: "Takeoff From . . ."
            // sets the ground start (12) and "or Land At . . ." the air start (13) as their lists
            // open. Dropping it left every free flight starting in the air.
            code = r & 0x7fff;
        }
        // The action is put aside and a question is shown instead. The key is cleared, since the
        // Enter that chose the item would otherwise answer yes at once.
        if (code > 0 && (g_menuFlow.itemConfirm || (MenuCurrentFlags() & 0x10))) {
            s_confirm.pending = 1;
            s_confirm.answered = 0;
            s_confirm.code = (uint16_t)code;
            ScreenQueueAdd(0x5d);
            FlowKeyClear();
            GameFlowState = FlowMenuPageWait;
            return;
        }
    }
    if (code > 0) FlowMenuAction((uint16_t)code);
}

// One frame of the menu: handles keys and queued items until none is left, the menu ends or the
// state changes, then sets up drawing. A mouse key replaces a keyboard key of the same frame.
void FlowMenuScreen(void)
{
    int mouse = MouseMenuKey();
    if (mouse) FlowKey = (int8_t)mouse;
    if (ScreenQueue.entryState == 9) {
        // A free text entry.
        ScreenQueueAdd(0x19);
        ScreenQueue.entryParams[0] = 0x7f;
        ScreenQueue.entryParams[1] = 0x20;
        ScreenQueue.entryParams[2] = 0x20;
        ScreenQueue.entryStyle = ScreenQueue.entryStyleData;
        ScreenQueue.done = 2;
        GameFlowState = FlowMenuKeyWait;
        return;
    }
    do {
        int queued = 0;
        // The queue rests during a question, so its next entry cannot come between the question
        // and the answer.
        if (g_menuState.actionIndex >= 0 && !s_confirm.pending) queued = MenuQueueNext();
        else MenuPauseItemReset();
        // A key left by a wait state replaces whatever was pressed in this frame.
        if (FlowPendingKey) {
            FlowKey = (int8_t)FlowPendingKey;
            FlowPendingKey = 0;
        }
        // Queued values from 1 to 127 are treated as key presses, but only when no real key is
        // waiting.
        if ((FlowKey == 0 || FlowKey == FLOW_KEY_NONE) && queued > 0 && queued < 0x80)
            FlowKey = (int8_t)queued;
        if (FlowKey == FLOW_KEY_NONE && !s_confirm.pending) {
            EndRequest = 0;
            break;
        }
        int8_t key = FlowKey;
        // The key is taken before it is handled, so the next turn of the loop does not act on it
        // again.
        FlowKey = FLOW_KEY_NONE;
        if (FieldKey(key)) {
            g_menuState.briefingPage = 0;
            MenuFieldSelect(key);
            if (g_menuState.actionIndex >= 0) {
                if (g_menuFlow.closeRequest) FlowMenuHandle();
                MenuFieldStep();
                ScreenStateReset();
            }
            continue;
        }
        switch (MapMenuKey(key)) {
        case FLOW_KEY_ESC:
            g_menuState.briefingPage = 0;
            g_menuFlow.panelAction = 0;
            ScreenStateReset();
            FlowNetLeaveNotice();
            FlowMenuHandle();
            EndRequest = 0;
            break;
        case FLOW_KEY_R: FlowMenuAction(4); break;
        case FLOW_KEY_ENTER: MenuEnter(); break;
        case KEY_UP: case KEY_PGUP: MenuNextItem(); break;
        case KEY_DOWN: case KEY_PGDN: MenuPrevItem(); break;
        case KEY_LEFT: MenuNextItemCore(); break;
        case KEY_RIGHT: MenuPrevItemCore(); break;
        default: break;
        }
        // A handler has chosen another state, so further keys are not for this screen.
        if (GameFlowState != FlowMenuScreen) break;
    } while (g_menuState.actionIndex >= 0);

    if (InFlightMenuActive) {
        bool idle = ScreenQueue.done != 0 || ScreenQueue.ids[0] == 0;
        if (idle && g_menuFlow.needsDraw) {
            if (WorldBehindScreens == 0) ScreenStateReset();
            PauseMenuBuild();
            ScreenQueue.show = 1;
        }
        uint16_t flags = MenuCurrentFlags();
        bool small = g_displayMode.currentCode == SCREEN_KIND_SMALL;
        // Flag 0x40 alone gives 12, 0x80 with or without 0x40 gives 13, and neither gives 14
        // unless 0x20 keeps the present scale. The small screen has its own set of 6, 7 and 8.
        if ((flags & 0xc0) == 0x40) ScreenQueue.scale = small ? 6 : 12;
        else if (flags & 0x80) ScreenQueue.scale = small ? 7 : 13;
        else if (!(flags & 0x20)) ScreenQueue.scale = small ? 8 : 14;
    }
    // The menu has ended without a question on screen, so an old confirmation must not carry over
    // to the next menu.
    if (g_menuState.actionIndex < 0 && GameFlowState != FlowMenuPageWait) s_confirm.pending = 0;
}

// Waits for the text entry: done is 2 while it runs and 1 or negative when it is over. Escape goes
// back into the menu in the same frame, a finished entry as Enter in the next one.
void FlowMenuKeyWait(void)
{
    bool entryDone = ScreenQueue.done == 1 || ScreenQueue.done < 0;
    bool esc = FlowKey == FLOW_KEY_ESC || FlowKey == FLOW_KEY_PAD5;
    if (!(entryDone || esc) || SimExitCode != 0) return;
    ScreenQueue.entryState = 0;
    GameFlowState = FlowMenuScreen;
    if (esc) {
        FlowPendingKey = FLOW_KEY_ESC;
        FlowMenuScreen();
    } else {
        FlowPendingKey = FLOW_KEY_ENTER;
    }
}

// Yes leaves the record pending and sends an Enter, so the next FlowMenuScreen reaches MenuEnter a
// second time and runs the stored code. No drops the record and leaves the menu; other keys keep
// waiting.
void FlowMenuPageWait(void)
{
    if (FlowKey == FLOW_KEY_ENTER || FlowKey == FLOW_KEY_Y) {
        s_confirm.answered = 1;
        FlowPendingKey = FLOW_KEY_ENTER;
        g_menuFlow.fromConfirmation = 1;
        ScreenStateReset();
    } else if (FlowKey == FLOW_KEY_ESC || FlowKey == FLOW_KEY_PAD5 || FlowKey == FLOW_KEY_N) {
        s_confirm.pending = 0;
        g_menuState.actionIndex = -1;
        FlowMenuHandle();
    } else {
        return;
    }
    // FlowMenuHandle may have stored another state already, and that one is kept.
    if (GameFlowState == FlowMenuPageWait) GameFlowState = FlowMenuScreen;
}

void FlowMenuTimeout(void)
{
    // When the counter falls below 0 the page is left as if Escape had been pressed.
    if (FlowSecondsLeft >= 0) return;
    FlowPendingKey = FLOW_KEY_ESC;
    GameFlowState = FlowMenuScreen;
}

// --- mission preview -----------------------------------------------------------------------

void FlowPreviewOpen(void)
{
    if (PreviewPage < 0) PreviewPage = 0;
    ScreenStateReset();
    ScreenQueueAdd(0x54);
    ScreenQueueAdd((uint16_t)(SCREEN_PAGE_T | PreviewPage));
    ScreenQueueAdd(0x49);
    GameFlowState = FlowPreviewInputWait;
}

void FlowPreviewPage(void)
{
    // Redraws the page alone: two screen areas are cleared first, while the surrounding screens
    // queued by FlowPreviewOpen are not queued again.
    if (PreviewPage < 0) PreviewPage = 0;
    ScreenBoxDrawW(76, 300, 70, 175, 0, 0);
    ScreenBoxDrawW(227, 250, 184, 193, 0, 0);
    ScreenStateReset();
    ScreenQueueAdd((uint16_t)(SCREEN_PAGE_T | PreviewPage));
    GameFlowState = FlowPreviewInputWait;
}

void FlowPreviewInputWait(void)
{
    // The number field is added only when the page itself has finished.
    if (ScreenQueue.done == 0) return;
    ScreenQueueAdd(0x4a);  // the number entry field
    ScreenQueue.entryParams[0] = 0x20;
    ScreenQueue.entryParams[1] = 0;
    ScreenQueue.entryState = 1;
    ScreenQueue.entryStyle = 3;
    ScreenQueue.done = 2;  // entry running
    FlowKeyClear();
    GameFlowState = FlowPreviewInput;
}

void FlowPreviewInput(void)
{
    bool entryDone = ScreenQueue.done == 1 || ScreenQueue.done < 0;
    if (entryDone && SimExitCode == 0) {
        int n = ParseNumberField(1, 125);
        // A result of 0 means no usable number; the page is shown again and the entry restarts.
        if (n == 0) {
            FlowPreviewPage();
            return;
        }
        // Entry 5 becomes kind 15; the limit of 125 gives 135, the top of the range that Numbered
        // accepts.
        FlightKind = (uint16_t)(n + 10);
        FlowStartChoice = 1;
        FlowMenuStarted = 1;
        FlowMenuClose();
        FlowMenuBackdrop();
        FlowMenuMode();
        MenuSetSelection(1);
        FlowKeyConsumedClear();
        FlowSecondsLeftLong = 1;
        // Set last, after the menus are closed and the menu presentation has been rebuilt.
        GameFlowState = redoselect;
        return;
    }
    if ((FlowKey == FLOW_KEY_ESC || FlowKey == FLOW_KEY_PAD5) && SimExitCode == 0) {
        // Takes back the next state requested by action 10, so closing the menu later does not
        // lead into the preview.
        if (FlowMenuNextState != game0a) FlowMenuNextActive = 0;
        MenuFieldStep();
        GameFlowState = FlowMenuScreen;
        return;
    }
    int16_t page = PreviewPage;
    switch (FlowKey) {
    case KEY_HOME: page = 0; break;
    case KEY_END: page = 12; break;
    // Pages run from 0 to 12. At either end the number stays, but the page is still redrawn and
    // the number entry starts afresh.
    case KEY_PGDN: case KEY_DOWN: if (page < 12) page++; break;
    case KEY_PGUP: case KEY_UP: if (page > 0) page--; break;
    default: return;
    }
    PreviewPage = page;
    ScreenStateReset();
    FlowPreviewPage();
}
