// Sample-world runways and airports: the runway file "simdata/ZR4RWYS.DAT" (runways of the
// sample area's fields and of fields beyond it, the four airfields of the builder's table at
// the indices the free-flight menu and the missions use) and the .APT file of each region
// that holds one of those airfields' runway midpoints.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The runway indices the menu and the missions take off from.
enum : int32_t { MKW_RWY_KSAC_02 = 71, MKW_RWY_KSFO_01R = 104, MKW_RWY_KTVL_18 = 163, MKW_RWY_KNFL_13R = 188 };

std::vector<uint8_t> MkwRunwayFile(void);
// The regions (column, row) that get an .APT file, and each file's bytes and tree name.
struct MkwAptRegion {
    int32_t x, z;
};
std::vector<MkwAptRegion> MkwAptRegions(void);
std::vector<uint8_t> MkwAptFile(int32_t x, int32_t z);
std::string MkwAptName(int32_t x, int32_t z);
// The designation bytes of one runway end ("01R": no first glyph, '1', letter R).
void MkwDesignationBytes(const char *designation, uint8_t out[3]);
int MkwWriteRunways(const std::string &root);
