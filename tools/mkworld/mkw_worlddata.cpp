// Sample-world data tables: the identity terrain texture remap (so every remap value but the
// water code 1 selects the ground texture) and the building texture lines of the eleven
// box-building styles: roof texture 84, eight texture units per storey and per bay, no offsets.
#include "tools/mkworld/mkw_worlddata.h"

#include <cstdio>

#include "tools/mkworld/mkworld.h"

std::vector<uint8_t> MkwTerrainRemapFile(void) {
    std::vector<uint8_t> b;
    for (uint32_t i = 0; i < 2048; ++i) MkwPut16(b, i + 1);
    return b;
}

std::string MkwBuildingTexFile(void) {
    std::string t;
    for (int style = 0; style < 11; ++style) {
        char line[96];
        std::snprintf(line, sizeof line, "Roof = %08x  Thit = %08x  Twid = %08x  Tcen = %08x  Ttop = %08x\r\n", 84u, 8u,
                      8u, 0u, 0u);
        t += line;
    }
    return t;
}

int MkwWriteWorldData(const std::string &root) {
    int failed = MkwWriteFile(root, "simdata/ZR3X01A.DAT", MkwTerrainRemapFile());
    failed |= MkwWriteText(root, "simdata/BDGTEX.TXT", MkwBuildingTexFile());
    return failed ? -1 : 0;
}

MKW_WRITER("worlddata", MkwWriteWorldData);
