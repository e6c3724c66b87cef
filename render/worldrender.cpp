// World renderer: RenderWorldFrame in its 31 steps, and the least forms of the start-up
// set-ups and view steps the renderer's later parts fill.
#include "render/worldrender.h"

#include "cockpit/editor.h"
#include "cockpit/overlays.h"
#include "cockpit/panel.h"
#include "cockpit/statusline.h"
#include "cockpit/viewcmds.h"
#include "cockpit/views.h"
#include "core/debuglog.h"
#include "core/framepass.h"
#include "core/framestate.h"
#include "core/simconfig.h"
#include "sim/mobj.h"
#include "core/simglobals.h"
#include "core/viewcore.h"
#include "gfx/drvsoft.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"
#include "gfx/palette.h"
#include "gfx/polydraw.h"
#include "gfx/viewparams.h"
#include "render/cloudpass.h"
#include "render/earth.h"
#include "render/effects.h"
#include "render/farscene.h"
#include "render/glows.h"
#include "render/grounddetail.h"
#include "render/maplines.h"
#include "render/models.h"
#include "render/polypipe.h"
#include "render/polysubmit.h"
#include "render/renderhooks.h"
#include "render/sky.h"
#include "render/trails.h"
#include "sim/delaycalls.h"
#include "sim/simloop.h"
#include "sound/cues.h"
#include "sound/forcefb.h"
#include "world/world.h"

// Drives one in-flight frame through three channels: the driver slots in g_driverVect, the
// services in g_worldFrameCalls and the optional hooks in g_renderHooks. Depth test, depth mask,
// fog and draw flags persist in the driver and in shared globals, so RenderWorldFrame sets them
// again around the steps that depend on them, and moving a step also means moving its state calls.
// Per-frame values in g_sceneDrawBytes are reset before the scene steps run, and
// NearestFireDistance reads one of them back. The remaining definitions are storage shared with
// the camera, the view set-up and the start-up.
SceneRangeParamsRec SceneRangeParams;
uint8_t GammaRequest;

#define WORLD_FRAME_CALL_DEFAULT(name, ret, args) name,
// The initialisers and the slots of WorldFrameCalls expand from the same WORLD_FRAME_CALLS list,
// so each function lands in the slot of its own name whatever the order of the list.
const WorldFrameCalls WorldFrameCallsDefault = {WORLD_FRAME_CALLS(WORLD_FRAME_CALL_DEFAULT)};
#undef WORLD_FRAME_CALL_DEFAULT
// A writable copy of the defaults: replacing a slot here changes what the frame calls, and
// WorldFrameCallsDefault still holds the value to put back.
WorldFrameCalls g_worldFrameCalls = WorldFrameCallsDefault;

enum : int32_t {
    EARLY_GLARE_DISTANCE = 5000000,  // globe units
    EARTH_EYE_ALTITUDE = 0x10000000,
};

// A hook that was never installed is null and its step is simply skipped, so the frame runs
// without an application layer.
static void Hook(void (*fn)(void))
{
    if (fn) fn();
}

void RenderWorldFrame(void)
{
    DriverVect &d = g_driverVect;
    WorldFrameCalls &c = g_worldFrameCalls;
    const RenderHooks &h = g_renderHooks;
    // 1.
    for (int32_t &o : g_sceneDrawBytes.clipOffsets) o = 0;
    Hook(h.RendererParamsApply);
    // Of the frame's three flags only the sun glare's is read (step 18); the sky and the far
    // scene are done by the time anything could ask.
    bool sunGlareDone = false;
    // 2. The band-repaint countdowns.
    if (RenderFullRedrawCount > 0) {
        // Counts frames, not time: a value of 3 requests the repaint in this frame and the next
        // two, then stays at 0.
        RenderFullRedrawCount--;
        c.PanelBandsRepaintRequest();
    }
    if (ScreenRefreshCount > 0) {
        ScreenRefreshCount--;
        c.PanelBandTopRepaintRequest();
    }
    // 3.
    if (GammaRequest) {
        // Cleared as it is served, so one request sets the gamma in one frame only.
        GammaRequest = 0;
        d.GammaSet(0x10000);
    }
    d.TexFrameReset();
    c.PalEffectUpdate();
    // 4.
    Hook(h.CockpitViewPanUpdate);
    // 5. The cockpit panel draws into textures through the software filler.
    {
        // The panel hook draws through the shared driver slot and may change the font, so both are
        // saved here and restored afterwards; otherwise later 2D drawing would keep going through
        // the software filler.
        auto savedPolyDraw = d.G2dPolyDraw;
        uint8_t savedFont = G2dTextState.font;
        d.G2dPolyDraw = G2dPolyDraw_Vga;
        Hook(h.CockpitPanelStep);
        d.G2dPolyDraw = savedPolyDraw;
        G2dTextState.font = savedFont;
    }
    // 6.
    Hook(h.FramePhaseThirdStep);
    c.PhaseCounterStep();
    // 7.
    c.FrameBufferLockFull();
    Hook(h.ViewWindowLetterbox);
    // 8.
    c.ViewSectorFlags((int32_t)g_viewParams.viewPitchRoll[0], (int32_t)g_viewParams.viewPitchRoll[1]);
    // 9.
    if (g_farView.farBand == 1 || MapViewFlags.mapView || g_farView.depthClearRequest) ScreenClear();
    g_viewState.messageLineOverlay = 0;
    // Both distances restart at the largest int32_t so that a smaller one found during drawing can
    // replace them; this has to come before the scene steps.
    g_sceneDrawBytes.nearestEventDistance[0] = 0x7FFFFFFF;
    g_sceneDrawBytes.nearestEventDistance[1] = 0x7FFFFFFF;
    // 10.
    FramePassMark(FRAME_PASS_2D);
    c.UpdateSceneryStreaming();
    c.CheckGamingArea();
    FramePassMark(FRAME_PASS_WORLD);
    // A negative exit code, tested right after the streaming and gaming-area steps, abandons the
    // frame: sky, scene, map overlay and the message countdown are all left out.
    if (SimExitCode < 0) return;
    // 11.
    if (g_viewState.frontBufferDebug) {
        d.DepthTestOff();
        d.FogOff();
        c.SkyFillBlack();
    }
    // 12.
    if (g_farView.depthClearRequest) d.DepthTestOff();
    else d.DepthWriteOnly();
    d.FogOff();
    g_sceneDrawBytes.polyDrawFlags = 0;
    c.SkyDraw();
    // Counts frames that reached the sky, including those where the open menu hides the world.
    WorldFrameCounter++;
    // 13. The open menu hides the world unless the world is drawn behind it.
    if (!(InFlightMenuActive && !WorldBehindScreens)) {
        // 14.
        d.DepthTestOn();
        d.FogOn();
        d.DepthTestOn();
        // 15. Near the earth the glare comes before the far scene, and only from space.
        if (g_earthEye.farSceneDistance <= EARLY_GLARE_DISTANCE) {
            // Marked as done even when the altitude test below draws nothing. At a far-scene
            // distance of 4,000,000 and an eye altitude under 0x10000000 the frame therefore has
            // no glare at all, since step 18 is skipped too.
            sunGlareDone = true;
            d.DepthTestOff();
            if (g_viewCore.eyeAltitude >= EARTH_EYE_ALTITUDE) c.SunGlareDraw();
        }
        // 16.
        c.FarScenePass();
        // Needed again because the early glare branch switches the depth test off, and the far
        // scene may leave its own state behind.
        d.DepthTestOn();
        d.FogOn();
        // 17.
        c.SceneRender();
        c.ScenePaletteObjects();
        c.MarksDraw();
        d.FogOff();
        c.MapGridPass();
        // 18.
        if (!sunGlareDone) c.SunGlareDraw();
        // 19.
        {
            // The letterbox hook has to see the inside view here, so the selector is forced to 0
            // for that one call and then put back for the cockpit test in step 27.
            int8_t saved = CameraSelectors.outsideView;
            CameraSelectors.outsideView = 0;
            Hook(h.ViewWindowLetterbox);
            CameraSelectors.outsideView = saved;
        }
        // 20.
        d.CombineReset();
        d.DepthTestOff();
        c.EditHighlightSelected();
        c.TargetMarkerDraw();
        // 21.
        d.DepthTestOff();
        c.ObjectListDraw();
        if (MapViewFlags.mapView) c.DestinationMarkerDraw();
        c.GroundDetailDraw();
        // 22.
        c.SunLightDirectionSet();
        d.DepthTestOff();
        c.SunFlareDepthSet();
        d.DepthTestOn();
        // 23.
        g_sceneDrawBytes.polyDrawFlags = 0;
        d.DepthMaskOff();
        c.ObjectTrailsDrawBeams();
        d.DepthMaskOn();
        // 24.
        if (g_simConfig.simDevMode) c.EditOverlayDraw();
        // 25.
        g_polyDraw.textureLibrary = 1;
        g_sceneDrawBytes.polyDrawFlags = 0;
        d.DepthMaskOff();
        c.SceneCloudLayeredPass();
        c.ParticlesUpdate();
        d.DepthMaskOn();
        // 26.
        c.TextScreenFrameDraw();
        Hook(h.PlayerTagsStep);
        // 27. The cockpit interior, over a cleared depth buffer, with a hardware driver.
        if (g_driverSwitch.currentDriver != DRIVER_SOFTWARE && CameraSelectors.outsideView == 0) {
            // The clear comes after the world is complete, so the interior is no longer
            // depth-tested against scenery.
            ScreenClear();
            d.DepthTestOff();
            d.TintOverlayScene();
            d.DepthTestOn();
            g_modelDraw.tableMode = 2;
            c.DrawHookNop();
            c.PolyQueuesReset();
            c.SceneDrawViewedObject();
        }
        // 28.
        Hook(h.OnScreenRadarStep);
        // 29.
        g_sceneDrawBytes.draw2dMode = 1;
        // These closing steps sit inside the menu test, so sound cues, timed force feedback and
        // delayed calls do not advance here while a menu hides the world.
        c.AircraftSoundCues();
        c.ForceFeedbackTimedRun();
        c.DelayedCallsStep();
        c.ScreenStatusPick();
    }
    // 30.
    d.DepthTestOff();
    c.MapOverlayDraw();
    // 31.
    if ((FlightBits & FLIGHT_BIT_RUNNING) && g_viewState.messageCountdown > 0) g_viewState.messageCountdown--;
}

void ModelListSetup(void) {}
Mat16 ViewMatrix16;
// Positional, in the field order of CameraSelectorsRec: the three -1 values are viewSelector,
// sceneMode and viewSequence, and 0x1b0 (432) is the starting cameraDistance.
CameraSelectorsRec CameraSelectors = {-1, {0, 0}, -1, 0, 0, -1, 0, 0, 0x1b0, 0};
uint8_t RendererDisplaySwitch;
ViewBufferFlagsRec ViewBufferFlags;
MOBJ *SecondPseudoObject(void)
{
    // One zero-initialised record with static lifetime: every call returns the same address, and
    // callers must not free it.
    static MOBJ pseudo;
    return &pseudo;
}
void ViewSequenceUpdate(void) {}
int32_t NearestFireDistance(void) { return g_sceneDrawBytes.nearestEventDistance[1]; }
uint16_t SkyColourBlend;
uint16_t SkyColourBlendStep;

void SceneGroundHeightBlendStep(void) {}
