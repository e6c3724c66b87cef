// Regions for the world's tests: a record of the region table built from the bytes of an
// elevation file, as the region loader builds it, and elevation files of a surface given.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "core/memory.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/region.h"

// The sample's elevation file of a land region (the Sierra foothills) with every post's height
// replaced by the surface's, in feet, posts counted from the region's south-west corner.
inline std::vector<uint8_t> TestElpWithHeights(const std::function<float(int32_t px, int32_t pz)> &feet)
{
    std::vector<uint8_t> elp = MkwElpFile(478, 256);
    for (int32_t cell = 0; cell < 64; cell++) {
        uint32_t at;
        std::memcpy(&at, &elp[4 * cell], sizeof at);
        for (int32_t post = 0; post < 289; post++) {
            const float f = feet(cell % 8 * 16 + post % 17, cell / 8 * 16 + post / 17);
            std::memcpy(&elp[at + 84 + 8 * post], &f, sizeof f);
        }
    }
    return elp;
}

// Region (x, z) into `slot` with the state flags, its mesh built from the elevation file's
// bytes; whatever the slot held is given back first.
inline RegionRecord &TestPlaceRegion(int32_t slot, int32_t x, int32_t z, const std::vector<uint8_t> &elp,
                                     uint32_t flags)
{
    RegionRecord &r = regionTable[slot];
    FreeRegion(&r);
    r = RegionRecord{};
    r.regionX = (int16_t)x, r.regionZ = (int16_t)z;
    r.elevationData = static_cast<uint8_t *>(MemAlloc(elp.size()));
    std::memcpy(r.elevationData, elp.data(), elp.size());
    r.elevationSize = (int32_t)elp.size();
    r.terrainMesh = static_cast<uint8_t *>(MemAlloc(REGION_MESH_BYTES));
    BuildRegionMesh(&r);
    r.stateFlags = flags;
    return r;
}
