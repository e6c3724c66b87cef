// World services not built yet: every loader succeeds with nothing loaded and every free
// finds nothing to free.
#include <cstring>

#include "core/debuglog.h"
#include "core/memory.h"
#include "core/worldpos.h"
#include "world/world.h"

int32_t BlackFrames = 0;
int32_t SceneryStreamingOn[2];

int AllocGeoMemory(void) { return 0; }
int AllocMeshMemory(void) { return 0; }
int LoadLibTables(void) { return 0; }
int InitAirfieldPatchTables(void) { return 0; }
void RunwaysBuild(const uint8_t *, int32_t) {}
void BuildRegionAirports(RegionRecord *) {}
void LinkRunwaysToAirports(void) {}
void ScaleCellHeights(TerrainCell *) {}
void BuildCellPlanes(TerrainCell *) {}
void ComputeMorphHeights(TerrainCell *) {}

void FreeMeshMemory(void) {}
void FreeGeoMemory(void) {}
void DeAllocObjects(ModelRefEntry *) {}
void DeAllocLibTables(void) {}

int LoadGeoTexImage(const char *, void *, int32_t, int32_t, int32_t, int32_t, int32_t, void *,
                    int32_t, int32_t)
{
    return 1;
}
int FetchGeoTexture(void *, void *, int32_t, int32_t, void *, int32_t, int32_t, int32_t) { return 0; }
int RequestGeoTexture(void *, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                      int32_t, int32_t)
{
    return 0;
}
int UpdateGeoTexLevel(int32_t, int32_t) { return 0; }
int GlbEarthTexLoad(const char *) { return 0; }
void GlbTexListInit(void) {}

void InitTerrainGrid(void)
{
    // 5,760 columns of 1/16 degree over 360 degrees, 2,880 rows over 180, 2^22 units a cell.
    UnitsPerDegreeEW = (int32_t)(5760LL * 4194304 / 360);
    UnitsPerDegreeNS = (int32_t)(2880LL * 4194304 / 180);
}

int32_t LoadSceneryObjectFile(const char *, void **outBuffer, int32_t, int32_t, int32_t, int32_t)
{
    if (outBuffer)
        *outBuffer = nullptr;
    return 0;
}
void ResetRegionObjectStates(RegionRecord *, uint8_t *, int32_t) {}

int SaveEditEnv(void) { return 0; }
int SaveMissionOverride(void) { return 1; }
int SaveSceneryObjects(void) { return 0; }

int LoadGeoTexJob(const char *, int32_t, int32_t, int32_t, int32_t, int32_t) { return 1; }
int LoadLibModel(ModelSlot *, ModelRefEntry *, ModelRefEntry *, int32_t, int32_t) { return 0; }

EyeGroundFlagsRec EyeGroundFlags;
void TerrainUnderEyeStep(void) {}
void UpdateSceneryStreaming(void) {}

// No region is loaded yet: every height query finds no terrain.
int32_t GetGroundHeight(int32_t, int32_t, uint8_t, uint8_t, const float **plane)
{
    if (plane) *plane = nullptr;
    return 0;
}
int CheckGroundColour(void) { return 0; }
