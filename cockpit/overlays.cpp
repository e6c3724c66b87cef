// In-game overlays. Not built yet: nothing is drawn.
#include "cockpit/overlays.h"

#include "gfx/drvvect.h"

OverlayStateRec g_overlayState;

void TextScreenFrameDraw(void)
{
    g_driverVect.LfbLock();
    TextScreenOverlayDraw();
    g_driverVect.LfbUnlock();
}
void TextScreenOverlayDraw(void) {}
void MapOverlayDraw(void) {}

void MenuOverlayDrawAll(void) {}
void OverlayViewNameDraw(void) {}
void PanelDrawAutopilot(void) {}
void OverlayEditorCaptionsDraw(void) {}
void OverlayScoreboardDraw(void) {}
void ViewOverlayStub(void) {}
void OverlayAiDebugDraw(void) {}
void OverlayMessageLine(void) {}
void OverlayMessageLineA(void) {}
void OverlayMessageLineB(void) {}
void OverlayScreenModeListDraw(void) {}
void OverlayEngineStatsDraw(void) {}
void OverlayStatusWordsDraw(void) {}
void OverlayPlayerStatsDraw(void) {}
void OverlayPlayerNameTags(void) {}
void TextPanelReadoutsDraw(void) {}
void PauseOverlayDraw(int8_t) {}
void PauseOverlayOff(int8_t) {}
