// In-game overlays: the menus' panels and the pause overlay's option actions. The flight
// overlays are not built yet: they draw nothing.
#include "cockpit/overlays.h"

#include "cockpit/mapview.h"
#include "cockpit/menus.h"
#include "cockpit/optionpages.h"
#include "cockpit/screens.h"
#include "gfx/drvvect.h"

OverlayStateRec g_overlayState;

void TextScreenFrameDraw(void)
{
    g_driverVect.LfbLock();
    TextScreenOverlayDraw();
    g_driverVect.LfbUnlock();
}
void TextScreenOverlayDraw(void) {}
void MapOverlayDraw(void) { MapViewMarkersDraw(); }

void MenuOverlayDrawAll(void)
{
    for (MenuRecord *m : MenuPanels) {
        if (!m) break;
        if (m->panelX < 0) {
            ScreenEngine.highlightIndex = 0xFF;  // no panel: no highlight
            continue;
        }
        int x1 = m->panelX, x2 = m->panelX + m->panelWidth, y1 = m->panelY, y2 = m->panelY + m->panelHeight;
        int fill = (m->flagsB & MENU_B_SOLID) ? m->fill : -1;
        if (m->flagsA & MENU_A_PLAIN_PANEL) ScreenBoxDrawW(x1, x2, y1, y2, fill, m->frame[0]);
        else ScreenBoxDrawB(x1, x2, y1, y2, fill, m->frame[0]);
        ScreenEngine.highlightIndex = m->fill;
    }
}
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
void PauseOverlayDraw(uint16_t code)
{
    g_overlayState.pauseOverlayOn = 1;
    MenuAction(code);
    g_menuActions.lastKey = 0;
}
void PauseOverlayOff(uint16_t code)
{
    g_overlayState.pauseOverlayOn = 0;
    MenuAction(code);
    g_menuActions.lastKey = 0;
}
