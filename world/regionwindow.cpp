// Scenery region window. Not built yet: only the refresh request bytes exist.
#include "world/regionwindow.h"

RegionWindowRefreshBytes RegionWindowRefresh;

void SetRegionWindow(int32_t) {}
