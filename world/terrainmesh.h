// Terrain mesh memory: the flat default cell that stands in for a cell that is not a full
// 16 x 16 cell, and the preparation of a cell's heights and triangle planes from its loaded
// heights (ScaleCellHeights and BuildCellPlanes, declared with the other mesh services in
// world/world.h). Owns DefaultTerrainCell.
#pragma once
#include <cstdint>

#include "world/terraincell.h"

// Zero-filled at start-up with the full cell's structural words, each post's index and the
// geo-texture mark; its planes stay zero (flat sea level) until the drawer first prepares it.
extern TerrainCell DefaultTerrainCell;
// Sets the default cell up as above (the first step of the mesh memory's allocation).
void DefaultTerrainCellInit(void);
