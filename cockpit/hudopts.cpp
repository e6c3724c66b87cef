// Storage of the head-up display options.
#include "cockpit/hudopts.h"

HudOptions g_hudOptions = {};

// Not built yet: the colour index stays as it is.
void HudColourUpdate(void) {}
