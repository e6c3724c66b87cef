// Cockpit panel: the display list and layout of the applied cockpit kind, its art and
// rectangles, the cockpit step (draw gate, refresh request, navigation-point selection, the
// display pass) with the table of information pages, the position of a navigation point, the
// two rectangle fills, the in-flight view mode, and the panel values the frame step's pan and
// band helpers read.
#pragma once
#include <cstdint>

#include "core/worldpos.h"

// The cockpit displays' gun-fire indication: set to 3 by each gun shot, counted down by the
// displays that show it.
extern uint8_t GunFireIndication;

void PanelSelectDisplayList(void);
void PanelSelectLayout(void);
void PanelArtStep(void);
void PanelRectStep(void);
void PanelRefreshStep(void);
// The cockpit step before the pages: the draw gate, the refresh request (while one is asked
// for and the viewed object is no ejection piece or pilot) and, when the pages are due this
// frame, the navigation-point step.
void PanelDrawInstruments(void);
// The pages are due when the viewed object is a flyable aircraft (category 2 or 3) and the pod
// is active, the cockpit view is up or a refresh was asked for. PanelDrawInstruments sets it;
// the display pass and the avionics fill run only while it is set.
extern uint8_t PanelPageStepOn;
// The display pass: the target object, then the MFD displays drawn into their textures.
void PanelDrawPage(void);
// Sets CockpitDrawnFlag; true lets the cockpit step go on.
bool CockpitDrawGate(void);
// With the refresh request count positive: sets it to 0 and marks every panel part for redraw.
void PanelRefreshRequest(void);
// Clears the type-specific cockpit option of vehicle type 0x200 (run on every cockpit-kind
// change, as the panel art step).
void PanelStateReset(void);
extern uint8_t PanelType200Option;
// Fills x0..x1, y0..y1 with a colour index of the 2D layer (one four-corner polygon).
void PanelFillRect(int x0, int x1, int y0, int y1, int colour);
// The same clipped to the screen width and the clip window's top and bottom; nothing when the
// rectangle lies outside.
void PanelFillRectClipped(int x0, int x1, int y0, int y1, int colour);

// The information pages, 18 slots by page number; each draws relative to the current page
// rectangle (MfdPage of cockpit/mfd.h).
enum : int { PANEL_PAGES = 18 };
typedef void (*PanelPageFn)(void);
extern const PanelPageFn PanelPageTable[PANEL_PAGES];
void PageFlightInfo(void);
void PageClsIls(void);
void PageEmpty(void);
void PageThrustFuelGear(void);
void PageGauges(void);
void PageRadarAuto(void);
void PageNavInfo(void);
void PageAirTarget(void);
// Set while the MFD displays draw into their textures (cockpit/mfd.h).
extern uint8_t MfdDrawActive;
// Restarts the two-second display deadline the head-up display reads (half-second count + 4).
void MfdDisplayDeadlineRestart(void);

struct MOBJ;
// The object the viewed object has locked (its target word with bit 15 set), or null.
extern MOBJ *TargetObject;

// Navigation-point selection: indices in the mission's navigation-point list (the pod's while
// the targeting pod is active), the requests of the keys and the AI, consumed by
// NavPointSelectStep, and the navigation page's redraw byte and first line.
extern int16_t NavSelected;
extern int16_t NavSelectedPod;
extern int16_t NavLastStepped;
extern int16_t NavFirstLine;
extern int8_t NavStepRequest;   // +1 next, -1 previous, other signed steps
extern int8_t NavTargetStep;    // a step that stops only on live navigation targets
extern uint8_t NavForceNormal;  // use NavSelected even while the pod is active
extern int8_t NavRedraw;
// Applies the pending navigation-point step.
void NavPointSelectStep(void);
// Writes the selected point's mission object into the player's target word (kind 1 or 3), or
// none (-1) for a point of another kind.
void NavPointTargetSet(void);
// Resets the selection at mission initialisation.
void NavPointSelectReset(void);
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
// part for redraw (the pause menu's close sets 3).
extern uint8_t PanelRefreshCount;
// The panel key state emptied at a mission start. Not built yet: no key state is kept.
void PanelKeysClear(void);

// A navigation point's position now: 0 with it in NavPointResult (the world position and its
// global coordinates, zone x 0x5A0000 + offset / 256 per axis), 1 when it has none: a fixed
// point always has one; a point on a mission object has the object's (its own offsets taken in
// the object's body frame for an object of the table, the placed position of a record-only
// one); a scenery point, a gone or not yet created object, or a reference outside the
// mission's records has none.
struct NavPointRecord;
struct NavPointResultRec {
    WorldPosition position;
    int32_t global[3];  // x, altitude, z
};
extern NavPointResultRec NavPointResult;
int NavPointPosition(const NavPointRecord *record);

// The ejection's cockpit changes: the current screen-id word and the cockpit selection word
// cleared as the crew leaves (not built yet: nothing changes); the flight readouts of the
// outside views turned off when the pilot lands (OverlayTexts, cockpit/overlays.h).
void CockpitEjectSelectionsClear(void);
void CockpitInstrumentsOff(void);
