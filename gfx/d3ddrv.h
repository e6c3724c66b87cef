// Direct3D driver: opening a device for a display mode, its display context, the switch that
// installs the Direct3D operation set, and closing.
#pragma once
#include <cstdint>

// 0, or a negative value when no device can be opened.
int DriverOpen_D3D(int displayMode);
void DriverClose_D3D(void);
// SetMode with the mode, the operation set and the frame slots; turns off the projection snap.
void SwitchToD3D(int displayMode);
// Sets the display mode on the open driver; 0, or -1 when the mode cannot be set.
int StartD3D(int displayMode);

// The DirectDraw palette objects behind the palette records: create from 256 4-byte entries
// (red, green, blue, flags) into *device, set all 256 entries, release. 0, or the device
// error, which the caller shows with D3dErrorShow.
int D3dPaletteObjectCreate(const uint8_t *entries1024, void **device);
int D3dPaletteObjectSet(void *device, const uint8_t *entries1024);
void D3dPaletteObjectRelease(void *device);
// The Direct3D error box for a failed device call; the run goes on.
void D3dErrorShow(int error);
