// Status message line. Not built yet: the transition shows nothing and changes nothing.
#include "cockpit/statusline.h"

void ScreenTransition(void) {}
