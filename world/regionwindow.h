// Scenery region window: the window of regions kept around the eye and its refresh requests.
#pragma once
#include <cstdint>

// recompute 1 re-selects the window at the next scenery update; while countdown is above 0
// each update refreshes the texture lists and decrements it.
struct RegionWindowRefreshBytes {
    uint8_t recompute;
    uint8_t countdown;
};
extern RegionWindowRefreshBytes RegionWindowRefresh;

// Sets the size of the region window from the simTerrainExtent setting.
void SetRegionWindow(int32_t extent);
