// World services. Not built yet: the settings are kept and nothing is loaded.
#include "world/world.h"

int32_t GeoTexRingSizes[5];
int32_t GeoTexLowestLevel;
float TexLoadsPerMinute;
uint8_t DataDriveLetter;
RunResultBlock g_runResultBlock;
uint32_t FontDataSums[4];

void SetRegionWindow(int32_t) {}
void UpdateElevScaleFactor(void) {}
