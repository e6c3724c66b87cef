// Driver selection and switching: runs a pending driver change once the screen has faded,
// closes the driver in use, opens the requested one (falling back to the other once) and
// installs its operation set. Owns DriverSwitchState.
#include "gfx/drvswitch.h"

#include "core/debuglog.h"
#include "core/fatalmsg.h"
#include "core/framestate.h"
#include "core/simglobals.h"
#include "gfx/d3ddrv.h"
#include "gfx/gfxhooks.h"
#include "gfx/glidedrv.h"
#include "gfx/palette.h"
#include "gfx/scenestate.h"
#include "gfx/tfdfont.h"

DriverSwitchState g_driverSwitch;

static const DriverSwitchOps s_driverOps = {
    DriverOpen_D3D, DriverClose_D3D, SwitchToD3D, DriverOpen_Glide, DriverClose_Glide, SwitchToGlide,
};
static DriverSwitchOps s_ops = s_driverOps;

void DriverSwitchOpsSet(const DriverSwitchOps *ops) { s_ops = ops ? *ops : s_driverOps; }

int DriverStart(void) { return DriverSelectAndStart(); }

// The two hardware drivers differ only in their entries; one routine serves both directions.
struct DriverSide {
    uint8_t kind;
    int (*open)(int);
    void (*close)(void);
    void (*switchTo)(int);
};
static DriverSide DriverSideOf(uint8_t kind) {
    if (kind == DRIVER_GLIDE) return {DRIVER_GLIDE, s_ops.openGlide, s_ops.closeGlide, s_ops.switchToGlide};
    return {DRIVER_D3D, s_ops.openD3D, s_ops.closeD3D, s_ops.switchToD3D};
}

// A failed open falls back to the other driver once; when that fails too there is no
// hardware driver to draw with, and the run ends in order instead of trying again forever.
static int DriverSetKind(uint8_t kind, bool mayFallBack) {
    DriverSwitchState &s = g_driverSwitch;
    DriverSide self = DriverSideOf(kind);
    DriverSide other = DriverSideOf(kind == DRIVER_GLIDE ? DRIVER_D3D : DRIVER_GLIDE);
    if (s.currentDriver == other.kind) {
        other.close();
        s.DriverReopen = 0;
        s.driverOpen = 0;
        s.DriverModeSet = 0;
        s.openRequest = 1;
        s.started = 0;
    }
    s.currentDriver = kind;
    s.requestedDriver = kind;
    if (s.openRequest) {
        s.openRequest = 0;
        if (!s.driverOpen) {
            if (self.open(g_displayMode.current) < 0) {
                s.openRequest = 1;
                if (mayFallBack) {
                    s.currentDriver = other.kind;
                    s.requestedDriver = other.kind;
                    return DriverSetKind(other.kind, false);
                }
                FatalMessage("ERROR: Neither Direct3D nor Glide could be opened\n");
                s.currentDriver = DRIVER_SOFTWARE;
                s.requestedDriver = DRIVER_SOFTWARE;
                SimExitCode = -3;
                return 0;
            }
            s.driverOpen = 1;
        }
    }
    self.switchTo(g_displayMode.current);
    return 0;
}

int DriverSetD3D(void) { return DriverSetKind(DRIVER_D3D, true); }
int DriverSetGlide(void) { return DriverSetKind(DRIVER_GLIDE, true); }

int DriverSelectAndStart(void) {
    DriverSwitchState &s = g_driverSwitch;
    if (!s.changePending) return 0;
    uint32_t wasStarted = s.started;
    s.started = 1;
    if (wasStarted && !ToolMode) {
        // A switch in flight happens behind a black screen.
        FadeTarget = FADE_FULL;
        if (FadeLevel != FADE_FULL) return 0;
        FadeTarget = 0;
        FlightActive = 1;
    }
    if (g_gfxHooks.RegionWindowRefreshRequest)
        g_gfxHooks.RegionWindowRefreshRequest(s.requestedDriver != DRIVER_SOFTWARE);
    RenderFullRedrawCount = 3;
    if (s.requestedDriver == DRIVER_GLIDE)
        DriverSetGlide();
    else
        DriverSetD3D();
    if (s.currentDriver == DRIVER_SOFTWARE) {
        // No hardware driver opened: the run is ending; nothing is re-created for it.
        s.changePending = 0;
        return 0;
    }
    g_displayMode.current = g_displayMode.switchMode;
    PalReapplyRequest();
    NamedColorsInit();
    if (g_gfxHooks.TextureListsCreate) g_gfxHooks.TextureListsCreate();
    s.changePending = 0;
    s.currentDriver = s.requestedDriver;
    return 0;
}
uint8_t DriverDebugSwitch;
