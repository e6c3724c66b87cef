// World services. Not built yet: the settings are kept and nothing is loaded.
#include "world/world.h"

#include <cstring>

#include "core/apppath.h"
#include "core/debuglog.h"

int32_t GeoTexRingSizes[5];
int32_t GeoTexLowestLevel;
float TexLoadsPerMinute;
uint8_t DataDriveLetter;
uint32_t FontDataSums[4];
RegionWindowRefreshBytes RegionWindowRefresh;

void RegionWindowRefreshRequest(int recompute)
{
    if (recompute) RegionWindowRefresh.recompute = 1;
    RegionWindowRefresh.countdown = 3;
}

void SetRegionWindow(int32_t) {}
void UpdateElevScaleFactor(void) {}
