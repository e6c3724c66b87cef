// Renderer start and display-mode switching: keeps the current mode following the request,
// fading out first during a mission, and applies the per-driver renderer parameters.
#include "app/rendstart.h"

#include "app/disptables.h"
#include "app/frame.h"
#include "app/gameflow.h"
#include "core/debuglog.h"
#include "core/simconfig.h"
#include "gfx/bmfont.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvswitch.h"
#include "gfx/g2dtarget.h"
#include "gfx/glidedrv.h"
#include "gfx/spanmask.h"
#include "render/worldrender.h"

// A request written to g_displayMode.requested is compared with the current mode on each
// RendererCheckMode call, and RendererSetMode carries out a difference. That function can return
// before committing anything while a fade runs; as requested and current then still differ, the
// next check calls it again. Only after the gate are the mode numbers copied, a hardware driver
// restarted, and the fonts, cockpit and span tables rebuilt for the new mode. RendererStart takes
// the same route but stops early.
uint8_t RendererFirstStart;
uint8_t ModeSwitchFadeIn;

uint8_t DisplayModeCode(uint8_t mode)
{
    if (mode == DISPLAY_MODE_LOWRES) return SCREEN_KIND_SMALL;
    if (mode == 0) return SCREEN_KIND_640;
    // With simUseGlide set, mode 2 gives SCREEN_KIND_640 while mode 1 still falls through to
    // SCREEN_KIND_OTHER.
    if (g_simConfig.simUseGlide && mode != 1) return SCREEN_KIND_640;
    return SCREEN_KIND_OTHER;
}

// The replacement pointer may be null, and its target is written only when the mode is refused.
int RendererModeValid(uint8_t mode, uint8_t *replacement)
{
    if (g_driverSwitch.requestedDriver == DRIVER_GLIDE && mode != 0 && mode != 1) {
        if (replacement) *replacement = 0;
        return 0;
    }
    return 1;
}

void RendererCheckMode(void)
{
    // RendererStart leaves this flag set; clearing it here lets later mode sets pass through the
    // fade gate and the full rebuild.
    RendererFirstStart = 0;
    if (InFlightMenuActive) return;
    uint8_t replacement = 0;
    if (g_driverSwitch.requestedDriver != DRIVER_SOFTWARE &&
        !RendererModeValid(g_displayMode.requested, &replacement)) {
        g_driverSwitch.DriverReopen = 1;
        g_displayMode.requested = replacement;
    }
    if (g_displayMode.requested == g_displayMode.current) {
        DriverStart();
        return;
    }
    RendererSetMode();
}

void RendererSetMode(void)
{
    g_driverSwitch.openRequest = 1;
    uint8_t code = DisplayModeCode(g_displayMode.requested);
    // Modes 1 to 8 share one code: only a request for the mode already set (number and
    // code) is done here, so a change between two of them is carried out.
    if (code == g_displayMode.currentCode && g_displayMode.requested == g_displayMode.current) {
        DriverStart();
        return;
    }
    // The gate spans several frames. With the software driver the first pass clears FlightActive
    // and asks for a full fade; later passes find it clear and leave FadeTarget alone. Other
    // drivers ask again on every pass.
    if (MissionLoaded && !RendererFirstStart) {
        bool software = g_driverSwitch.currentDriver == DRIVER_SOFTWARE;
        bool wasFlying = FlightActive != 0;
        if (software && wasFlying) FlightActive = 0;
        if (!(software && !wasFlying)) FadeTarget = FADE_FULL;
        if (FadeLevel != FadeTarget) return;
        FlightActive = 1;
    }
    g_displayMode.current = g_displayMode.requested;
    g_displayMode.switchMode = g_displayMode.requested;
    g_displayMode.startCode = code;
    // At first start only the mode numbers and startCode are recorded; currentCode keeps its old
    // value.
    if (RendererFirstStart) {
        DriverStart();
        return;
    }
    g_displayMode.currentCode = code;
    g_displayMode.pendingCode |= SCREEN_KIND_CHANGE;
    ModeSwitchFadeIn = 1;
    RenderFullRedrawCount = 3;
    if (g_driverSwitch.requestedDriver != DRIVER_SOFTWARE && g_driverSwitch.driverOpen) {
        g_driverSwitch.DriverReopen = 1;
        int result;
        if (g_driverSwitch.currentDriver == DRIVER_GLIDE) {
            SimLog(LOG_STARTSTOP, "Starting 3DFX\n");
            result = StartGlide(g_displayMode.current);
        } else {
            SimLog(LOG_STARTSTOP, "Starting D3D\n");
            result = StartD3D(g_displayMode.current);
        }
        // A failed start falls back to D3D in both driver fields, so the request no longer names
        // the driver that failed.
        if (result == -1) {
            DebugTrap();
            g_driverSwitch.currentDriver = DRIVER_D3D;
            g_driverSwitch.requestedDriver = DRIVER_D3D;
        } else {
            g_driverSwitch.driverOpen = 1;
        }
    }
    LoadBitmapFonts();
    ApplyPendingDisplayMode();
    CockpitKind = 0;
    SelectCockpitKind();
    SelectDisplayModeTable();
    g_spanScreen = {g_displayTable.v[DT_WIDTH], g_displayTable.v[DT_HEIGHT], g_displayTable.v[DT_LETTERBOX_BAND],
                    g_viewWindow.top};
    InitSpanTables();
    CockpitPanRecompute = 1;
    DriverStart();
}

void RendererStart(void)
{
    RendererFirstStart = 1;
    RendererSetMode();
}

void RendererParamsApply(void)
{
    struct Pair { int32_t value, limit; };
    static const Pair software[3] = {{367515, 0}, {3584, 0}, {1536, 3072}};
    static const Pair hardware[3] = {{918789, 0}, {7168, 0}, {4096, 8192}};
    static const int kinds[3] = {0, 0, 1};
    int32_t *targets[3] = {&SceneRangeParams.farSceneThreshold,
                           &SceneRangeParams.modelDetailDistance,
                           &SceneRangeParams.lightDistanceLimit};
    const Pair *pairs = g_driverSwitch.currentDriver == DRIVER_SOFTWARE ? software : hardware;
    int32_t z = SceneRangeParams.viewZoom;
    // Only the third value depends on zoom: it becomes about v * 128 / z, capped at its limit. For
    // software, zoom 128 gives 1536, 64 gives 3072, and 32 would give 6144 but is held at 3072. A
    // zero zoom skips the division and keeps the base value.
    for (int i = 0; i < 3; i++) {
        int32_t v = pairs[i].value;
        if (kinds[i] == 1 && z != 0) {
            int64_t scaled = (((int64_t)v << 16) / z) >> 9;
            if (scaled > pairs[i].limit) scaled = pairs[i].limit;
            v = (int32_t)scaled;
        }
        *targets[i] = v;
    }
}
