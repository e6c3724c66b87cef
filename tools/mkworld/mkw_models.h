// Sample-world model files: the generic library, "GEN.MRF" with its single model files, and
// the airfield regions' model lists.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// "simdata\ZR3X06.DAT": 142 index records, then the models of the generic list's entries.
std::vector<uint8_t> MkwModelLibraryFile(void);
// The regions (column, row) that hold an airfield or another field of the area; each gets a
// model list.
std::vector<std::pair<int32_t, int32_t>> MkwAirfieldRegions(void);
// A region's model list in the game tree, beside its elevation file.
std::string MkwRegionModelListName(int32_t x, int32_t z);
// Writes the library, "GEN.MRF", the ".BIN" files and the regions' lists; 0 on success.
int MkwWriteModels(const std::string &root);
