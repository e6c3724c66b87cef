// World services of the scene driver. The loaded-region lookup is the terrain's; the rest is
// not built yet: nothing is set up, no model reference list exists and the haze density is 0.
#include "world/sceneworld.h"

#include "world/region.h"
#include "world/terrain.h"

void LightDirectionSetup(void) {}
void UpdateTerrainViewParams(void) {}
TerrainHazeRec g_terrainHaze;
void GatherPosts5x5(const int32_t *) {}
void StartGeoTextureCaches(void) {}
uint32_t FindLoadedRegion(int32_t column, int32_t row)
{
    RegionRecord *region = nullptr;
    if (!FindLoadedRegion(column, row, &region, nullptr, nullptr)) return 0;
    return (uint32_t)(region - regionTable) + 1;
}
ModelRefEntry *RegionModelRefList(uint32_t) { return nullptr; }
ModelRefEntry *BuiltinModelRefList(void) { return nullptr; }
