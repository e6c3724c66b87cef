// World services used by the core: the region window, the elevation scale, the geo-texture
// cache settings, the scenery loader's data drive, the run-result block and the font sums.
#pragma once
#include <cstdint>

// Sets the region window size from simTerrainExtent.
void SetRegionWindow(int32_t extent);
// Recomputes the elevation scale from the elevation blend factor.
void UpdateElevScaleFactor(void);

extern int32_t GeoTexRingSizes[5];
extern int32_t GeoTexLowestLevel;
extern float TexLoadsPerMinute;
// The drive letter the scenery loader tries second.
extern uint8_t DataDriveLetter;

// The 648-byte run-result block; its first word is the exit mode (4 = leave the program).
struct RunResultBlock {
    int32_t exitMode;
    uint8_t data[644];
};
static_assert(sizeof(RunResultBlock) == 648);
extern RunResultBlock g_runResultBlock;

// The four byte sums the font data check computed (data and texture of the two fonts).
extern uint32_t FontDataSums[4];

// The scenery window's refresh requests: recompute 1 re-selects the region window at the next
// scenery update (which clears it); while countdown is above 0 each update refreshes the
// texture lists and decrements it.
struct RegionWindowRefreshBytes {
    uint8_t recompute;
    uint8_t countdown;
};
extern RegionWindowRefreshBytes RegionWindowRefresh;

// Size of the shared path buffer of MakeDataPath.
enum : int { DATA_PATH_BYTES = 148 };
// Joins the application folder, `folder` and `name` into the shared path buffer and returns
// it; a path that does not fit counts an internal error and is cut short.
const char *MakeDataPath(const char *folder, const char *name);

// World-data allocators and loaders, in the order the start-up calls them; each logs its own
// failures, and a required data file that cannot be read sets SimExitCode.
void AllocGeoMemory(void);
void AllocMeshMemory(void);
void LoadLibTables(void);
void AllocMobjTable(void);
void AllocScratchBuffer36K(void);
void LoadTerrainTexRemap(void);
void ReadBuildingTextures(void);
void LoadWorldDataFiles(void);
void BuildWorldTextureLibs(void);
void AllocDecompressionBuffer(void);
void AllocSuppObjects(void);
void InitAirfieldPatchTables(void);
// Terrain grid and the units per degree; runs before any latitude or longitude conversion.
void InitTerrainGrid(void);
// Their shut-down twins; each accepts what was never allocated.
void FreeMeshMemory(void);
void FreeGeoMemory(void);
void FreeDecompressionBuffer(void);
void DeAllocGenTextureLibs(void);
void FreeAllTexturesObjLists(void);
void DeAllocReadFiles(void);
void DeAllocObjects(void);
void FreeScratchBuffer36K(void);
void FreeMobjTable(void);
void DeAllocLibTables(void);
void FreeRegionMemory(void);
void DeAllocSuppObjects(void);
// Shut-down writers; errors are logged only.
void SaveEditEnv(void);
void SaveMissionOverride(void);
void WriteBuildingTextures(void);
void SaveSceneryObjects(void);
// Writes the run-result block to "ZR4.RES"; a write error is logged.
void SaveResFile(void);
// The scenery update posted on the first in-flight frame, and the terrain under the eye.
void UpdateSceneryStreaming(void);
void TerrainUnderEyeStep(void);

// Loader thread control record.
struct TcpControl {
    int32_t state;        // 0 created, 1 running, 2 stop requested
    int32_t taskCount;
    int32_t pending, readIndex, writeIndex;
};
// The control record, or 0 when it cannot allocate; every other loader call accepts 0.
TcpControl *TcpCreate(int tasks);
void TcpStartThread(TcpControl *tcp);
// Drops every queued loader command.
void TcpFlush(TcpControl *tcp);
// Stops the thread and waits until it has left, so nothing it may touch is freed under it.
void TcpStopThread(TcpControl *tcp);
// Logs "Destroying Loader Thread" and frees the record.
void TcpDestroy(TcpControl *tcp);
// The loader control record of the run (0 when none).
extern TcpControl *g_tcpControl;

// Frames the screen stays black (set by the region loader, counted down by the frame step).
extern int32_t BlackFrames;
// 1 while the world may post scenery loader commands.
extern int32_t SceneryStreamingOn[2];
// Loader command-ring overruns and full rings: geo textures, regions, models.
struct LoaderOverflowCountsRec {
    int32_t overrunGeoTex, overrunRegion, overrunModel;
    int32_t fullGeoTex, fullRegion, fullModel;
};
extern LoaderOverflowCountsRec LoaderOverflowCounts;
