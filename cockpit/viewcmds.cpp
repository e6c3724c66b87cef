// In-flight view commands. Not built yet beyond the view-mode reset, view state reset A and the
// cockpit / outside view toggle the view keys ask for: the panel refresh and the view restores
// do nothing.
#include "cockpit/viewcmds.h"

#include "core/simclock.h"
#include "gfx/cockpitdraw.h"
#include "render/head.h"
#include "render/worldrender.h"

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

void ViewFollowWeapon(MOBJ *) {}
void ViewFollowPilot(MOBJ *) {}
