// Direct3D driver. Not built yet: the open succeeds and the software set stays in place.
#include "gfx/d3ddrv.h"

int DriverOpen_D3D(int) { return 0; }
void DriverClose_D3D(void) {}
void SwitchToD3D(int) {}
int StartD3D(int) { return 0; }
