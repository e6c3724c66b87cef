// World services. Not built yet: the settings are kept and nothing is loaded.
#include "world/world.h"

#include <cstring>

#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/simconfig.h"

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

// Until the configuration is read: s = 0, the factor of an unscaled world.
TerrainElevScaleRec TerrainElevScale = {0.0f, 183.0f};

void UpdateElevScaleFactor(void)
{
    float s = g_simConfig.elevBlend;
    if (!(s >= 0.0f)) s = 0.0f;  // also a value that is not a number
    if (s > 1.0f) s = 1.0f;
    TerrainElevScale.blend = s;
    TerrainElevScale.factor = 183.0f + (915.0f - 183.0f) * s;
}
