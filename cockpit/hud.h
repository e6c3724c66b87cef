// Head-up display: its colour from the display level and its per-frame drawing and updates.
#pragma once

void HudDraw(void);
void OverlayInstrumentsDraw(void);
void HudUpdateBoresight(void);
void HudUpdateVsi(void);
