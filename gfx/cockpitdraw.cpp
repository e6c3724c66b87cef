// Storage of the cockpit values the drivers read.
#include "gfx/cockpitdraw.h"

uint8_t AvionicsPageByte;
int32_t HudPlayerGLoad = -10;
uint8_t ViewOutside;
TextScreenDrawRec TextScreenDraw;
MapViewFlagsRec MapViewFlags;
const HudPaletteRampRec HudPaletteRamp = {16, 56, 62, 58, 252};
