// Direct3D 7 stand-in over the software rasteriser: D3DX initialisation, the two devices it
// offers, contexts with their DirectDraw object, device, back buffer and primary surface,
// texture surfaces and palettes, and the device's states and primitives turned into raster
// state and raster draws. Owns every object it hands out and the one raster context.
#include "shim/d3d7/d3d7.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shim/d3d7/d3d7_lock.h"
#include "shim/d3d7/d3d7_testctl.h"
#include "shim/raster/presenter.h"
#include "shim/raster/raster.h"
#include "shim/win32/win32_window.h"

// Lets a Direct3D 7 caller run on a software rasteriser. D3DXInitialize has to succeed before
// D3DXCreateContextEx, which sizes the single shared raster context and builds a context owning a
// DirectDraw object, a device and two screen surfaces. The device only records states;
// DrawPrimitive translates them together with the vertices and draws into the back buffer, and
// UpdateFrame copies that to the front buffer and presents it. Objects are reference counted, and
// s_d3d holds the raster, the counters and the test controls that can make calls fail.
enum : int { kMaxWidth = 1600, kMaxHeight = 1200, kDeviceCount = 2 };

struct StandInState {
    D3d7StandInControls controls;
    bool initialized;
    // Number of Counted objects now in existence, raised and lowered by their constructor and
    // destructor. A fresh context accounts for five: itself, its DirectDraw object, its device and
    // its two screen surfaces.
    int liveObjects;
    // Successful DrawPrimitive calls with at least one vertex, not primitives: a list of 100
    // triangles adds 1.
    int64_t draws;
    int64_t frames;
    RasterContext *raster;  // made once; its buffers keep their addresses for the run
};
// The controls part has to match kDefaultControls, or the state at program start would differ from
// the state after D3d7StandInSetControls(nullptr).
static StandInState s_d3d = {{false, false, false, false, false, false, false, false, false,
                              false, false, 16, 0xF800, false},
                             false, 0, 0, 0, nullptr};

static const D3d7StandInControls kDefaultControls = {false, false, false, false, false, false, false,
                                                     false, false, false, false, 16, 0xF800, false};

// Copies the caller's record, and null restores the defaults. Most controls are read at the moment
// of the call they affect, so a change works on existing objects; screenBits and screenRedMask are
// read only when a context is created.
void D3d7StandInSetControls(const D3d7StandInControls *controls)
{
    s_d3d.controls = controls ? *controls : kDefaultControls;
}
// Points into the live state, so a later D3d7StandInSetControls shows through a pointer obtained
// earlier.
const D3d7StandInControls *D3d7StandInGetControls(void) { return &s_d3d.controls; }
int D3d7StandInLiveObjects(void)
{
    D3D7_GUARD;
    return s_d3d.liveObjects;
}
int64_t D3d7StandInDrawCount(void) { return s_d3d.draws; }
int64_t D3d7StandInFrameCount(void) { return s_d3d.frames; }
bool D3d7StandInInitialized(void) { return s_d3d.initialized; }

// Read from the environment on each call rather than cached. Only the first character counts, so
// "1" and "10" both hide the devices, while "0" or an unset variable leaves them visible.
static bool NoDeviceWanted(void)
{
    const char *v = getenv("ZR4_NO_D3D");
    return v && v[0] == '1';
}

static const char *const kDeviceNames[kDeviceCount] = {
    "Primary Display Hardware (software rasteriser)",
    "Primary Display Emulation (software rasteriser)",
};

// The texture formats offered, exactly as the driver describes them.
static const DDPIXELFORMAT kTextureFormats[] = {
    {32, DDPF_ALPHA, 0, 8, 0, 0, 0, 0},
    {32, DDPF_LUMINANCE, 0, 8, 0, 0, 0, 0},
    {32, DDPF_PALETTEINDEXED8 | DDPF_RGB, 0, 8, 0, 0, 0, 0},
    {32, DDPF_RGB, 0, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {32, DDPF_RGB, 0, 16, 0xF800, 0x07E0, 0x001F, 0},
    {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {32, DDPF_RGB, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},
    {32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
};
// Runs parallel to kTextureFormats: entry i is the raster format of the pixel format at i.
// TextureFormatOfD3dx and kPaletteFormatIndex use the same numbering, so an inserted or moved
// entry has to be changed in all of them.
static const RasterTexFormat kTextureRasterFormats[] = {
    RASTER_TEX_A8, RASTER_TEX_L8, RASTER_TEX_P8, RASTER_TEX_RGB555, RASTER_TEX_RGB565,
    RASTER_TEX_ARGB1555, RASTER_TEX_ARGB4444, RASTER_TEX_XRGB8888, RASTER_TEX_ARGB8888,
};
enum : int { kTextureFormatCount = (int)(sizeof(kTextureFormats) / sizeof(kTextureFormats[0])) };

// Compares the whole record, size field and masks included, so a caller has to hand back a format
// as EnumTextureFormats gave it. One differing mask gives -1.
static int TextureFormatIndex(const DDPIXELFORMAT &f)
{
    for (int i = 0; i < kTextureFormatCount; ++i)
        if (memcmp(&f, &kTextureFormats[i], sizeof(f)) == 0) return i;
    return -1;
}

// D3DX surface format -> index of kTextureFormats, -1 when not offered.
// The palettised entry, which a test control can withdraw.
enum : int { kPaletteFormatIndex = 2 };

// The 24-bit R8G8B8 has no entry of its own and is stored as 32-bit without alpha. Formats without
// a case give -1, which D3DXCreateTexture turns into its 32-bit fallback.
static int TextureFormatOfD3dx(int sf)
{
    switch (sf) {
    case D3DX_SF_A8: return 0;
    case D3DX_SF_L8: return 1;
    case D3DX_SF_PALETTE8: return 2;
    case D3DX_SF_R5G5B5: return 3;
    case D3DX_SF_R5G6B5: return 4;
    case D3DX_SF_A1R5G5B5: return 5;
    case D3DX_SF_A4R4G4B4: return 6;
    case D3DX_SF_R8G8B8: case D3DX_SF_X8R8G8B8: return 7;
    case D3DX_SF_A8R8G8B8: return 8;
    default: return -1;
    }
}

// ---------------------------------------------------------------------------------------
// Counted objects

template <class Base>
class Counted : public Base {
public:
    // A new object starts with m_refs at 1, and that reference belongs to whoever created it.
    Counted()
    {
        D3D7_GUARD;
        ++s_d3d.liveObjects;
    }
    DWORD AddRef(void) override
    {
        D3D7_GUARD;
        return ++m_refs;
    }
    DWORD Release(void) override
    {
        // Deleting runs the destructor, which takes the guard again while it is held here, so
        // D3D7_GUARD has to allow nested entry on one thread.
        D3D7_GUARD;
        if (m_refs == 0) return 0;
        // The remaining count is kept in a local because the object, m_refs included, no longer
        // exists after the delete.
        DWORD left = --m_refs;
        if (left == 0) delete this;
        return left;
    }
protected:
    ~Counted() override
    {
        D3D7_GUARD;
        --s_d3d.liveObjects;
    }
private:
    DWORD m_refs = 1;
};

// Keeps the entries twice: as given, for GetEntries, and as packed colours in the raster palette
// that textures sample through. SetEntries is the place that keeps the two in step.
class StandInPalette final : public Counted<IDirectDrawPalette> {
public:
    RasterPalette *pal = RasterPaletteCreate();
    PALETTEENTRY entries[256] = {};
    ~StandInPalette() override { RasterPaletteDestroy(pal); }
    HRESULT SetEntries(DWORD, DWORD start, DWORD count, const PALETTEENTRY *e) override
    {
        D3D7_GUARD;
        // Written as a subtraction so that start + count cannot wrap. With start 250 and count 10,
        // 10 exceeds 256 - 250 = 6 and the call is refused before anything is copied.
        if (!e || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
        memcpy(entries + start, e, count * sizeof(PALETTEENTRY));
        // The raster palette is replaced as a whole, so all 256 colours are packed again even for
        // a change of one entry. Alpha is forced to 0xFF and peFlags does not reach the
        // rasteriser.
        uint32_t argb[256];
        for (int i = 0; i < 256; ++i)
            argb[i] = 0xFF000000u | (uint32_t)entries[i].peRed << 16 | (uint32_t)entries[i].peGreen << 8 |
                      entries[i].peBlue;
        RasterPaletteSet(pal, argb);
        return DD_OK;
    }
    HRESULT GetEntries(DWORD, DWORD start, DWORD count, PALETTEENTRY *e) override
    {
        D3D7_GUARD;
        if (!e || start > 256 || count > 256 - start) return DDERR_INVALIDPARAMS;
        memcpy(e, entries + start, count * sizeof(PALETTEENTRY));
        return DD_OK;
    }
};

enum SurfaceKind { SURFACE_BACK, SURFACE_PRIMARY, SURFACE_TEXTURE };

// Two sorts in one class. A texture surface owns its RasterTexture and may hold a palette
// reference; a back or primary surface has neither and lends out the colour buffers of the shared
// raster context.
class StandInSurface final : public Counted<IDirectDrawSurface7> {
public:
    SurfaceKind kind;
    int width = 0, height = 0;  // screen surfaces: the context's size
    DDPIXELFORMAT format = {};
    RasterTexture *texture = nullptr;
    StandInPalette *palette = nullptr;
    bool locked = false;

    explicit StandInSurface(SurfaceKind k) : kind(k) {}
    ~StandInSurface() override
    {
        D3D7_GUARD;
        if (palette) palette->Release();
        RasterTextureDestroy(texture);
    }
    // Locks the whole surface only: a rectangle is refused, and the lock flags and event handle
    // are ignored. The caller must have set dwSize, and a second Lock before Unlock gets
    // DDERR_SURFACEBUSY.
    HRESULT Lock(RECT *rect, DDSURFACEDESC2 *desc, DWORD, HANDLE) override
    {
        D3D7_GUARD;
        if (rect || !desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
        if (s_d3d.controls.failLock) return DDERR_SURFACELOST;
        if (locked) return DDERR_SURFACEBUSY;
        int pitch = 0;
        void *bits = nullptr;
        if (kind == SURFACE_TEXTURE) {
            bits = RasterTextureLock(texture, &pitch);
        } else {
            bits = RasterColourBuffer(s_d3d.raster, kind == SURFACE_BACK ? RASTER_BUFFER_BACK : RASTER_BUFFER_FRONT,
                                      &pitch);
        }
        // Tested before locked is set, so a failed lock leaves the surface unlocked and free for
        // another try.
        if (!bits) return DDERR_SURFACELOST;
        locked = true;
        desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_LPSURFACE;
        desc->dwWidth = (DWORD)width;
        desc->dwHeight = (DWORD)height;
        desc->lPitch = pitch;
        desc->lpSurface = bits;
        desc->ddpfPixelFormat = format;
        return DD_OK;
    }
    HRESULT Unlock(RECT *) override
    {
        D3D7_GUARD;
        if (!locked) return DDERR_NOTLOCKED;
        locked = false;
        // Only textures need to be handed back to the rasteriser; a screen surface's pointer leads
        // straight into a colour buffer.
        if (kind == SURFACE_TEXTURE) RasterTextureUnlock(texture);
        return DD_OK;
    }
    HRESULT GetPixelFormat(DDPIXELFORMAT *f) override
    {
        D3D7_GUARD;
        if (!f || f->dwSize != sizeof(DDPIXELFORMAT)) return DDERR_INVALIDPARAMS;
        *f = format;
        return DD_OK;
    }
    HRESULT GetSurfaceDesc(DDSURFACEDESC2 *desc) override
    {
        D3D7_GUARD;
        if (!desc || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
        desc->dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
        desc->dwWidth = (DWORD)width;
        desc->dwHeight = (DWORD)height;
        desc->ddpfPixelFormat = format;
        return DD_OK;
    }
    HRESULT SetPalette(IDirectDrawPalette *p) override
    {
        D3D7_GUARD;
        if (kind != SURFACE_TEXTURE) return DDERR_INVALIDPARAMS;
        StandInPalette *np = static_cast<StandInPalette *>(p);
        // The new palette gains its reference before the old one loses its own. Setting the
        // palette that is already attached would otherwise destroy it if the surface held the last
        // reference.
        if (np) np->AddRef();
        if (palette) palette->Release();
        palette = np;
        // The raster texture gets only the inner pointer; the reference held in the palette member
        // keeps that pointer valid while the two are linked. Null detaches.
        RasterTextureSetPalette(texture, np ? np->pal : nullptr);
        return DD_OK;
    }
};

// On success the caller owns the one reference of the new surface, and the surface owns the raster
// texture. formatIndex must be a valid index of the format tables, since it is not checked here;
// on failure *out is not written.
static HRESULT TextureSurfaceMake(int formatIndex, int width, int height, IDirectDrawSurface7 **out)
{
    RasterTexture *tex = RasterTextureCreate(kTextureRasterFormats[formatIndex], width, height);
    if (!tex) return DDERR_INVALIDPARAMS;
    StandInSurface *s = new StandInSurface(SURFACE_TEXTURE);
    s->texture = tex;
    s->width = width;
    s->height = height;
    s->format = kTextureFormats[formatIndex];
    *out = s;
    return DD_OK;
}

class StandInDirectDraw final : public Counted<IDirectDraw7> {
public:
    // Makes textures only, since back and primary surfaces come from the context. The palettised
    // format is refused under noPalettedTextures just as EnumTextureFormats leaves it out, so the
    // two answers agree.
    HRESULT CreateSurface(DDSURFACEDESC2 *desc, IDirectDrawSurface7 **surface, void *) override
    {
        D3D7_GUARD;
        if (!desc || !surface || desc->dwSize != sizeof(DDSURFACEDESC2)) return DDERR_INVALIDPARAMS;
        *surface = nullptr;
        if (!(desc->ddsCaps.dwCaps & DDSCAPS_TEXTURE)) return DDERR_INVALIDPARAMS;
        int index = TextureFormatIndex(desc->ddpfPixelFormat);
        if (index == kPaletteFormatIndex && s_d3d.controls.noPalettedTextures) index = -1;
        if (index < 0) return DDERR_INVALIDPIXELFORMAT;
        return TextureSurfaceMake(index, (int)desc->dwWidth, (int)desc->dwHeight, surface);
    }
    // Entries are optional: without them GetEntries returns zeros until SetEntries is called. The
    // caller receives the only reference.
    HRESULT CreatePalette(DWORD, const PALETTEENTRY *entries, IDirectDrawPalette **palette, void *) override
    {
        D3D7_GUARD;
        if (!palette) return DDERR_INVALIDPARAMS;
        StandInPalette *p = new StandInPalette();
        if (entries) p->SetEntries(0, 0, 256, entries);
        *palette = p;
        return DD_OK;
    }
};

// Needs no D3DXInitialize. The result is cleared before the remaining checks, so a refused call
// leaves null, and the object is converted to IDirectDraw7 before it becomes a void pointer so
// that the caller's cast back yields the right address.
HRESULT DirectDrawCreateEx(GUID *device, void **directDraw, const GUID &iid, void *outer)
{
    if (!directDraw)
        return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (device)
        return DDERR_INVALIDDIRECTDRAWGUID;
    if (memcmp(&iid, &IID_IDirectDraw7, sizeof iid) != 0)
        return E_NOINTERFACE;
    D3D7_GUARD;
    *directDraw = static_cast<IDirectDraw7 *>(new StandInDirectDraw());
    return DD_OK;
}

// ---------------------------------------------------------------------------------------
// The device: states kept as given, turned into raster state at each draw.

class StandInDevice final : public Counted<IDirect3DDevice7> {
public:
    DWORD rs[D3DRENDERSTATE_COUNT] = {};
    DWORD tss[D3DTSS_COUNT] = {};
    // The bound texture, held with a reference of its own, so it outlives the caller's Release
    // until it is unbound or the device goes.
    StandInSurface *texture = nullptr;
    D3DMATRIX projection = {};
    bool inScene = false;
    int width = 0, height = 0;  // of the context that made it

    // Starting values of the states; those not listed stay 0, which leaves alpha blending and fog
    // off. Several, such as LIGHTING, CLIPPING and SRCBLEND, are kept only to be read back, as
    // ApplyState does not look at them.
    StandInDevice()
    {
        rs[D3DRENDERSTATE_ZENABLE] = D3DZB_TRUE;
        rs[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
        rs[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
        rs[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
        rs[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
        rs[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
        rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
        rs[D3DRENDERSTATE_CLIPPING] = TRUE;
        rs[D3DRENDERSTATE_LIGHTING] = TRUE;
        tss[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        tss[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        tss[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        tss[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        tss[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        tss[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        tss[D3DTSS_ADDRESS] = D3DTADDRESS_WRAP;
        tss[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        tss[D3DTSS_MINFILTER] = D3DTFN_POINT;
    }
    ~StandInDevice() override
    {
        D3D7_GUARD;
        if (texture) texture->Release();
    }
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK cb, void *context) override
    {
        D3D7_GUARD;
        if (!cb) return DDERR_INVALIDPARAMS;
        for (int i = 0; i < kTextureFormatCount; ++i) {
            if (i == kPaletteFormatIndex && s_d3d.controls.noPalettedTextures) continue;
            // The callback gets a copy, so writing to it cannot damage the table. Cancelling ends
            // the list early but still counts as success.
            DDPIXELFORMAT f = kTextureFormats[i];
            if (cb(&f, context) == DDENUMRET_CANCEL) break;
        }
        return D3D_OK;
    }
    // Stores the value without judging it; its meaning is settled in ApplyState at the next draw.
    // A refused state keeps its former value.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        D3D7_GUARD;
        if (state >= D3DRENDERSTATE_COUNT) return D3DERR_INVALIDRENDERSTATE;
        if (s_d3d.controls.failDepthStates && (state == D3DRENDERSTATE_ZFUNC || state == D3DRENDERSTATE_ZWRITEENABLE))
            return D3DERR_INVALIDRENDERSTATE;
        if (s_d3d.controls.failFogColour && state == D3DRENDERSTATE_FOGCOLOR) return D3DERR_INVALIDRENDERSTATE;
        rs[state] = value;
        return D3D_OK;
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) override
    {
        D3D7_GUARD;
        if (state >= D3DRENDERSTATE_COUNT || !value) return D3DERR_INVALIDRENDERSTATE;
        *value = rs[state];
        return D3D_OK;
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override
    {
        D3D7_GUARD;
        // There is a single texture stage, matching the one blend stage D3DXGetDeviceCaps reports;
        // any other stage number is an error.
        if (stage != 0 || state >= D3DTSS_COUNT) return DDERR_INVALIDPARAMS;
        tss[state] = value;
        return D3D_OK;
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD *value) override
    {
        D3D7_GUARD;
        if (stage != 0 || state >= D3DTSS_COUNT || !value) return DDERR_INVALIDPARAMS;
        *value = tss[state];
        return D3D_OK;
    }
    HRESULT SetTexture(DWORD stage, IDirectDrawSurface7 *t) override
    {
        D3D7_GUARD;
        if (stage != 0 || s_d3d.controls.failSetTexture) return DDERR_INVALIDPARAMS;
        StandInSurface *nt = static_cast<StandInSurface *>(t);
        if (nt && nt->kind != SURFACE_TEXTURE) return DDERR_INVALIDPARAMS;
        // Referencing the new texture first keeps it alive when it is the one already bound. Null
        // unbinds, after which draws use the vertex colour alone.
        if (nt) nt->AddRef();
        if (texture) texture->Release();
        texture = nt;
        return D3D_OK;
    }
    HRESULT GetTexture(DWORD stage, IDirectDrawSurface7 **t) override
    {
        D3D7_GUARD;
        if (stage != 0 || !t) return DDERR_INVALIDPARAMS;
        // The caller gets a reference it has to release. With nothing bound the call succeeds and
        // returns null.
        if (texture) texture->AddRef();
        *t = texture;
        return D3D_OK;
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *m) override
    {
        D3D7_GUARD;
        if (state != D3DTRANSFORMSTATE_PROJECTION || !m) return DDERR_INVALIDPARAMS;
        // Kept for GetTransform only: DrawPrimitive accepts vertices already in screen space, so
        // the matrix does not affect a draw.
        projection = *m;
        return D3D_OK;
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *m) override
    {
        D3D7_GUARD;
        if (state != D3DTRANSFORMSTATE_PROJECTION || !m) return DDERR_INVALIDPARAMS;
        *m = projection;
        return D3D_OK;
    }
    HRESULT BeginScene(void) override
    {
        D3D7_GUARD;
        if (s_d3d.controls.failBeginScene) return D3DERR_SCENE_BEGIN_FAILED;
        // inScene only enforces that BeginScene and EndScene alternate; the draws do not consult
        // it.
        if (inScene) return D3DERR_SCENE_IN_SCENE;
        inScene = true;
        return D3D_OK;
    }
    HRESULT EndScene(void) override
    {
        D3D7_GUARD;
        if (s_d3d.controls.failEndScene) return D3DERR_SCENE_END_FAILED;
        if (!inScene) return D3DERR_SCENE_NOT_IN_SCENE;
        inScene = false;
        return D3D_OK;
    }
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, const void *vertices, DWORD count, DWORD) override;

private:
    void ApplyState(RasterContext *r);
};

// Reduces a Direct3D operation to the four results the rasteriser offers here. An argument other
// than D3DTA_TEXTURE counts as the vertex colour. Modulate gives a product only when exactly one
// argument is the texture, as in the defaults (texture, current); with two equal sources it gives
// that source alone.
static RasterCombine CombineOf(DWORD op, DWORD arg1, DWORD arg2)
{
    switch (op) {
    case D3DTOP_SELECTARG1: return arg1 == D3DTA_TEXTURE ? RASTER_COMBINE_TEXTURE : RASTER_COMBINE_DIFFUSE;
    case D3DTOP_SELECTARG2: return arg2 == D3DTA_TEXTURE ? RASTER_COMBINE_TEXTURE : RASTER_COMBINE_DIFFUSE;
    case D3DTOP_MODULATE:
        return (arg1 == D3DTA_TEXTURE) != (arg2 == D3DTA_TEXTURE) ? RASTER_COMBINE_MODULATE
               : arg1 == D3DTA_TEXTURE                          ? RASTER_COMBINE_TEXTURE
                                                                 : RASTER_COMBINE_DIFFUSE;
    default: return RASTER_COMBINE_DIFFUSE;
    }
}

// Sets the raster state in full before each draw, because the raster context is shared: clipping,
// the depth buffer choice or a texture left by a Clear, another device or an earlier draw would
// otherwise carry over.
void StandInDevice::ApplyState(RasterContext *r)
{
    RasterSetClip(r, 0, 0, RasterWidth(r), RasterHeight(r));
    RasterSetDepthBuffer(r, RASTER_DEPTHBUF_FLOAT);
    DWORD z = rs[D3DRENDERSTATE_ZENABLE];
    RasterSetDepthTest(r, z != D3DZB_FALSE);
    RasterSetDepthSource(r, z == D3DZB_USEW ? RASTER_DEPTH_W : RASTER_DEPTH_Z);
    // W depth: the far end of the buffer (1.0) at w = 65,536.
    RasterSetWScale(r, 1.0f / 65536.0f);
    DWORD func = rs[D3DRENDERSTATE_ZFUNC];
    // Direct3D numbers its comparisons from 1 (never) to 8 (always) and RasterCompare from 0 in
    // the same order, so D3DCMP_LESSEQUAL, 4, becomes 3. A value outside 1 to 8 lets every pixel
    // pass.
    RasterSetDepthFunc(r, func >= 1 && func <= 8 ? (RasterCompare)(func - 1) : RASTER_CMP_ALWAYS);
    RasterSetDepthWrite(r, rs[D3DRENDERSTATE_ZWRITEENABLE] != 0);
    RasterSetDepthBias(r, 0.0f);
    RasterSetColourWrite(r, true);
    DWORD cull = rs[D3DRENDERSTATE_CULLMODE];
    RasterSetCull(r, cull == D3DCULL_CW ? RASTER_CULL_CW : cull == D3DCULL_CCW ? RASTER_CULL_CCW : RASTER_CULL_NONE);
    RasterSetShade(r, rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT ? RASTER_SHADE_FLAT : RASTER_SHADE_GOURAUD);
    // The rasteriser blends one way: source alpha over inverse source alpha.
    RasterSetBlend(r, rs[D3DRENDERSTATE_ALPHABLENDENABLE] ? RASTER_BLEND_SRCALPHA : RASTER_BLEND_OFF);
    // Texturing needs both an enabled colour operation and a bound texture; without either one,
    // colour and alpha come from the vertices, whatever the combine states say.
    bool stageOn = tss[D3DTSS_COLOROP] != D3DTOP_DISABLE && texture;
    RasterSetTexture(r, stageOn ? texture->texture : nullptr);
    if (stageOn) {
        RasterSetColourCombine(r, CombineOf(tss[D3DTSS_COLOROP], tss[D3DTSS_COLORARG1], tss[D3DTSS_COLORARG2]));
        RasterSetAlphaCombine(r, CombineOf(tss[D3DTSS_ALPHAOP], tss[D3DTSS_ALPHAARG1], tss[D3DTSS_ALPHAARG2]));
    } else {
        RasterSetColourCombine(r, RASTER_COMBINE_DIFFUSE);
        RasterSetAlphaCombine(r, RASTER_COMBINE_DIFFUSE);
    }
    // The magnification filter decides for all sizes; the minification state is stored but not
    // used here.
    RasterSetFilter(r, tss[D3DTSS_MAGFILTER] == D3DTFG_LINEAR ? RASTER_FILTER_BILINEAR : RASTER_FILTER_POINT);
    RasterSetAddress(r, tss[D3DTSS_ADDRESS] == D3DTADDRESS_CLAMP ? RASTER_ADDRESS_CLAMP : RASTER_ADDRESS_WRAP);
    RasterSetFog(r, rs[D3DRENDERSTATE_FOGENABLE] != 0);
    // Drops the top byte, leaving 0xRRGGBB.
    RasterSetFogColour(r, rs[D3DRENDERSTATE_FOGCOLOR] & 0xFFFFFF);
    // Chroma key and texture coordinate mode are not driven by any device state, so they are
    // pinned to fixed values.
    RasterSetChromaKey(r, false, 0);
    RasterSetTexCoords(r, RASTER_TC_PLAIN, 1.0f);
}

// Device vertices to raster vertices: the device puts pixel centres on whole coordinates.
static void VertexConvert(const D3DTLVERTEX &d, RastVertex *v)
{
    v->x = d.sx + 0.5f;
    v->y = d.sy + 0.5f;
    v->z = d.sz;
    // rhw is the reciprocal of w, used for perspective and W depth. Zero or a negative value,
    // common with flat 2D vertices, is replaced by 1.
    v->oow = d.rhw > 0.0f ? d.rhw : 1.0f;
    v->u = d.tu;
    v->v = d.tv;
    // Colour channels stay on the 0 to 255 scale as floats; they are not normalised.
    v->a = (float)(d.color >> 24);
    v->r = (float)((d.color >> 16) & 0xFF);
    v->g = (float)((d.color >> 8) & 0xFF);
    v->b = (float)(d.color & 0xFF);
    // Direct3D keeps the fog factor in the specular alpha, where 255 means no fog, while the
    // raster vertex wants the amount of fog. So 255 gives 0, 51 gives 0.8 and 0 gives full fog.
    v->fog = 1.0f - (float)(d.specular >> 24) / 255.0f;
}

// Takes only pre-transformed vertices with colour, specular and one texture coordinate pair. The
// state is applied and all vertices are converted into a temporary array before drawing, so the
// caller's memory is only read.
HRESULT StandInDevice::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, const void *vertices, DWORD count, DWORD)
{
    D3D7_GUARD;
    if (fvf != D3DFVF_TLVERTEX || !vertices) return DDERR_INVALIDPARAMS;
    if (count == 0) return D3D_OK;
    // Bounds the temporary array; an empty draw has already returned as a success without being
    // counted.
    if (count > 65536) return DDERR_INVALIDPARAMS;
    RasterContext *r = s_d3d.raster;
    if (!r) return DDERR_SURFACELOST;
    ApplyState(r);
    const D3DTLVERTEX *d = static_cast<const D3DTLVERTEX *>(vertices);
    std::vector<RastVertex> v(count);
    for (DWORD i = 0; i < count; ++i) VertexConvert(d[i], &v[i]);
    switch (type) {
    case D3DPT_POINTLIST:
        for (DWORD i = 0; i < count; ++i) RasterDrawPoint(r, &v[i]);
        break;
    case D3DPT_LINELIST:
        // An incomplete tail is dropped: five vertices make two lines. The triangle list works the
        // same way, so eight vertices make two triangles.
        for (DWORD i = 0; i + 1 < count; i += 2) RasterDrawLine(r, &v[i], &v[i + 1]);
        break;
    case D3DPT_LINESTRIP: RasterDrawLineStrip(r, v.data(), (int)count); break;
    case D3DPT_TRIANGLELIST:
        for (DWORD i = 0; i + 2 < count; i += 3) RasterDrawTriangle(r, &v[i], &v[i + 1], &v[i + 2]);
        break;
    case D3DPT_TRIANGLESTRIP:
        for (DWORD i = 0; i + 2 < count; ++i) RasterDrawTriangle(r, &v[i], &v[i + 1], &v[i + 2]);
        break;
    case D3DPT_TRIANGLEFAN: RasterDrawFan(r, v.data(), (int)count); break;
    default: return D3DERR_INVALIDPRIMITIVETYPE;
    }
    // Reached only for a known primitive type, since the default case returns first.
    ++s_d3d.draws;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------
// The context

class StandInContext final : public Counted<ID3DXContext> {
public:
    // The four parts are made together with the context, which keeps the initial reference of
    // each. The getters add a reference for the caller, so each pointer obtained from them needs
    // its own Release.
    StandInDirectDraw *dd = new StandInDirectDraw();
    StandInDevice *device = new StandInDevice();
    StandInSurface *back = new StandInSurface(SURFACE_BACK);
    StandInSurface *primary = new StandInSurface(SURFACE_PRIMARY);
    HWND window = nullptr;
    int width = 0, height = 0;
    DWORD clearColour = 0;
    float clearDepth = 1.0f;

    ~StandInContext() override
    {
        D3D7_GUARD;
        // Only the context's own references are given up here; a part the caller still holds lives
        // on until its last Release.
        primary->Release();
        back->Release();
        device->Release();
        dd->Release();
    }
    IDirectDraw7 *GetDD(void) override
    {
        D3D7_GUARD;
        dd->AddRef();
        return dd;
    }
    IDirect3DDevice7 *GetD3DDevice(void) override
    {
        D3D7_GUARD;
        device->AddRef();
        return device;
    }
    HRESULT GetBackBuffer(DWORD which, IDirectDrawSurface7 **s) override
    {
        D3D7_GUARD;
        if (which != 0 || !s) return DDERR_INVALIDPARAMS;
        back->AddRef();
        *s = back;
        return DD_OK;
    }
    HRESULT GetPrimary(IDirectDrawSurface7 **s) override
    {
        D3D7_GUARD;
        if (!s) return DDERR_INVALIDPARAMS;
        primary->AddRef();
        *s = primary;
        return DD_OK;
    }
    HRESULT SetClearColor(DWORD argb) override
    {
        D3D7_GUARD;
        clearColour = argb;
        return DD_OK;
    }
    HRESULT SetClearDepth(float depth) override
    {
        D3D7_GUARD;
        clearDepth = depth;
        return DD_OK;
    }
    HRESULT Clear(DWORD flags) override
    {
        D3D7_GUARD;
        if (s_d3d.controls.failClear) return DDERR_SURFACELOST;
        RasterContext *r = s_d3d.raster;
        // The clip is widened to the whole context first, because clearing through whatever clip
        // was left would miss part of the buffer.
        RasterSetClip(r, 0, 0, width, height);
        RasterSetDrawBuffer(r, RASTER_BUFFER_BACK);
        RasterSetDepthBuffer(r, RASTER_DEPTHBUF_FLOAT);
        // Only the colour and depth flags are translated. With neither set nothing is cleared, and
        // the call still succeeds.
        unsigned rf = ((flags & D3DCLEAR_TARGET) ? (unsigned)RASTER_CLEAR_COLOUR : 0u) |
                      ((flags & D3DCLEAR_ZBUFFER) ? (unsigned)RASTER_CLEAR_DEPTH : 0u);
        // Packs 0xAARRGGBB into 5-6-5 by dropping the low bits: 0x00FF8040 gives 0xF800 for red,
        // 0x0400 for green and 0x0008 for blue, together 0xFC08. Alpha is lost.
        uint16_t c = (uint16_t)(((clearColour >> 8) & 0xF800) | ((clearColour >> 5) & 0x07E0) |
                                ((clearColour >> 3) & 0x001F));
        if (rf) RasterClear(r, rf, c, clearDepth);
        return DD_OK;
    }
    HRESULT UpdateFrame(DWORD) override
    {
        D3D7_GUARD;
        if (s_d3d.controls.failUpdateFrame) return DDERR_SURFACELOST;
        RasterContext *r = s_d3d.raster;
        // The finished image is copied, not swapped, and the window is then fed from the front
        // buffer, so the primary surface shows the same pixels as the window.
        RasterCopyBackToFront(r);
        int pitch = 0;
        const uint16_t *front = RasterColourBuffer(r, RASTER_BUFFER_FRONT, &pitch);
        PresenterShowFrame(window, front, width, height, pitch);
        ++s_d3d.frames;
        return DD_OK;
    }
};

// ---------------------------------------------------------------------------------------
// D3DX

HRESULT D3DXInitialize(void)
{
    D3D7_GUARD;
    if (s_d3d.controls.failInitialize) return D3DXERR_INITFAILED;
    // Both refusals come before the flag is set, so a failed first initialisation leaves the other
    // D3DX calls answering "not initialized".
    if (NoDeviceWanted()) return D3DXERR_NODIRECT3DDEVICEAVAILABLE;
    s_d3d.initialized = true;
    return DD_OK;
}

HRESULT D3DXUninitialize(void)
{
    D3D7_GUARD;
    // Only lowers the flag: contexts, surfaces and the raster context already made stay valid, and
    // new contexts are refused until the next D3DXInitialize.
    s_d3d.initialized = false;
    return DD_OK;
}

// Gives 0 before initialisation, which also makes the index checks in the calls below fail for
// every index.
DWORD D3DXGetDeviceCount(void)
{
    D3D7_GUARD;
    return s_d3d.initialized && !NoDeviceWanted() ? kDeviceCount : 0;
}

HRESULT D3DXGetDeviceDescription(DWORD index, D3DX_DEVICEDESC *desc)
{
    D3D7_GUARD;
    if (!s_d3d.initialized) return D3DXERR_NOTINITIALIZED;
    if (index >= D3DXGetDeviceCount() || !desc) return D3DXERR_INVALIDDEVICE;
    // Cleared first, so fields not set below read as zero.
    memset(desc, 0, sizeof(*desc));
    desc->deviceIndex = index;
    desc->hwLevel = index == 0 ? 2 : 0;
    snprintf(desc->driverDesc, sizeof(desc->driverDesc), "%s", kDeviceNames[index]);
    desc->onPrimary = TRUE;
    return DD_OK;
}

HRESULT D3DXGetDeviceCaps(DWORD index, const D3DX_VIDMODEDESC *, D3DDEVICEDESC7 *caps, DWORD *texMem,
                          DWORD *vidMem)
{
    D3D7_GUARD;
    if (!s_d3d.initialized) return D3DXERR_NOTINITIALIZED;
    if (index >= D3DXGetDeviceCount() || !caps) return D3DXERR_INVALIDDEVICE;
    memset(caps, 0, sizeof(*caps));
    caps->dpcTriCaps.dwSize = caps->dpcLineCaps.dwSize = sizeof(D3DPRIMCAPS);
    // Withdraws the W-buffer capability under noWBuffer. Only the report changes; ApplyState goes
    // on honouring D3DZB_USEW.
    caps->dpcTriCaps.dwRasterCaps = s_d3d.controls.noWBuffer ? 0u : (DWORD)D3DPRASTERCAPS_WBUFFER;
    caps->dwDeviceRenderBitDepth = 0x400;   // 16 bits
    caps->dwDeviceZBufferBitDepth = 0x400;
    caps->dwMinTextureWidth = caps->dwMinTextureHeight = 1;
    caps->dwMaxTextureWidth = caps->dwMaxTextureHeight = 2048;
    caps->dwMaxTextureRepeat = 8192;
    caps->dwMaxTextureAspectRatio = 2048;
    caps->dwMaxAnisotropy = 1;
    caps->dvGuardBandLeft = caps->dvGuardBandTop = -8192.0f;
    caps->dvGuardBandRight = caps->dvGuardBandBottom = 8192.0f;
    caps->dvExtentsAdjust = 0.0f;
    caps->dwFVFCaps = 1;
    caps->dwTextureOpCaps = 0x1F;
    caps->wMaxTextureBlendStages = 1;
    caps->wMaxSimultaneousTextures = 1;
    caps->dvMaxVertexW = 1.0e10f;
    // Adding the index gives the two devices distinct identifiers.
    caps->deviceGUID.Data1 = 0x5A523400u + index;
    // Each memory figure is a fixed 67,108,864 bytes, and either pointer may be null.
    if (texMem) *texMem = 64u << 20;
    if (vidMem) *vidMem = 64u << 20;
    return DD_OK;
}

// Honours the device index, the full-screen flag, the window and the size; the unnamed parameters
// are ignored. The checks run from cheap to costly, and *context stays null on every failure after
// the pointer check.
HRESULT D3DXCreateContextEx(DWORD deviceIndex, DWORD flags, HWND window, HWND, DWORD, DWORD, DWORD, DWORD,
                            DWORD, DWORD width, DWORD height, DWORD, ID3DXContext **context)
{
    D3D7_GUARD;
    if (!context) return DDERR_INVALIDPARAMS;
    *context = nullptr;
    if (!s_d3d.initialized) return D3DXERR_NOTINITIALIZED;
    if (deviceIndex != D3DX_DEFAULT && deviceIndex >= D3DXGetDeviceCount()) return D3DXERR_INVALIDDEVICE;
    if (s_d3d.controls.failCreateContext) return D3DXERR_CONTEXTCREATIONFAILED;
    int w = (int)width, h = (int)height;
    // In a window one missing side is enough for both to come from the client area: a given width
    // of 640 with a default height is not kept.
    if (!(flags & D3DX_CONTEXT_FULLSCREEN) && (width == D3DX_DEFAULT || height == D3DX_DEFAULT)) {
        RECT rc = {0, 0, 800, 600};
        // Without a window, when the query fails or when the client area is empty, as with a
        // minimised window, the size falls back to 800 by 600.
        if (!window || !GetClientRect(window, &rc) || rc.right <= 0 || rc.bottom <= 0) rc = {0, 0, 800, 600};
        w = rc.right;
        h = rc.bottom;
    }
    if (w <= 0 || h <= 0 || w > kMaxWidth || h > kMaxHeight) return D3DXERR_CAPSNOTSUPPORTED;
    // Created once at the largest size and only resized afterwards. All contexts draw into this
    // one raster context, so creating a second one also changes the size the first draws into.
    if (!s_d3d.raster) s_d3d.raster = RasterCreate(kMaxWidth, kMaxHeight);
    if (!s_d3d.raster || !RasterResize(s_d3d.raster, w, h)) return D3DXERR_CONTEXTCREATIONFAILED;
    StandInContext *c = new StandInContext();
    c->window = window;
    c->width = w;
    c->height = h;
    c->device->width = w;
    c->device->height = h;
    // The pixel format the screen surfaces report, taken from the test controls; it does not alter
    // how the rasteriser stores pixels.
    DDPIXELFORMAT screen = {sizeof(DDPIXELFORMAT), DDPF_RGB, 0, s_d3d.controls.screenBits, 0, 0, 0, 0};
    switch (s_d3d.controls.screenBits) {
    case 16:
        screen.dwRBitMask = s_d3d.controls.screenRedMask;
        // A red mask of 0x7C00 means 5-5-5, with green at 0x03E0; any other red mask is taken as
        // 5-6-5, with green at 0x07E0.
        screen.dwGBitMask = screen.dwRBitMask == 0x7C00 ? 0x03E0 : 0x07E0;
        screen.dwBBitMask = 0x001F;
        break;
    case 24: case 32:
        screen.dwRBitMask = 0xFF0000;
        screen.dwGBitMask = 0xFF00;
        screen.dwBBitMask = 0xFF;
        break;
    // Any other depth is reported as a palettised screen with empty masks.
    default: screen.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8; break;
    }
    for (StandInSurface *s : {c->back, c->primary}) {
        s->width = w;
        s->height = h;
        s->format = screen;
    }
    // The raster context is reused, so it is cleared to black and to the far depth 1.0 to keep an
    // earlier context's picture from showing.
    RasterSetDrawBuffer(s_d3d.raster, RASTER_BUFFER_BACK);
    RasterSetClip(s_d3d.raster, 0, 0, w, h);
    RasterSetDepthBuffer(s_d3d.raster, RASTER_DEPTHBUF_FLOAT);
    RasterClear(s_d3d.raster, RASTER_CLEAR_COLOUR | RASTER_CLEAR_DEPTH, 0, 1.0f);
    *context = c;
    return DD_OK;
}

HRESULT D3DXGetErrorString(HRESULT code, DWORD length, char *buffer)
{
    D3D7_GUARD;
    if (!buffer || length == 0) return DDERR_INVALIDPARAMS;
    // Stands for codes without a case below; the call succeeds for them too.
    const char *text = "Unrecognized error value.";
    switch (code) {
    case DD_OK: text = "No error occurred."; break;
    case D3DXERR_NOTINITIALIZED: text = "D3DX has not been initialized."; break;
    case D3DXERR_NODIRECT3DDEVICEAVAILABLE: text = "No Direct3D device is available."; break;
    case D3DXERR_INVALIDDEVICE: text = "The device index is not valid."; break;
    case D3DXERR_CAPSNOTSUPPORTED: text = "The display mode is not supported by the device."; break;
    case D3DXERR_CONTEXTCREATIONFAILED: text = "The context could not be created."; break;
    case D3DXERR_INITFAILED: text = "D3DX could not be initialized."; break;
    case DDERR_INVALIDPARAMS: text = "Invalid parameters."; break;
    case DDERR_SURFACEBUSY: text = "The surface is already locked."; break;
    case DDERR_NOTLOCKED: text = "The surface is not locked."; break;
    case DDERR_SURFACELOST: text = "The surface memory was lost."; break;
    case DDERR_INVALIDPIXELFORMAT: text = "The pixel format is not offered."; break;
    case D3DERR_SCENE_IN_SCENE: text = "A scene has already begun."; break;
    case D3DERR_SCENE_NOT_IN_SCENE: text = "No scene has begun."; break;
    case D3DERR_SCENE_BEGIN_FAILED: text = "The scene could not begin."; break;
    case D3DERR_SCENE_END_FAILED: text = "The scene could not end."; break;
    case D3DERR_INVALIDRENDERSTATE: text = "The render state or its value is not valid."; break;
    case D3DERR_INVALIDPRIMITIVETYPE: text = "The primitive type is not valid."; break;
    default: break;
    }
    // snprintf cuts a long text to the buffer and terminates it, and no error tells the caller
    // that the text was shortened.
    snprintf(buffer, length, "%s", text);
    return DD_OK;
}

// Size and format are in and out: the caller asks and has to read back what it got. A request for
// 640 by 480 becomes 1024 by 512, a side over 2048 becomes 2048 and a side of 0 becomes 1. The
// device only has to be non-null.
HRESULT D3DXCreateTexture(IDirect3DDevice7 *device, DWORD *, DWORD *width, DWORD *height, D3DX_SURFACEFORMAT *format,
                          const PALETTEENTRY *palette, IDirectDrawSurface7 **texture, DWORD *mipLevels)
{
    D3D7_GUARD;
    if (!device || !width || !height || !format || !texture) return DDERR_INVALIDPARAMS;
    *texture = nullptr;
    int index = TextureFormatOfD3dx(*format);
    // With palettes withdrawn the request takes the same fallback as an unknown format, and
    // *format tells the caller to supply 32-bit pixels.
    if (index == kPaletteFormatIndex && s_d3d.controls.noPalettedTextures) index = -1;
    if (index < 0) {
        index = 8;  // the nearest the device takes: 32-bit with alpha
        *format = D3DX_SF_A8R8G8B8;
    }
    // Sides become powers of two up to 2048.
    DWORD w = 1, h = 1;
    while (w < *width && w < 2048) w <<= 1;
    while (h < *height && h < 2048) h <<= 1;
    *width = w;
    *height = h;
    HRESULT hr = TextureSurfaceMake(index, (int)w, (int)h, texture);
    if (hr != DD_OK) return hr;
    // A palette passed for any other format is ignored.
    if (palette && index == 2) {
        StandInPalette *p = new StandInPalette();
        p->SetEntries(0, 0, 256, palette);
        (*texture)->SetPalette(p);
        // SetPalette took a reference for the surface, so the creator's is dropped and the palette
        // now lives as long as the surface uses it.
        p->Release();
    }
    // There is one level only, whatever the caller asked for.
    if (mipLevels) *mipLevels = 1;
    return DD_OK;
}

// One source pixel as 0xAARRGGBB.
static uint32_t PixelRead(int sf, const uint8_t *p, const PALETTEENTRY *pal)
{
    // Widens 5 bits to 8 by repeating the top bits below, so the ends stay exact: 31 gives 248 | 7
    // = 255, and 16 gives 128 | 4 = 132. Shifting alone would leave white at 248.
    auto x5 = [](uint32_t v) { return (v << 3) | (v >> 2); };
    // The same widening for 4 bits: 15 * 17 = 255 and 8 * 17 = 136.
    auto x4 = [](uint32_t v) { return v * 17; };
    uint32_t v16 = (uint32_t)p[0] | (uint32_t)p[1] << 8;
    switch (sf) {
    // An alpha-only source becomes white with that alpha.
    case D3DX_SF_A8: return (uint32_t)p[0] << 24 | 0xFFFFFF;
    case D3DX_SF_L8: return 0xFF000000u | (uint32_t)p[0] * 0x010101u;
    case D3DX_SF_PALETTE8:
        // Without a palette the index itself is used as a grey level.
        return pal ? 0xFF000000u | (uint32_t)pal[p[0]].peRed << 16 | (uint32_t)pal[p[0]].peGreen << 8 | pal[p[0]].peBlue
                   : 0xFF000000u | (uint32_t)p[0] * 0x010101u;
    case D3DX_SF_R5G5B5:
        return 0xFF000000u | x5((v16 >> 10) & 31) << 16 | x5((v16 >> 5) & 31) << 8 | x5(v16 & 31);
    case D3DX_SF_R5G6B5:
        return 0xFF000000u | x5(v16 >> 11) << 16 | (((v16 >> 5) & 63) << 2 | ((v16 >> 5) & 63) >> 4) << 8 |
               x5(v16 & 31);
    case D3DX_SF_A1R5G5B5:
        return ((v16 & 0x8000) ? 0xFF000000u : 0) | x5((v16 >> 10) & 31) << 16 | x5((v16 >> 5) & 31) << 8 |
               x5(v16 & 31);
    case D3DX_SF_A4R4G4B4: case D3DX_SF_X4R4G4B4:
        return (sf == D3DX_SF_X4R4G4B4 ? 0xFF000000u : x4(v16 >> 12) << 24) | x4((v16 >> 8) & 15) << 16 |
               x4((v16 >> 4) & 15) << 8 | x4(v16 & 15);
    // Bytes lie in memory as blue, green, red.
    case D3DX_SF_R8G8B8: return 0xFF000000u | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    case D3DX_SF_X8R8G8B8: return 0xFF000000u | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    default: return (uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }
}

// Bytes per source pixel; 0 marks a format that cannot be read, which D3DXLoadTextureFromMemory
// refuses. PixelRead's default case is therefore reached only by A8R8G8B8.
static int SourceBytes(int sf)
{
    switch (sf) {
    case D3DX_SF_A8: case D3DX_SF_L8: case D3DX_SF_PALETTE8: return 1;
    case D3DX_SF_R5G5B5: case D3DX_SF_R5G6B5: case D3DX_SF_A1R5G5B5: case D3DX_SF_A4R4G4B4: case D3DX_SF_X4R4G4B4: return 2;
    case D3DX_SF_R8G8B8: return 3;
    case D3DX_SF_A8R8G8B8: case D3DX_SF_X8R8G8B8: return 4;
    default: return 0;
    }
}

static void PixelWrite(RasterTexFormat f, uint8_t *p, uint32_t argb)
{
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    uint32_t v = 0;
    switch (f) {
    case RASTER_TEX_A8: p[0] = (uint8_t)a; return;
    // The weights add up to 256, so white stays 255, while pure green gives 255 * 150 >> 8 = 149.
    case RASTER_TEX_L8: p[0] = (uint8_t)((r * 77 + g * 150 + b * 29) >> 8); return;
    case RASTER_TEX_P8: p[0] = (uint8_t)r; return;
    case RASTER_TEX_RGB555: v = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
    case RASTER_TEX_RGB565: v = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3; break;
    // One bit of alpha: 128 and above is opaque, 127 and below is transparent.
    case RASTER_TEX_ARGB1555: v = (a >= 128 ? 0x8000u : 0) | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3; break;
    case RASTER_TEX_ARGB4444: v = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4; break;
    default:
        // The format without alpha still gets 0xFF in its fourth byte instead of the source's
        // alpha.
        if (f == RASTER_TEX_XRGB8888) a = 0xFF;
        p[0] = (uint8_t)b; p[1] = (uint8_t)g; p[2] = (uint8_t)r; p[3] = (uint8_t)a;
        return;
    }
    // 16-bit pixels are stored low byte first, the order in which PixelRead takes them apart.
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// Converts each pixel through 0xAARRGGBB into the texture's own format. Despite its name, srcRect
// selects where the pixels land: reading starts at the first source pixel, and the rectangle's
// corner shifts only the destination.
HRESULT D3DXLoadTextureFromMemory(IDirect3DDevice7 *, IDirectDrawSurface7 *texture, DWORD, const void *pixels,
                                  const PALETTEENTRY *palette, D3DX_SURFACEFORMAT srcFormat, DWORD srcPitch,
                                  const RECT *srcRect, DWORD)
{
    D3D7_GUARD;
    StandInSurface *s = static_cast<StandInSurface *>(texture);
    int bytes = SourceBytes(srcFormat);
    if (!s || s->kind != SURFACE_TEXTURE || !pixels || bytes == 0) return DDERR_INVALIDPARAMS;
    // The source is as large as the destination rectangle, or the whole surface without one;
    // a surface rounded up past its image must be loaded through a rectangle, or the copy
    // would read past the end of the caller's pixels.
    int x0 = 0, y0 = 0, w = s->width, h = s->height;
    if (srcRect) {
        // Right and bottom are exclusive, so they may equal the surface size. An empty or reversed
        // rectangle is refused before the texture is locked.
        if (srcRect->left < 0 || srcRect->top < 0 || srcRect->right > s->width ||
            srcRect->bottom > s->height || srcRect->left >= srcRect->right || srcRect->top >= srcRect->bottom)
            return DDERR_INVALIDPARAMS;
        x0 = srcRect->left;
        y0 = srcRect->top;
        w = srcRect->right - srcRect->left;
        h = srcRect->bottom - srcRect->top;
    }
    // The default pitch means tightly packed rows: 100 pixels of 3 bytes give 300. An explicit
    // pitch may be larger, for padded rows, but not smaller than one row.
    if (srcPitch == D3DX_DEFAULT) srcPitch = (DWORD)(w * bytes);
    if (srcPitch < (DWORD)(w * bytes)) return DDERR_INVALIDPARAMS;
    int pitch = 0;
    uint8_t *dst = static_cast<uint8_t *>(RasterTextureLock(s->texture, &pitch));
    if (!dst) return DDERR_SURFACELOST;
    RasterTexFormat f = RasterTextureFormat(s->texture);
    int db = RasterTexFormatBytes(f);
    const uint8_t *src = static_cast<const uint8_t *>(pixels);
    // Index to index is copied byte for byte. Going through PixelRead would turn indices into
    // colours, and the original index would be lost.
    bool same = (f == RASTER_TEX_P8 && srcFormat == D3DX_SF_PALETTE8);
    for (int y = 0; y < h; ++y) {
        const uint8_t *sr = src + (size_t)y * srcPitch;
        // The destination row uses the locked pitch, not width times pixel size, as the two need
        // not be equal.
        uint8_t *dr = dst + (size_t)(y + y0) * pitch + (size_t)x0 * db;
        for (int x = 0; x < w; ++x) {
            if (same)
                dr[x] = sr[x];
            else
                PixelWrite(f, dr + (size_t)x * db, PixelRead(srcFormat, sr + (size_t)x * bytes, palette));
        }
    }
    RasterTextureUnlock(s->texture);
    // The palette is attached only when the texture has none, so a later load with different
    // colours leaves the existing palette in force; changing it takes SetPalette or SetEntries.
    if (palette && f == RASTER_TEX_P8 && !s->palette) {
        StandInPalette *p = new StandInPalette();
        p->SetEntries(0, 0, 256, palette);
        s->SetPalette(p);
        p->Release();
    }
    return DD_OK;
}
