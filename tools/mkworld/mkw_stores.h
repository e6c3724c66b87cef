// Sample-world store models: the weapons as the stations carry them (each on its rail or
// pylon, its origin the attach point) and the crew positions, written into "GEN.MRF" under
// the codes of the store model table.
#pragma once
#include <vector>

#include "tools/mkworld/mkw_modelshapes.h"

std::vector<MkwSingleModel> MkwStoreModels(void);
