// Cockpit panel. Not built yet: no panel is drawn; the pan scales are one.
#include "cockpit/panel.h"

PanelStateRec g_panelState = {1, 1, 0, 0, 0, 0, 0, 0, 0};
ViewConeFlagsRec g_viewConeFlags;

void PanelSelectDisplayList(void) {}
void PanelSelectLayout(void) {}
void PanelArtStep(void) {}
void PanelRectStep(void) {}
void PanelRefreshStep(void) {}
void PanelDrawInstruments(void) {}
void PanelDrawPage(void) {}
void PanelFillRect(int, int, int, int, int) {}
void ViewModeStep(void) {}
void CockpitObjectDraw(void) {}
PanelFlowVariablesRec PanelFlowVariables;
uint8_t PanelRefreshCount;
void PanelPageSave(void) {}
void PanelKeysClear(void) {}
