// Glide driver. Not built yet: the open succeeds and the software set stays in place.
#include "gfx/glidedrv.h"

int DriverOpen_Glide(int) { return 0; }
void DriverClose_Glide(void) {}
void SwitchToGlide(int) {}
int StartGlide(int) { return 0; }
