// Head-up display. Not built yet: nothing is drawn.
#include "cockpit/hud.h"

int32_t HudHoldDeadline;

void HudDraw(void) {}
void OverlayInstrumentsDraw(void) {}
void HudUpdateBoresight(void) {}
void HudUpdateVsi(void) {}

void LandingAidUpdate(void) {}
