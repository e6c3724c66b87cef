// External camera: moves the camera point (sim/camerapoint.h) of the outside views once a frame.
// It orbits the viewed object at a distance and two angles that the swing keys, the stick, the
// placement presets, the toward-target and wingman views, SteadyCam and the zoom keys steer;
// it places the fixed carrier cameras on the carrier, runs the fly-by and the scripted approach
// of the flight start, and measures the view distance the sound cues read. Owns the orbit
// state, the placement preset tables and the carrier camera table. The orbit distance is
// CameraSelectors.cameraDistance (render/worldrender.h), which the game flow resets, and the
// stage of the scripted approach (0 .. 8) is CameraSelectors.zoomMode, which the flight start
// sets; the fly-by's state is g_viewState.flyBy (cockpit/viewcmds.h), which the fly-by keys
// raise.
#pragma once
#include <cstdint>

#include "core/vecmath.h"

struct MOBJ;

struct CameraOrbitRec {
    int8_t placementMode;            // -1 free; 0..9 the placement preset
    uint16_t cameraElevationTarget;  // the elevation the camera moves toward (pitch convention)
    uint16_t cameraAzimuth;          // around the object, in its frame (AngleUnits)
    uint16_t cameraElevation;        // pitch convention: 28,800 - e puts the camera e above it
    uint16_t cameraAzimuthLast = 0;     // last frame's azimuth and elevation
    uint16_t cameraElevationLast = 0;
    uint16_t cameraAzimuthCommand = 0;  // the commanded azimuth the azimuth approaches
    int16_t cameraAzimuthRate = 0;      // swing rates per frame-time unit
    int16_t cameraElevationRate = 0;
    int16_t swingAzimuthRate = 0;       // the swing keys' rates, within plus or minus 768
    int16_t swingElevationRate = 0;
    int32_t cameraDistanceFactor = 0;   // ViewZoomFactor of the viewed model
    int8_t cameraZoomDirection = 0;     // 1 moving out, -1 moving in, 0 still (the zoom keys)
    int16_t lastObjectHeading = -1;     // the viewed object's heading last frame; -1 none
    uint8_t flipPending = 0;            // the swing over the top; bit 7: the elevation stays
    uint16_t flipAzimuth = 0;           // the commanded azimuth the flip ends at
    int16_t flipElevationRate = 0;      // the elevation rate the flip began with
    int32_t rollAzimuthOffset = 0;      // smoothed azimuth offset from the player's roll input
    uint32_t flyByEnd = 0;              // whole-second clock time at which the fly-by ends
    uint8_t approachCountdown = 0;      // frames left in its last stage
    uint8_t cameraFrozen = 0;           // set by the approach when it hands over
    int16_t targetPitchOffset = 0;      // smoothed pitch offset of the toward-target view
    int32_t viewDistance = 0;           // eye to the last measured object, at most 0x7FFFFF
};
extern CameraOrbitRec CameraOrbit;
// Where the free orbit of a new flight stands: behind the object (azimuth 0 is ahead of it, the
// placement presets going round clockwise from there) and 10 degrees above it, as a chase view.
enum : uint16_t { CAMERA_CHASE_AZIMUTH = 14400, CAMERA_CHASE_ELEVATION = 28000 };
// The orbit of a new flight: free (no placement preset), at the chase angles and the flow's
// start distance (CAMERA_DISTANCE_STOP, as the end of the start zoom sets it), still, with no
// flip, roll offset or remembered heading. The fly-by and the scripted approach keep what the
// flow gave them. Run by the flight start's view reset (render/view.h).
void CameraOrbitReset(void);
// The view's camera latches: set (collision) and cleared (release) by the eye's ground clamp when
// the camera point collided with an object.
struct CameraLatchesRec {
    uint8_t collision;
    uint8_t release;
};
extern CameraLatchesRec CameraLatches;

// The orbit's stops and the pod view's fixed camera.
enum : int32_t {
    CAMERA_DISTANCE_NEAR = 0x150,   // the nearest zoom
    CAMERA_DISTANCE_STOP = 0x1B0,   // a zoom in from farther out stops here first
    CAMERA_DISTANCE_FAR = 0x3000,
    CAMERA_POD_DISTANCE = 420,
    CAMERA_POD_FACTOR = 26,
    CAMERA_FLY_BY_MIN_SPEED = 275,  // a slower object ends the fly-by at once
    CAMERA_FLY_BY_SECONDS = 7,
};

// The placement presets, ten (azimuth, elevation) pairs for each of four tables chosen by the
// viewed object's type word. A stored preset changes the table in use for the rest of the run;
// CameraPresetTablesReset puts the start values back.
enum : int { CAMERA_PRESETS = 10 };
struct CameraPresetRec {
    uint16_t azimuth;
    uint16_t elevation;
};
CameraPresetRec CameraPresetOf(uint16_t type, int mode);
void CameraPresetTablesReset(void);

// The carrier cameras of outside-view selectors 1 to 10: the name the view-name overlay shows
// and the body offset in the carrier's frame (world units).
enum : int { CARRIER_CAMERAS = 10 };
struct CarrierCameraRec {
    const char *name;
    int32_t x, y, z;
};
extern const CarrierCameraRec CarrierCameras[CARRIER_CAMERAS];
// The camera of a selector, null outside 1..10.
const CarrierCameraRec *CarrierCameraOf(int selector);
// Camera and goal at the carrier camera of the selector, turned by the carrier's orientation:
// true when placed; false (the camera left where it is) unless the player started on the
// carrier (a negative start slot) and the carrier object exists, or for a selector outside
// 1..10.
bool CarrierCameraPlace(int selector);

// The distance factor of a model size value r: (max(r, 9) x max(r, 9, 1024)) >> 8.
int32_t ViewZoomFactor(int32_t r);
// One frame of the scripted approach of the camera toward the viewed object (stages 0 to 8).
void CameraApproachStep(void);
// The rates of the outside toward-target and wingman views for the next frame (the head's
// presetHeading and presetPitch, render/head.h).
void CameraTargetAngles(void);
// The view distance of the viewed object; of an object given by a pointer that must lie inside
// the object table (any other only counts a debug trap).
void ViewSequenceEyeOffsetViewed(void);
void ViewSequenceEyeOffsetC(const void *obj);

// The vector times the object's float orientation matrix: each component the dot product of
// one row with the vector, rounded to the nearest integer.
Vec3i ViewTransformPoint(Vec3i v, const MOBJ *obj);

// The ejection's camera and view requests. No numbered camera is ever selected yet (0). The
// camera choice is the placement preset the camera takes (0 .. 9, -1 or anything else the free
// orbit), as the camera-spot keys choose it. The outside view is the chase view (selector -1).
// The ejection view sequence turns the pilot's head to the ejection preset (both head pan
// states 3, the move to a preset, toward preset 13: straight ahead, 60 degrees down). The
// renderer's view flag the ejection clears is not built yet: that clear changes nothing.
enum : uint8_t { EJECTION_VIEW_PRESET = 13 };
int CameraNumberedSelected(void);
void CameraChoiceSet(int choice);
void CameraOutsideSelect(void);
void ViewEjectionStart(void);
void ViewRendererFlagClear(void);
