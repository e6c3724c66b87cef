// In-flight view commands. Not built yet beyond the view-mode reset, view state reset A, the
// cockpit / outside view toggle the view keys ask for and the views of an ejection: the panel
// refresh and the view restores do nothing.
#include "cockpit/viewcmds.h"

#include <algorithm>

#include "cockpit/views.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "gfx/cockpitdraw.h"
#include "render/camera.h"
#include "render/head.h"
#include "render/worldrender.h"
#include "sim/mobj.h"

ViewStateBytesRec g_viewState = {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};

uint8_t ViewOutsideTogglePending;
MOBJ *ViewSavedObject;

void ViewStateResetA(void)
{
    HeadState.headStepTime = SimClock.tickNow;
    HeadState.pitchStepTime = SimClock.tickNow;
    if (!MapViewFlags.mapView) {
        HeadState.towardTargetView = 0;
        g_viewState.steadyCam = 0;
    }
    if (g_viewState.podViewMode == 0) {
        HeadState.headOffsetX = 0;
        HeadState.headOffsetY = 0;
        HeadState.headOffsetZ = 0;
    }
    HeadState.presetHeading = 0;
    HeadState.presetPitch = -80;
    g_viewState.viewChanged = 1;
    if (CameraSelectors.outsideView == 1) CameraSelectors.outsideView = -1;
}


void ViewPanelModeRefresh(void) {}

void ViewModeReset(void)
{
    ViewStateBytesRec &v = g_viewState;
    v.flyBy = 0;
    v.flyByContinuous = 0;
    v.steadyCam = 0;
    v.viewChanged = 1;
    CameraSelectors.cameraPoint = 0;
}

void ViewSavedRestore(void) {}
void ViewAzimuthReset(void) {}
void ViewElevationReset(void) {}
void ViewKeyStep(void) {}

// The view goes to an object of the ejection from outside: the chase camera (the cockpit view
// goes out to it), a camera cut, and the orbit's heading memory forgotten so the new object's
// heading does not count as a jump of the old one's.
static void ViewFollowFromOutside(MOBJ *obj)
{
    g_viewCore.viewedObject = obj;
    CameraSelectors.outsideView = -1;
    ViewModes.historyEarlier = ViewModes.historyLatest;
    ViewModes.historyLatest = -1;
    CameraOrbit.lastObjectHeading = -1;
    g_viewState.viewChanged = 1;
}

static bool Followable(const MOBJ *obj) { return obj && (obj->Flags0 & FLAGS0_ACTIVE); }

void ViewFollowWeapon(MOBJ *weapon)
{
    if (!Followable(weapon)) return;
    ViewFollowFromOutside(weapon);
}

void ViewFollowPilot(MOBJ *pilot)
{
    if (!Followable(pilot)) return;
    // The view modes back to the cockpit's: no fly-by or SteadyCam, the head facing forward
    // again (the ejection had turned it down), should the view go back inside.
    ViewModeReset();
    HeadState.headPanState = HeadState.pitchPanState = 3;
    HeadState.viewPresetIndex = 1;
    ViewFollowFromOutside(pilot);
    // The seat's placement preset gives way to the free orbit on the same side, level with the
    // pilot and farther out, so the canopy above shows too; the swing keys move it from there.
    CameraOrbitRec &o = CameraOrbit;
    o.placementMode = -1;
    o.cameraElevation = o.cameraElevationLast = o.cameraElevationTarget = 0;
    o.cameraAzimuthCommand = o.cameraAzimuthLast = o.cameraAzimuth;
    o.cameraAzimuthRate = o.cameraElevationRate = o.swingAzimuthRate = o.swingElevationRate = 0;
    CameraSelectors.cameraDistance = std::max<int32_t>(CameraSelectors.cameraDistance, PARACHUTE_VIEW_DISTANCE);
}
