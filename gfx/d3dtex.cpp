// Direct3D texture operations over the texture slot tables. Every operation holds the
// slot-table lock: the loader thread registers geo tiles while the main thread registers,
// frees and locks its own.
#include "gfx/d3dtex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "gfx/cockpitdraw.h"
#include "gfx/d3ddrv.h"
#include "gfx/g2dimage.h"
#include "gfx/palette.h"
#include "gfx/texslot.h"
#include "shim/win32/win32_window.h"

// Puts bitmaps into device textures, one per (lib, tex) slot. RegisterTexture_D3D is the main
// path: it compares the bitmap with what the slot holds, frees and re-creates the texture on a
// mismatch, then loads the pixels. Creation and loading each have two routes, a plain DirectDraw
// surface filled by raw copy for palettised images, and D3DX, which may substitute another format
// and convert. The device format recorded at creation picks the route at load time. A slot's
// state, its surface entry and its palette ownership change together under the recursive slot
// lock, and a free slot has a null surface.
DDPIXELFORMAT d3dPxlFmt[TEX_PXLFMT_COUNT];

// Textures are created with a single level, which is why the D3DX load writes level 0 only.
enum : DWORD { kD3dxTextureNoMipmap = 0x100, kD3dxFilterPoint = 1 };

using TexLock = std::lock_guard<std::recursive_mutex>;

// Entries are placed by format number, so the order of the rows does not matter but each format
// must stay below TEX_PXLFMT_COUNT. In this file only the IMG_PAL_8 entry is read back, by
// D3dTextureCreateSurf.
void D3dPixelFormatsBuild(void)
{
    struct Row {
        int format;
        DWORD flags, bits, r, g, b, a;
    };
    // The masks select each channel's bits within a pixel: for 565, 0xF800 is the top five bits,
    // 0x07E0 the middle six and 0x001F the low five. IMG_RGB_888 is described as 32 bits a pixel
    // with the top byte unused, not as packed three-byte pixels.
    static const Row rows[] = {
        {IMG_ALPHA_8, DDPF_ALPHA, 8, 0, 0, 0, 0},
        {IMG_INTENS_8, DDPF_LUMINANCE, 8, 0, 0, 0, 0},
        {IMG_PAL_4, DDPF_PALETTEINDEXED4 | DDPF_RGB, 4, 0, 0, 0, 0},
        {IMG_PAL_8, DDPF_PALETTEINDEXED8 | DDPF_RGB, 8, 0, 0, 0, 0},
        {IMG_RGB_555, DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0},
        {IMG_RGB_565, DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0},
        {IMG_ARGB_1555, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
        {IMG_ARGB_4444, DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
        {IMG_RGB_888, DDPF_RGB, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
        {IMG_ARGB_8888, DDPF_RGB | DDPF_ALPHAPIXELS, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    };
    // Clearing first leaves formats without a row at zero.
    for (DDPIXELFORMAT &f : d3dPxlFmt) f = DDPIXELFORMAT{};
    // The leading 32 is the structure's own size in bytes, which DirectDraw requires, and the 0
    // after the flags is the unused FourCC code.
    for (const Row &r : rows) d3dPxlFmt[r.format] = {32, r.flags, 0, r.bits, r.r, r.g, r.b, r.a};
}

// For log lines only: on a 64-bit build the upper half of the pointer is dropped, so the result
// must not be turned back into a pointer.
static uint32_t Hex(const void *p) { return (uint32_t)(uintptr_t)p; }

// The palette record's colours as the device takes them.
static void PalRecEntries(const PalRec *rec, PALETTEENTRY *out)
{
    // The source is 256 packed RGB triplets, 768 bytes: colour 2 comes from bytes 6, 7 and 8.
    for (int i = 0; i < 256; ++i)
        out[i] = {rec->rgb[i * 3], rec->rgb[i * 3 + 1], rec->rgb[i * 3 + 2], 0};
}

// The direct route asks for exactly the table's format, with no substitution, so success returns
// the format passed in. The caller must hold the slot lock and have validated lib and tex.
static int D3dTextureCreateSurf(int lib, int tex, int format, int width, int height)
{
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.dwHeight = (DWORD)height;
    desc.dwWidth = (DWORD)width;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    // A managed texture lets Direct3D move it in and out of video memory by itself.
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    desc.dwTextureStage = 0;
    desc.ddpfPixelFormat = d3dPxlFmt[format];
    SimLog(LOG_TEXCREATE, " D3dTextureCreateSurf(lib= %i, tex= %i)\n", lib, tex);
    IDirectDrawSurface7 **entry = TexSurfaceEntry(lib, tex);
    // With no DirectDraw object the call is replaced by an error code, so both cases share the
    // failure path below.
    HRESULT hr = g_d3d.D3dDirectDraw ? g_d3d.D3dDirectDraw->CreateSurface(&desc, entry, nullptr)
                                     : DDERR_INVALIDPARAMS;
    // The null entry is what later loads and locks test to see that no texture exists.
    if (hr != DD_OK) {
        *entry = nullptr;
        SimLog(LOG_ERROR, "D3dCreateTexture(lib= %i, tex= %i): ERROR CreateSurface() failed!\n", lib, tex);
        char text[64];
        snprintf(text, sizeof text, "  CreateSurface() id=%i", tex);
        MessageBoxA(nullptr, text, "DX7 Error", MB_ICONINFORMATION);
        return 1;
    }
    return format;
}

// The D3DX route: the board may not offer the requested format, so the return value is the IMG_
// number of what was granted, and the caller must store that rather than the request.
static int D3dTextureCreateX(int lib, int tex, int format, int width, int height)
{
    TexSlot *slot = TexSlotGet(lib, tex);
    DWORD flags = kD3dxTextureNoMipmap;
    // D3DX takes these by address and may change them. The slot keeps the bitmap's own size, so
    // the surface can be larger than slot->width by slot->height.
    DWORD w = (DWORD)width, h = (DWORD)height, mips = 0;
    int32_t requested = D3dxFormatOfImg(format);
    D3DX_SURFACEFORMAT granted = (D3DX_SURFACEFORMAT)requested;
    PALETTEENTRY entries[256];
    const PALETTEENTRY *pal = nullptr;
    // The slot's palette must be set before creation. Without one, pal stays null and the texture
    // is created without colours.
    if (format == IMG_PAL_8) {
        if (slot->palette) {
            PalRecEntries(slot->palette, entries);
            pal = entries;
        }
        SimLog(LOG_TEXCREATE, "  Calling D3DXCreateTexture with \"pDDPal\" = 0x%08X\n",
               Hex(slot->palette ? slot->palette->device : nullptr));
    }
    SimLog(LOG_TEXCREATE, " D3dTextureCreateX(lib= %i, tex= %i): D3DXCreateTexture()\n", lib, tex);
    IDirectDrawSurface7 **entry = TexSurfaceEntry(lib, tex);
    // A failure leaves the entry null; the load reports it.
    if (D3DXCreateTexture(g_d3d.D3dDevice, &flags, &w, &h, &granted, pal, entry, &mips) != DD_OK)
        *entry = nullptr;
    // Not an error: the load converts the pixels into the granted format.
    if ((int32_t)granted != requested) {
        SimLog(LOG_TEXCREATE, "  D3dTextureCreateX(lib= %i, tex= %i):\n", lib, tex);
        SimLog(LOG_TEXCREATE, "   WARNING: board/driver does not support D3D pixel format %i.\n", requested);
        SimLog(LOG_TEXCREATE, "   Conversion taking place to D3D format %i\n", (int)granted);
    }
    return ImgFormatOfD3dx(granted);
}

// Expects a free slot whose palette is already set, since the D3DX route reads it. It fills in the
// description, picks the creation route and returns the device format that TextureLoad_D3D later
// needs.
int TextureCreate_D3D(int lib, int tex, const char *name, const uint8_t *data, int width, int height,
                      int format)
{
    TexLock hold(TexSlotMutex());
    TexSlot *slot = TexSlotGet(lib, tex);
    if (!slot) {
        SimLog(LOG_ERROR, "TextureCreate_D3D(lib= %i, tex= %i): ERROR invalid texId!\n", lib, tex);
        return 1;
    }
    if (slot->state != 0) {
        SimLog(LOG_ERROR, "TextureCreate_D3D(lib= %i, tex= %i): ERROR texture already in use!\n", lib, tex);
        return 1;
    }
    SimLog(LOG_TEXCREATE, "TextureCreate_D3D(lib= %i, tex= %i, wid= %3i, hite= %3i, ZR4fmt= %2i)\n", lib,
           tex, width, height, format);
    slot->width = width;
    slot->height = height;
    slot->data = data;
    slot->format = format;
    slot->word48 = -1;
    slot->widthLog2 = TexWidthLog2(width);
    snprintf(slot->name, sizeof slot->name, "%s", name ? name : "");
    slot->hasAlpha = TexFormatHasAlpha(format);
    int result;
    // The direct route needs the configuration switch, an 8-bit palettised image and a device that
    // supports the format; if one is missing, D3DX creates the texture.
    if (g_simConfig.usePalettizedTextures != 0 && format == IMG_PAL_8 && D3dFormatSupported(IMG_PAL_8) == 1)
        result = D3dTextureCreateSurf(lib, tex, IMG_PAL_8, width, height);
    else
        result = D3dTextureCreateX(lib, tex, format, width, height);
    // The slot counts as taken even when creation failed. Its surface is then null, so loads into
    // it fail until FreeTexture_D3D resets it.
    slot->state = 1;
    return result;
}

// Raw copy of palettised rows; a row never copies more than the surface row or the source
// row holds.
static int D3dTextureLoadSurf(int lib, int tex, const uint8_t *data, int stride, PalRec *palRec)
{
    TexSlot *slot = TexSlotGet(lib, tex);
    IDirectDrawSurface7 *surface = TexSurfaceGet(lib, tex);
    if (!surface) {
        SimLog(LOG_ERROR, "TextureLoad_D3D(lib= %i, tex= %i): ERROR texture not created!\n", lib, tex);
        return 1;
    }
    SimLog(LOG_TEXCREATE, " D3dTextureLoadSurf(lib= %i, tex= %i)\n", lib, tex);
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK || !desc.lpSurface) {
        SimLog(LOG_ERROR, "  D3dTextureLoadSurf(lib= %i, tex= %i): ERROR could not lock texture!\n", lib, tex);
        return 1;
    }
    int rows = std::min(slot->height, (int)desc.dwHeight);
    // One byte is one pixel here, so the surface width is also a byte count. A stride of 100 into
    // a surface 128 wide with a pitch of 128 copies 100 bytes a row.
    int rowBytes = std::min({stride, (int)desc.lPitch, (int)desc.dwWidth});
    uint8_t *dst = static_cast<uint8_t *>(desc.lpSurface);
    // Source and destination advance by different steps, stride and lPitch, because the driver may
    // pad its rows.
    for (int y = 0; y < rows && rowBytes > 0; ++y)
        memcpy(dst + (size_t)y * desc.lPitch, data + (size_t)y * stride, (size_t)rowBytes);
    surface->Unlock(nullptr);
    // The copied bytes are only indices; the colours come from the device palette attached here.
    if (palRec) surface->SetPalette(static_cast<IDirectDrawPalette *>(palRec->device));
    return 0;
}

// Through D3DX, which converts into the surface's format. The rows are stride bytes apart.
static int D3dTextureLoadX(int lib, int tex, int format, const uint8_t *data, int stride, PalRec *palRec)
{
    IDirectDrawSurface7 *surface = TexSurfaceGet(lib, tex);
    if (!surface) {
        SimLog(LOG_ERROR, "TextureLoad_D3D(lib= %i, tex= %i): ERROR texture not created!\n", lib, tex);
        return 1;
    }
    int32_t srcFormat = D3dxFormatOfImg(format);
    PALETTEENTRY entries[256];
    const PALETTEENTRY *pal = nullptr;
    // The colours go along so that D3DX can turn indices into the surface's format when that is
    // not palettised.
    if (palRec) {
        PalRecEntries(palRec, entries);
        pal = entries;
    }
    SimLog(LOG_TEXCREATE,
           " D3dTextureLoadX(lib= %i, tex= %i, texture= 0x%02x, d3dFmt= %i): D3DXLoadFromMemory(0x%08x)\n",
           lib, tex, Hex(surface), srcFormat, Hex(data));
    // Load exactly the image's rectangle: the surface may have been rounded up past it.
    TexSlot *slot = TexSlotGet(lib, tex);
    // A 100 by 60 image in a surface rounded up to 128 by 64 gives {0, 0, 100, 60}; right and
    // bottom are exclusive.
    RECT rect = {0, 0, slot ? slot->width : 0, slot ? slot->height : 0};
    HRESULT hr = D3DXLoadTextureFromMemory(g_d3d.D3dDevice, surface, 0, data, pal,
                                           (D3DX_SURFACEFORMAT)srcFormat, (DWORD)stride,
                                           slot ? &rect : nullptr, kD3dxFilterPoint);
    if (hr != DD_OK) {
        SimLog(LOG_ERROR, "  D3dTextureLoadX(lib= %i, tex= %i): ERROR D3DXLoadFromMemory() failed!\n", lib, tex);
        return 1;
    }
    return 0;
}

// Needs a slot already taken by TextureCreate_D3D; a free one returns 1 without a log line.
int TextureLoad_D3D(int lib, int tex, const uint8_t *data, int format, int deviceFormat, int stride,
                    PalRec *palRec)
{
    TexLock hold(TexSlotMutex());
    TexSlot *slot = TexSlotGet(lib, tex);
    if (!slot) {
        SimLog(LOG_ERROR, "TextureLoad_D3Df(lib= %i, tex= %i): ERROR invalid texId!\n", lib, tex);
        return 1;
    }
    if (slot->state == 0) return 1;
    SimLog(LOG_TEXCREATE,
           "TextureLoad_D3D(lib= %i, tex= %i, data= 0x%08x, ZR4fmt= %i, stride= %i, palette= 0x%08x)\n", lib,
           tex, Hex(data), format, stride, Hex(palRec));
    if (!data || stride <= 0) return 1;
    // The raw copy is right only if both sides hold 8-bit indices. A palettised bitmap whose
    // texture was granted as 565, say, must go through D3DX to be converted.
    if (format == IMG_PAL_8 && deviceFormat == IMG_PAL_8) return D3dTextureLoadSurf(lib, tex, data, stride, palRec);
    return D3dTextureLoadX(lib, tex, format, data, stride, palRec);
}

int FreeTexture_D3D(int lib, int tex)
{
    TexLock hold(TexSlotMutex());
    SimLog(LOG_TEXFREE, "\nFreeTexture_D3D(lib= %i, tex= %i)\n", lib, tex);
    TexSlot *slot = TexSlotGet(lib, tex);
    if (!slot) return 1;
    IDirectDrawSurface7 **entry = TexSurfaceEntry(lib, tex);
    if (slot->state != 0) {
        SimLog(LOG_TEXFREE, "Freeing (Release()) texture object... lib= %i, tex= %i, state= %i, palflg= %i\n",
               lib, tex, slot->state, slot->ownPalette);
        // The entry is null here when creation failed, yet the slot still has to be reset.
        if (*entry) (*entry)->Release();
        SimLog(LOG_TEXFREE, "Returned from Release(), palflg= %i\n", slot->ownPalette);
        *entry = nullptr;
        // The stride and device format keep their old values; RegisterTexture_D3D rewrites both
        // before using them again, since state 0 skips its comparison.
        slot->state = 0;
        slot->locked = 0;
        slot->width = 0;
        slot->height = 0;
        slot->format = 0;
        slot->widthLog2 = 0;
        slot->data = nullptr;
        // Only a palette record made for this slot is destroyed. Geo tiles point at the shared map
        // or terrain record, which other slots may still use.
        if (slot->ownPalette == 1) PalDestroy_D3D(slot->palette);
        slot->ownPalette = 0;
        slot->palette = nullptr;
        slot->name[0] = 0;
        return 0;
    }
    // A free slot that still has a surface breaks the pairing of state and entry; it is counted
    // and logged, and the entry is left as it is.
    if (*entry) {
        DebugErrorCount();
        SimLog(LOG_ERROR, "ERROR: slot in pDD7TextureLists should have been NULL! (libId= %i, texId= %i)\n", lib,
               tex);
    }
    return 1;
}

// A free slot is created and loaded, a matching one is only loaded again, and a differing one is
// freed first and then treated as free. The palette argument is used only when the texture is
// created, so new colours for a bitmap of the same shape need the slot freed or reloadPending set
// beforehand.
int RegisterTexture_D3D(int lib, int tex, int freeSource, G2dBitmap *bitmap, const uint8_t *palette)
{
    // The create, load and free calls below take this same mutex again, which works only because
    // it is recursive.
    TexLock hold(TexSlotMutex());
    TexSlot *slot = TexSlotGet(lib, tex);
    if (!slot || !bitmap) return 1;
    const uint8_t *data = bitmap->pixels;
    int format = bitmap->format;
    int stride = bitmap->pitch;
    if (!data) {
        SimLog(LOG_TEXCREATE, "  WARNING: Can't register NULL data! (lib= %i  tex= %i)\n", lib, tex);
        return 1;
    }
    if (slot->state != 0) {
        // A different size re-creates too: loading a smaller bitmap into the old surface would
        // read past its rows.
        if (format == slot->format && stride == slot->stride && slot->reloadPending == 0 &&
            bitmap->width == slot->width && bitmap->height == slot->height) {
            SimLog(LOG_TEXCREATE, "  Texture slot already created: lib= %i  tex= %i  fmt= %i  stride= %i\n", lib,
                   tex, format, stride);
        } else {
            SimLog(LOG_TEXCREATE,
                   "  Need to RE-create texture: lib= %i  tex= %i  Old fmt= %i  New fmt= %i  Old stride= %i  New "
                   "stride= %i\n",
                   lib, tex, slot->format, format, slot->stride, stride);
            FreeTexture_D3D(lib, tex);
        }
    }
    // Cleared only after the comparison above has read it.
    slot->reloadPending = 0;
    slot->data = data;
    int failed = 0;
    // Tested afresh, because FreeTexture_D3D may just have set it to 0.
    if (slot->state == 0) {
        slot->width = bitmap->width;
        slot->height = bitmap->height;
        slot->stride = stride;
        slot->format = format;
        slot->hasAlpha = 0;
        slot->reserved[0] = slot->reserved[1] = slot->reserved[2] = 0;
        slot->widthLog2 = TexWidthLog2(bitmap->width);
        slot->word48 = -1;
        slot->ownPalette = 0;
        slot->palette = nullptr;
        if (palette && format == IMG_PAL_8) {
            if (lib >= TEXLIB_GEO0) {
                // The map's colours apply only when the map view is open and its textures are on.
                // The record is borrowed, so ownPalette stays 0.
                slot->palette = (MapViewFlags.mapView && MapViewFlags.mapTextures) ? MapPalRec : TerrainPalRec;
            } else {
                slot->palette = PalCreate_D3D(palette);
                // A failed palette creation leaves nothing to own, so the later free does not try
                // to destroy a null record.
                slot->ownPalette = slot->palette ? 1 : 0;
            }
        }
        slot->dataSize = stride * bitmap->height;
        slot->name[0] = 0;
        slot->refreshScheduled = 0;
        slot->reloadPending = 0;
        slot->reserved100 = 0;
        // Comes after the palette choice, which creation reads. A result of 1 means failure, while
        // -1 only says that the granted format has no IMG_ number and the load still goes ahead.
        slot->deviceFormat = TextureCreate_D3D(lib, tex, slot->name, data, slot->width, slot->height, format);
        if (slot->deviceFormat == 1) failed = 1;
    }
    // Runs after a failed creation too, where the null surface makes it return 1.
    if (TextureLoad_D3D(lib, tex, slot->data, slot->format, slot->deviceFormat, slot->stride, slot->palette) != 0)
        failed = 1;
    TexRefreshLookup(lib, tex);
    // The source is freed whether or not the texture was made, so after a failure the caller
    // cannot retry with the same pixels.
    if (freeSource == 1 && bitmap->pixels) {
        SimLog(LOG_TEXFREE, "  RegisterTexture_D3D(lib= %i  tex= %i): XlMemFreeResetPtr(0x%08x)\n", lib, tex,
               Hex(bitmap->pixels));
        MemFreeAndNull(&bitmap->pixels);
        // The slot must not keep a pointer to the freed block.
        slot->data = nullptr;
    }
    return failed;
}

// Leaves the surface locked on success, and the caller must pair it with D3dTextureUnlock. Each
// output pointer may be null. Rows must be stepped by the returned pitch, and pixels written in
// the returned device format, which can differ from the bitmap's.
int D3dTextureLock(int lib, int tex, void **bits, int *width, int *height, int *pitch, int *deviceFormat)
{
    TexLock hold(TexSlotMutex());
    TexSlot *slot = TexSlotGet(lib, tex);
    if (!slot) return 1;
    // A second lock of the same slot is refused and counted as an error.
    if (slot->locked) {
        DebugErrorCount();
        return 1;
    }
    IDirectDrawSurface7 *surface = TexSurfaceGet(lib, tex);
    if (!surface) return 1;
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof(desc);
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) {
        SimLog(LOG_ERROR, "D3dTextureLock(lib= %i, tex= %i): ERROR could not lock texture!\n", lib, tex);
        return 1;
    }
    if (bits) *bits = desc.lpSurface;
    if (width) *width = slot->width;
    if (height) *height = slot->height;
    if (pitch) *pitch = (int)desc.lPitch;
    if (deviceFormat) *deviceFormat = slot->deviceFormat;
    slot->locked = 1;
    return 0;
}

int D3dTextureUnlock(int lib, int tex)
{
    TexLock hold(TexSlotMutex());
    TexSlot *slot = TexSlotGet(lib, tex);
    if (!slot) return 1;
    // An unpaired unlock is counted but still passed on to the surface.
    if (!slot->locked) DebugErrorCount();
    IDirectDrawSurface7 *surface = TexSurfaceGet(lib, tex);
    if (!surface) return 1;
    HRESULT hr = surface->Unlock(nullptr);
    // Cleared even if the device reports a failure, so the slot can be locked again.
    slot->locked = 0;
    return hr != DD_OK ? 1 : 0;
}
