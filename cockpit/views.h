// View modes and eye position: the switch between the cockpit view and the outside views with
// its history and the view each object last had, the return of the view to the player's
// aircraft, the eye of every frame (the camera point in the outside views, the viewed object's
// cockpit in the cockpit view) with the global, column, cell and altitude fields the terrain
// reads, and the view-direction bytes the sky, far-scene, model and shadow passes read. Owns
// ViewModes, the previous eye, the cockpit eye offsets and the view-direction bytes.
#pragma once
#include <cstdint>

#include "sim/objtable.h"

// The view selector is CameraSelectors.outsideView (render/worldrender.h): 0 the cockpit view,
// -1 the chase view, 1 .. 12 an observer position (the control tower, four carrier-deck
// positions, the LSO platform, cameras 1 to 6). The toggle request is ViewOutsideTogglePending
// (cockpit/viewcmds.h), set by the view keys and by ViewReset.
struct ViewModesRec {
    int8_t historyLatest;        // the selector the last switch set
    int8_t historyEarlier;       // the one the switch before it set
    uint8_t observerRequest;     // the observer key: the next toggle goes to observerPosition
    uint8_t observerPosition;
    uint8_t replacePending;      // a camera re-placement asked for by ViewReset
    int8_t remembered[OBJECT_TABLE_SLOTS];  // each object's last view, for the flight
};
extern ViewModesRec ViewModes;
// A new flight: no history, no request, every object's view the cockpit.
void ViewModesReset(void);
// Once per frame: a pending toggle switches between the cockpit and the outside views. From an
// observer position the view goes back outside when the position was entered from an outside
// view, else to the cockpit; from the cockpit it goes outside (the chase view, or the requested
// observer position); from the chase view to the cockpit.
void ViewOutsideToggle(void);
// Once per frame: a viewed object other than the player's aircraft that is no longer active
// sends the view back (ViewReset).
void ViewLostObjectCheck(void);
// The view back on the player's aircraft, in the view the aircraft last had.
void ViewReset(void);

// The eye in zone form, as it stood before the last eye update.
struct ViewEyePositionRec {
    uint32_t x, xUnscaled;
    int32_t altitude, altitudeHigh;  // the 64-bit altitude, low and high words
    uint32_t z;
    uint8_t zoneX, zoneZ;
};
extern ViewEyePositionRec ViewEyePrevious;

// Places the eye (core/viewcore.h and gfx/viewparams.h): in the outside views at the camera
// point, or at the editor's slew camera in slew mode, unless that point's z fraction and z
// zone are both 0 (the eye then stays); in the cockpit view at the viewed object plus the
// cockpit eye offset of its type turned by its orientation. Then derives the global, column,
// cell-offset and negated-altitude fields, and marks the eye valid once it is not all zero.
void ViewEyeUpdate(void);

// The view-direction bytes of the view's pitch p (positive looking down) and roll r, both
// AngleUnits 0 .. 28,799; ViewSectorFlags also clears the camera's done mark of the view flag
// byte (cockpit/viewcmds.h).
struct ViewSectorBytesRec {
    uint8_t LookUpSteep;  // 1 while 3,920 < p <= 14,400: looking down more than 49 degrees
    uint8_t LookDown;     // outside that: 1 while 14,400 < p <= 25,600, looking up 40 degrees or more
    uint8_t SkyBand;      // the view pitch class: 3 looking steeply down, else 2 for
                          // 2,400 < p < 25,600, 1 for 800 < p <= 2,400, else 0
    uint8_t ViewUpright;  // the pitch and the roll are both past 90 degrees, or neither is
};
extern ViewSectorBytesRec ViewSectorBytes;
void ViewSectorFlags(int32_t pitch, int32_t roll);
