// Direct3D driver: opening a device for a display mode, the device choice, the display
// context and the objects taken from it, the screen pixel format, the query log, the switch
// that installs the Direct3D operation set, and closing. Owns the driver's device state.
#pragma once
#include <cstdint>

#include "shim/d3d7/d3d7.h"

// Display sizes by display-mode number 0 .. 8.
struct D3dModeSize {
    int32_t width, height;
};
extern const D3dModeSize D3dModeTable[9];

struct D3dDriverState {
    ID3DXContext *D3dContext;
    IDirectDraw7 *D3dDirectDraw;
    IDirect3DDevice7 *D3dDevice;
    IDirectDrawSurface7 *D3dBackBuffer;
    IDirectDrawSurface7 *D3dPrimary;
    int32_t D3dDeviceIndex;   // -1: the library's default device
    int32_t D3dDeviceCount;
};
extern D3dDriverState g_d3d;

// Shared with the Glide driver and the depth operations: 1 when depth uses W values.
extern uint8_t WBufferActive;// Added to every projected x and y by the 3D pipeline; the Direct3D install clears it.
extern float ProjSnapOffset;

// 0 when the driver is open with a display context; the library's negative code, or -1 when
// the context could not be created.
int DriverOpen_D3D(int displayMode);
void DriverClose_D3D(void);
// SetMode with the mode, the operation set and the frame slots; turns off the projection snap.
void SwitchToD3D(int displayMode);
// Sets the display mode with the full-screen request; 0, or -1 when the mode cannot be set.
int StartD3D(int displayMode);
int SetMode_D3D(int displayMode, int unused1, int unused2, void *window, int fullScreen);
void FrameSlotsSet_D3D(void);
void SnapOffsetClear_D3D(void);
int SetG2dSurfaceScreen_D3D(void);
// Shows the library's text for a failure code.
void D3dErrorBox(HRESULT code);
void D3dQuery(void);
int D3dDevicePick(int adapterChoice, int emulation, int32_t *fullScreen);
void D3dTextureFormatsLog(void);
// 1 when the device offers exactly the d3dPxlFmt entry of the format.
int D3dFormatSupported(int format);
// The texture lock slots (gfx/d3dtex.cpp): lock a slot's surface for direct writing and unlock
// it. 0, or 1 on failure.
int D3dTextureLock(int lib, int tex, void **pixels, int *width, int *height, int *pitch, int *format);
int D3dTextureUnlock(int lib, int tex);

// The DirectDraw palette objects behind the palette records: create from 256 4-byte entries
// (red, green, blue, flags) into *device, set all 256 entries, release. 0, or the device
// error, which the caller shows with D3dErrorShow.
int D3dPaletteObjectCreate(const uint8_t *entries1024, void **device);
int D3dPaletteObjectSet(void *device, const uint8_t *entries1024);
void D3dPaletteObjectRelease(void *device);
// The Direct3D error box for a failed device call; the run goes on.
void D3dErrorShow(int error);

// The IMG_ format of the screen surface, -1 until a mode set reads it.
extern int32_t ScreenPixelFormat;
