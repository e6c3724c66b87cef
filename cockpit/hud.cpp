// Head-up display. Not built yet: nothing is drawn.
#include "cockpit/hud.h"

int32_t HudHoldDeadline;
uint32_t HudTextColour = 0x07E0;

void HudDraw(void) {}
void OverlayInstrumentsDraw(void) {}
void HudUpdateBoresight(void) {}
void HudUpdateVsi(void) {}

void LandingAidUpdate(void) {}
