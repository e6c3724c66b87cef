// Direct3D driver: opening a device for a display mode, its display context, the switch that
// installs the Direct3D operation set, and closing.
#pragma once

// 0, or a negative value when no device can be opened.
int DriverOpen_D3D(int displayMode);
void DriverClose_D3D(void);
// SetMode with the mode, the operation set and the frame slots; turns off the projection snap.
void SwitchToD3D(int displayMode);
// Sets the display mode on the open driver; 0, or -1 when the mode cannot be set.
int StartD3D(int displayMode);
