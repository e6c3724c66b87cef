// Cockpit panel. Not built yet: no panel is drawn; the pan scales are one; only fixed
// navigation points have a position.
#include "cockpit/panel.h"

#include "mission/missionimage.h"

PanelStateRec g_panelState = {1, 1, 0, 0, 0, 0, 0, 0, 0};
ViewConeFlagsRec g_viewConeFlags;

int SelectedDisplayId(void) { return 1; }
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

NavPointResultRec NavPointResult;

int NavPointPosition(const NavPointRecord *record)
{
    if (!record || record->reference != NAV_REF_FIXED) return 1;
    // Mission start turned a fixed point into its zones and offsets; bit 31 of the altitude
    // marks a height above the ground.
    WorldPosition &p = NavPointResult.position;
    p = WorldPosition{record->zoneX, record->zoneZ, record->b, record->a, (int32_t)((uint32_t)record->altitude & 0x7FFFFFFFu)};
    NavPointResult.global[0] = (int32_t)p.ewZone * kZoneWorldWidth + p.ewOffset / 256;
    NavPointResult.global[1] = p.altitude;
    NavPointResult.global[2] = (int32_t)p.nsZone * kZoneWorldWidth + p.nsOffset / 256;
    return 0;
}
uint8_t GunFireIndication;
