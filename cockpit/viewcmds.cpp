// In-flight view commands. Not built yet: the outside view is never toggled.
#include "cockpit/viewcmds.h"

void ViewOutsideToggle(void) {}
