// Direct3D 7 stand-in: the DirectDraw 7, Direct3D 7 and D3DX calls the Direct3D driver makes,
// drawn by the software rasteriser (shim/raster) and shown through its presenter. One
// rasteriser context serves the whole run, so the back buffer keeps one address and pitch.
// Owns the device list, the contexts, devices, surfaces and palettes it hands out.
#pragma once
#include <cstddef>
#include <cstdint>

#include "shim/win32/win32_types.h"

// Results. 0 is success; failures are negative.
enum : HRESULT {
    DD_OK = 0,
    D3D_OK = 0,
    DDENUMRET_CANCEL = 0,
    DDENUMRET_OK = 1,
    D3DXERR_NOTINITIALIZED = (HRESULT)0x88760801u,
    D3DXERR_NODIRECT3DDEVICEAVAILABLE = (HRESULT)0x88760802u,
    D3DXERR_INVALIDDEVICE = (HRESULT)0x88760803u,
    D3DXERR_CAPSNOTSUPPORTED = (HRESULT)0x88760804u,
    D3DXERR_CONTEXTCREATIONFAILED = (HRESULT)0x88760805u,
    D3DXERR_INITFAILED = (HRESULT)0x88760806u,
    DDERR_INVALIDPARAMS = (HRESULT)0x80070057u,
    DDERR_SURFACEBUSY = (HRESULT)0x887601AEu,
    DDERR_NOTLOCKED = (HRESULT)0x887601E8u,
    DDERR_SURFACELOST = (HRESULT)0x887601C2u,
    DDERR_INVALIDPIXELFORMAT = (HRESULT)0x88760091u,
    DDERR_INVALIDDIRECTDRAWGUID = (HRESULT)0x88760231u,
    E_NOINTERFACE = (HRESULT)0x80004002u,
    CLASS_E_NOAGGREGATION = (HRESULT)0x80040110u,
    D3DERR_SCENE_IN_SCENE = (HRESULT)0x88760B72u,
    D3DERR_SCENE_NOT_IN_SCENE = (HRESULT)0x88760B73u,
    D3DERR_SCENE_BEGIN_FAILED = (HRESULT)0x88760B74u,
    D3DERR_SCENE_END_FAILED = (HRESULT)0x88760B75u,
    D3DERR_INVALIDRENDERSTATE = (HRESULT)0x88760B76u,
    D3DERR_INVALIDPRIMITIVETYPE = (HRESULT)0x88760B77u,
};
#define D3DX_DEFAULT ((DWORD)-1)

// Pixel formats (32 bytes, as the driver's own table holds them).
enum : DWORD {
    DDPF_ALPHAPIXELS = 0x1, DDPF_ALPHA = 0x2, DDPF_PALETTEINDEXED4 = 0x8,
    DDPF_PALETTEINDEXED8 = 0x20, DDPF_RGB = 0x40, DDPF_PALETTEINDEXED1 = 0x800,
    DDPF_PALETTEINDEXED2 = 0x1000, DDPF_LUMINANCE = 0x20000,
};
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "DDPIXELFORMAT is 32 bytes");

struct DDSCAPS2 {
    DWORD dwCaps, dwCaps2, dwCaps3, dwCaps4;
};
enum : DWORD {
    DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
    DDSD_PIXELFORMAT = 0x1000, DDSD_TEXTURESTAGE = 0x100000, DDSD_LPSURFACE = 0x800,
    DDSCAPS_TEXTURE = 0x1000, DDSCAPS2_TEXTUREMANAGE = 0x10,
    DDLOCK_WAIT = 0x1, DDLOCK_NOSYSLOCK = 0x800,
};
// The surface description; dwSize must hold sizeof(DDSURFACEDESC2). A pointer field makes it
// larger than the 32-bit record, which nothing outside the process sees.
struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwMipMapCount;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    void *lpSurface;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};

struct RECT;
struct PALETTEENTRY {
    BYTE peRed, peGreen, peBlue, peFlags;
};
enum : DWORD { DDPCAPS_8BIT = 0x4, DDPCAPS_ALLOW256 = 0x40 };

// Render states, texture-stage states and their values (the published numbers).
enum D3DRENDERSTATETYPE : DWORD {
    D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4, D3DRENDERSTATE_ZENABLE = 7,
    D3DRENDERSTATE_SHADEMODE = 9, D3DRENDERSTATE_ZWRITEENABLE = 14,
    D3DRENDERSTATE_SRCBLEND = 19, D3DRENDERSTATE_DESTBLEND = 20, D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ZFUNC = 23, D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_FOGENABLE = 28, D3DRENDERSTATE_FOGCOLOR = 34,
    D3DRENDERSTATE_CLIPPING = 136, D3DRENDERSTATE_LIGHTING = 137,
    D3DRENDERSTATE_FOGVERTEXMODE = 140,
};
constexpr DWORD D3DRENDERSTATE_COUNT = 256, D3DTSS_COUNT = 32;
enum D3DTEXTURESTAGESTATETYPE : DWORD {
    D3DTSS_COLOROP = 1, D3DTSS_COLORARG1 = 2, D3DTSS_COLORARG2 = 3, D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5, D3DTSS_ALPHAARG2 = 6, D3DTSS_ADDRESS = 12, D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
};
enum : DWORD {
    D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_USEW = 2,
    D3DCMP_NEVER = 1, D3DCMP_LESS = 2, D3DCMP_EQUAL = 3, D3DCMP_LESSEQUAL = 4,
    D3DCMP_GREATER = 5, D3DCMP_NOTEQUAL = 6, D3DCMP_GREATEREQUAL = 7, D3DCMP_ALWAYS = 8,
    D3DCULL_NONE = 1, D3DCULL_CW = 2, D3DCULL_CCW = 3,
    D3DSHADE_FLAT = 1, D3DSHADE_GOURAUD = 2,
    D3DBLEND_ONE = 2, D3DBLEND_SRCALPHA = 5, D3DBLEND_INVSRCALPHA = 6,
    D3DFOG_NONE = 0, D3DFOG_LINEAR = 3,
    D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4,
    D3DTA_DIFFUSE = 0, D3DTA_CURRENT = 1, D3DTA_TEXTURE = 2,
    D3DTFG_POINT = 1, D3DTFG_LINEAR = 2, D3DTFN_POINT = 1, D3DTFN_LINEAR = 2,
    D3DTADDRESS_WRAP = 1, D3DTADDRESS_CLAMP = 3,
    D3DPRASTERCAPS_WBUFFER = 0x40000,
};
enum D3DPRIMITIVETYPE : DWORD {
    D3DPT_POINTLIST = 1, D3DPT_LINELIST = 2, D3DPT_LINESTRIP = 3, D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5, D3DPT_TRIANGLEFAN = 6,
};
enum : DWORD { D3DFVF_TLVERTEX = 0x1C4 };
enum D3DTRANSFORMSTATETYPE : DWORD { D3DTRANSFORMSTATE_PROJECTION = 3 };

// Pre-transformed, lit vertex: screen x, y, z (0 near .. 1 far), 1 / w, diffuse and specular
// colours (alpha in the high byte), texture u, v (0 .. 1 across the texture).
struct D3DTLVERTEX {
    float sx, sy, sz, rhw;
    DWORD color, specular;
    float tu, tv;
};
static_assert(sizeof(D3DTLVERTEX) == 32, "D3DTLVERTEX is 32 bytes");

struct D3DMATRIX {
    float m[4][4];
};

struct GUID {
    DWORD Data1;
    WORD Data2, Data3;
    BYTE Data4[8];
};
struct D3DPRIMCAPS {
    DWORD dwSize, dwMiscCaps, dwRasterCaps, dwZCmpCaps, dwSrcBlendCaps, dwDestBlendCaps,
        dwAlphaCmpCaps, dwShadeCaps, dwTextureCaps, dwTextureFilterCaps, dwTextureBlendCaps,
        dwTextureAddressCaps, dwStippleWidth, dwStippleHeight;
};
struct D3DDEVICEDESC7 {
    DWORD dwDevCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMinTextureWidth, dwMinTextureHeight;
    DWORD dwMaxTextureWidth, dwMaxTextureHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    float dvGuardBandLeft, dvGuardBandTop, dvGuardBandRight, dvGuardBandBottom;
    float dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
    DWORD dwMaxActiveLights;
    float dvMaxVertexW;
    GUID deviceGUID;
    WORD wMaxUserClipPlanes;
    WORD wMaxVertexBlendMatrices;
    DWORD dwVertexProcessingCaps;
};

enum : DWORD { D3DX_DRIVERDESC_LENGTH = 256 };
struct D3DX_DEVICEDESC {
    DWORD deviceIndex;
    DWORD hwLevel;
    char driverDesc[D3DX_DRIVERDESC_LENGTH];
    BOOL onPrimary;
};
struct D3DX_VIDMODEDESC;

// D3DX surface formats the texture calls take.
enum D3DX_SURFACEFORMAT : int32_t {
    D3DX_SF_UNKNOWN = 0, D3DX_SF_R8G8B8 = 1, D3DX_SF_A8R8G8B8 = 2, D3DX_SF_X8R8G8B8 = 3,
    D3DX_SF_R5G6B5 = 4, D3DX_SF_R5G5B5 = 5, D3DX_SF_PALETTE4 = 6, D3DX_SF_PALETTE8 = 7,
    D3DX_SF_A1R5G5B5 = 8, D3DX_SF_X4R4G4B4 = 9, D3DX_SF_A4R4G4B4 = 10, D3DX_SF_L8 = 11,
    D3DX_SF_A8 = 22,
};
enum : DWORD { D3DX_CONTEXT_FULLSCREEN = 1 };
enum : DWORD { D3DCLEAR_TARGET = 1, D3DCLEAR_ZBUFFER = 2 };

// Counted objects: Release drops one reference and frees the object at zero; the Get
// operations of the context hand out a new reference each.
class IUnknownCounted {
public:
    virtual DWORD AddRef(void) = 0;
    virtual DWORD Release(void) = 0;
protected:
    virtual ~IUnknownCounted() = default;
};

class IDirectDrawPalette : public IUnknownCounted {
public:
    virtual HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, const PALETTEENTRY *entries) = 0;
    virtual HRESULT GetEntries(DWORD flags, DWORD start, DWORD count, PALETTEENTRY *entries) = 0;
};

class IDirectDrawSurface7 : public IUnknownCounted {
public:
    // The whole surface; rect must be null.
    virtual HRESULT Lock(RECT *rect, DDSURFACEDESC2 *desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(RECT *rect) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT *format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2 *desc) = 0;
    virtual HRESULT SetPalette(IDirectDrawPalette *palette) = 0;
};

class IDirectDraw7 : public IUnknownCounted {
public:
    // Texture surfaces only (DDSCAPS_TEXTURE with a pixel format the device offers).
    virtual HRESULT CreateSurface(DDSURFACEDESC2 *desc, IDirectDrawSurface7 **surface, void *outer) = 0;
    virtual HRESULT CreatePalette(DWORD flags, const PALETTEENTRY *entries, IDirectDrawPalette **palette,
                                  void *outer) = 0;
};

typedef HRESULT (*LPD3DENUMPIXELFORMATSCALLBACK)(DDPIXELFORMAT *format, void *context);

class IDirect3DDevice7 : public IUnknownCounted {
public:
    virtual HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void *context) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD *value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD *value) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirectDrawSurface7 *texture) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirectDrawSurface7 **texture) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX *matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX *matrix) = 0;
    virtual HRESULT BeginScene(void) = 0;
    virtual HRESULT EndScene(void) = 0;
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, const void *vertices,
                                  DWORD count, DWORD flags) = 0;
};

class ID3DXContext : public IUnknownCounted {
public:
    virtual IDirectDraw7 *GetDD(void) = 0;
    virtual IDirect3DDevice7 *GetD3DDevice(void) = 0;
    virtual HRESULT GetBackBuffer(DWORD which, IDirectDrawSurface7 **surface) = 0;
    virtual HRESULT GetPrimary(IDirectDrawSurface7 **surface) = 0;
    virtual HRESULT SetClearColor(DWORD argb) = 0;
    virtual HRESULT SetClearDepth(float depth) = 0;
    virtual HRESULT Clear(DWORD flags) = 0;
    // Flip in full screen, copy to the window when windowed: both show the back buffer.
    virtual HRESULT UpdateFrame(DWORD flags) = 0;
};

// The interface identifier of IDirectDraw7.
inline constexpr GUID IID_IDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2,
                                          {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// DirectDraw's entry point, the one name "DDRAW.DLL" (libddraw.so) exports: a new reference
// to a DirectDraw object of the stand-in for the primary display (device GUID null) when
// IID_IDirectDraw7 is asked for. E_NOINTERFACE for another interface, DDERR_INVALIDPARAMS
// without an out pointer, CLASS_E_NOAGGREGATION with an outer object.
extern "C" HRESULT DirectDrawCreateEx(GUID *device, void **directDraw, const GUID &iid, void *outer);
typedef HRESULT (*LPDIRECTDRAWCREATEEX)(GUID *device, void **directDraw, const GUID &iid, void *outer);

HRESULT D3DXInitialize(void);
HRESULT D3DXUninitialize(void);
DWORD D3DXGetDeviceCount(void);
HRESULT D3DXGetDeviceDescription(DWORD index, D3DX_DEVICEDESC *desc);
HRESULT D3DXGetDeviceCaps(DWORD index, const D3DX_VIDMODEDESC *mode, D3DDEVICEDESC7 *caps,
                          DWORD *textureMemory, DWORD *videoMemory);
// deviceIndex D3DX_DEFAULT (-1) takes the default device; windowed contexts with width and
// height D3DX_DEFAULT take the window's client size.
HRESULT D3DXCreateContextEx(DWORD deviceIndex, DWORD flags, HWND deviceWindow, HWND focusWindow,
                            DWORD colourBits, DWORD alphaBits, DWORD depthBits, DWORD stencilBits,
                            DWORD backBuffers, DWORD width, DWORD height, DWORD refreshRate,
                            ID3DXContext **context);
// The text of a result, cut to `length` - 1 characters.
HRESULT D3DXGetErrorString(HRESULT code, DWORD length, char *buffer);
// A texture surface of the given size and format (adjusted to the nearest the device takes).
HRESULT D3DXCreateTexture(IDirect3DDevice7 *device, DWORD *flags, DWORD *width, DWORD *height,
                          D3DX_SURFACEFORMAT *format, const PALETTEENTRY *palette,
                          IDirectDrawSurface7 **texture, DWORD *mipLevels);
// Copies pixels of srcFormat (rows srcPitch bytes apart) into the texture, converting formats.
HRESULT D3DXLoadTextureFromMemory(IDirect3DDevice7 *device, IDirectDrawSurface7 *texture,
                                  DWORD mipLevel, const void *pixels, const PALETTEENTRY *palette,
                                  D3DX_SURFACEFORMAT srcFormat, DWORD srcPitch, const RECT *srcRect,
                                  DWORD filter);
