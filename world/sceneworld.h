// World services the scene driver calls in every frame: the light-direction set-up of the
// terrain and models, the per-frame terrain view parameters, the one-time start of the
// geo-texture caches, the loaded-region lookup, the model reference lists (the built-in list
// and a region's own), the terrain's haze parameters and the posts marked near a moved dynamic
// light. Not built yet but the lookup and the lists: there is no haze.
#pragma once
#include <cstdint>

struct ModelRefList;

// The scene's light direction from the sun's (the fixed overhead direction while the model
// drawer's overhead-light flag is set, render/models.h).
void LightDirectionSetup(void);
// The terrain's view parameters for this frame's eye.
void UpdateTerrainViewParams(void);
// The haze of the terrain view parameters that the object haze also takes: its density and
// whether it grows with the distance or with its square.
enum : uint8_t { TERRAIN_HAZE_LINEAR = 0, TERRAIN_HAZE_SQUARED = 1 };
struct TerrainHazeRec {
    float density;
    uint8_t mode;
};
extern TerrainHazeRec g_terrainHaze;
// Marks the 5 x 5 terrain posts nearest a world position (x, y, z) as near a dynamic light.
void GatherPosts5x5(const int32_t position[3]);
// Starts the geo-texture caches; acts once.
void StartGeoTextureCaches(void);
// The handle (table slot + 1) of the loaded region that holds a 1/16-degree cell, or 0 for
// none: the region FindLoadedRegion of world/terrain.h finds, in the form records keep.
uint32_t FindLoadedRegion(int32_t column, int32_t row);
// The model reference list of a loaded region (its handle as FindLoadedRegion gives it), or
// null.
ModelRefList *RegionModelRefList(uint32_t regionHandle);
// The built-in model reference list (GenericModelList, world/modelref.h).
ModelRefList *BuiltinModelRefList(void);
