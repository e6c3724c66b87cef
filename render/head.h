// Cockpit head movement: once a frame, in the cockpit and pod views, turns, pans, leans and
// zooms the pilot's head inside the viewed object (the head angles, shake and sag offsets of
// g_viewParams, the magnification g_viewCore.scaleZ and the head offsets below) from the
// timed moves to a view preset, the toward-target and wingman views, the virtual-cockpit
// control and the pan keys. Owns the head state and the view preset tables.
#pragma once
#include <cstdint>

// The head state. The view commands set the pan states (plus or minus 1 with the step time
// at now for a pan key, 3 to return to the preset, 0 at the key's release), the preset index,
// the toward-target view and the virtual-cockpit key; the shake-and-jolt presets start the two
// shake oscillators. Angles in AngleUnits. A pan "right" makes the head heading grow, which
// turns the view the way world headings grow (from north toward west); the stick turns the
// head toward its own side.
struct HeadStateRec {
    int8_t headPanState;         // 0 idle; 1 pan right requested, 2 panning right; -1 and -2
                                 // the same to the left; 3 move to the preset heading
    int8_t pitchPanState;        // 0 idle; 1 pan up requested, 2 panning up; -1 and -2 down;
                                 // 3 and 6 move to the preset pitch (6: slowly, from the panel)
    uint32_t headStepTime;       // clock time of the last heading and pitch updates (ms)
    uint32_t pitchStepTime;
    uint32_t headRepeatTime;     // no pan step runs before these times
    uint32_t pitchRepeatTime;
    uint32_t vcReleaseDeadline;  // 500 ms after the virtual-cockpit control took the head
    uint8_t virtualCockpitActive;  // the virtual-cockpit control has the head
    uint8_t virtualCockpitKey;   // the virtual-cockpit key is held
    uint8_t towardTargetView;    // 0 off, 1 toward the target, 2 toward the wingman
    uint8_t viewPresetIndex;     // 0 .. 13: the preset states 3 and 6 move to
    int16_t presetHeading;       // head targets of the preset or the toward-target view;
    int16_t presetPitch;         // signed, the pitch positive down
    int32_t headOffsetX;         // the head inside the cockpit (lean left negative), read by
    int32_t headOffsetY;         // the viewed object's model drawing
    int32_t headOffsetZ;
    int32_t zoomTarget;          // 8.8: the magnification the zoom moves toward
    uint8_t lookBackLatch;       // the toward-target view looks back over the left shoulder
    int32_t bankTerm;            // smoothed bank magnitude of preset 1's lean
    int16_t shakeHeadingAmplitude, shakeHeadingRate, shakeHeadingPhase;  // the two view
    int16_t shakePitchAmplitude, shakePitchRate, shakePitchPhase;        // shake oscillators
    int16_t shakeHeadingCount, shakePitchCount;  // as the shake presets set them: 1, or -1 for
                                                 // the heavy shake; nothing reads them
    int16_t podHeading;          // the head angles of the last toward-target direction, kept
    int16_t podPitch;            // for the second pod view
};
// Starts as a view reset leaves it (preset 1 at (0, -80)) with the pans idle and the zoom
// target at the start zoom 1.0, so the zoom holds until a preset sets its target.
extern HeadStateRec HeadState;

// A view preset: the head's offsets, angles and zoom (zoomTarget = zoomZBase x 256 /
// zoomDivisor).
struct ViewPresetRecord {
    int32_t offsetX;      // target headOffsetX (lean left negative, right positive)
    int32_t offsetY;      // target headOffsetY
    int32_t offsetZ;      // headOffsetZ
    int32_t heading;      // target head heading, signed (7,200 a quarter turn)
    int32_t pitch;        // target head pitch, signed (positive down)
    int32_t zoomDivisor;  // 256 keeps the base zoom
};
enum : int { VIEW_PRESETS = 14 };
// The preset of the cockpit kind's table (kinds 1, 2 and 3 have tables of their own, every
// other kind shares one); an index past the table reads preset 1.
const ViewPresetRecord &ViewPresetOf(int cockpitKind, int index);

// Moves the head angles, the head offsets, the zoom and the shake by one frame. Runs from the
// inside path of the eye set-up; nothing while the camera is held or no flight runs.
void ViewSequenceStep(void);
// Its steps: the preset's offsets, heading and zoom target (heading state 3); the zoom toward
// its target (also run by the outside camera); the two shake oscillators and the sag.
void ViewPresetStep(void);
void ZoomSmoothStep(void);
void ViewShakeStep(void);
// presetHeading and presetPitch toward the target (the viewed object's target object or its
// destination), the wingman or the pod's aim point; false when the wingman view finds no
// wingman (the view is then switched off and the targets are (0, -80)).
bool TowardTargetHeadAngles(void);
// Starts the view shake of a preset (a launch from the viewed object). Not built yet: the view
// stays still.
void ViewShakePreset(int preset);
