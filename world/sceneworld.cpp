// World services of the scene driver. The loaded-region lookup is the terrain's, the model
// reference lists are the model library's and the map view's switch of the region window the
// streaming's; the geo-texture caches are the geo-texture module's (world/geotex.h); the rest is not
// built yet: nothing is set up and the haze density is 0.
#include "world/sceneworld.h"

#include "world/modelref.h"
#include "world/region.h"
#include "world/streaming.h"
#include "world/terrain.h"
#include "world/world.h"

void LightDirectionSetup(void) {}
// Of the frame's terrain parameters only the map view's switch of the region window and of
// asynchronous loading runs yet.
void UpdateTerrainViewParams(void) { SceneryMapViewStep(); }
TerrainHazeRec g_terrainHaze;
void GatherPosts5x5(const int32_t *) {}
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
