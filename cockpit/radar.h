// Radar scope, warnings and target selection: the top-down plot of the objects around the
// viewed aircraft (on a display's radar page or on the screen), the contact list each scan
// rebuilds, the radar's seen and on-radar marks, the missile and hostile warnings raised once
// when they come up, the target requests of the keys and the auto-ranging to the target.
// Owns the contact list, the player's radar target record and the warning state.
#pragma once
#include <cstdint>

struct MOBJ;

struct RadarTargetRec {
    MOBJ *object;              // the player's target object, or null
    uint16_t displayedTarget;  // the target word the displays show; 0xFFFF none
    uint8_t displayDirty;      // 1: the target displays are redrawn
};
extern RadarTargetRec RadarTarget;
// The simulation milliseconds from which the target's name may be shown (the radar and the
// air-target page set it when a target is picked).
extern int32_t TargetRevealTime;

// One contact of a scan: the position relative to the viewed object in the radar frame (the
// top-down frame turned by the viewed object's heading: x right, y up, z ahead) and in the view
// frame (the camera's), both in world units; the kind bits and the object slot (or the index
// of the ground site in the placed-object list). The list ends with a record whose first three
// fields are 0.
struct RadarContact {
    int32_t x, y, z;
    int32_t viewX, viewY, viewZ;
    uint16_t kind;
    uint16_t slot;
};
static_assert(sizeof(RadarContact) == 28);
enum : uint16_t { RADAR_CONTACT_OBJECT = 0x10, RADAR_CONTACT_PLOTTED = 0x20 };
// Room for 100 records, the end record included.
enum : int { RADAR_CONTACTS = 100 };
extern RadarContact RadarContacts[RADAR_CONTACTS];

// The warning bits of a scan (the status line's threat bits, cockpit/statusline.h), the
// requests the sound cues and the head-up display read and clear, the hostile warning's hold
// and the range number's highlight (simulation milliseconds).
enum : uint8_t { RADAR_REQUEST_MISSILE = 0x01, RADAR_REQUEST_HOSTILE = 0x02 };
struct RadarWarningRec {
    uint8_t bits;               // this scan's
    uint8_t lastBits;           // the last scan's
    uint8_t requests;           // RADAR_REQUEST_ bits
    int32_t hostileHoldUntil;   // no new hostile warning before this time
    int32_t rangeHighlightUntil;
};
extern RadarWarningRec RadarWarnings;

// The scope drawn into the current 2D target in the rectangle x0, y0 .. x1, y1, as a
// display's radar page draws it (white rings, the range number on the ring, auto-ranging).
// Each call is one scan: the contact list, the marks, the warnings and the target request.
void RadarDrawScope(int x0, int y0, int x1, int y1);
// The on-screen radar in the display table's rectangle (core/framestate.h), with "AUTO" at its
// label position while auto-ranging is on; it auto-ranges only while the cockpit is hidden.
void RadarOnScreenDraw(void);
// With auto-ranging on and a player target: the range exponent that holds the target's
// contact (1, 2, 5, 10, 20, 40, 80, 160), the range number highlighted for 2 seconds on a
// change. A target without a contact is an internal error.
void RadarAutoRange(void);
// HudResetOnRestart for the viewed object, then no request.
void RadarReset(void);
// The head-up display's weapon mode to navigation when the object has no weapon selected, and
// the player's target cleared; also the network's step when a player restarts.
void HudResetOnRestart(MOBJ *obj);

// A circle of the scope in the current colour: midpoint steps of one octant stored once and
// mirrored into all eight, each point drawn only inside left <= x < right, top <= y < bottom.
// A radius of 10 or less draws nothing; 512 or more is refused as an internal error. Answers
// the number of octant points stored (0 when nothing is drawn).
int RadarCircle(int cx, int cy, int radius, int left, int top, int right, int bottom);
// The own-aircraft symbol at the centre: the 9-point shape when the ring radius exceeds 24,
// else the 5-point one. Answers the number of points.
int RadarOwnSymbol(int cx, int cy, int ringRadius);
