// The frame step: SimRunFrame and everything one frame runs, the screen fade, the cockpit
// kind and pan, the view-window helpers and the overlay pass.
#include "app/frame.h"

#include <cstdlib>

#include "app/clockupdate.h"
#include "app/disptables.h"
#include "app/gameflow.h"
#include "app/input.h"
#include "app/rendstart.h"
#include "app/startup.h"
#include "cockpit/avionics.h"
#include "cockpit/editor.h"
#include "cockpit/hud.h"
#include "cockpit/hudopts.h"
#include "cockpit/keycommand.h"
#include "cockpit/optionpages.h"
#include "cockpit/overlays.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "cockpit/screens.h"
#include "cockpit/viewcmds.h"
#include "cockpit/views.h"
#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/fixmat.h"
#include "core/framepass.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "core/viewcore.h"
#include "gfx/bmfont.h"
#include "gfx/drvsoft.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/palette.h"
#include "gfx/tfdfont.h"
#include "net/netgame.h"
#include "platform/plcore.h"
#include "render/airportlights.h"
#include "render/farscene.h"
#include "render/view.h"
#include "render/worldrender.h"
#include "sim/flightstart.h"
#include "sim/projectiles.h"
#include "sim/simloop.h"
#include "world/world.h"

// Carries the program through one frame, from the heap check and clock to the present, and keeps
// the fade, cockpit pan and panel band state that lasts between frames. SimRunFrame drives the
// rest: GameFrame runs the current flow state first, and FlightActive, which that state may
// change, then decides whether the simulation and world are run or just the overlays. A negative
// SimExitCode is the stop signal; it is tested at several points, and once a scene is open it must
// be closed before returning 1. The window helpers share g_displayTable and s_bandInUse, so
// drawing code relies on the window that was applied last.
uint8_t ViewPanelMode = 0;
uint8_t CockpitKindApplied;
int32_t CockpitPanX;
int32_t CockpitPanY;
uint8_t CockpitPanRecompute;
void (*FlowCockpitHook)(void);
uint32_t FadeLastTarget = 0xFFFFFFFFu;
uint8_t FadeStepMode;
uint32_t FadeLastMicros;
uint8_t PalEffectResetRequest;
uint8_t FirstFlightFrameDone;
MemoryStatusWords g_memoryStatus;
uint32_t PhaseAccumulator;

// The panel band in use (the band fills still to run are g_panelBandFills).
static int32_t s_bandInUse;
// No panel mode has this value, so the first ViewWindowApply that gets to the comparison counts as
// a mode change and asks for full redraws.
static uint8_t s_lastPanelMode = 0xFF;

// SimRunFrame calls this once for its SceneBegin on every way out, early returns included, which
// keeps totSceneBegins and totSceneEnds in step.
static void SceneClose(void)
{
    g_driverVect.SceneEnd();
    DriverRunStats.totSceneEnds++;
}

// --- frame start ---------------------------------------------------------------------------

void HeapCheck(void)
{
    if (MemHeapCheck() != 0) {
        FatalMessage("SEVERE ERROR - HEAP MEMORY CORRUPTED\n");
        // Nothing stops here. SimRunFrame finds the negative code after FrameBegin and returns
        // before a scene has been opened.
        SimExitCode = -9;
    }
}

void FrameBegin(void)
{
    if (g_simConfig.simTestHeapMemory) HeapCheck();
    g_memoryStatus.availPhys = PlMemAvailPhys();
    g_memoryStatus.totalPhys = PlMemTotalPhys();
    g_memoryStatus.availVirtual = PlMemAvailVirtual();
    g_memoryStatus.totalVirtual = PlMemTotalVirtual();
    for (int32_t &c : FrameStatCounters) c = 0;
    SimClockUpdate();
    LightStringTimerStep();
    EditFrame();
    EditColourFrame();
}

// Software drawing without a network clears both flags, a hardware driver without a network sets
// both, and a network game sets WorldBehindScreens alone whatever the driver. GameFrame and the
// quit prompt choose how to pause from this pair.
static void OverlayFlagsUpdate(void)
{
    bool network = NetLinkState != 0 || NetFlowFlags.hosting || NetFlowFlags.client;
    bool hardware = g_driverSwitch.currentDriver != DRIVER_SOFTWARE;
    WorldBehindScreens = (network || hardware) ? 1 : 0;
    LocalPlay = (hardware && !network) ? 1 : 0;
}

// Takes two in-flight frames: request 1 resets the palette effects and moves on to 2, and the
// following frame lowers FadeTarget to 0 and clears the request. Outside flight the request stays
// pending.
static void PalEffectResetStep(void)
{
    if (!FlightActive || PalEffectResetRequest == 0) return;
    if (PalEffectResetRequest == 1) {
        PalEffectsReset();
        PalReapplyRequest();
        PalEffectResetRequest = 2;
    } else {
        FadeTarget = 0;
        PalEffectResetRequest = 0;
    }
}

// --- simulation ------------------------------------------------------------------------------

// HudUpdateVsi holds the place of the seeker step: the head-up display's frame runs both.
void (*SimBlockSteps[SIM_BLOCK_STEPS])(void) = {
    PlayerAdjustRequestUpdate, ViewedObjectReadoutUpdate, TimedCallbacksStep,
    PanelModeToggle,           ViewOutsideToggle,         HudUpdateBoresight,
    ProjectilesStep,           SimFrame,                  HudUpdateVsi,
    PodAimPointUpdate,
};

void SimUpdate(void)
{
    FrameScaledTablesUpdate();
    int repeat = TimeAccelerationLevel + 1;
    // Level 0 gives one pass and level 2 gives three; from level 3 upward it stays at four. The
    // scaled tables and the chat step lie outside the loop, so they run once per frame at any
    // acceleration.
    if (repeat > 4) repeat = 4;
    NetChatFrame();
    for (int i = 0; i < repeat; i++)
        for (auto step : SimBlockSteps) step();
}

// Sets up the eye position and view matrix before the first SimUpdate and scenery streaming.
// SimRunFrame calls it while FirstFlightFrameDone is 0.
void FirstFlightFrame(void)
{
    EditSlewCamera();
    ViewEyeSetup();
    FarViewUpdate();
    ViewMatrixSetup();
    ViewEyeUpdate();
    TerrainUnderEyeStep();
    Mat32 wide;
    MatrixWidenFixed(&ViewMatrix16, &wide);
    // The nine elements are copied from the widened form of ViewMatrix16, so g_viewCore holds the
    // same rotation in the wider format.
    for (int i = 0; i < 9; i++) g_viewCore.viewMatrix[i] = wide.e[i];
}


// --- screen fade -----------------------------------------------------------------------------

void FadeStep(void)
{
    // The microsecond count is cut to 32 bits and wraps about every 71 minutes, which makes the
    // difference below jump to nearly 2^32.
    uint32_t now = (uint32_t)(uint64_t)SimClock.clockUs;
    int64_t d = std::llabs((int64_t)now - (int64_t)FadeLastMicros);
    // Returning without touching FadeLastMicros lets short frames add up until 30 ms have passed.
    if (d < 30000) return;
    FadeLastMicros = now;
    // Half the 32-bit range or more is taken for a wrap and counted as one minimum interval, so
    // the fade does not leap.
    if (d >= 0x80000000LL) d = 30000;
    int64_t step = d / 64;
    // The first step after a change of target moves nothing and just records the new target below.
    // From the next step on, an interval of 40000 gives 40000 / 64 = 625, times 4 = 2500, or 5000
    // in start-up mode.
    if (FadeTarget != FadeLastTarget) {
        step = 0;
    } else {
        if (FadeStepMode != FADE_STEP_FRAME && step == 0) step = 1;
        step *= 4;
        if (FadeStepMode == FADE_STEP_STARTUP) step *= 2;
    }
    // Within one step of the target the level lands on it exactly. StartupFadeOut needs that
    // equality to leave its loop, and EndRequests waits for level and target both to be 0.
    if (FadeLevel < FadeTarget)
        FadeLevel = (uint32_t)((int64_t)FadeTarget - FadeLevel <= step ? FadeTarget : FadeLevel + step);
    else if (FadeLevel > FadeTarget)
        FadeLevel = (uint32_t)((int64_t)FadeLevel - FadeTarget <= step ? FadeTarget : FadeLevel - step);
    if (FadeStepMode == FADE_STEP_FRAME) PalEffectUpdate();
    FadeLastTarget = FadeTarget;
}

void FadeFrameStep(void)
{
    // A frozen fade keeps its mode and level. Any other mode becomes FADE_STEP_FRAME here, which
    // also ends the doubled start-up speed.
    if (FadeStepMode == FADE_STEP_FROZEN) return;
    FadeStepMode = FADE_STEP_FRAME;
    FadeStep();
}

void StartupFadeOut(void)
{
    FadeLevel = 0;
    FadeTarget = FADE_FULL;
    // With no remembered target, the first counted FadeStep records FADE_FULL and the level starts
    // to rise with the one after it.
    FadeLastTarget = 0xFFFFFFFFu;
    FadeStepMode = FADE_STEP_STARTUP;
    // The fade follows the clock. A clock that stands still (a time source that moves only
    // between frames) would hold this loop for ever, so after a long run of unchanged ticks
    // the fade is finished at once.
    uint32_t lastTick = PlTimeNow();
    long still = 0;
    while (FadeLevel != FadeTarget) {
        // No frame runs while this loop waits, so the clock has to be advanced here; FadeStep
        // takes its interval from it.
        SimClockUpdate();
        FadeStep();
        uint32_t tick = SimClock.tickNow;
        if (tick != lastTick) {
            lastTick = tick;
            still = 0;
        } else if (++still > 200000) {
            FadeLevel = FadeTarget;
        }
    }
}

// --- cockpit ---------------------------------------------------------------------------------

void SelectCockpitKind(void)
{
    struct Row { uint16_t type; uint8_t kind; };
    static const Row table[] = {{0x200, 3}, {0x201, 1}, {0x202, 1}, {0x203, 2}, {0x210, 4}, {0xFFFF, 0}};
    uint16_t type = ViewedObjectType();
    // 0xFFFF stands for no viewed object and also ends the table, so it is replaced by the
    // player's type before the search.
    if (type == 0xFFFF) type = PlayerVehicleType;
    // A type without a row keeps the first row's kind: 0x203 finds 2, while 0x204 falls back to 3.
    uint8_t kind = table[0].kind;
    for (const Row *r = table; r->type != 0xFFFF; ++r)
        if (r->type == type) {
            kind = r->kind;
            break;
        }
    if (kind != CockpitKind) CockpitKind = kind;
}

// The kind is recorded first, so CockpitPanUpdate does not apply it again next frame.
// SelectCockpitKind just picks the number; the display list, art, layout and rectangles follow
// here.
void CockpitKindApply(void)
{
    CockpitKindApplied = CockpitKind;
    PanelSelectDisplayList();
    ColourRampOffsetCopy();
    PanelArtStep();
    PanelSelectLayout();
    PanelRectStep();
    if (FlowCockpitHook) FlowCockpitHook();
}

// Brings an angle into 0..28799, where 28800 is a full turn. The C++ remainder keeps the sign of
// the dividend, so -100 stays -100 and needs the added turn to become 28700.
static int32_t WrapAngle(int32_t a)
{
    a %= 28800;
    return a < 0 ? a + 28800 : a;
}

void CockpitPanUpdate(void)
{
    if (CockpitKind != CockpitKindApplied) CockpitKindApply();
    // A refresh asked for outside flight keeps its flag and is done by the first in-flight update.
    if (FlightActive && CockpitPanRecompute) {
        CockpitPanRecompute = 0;
        PanelRefreshStep();
    }
    const PanelStateRec &p = g_panelState;
    // A zero divisor in the display table becomes 1, as both values divide below.
    int32_t dx = g_displayTable.v[DT_PAN_DIV_X] ? g_displayTable.v[DT_PAN_DIV_X] : 1;
    int32_t dy = g_displayTable.v[DT_PAN_DIV_Y] ? g_displayTable.v[DT_PAN_DIV_Y] : 1;
    int category = ViewedObjectCategory();
    int32_t pitch = WrapAngle(p.viewPitch);
    // The horizontal pan is pinned to 800 for these categories, for the cockpit view and for a
    // pitch more than 3200 above or 4800 below level (24000 is 28800 - 4800).
    if (category == 5 || category == 10 || (pitch > 3200 && pitch < 24000) || p.cockpitView) {
        CockpitPanX = 800;
    } else {
        int32_t h = WrapAngle(p.viewHeading + p.headTurnOffset);
        // Headings past half a turn count as negative. With dx 80 and a scale of 2, h = 28000
        // leaves 800 to the full turn, 800 / 80 = 10, so the pan is -20. Dividing before scaling
        // makes the pan move in whole steps of dx.
        CockpitPanX = h <= 14400 ? (h / dx) * p.panScaleX : -(((28800 - h) / dx) * p.panScaleX);
    }
    int32_t v = WrapAngle(p.viewPitch + p.pitchOffsetA + p.pitchOffsetB);
    // Limits the pitch to a quarter turn either way: 9000 becomes 7200 and 20000 becomes 21600,
    // which is a quarter turn below level.
    if (v > 7200 && v <= 14400) v = 7200;
    else if (v >= 14400 && v < 21600) v = 21600;
    CockpitPanY = v < 14400 ? -((v / dy) * p.panScaleY) : ((28800 - v) / dy) * p.panScaleY;
    G2dTextState.windowOriginY = CockpitPanY;
}

// --- view windows ----------------------------------------------------------------------------

void ViewWindowApply(int width, int height, int left, int top)
{
    int32_t b = 0;
    if (ViewPanelMode == 1) b = g_displayTable.v[DT_PANEL_BAND1];
    else if (ViewPanelMode >= 2) b = g_displayTable.v[DT_PANEL_BAND2];
    // The table is selected anew before it is shifted, here and after the window is set, so that
    // the shift starts from the mode's own values and not from an earlier band.
    if (b != s_bandInUse) {
        s_bandInUse = b;
        SelectDisplayModeTable();
        DisplayTableBandShift(b);
    }
    // The band is taken off at top and bottom: a height of 480 with a band of 40 gives top 40 and
    // height 400.
    top += b;
    height -= 2 * b;
    ViewWindowSet(width, height, left, top);
    if (g_displayTable.v[DT_RESELECT]) {
        SelectDisplayModeTable();
        DisplayTableBandShift(s_bandInUse);
    }
    // The fill countdowns run down here except when the menu is up with no world behind it; then
    // they are dropped. A count also falls when there is no band to paint.
    if (!(WorldBehindScreens == 0 && InFlightMenuActive)) {
        if (ViewPanelMode != s_lastPanelMode) {
            s_lastPanelMode = ViewPanelMode;
            RenderFullRedrawCount = 3;
        }
        int32_t w = g_displayTable.v[DT_WIDTH], h = g_displayTable.v[DT_HEIGHT];
        if (g_panelBandFills.top) {
            g_panelBandFills.top--;
            if (s_bandInUse) PanelFillRect(0, w - 1, 0, s_bandInUse - 1, 0);
        }
        if (g_panelBandFills.bottom) {
            g_panelBandFills.bottom--;
            if (s_bandInUse) PanelFillRect(0, w - 1, h - s_bandInUse, h - 1, 0);
        }
    } else {
        g_panelBandFills.top = 0;
        g_panelBandFills.bottom = 0;
    }
}

void ViewWindowFull(void)
{
    ViewWindowApply(g_displayTable.v[DT_WIDTH], g_displayTable.v[DT_HEIGHT], 0, 0);
}

void ViewWindowLetterbox(void)
{
    int32_t band = g_displayTable.v[DT_LETTERBOX_BAND];
    ViewWindowApply(g_displayTable.v[DT_WIDTH], g_displayTable.v[DT_HEIGHT] - 2 * band + 1, 0, band);
}

// Besides asking for repaints in the coming frames, this paints both bands at once. Without a band
// in use the two rectangles would be empty, hence the test.
void PanelBandsRefresh(void)
{
    PanelBandsRepaintRequest();
    int32_t w = g_displayTable.v[DT_WIDTH], h = g_displayTable.v[DT_HEIGHT];
    if (s_bandInUse) {
        PanelFillRect(0, w - 1, 0, s_bandInUse - 1, 0);
        PanelFillRect(0, w - 1, h - s_bandInUse, h - 1, 0);
    }
}

// --- helpers of the world frame --------------------------------------------------------------

void RadarScopePass(void)
{
    if (!g_hudOptions.onScreenRadar || FlowViewMode == 6) return;
    // Depth testing goes off before the second test, so it is off for the caller even when the
    // scope is not drawn.
    g_driverVect.DepthTestOff();
    if (InFlightMenuActive || EditorActive || MapViewFlags.mapView || g_viewState.podViewMode != 0) return;
    FontStyleFlight();
    g_driverVect.LfbLock();
    RadarOnScreenDraw();
    g_driverVect.LfbUnlock();
}
// cockpitView is 0 just while the letterbox window is being set, and has its old value again
// before the tags are drawn.
void PlayerTagsPass(void)
{
    uint8_t saved = g_panelState.cockpitView;
    g_panelState.cockpitView = 0;
    ViewWindowLetterbox();
    g_panelState.cockpitView = saved;
    NetDrawPlayerTags();
}
void G2dPolyListsFlush(void)
{
    g_driverVect.LfbLock();
    g_driverVect.LfbUnlock();
}
// A third of the range is added per unpaused frame: 0, 0x555555, 0xAAAAAA, 0xFFFFFF, then
// 0x555554. The phase thus comes round about every three frames, drifting down by one each time.
void PhaseAccumulatorStep(void)
{
    if (SimPaused == 0) PhaseAccumulator = (PhaseAccumulator + 0x555555u) % 0x1000000u;
}
void CockpitViewObjectDraw(void)
{
    int category = ViewedObjectCategory();
    if (g_panelState.cockpitView && category != 5 && category != 10) CockpitObjectDraw();
}
void CockpitPanelStep(void)
{
    int category = ViewedObjectCategory();
    if (category != 2 && category != 3) return;
    PanelDrawInstruments();
    PanelDrawPage();
    AvionicsUpdate();
}
// Counts down the same bottom fills as ViewWindowApply, so one frame can use up more than one of
// them. The fill comes after the readouts and covers what they put in the band.
void TextPanelOverlayDraw(void)
{
    TextPanelReadoutsDraw();
    if (g_panelBandFills.bottom) {
        g_panelBandFills.bottom--;
        int32_t w = g_displayTable.v[DT_WIDTH], h = g_displayTable.v[DT_HEIGHT];
        if (s_bandInUse) PanelFillRect(0, w - 1, h - s_bandInUse, h - 1, 0);
    }
}

// --- overlays --------------------------------------------------------------------------------

void OverlayTintDraw(void)
{
    // With a letterbox band the tint is left to DrawOverlays, which applies it inside the
    // letterbox window after the panel texts.
    if (g_displayTable.v[DT_LETTERBOX_BAND]) return;
    DriverVect &d = g_driverVect;
    d.DepthTestOff();
    d.TintOverlayHud();
    d.CombineReset();
}

// Draws the 2D layers from back to front, so the order of calls decides what covers what. The text
// margins are saved and put back around each group that changes them, and the screen script comes
// last.
void DrawOverlays(void)
{
    if (g_overlayState.suppress) return;
    DriverVect &d = g_driverVect;
    d.CombineReset();
    ViewWindowFull();
    // The overlay texts use the whole screen less the bottom text margin.
    int32_t savedBottom = G2dTextState.textRowBottom, savedLeft = G2dTextState.windowOriginX;
    G2dTextState.textRowBottom = g_displayTable.v[DT_HEIGHT] - g_displayTable.v[DT_TEXT_MARGIN];
    G2dTextState.windowOriginX = 0;
    if (g_panelState.textPanelFlags & PANEL_FLAG_TEXT) {
        d.LfbLock();
        TextPanelOverlayDraw();
        OverlayViewNameDraw();
        PanelDrawAutopilot();
        OverlayEditorCaptionsDraw();
        OverlayScoreboardDraw();
        d.LfbUnlock();
    }
    G2dTextState.textRowBottom = savedBottom;
    G2dTextState.windowOriginX = savedLeft;
    if (g_displayTable.v[DT_LETTERBOX_BAND]) {
        ViewWindowLetterbox();
        d.TintOverlayHud();
        d.CombineReset();
    }
    G2dTextState.textRowBottom = g_displayTable.v[DT_HEIGHT] - g_displayTable.v[DT_TEXT_MARGIN];
    G2dTextState.windowOriginX = 0;
    NetGamesScreenDraw();
    NetChatScreenDraw();
    G2dTextState.textRowBottom = savedBottom;
    G2dTextState.windowOriginX = savedLeft;
    if (ScreenQueue.holdWord <= 0) {
        d.LfbLock();
        ViewOverlayStub();
        OverlayAiDebugDraw();
        d.LfbUnlock();
        d.DepthTestOff();
        d.LfbLock();
        OverlayMessageLine();
        OverlayScreenModeListDraw();
        g_lfbLock.numLfbLocks = 0;
        d.LfbUnlock();
        OverlayEngineStatsDraw();
        d.LfbLock();
        OverlayStatusWordsDraw();
        d.LfbUnlock();
        OverlayPlayerStatsDraw();
        OverlayPlayerNameTags();
        d.SetG2dSurfaceScreen();
        d.LfbLock();
        OverlayMessageLineB();
        d.LfbUnlock();
        if (FlightActive) {
            int16_t &c = g_overlayState.messageLineCountdown;
            // The countdown moves toward 1 from either side and rests there: 3 goes to 2, then to
            // 1, and message line A is drawn from that frame on for as long as the value stays 1.
            if (c > 1) c--;
            else if (c < 1) c++;
            if (c == 1) OverlayMessageLineA();
        }
    }
    OverlayFrameCounter++;
    if (InFlightMenuActive) {
        if (WorldBehindScreens) MenuOverlayDrawAll();
        OptionEditStep();
        // Exit code 0 means that no quit prompt is pending; while one is, the pause overlay is
        // left as it is.
        if (g_overlayState.pauseOverlayKind != 0 && SimExitCode == 0)
            PauseOverlayOff(g_overlayState.pauseOverlayKind);
    }
    d.DepthTestOff();
    ScreenScriptRun();
    // The enciphered built-in texts of the last overlay are not drawn.
}

// --- the frame -------------------------------------------------------------------------------

int SimRunFrame(void)
{
    DriverVect &d = g_driverVect;
    if (SimInitFailed) {
        SimExitCode = -3;
        return 1;
    }
    FrameBegin();
    OverlayFlagsUpdate();
    PalEffectResetStep();
    G2dPathByte = 1;
    FrameRateMeter();
    SplitClockHms();
    // No scene is open yet, so this return needs no SceneClose, unlike those below.
    if (SimExitCode < 0) return 1;
    KeyInputFrame();
    d.SceneBegin();
    DriverRunStats.totSceneBegins++;
    GameFrame();
    if (SimExitCode < 0) {
        SceneClose();
        return 1;
    }
    if (!FlightActive) {
        RendererCheckMode();
        if (SimExitCode < 0) {
            SceneClose();
            return 1;
        }
        // SimUpdate has this step in its block, but that block does not run outside flight.
        PanelModeToggle();
        if (g_driverSwitch.driverOpen && g_driverSwitch.currentDriver == DRIVER_D3D) {
            FrameBufferLockFull();
            ViewWindowFull();
            DrawOverlays();
        }
    } else {
        if (!FirstFlightFrameDone) {
            FirstFlightFrame();
            UpdateSceneryStreaming();
            if (SimExitCode < 0) {
                SceneClose();
                return 1;
            }
            // Set after streaming has succeeded, since a negative exit code returns above without
            // marking the setup as done.
            FirstFlightFrameDone = 1;
            CheckGamingArea();
        }
        NetObjectFlag = ((NetFlowFlags.hosting || NetFlowFlags.client) && FlowNetHold == 0) ? 1 : 0;
        ViewLostObjectCheck();
        ViewModeStep();
        FramePassMark(FRAME_PASS_OTHER);
        SimUpdate();
        ProjectileHitsResolve();
        ProjectileTableTidy();
        FramePassMark(FRAME_PASS_SIM);
        RendererCheckMode();
        SelectCockpitKind();
        // Tested again because the simulation steps above may have ended the flight.
        if (FlightActive) {
            G2dFontSelectByMode();
            FadeFrameStep();
            FramePassMark(FRAME_PASS_OTHER);
            RenderWorldFrame();
            ProjectilesFramePass(g_viewCore.eyeAltitude);
            FramePassMark(FRAME_PASS_SCENE);
            d.FogOff();
            d.DepthTestOff();
            HudDraw();
            OverlayInstrumentsDraw();
            // The path byte is 0 for the tint and the far-scene step and must be back at 1 before
            // the overlay texts.
            G2dPathByte = 0;
            OverlayTintDraw();
            d.DepthTestOff();
            FarSceneOverlayStep();
            G2dPathByte = 1;
            DrawOverlays();
            FramePassMark(FRAME_PASS_2D);
        }
    }
    CockpitPanUpdate();
    FrameBufferLockFull();
    ViewWindowLetterbox();
    if (InFlightMenuActive && WorldBehindScreens && g_overlayState.pauseOverlayKind && SimExitCode == 0)
        PauseOverlayDraw(g_overlayState.pauseOverlayKind);
    G2dPolyListsFlush();
    FlowOneFrameRestart = 0;
    // Paints over the finished picture for the given number of frames; the buffer is unlocked
    // before the fill.
    if (BlackFrames > 0) {
        BlackFrames--;
        d.LfbUnlock();
        d.ScreenFillBlack();
    }
    FramePassMark(FRAME_PASS_2D);
    SceneClose();
    PresentFrame();
    FramePassMark(FRAME_PASS_PRESENT);
    DriverRunStats.totFrames++;
    // Done after the present, so the fade from full starts with the next frame. Forgetting the
    // last target makes the first FadeStep a step of zero.
    if (ModeSwitchFadeIn) {
        ModeSwitchFadeIn = 0;
        FadeLevel = FADE_FULL;
        FadeTarget = 0;
        FadeLastTarget = 0xFFFFFFFFu;
    }
    return 0;
}
