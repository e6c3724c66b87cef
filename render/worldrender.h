// World renderer: draws one in-flight frame and owns the scene set-ups the start-up runs, the
// view set-up from the view window, and the renderer's frame bookkeeping (the full-redraw
// countdown, the world-frame counter, the render-pass byte).
#pragma once
#include <cstdint>

// Frames still to be drawn in full; the driver switch and the mode set set it to 3.
extern uint8_t RenderFullRedrawCount;
// Incremented once per rendered world frame.
extern uint32_t WorldFrameCounter;
// The render-pass byte, the view zoom word and the three range values the renderer
// parameters set: far-scene distance threshold, model detail distance, light distance limit.
struct SceneRangeParamsRec {
    uint8_t renderPass;
    int32_t viewZoom;
    int32_t farSceneThreshold;
    int32_t modelDetailDistance;
    int32_t lightDistanceLimit;
};
extern SceneRangeParamsRec SceneRangeParams;

// One in-flight frame: sky, terrain, objects, effects.
void RenderWorldFrame(void);
// The model-list set-up the start-up runs last.
void ModelListSetup(void);
// The eye-altitude step of the sky, and the far-scene overlay after the head-up display.
void SkyEyeAltitudeStep(void);
void FarSceneOverlayStep(void);
// Start-up set-ups and their shut-down twins.
void ClipInitMasks(void);
void PolyQueueSelect(int queue);
void ViewBuffersAlloc(void);
void ViewBuffersFree(void);
void ParticlesInit(void);
void ParticlesFree(void);
void MarkPoolInit(void);
void MarkPoolFree(void);
void SceneInit(void);
// Per-frame step counter of the light strings.
void LightStringTimerStep(void);
// Eye position and view matrices for the viewed object.
void ViewEyeSetup(void);
void ViewMatrixSetup(void);
// Screen centre, clip bounds and projection constants from the view window.
void ViewportSetup(void);

#include "core/base/fixmat.h"
// The camera's 16-bit view matrix (2.14 by rows), widened for the core by the first flight frame.
extern Mat16 ViewMatrix16;

// Presentation variables the game flow writes and the camera and renderer read every frame.
struct CameraSelectorsRec {
    int8_t viewSelector;       // -1 none; 0, 1, 5, 6 during the start zoom
    uint8_t cameraSelector[2];
    int8_t sceneMode;          // -1, 0, 2 for the menu backdrop
    int8_t outsideView;
    uint8_t cameraPoint;
    int8_t viewSequence;       // -1 none, 4
    uint8_t cameraSweep;       // the camera-sweep request
    uint8_t zoomMode;          // the start zoom's mode: 0 from the view sequence, 3 or 4 at the player
    int16_t cameraDistance;    // the outside camera's distance
    uint16_t cameraHeading;    // AngleUnits, turned by the end screens and wrapped at 28,800
};
extern CameraSelectorsRec CameraSelectors;
// The camera steps of the flight start: the eye from the view sequence's camera record, the
// eye at the player, the target offset cleared, the external camera placed; the sky shade for
// the hour.
void ViewSequenceEyeRead(void);
void CameraEyeCopyPlayer(void);
void CameraTargetClear(void);
void ViewCameraUpdate(void);
// The view-sequence update of the camera.
void ViewSequenceUpdate(void);
// The view buffers' colour refresh request and flight-started switch.
struct ViewBufferFlagsRec {
    uint8_t colourRefresh;
    uint8_t flightStarted;
};
extern ViewBufferFlagsRec ViewBufferFlags;
// The sky-colour blend word and its step word.
extern uint16_t SkyColourBlend;
extern uint16_t SkyColourBlendStep;


// 1 while the object being drawn is the viewed object; the vehicle selection's byte.
extern uint8_t DrawingViewedObject;
extern uint8_t VehicleSelectActive;

// What the scene renderer tells the hardware drivers about the polygons it submits.
struct ScenePolyStateRec {
    uint8_t translucentQueue;  // 1 while the translucent queues are drawn (u, v already scaled)
    uint8_t meshShift;         // terrain mesh and scene shifts of the reciprocal-depth words
    uint8_t sceneShift;
    uint8_t noDepthWrite;      // mode 8: depth writes off around the polygon
    int32_t biasWord;          // mode 8: the depth bias
    uint8_t unclampedBias;     // mode 8: the bias is not clamped by the caller
    uint8_t overlayDecal;      // mode 10: decal over a surface drawn just before
    uint8_t cullDecal;         // mode 10: decal drawn culled without depth test
    uint32_t decalDistance;    // mode 10: distance of the object being drawn
};
extern ScenePolyStateRec ScenePolyState;

// What the scene's sky, sun, fog and cloud code sets every frame for the palette effects and
// the sky colour ramps. Not built yet: all zero (night, no haze, no clouds).
struct SceneSkyState {
    uint32_t daylight;         // 0 .. 0xFFFF from the time of day
    uint32_t daylightSquare;   // daylight x daylight >> 16
    uint32_t sunLowLevel;      // 0 .. 127, high when the sun is low
    int16_t sunDirX, sunDirZ;  // the sun direction's horizontal components, 2.14
    uint32_t fogWord;
    uint32_t hazeScale;        // the view's haze scale, 16.16
    uint32_t glareStrength;    // sun glare, 0 .. 0xFFFF
    int32_t cloudDeckAltitude;
    uint8_t puffFieldNearer;   // 1 while the cloud-puff field is the nearer layer
    int32_t nearestPuffAltitude;
    int32_t nearestPuffDistance;
    float cloudColour[3];      // 0 .. 1
};
extern SceneSkyState g_sceneSky;
// The scene's sky and fog colours by time of day.
void SkyFogColorByTime(void);
// The scene's ground-height blend step, run with each palette rebuild.
void SceneGroundHeightBlendStep(void);

// Sprite light colour and the scene's light level (sprites are tinted by it).
extern uint32_t SceneLightLevel;
extern float SpriteLightColour[3];
// Updates the ambient light from the time of day.
void AmbientFromTimeOfDay(void);
// A screen sprite of the given size at a screen position in a colour (three floats 0 .. 1).
void SpriteDrawScreen(int x, int y, int size, const float *colour);
