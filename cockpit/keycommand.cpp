// In-flight keyboard command dispatcher: one key event becomes one flight command. Owns the
// dispatcher's state (the for-this-key flags, the last key, the option bytes the keys step,
// the re-arm and re-fuel counters), the quit prompt's and the start wait's answers, and the
// key map of the flight: one table of rows (code, modifiers, state, action) searched by code.
// The small routines behind the rows that other parts call too are cockpit/keyactions.cpp.
#include "cockpit/keycommand.h"

#include <cstring>

#include "cockpit/editor.h"
#include "cockpit/hud.h"
#include "cockpit/hudsights.h"
#include "cockpit/hudopts.h"
#include "cockpit/menus.h"
#include "cockpit/mfd.h"
#include "cockpit/optionpages.h"
#include "cockpit/overlays.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "cockpit/screens.h"
#include "cockpit/screentable.h"
#include "cockpit/statusline.h"
#include "cockpit/viewcmds.h"
#include "cockpit/views.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/inputstate.h"
#include "core/keylatches.h"
#include "core/keystate.h"
#include "core/settingsrec.h"
#include "core/worldpos.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/glidetex.h"
#include "mission/mission.h"
#include "mission/misnobj.h"
#include "mission/script.h"
#include "net/netchat.h"
#include "net/netgame.h"
#include "net/netslots.h"
#include "render/camera.h"
#include "render/head.h"
#include "render/worldrender.h"
#include "sim/aipilot.h"
#include "sim/collresp.h"
#include "sim/eject.h"
#include "sim/events.h"
#include "sim/mobj.h"
#include "sim/parts.h"
#include "sim/pod.h"
#include "sim/simloop.h"
#include "sim/weapons.h"
#include "sound/effects.h"
#include "sound/sound.h"
#include "world/world.h"

uint8_t TimeAccelerationLevel;
uint8_t FastTimeOfDayMode;
uint8_t KeyOptionByte;
uint8_t KeyAutopilotFlag;
uint8_t DetailLevel;

int8_t KeySwallowCounter = 1;
uint8_t PanelMarkAll;
KeyDispatchRec KeyDispatch;
KeyRequestsRec KeyRequests;
uint8_t PendingDisplayKey;

void WeaponGroupSelectionsClear(void) {}

// ---- The owners' services ---------------------------------------------------------------------
namespace {
void OwnerStatusMessage(uint16_t id) { ScreenIdSet(id); }
// The step is the navigation page's: it applies the request on its next pass and writes the
// new point's mission object into the player's target word.
void OwnerNavigationStep(int step) { NavStepRequest = (int8_t)step; }
void OwnerScreenShot(void) { g_driverVect.ScreenShot(g_displayMode.current); }
void OwnerViewToggle(void) { ViewOutsideTogglePending = 1; }
// Ctrl+Shift+N: the network layer (the game channel) started, or stopped while it is up.
void OwnerNetLayerToggle(void)
{
    if (NetFlowFlags.networkUp) NetworkShutdown();
    else NetworkInit();
}
}  // namespace

const KeyCommandOps KeyCommandOpsOfOwners = {
    MenuClickFeedback, MenuClickQuiet, OwnerStatusMessage, SoundsStopLoops, GearToggle,
    ObjectEjectStart, OwnerViewToggle, OwnerNavigationStep, HudWeaponCycle, OwnerScreenShot,
    SoundLevelClamp, MusicResume, MusicPause, SoundPlayVoice, SoundPlayTimeVoice,
    EjectedPilotNetLanded, OwnerNetLayerToggle, ObjectDeveloperHit,
};
KeyCommandOps g_keyCommandOps = KeyCommandOpsOfOwners;

// ---- Helpers ------------------------------------------------------------------------------------
namespace {

KeyCommandOps &Ops() { return g_keyCommandOps; }
MOBJ *Player() { return SimObjectSlot(0); }
bool Ctrl() { return KeyModifierLatches.ctrl != 0; }
bool Alt() { return KeyModifierLatches.alt != 0; }
bool Shift() { return KeyModifierLatches.shiftLeft || KeyModifierLatches.shiftRight || KeyDispatch.shiftThisKey; }
bool NetGame() { return NetFlowFlags.networkGame != 0; }
bool Frozen() { return SimPaused == 1; }
bool Ejecting()
{
    MOBJ *p = Player();
    return p && p->ejectionState != 0;
}
bool OutsideView() { return CameraSelectors.outsideView != 0; }
bool InFlowMode5() { return FlowMode == 5; }
void LatchesClear()
{
    KeyModifierLatches.ctrl = 0;
    KeyModifierLatches.alt = 0;
    KeyModifierLatches.shiftLeft = 0;
    KeyModifierLatches.shiftRight = 0;
}
bool JoyThrottleInUse() { return (JoyControllerFlags & JOY_FLAG_THROTTLE) != 0; }

// A power request of the keys: refused with the soft click while a joystick throttle is in use.
void PowerKey(int8_t request)
{
    if (JoyThrottleInUse()) {
        Ops().SoftClick();
        return;
    }
    PowerRequest = request;
    MOBJ *p = Player();
    if (p && (p->Flags8 & 0x01)) Ops().StatusMessage(0x4060);
}

void CameraSpot(int spot)
{
    CameraOrbit.placementMode = (int8_t)spot;
    g_viewState.viewChanged = 1;
}

void LookDirection(int dir)
{
    g_viewState.lookDirection = (uint8_t)dir;
    g_viewState.viewChanged = 1;
}

void QuitAsk()
{
    SimExitCode = 1;
    Ops().StopLoops();
}

void Rearm()
{
    KeyDispatch.rearmCount++;
    if (NetFlowFlags.client || NetFlowFlags.hosting) NetPlayerRestartNotice();
    MissionLoadPlayerStores();
}
void Refuel()
{
    KeyDispatch.refuelCount++;
    MissionResetPlayerFuel();
}
// Re-arm and re-fuel in a network game need the host's permission.
bool RearmAllowed() { return !NetGame() || NetRearmPermitted; }

// The camera is on the player's aircraft (no viewed object counts as the player's view).
bool CameraOnPlayer()
{
    const MOBJ *viewed = g_viewCore.viewedObject;
    return !viewed || viewed == Player();
}

// The view goes to a mission object: the object of the table its record names, or the pseudo
// object for a record-only one; the developer overlay then watches its script. The player's own
// record brings the view home.
void ViewMissionObject(MissionObjectRecord *rec)
{
    KeyDispatch.chosenObject = rec->id;
    WatchedMissionObject = rec->id;
    const int slot = MissionRefSlot(rec->objectRef);
    MOBJ *obj = slot >= 0 ? SimObjectSlot(slot) : nullptr;
    if (obj && obj == Player()) {
        ViewReset();
        return;
    }
    if (!obj) {
        PseudoObjectSetup(rec);
        obj = MissionPseudoObject();
    }
    ViewFollowWeapon(obj);  // the outside view of an object other than the player's
}

// Chooses the mission object of an id: only an id of the mission's script list names one (the
// list bounds every id a key can form); the click when none.
void ChooseMissionObject(int32_t id)
{
    if (MissionObjectRecord *rec = MissionNextViewObject(id, 0)) ViewMissionObject(rec);
    else Ops().Click();
}

// While the network is up and the core's network deadline lies ahead, keypad 9 and keypad 3 do
// nothing and Esc only clears it.
bool NetworkKeyDeadlinePending()
{
    return (NetFlowFlags.hosting || NetFlowFlags.client) && NetworkKeyDeadline != 0 &&
           NetworkKeyDeadline > SimClock.realSeconds;
}

// ---- The key map ----------------------------------------------------------------------------------
// Modifier conditions of a row; the first row of a code whose conditions hold runs.
enum : uint8_t {
    M_ANY = 0, M_NONE = 1, M_SHIFT = 2, M_CTRL = 4, M_ALT = 8, M_CTRL_SHIFT = 16, M_ALT_SHIFT = 32,
    M_CTRL_ALT = 64,  // Ctrl and Alt, with or without Shift
};
// State conditions: the row is skipped in these states.
enum : uint8_t { S_ANY = 0, S_NOT_EJECT = 1, S_NOT_FROZEN = 2, S_NOT_FLOW5 = 4, S_STARTED = 8 };
// A row for script debug only: without it the search goes on to the code's next row.
enum : uint8_t { S_SCRIPT_DEBUG = 16 };

using KeyAction = void (*)(uint8_t code);
struct KeyRow {
    uint8_t code;
    uint8_t mods;
    uint8_t refuse;
    KeyAction action;
};

bool ModsMatch(uint8_t m)
{
    switch (m) {
    case M_ANY: return true;
    case M_NONE: return !Ctrl() && !Alt() && !Shift();
    case M_SHIFT: return Shift() && !Ctrl() && !Alt();
    case M_CTRL: return Ctrl() && !Shift() && !Alt();
    case M_ALT: return Alt() && !Ctrl() && !Shift();
    case M_CTRL_SHIFT: return Ctrl() && Shift();
    case M_ALT_SHIFT: return Alt() && Shift();
    case M_CTRL_ALT: return Ctrl() && Alt();
    }
    return false;
}

bool StateRefuses(uint8_t r)
{
    if ((r & S_NOT_EJECT) && Ejecting()) return true;
    if ((r & S_NOT_FROZEN) && Frozen()) return true;
    if ((r & S_NOT_FLOW5) && InFlowMode5()) return true;
    return false;
}

void KGrave(uint8_t) { PowerKey(-1); }
void KGraveShift(uint8_t)
{
    KeyModifierLatches.shiftLeft = 0;
    KeyModifierLatches.shiftRight = 0;
}
void KDigit(uint8_t code)
{
    int digit = code == 0x0B ? 10 : code - 1;
    if (KeyDispatch.scriptDebug && KeyDispatch.debugDigitState >= 2) {
        int d = code == 0x0B ? 0 : code - 1;
        if (KeyDispatch.debugDigitState == 3) {
            KeyDispatch.debugTens = (uint8_t)d;
            KeyDispatch.debugDigitState = 2;
        } else {
            KeyDispatch.debugDigitState = 3;
            ChooseMissionObject(KeyDispatch.debugTens * 10 + d);
        }
        return;
    }
    if (Ejecting() || Frozen()) return;
    PowerKey((int8_t)(digit * 10));
}
void KNothing(uint8_t) {}
void KAfterburner(uint8_t) { PowerKey(120); }
void KThrottleFine(uint8_t code)
{
    MOBJ *p = Player();
    if (!p) return;
    p->controlRequest = (uint8_t)((p->controlRequest & ~0x03) | (code == 0x0C ? 2 : 1));
    PowerRequest = 0;
    if (p->Flags8 & 0x01) Ops().StatusMessage(0x4060);
}
void KFire(uint8_t code) { KeyFireAction(code); }
// Space: while ejecting (or while the aircraft is held), the landed notice once the ejection's
// deadline (the aircraft's timer word) has passed and its countdown word (the lifetime) is not
// positive, otherwise the click; else, once the flight has started and not in flow mode 5, the
// fire action.
void KSpace(uint8_t code)
{
    MOBJ *p = Player();
    if (!p) return;
    if (Ejecting() || (p->Flags5 & FLAGS5_HELD)) {
        const bool deadlinePassed = (int32_t)((uint32_t)SimClock.simTimeMs - (uint32_t)p->timer) >= 0;
        if (!deadlinePassed || p->lifetime > 0) {
            Ops().Click();
            return;
        }
        if (Ops().EjectLanded(p) == 0) WeaponSelectionRefresh(0);
        return;
    }
    if (!(FlightBits & FLIGHT_BIT_RUNNING) || InFlowMode5()) return;
    KeyFireAction(code);
}
// Shift+Space: the view back on the player's own aircraft.
void KViewHome(uint8_t)
{
    if (!CameraOnPlayer()) ViewReset();
}
// - and = with script debug on: the view steps to the previous or next mission object of the
// script list; Shift also visits the record-only objects, Ctrl only those.
void KDebugStep(uint8_t code)
{
    MissionViewFilter.includeRecordOnly = (Shift() || Ctrl()) ? 1 : 0;
    MissionViewFilter.filter = Ctrl() ? 2 : 0;
    const int32_t from = KeyDispatch.chosenObject >= 0 ? KeyDispatch.chosenObject : 0;
    if (MissionObjectRecord *rec = MissionNextViewObject(from, code == 0x0C ? -1 : 1)) ViewMissionObject(rec);
    else Ops().Click();
}
// Ctrl+Enter: with the camera on the player the renderer's display switch, otherwise the last
// chosen mission object viewed again.
void KCtrlEnter(uint8_t)
{
    if (CameraOnPlayer()) KeyToggle(&RendererDisplaySwitch);
    else if (KeyDispatch.chosenObject >= 0) ChooseMissionObject(KeyDispatch.chosenObject);
}
void KEnter(uint8_t code)
{
    MOBJ *p = Player();
    if (GameMode == 3 && p) {  // the network game's re-position request
        Ops().Click();
        p->Flags3 |= FLAGS3_KEY_MARK;
        return;
    }
    if (GameMode == 4) {
        Ops().StatusMessage(0x4047);
        return;
    }
    Ops().WeaponCycle(1, code == 0x74 ? -1 : 1);
}
void KBackspace(uint8_t code) { Ops().WeaponCycle(0, code == 0x76 ? -1 : 1); }
void KYawLeft(uint8_t) { KeyYawSet(-1); }
void KYawRight(uint8_t) { KeyYawSet(1); }
// In pod mode the arrows slew the designated point (pod mode 3) through the same request bits.
void PodArrow(uint8_t mask, uint8_t bits)
{
    TargetPodMode = 3;
    if (MOBJ *p = Player()) p->controlRequest = (uint8_t)((p->controlRequest & ~mask) | bits);
}
void KUp(uint8_t)
{
    if (g_viewState.podViewMode) PodArrow(0x30, 0x10);
    else KeyPitchSet(-1);
}
void KDown(uint8_t)
{
    if (g_viewState.podViewMode) PodArrow(0x30, 0x20);
    else KeyPitchSet(1);
}
void KLeft(uint8_t)
{
    if (g_viewState.podViewMode) PodArrow(0x0C, 0x08);
    else KeyRollSet(-1);
}
void KRight(uint8_t)
{
    if (g_viewState.podViewMode) PodArrow(0x0C, 0x04);
    else KeyRollSet(1);
}
void KNavPrev(uint8_t) { Ops().NavigationStep(-1); }
void KNavNext(uint8_t) { Ops().NavigationStep(1); }
void KPad5(uint8_t)
{
    if (OutsideView()) {
        CameraSpot(Shift() ? 9 : 8);
        return;
    }
    LookDirection(0);
    SelectedDisplayId = DISPLAY_ID_HUD;
}
void KPad7(uint8_t)
{
    if (OutsideView()) {
        if (Shift()) CameraSpot(1);
        else g_viewState.swingAzimuthAccel = 24;
        return;
    }
    LookDirection(g_viewState.lookDirection >= 11 ? 0 : g_viewState.lookDirection + 1);
}
void KPad9(uint8_t)
{
    if (NetworkKeyDeadlinePending()) return;
    if (OutsideView()) {
        if (Shift()) CameraSpot(7);
        else g_viewState.swingAzimuthAccel = -24;
        return;
    }
    if (Shift()) {
        Ops().NavigationStep(-3);
        return;
    }
    LookDirection(g_viewState.lookDirection == 0 ? 11 : g_viewState.lookDirection - 1);
}
void KPad1(uint8_t)
{
    if (OutsideView()) CameraSpot(Shift() ? 3 : 4);
    else LookDirection(6);
}
void KPad3(uint8_t)
{
    if (NetworkKeyDeadlinePending()) return;
    if (OutsideView()) {
        if (Shift()) CameraSpot(5);
        else g_viewState.swingElevationAccel = -24;
        return;
    }
    if (Shift()) Ops().NavigationStep(3);
    else LookDirection(12);
}
void KPadDot(uint8_t)
{
    if (OutsideView()) g_viewState.swingElevationAccel = 24;
    else LookDirection(13);
}
// 0x60..0x67: Shift with keypad 9, 6, 3, 2, 1, 4, 7, 8 in an outside view: spots 7 down to 0.
void KSpot(uint8_t code) { CameraSpot(7 - (code - 0x60)); }
void KNumLock(uint8_t)
{
    CameraSpot(9);
    KeyViewModeReset();
}
void KViewToggle(uint8_t)
{
    if (MapViewFlags.mapView) {
        MapViewFlags.mapView = 0;
        return;
    }
    Ops().ViewToggle();
}
void KPadStar(uint8_t)
{
    CameraSelectors.outsideView = 0;
    MapViewFlags.mapView = 0;
    KeyViewModeReset();
}
void KHook(uint8_t)
{
    MOBJ *p = Player();
    if (!p) return;
    uint32_t t = p->type & 0xFFFF;
    if (p->Flags2 & FLAGS2_AUTOPILOT) {
        KeyAutopilotFlag = 0;
        PlayerAutopilotApply();
    } else if (t == 0x200 || t == 0x202 || t == 0x203) {
        HookToggle(p);
        Ops().Voice((p->Flags3 & FLAGS3_HOOK_DOWN) ? "mhookdwn.wav" : "mhookup.wav");
    }
}
void KAltimeter(uint8_t) { KeyToggle(&g_hudOptions.altimeter); }
// The key flag is the autopilot's switch; the autopilot's own step engages it (the route
// state and the destination range the navigation needs, with its voice) or disengages it.
void KAutopilot(uint8_t)
{
    if (!Player()) return;
    KeyAutopilotFlag = KeyAutopilotFlag ? 0 : 1;
    PlayerAutopilotApply();
}
void KBrakes(uint8_t)
{
    MOBJ *p = Player();
    if (!p) return;
    PartSequenceEToggle(p);
    p->Flags6 ^= FLAGS6_WHEEL_BRAKES;
}
void KDriverSwitch(uint8_t) { DriverDebugSwitch = DriverDebugSwitch ? 0 : 1; }
void KChaff(uint8_t)
{
    MOBJ *p = Player();
    if (!p || ObjectOnGround(p)) return;
    if (p->chaffCount == 0) {
        Ops().Voice("mchafout.wav");
        Ops().StatusMessage(0x403B);
        return;
    }
    p->countermeasureRequest = (uint8_t)((p->countermeasureRequest & 0xF0) | 0x01);
    CountermeasureImmunityStart(1);
    Ops().StatusMessage(0x403C);
}
void KCmProgram(uint8_t) { StepOptionValue(&KeyDispatch.cmProgram, KeyDispatch.cmProgramLimit ? 1 : 2, Shift()); }
void KQuit(uint8_t) { QuitAsk(); }
// Ctrl+Alt+X with simDevMode: the player's target (with Shift the viewed object, when that is
// not the player) takes a hit; the click when there is none. Without the setting it is Alt+X.
void KDevHit(uint8_t code)
{
    if (!g_simConfig.simDevMode) return KQuit(code);
    MOBJ *target = RadarTarget.object;
    if (Shift()) {
        MOBJ *viewed = g_viewCore.viewedObject;
        target = viewed && viewed != Player() ? viewed : nullptr;
    }
    if (!Ops().DeveloperHit(target)) Ops().Click();
}
void KScreenShot(uint8_t) { Ops().ScreenShot(); }
void KEngineSound(uint8_t) { Ops().EngineSoundStep(); }
void KEject(uint8_t)
{
    MOBJ *p = Player();
    if (!p) return;
    if ((p->Flags9 & 0x40) || (ObjectOnGround(p) && ((p->Flags7 & 0x08) || (p->Flags1 & 0x04)))) {
        Ops().Click();
        return;
    }
    Ops().EjectStart(p);
}
void KFlare(uint8_t)
{
    if (InFlowMode5()) {
        SimPaused = 0;
        return;
    }
    MOBJ *p = Player();
    if (!p) return;
    if (p->flareCount == 0) {
        Ops().Voice("mflarout.wav");
        Ops().StatusMessage(0x403D);
        return;
    }
    p->countermeasureRequest = (uint8_t)((p->countermeasureRequest & 0x0F) | 0x10);
    CountermeasureImmunityStart(0);
    Ops().StatusMessage(0x403E);
}
void KFlaps(uint8_t)
{
    if (MOBJ *p = Player()) GroupBToggle(p);
}
void KWingForm(uint8_t) { WingmanFormUpOrder(); }
void KWingAttack(uint8_t) { WingmanAttackOrder(); }
void KWingHold(uint8_t) { WingmanHoldOrder(); }
void KRefuel(uint8_t)
{
    if (!RearmAllowed()) {
        Ops().Click();
        return;
    }
    Refuel();
}
void KRearm(uint8_t)
{
    if (!RearmAllowed()) {
        Ops().Click();
        return;
    }
    Rearm();
}
void KGear(uint8_t)
{
    MOBJ *p = Player();
    if (!p) return;
    if (ObjectOnGround(p)) {
        Ops().Click();
        return;
    }
    Ops().GearToggle(p);
}
void HudLevelStep(int down)
{
    StepOptionValue(&g_hudOptions.level, HUD_LEVEL_MAX, down);
    g_hudOptions.levelWork = g_hudOptions.level;
}
void KHudUp(uint8_t) { HudLevelStep(0); }
void KHudDown(uint8_t)
{
    if (OutsideView()) g_hudOptions.level = g_hudOptions.levelWork = 0;
    else HudLevelStep(1);
}
void KHudColour(uint8_t) { KeyToggle(&KeyDispatch.hudColourSwitch); }
void KJammer(uint8_t)
{
    MOBJ *p = Player();
    if (!p) return;
    p->Flags6 ^= FLAGS6_ECM;
    Ops().Voice((p->Flags6 & FLAGS6_ECM) ? "mjameron.wav" : "mjamroff.wav");
}
// K: the chat reset (Alt+K keeps the destination chosen last), then the line opens for typing
// where chat is allowed, else the click. Ctrl+M: the destination menu with the canned messages.
void KChat(uint8_t)
{
    if (!NetGame()) return;
    if (!Alt()) NetChatReset();
    if (NetChatAllowed()) NetChatOpenLine();
    else Ops().Click();
}
void KChatMenu(uint8_t)
{
    if (!NetGame()) return;
    if (NetChatAllowed()) NetLoadTaunts();
    else Ops().Click();
}
void KGamesScreen(uint8_t) { NetGamesScreenOpen(); }
void KPod(uint8_t) { g_viewState.podViewMode = g_viewState.podViewMode ? 0 : 1; }
void KLadder(uint8_t) { StepOptionValue(&g_hudOptions.attitudeLadder, 2, 0); }
void KDataMonitor(uint8_t) { KeyToggle(&KeyDispatch.dataMonitor); }
void KMap(uint8_t) { MapViewFlags.mapView = MapViewFlags.mapView ? 0 : 1; }
void KPanel(uint8_t)
{
    if (Frozen()) {  // P with any modifier resumes
        SimPaused = 0;
        return;
    }
    if (Ejecting()) return;
    g_panelState.textPanelFlags ^= 1;
    KeyPageRedrawRequest();
}
void KFreeze(uint8_t)
{
    if (Frozen()) {
        SimPaused = 0;
        return;
    }
    Ops().StopLoops();
    if (!NetFlowFlags.client) SimPaused = 1;
}
void KRange(uint8_t)
{
    g_hudOptions.autoRange = 0;
    Ops().Click();
    uint8_t r = (uint8_t)(KeyDispatch.radarRange < 8 ? 0 : KeyDispatch.radarRange - 8);
    StepOptionValue(&r, 7, Shift() ? 0 : 1);
    KeyDispatch.radarRange = (uint8_t)(8 + r);
}
void KAutoRange(uint8_t)
{
    KeyToggle(&g_hudOptions.autoRange);
    Ops().Voice(g_hudOptions.autoRange ? "matorgon.wav" : "matorgof.wav");
}
void KOnScreenRadar(uint8_t) { KeyToggle(&g_hudOptions.onScreenRadar); }
void KTarget(uint8_t code)
{
    KeyRequests.radarTarget = code == 0x75 ? -1 : 1;
    Ops().Click();
}
void KTimeCompression(uint8_t)
{
    if (NetGame()) {
        TimeAccelerationLevel = 0;
        return;
    }
    StepOptionValue(&TimeAccelerationLevel, 2, 0);
    static const char *const kVoices[3] = {"mtimcmp0.wav", "mtimcmp1.wav", "mtimcmp3.wav"};
    Ops().TimeVoice(kVoices[TimeAccelerationLevel > 2 ? 2 : TimeAccelerationLevel]);
}
void KClosest(uint8_t) { KeyRequests.radarTarget = Shift() ? -2 : 2; }
void KCentred(uint8_t) { KeyRequests.radarTarget = Shift() ? -3 : 3; }
void KDevSwitch(uint8_t) { KeyToggle(&KeyDispatch.devSwitch); }
void KFilter(uint8_t)
{
    StepOptionValue(&KeyDispatch.targetFilter, 2, 0);
    MenuSoundPlay();
}
void KVirtual(uint8_t) { HeadState.virtualCockpitKey = 1; }
void KZoomOut(uint8_t) { CameraOrbit.cameraZoomDirection = 1; }
void KZoomIn(uint8_t) { CameraOrbit.cameraZoomDirection = -1; }
void KSteadyCam(uint8_t) { g_viewState.steadyCam = g_viewState.steadyCam ? 0 : 1; }
void KNav(uint8_t)
{
    if (HudState.mode == HUD_MODE_NAV || g_viewState.podViewMode) {
        Ops().NavigationStep(Shift() ? -1 : 1);
        MenuSoundPlay();
        if (MOBJ *p = Player()) p->Flags2 &= (uint8_t)~FLAGS2_AUTOPILOT;
        return;
    }
    HudResetMode();  // navigation mode: HUD mode 2 and weapon class 0
}
void KNetLayer(uint8_t) { Ops().NetLayerToggle(); }
void KTargetView(uint8_t)
{
    if (g_viewState.podViewMode) return;
    HeadState.towardTargetView = HeadState.towardTargetView == 1 ? 0 : 1;
    g_viewState.viewChanged = 1;
}
void KLook(uint8_t code)
{
    static const uint8_t kDir[4] = {0, 3, 9, 6};  // forward, left, right, rear
    LookDirection(kDir[code - 0x3B]);
}
void KDisplay(uint8_t code)
{
    // A press with a modifier latch set carries bit 7, so it matches no display key.
    const KeyModifierLatchState &m = KeyModifierLatches;
    PendingDisplayKey = (uint8_t)(code | ((m.ctrl | m.alt | m.shiftLeft | m.shiftRight) ? 0x80 : 0));
}
void KFlyBy(uint8_t) { g_viewState.flyBy = 1; }
void KFlyByContinuous(uint8_t)
{
    g_viewState.flyBy = 1;
    g_viewState.flyByContinuous = 1;
}
void KRemote(uint8_t) { g_viewState.trackingCamera = g_viewState.trackingCamera ? 0 : 1; }
// Ctrl+W: the network player-statistics page on or off, opened on the player's own slot.
void KPlayerStats(uint8_t)
{
    if (!NetGame()) {
        Ops().Click();
        return;
    }
    PlayerStatsPageRec &page = PlayerStatsPage;
    page.on = page.on ? 0 : 1;
    page.slot = (uint8_t)(NetOwnSlotIndex >= 0 && NetOwnSlotIndex < NET_CLIENT_SLOTS ? NetOwnSlotIndex : 0);
    page.bound = 0;
}
// W while the statistics page is shown: the next slot (Shift: the previous one); otherwise,
// with the camera on the player and a wingman flying, the head's wingman view on or off.
void KWingmanView(uint8_t)
{
    if (PlayerStatsPage.on) {
        PlayerStatsSlotStep(Shift() ? -1 : 1);
        return;
    }
    if (!CameraOnPlayer() || !FindMarkedMissionObject()) return;
    HeadState.towardTargetView = HeadState.towardTargetView == 2 ? 0 : 2;
    g_viewState.viewChanged = 1;
}
// F10: the view from the player's last fired weapon; again, back to the player's view.
void KWeaponView(uint8_t)
{
    MOBJ *w = PlayerLastWeapon;
    if (w && g_viewCore.viewedObject == w) ViewReset();
    else ViewFollowWeapon(w);  // nothing for no weapon or one no longer flying
}
// Alt+F9: the Glide driver plans its texture memory again at the next frame reset (the other
// drivers keep no plan).
void KTexReplan(uint8_t) { g_glideTexMem.replanRequest = 1; }
// ] with the developer switch on: drawing switches between the front and the back buffer;
// Shift+] asks the renderer for its front-buffer pass instead.
void KRenderBuffer(uint8_t)
{
    if (!KeyDispatch.devSwitch) return;
    KeyToggle(&KeyDispatch.renderFront);
    if (KeyDispatch.renderFront) g_driverVect.RenderBufferFront();
    else g_driverVect.RenderBufferBack();
}
void KRenderRequest(uint8_t)
{
    if (KeyDispatch.devSwitch) g_viewState.frontBufferDebug = 1;
}
void KScriptDebug(uint8_t)
{
    if (!g_simConfig.simDevMode) return;
    KeyToggle(&KeyDispatch.scriptDebug);
    KeyDispatch.debugDigitState = KeyDispatch.scriptDebug ? 3 : 0;
}
void KScriptDebugOff(uint8_t)
{
    if (g_simConfig.simDevMode) KeyDispatch.scriptDebug = 0;
}
void KDebugPage(uint8_t)
{
    if (!g_simConfig.simDevMode) return;
    // The developer overlays' pages 1 .. 5 (DebugPage, cockpit/devoverlays.h).
    StepOptionValue(&KeyDispatch.debugPage, 5, 0);
    KeyTimeCompressionOff();
}

constexpr uint8_t NE = S_NOT_EJECT, NF = S_NOT_FROZEN, N5 = S_NOT_FLOW5;
// The flight's key map. Rows of one code are tried in order; the first whose modifiers match
// and whose state allows it runs.
constexpr KeyRow kKeyMap[] = {
    {0x29, M_SHIFT, S_ANY, KGraveShift},
    {0x29, M_ANY, S_ANY, KGrave},
    {0x02, M_SHIFT, S_ANY, KNothing}, {0x02, M_ANY, S_ANY, KDigit},
    {0x03, M_SHIFT, S_ANY, KNothing}, {0x03, M_ANY, S_ANY, KDigit},
    {0x04, M_SHIFT, S_ANY, KNothing}, {0x04, M_ANY, S_ANY, KDigit},
    {0x05, M_SHIFT, S_ANY, KNothing}, {0x05, M_ANY, S_ANY, KDigit},
    {0x06, M_SHIFT, S_ANY, KNothing}, {0x06, M_ANY, S_ANY, KDigit},
    {0x07, M_SHIFT, S_ANY, KNothing}, {0x07, M_ANY, S_ANY, KDigit},
    {0x08, M_SHIFT, S_ANY, KNothing}, {0x08, M_ANY, S_ANY, KDigit},
    {0x09, M_SHIFT, S_ANY, KNothing}, {0x09, M_ANY, S_ANY, KDigit},
    {0x0A, M_SHIFT, S_ANY, KNothing}, {0x0A, M_ANY, S_ANY, KDigit},
    {0x0B, M_SHIFT, S_ANY, KNothing}, {0x0B, M_ANY, S_ANY, KDigit},
    {0x0F, M_ANY, S_ANY, KGrave},
    {0x2B, M_ANY, NE, KAfterburner},
    {0x0C, M_ANY, S_SCRIPT_DEBUG, KDebugStep},
    {0x0D, M_ANY, S_SCRIPT_DEBUG, KDebugStep},
    {0x0C, M_ANY, NE | NF, KThrottleFine},
    {0x0D, M_ANY, NE | NF, KThrottleFine},
    {0x39, M_SHIFT, S_ANY, KViewHome},
    {0x39, M_ANY, S_ANY, KSpace},
    {0x28, M_ANY, NE | N5 | S_STARTED, KFire},
    {0x77, M_ANY, NE | N5 | S_STARTED, KFire},
    {0x1C, M_CTRL, S_ANY, KCtrlEnter},
    {0x1C, M_ANY, S_ANY, KEnter},
    {0x74, M_ANY, S_ANY, KEnter},
    {0x0E, M_ANY, S_ANY, KBackspace},
    {0x76, M_ANY, S_ANY, KBackspace},
    {0x2C, M_ANY, S_ANY, KYawLeft},
    {0x52, M_ANY, S_ANY, KYawLeft},
    {0x2D, M_CTRL_ALT, S_ANY, KDevHit},
    {0x2D, M_ALT, S_ANY, KQuit},
    {0x2D, M_ANY, S_ANY, KYawRight},
    {0x4E, M_ANY, S_ANY, KYawRight},
    {0x7E, M_ANY, S_ANY, KYawRight},
    {0x48, M_SHIFT, S_ANY, KNavPrev},
    {0x48, M_ANY, S_ANY, KUp},
    {0x50, M_SHIFT, S_ANY, KNavNext},
    {0x50, M_ANY, S_ANY, KDown},
    {0x4B, M_ANY, S_ANY, KLeft},
    {0x4D, M_ANY, S_ANY, KRight},
    {0x4C, M_ANY, S_ANY, KPad5},
    {0x47, M_ANY, S_ANY, KPad7},
    {0x49, M_ANY, S_ANY, KPad9},
    {0x4F, M_ANY, S_ANY, KPad1},
    {0x51, M_ANY, S_ANY, KPad3},
    {0x53, M_ANY, S_ANY, KPadDot},
    {0x60, M_ANY, S_ANY, KSpot}, {0x61, M_ANY, S_ANY, KSpot}, {0x62, M_ANY, S_ANY, KSpot},
    {0x63, M_ANY, S_ANY, KSpot}, {0x64, M_ANY, S_ANY, KSpot}, {0x65, M_ANY, S_ANY, KSpot},
    {0x66, M_ANY, S_ANY, KSpot}, {0x67, M_ANY, S_ANY, KSpot},
    {0x45, M_ANY, S_ANY, KNumLock},
    {0x37, M_ANY, S_ANY, KPadStar},
    {0x4A, M_ANY, S_ANY, KViewToggle},
    {0x54, M_ANY, S_ANY, KViewToggle},
    {0x1E, M_ALT, NE | NF | N5, KAltimeter},
    {0x1E, M_SHIFT, NE | NF | N5, KAutopilot},
    {0x1E, M_ANY, NE | NF | N5, KHook},
    {0x30, M_CTRL, S_ANY, KDriverSwitch},
    {0x30, M_ANY, NE | NF | N5, KBrakes},
    {0x2E, M_CTRL, S_ANY, KQuit},
    {0x2E, M_SHIFT, S_ANY, KCmProgram},
    {0x2E, M_ALT, S_ANY, KCmProgram},
    {0x2E, M_ANY, NF | N5, KChaff},
    {0x20, M_ALT_SHIFT, S_ANY, KScreenShot},
    {0x12, M_ANY, S_ANY, KEngineSound},
    {0x70, M_ANY, NF | N5, KEject},
    {0x21, M_CTRL, S_ANY, KFlaps},
    {0x21, M_ALT, S_ANY, KWingForm},
    {0x21, M_SHIFT, S_ANY, KRefuel},
    {0x21, M_ANY, NF, KFlare},
    {0x22, M_ALT, S_ANY, KWingAttack},
    {0x22, M_CTRL_SHIFT, S_ANY, KGamesScreen},
    {0x22, M_ANY, S_ANY, KGear},
    {0x23, M_CTRL, S_ANY, KHudColour},
    {0x23, M_ALT, S_ANY, KWingHold},
    {0x23, M_ANY, S_ANY, KHudUp},
    {0x72, M_ANY, S_ANY, KHudDown},
    {0x24, M_CTRL, S_ANY, KNothing},
    {0x24, M_ANY, N5, KJammer},
    {0x25, M_ANY, S_ANY, KChat},
    {0x26, M_ALT, S_ANY, KLadder},
    {0x26, M_CTRL, S_ANY, KDataMonitor},
    {0x26, M_ANY, NE, KPod},
    {0x32, M_SHIFT, S_ANY, KRearm},
    {0x32, M_CTRL, S_ANY, KChatMenu},
    {0x32, M_ANY, S_ANY, KMap},
    {0x19, M_CTRL, S_ANY, KFreeze},
    {0x19, M_ANY, S_ANY, KPanel},
    {0x13, M_CTRL_SHIFT, S_ANY, KNothing},  // the network message counters
    {0x13, M_CTRL, S_ANY, KAutoRange},
    {0x13, M_ALT, S_ANY, KOnScreenRadar},
    {0x13, M_ANY, S_ANY, KRange},
    {0x14, M_ALT, S_ANY, KTimeCompression},
    {0x14, M_ANY, S_ANY, KTarget},
    {0x75, M_ANY, S_ANY, KTarget},
    {0x15, M_CTRL_SHIFT, S_ANY, KDevSwitch},
    {0x15, M_ANY, S_ANY, KClosest},
    {0x16, M_ANY, S_ANY, KCentred},
    {0x27, M_ANY, S_ANY, KFilter},
    {0x2F, M_ALT, S_ANY, KNothing},
    {0x2F, M_ANY, S_ANY, KVirtual},
    {0x33, M_ANY, S_ANY, KZoomOut},
    {0x34, M_ANY, S_ANY, KZoomIn},
    {0x35, M_ANY, S_ANY, KSteadyCam},
    {0x31, M_CTRL_SHIFT, S_ANY, KNetLayer},
    {0x31, M_ANY, S_ANY, KNav},
    {0x3B, M_ANY, S_ANY, KLook}, {0x3C, M_ANY, S_ANY, KLook},
    {0x3D, M_ANY, S_ANY, KLook}, {0x3E, M_ANY, S_ANY, KLook},
    {0x3F, M_ANY, S_ANY, KDisplay}, {0x40, M_ANY, S_ANY, KDisplay},
    {0x41, M_ANY, S_ANY, KDisplay}, {0x42, M_ANY, S_ANY, KDisplay},
    {0x43, M_ALT, S_ANY, KTexReplan},
    {0x43, M_ANY, S_ANY, KTargetView},
    {0x44, M_ANY, S_ANY, KWeaponView},
    {0x57, M_CTRL, S_ANY, KFlyByContinuous},
    {0x57, M_ANY, S_ANY, KFlyBy},
    {0x58, M_ANY, S_ANY, KRemote},
    {0x11, M_CTRL, S_ANY, KPlayerStats},
    {0x11, M_ANY, S_ANY, KWingmanView},
    {0x18, M_SHIFT, S_ANY, KScriptDebug},
    {0x18, M_ANY, S_ANY, KScriptDebugOff},
    {0x10, M_ANY, S_ANY, KDebugPage},
    {0x1B, M_SHIFT, S_ANY, KRenderRequest},
    {0x1B, M_ANY, S_ANY, KRenderBuffer},
};

// The rows handled while frozen by Ctrl+P are the others; these codes are not.
bool RefusedWhileFrozen(uint8_t code)
{
    static const uint8_t kCodes[] = {0x28, 0x77, 0x76, 0x74, 0x29, 0x2B, 0x35, 0x24, 0x15, 0x70};
    for (uint8_t c : kCodes)
        if (c == code) return true;
    return false;
}

// The first row of the code whose conditions hold; null when none.
const KeyRow *KeyRowFind(uint8_t code)
{
    for (const KeyRow &r : kKeyMap) {
        if (r.code != code || !ModsMatch(r.mods)) continue;
        if ((r.refuse & S_SCRIPT_DEBUG) && !KeyDispatch.scriptDebug) continue;
        if ((r.refuse & S_STARTED) && !(FlightBits & FLIGHT_BIT_RUNNING)) return nullptr;
        if (StateRefuses(r.refuse)) return nullptr;
        return &r;
    }
    return nullptr;
}

// ---- Releases ----------------------------------------------------------------------------------
void KeyRelease(uint8_t code)
{
    MOBJ *p = Player();
    switch (code) {
    case 0x1D: KeyModifierLatches.ctrl = 0; break;
    case 0x38: KeyModifierLatches.alt = 0; break;
    case 0x2A: KeyModifierLatches.shiftLeft = 0; break;
    case 0x36: KeyModifierLatches.shiftRight = 0; break;
    case 0x48: case 0x50:
        if (g_viewState.podViewMode) PodArrow(0x30, 0);
        else KeyPitchSet(0);
        break;
    case 0x4B: case 0x4D:
        if (g_viewState.podViewMode) PodArrow(0x0C, 0);
        else KeyRollSet(0);
        break;
    case 0x2C: case 0x2D: case 0x52: case 0x4E: case 0x7E: KeyYawSet(0); break;
    case 0x0C: case 0x0D:
        if (p) p->controlRequest &= (uint8_t)~0x03;
        break;
    case 0x39: case 0x28: KeyFireRelease(); break;
    case 0x2F: HeadState.virtualCockpitKey = 0; break;
    case 0x33: case 0x34: CameraOrbit.cameraZoomDirection = 0; break;
    case 0x47: case 0x49: g_viewState.swingAzimuthAccel = 0; break;
    case 0x51: case 0x53: g_viewState.swingElevationAccel = 0; break;
    default: break;
    }
}

// ---- Step 11: Esc ----------------------------------------------------------------------------------
void KeyEsc()
{
    if (NetworkKeyDeadlinePending()) {  // a pending network deadline is only cleared
        NetworkKeyDeadline = 0;
        return;
    }
    if (KeyRecordedStreamEnd()) return;
    if (EndRequest == 3) return;
    EndRequest = Shift() ? -1 : 1;
    if (FlowMode == 4 || FlowMode == 10 || FlowMode == 14) GameMode = 0x7F;
}

// ---- Step 2: the quit prompt ---------------------------------------------------------------------
void QuitPromptKey(uint8_t code)
{
    if (code == 0x29) {
        KGrave(code);
        return;
    }
    if (code == KeyQuitYesCode()) {
        SimExitCode = -1;
        g_runResultBlock.exitMode = 4;
        return;
    }
    if (code == 0x01 || code == 0x31 || (code == 0x13 && !NetGame())) {
        SimExitCode = code == 0x13 ? 4 : 3;
        LatchesClear();
        KeyPageRedrawRequest();
        ScreenStateReset();
    }
}

// ---- Step 3: the start wait -------------------------------------------------------------------------
void StartWaitKey(uint8_t code)
{
    if (code == 0x1D) {
        KeyModifierLatches.ctrl = 1;
        return;
    }
    if (code == 0x9D) {
        KeyModifierLatches.ctrl = 0;
        return;
    }
    if (code == 0x2E && Ctrl()) {
        SimExitCode = -1;
        return;
    }
    if (code != 0x1C) return;
    StartWaitFlag = 0;
    ScreenStateReset();
    KeyPageRedrawRequest();
    SimPaused = 0;
    if (GameMode != 0) FlightStartedFlag = 1;
}

bool ModifierPress(uint8_t code)
{
    switch (code) {
    case 0x1D: KeyModifierLatches.ctrl = 1; return true;
    case 0x38:
        KeyModifierLatches.alt = 1;
        KeyDispatch.altThisKey = 1;
        return true;
    case 0x2A:
        KeyModifierLatches.shiftLeft = 1;
        KeyDispatch.shiftThisKey = 1;
        return true;
    case 0x36:
        KeyModifierLatches.shiftRight = 1;
        KeyDispatch.shiftThisKey = 1;
        return true;
    }
    return false;
}

// ---- Step 5: the S key ---------------------------------------------------------------------------
// True when the S key was taken here.
bool SKey()
{
    if (Ctrl()) {
        g_settingsRecord.soundMode = g_settingsRecord.soundMode ? 0 : 1;
        if (g_settingsRecord.soundMode) {
            Ops().MusicResume();
        } else {
            Ops().StopLoops();
            Ops().MusicPause();
        }
        return true;
    }
    if (KeyDispatch.traversalMode && !Alt()) {
        KeyDispatch.traversalMode = 0;
        Ops().Voice("mltravof.wav");
        Ops().StatusMessage(0x4062);
        return true;
    }
    if (Alt() && !Shift()) {
        if (GameMode == 2) {
            KeyDispatch.traversalMode = 1;
            Ops().Voice("mltravon.wav");
            Ops().StatusMessage(0x61);
        }
        return true;
    }
    return false;
}

// ---- The slew mode's keys ---------------------------------------------------------------------------
struct SlewAxisKey {
    uint8_t code;
    int8_t EditSlewRequestsRec::*field;
    int8_t value;
};
constexpr SlewAxisKey kSlewAxes[] = {
    {0x11, &EditSlewRequestsRec::forward, 1},   {0x1F, &EditSlewRequestsRec::forward, -1},
    {0x20, &EditSlewRequestsRec::sideways, 1},  {0x1E, &EditSlewRequestsRec::sideways, -1},
    {0x13, &EditSlewRequestsRec::vertical, 1},  {0x2E, &EditSlewRequestsRec::vertical, -1},
    {0x12, &EditSlewRequestsRec::pitchRate, 1}, {0x10, &EditSlewRequestsRec::pitchRate, -1},
    {0x2D, &EditSlewRequestsRec::yawRate, 1},   {0x2C, &EditSlewRequestsRec::yawRate, -1},
};
struct SlewAmountKey {
    uint8_t code;
    int32_t EditSlewRequestsRec::*field;
    int8_t dir;
};
constexpr SlewAmountKey kSlewAmounts[] = {
    {0x48, &EditSlewRequestsRec::forwardAmount, 1},  {0x50, &EditSlewRequestsRec::forwardAmount, -1},
    {0x4D, &EditSlewRequestsRec::sidewaysAmount, 1}, {0x4B, &EditSlewRequestsRec::sidewaysAmount, -1},
    {0x49, &EditSlewRequestsRec::verticalAmount, 1}, {0x51, &EditSlewRequestsRec::verticalAmount, -1},
};
enum : int32_t { SLEW_STEP_MIN = 50, SLEW_STEP_MAX = 50000, SLEW_DIGIT_AMOUNT = 60000 };

void SlewAmountStep(int32_t *amount, int dir)
{
    int32_t size = *amount < 0 ? -*amount : *amount;
    int32_t step = Shift() ? (size == 0 ? 32 * SLEW_STEP_MIN : size * 2) : size / 4;
    if (step < SLEW_STEP_MIN) step = SLEW_STEP_MIN;
    if (step > SLEW_STEP_MAX) step = SLEW_STEP_MAX;
    *amount += dir * step;
}

// True when the slew mode took the event.
bool SlewKey(uint8_t key)
{
    const bool release = (key & 0x80) != 0;
    const uint8_t code = (uint8_t)(key & 0x7F);
    for (const SlewAxisKey &k : kSlewAxes)
        if (k.code == code) {
            EditSlewRequests.*k.field = release ? 0 : k.value;
            return true;
        }
    if (release) return false;
    for (const SlewAmountKey &k : kSlewAmounts)
        if (k.code == code) {
            SlewAmountStep(&(EditSlewRequests.*k.field), k.dir);
            return true;
        }
    if (code >= 0x02 && code <= 0x0B) {
        int32_t amount = (code - 1) * SLEW_DIGIT_AMOUNT;
        if (Alt()) amount *= 2;
        if (Shift()) amount = -amount;
        EditSlewRequests.forwardAmount = amount;
        return true;
    }
    if (code == 0x3B) {
        if (EditMode > 1) EditMode = 1;
        else if (g_simConfig.simDevMode) KeySlewModeOff();
        return true;
    }
    if (code == 0x29 || code == 0x4C) {  // every movement amount cleared
        EditSlewRequests.forwardAmount = EditSlewRequests.sidewaysAmount = EditSlewRequests.verticalAmount = 0;
        return true;
    }
    return false;
}

// ---- The editor's keys (slew mode on; the second group only with an editor mode chosen) --------
void EdModeStep(uint8_t)
{
    // Shift+Space forward, Ctrl+Space backward through the modes 1 .. 20.
    const int m = EditMode == 0 ? 0 : EditMode - 1;
    EditMode = (uint8_t)(Ctrl() ? (m + 19) % 20 + 1 : (m + 1) % 20 + 1);
}
void EdSpace(uint8_t)
{
    if (EditMode == 0) {
        EditMode = 1;
        return;
    }
    // The slew camera's angles become the editor viewer's.
    EditViewerPitch = (int16_t)EditSlew.pitch;
    EditViewerHeading = (int16_t)EditSlew.heading;
}
void EdClassStep(uint8_t) { EditModelClassStep(Shift() ? -1 : 1); }
void EdModelStep(uint8_t code)
{
    if (Ctrl()) {
        EditModelStep(0);
        return;
    }
    if (code == 0x0D && Shift()) {
        EditModelListCycle();
        return;
    }
    EditInput.keyStep = (int8_t)(code == 0x0D ? 1 : -1);  // EditFrame and EditColourFrame take it
}
void EdInfo(uint8_t) { EditObjectInfo(); }
void EdAdd(uint8_t) { EditInput.addRequest = 1; }
void EdHide(uint8_t)
{
    if (Shift()) EditRestoreObject();
    else EditHideObject();
}
// Backspace (and its joystick code) toggles the selected scenery object's switchable mark in
// place of the weapon cycle; the editor answers with its tone cue.
void EdSwitchable(uint8_t) { EditSwitchableToggle(); }
void EdSwitch(uint8_t) { KeyToggle(&EditSlew.switches[Ctrl() ? 1 : 0]); }
void EdSecondDisplay(uint8_t) { KeyToggle(&EditSlew.switches[1]); }
void EdDisplayStep(uint8_t code)
{
    if (code == 0x3C) EditSlew.gridLevel = (uint8_t)((EditSlew.gridLevel + 1) % 4);
    else KeyToggle(&EditSlew.pages[code == 0x3D ? 0 : 1]);
}

struct EditKeyRow {
    uint8_t code;
    uint8_t modifiers;  // M_ANY, M_SHIFT or M_CTRL as the key map's rows
    uint8_t editMode;   // 1: only with an editor mode chosen (EditMode non-zero)
    void (*action)(uint8_t code);
};
constexpr EditKeyRow kEditKeys[] = {
    {0x39, M_SHIFT, 0, EdModeStep}, {0x39, M_CTRL, 0, EdModeStep}, {0x39, M_ANY, 0, EdSpace},
    {0x3C, M_ANY, 0, EdDisplayStep}, {0x3D, M_ANY, 0, EdDisplayStep}, {0x3F, M_ANY, 0, EdDisplayStep},
    {0x0E, M_ANY, 0, EdSwitchable}, {0x76, M_ANY, 0, EdSwitchable},
    {0x0F, M_ANY, 1, EdClassStep},
    {0x0C, M_ANY, 1, EdModelStep}, {0x0D, M_ANY, 1, EdModelStep},
    {0x1C, M_ANY, 1, EdInfo}, {0x74, M_ANY, 1, EdInfo},
    {0x52, M_ANY, 1, EdAdd},
    {0x53, M_ANY, 1, EdHide},
    {0x14, M_ANY, 1, EdSwitch},
    {0x11, M_CTRL, 1, EdSecondDisplay},
};
bool EditModifiersMatch(uint8_t m)
{
    if (m == M_SHIFT) return Shift();
    if (m == M_CTRL) return Ctrl();
    return true;
}
// True when an editor key took the press.
bool EditKey(uint8_t key)
{
    if ((key & 0x80) || !g_simConfig.simDevMode) return false;
    for (const EditKeyRow &r : kEditKeys)
        if (r.code == key && (!r.editMode || EditMode != 0) && EditModifiersMatch(r.modifiers)) {
            r.action(key);
            return true;
        }
    return false;
}

// ---- Steps 6, 7 and 9: the keys the chat, the game mode and the ejection leave -----------------
bool InList(uint8_t code, const uint8_t *list, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (list[i] == code) return true;
    return false;
}
// The general keys: views, displays, camera, map, zoom and the look directions.
constexpr uint8_t kGeneralKeys[] = {
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58, 0x47, 0x49, 0x4C,
    0x4F, 0x51, 0x53, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x45, 0x37, 0x4A, 0x54,
    0x32, 0x33, 0x34, 0x35,
};
bool GeneralKey(uint8_t code) { return InList(code, kGeneralKeys, sizeof kGeneralKeys); }

// True when the code may go on to the key map in the current chat, game and ejection state.
bool KeyAllowed(uint8_t code)
{
    if (ChatMode == 6) {
        static const uint8_t kChatOpen[] = {0x57, 0x58, 0x4A, 0x54, 0x37};
        return InList(code, kChatOpen, sizeof kChatOpen);
    }
    if (ChatMode != 0 && ChatMode != 3)
        return (code >= 0x02 && code <= 0x0B) || (code >= 0x3B && code <= 0x44) || code == 0x57 || code == 0x58;
    if (GameMode == 3 && !Ejecting()) return code == 0x12 || GeneralKey(code);
    if (Ejecting()) {
        static const uint8_t kEjecting[] = {0x39, 0x30, 0x22, 0x25, 0x11, 0x1E, 0x20, 0x13, 0x18};
        if (InList(code, kEjecting, sizeof kEjecting)) return true;
        if (code == 0x2E) return Shift() || Alt();
        if ((code == 0x0C || code == 0x0D) && KeyDispatch.scriptDebug) return true;
        return GeneralKey(code);
    }
    return true;
}

}  // namespace

uint8_t KeyQuitYesCode(void)
{
    const char *text = ScreenBuiltinText(0x3b);
    const char *at = text ? std::strstr(text, " / N") : nullptr;
    if (!at || at == text) return 0x15;
    char c = at[-1];
    if (c >= 'a' && c <= 'z') c = (char)(c - 'a' + 'A');
    for (int i = 1; i < 0x80; i++) {
        char k = ScanCodeCharTable[i];
        if (k >= 'a' && k <= 'z') k = (char)(k - 'a' + 'A');
        if (k == c) return (uint8_t)i;
    }
    return 0x15;
}

void KeyCommand(uint8_t key)
{
    KeyDispatch.lastKey = key;
    if (KeySwallowCounter <= 0) {
        KeySwallowCounter++;
        if (KeySwallowCounter <= 0) {
            KeyCommandDone();
            return;
        }
        key &= 0x7F;  // the event that brings the counter to 1 is handled, as a press
    }
    if (SimExitCode != 0) {
        QuitPromptKey(key);
        KeyCommandDone();
        return;
    }
    if (StartWaitFlag) {
        StartWaitKey(key);
        KeyCommandDone();
        return;
    }
    if (ModifierPress(key)) return;  // the flags stay set for the next key
    if (key == 0x1F && !EditorSlewMode && SKey()) {
        KeyCommandDone();
        return;
    }
    if (EditorSlewMode) {
        if ((Ctrl() && key == 0x2E) || (Alt() && key == 0x2D)) {
            QuitAsk();
            KeyCommandDone();
            return;
        }
        if (key != 0x01 && (EditKey(key) || SlewKey(key))) {
            KeyCommandDone();
            return;
        }
    } else if (key == 0x3B && Shift() && g_simConfig.simDevMode) {
        EditorSlewMode = 1;
        EditorActive = 1;
        KeyCommandDone();
        return;
    }
    if (key & 0x80) {
        KeyRelease((uint8_t)(key & 0x7F));
        KeyCommandDone();
        return;
    }
    if (key == 0x71) {  // Shift+W in an outside view
        KeyDispatch.shiftThisKey = 1;
        key = 0x11;
    }
    if (ChatMode == 3 && ((key >= 0x02 && key <= 0x0B) || key == 0x1E || key == 0x30 || key == 0x2E ||
                          key == 0x20 || key == 0x12 || key == 0x21 || key == 0x22 || key == 0x23 ||
                          key == 0x17 || key == 0x24 || key == 0x25)) {
        KeyCommandDone();
        return;
    }
    if (NetChat.gamesScreen && key >= 0x02 && key <= 0x05) {  // the games screen's choice
        KeyCommandDone();
        return;
    }
    if (key == 0x01) {
        if (ChatMode == 0) KeyEsc();
        KeyCommandDone();
        return;
    }
    if (ChatMode == 6 && key == 0x1C) {  // Enter switches the view as keypad - does
        KViewToggle(key);
        KeyCommandDone();
        return;
    }
    if (!KeyAllowed(key)) {
        KeyCommandDone();
        return;
    }
    if (!(Frozen() && RefusedWhileFrozen(key)))
        if (const KeyRow *row = KeyRowFind(key)) row->action(key);
    KeyCommandDone();
}

void KeyCommandDone(void)
{
    KeyShiftPressLatch = 0;
    KeyDispatch.shiftThisKey = 0;
    KeyDispatch.altThisKey = 0;
    KeyDispatch.altThisKeyInput = 0;
    if (KeyFrame.joyMapped) {
        FlowKey = -1;
        KeyFrame.joyMapped = 0;
    }
    KeyFrame.joyKey = 0;
}
void DetailLevelSet(int level) { DetailLevel = (uint8_t)level; }
void PanelModeToggle(void) {}
void KeyScreenAction(int8_t sceneMode)
{
    if (sceneMode == 0) {
        KPadStar(0x37);  // the cockpit view with the view mode reset
    } else if (sceneMode == 2 && !OutsideView()) {
        KeyViewToggleA();  // out to the chase view at once: the menu's close reads the flag next
    }
}
void KeyViewToggleA(void)
{
    ViewOutsideTogglePending = 1;
    ViewOutsideToggle();
}
void KeyViewReset(void) { ViewStateResetB(); }
void KeyViewRestore(void) { ViewStateResetA(); }
int8_t KeyLastAnswer;
uint8_t EditorActive;
KeyFlightRequestsRec KeyFlightRequests;

void WeaponSelectionRefresh(int) {}
