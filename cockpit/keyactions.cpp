// Key action routines: the flight-control request setters, fire and fire release, the
// toggles, the view state resets of the mission start and the view keys, slew mode off, the
// sweep setters, time compression off, the cockpit pages' redraw request, the target snapshot
// the runway index check and Esc's end mark of a recorded flight. The dispatcher (cockpit/keycommand.cpp) and the mission reset
// call them.
#include "cockpit/editor.h"
#include "cockpit/keycommand.h"
#include "cockpit/mfd.h"
#include "cockpit/panel.h"
#include "cockpit/radar.h"
#include "cockpit/viewcmds.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/worldpos.h"
#include "net/netreplay.h"
#include "gfx/cockpitdraw.h"
#include "render/camera.h"
#include "render/head.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "sim/weapons.h"

namespace {
MOBJ *Player() { return SimObjectSlot(0); }
bool SteeringAllowed() { return MapViewFlags.mapView || KeyDispatch.keyboardFlying; }

void RequestBits(uint8_t mask, uint8_t bits)
{
    MOBJ *p = Player();
    if (!p) return;
    if (SimPaused) bits = 0;
    p->controlRequest = (uint8_t)((p->controlRequest & ~mask) | bits);
}

// The view state's sweep angles and their base, the default view angles (AngleUnits), with the
// sweep steps and the values a view restore goes back to.
struct ViewSweepRec {
    int32_t baseH, baseV;
    int32_t restoreH, restoreV;
    int32_t stepH, stepV;
    int32_t angleH, angleV;
    uint8_t openingLookDone;
};
ViewSweepRec s_sweep;
}  // namespace

void KeyPitchSet(int dir)
{
    if (!SteeringAllowed()) return;
    RequestBits(0x30, dir > 0 ? 0x20 : dir < 0 ? 0x10 : 0);
}

void KeyRollSet(int dir)
{
    if (!SteeringAllowed()) return;
    RequestBits(0x0C, dir < 0 ? 0x08 : dir > 0 ? 0x04 : 0);
}

void KeyYawSet(int dir) { RequestBits(0xC0, dir < 0 ? 0x40 : dir > 0 ? 0x80 : 0); }

void KeyFireAction(uint8_t code)
{
    MOBJ *p = Player();
    if (!p) return;
    if (code == 0x28 || (code != 0x77 && p->selectedWeaponClass == WEAPON_KEY_GUN)) {
        p->Flags3 |= FLAGS3_GUN_TRIGGER;
        p->Flags9 |= FLAGS9_FIRE_REQUEST;
        p->counterByte = 0;
        return;
    }
    if (p->selectedWeaponClass != 0) FireKeyLatch = 1;
}

void KeyFireRelease(void)
{
    MOBJ *p = Player();
    if (!p) return;
    p->Flags3 &= (uint8_t)~FLAGS3_GUN_TRIGGER;
    p->Flags9 |= FLAGS9_FIRE_REQUEST;
}

void KeyToggle(uint8_t *b) { *b = *b ? 0 : 1; }

void ViewStateResetB(void)
{
    HeadState.headPanState = 3;  // the view sequence: the head back to its preset
    HeadState.pitchPanState = 3;
    s_sweep.baseH = s_sweep.restoreH = 0;
    s_sweep.baseV = s_sweep.restoreV = 0x7030;
    HeadState.headRepeatTime = 0;  // the two view deadlines
    HeadState.pitchRepeatTime = 0;
    s_sweep.stepH = 0;
    s_sweep.stepV = 0;
    s_sweep.angleH = 0;
    s_sweep.angleV = 0;
    HeadState.presetHeading = 0;
    HeadState.presetPitch = -80;
    SelectedDisplayId = DISPLAY_ID_HUD;
}

void KeyViewSweepH(void) { s_sweep.angleH = (s_sweep.baseH + s_sweep.stepH * 4) % 28800; }
void KeyViewSweepV(void) { s_sweep.angleV = (s_sweep.baseV + s_sweep.stepV * 4) % 28800; }

void KeyViewStateFullReset(void)
{
    ViewStateResetA();
    ViewStateResetB();
    KeyViewSweepH();
    KeyViewSweepV();
    if (!s_sweep.openingLookDone && (g_panelState.textPanelFlags & 1)) {
        s_sweep.openingLookDone = 1;
        s_sweep.baseV = 0xAA0;
        s_sweep.stepV = 6;
        HeadState.pitchRepeatTime = SimClock.tickNow + 500;
    }
}

void KeySlewModeOff(void)
{
    EditorSlewMode = 0;
    EditMode = 0;
    EditSlewRequests = {};
    EditSlew.switches[0] = EditSlew.switches[1] = 0;
    EditReset();  // the selection, the highlight and the frame's latches with it
    EditorActive = 0;
    KeyFlightRequests.verticalSlew = 0;
    KeyFlightRequests.slewSpeedShift = 0;
}

void KeyViewModeReset(void)
{
    ViewModeReset();
    HeadState.towardTargetView = 0;
    KeyDispatch.keyboardFlying = 0xFF;
    ScreenRefreshCount = 3;
}

void KeyTimeCompressionOff(void)
{
    if (TimeAccelerationLevel == 0) return;
    TimeAccelerationLevel = 0;
    ScreenRefreshCount = 3;
    g_keyCommandOps.TimeVoice("mtimcmp0.wav");
}

void KeyPageRedrawRequest(void)
{
    PanelMarkAll = 1;
    MfdPagesMarkAll();
    RadarTarget.displayDirty = 1;
    ScreenRefreshCount = 3;
}

void KeyTargetSnapshot(void)
{
    RadarTarget.displayDirty = 1;
    if (g_viewState.podViewMode == 0 && RadarTarget.object) RadarTarget.displayedTarget = 0;
}

int KeyRecordedStreamEnd(void)
{
    // A playback of this flight ends where its pilot pressed Esc.
    if (!ReplayEndMarkWrite()) return 0;
    EndRequest = -1;
    return 1;
}

bool KeyRunwayIndexValid(int index, int runwayCount)
{
    return index == -1 || index == -2 || (index >= 0 && index < runwayCount);
}
