// Direct3D driver. Not built yet: the open succeeds and the software set stays in place.
#include "gfx/d3ddrv.h"

int DriverOpen_D3D(int) { return 0; }
void DriverClose_D3D(void) {}
void SwitchToD3D(int) {}
int StartD3D(int) { return 0; }

// Not built yet: no device palette objects exist, and every call succeeds.
int D3dPaletteObjectCreate(const uint8_t *, void **device) {
    if (device) *device = nullptr;
    return 0;
}
int D3dPaletteObjectSet(void *, const uint8_t *) { return 0; }
void D3dPaletteObjectRelease(void *) {}
void D3dErrorShow(int) {}
