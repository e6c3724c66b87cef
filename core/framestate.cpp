// Frame-step, game-flow and display-mode values shared with the drawing subsystems.
#include "core/framestate.h"

uint32_t FadeLevel;
uint32_t FadeTarget;
DisplayModeState g_displayMode;
// Those of the 640 x 480 table, the working table before any mode is selected.
DisplayModeParamsRec g_displayModeParams = {7, 11};
HudLayoutRec g_hudLayout;
OverlayPoint g_overlayPositions[TEXT_ANCHOR_COUNT];
uint8_t CockpitKind;
uint8_t FlightActive;
uint8_t ToolMode;
int8_t SimPaused;
uint8_t DisplayHold;
uint8_t LocalPlay;
uint8_t G2dPathByte;
int32_t FrameStatCounters[FRAME_STAT_COUNTERS];
DriverRunStatsRec DriverRunStats;
uint16_t ClockHours;
uint32_t OverlayFrameCounter;
uint8_t InFlightMenuActive;
uint8_t WorldBehindScreens;
char InFlightMenuPage;
uint32_t TimeOfDaySeconds;
uint8_t FastTimeActive;
uint8_t ScreenRefreshCount;
PanelBandFillsRec g_panelBandFills;

void PanelBandsRepaintRequest(void)
{
    g_panelBandFills.top = 2;
    g_panelBandFills.bottom = 2;
}

void PanelBandTopRepaintRequest(void) { g_panelBandFills.top = 2; }
