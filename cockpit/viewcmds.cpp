// In-flight view commands. Not built yet: the outside view is never toggled, the view resets
// reset nothing; the view-state bytes keep their start state.
#include "cockpit/viewcmds.h"

ViewStateBytesRec g_viewState = {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};

void ViewOutsideToggle(void) {}

void ViewStateResetA(void) {}

void ViewPanelModeRefresh(void) {}
