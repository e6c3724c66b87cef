// In-flight view commands. Not built yet beyond the view-mode reset: the outside view is never
// toggled, the other view resets reset nothing; the view-state bytes keep their start state.
#include "cockpit/viewcmds.h"

#include "render/worldrender.h"

ViewStateBytesRec g_viewState = {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};

void ViewOutsideToggle(void) {}

void ViewStateResetA(void) {}
void ViewStateResetB(void) {}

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
