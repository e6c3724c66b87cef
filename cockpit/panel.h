// Cockpit panel: the display list and layout of the applied cockpit kind, its art and
// rectangles, the instruments and pages, the in-flight view mode, and the panel values the
// frame step's pan and band helpers read.
#pragma once
#include <cstdint>

#include "core/worldpos.h"

// The display the cockpit pages have selected: 1 the head-up display. Not built yet: always 1.
int SelectedDisplayId(void);
// The cockpit displays' gun-fire indication: set to 3 by each gun shot, counted down by the
// displays that show it.
extern uint8_t GunFireIndication;

void PanelSelectDisplayList(void);
void PanelSelectLayout(void);
void PanelArtStep(void);
void PanelRectStep(void);
void PanelRefreshStep(void);
void PanelDrawInstruments(void);
void PanelDrawPage(void);
// Fills x0..x1, y0..y1 with a colour index of the 2D layer.
void PanelFillRect(int x0, int x1, int y0, int y1, int colour);
// The in-flight view-mode step.
void ViewModeStep(void);
// The cockpit's 3D object step.
void CockpitObjectDraw(void);

struct PanelStateRec {
    int32_t panScaleX;        // horizontal and vertical pan scale of the panel layout
    int32_t panScaleY;
    uint8_t cockpitView;      // non-zero: the cockpit view is up
    uint8_t textPanelFlags;   // bit 0: the text panel is shown
    int16_t viewHeading;      // view angles and the head offsets (AngleUnit)
    int16_t viewPitch;
    int16_t headTurnOffset;
    int16_t pitchOffsetA;
    int16_t pitchOffsetB;
};
extern PanelStateRec g_panelState;
// The two view-cone flags of an inside view, which the store drawer reads: set while the head
// angles lie inside the wide cone (the viewed aircraft's weapon stores are hidden) and inside
// the narrow cone (its other stores are hidden). The panel step that sets them is not built
// yet: both stay 0.
struct ViewConeFlagsRec {
    uint8_t wide;
    uint8_t narrow;
};
extern ViewConeFlagsRec g_viewConeFlags;
enum : uint8_t { PANEL_FLAG_TEXT = 0x01 };

// A panel readout: the value it last showed and the frames it is still redrawn.
struct PanelReadoutRec {
    int16_t lastValue;
    int16_t redrawCount;
};
// Panel values the game flow writes: redraw count, refresh byte, saved page, map-overlay
// blink byte, player control state (-2 after a resume), and the menu flags; and the power
// readout, which the simulation's power request redraws when it steps into the afterburner.
struct PanelFlowVariablesRec {
    uint8_t redrawCount;
    uint8_t refreshByte;
    uint8_t savedPage;
    int8_t mapOverlayBlink;
    int8_t playerControlState;
    uint8_t menuChosen;
    uint8_t overlayPageUp;   // an overlay page is up (the quit prompt keeps it with screen 9)
    PanelReadoutRec powerReadout;
};
extern PanelFlowVariablesRec PanelFlowVariables;
// Saves the current panel page.
void PanelPageSave(void);
// The panel refresh request count: while it is positive the cockpit step marks every panel
// part for redraw (the pause menu's close sets 3). Nothing consumes it yet.
extern uint8_t PanelRefreshCount;
// The panel key state emptied at a mission start. Not built yet: no key state is kept.
void PanelKeysClear(void);

// A navigation point's position now: 0 with it in NavPointResult (the world position and its
// global coordinates, zone x 0x5A0000 + offset / 256 per axis), 1 when it has none. Not built
// yet beyond fixed points: a point tied to a mission or scenery object has no position.
struct NavPointRecord;
struct NavPointResultRec {
    WorldPosition position;
    int32_t global[3];  // x, altitude, z
};
extern NavPointResultRec NavPointResult;
int NavPointPosition(const NavPointRecord *record);
