// Regions for the world's tests: a record of the region table built from the bytes of an
// elevation file, as the region loader builds it.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "world/region.h"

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
