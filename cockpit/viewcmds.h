// In-flight view commands: the view toggle of the simulation pass, and the view-state bytes
// the view keys, the view modes and the game flow set and the scene reads. The map-view bytes
// the view keys set are in gfx/cockpitdraw.h, the outside-view selector is
// CameraSelectors.outsideView and the camera-aim mode the first camera selector byte
// (render/worldrender.h); the rest are here. Not built yet beyond the bytes: the map view stays
// off and the keys that change the bytes come with the view commands.
#pragma once
#include <cstdint>

#include "gfx/cockpitdraw.h"

struct MOBJ;

// The view-state reset that the view commands and the head's take-over run: both head step
// times to now, the toward-target view and SteadyCam off, the head offsets 0, the preset head
// angles (0, -80), the view-changed flag, a first carrier camera turned into the chase view
// (-1). The map view keeps the toward-target view and SteadyCam, the pod its head offsets.
void ViewStateResetA(void);
// The view-state reset of a flight's start and of the script's player control: the view
// sequence (both head pan states 3, back to the preset), the default view angles (0, 0x7030)
// and their restore values, the two view deadlines (the head's repeat times) 0, the HUD as the
// selected display, the sweep angles 0 and the eye offsets (0, -80). Built with the key actions
// (cockpit/keyactions.cpp).
void ViewStateResetB(void);
// Refreshes the panel mode of the view after the head returned to its preset. Not built yet:
// nothing is refreshed.
void ViewPanelModeRefresh(void);
// The view-mode reset the external camera runs when a fly-by ends: the fly-by, continuous
// and SteadyCam flags and the camera-point flag cleared, a camera cut marked.
void ViewModeReset(void);
// The view saved when a fly-by began, back; and the outside camera's azimuth and elevation
// resets after the virtual-cockpit control let go. Not built yet: the view and the camera
// keep what they hold.
void ViewSavedRestore(void);
void ViewAzimuthReset(void);
void ViewElevationReset(void);
// The object a special view (the last weapon's view, the remote view) keeps while it shows
// another one, so the view can go back to it; none while no special view holds one. The
// player's start waits while it is held. Not built yet: no view saves one, so it stays none.
extern MOBJ *ViewSavedObject;
// The keyboard's view step the pod's slew runs once it moves the aim point. Not built yet:
// the view keeps what it holds.
void ViewKeyStep(void);

struct ViewStateBytesRec {
    uint8_t podViewMode;        // 0 off, 1 .. 7
    uint8_t virtualCockpit;     // 1 while the virtual cockpit is on
    uint8_t viewChanged;        // a camera cut this frame; the frame step clears it
    uint8_t frontBufferDebug;   // the sky is drawn once more before everything
    uint8_t externalStores;     // 1: external stores drawn (the default); a key toggles it
    uint8_t messageLineOverlay; // the overlay message line was drawn this frame
    uint8_t messageCountdown;   // set to 4 by two key commands, counted down by the world frame
    uint8_t trackingCamera;     // 1: the outside camera follows the object; 0 the remote view
    uint8_t flyBy;              // the fly-by: 0 off, 1 start requested (the fly-by keys), 2 running
    int8_t cameraHold;          // negative while a game-flow or network state holds the camera
    uint8_t startViewPitch;     // set by some flow states: the outside view looks 8 degrees lower
    uint8_t lookDirection;      // the cockpit look direction, 0 .. 11
    uint8_t flyByContinuous = 0;    // a fly-by that ends starts again
    uint8_t steadyCam = 0;          // SteadyCam: the outside camera keeps its altitude while steady
    uint8_t viewFlags = 0;          // VIEW_FLAG_CAMERA_DONE ends the external camera's work until
                                    // the frame's view-direction flags (cockpit/views.h)
    uint8_t storePresetRequest = 0; // the camera's angles become the placement preset's
    uint8_t presetStored = 0;       // the notice that they did
    int16_t swingAzimuthAccel = 0;  // the swing keys' accelerations of the outside camera
    int16_t swingElevationAccel = 0;
    uint8_t playerOnScreen = 0;     // 1 while the player's object was last drawn inside the margins
};
enum : uint8_t { VIEW_FLAG_CAMERA_DONE = 0x02 };
extern ViewStateBytesRec g_viewState;

// Set by the view keys: the next view toggle switches between the cockpit and the outside view.
extern uint8_t ViewOutsideTogglePending;

// The views of an ejection, both from outside (the chase camera, selector -1): the weapon view
// follows the seat; then the view modes go back to the cockpit's default (no fly-by or
// SteadyCam, the head facing forward) and the view follows the pilot under the parachute, the
// camera free to swing. An object that is null or no longer active leaves the view as it is.
enum : int32_t { PARACHUTE_VIEW_DISTANCE = 0x600 };  // the least orbit distance of the pilot's view
void ViewFollowWeapon(MOBJ *weapon);
void ViewFollowPilot(MOBJ *pilot);
