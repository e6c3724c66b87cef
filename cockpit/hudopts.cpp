// Storage of the head-up display options.
#include "cockpit/hudopts.h"

HudOptions g_hudOptions = {};

int32_t HudPlayerGLoad = -10;
uint8_t ViewOutside;

// Not built yet: the colour index stays as it is.
void HudColourUpdate(void) {}
