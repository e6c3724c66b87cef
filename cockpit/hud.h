// Head-up display: its colour from the display level and its per-frame drawing and updates.
#pragma once
#include <cstdint>

void HudDraw(void);
void OverlayInstrumentsDraw(void);
void HudUpdateBoresight(void);
void HudUpdateVsi(void);

// The hold deadline of the HUD frame on the half-second clock: until it passes the display
// holds one of its blinking symbols (the menu sounds set it).
extern int32_t HudHoldDeadline;
// The current HUD text colour as the 2D text colour word (the driver's pixel value) that other
// overlays write their text in. Not built yet: the HUD's green, never updated by the level.
extern uint32_t HudTextColour;
// The landing aid's reference (the start runway's or the carrier's approach). Not built yet:
// no reference is computed.
void LandingAidUpdate(void);
