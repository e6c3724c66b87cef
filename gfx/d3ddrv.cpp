// Direct3D driver open, device choice, mode set and close: initialises D3DX, picks a device by
// its description, creates the display context at the mode's size, takes the DirectDraw
// object, device and surfaces from it, sets the initial device state and installs the set.
#include "gfx/d3ddrv.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/debuglog.h"
#include "core/simconfig.h"
#include "gfx/d3dfb.h"
#include "gfx/d3dops.h"
#include "gfx/d3dscene.h"
#include "gfx/d3dtex.h"
#include "gfx/drvswitch.h"
#include "gfx/drvvect.h"
#include "gfx/texslot.h"
#include "platform/plcore.h"
#include "shim/win32/win32_window.h"

// Brings a Direct3D 7 device up and down through D3DX, with g_d3d holding the context and every
// object taken from it. Opening runs DriverOpen_D3D, then StartD3D, then SetMode_D3D. The device
// index and the full-screen wish must be settled before SetMode_D3D, which reads them when it
// creates the context. DriverSwitchState decides whether SetMode_D3D builds a new context or only
// takes its objects again from the one it has. SwitchToD3D sets the mode first and installs the
// driver's routines afterwards, and DriverClose_D3D releases the objects before shutting D3DX
// down. The palette functions at the end need the DirectDraw object of an open driver to create
// anything.
const D3dModeSize D3dModeTable[9] = {
    {640, 480}, {800, 600}, {920, 720}, {1024, 768}, {1152, 864},
    {1280, 960}, {1280, 1024}, {1600, 1024}, {1600, 1200},
};

// The null pointers let ReleaseInto and the device checks run before the first mode set.
D3dDriverState g_d3d = {nullptr, nullptr, nullptr, nullptr, nullptr, -1, 0};
// D3dQuery sets this from the device caps and SetMode_D3D reads it to choose the depth mode, so
// the query has to come first to have any effect.
uint8_t WBufferActive;
// Stays -1 until SetG2dSurfaceScreen_D3D meets a bit depth it knows.
int32_t ScreenPixelFormat = -1;
// Keeps this starting value until SnapOffsetClear_D3D, the last step of SwitchToD3D, sets it to
// zero.
float ProjSnapOffset = 786432.0f;

// Shows the D3DX text for the code as both caption and body. The box is modal, so the caller waits
// until it is dismissed.
void D3dErrorBox(HRESULT code)
{
    char text[100];
    D3DXGetErrorString(code, sizeof(text), text);
    MessageBoxA(nullptr, text, text, MB_OK);
}

// Drops one reference and clears the pointer, so a second call on the same field does nothing.
// SetMode_D3D relies on this: right after D3dContextRelease it releases the same fields again.
template <class T>
static void ReleaseInto(T **p)
{
    if (*p) (*p)->Release();
    *p = nullptr;
}

// Steps 1 to 3 of the close: the context and everything taken from it.
static void D3dContextRelease(void)
{
    // A bound texture is referenced by the device, so stage 0 is emptied while the device pointer
    // is still valid.
    if (g_d3d.D3dDevice) g_d3d.D3dDevice->SetTexture(0, nullptr);
    ReleaseInto(&g_d3d.D3dBackBuffer);
    ReleaseInto(&g_d3d.D3dPrimary);
    ReleaseInto(&g_d3d.D3dDirectDraw);
    ReleaseInto(&g_d3d.D3dDevice);
    // The context goes last because the surfaces, the DirectDraw object and the device were all
    // taken from it.
    ReleaseInto(&g_d3d.D3dContext);
}

// Logs each device with its caps, and also has two lasting effects: it stores the device count
// that D3dDevicePick loops over, and it decides WBufferActive. With no devices the loop does not
// run and WBufferActive keeps its value.
void D3dQuery(void)
{
    SimLog(LOG_CONFIG, "D3DXGetDeviceCount()\n");
    g_d3d.D3dDeviceCount = (int32_t)D3DXGetDeviceCount();
    SimLog(LOG_CONFIG, "D3DX found %i devices:\n", g_d3d.D3dDeviceCount);
    for (int i = 0; i < g_d3d.D3dDeviceCount; ++i) {
        D3DX_DEVICEDESC desc = {};
        D3DXGetDeviceDescription((DWORD)i, &desc);
        SimLog(LOG_CONFIG, "  [%i] %s\n", i, desc.driverDesc);
        // Zeroed first because the result of the caps call is not checked: if nothing is written,
        // the log shows zeros and the w-buffer counts as unsupported.
        D3DDEVICEDESC7 c = {};
        D3DXGetDeviceCaps((DWORD)i, nullptr, &c, nullptr, nullptr);
        SimLog(LOG_DRIVER, "    dwDeviceRenderBitDepth  :%i\n", (int)c.dwDeviceRenderBitDepth);
        SimLog(LOG_DRIVER, "    dwDeviceZBufferBitDepth :%i\n", (int)c.dwDeviceZBufferBitDepth);
        SimLog(LOG_DRIVER, "    dwMinTextureSize        :(%i, %i)\n", (int)c.dwMinTextureWidth, (int)c.dwMinTextureHeight);
        SimLog(LOG_DRIVER, "    dwMaxTextureSize        :(%i, %i)\n", (int)c.dwMaxTextureWidth, (int)c.dwMaxTextureHeight);
        SimLog(LOG_DRIVER, "    dwMaxTextureRepeat      :%i\n", (int)c.dwMaxTextureRepeat);
        SimLog(LOG_DRIVER, "    dwMaxTextureAspectRatio :%i\n", (int)c.dwMaxTextureAspectRatio);
        SimLog(LOG_DRIVER, "    dwMaxAnisotropy         :%i\n", (int)c.dwMaxAnisotropy);
        SimLog(LOG_DRIVER, "    dvGuardBandLeft         :%f\n", c.dvGuardBandLeft);
        SimLog(LOG_DRIVER, "    dvGuardBandTop          :%f\n", c.dvGuardBandTop);
        SimLog(LOG_DRIVER, "    dvGuardBandRight        :%f\n", c.dvGuardBandRight);
        SimLog(LOG_DRIVER, "    dvGuardBandBottom       :%f\n", c.dvGuardBandBottom);
        SimLog(LOG_DRIVER, "    dvExtentsAdjust         :%f\n", c.dvExtentsAdjust);
        SimLog(LOG_DRIVER, "    dwStencilCaps           :%i\n", (int)c.dwStencilCaps);
        SimLog(LOG_DRIVER, "    dwFVFCaps               :%i\n", (int)c.dwFVFCaps);
        SimLog(LOG_DRIVER, "    dwTextureOpCaps         :%i\n", (int)c.dwTextureOpCaps);
        SimLog(LOG_DRIVER, "    wMaxTextureBlendStages  :%i\n", (int)c.wMaxTextureBlendStages);
        SimLog(LOG_DRIVER, "    wMaxSimultaneousTextures:%i\n", (int)c.wMaxSimultaneousTextures);
        SimLog(LOG_DRIVER, "    dwMaxActiveLights       :%i\n", (int)c.dwMaxActiveLights);
        SimLog(LOG_DRIVER, "    dvMaxVertexW            :%f\n", c.dvMaxVertexW);
        SimLog(LOG_DRIVER, "    deviceGUID              :%i\n", (int)(int32_t)c.deviceGUID.Data1);
        SimLog(LOG_DRIVER, "    wMaxUserClipPlanes      :%i\n", (int)c.wMaxUserClipPlanes);
        SimLog(LOG_DRIVER, "    wMaxVertexBlendMatrices :%i\n", (int)c.wMaxVertexBlendMatrices);
        SimLog(LOG_DRIVER, "    dwVertexProcessingCaps  :%i\n", (int)c.dwVertexProcessingCaps);
        // Every listed device sets it again: the last one decides.
        if (c.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_WBUFFER) {
            SimLog(LOG_DRIVER, "    wBuffer: Supported!\n");
            WBufferActive = g_switchFlags.wBufferWanted;
        } else {
            SimLog(LOG_DRIVER, "    wBuffer: not supported!\n");
            WBufferActive = 0;
        }
    }
}

// Returns the first device whose description contains both words, compared with case, or -1 when
// none does. The count in g_d3d must be current. For example, choice 1 without emulation needs
// "Pri" and "Hard" in the same description.
int D3dDevicePick(int adapterChoice, int emulation, int32_t *fullScreen)
{
    const char *adapter = adapterChoice == 0 ? "Voo" : "Pri";
    const char *kind = emulation ? "Emul" : "Hard";
    // This happens before the search, so full screen is forced for choice 0 or emulation even when
    // no device matches.
    if ((adapterChoice == 0 || emulation) && fullScreen) *fullScreen = 1;
    for (int i = 0; i < g_d3d.D3dDeviceCount; ++i) {
        D3DX_DEVICEDESC desc = {};
        if (D3DXGetDeviceDescription((DWORD)i, &desc) != DD_OK) continue;
        // The description is a fixed array, so its last byte is forced to zero before it is read
        // as a string.
        desc.driverDesc[sizeof(desc.driverDesc) - 1] = 0;
        std::string text = desc.driverDesc;
        if (text.find(adapter) != std::string::npos && text.find(kind) != std::string::npos) return i;
    }
    return -1;
}

// Returns 0 on success, a negative HRESULT or -1 when D3DX does not start, and -1 when the mode
// set fails.
int DriverOpen_D3D(int displayMode)
{
    D3dPixelFormatsBuild();
    // The table ends at the entry whose surfaces pointer is null. The pointers are overwritten
    // without a release, so surfaces from an earlier run must have been released before this.
    for (TexSurfaceList *l = pDD7TextureLists; l->surfaces; ++l)
        for (int i = 0; i < l->capacity; ++i) l->surfaces[i] = nullptr;
    SimLog(LOG_CONFIG, "D3DXInitialize\n");
    HRESULT hr = D3DXInitialize();
    if (hr != DD_OK) {
        D3dErrorBox(hr);
        // Callers get a negative value for any failure: a code of 1, for instance, is not DD_OK
        // but is positive, so it becomes -1.
        return hr < 0 ? hr : -1;
    }
    if (g_simConfig.simNoQueryD3d == 0) {
        SimLog(LOG_CONFIG, "D3dQuery()\n");
        D3dQuery();
    }
    // The configured index is the default. A kvD3dDriverId other than -1 replaces it with a search
    // by description.
    g_d3d.D3dDeviceIndex = g_simConfig.simD3dDriverId;
    if (g_simConfig.kvD3dDriverId != -1) {
        SimLog(LOG_CONFIG, "D3DXGetDeviceCount()\n");
        // Counted again here because simNoQueryD3d can skip D3dQuery, and with a count of zero
        // D3dDevicePick would find nothing.
        g_d3d.D3dDeviceCount = (int32_t)D3DXGetDeviceCount();
        SimLog(LOG_CONFIG, "D3DX found %i devices:\n", g_d3d.D3dDeviceCount);
        // No match gives -1, which as a DWORD is 0xFFFFFFFF, the value of D3DX_DEFAULT. The pick
        // may also set fullScreenWanted, which StartD3D reads next, so it must come before that
        // call.
        g_d3d.D3dDeviceIndex = D3dDevicePick(g_simConfig.kvD3dDriverId, g_switchFlags.emulationWanted,
                                             &g_simConfig.fullScreenWanted);
    }
    return StartD3D(displayMode) == -1 ? -1 : 0;
}

// Folds every non-zero result of SetMode_D3D into -1, the one failure value DriverOpen_D3D tests
// for.
int StartD3D(int displayMode)
{
    return SetMode_D3D(displayMode, 0, 0, g_plCore.window, g_simConfig.fullScreenWanted) == 0 ? 0 : -1;
}

// Called by Direct3D once for each texture format. A format with flags 0x41 is logged as "DDPF_RGB
// | DDPF_ALPHAPIXELS | ", with the last separator left on. Returning DDENUMRET_OK keeps the
// enumeration going.
static HRESULT FormatLogCallback(DDPIXELFORMAT *f, void *)
{
    struct Flag {
        DWORD bit;
        const char *text;
    };
    static const Flag flags[] = {
        {DDPF_RGB, "DDPF_RGB | "}, {DDPF_ALPHA, "DDPF_ALPHA | "}, {DDPF_ALPHAPIXELS, "DDPF_ALPHAPIXELS | "},
        {DDPF_LUMINANCE, "DDPF_LUMINANCE | "}, {DDPF_PALETTEINDEXED1, "DDPF_PALETTEINDEXED1 | "},
        {DDPF_PALETTEINDEXED2, "DDPF_PALETTEINDEXED2 | "}, {DDPF_PALETTEINDEXED4, "DDPF_PALETTEINDEXED4 | "},
        {DDPF_PALETTEINDEXED8, "DDPF_PALETTEINDEXED8 | "},
    };
    std::string text;
    for (const Flag &fl : flags)
        if (f->dwFlags & fl.bit) text += fl.text;
    SimLog(LOG_TEXCREATE, "    Texture Format:\n");
    SimLog(LOG_TEXCREATE, "      d3dPxlFmt[IMG_         ].dwSize            = %i;\n", (int)f->dwSize);
    SimLog(LOG_TEXCREATE, "      d3dPxlFmt[IMG_         ].dwFlags           = %s;\n", text.c_str());
    SimLog(LOG_TEXCREATE, "      d3dPxlFmt[IMG_         ].dwRGBBitCount     = %i;\n", (int)f->dwRGBBitCount);
    SimLog(LOG_TEXCREATE, "      d3dPxlFmt[IMG_         ].dwRBitMask        = 0x%08X;\n", f->dwRBitMask);
    SimLog(LOG_TEXCREATE, "      d3dPxlFmt[IMG_         ].dwGBitMask        = 0x%08X;\n", f->dwGBitMask);
    SimLog(LOG_TEXCREATE, "      d3dPxlFmt[IMG_         ].dwBBitMask        = 0x%08X;\n", f->dwBBitMask);
    SimLog(LOG_TEXCREATE, "      d3dPxlFmt[IMG_         ].dwRGBAlphaBitMask = 0x%08X;\n", f->dwRGBAlphaBitMask);
    return DDENUMRET_OK;
}

void D3dTextureFormatsLog(void)
{
    if (g_d3d.D3dDevice) g_d3d.D3dDevice->EnumTextureFormats(FormatLogCallback, nullptr);
}

// Carries the wanted format into the enumeration callback and the answer back out.
struct FormatSearch {
    const DDPIXELFORMAT *wanted;
    int found;
};
static HRESULT FormatEnumCallback(DDPIXELFORMAT *f, void *context)
{
    FormatSearch *s = static_cast<FormatSearch *>(context);
    // The whole structure is compared byte for byte, so size, flags, bit count and all masks must
    // agree, including fields the format does not use.
    if (memcmp(f, s->wanted, sizeof(DDPIXELFORMAT)) == 0) {
        s->found = 1;
        return DDENUMRET_CANCEL;
    }
    return DDENUMRET_OK;
}

// Returns 1 when the device lists exactly the format in d3dPxlFmt, and 0 when it does not, when
// the index is out of range or when there is no device yet.
int D3dFormatSupported(int format)
{
    if (format < 0 || format >= TEX_PXLFMT_COUNT || !g_d3d.D3dDevice) return 0;
    FormatSearch s = {&d3dPxlFmt[format], 0};
    g_d3d.D3dDevice->EnumTextureFormats(FormatEnumCallback, &s);
    return s.found;
}

// Derives ScreenPixelFormat from the back buffer. Without a back buffer the bit count stays 0, no
// case matches and the old value is kept.
int SetG2dSurfaceScreen_D3D(void)
{
    DDPIXELFORMAT f = {};
    // DirectDraw rejects the structure unless its size field is filled in before the call.
    f.dwSize = sizeof(DDPIXELFORMAT);
    if (g_d3d.D3dBackBuffer) g_d3d.D3dBackBuffer->GetPixelFormat(&f);
    SimLog(LOG_MODULE, "SetG2dSurfaceScreen_D3D()\n");
    SimLog(LOG_DRIVER, "  bit depth: %i\n", (int)f.dwRGBBitCount);
    SimLog(LOG_DRIVER, "  RED:   0x%08X\n", f.dwRBitMask);
    SimLog(LOG_DRIVER, "  GREEN: 0x%08X\n", f.dwGBitMask);
    SimLog(LOG_DRIVER, "  BLUE:  0x%08X\n", f.dwBBitMask);
    switch (f.dwRGBBitCount) {
    // Both 16-bit layouts report the same depth, so the red mask tells them apart: 0x7C00 is five
    // bits starting at bit 10, while the 565 layout has red at 0xF800.
    case 16: ScreenPixelFormat = f.dwRBitMask == 0x7C00 ? IMG_ARGB_1555 : IMG_RGB_565; break;
    case 24: ScreenPixelFormat = IMG_RGB_888; break;
    case 32: ScreenPixelFormat = IMG_ARGB_8888; break;
    default: break;
    }
    return 0;
}

int SetMode_D3D(int displayMode, int, int, void *window, int fullScreen)
{
    DriverSwitchState &sw = g_driverSwitch;
    SimLog(LOG_CONFIG, "SetMode_D3D() - start \n");
    // Keeps the index inside the nine table entries; 9 or -1 becomes mode 0, 640 by 480.
    if (displayMode < 0 || displayMode > 8) displayMode = 0;
    // An existing context is torn down only when a reopen was asked for. Clearing DriverModeSet
    // then makes the block below create a new one. Without the request the old context stays, and
    // so does its size, whatever mode was passed.
    if (sw.DriverModeSet == 1 && sw.DriverReopen == 1) {
        sw.DriverReopen = 0;
        D3dContextRelease();
        SimLog(LOG_CONFIG, "DriverClose_D3D()\n");
        sw.DriverModeSet = 0;
    }
    const D3dModeSize &size = D3dModeTable[displayMode];
    if (sw.DriverModeSet == 0) {
        SimLog(LOG_CONFIG, "\nD3DXCreateContextEx(deviceId= %i, hWnd= %x, width= %i)\n", g_d3d.D3dDeviceIndex,
               (unsigned)(uintptr_t)window, size.width);
        HRESULT hr;
        // Modes 2 to 8 are always full screen; modes 0 and 1 are windowed unless fullScreen is
        // exactly 1. A windowed context is given D3DX_DEFAULT for width and height, so the table
        // size is used only for full screen. Both forms ask for one back buffer, no alpha bits and
        // no stencil.
        if (displayMode > 1 || fullScreen == 1)
            hr = D3DXCreateContextEx((DWORD)g_d3d.D3dDeviceIndex, D3DX_CONTEXT_FULLSCREEN, (HWND)window, nullptr,
                                     D3DX_DEFAULT, 0, D3DX_DEFAULT, 0, 1, (DWORD)size.width, (DWORD)size.height,
                                     D3DX_DEFAULT, &g_d3d.D3dContext);
        else
            hr = D3DXCreateContextEx((DWORD)g_d3d.D3dDeviceIndex, 0, (HWND)window, nullptr, D3DX_DEFAULT, 0,
                                     D3DX_DEFAULT, 0, 1, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                     &g_d3d.D3dContext);
        // On failure DriverModeSet stays 0, so the next call tries to create the context again,
        // and nothing below touches a missing device.
        if (hr != DD_OK) {
            D3dErrorBox(hr);
            return hr < 0 ? hr : -1;
        }
        sw.DriverModeSet = 1;
        SimLog(LOG_CONFIG, "D3DXCreateContextEx(ret= %x)\n\n", (unsigned)hr);
    }
    // Each run takes the objects anew; the references of the previous run are dropped first,
    // so a close releases exactly what the last run took.
    ReleaseInto(&g_d3d.D3dDirectDraw);
    ReleaseInto(&g_d3d.D3dDevice);
    ReleaseInto(&g_d3d.D3dBackBuffer);
    ReleaseInto(&g_d3d.D3dPrimary);
    g_d3d.D3dDirectDraw = g_d3d.D3dContext->GetDD();
    g_d3d.D3dDevice = g_d3d.D3dContext->GetD3DDevice();
    D3dTextureFormatsLog();
    static const struct {
        int format;
        const char *line;
    } formatLines[] = {
        {IMG_PAL_4, "IMG_PAL_4    : %i\n"}, {IMG_PAL_8, "IMG_PAL_8    : %i\n"},
        {IMG_RGB_555, "IMG_RGB_555  : %i\n"}, {IMG_RGB_565, "IMG_RGB_565  : %i\n"},
        {IMG_ARGB_8888, "IMG_ARGB_8888: %i\n"}, {IMG_RGB_888, "IMG_RGB_888  : %i\n"},
        {IMG_ALPHA_8, "IMG_ALPHA_8  : %i\n"}, {IMG_INTENS_8, "IMG_INTENS_8 : %i\n"},
        {IMG_ARGB_1555, "IMG_ARGB_1555: %i\n"}, {IMG_ARGB_4444, "IMG_ARGB_4444: %i\n"},
    };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The format string comes from the table, hence the silenced warning. Each line there must
    // hold exactly one %i to match the int passed.
    for (const auto &fl : formatLines) SimLog(LOG_DRIVER, fl.line, D3dFormatSupported(fl.format));
#pragma GCC diagnostic pop
    g_d3d.D3dContext->GetBackBuffer(0, &g_d3d.D3dBackBuffer);
    g_d3d.D3dContext->GetPrimary(&g_d3d.D3dPrimary);
    // Has to follow GetBackBuffer, since it reads the format of that surface.
    SetG2dSurfaceScreen_D3D();
    IDirect3DDevice7 *dev = g_d3d.D3dDevice;
    SimLog(LOG_CONFIG, "D3dSetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE)\n");
    dev->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
    SimLog(LOG_CONFIG, "D3dSetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_USEW)\n");
    dev->SetRenderState(D3DRENDERSTATE_ZENABLE, WBufferActive == 1 ? D3DZB_USEW : D3DZB_TRUE);
    DWORD zmode = 0;
    // Read back so the log shows what the device really holds: 1 for D3DZB_TRUE, 2 for D3DZB_USEW.
    dev->GetRenderState(D3DRENDERSTATE_ZENABLE, &zmode);
    SimLog(LOG_ALL, "Z buffer mode: %i\n", (int)zmode);
    SimLog(LOG_CONFIG, "D3dSetRenderState(D3DRENDERSTATE_LIGHTING, FALSE)\n");
    dev->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    SimLog(LOG_CONFIG, "D3dSetRenderState(D3DRENDERSTATE_CLIPPING, FALSE)\n");
    // With clipping off Direct3D does not cut primitives at the view edges, so geometry has to
    // arrive already clipped.
    dev->SetRenderState(D3DRENDERSTATE_CLIPPING, FALSE);
    SimLog(LOG_CONFIG, "D3dSetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE)\n");
    // Polygons of either winding are drawn, so callers need not keep a vertex order.
    dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3dZFuncSet(1);  // less
    D3dZWriteSet(1);
    D3dTexAddressSet(0);
    RenderStateCache.filter = 1;
    D3dTexFilterSet(1, 1);
    SimLog(LOG_CONFIG, "SetMode_D3D() - complete \n");
    return 0;
}

// Fills only the frame swap and the two texture lock slots and leaves the rest null. SwitchToD3D
// calls it after VectProcdures_D3D.
void FrameSlotsSet_D3D(void)
{
    DriverVect set = {};
    set.version = DRIVER_VECT_VERSION;
    set.BufferSwap = BufferSwap_D3D;
    set.TextureLock = D3dTextureLock;
    set.TextureUnlock = D3dTextureUnlock;
    DriverVectInstall(&set);
}

void SnapOffsetClear_D3D(void) { ProjSnapOffset = 0.0f; }

void SwitchToD3D(int displayMode)
{
    SimLog(LOG_CONFIG, "SwitchToD3D\n");
    // Passes 0 for full screen, so a context created here is windowed for modes 0 and 1 even if
    // fullScreenWanted is set.
    SetMode_D3D(displayMode, 0, 0, g_plCore.window, 0);
    SimLog(LOG_CONFIG, "VectProcdures_D3D\n");
    VectProcdures_D3D();
    FrameSlotsSet_D3D();
    SnapOffsetClear_D3D();
}

void DriverClose_D3D(void)
{
    SimLog(LOG_STARTSTOP, "DriverClose\n");
    // D3DX objects must be gone before D3DXUninitialize, so this order cannot be swapped.
    D3dContextRelease();
    SimLog(LOG_STARTSTOP, "D3DXUninitialize()\n");
    D3DXUninitialize();
}

// Builds a DirectDraw palette from 256 entries of four bytes: red, green, blue, flags. Entry 2,
// for example, comes from bytes 8 to 11. The caller owns the result and gives it back through
// D3dPaletteObjectRelease. The output is cleared first, so it is null after any failure.
int D3dPaletteObjectCreate(const uint8_t *entries1024, void **device)
{
    if (!device) return DDERR_INVALIDPARAMS;
    *device = nullptr;
    if (!g_d3d.D3dDirectDraw) return 0;  // no driver open: the record has no device object
    PALETTEENTRY e[256];
    for (int i = 0; i < 256; ++i)
        e[i] = {entries1024[4 * i], entries1024[4 * i + 1], entries1024[4 * i + 2], entries1024[4 * i + 3]};
    IDirectDrawPalette *pal = nullptr;
    // DDPCAPS_ALLOW256 makes all 256 entries definable; without it DirectDraw keeps entries 0 and
    // 255 for black and white.
    HRESULT hr = g_d3d.D3dDirectDraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, e, &pal, nullptr);
    if (hr != DD_OK) return hr;
    *device = pal;
    return 0;
}

// Replaces all 256 entries at once. A null object counts as success, which fits records created
// while no driver was open.
int D3dPaletteObjectSet(void *device, const uint8_t *entries1024)
{
    if (!device || !entries1024) return 0;
    PALETTEENTRY e[256];
    for (int i = 0; i < 256; ++i)
        e[i] = {entries1024[4 * i], entries1024[4 * i + 1], entries1024[4 * i + 2], entries1024[4 * i + 3]};
    return static_cast<IDirectDrawPalette *>(device)->SetEntries(0, 0, 256, e);
}

// Accepts null for the same records. The caller's pointer is not cleared, so it must not be used
// afterwards.
void D3dPaletteObjectRelease(void *device)
{
    if (device) static_cast<IDirectDrawPalette *>(device)->Release();
}

// Takes a plain int, the type in which the palette functions above return their HRESULT.
void D3dErrorShow(int error) { D3dErrorBox((HRESULT)error); }
