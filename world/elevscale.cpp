// Terrain elevation scale. Not built yet: heights are not scaled.
#include "world/elevscale.h"

void UpdateElevScaleFactor(void) {}
