// World services of the scene driver. The loaded-region lookup is the terrain's, the model
// reference lists are the model library's; the geo-texture caches are the geo-texture module's
// (world/geotex.h) and the terrain view parameters and the light marks the terrain view's
// (world/terrainview.h); the rest is not built yet: nothing is set up and the haze density is 0.
#include "world/sceneworld.h"

#include "world/modelref.h"
#include "world/region.h"
#include "world/streaming.h"
#include "world/terrain.h"
#include "world/world.h"

void LightDirectionSetup(void) {}
TerrainHazeRec g_terrainHaze;
uint32_t FindLoadedRegion(int32_t column, int32_t row)
{
    RegionRecord *region = nullptr;
    if (!FindLoadedRegion(column, row, &region, nullptr, nullptr)) return 0;
    return (uint32_t)(region - regionTable) + 1;
}
ModelRefList *RegionModelRefList(uint32_t regionHandle)
{
    if (regionHandle == 0 || regionHandle > (uint32_t)REGION_TABLE_SLOTS) return nullptr;
    const RegionRecord &r = regionTable[regionHandle - 1];
    return (r.stateFlags.load() & REGION_LOADED) ? r.modelList : nullptr;
}
ModelRefList *BuiltinModelRefList(void) { return GenericModelList; }
