// Glide driver life: binds the Glide 2 library at run time, opens board 0, opens (or reopens)
// the Glide window at the display mode with the default state, installs the Glide set and
// closes again.
#include "gfx/glidedrv.h"

#include <cstdlib>
#include <cstring>

#include "core/debuglog.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/glidedraw.h"
#include "gfx/glidestate.h"
#include "gfx/glidetex.h"
#include "gfx/rstate.h"
#include "platform/plcore.h"
#include "shim/win32/win32_module.h"

// Loads the Glide library into a table of function pointers, opens its window and sets the default
// rendering state. DriverOpen_Glide runs the whole start: LoadGlide, the board selection, then
// StartGlide, which calls SetMode_Glide and plans the texture memory. SwitchToGlide sets the mode
// and then installs the Glide operations. g_glideApi must be filled before anything here draws or
// sets state, and DriverClose_Glide empties it again. The flags in g_driverSwitch decide whether a
// mode set opens, reopens or keeps the window.
GlideApi g_glideApi;
GlideDriverState g_glideDriver;

// Indexed by the display mode after GlideModeClamp: 0 is 640 x 480, 1 is 800 x 600.
const GlideModeRow GlideModeTable[GLIDE_MODE_COUNT] = {
    {GR_RESOLUTION_640x480, 640, 480},
    {GR_RESOLUTION_800x600, 800, 600},
};

void *xGetProcAddress(HMODULE module, const char *name)
{
    void *entry = (void *)GetProcAddress(module, name);
    SimLog(LOG_CONFIG, entry ? "xGetProcAddress(%s) success\n" : "xGetProcAddress(%s) FAIL\n", name);
    return entry;
}

int LoadGlide(void)
{
    GlideDriverState &d = g_glideDriver;
    d.module = LoadLibraryA("glide2x.dll");
    if (!d.module) {
        SimLog(LOG_CONFIG, "LoadGlide() failed.  3Dfx Glide not found!\n");
        return 1;
    }
    // The flag is gathered over the whole list instead of stopping at the first gap, so the log
    // names every entry point that is absent.
    bool complete = true;
#define GLIDE_API_BIND(name, bytes, ret, args) \
    g_glideApi.name = (ret(*) args)xGetProcAddress(d.module, "_" #name "@" #bytes); \
    complete = complete && g_glideApi.name;
    GLIDE_API_ENTRIES(GLIDE_API_BIND)
#undef GLIDE_API_BIND
    // Every entry point is called without a check later, so a library that lacks one is not used.
    if (!complete) {
        SimLog(LOG_ERROR, "ERROR: LoadGlide() failed.  Glide entry points missing!\n");
        FreeGlide();
        return 1;
    }
    return 0;
}

int FreeGlide(void)
{
    if (g_glideDriver.module) {
        FreeLibrary(g_glideDriver.module);
        g_glideDriver.module = nullptr;
    }
    // The pointers lead into the unloaded library, so they go back to null; DriverClose_Glide
    // relies on that to tell whether it can still call grGlideShutdown.
    g_glideApi = GlideApi{};
    return 0;
}

// The table has two rows; a fallback from Direct3D may ask for a larger mode.
static int GlideModeClamp(int displayMode)
{
    // A mode of 5 becomes 1 and a mode of -1 becomes 0, so the table index stays in range.
    return displayMode < 0 ? 0 : displayMode >= GLIDE_MODE_COUNT ? GLIDE_MODE_COUNT - 1 : displayMode;
}

int DriverOpen_Glide(int displayMode)
{
    SimLog(LOG_CONFIG, "LoadGlide()\n");
    if (LoadGlide())
        return -1;
    // Turns off the library's splash screen; it has to be in the environment before grGlideInit
    // runs.
    setenv("FX_GLIDE_NO_SPLASH", "1", 1);
    DebugMsg(0, 0, "grGlideInit()\n");
    g_glideApi.grGlideInit();
    g_glideApi.grSstQueryHardware(&g_glideDriver.hwConfig);
    DebugMsg(0, 0, "grSstSelect(0)\n");
    g_glideApi.grSstSelect(0);
    if (StartGlide(displayMode) < 0) {
        // No window at the mode: leave nothing of Glide behind, so the switch can fall back.
        DriverClose_Glide();
        return -1;
    }
    return 0;
}

int StartGlide(int displayMode)
{
    if (SetMode_Glide(displayMode, 0, 0, g_plCore.window, 0) < 0)
        return -1;
    // The plan comes after the mode set because that call opens the window and stores the texture
    // address range in g_glideDriver.
    TexMemPlan_Glide();
    return 0;
}

int SetMode_Glide(int displayMode, int, int, void *window, int)
{
    DriverSwitchState &sw = g_driverSwitch;
    const GlideModeRow &row = GlideModeTable[GlideModeClamp(displayMode)];
    // A reopen is honoured only while a window is open. Clearing DriverModeSet after the close
    // sends control into the open below; with neither condition met, the window stays and just the
    // state is set again.
    if (sw.DriverModeSet && sw.DriverReopen) {
        sw.DriverReopen = 0;
        DebugMsg(0, 0, "grSstWinClose() R\n");
        g_glideApi.grSstWinClose();
        DebugMsg(0, 0, "grSstWinClose()\n");
        sw.DriverModeSet = 0;
    }
    if (!sw.DriverModeSet) {
        sw.DriverModeSet = 1;
        DebugMsgHex2(0, 0, "grSstWinOpen()", (uint32_t)(uintptr_t)window, (uint32_t)row.resolution);
        // Asks for two colour buffers and one auxiliary buffer, the one the depth locks address.
        FxBool opened = g_glideApi.grSstWinOpen(window, row.resolution, GR_REFRESH_60Hz, GR_COLORFORMAT_RGBA,
                                                GR_ORIGIN_UPPER_LEFT, 2, 1);
        DebugMsgHex(0, 0, "grSstWinOpen() ret =", (uint32_t)opened);
        if (!opened) {
            // The flag was raised before the attempt and must drop again, or the next mode set
            // would skip the open. The stored width and height are not touched on this path.
            sw.DriverModeSet = 0;
            SimLog(LOG_ERROR, "ERROR: grSstWinOpen() failed\n");
            return -1;
        }
    }
    g_glideDriver.width = row.width;
    g_glideDriver.height = row.height;
    DebugMsg(0, 0, "grTexCombineFunction()\n");
    g_glideApi.grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);
    GammaSet_Glide(0x10000);

    GlideDriverState &d = g_glideDriver;
    d.glideTexMinAddress = g_glideApi.grTexMinAddress(GR_TMU0);
    d.glideTexMaxAddress = g_glideApi.grTexMaxAddress(GR_TMU0);
    DebugMsgInt(0, 0, "grTexMinAddress() =", (int32_t)d.glideTexMinAddress);
    DebugMsgInt(0, 0, "grTexMaxAddress() =", (int32_t)d.glideTexMaxAddress);
    if (d.glideTexMaxAddress < 0x300000)
        d.glideTexMaxAddress = 0x400000;

    // Depth mode and depth writes are set before the clear further down, which fills depth with
    // the farthest value of that mode and the colour buffer with black.
    g_glideApi.grDepthBufferMode(GlideDepthBufferMode());
    g_glideApi.grDepthBufferFunction(GlideDepthFuncNormal());
    DepthMaskOn_Glide();
    g_glideApi.grColorMask(FXTRUE, FXFALSE);
    g_glideApi.grChromakeyValue(0);
    g_glideApi.grTexFilterMode(GR_TMU0, GR_TEXTUREFILTER_BILINEAR, GR_TEXTUREFILTER_BILINEAR);
    g_glideApi.grTexClampMode(GR_TMU0, GR_TEXTURECLAMP_WRAP, GR_TEXTURECLAMP_WRAP);
    g_glideApi.grFogColorValue(0x6C6C7800u);
    g_glideApi.grBufferClear(0, 0, WBufferActive ? 0xFFFF : 0);
    g_glideApi.grColorCombine(GR_COMBINE_FUNCTION_LOCAL, GR_COMBINE_FACTOR_NONE, GR_COMBINE_LOCAL_ITERATED,
                              GR_COMBINE_OTHER_CONSTANT, FXFALSE);
    g_glideApi.grTexCombineFunction(GR_TMU0, GR_TEXTURECOMBINE_DECAL);

    // The pointer and pitch stay in the lock fields for the 2D layer.
    LfbLockBackWrite_Glide();
    LfbUnlockAny_Glide();

    // 256 entries of three zero bytes: the palette starts out all black.
    static const uint8_t black[768] = {};
    TexPaletteSet_Glide(black);
    return 0;
}

// The non-zero result tells the caller that there is no lock; the output pointers are left
// unwritten.
static int TextureLockRefuse_Glide(int, int, void **, int *, int *, int *, int *) { return 1; }
static int TextureUnlockRefuse_Glide(int, int) { return 1; }

// Textures cannot be locked for direct writes under Glide.
void FrameSlotsSet_Glide(void)
{
    g_driverVect.BufferSwap = BufferSwap_Glide;
    g_driverVect.TextureLock = TextureLockRefuse_Glide;
    g_driverVect.TextureUnlock = TextureUnlockRefuse_Glide;
}

void SwitchToGlide(int displayMode)
{
    SetMode_Glide(displayMode, 0, 0, g_plCore.window, 0);
    VectProcdures_Glide();
    // Runs after the general set is installed, so these three slots hold the functions given here.
    FrameSlotsSet_Glide();
}

void DriverClose_Glide(void)
{
    SimLog(LOG_STARTSTOP, "grGlideShutdown()\n");
    // Null when the library is not loaded, which makes a second close harmless. The shutdown has
    // to precede FreeGlide, which unloads the code it runs in.
    if (g_glideApi.grGlideShutdown)
        g_glideApi.grGlideShutdown();
    SimLog(LOG_STARTSTOP, "FreeGlide()\n");
    FreeGlide();
    // The shut-down ended the window.
    g_driverSwitch.DriverModeSet = 0;
    g_driverSwitch.DriverReopen = 0;
}
