// World services the scene driver calls in every frame: the light-direction set-up of the
// terrain and models, the per-frame terrain view parameters, the one-time start of the
// geo-texture caches, the loaded-region lookup and the model reference lists (the built-in
// list and a region's own). Not built yet but the lookup: no list exists.
#pragma once
#include <cstdint>

struct ModelRefEntry;

// The scene's light direction from the sun's (the fixed overhead direction while the model
// drawer's overhead-light flag is set, render/models.h).
void LightDirectionSetup(void);
// The terrain's view parameters for this frame's eye.
void UpdateTerrainViewParams(void);
// Starts the geo-texture caches; acts once.
void StartGeoTextureCaches(void);
// The handle (table slot + 1) of the loaded region that holds a 1/16-degree cell, or 0 for
// none: the region FindLoadedRegion of world/terrain.h finds, in the form records keep.
uint32_t FindLoadedRegion(int32_t column, int32_t row);
// The model reference list of a loaded region, or null.
ModelRefEntry *RegionModelRefList(uint32_t regionHandle);
// The built-in model reference list, or null while it is not loaded.
ModelRefEntry *BuiltinModelRefList(void);
