// Eye and view matrix set-up: once per frame, before anything of the 3D scene is drawn, decides
// where the view looks (the outside cameras aimed at the viewed object with their roll
// tracking, or the cockpit head turned on the viewed object's body) and turns those angles
// into the view matrices of g_viewParams (gfx/viewparams.h) in float and fixed point, with the
// zoomed 16-bit matrix in ViewMatrix16 (render/worldrender.h). Owns the remembered roll key
// of the outside cameras.
#pragma once
#include <cstdint>

// The outside path is taken with the pod view off and a non-zero outside-view selector; every
// other case (the cockpit views and all pod views) takes the inside path.
bool ViewOutsidePathTaken(void);
// The pitch, heading and roll (0 .. 28,799) of the path in use, as its matrices take them.
void ViewAnglesInUse(int32_t out[3]);

// The panel and steep-look flags, then the angles of the path in use and viewPitchRoll.
void ViewEyeSetup(void);
// The view matrices from the angles of the path in use.
void ViewMatrixSetup(void);

// A newly chosen outside view: its roll is marked as not yet set and the remembered roll key
// is forgotten, so its first frame takes the target roll at once.
void ViewOutsideRollReset(void);

// Steps of the set-up, callable alone.
void ViewLookFlagsUpdate(void);
void ViewOutsideAngles(void);
void ViewInsideAttitude(void);
// A head angle (0 .. 28,799) snapped to the current display mode's heading or pitch step;
// HeadAngleSnap with an explicit step (a step below 1 leaves the angle as it is).
int32_t HeadHeadingSnap(int32_t a);
int32_t HeadPitchSnap(int32_t a);
int32_t HeadAngleSnap(int32_t a, int32_t step);
// The share s / 7,168 (s in 0 .. 7,200) of a roll r (0 .. 28,800), folded about level.
int32_t RollScaleByAngle(int32_t r, int32_t s);
// A zoomed view back to its normal field, and the view state of a new flight: the outside
// camera's orbit back at its chase angles (CameraOrbitReset). Not built yet beyond the orbit:
// the zoom, the head angles and the look flags keep what they hold.
void ViewZoomReset(void);
void ViewStateReset(void);
