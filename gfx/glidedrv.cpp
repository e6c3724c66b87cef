// Glide driver. Not built yet: there is no Glide library, so the open fails and the driver
// switch keeps (or falls back to) Direct3D.
#include "gfx/glidedrv.h"

int DriverOpen_Glide(int) { return -1; }
void DriverClose_Glide(void) {}
void SwitchToGlide(int) {}
int StartGlide(int) { return -1; }
