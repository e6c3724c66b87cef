// World services of the scene driver. Not built yet: nothing is set up, no region is loaded
// and no model reference list exists.
#include "world/sceneworld.h"

void LightDirectionSetup(void) {}
void UpdateTerrainViewParams(void) {}
void StartGeoTextureCaches(void) {}
uint32_t FindLoadedRegion(int32_t, int32_t) { return 0; }
ModelRefEntry *RegionModelRefList(uint32_t) { return nullptr; }
ModelRefEntry *BuiltinModelRefList(void) { return nullptr; }
