// World renderer: the in-flight frame between the simulation step and the head-up display,
// which fixes the order of the view windows, sky, far scene, 3D scene, object list, clouds,
// translucent queues, particles, cockpit interior and the closing sound, event and status
// steps, and the depth and fog state each starts with. Also owns the scene set-ups the
// start-up runs, the view set-up from the view window and the render-pass byte. The frame
// bookkeeping and the scene values the drivers read (full-redraw countdown, world-frame
// counter, sky and light state) are the renderer's to write, in gfx/scenestate.h.
#pragma once
#include <cstdint>

#include "core/fixmat.h"
#include "gfx/scenestate.h"
#include "render/impactmarks.h"
#include "render/scene.h"

struct MOBJ;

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

// One in-flight frame: sky, terrain, objects, effects. Draws nothing itself.
void RenderWorldFrame(void);
// Raised to have the next world frame set the driver's gamma to 1.0 (0x10000) before its
// texture frame reset; the frame clears it.
extern uint8_t GammaRequest;

// The services the world frame calls that are not driver slots or calls into the application
// layer (render/renderhooks.h), through one table so that the frame's order can be watched;
// every slot holds the service of that name.
#define WORLD_FRAME_CALLS(X) \
    X(PalEffectUpdate, void, (void)) \
    X(PanelBandsRepaintRequest, void, (void)) \
    X(PanelBandTopRepaintRequest, void, (void)) \
    X(PhaseCounterStep, void, (void)) \
    X(FrameBufferLockFull, void, (void)) \
    X(ViewSectorFlags, void, (int32_t pitch, int32_t roll)) \
    X(UpdateSceneryStreaming, void, (void)) \
    X(CheckGamingArea, int, (void)) \
    X(SkyFillBlack, void, (void)) \
    X(SkyDraw, void, (void)) \
    X(SunGlareDraw, void, (void)) \
    X(FarScenePass, void, (void)) \
    X(SceneRender, void, (void)) \
    X(ScenePaletteObjects, void, (void)) \
    X(MarksDraw, void, (void)) \
    X(MapGridPass, void, (void)) \
    X(EditHighlightSelected, void, (void)) \
    X(TargetMarkerDraw, void, (void)) \
    X(ObjectListDraw, void, (void)) \
    X(DestinationMarkerDraw, void, (void)) \
    X(GroundDetailDraw, void, (void)) \
    X(SunLightDirectionSet, void, (void)) \
    X(SunFlareDepthSet, void, (void)) \
    X(ObjectTrailsDrawBeams, void, (void)) \
    X(EditOverlayDraw, void, (void)) \
    X(SceneCloudLayeredPass, void, (void)) \
    X(ParticlesUpdate, void, (void)) \
    X(TextScreenFrameDraw, void, (void)) \
    X(DrawHookNop, void, (void)) \
    X(PolyQueuesReset, void, (void)) \
    X(SceneDrawViewedObject, void, (void)) \
    X(AircraftSoundCues, void, (void)) \
    X(ForceFeedbackTimedRun, void, (void)) \
    X(DelayedCallsStep, void, (void)) \
    X(ScreenStatusPick, void, (void)) \
    X(MapOverlayDraw, void, (void))
struct WorldFrameCalls {
#define WORLD_FRAME_CALL_SLOT(name, ret, args) ret(*name) args;
    WORLD_FRAME_CALLS(WORLD_FRAME_CALL_SLOT)
#undef WORLD_FRAME_CALL_SLOT
};
extern const WorldFrameCalls WorldFrameCallsDefault;
extern WorldFrameCalls g_worldFrameCalls;
// The model-list set-up the start-up runs last.
void ModelListSetup(void);
// The far-scene overlay after the head-up display: the lens flare (render/sky.h).
void FarSceneOverlayStep(void);
// The start-up's set-ups and their shut-down twins are the impact marks' (render/impactmarks.h),
// the global earth's view buffers (render/globe.h) and the particle pools (render/particles.h).

// The camera's zoomed 16-bit view matrix (viewMatrixFix16Zoom, 2.14 by rows), built by the view
// set-up (render/view.h) and widened for the core by the view step.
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
    uint8_t zoomMode;          // the scripted approach's stage (render/camera.h): the start zoom
                               // sets 0 from the view sequence, 3 or 4 at the player
    int32_t cameraDistance;    // the outside camera's orbit distance (render/camera.h)
    uint16_t cameraHeading;    // AngleUnits, turned by the end screens and wrapped at 28,800
};
extern CameraSelectorsRec CameraSelectors;
// The renderer's display switch Ctrl+Enter toggles with the camera on the player: while it is
// set the scene's object passes leave the player's own aircraft out (render/scene.cpp).
extern uint8_t RendererDisplaySwitch;
// The camera steps of the flight start (render/camera.cpp): the goal of the camera point at
// the camera itself three quarters as high, or at the player's object; the approach's step
// cleared.
void ViewSequenceEyeRead(void);
void CameraEyeCopyPlayer(void);
void CameraTargetClear(void);
// The renderer's second pseudo object: a whole record outside the object table that the
// mission start makes active with the farthest range.
struct MOBJ;
MOBJ *SecondPseudoObject(void);
// The external camera's step of the frame (render/camera.h).
void ViewCameraUpdate(void);
// The view-sequence update of the camera.
void ViewSequenceUpdate(void);
// Measures the view distance (CameraOrbit.viewDistance, render/camera.h) from the eye to a
// point behind the object, for the cues that scale their volume by it.
void ViewSequenceEyeOffset(const MOBJ *obj);
// The distance to the nearest fire drawn this frame (the second nearest-event word): 0x7FFFFFFF
// from the start of every world frame until a fire effect lowers it. The fire loop's volume
// follows it.
int32_t NearestFireDistance(void);
// The view buffers' colour refresh request and flight-started switch.
struct ViewBufferFlagsRec {
    uint8_t colourRefresh;
    uint8_t flightStarted;
};
extern ViewBufferFlagsRec ViewBufferFlags;
// The sky-colour blend word and its step word.
extern uint16_t SkyColourBlend;
extern uint16_t SkyColourBlendStep;

// The scene's ground-height blend step, run with each palette rebuild.
void SceneGroundHeightBlendStep(void);
