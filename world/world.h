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
