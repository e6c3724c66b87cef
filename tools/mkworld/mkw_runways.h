// Sample-world runways and airports: the runway file "simdata/ZR4RWYS.DAT" (runways of the
// sample area's fields and of fields beyond it, the four airfields of the builder's table at
// the indices the free-flight menu and the missions use), the fields those runways make up,
// and the .APT file of each region inside the area that holds a runway midpoint: an airport
// record for every runway of the file there, in both directions, so that each one links.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkworld/mkw_airfields.h"

// The runway indices the menu and the missions take off from.
enum : int32_t { MKW_RWY_KSAC_02 = 71, MKW_RWY_KSFO_01R = 104, MKW_RWY_KTVL_18 = 163, MKW_RWY_KNFL_13R = 188 };

std::vector<uint8_t> MkwRunwayFile(void);

// A field of the sample world: its runways (each once, from end 1 to end 2) and the elevation
// the terrain is flattened to around them; lat0 to lat1 and lon0 to lon1 bound the runways.
struct MkwFieldStrip {
    MkwLatLon end1, end2;
    double widthFt;
};
struct MkwField {
    std::string code;  // "KOAK"
    double elevationFt;
    std::vector<MkwFieldStrip> runways;
    double lat0, lat1, lon0, lon1;
};
// Every field of the runway file, the four airfields of the menu among them.
const std::vector<MkwField> &MkwFields(void);
// 1 when the region lies inside the written terrain area.
int MkwInsideArea(int32_t x, int32_t z);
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
