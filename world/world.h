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
