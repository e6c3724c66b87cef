// Sample-world data tables: the terrain texture remap file and the building texture file.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// "simdata/ZR3X01A.DAT": 2,048 little-endian u16 entries, entry i holding i + 1.
std::vector<uint8_t> MkwTerrainRemapFile(void);
// "simdata/BDGTEX.TXT": one 85-byte line per box-building style (roof, hit, width, centre and
// top words in hex), lines ended by CR LF.
std::string MkwBuildingTexFile(void);
// Writes both; 0 on success.
int MkwWriteWorldData(const std::string &root);
