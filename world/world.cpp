// World services. Not built yet: the settings are kept, data paths are joined and nothing is
// loaded.
#include "world/world.h"

#include <cstring>

#include "core/base/apppath.h"
#include "core/base/debuglog.h"
#include "core/base/fileutil.h"
#include "core/base/memory.h"

int32_t GeoTexRingSizes[5];
int32_t GeoTexLowestLevel;
float TexLoadsPerMinute;
uint8_t DataDriveLetter;
RunResultBlock g_runResultBlock;
uint32_t FontDataSums[4];
RegionWindowRefreshBytes RegionWindowRefresh;

// The text ends with a zero byte and a '$' byte, so the buffer keeps room for both.
static char s_dataPath[DATA_PATH_BYTES];

const char *MakeDataPath(const char *folder, const char *name) {
    const char *parts[3] = {AppPathText(), folder ? folder : "", name ? name : ""};
    const size_t room = DATA_PATH_BYTES - 2;
    size_t len = 0;
    bool cut = false;
    for (const char *part : parts) {
        size_t n = std::strlen(part);
        if (len + n > room) {
            n = room - len;
            cut = true;
        }
        std::memcpy(s_dataPath + len, part, n);
        len += n;
    }
    if (cut) DebugTrap();
    s_dataPath[len] = 0;
    s_dataPath[len + 1] = '$';
    return s_dataPath;
}

void SetRegionWindow(int32_t) {}
void UpdateElevScaleFactor(void) {}

TcpControl *g_tcpControl;
int32_t BlackFrames;
int32_t SceneryStreamingOn[2];
LoaderOverflowCountsRec LoaderOverflowCounts;

// Nothing of the world data is loaded yet, so the allocators and their twins have nothing to
// take or give back.
void AllocGeoMemory(void) {}
void AllocMeshMemory(void) {}
void LoadLibTables(void) {}
void AllocMobjTable(void) {}
void AllocScratchBuffer36K(void) {}
void LoadTerrainTexRemap(void) {}
void ReadBuildingTextures(void) {}
void LoadWorldDataFiles(void) {}
void BuildWorldTextureLibs(void) {}
void AllocDecompressionBuffer(void) {}
void AllocSuppObjects(void) {}
void InitAirfieldPatchTables(void) {}
void InitTerrainGrid(void) {}
void FreeMeshMemory(void) {}
void FreeGeoMemory(void) {}
void FreeDecompressionBuffer(void) {}
void DeAllocGenTextureLibs(void) {}
void FreeAllTexturesObjLists(void) { SimLog(LOG_STARTSTOP, "Shutting down font system\n"); }
void DeAllocReadFiles(void) {}
void DeAllocObjects(void) {}
void FreeScratchBuffer36K(void) {}
void FreeMobjTable(void) {}
void DeAllocLibTables(void) {}
void FreeRegionMemory(void) {}
void DeAllocSuppObjects(void) {}
void SaveEditEnv(void) {}
void SaveMissionOverride(void) {}
void WriteBuildingTextures(void) {}
void SaveSceneryObjects(void) {}
void UpdateSceneryStreaming(void) {}
void TerrainUnderEyeStep(void) {}

void SaveResFile(void)
{
    // FileSave logs a failed write and keeps the old file.
    FileSave(MakeDataPath("", "ZR4.RES"), &g_runResultBlock, (int32_t)sizeof g_runResultBlock);
}

TcpControl *TcpCreate(int tasks)
{
    TcpControl *tcp = static_cast<TcpControl *>(MemAlloc(sizeof(TcpControl)));
    if (!tcp) return nullptr;
    std::memset(tcp, 0, sizeof *tcp);
    tcp->taskCount = tasks;
    return tcp;
}

void TcpStartThread(TcpControl *tcp)
{
    // No loader work exists yet, so no thread is created: loads run on the main thread.
    if (tcp && tcp->state == 0) tcp->state = 1;
}

void TcpFlush(TcpControl *tcp)
{
    if (!tcp) return;
    tcp->pending = tcp->readIndex = tcp->writeIndex = 0;
}

void TcpStopThread(TcpControl *tcp)
{
    if (tcp) tcp->state = 2;
}

void TcpDestroy(TcpControl *tcp)
{
    if (!tcp) return;
    SimLog(LOG_STARTSTOP, "Destroying Loader Thread\n");
    MemFree(tcp);
}
