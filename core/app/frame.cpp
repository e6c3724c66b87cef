// The frame step. Not built yet: a frame only reports a negative exit code as a stop.
#include "core/app/frame.h"
#include "core/base/simglobals.h"

int SimRunFrame(void) { return SimExitCode < 0 ? 1 : 0; }

uint8_t ViewPanelMode = 0;
uint8_t ScreenRefreshCount = 0;
