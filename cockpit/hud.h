// Head-up display: its mode, lock state and per-frame drawing over the rendered scene (the
// frame in its fixed order, the flight symbols and the readouts), and the per-frame updates of
// the simulation step (boresight, seeker). Positions come from the display table's HUD layout
// (g_displayModeParams.hud) and the text anchors (g_overlayPositions). Owns HudState, the
// boresight, the flight path marker's last position and the shapes of the symbols.
#pragma once
#include <cstdint>

// The readout values the HUD draws (LandingAidUpdate among them).
#include "cockpit/readouts.h"

struct MOBJ;

// HUD modes: gun, air-to-ground missiles, navigation, bombs, air-to-air missiles.
enum : uint8_t { HUD_MODE_LCOS = 0, HUD_MODE_ATG = 1, HUD_MODE_NAV = 2, HUD_MODE_CCIP = 3, HUD_MODE_ATA = 4 };
// Lock state: nothing, target in range, shoot.
enum : uint8_t { HUD_LOCK_NONE = 0, HUD_LOCK_IN_RANGE = 1, HUD_LOCK_SHOOT = 2 };

struct HudStateRec {
    uint8_t mode;
    uint8_t lockState;
    uint8_t shadow;             // 1 while the level turns the shadow on (5 .. 9)
    uint8_t landingAidActive;   // set by the navigation cues while an approach is flown
    uint8_t movementMode;       // the key-toggled movement mode: no flight path marker
    uint8_t textFlags;          // one-shot text flags, reset every frame
    int32_t tapeTickSpacing;    // 30 x screen y scale, rounded
    int32_t tapePointerOffset;  // 6 x screen y scale, rounded
    float altitudeTapeStep;     // 1.64 / screen y scale (units a pixel)
    int32_t gValue;             // g in tenths, sign inverted (level flight -10)
    // Bearings the navigation pages store for the markers (angle units; negative: none).
    int32_t steerpointBearing;
    int32_t targetBearing;
    uint8_t markerRightSide;    // the side flag the two heading markers share
};
extern HudStateRec HudState;

// The hold deadline of the HUD frame on the half-second clock: until it passes the heading
// markers blink (the menu sounds and the cockpit pages set it 2 seconds ahead).
extern int32_t HudHoldDeadline;

// The boresight: the current and the previous world point, the screen position shared with
// the air-to-air sights, and the hold counter that keeps the designator hidden while above 0.
struct HudBoresightRec {
    int32_t point[3];
    int32_t previous[3];
    int16_t screenX, screenY;
    int8_t holdCounter;
};
extern HudBoresightRec HudBoresight;
// The flight path marker's last screen position (the ladder is moved by it).
struct HudFpmRec {
    int16_t x, y;
    uint8_t shown;
};
extern HudFpmRec HudFpm;

// The per-frame entries of the frame step and the simulation step.
void HudDraw(void);
// No other instrument overlay is drawn over the scene: empty.
void OverlayInstrumentsDraw(void);
void HudUpdateBoresight(void);
// The simulation step's seeker entry (it holds the place where the vertical speed was once
// updated): runs HudUpdateSeeker.
void HudUpdateVsi(void);
// Not while paused or in an outside view; the missile seeker and the range-rate updates.
void HudUpdateSeeker(void);
// The player's weapon class 0, HUD mode 2, the ground designation dropped.
void HudResetMode(void);
// The name of a HUD mode (" NAV" or " ILS" by the landing aid), null for other values.
const char *HudModeName(uint8_t mode, bool landingAid);
// 1 while a flashing element is hidden: both low bits of the half-second counter clear, and
// never while paused.
bool HudFlashHidden(void);

// The current HUD text colour as the 2D text colour word (the driver's pixel value) that other
// overlays write their text in: the HUD green of the current level.
extern uint32_t HudTextColour;

// ---- Drawing helpers the HUD's elements share (window-relative screen pixels) ----------------
void HudColourSet(int colourId);
void HudLine(int x1, int y1, int x2, int y2);
// A line with the shadow (black one pixel right and down first) while it is on.
void HudLineShadowed(int x1, int y1, int x2, int y2);
void HudPixel(int x, int y);
void HudText(int x, int y, const char *text);
// The same with its leading zeros drawn (labels such as "00" and "035").
void HudTextZeros(int x, int y, const char *text);
// Inside the screen bounds of the view window by the margins (the y margin the x one when -1).
bool HudOnScreen(int x, int y, int marginX, int marginY = -1);

// ---- Symbology ---------------------------------------------------------------------------------
void HudFixedMarksDraw(void);
void HudFlightPathMarkerDraw(void);
void HudPitchLadderDraw(void);
void HudHeadingTapeDraw(void);
void HudHeadingMarkersDraw(void);
// The heading tape's reference label (tenths of a degree in, degrees out, 0..350) for the
// heading in tenths.
int HudHeadingReference(int tenths);
// Step 3 of the pitch ladder: the pitch taken into -14,400 .. 8,639 and the base rung.
int32_t HudLadderPitch(int16_t pitch);
int32_t HudLadderBaseRung(int32_t pitch, int32_t step);
// A rung number: the absolute rung angle in degrees, folded above 90.
int HudRungNumber(int32_t rungUnits);
// A heading marker's clamped relative bearing and shape (-1 left arrow, 0 normal, 1 right
// arrow), with the shared side flag updated; false when not drawn.
bool HudMarkerPlace(int32_t bearing, int32_t headingWord, int32_t *d, int *shape);

// ---- Readouts ------------------------------------------------------------------------------
void HudGMeterUpdate(void);
void HudAirspeedDraw(void);
void HudAltitudeDraw(void);
void HudTapesDraw(void);
void HudTapeFramesDraw(void);
void HudGReadoutDraw(void);
void HudThrottleDraw(void);
void HudAoaDraw(void);
void HudModeNameDraw(void);
void HudWeaponLabelDraw(int x, int y);
void HudStatusWordsDraw(void);
// The outside-view weapon label (the overlay pass calls it in an outside view).
void HudElementFromCockpit(void);
// Seven characters: the weapon label of a class and its count; false for a class without one.
bool HudWeaponLabelText(const MOBJ *obj, char out[8]);
// The store-count group of a weapon class (0 the gun, -1 none) and the aircraft's count of a
// group (its missile and bomb count bytes).
int HudWeaponStoreGroup(uint8_t weaponClass);
int HudStoreCount(const MOBJ *obj, int group);
// The afterburner or percent readout: "AB" with the stage, or the signed percent.
struct HudThrottleText {
    bool afterburner;
    char value[8];
};
HudThrottleText HudThrottleReadout(const MOBJ *obj);
// The status words' states: off, shown in the HUD colour, shown in the warning colour
// (flashing), in the order ECM, GEAR, HOOK, FLAPS, BRAKE.
enum : uint8_t { HUD_WORD_OFF = 0, HUD_WORD_NORMAL = 1, HUD_WORD_WARNING = 2 };
struct HudStatusWordStates {
    uint8_t ecm, gear, hook, flaps, brake;
};
HudStatusWordStates HudStatusWordsOf(const MOBJ *obj);
// The altitude's two parts: the thousands drawn large (empty below 1,000 feet) and the last
// three digits, large below 1,000 feet.
struct HudAltitudeParts {
    char lead[8];
    char low[4];
    bool lowLarge;
};
HudAltitudeParts HudAltitudeSplit(int32_t feet);
// A tape label of a mark: thousands of feet with one decimal, or tens of knots in three digits.
void HudTapeLabel(int32_t markUnits, bool altitude, char out[16]);
// The tapes' reference labels: the mark r is 0, 50 or 100 of v modulo 100.
int HudTapeReferenceMark(int r);
