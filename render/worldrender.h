// World renderer: draws one in-flight frame and owns the scene set-ups the start-up runs, the
// view set-up from the view window, and the render-pass byte. The frame bookkeeping and the
// scene values the drivers read (full-redraw countdown, world-frame counter, sky and light
// state) are the renderer's to write, in gfx/scenestate.h.
#pragma once
#include <cstdint>

#include "core/fixmat.h"
#include "gfx/scenestate.h"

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

// The scene's sky and fog colours by time of day.
void SkyFogColorByTime(void);
// The scene's ground-height blend step, run with each palette rebuild.
void SceneGroundHeightBlendStep(void);

// Updates the ambient light from the time of day.
void AmbientFromTimeOfDay(void);
// A screen sprite of the given size at a screen position in a colour (three floats 0 .. 1).
void SpriteDrawScreen(int x, int y, int size, const float *colour);
