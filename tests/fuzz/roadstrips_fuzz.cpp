// Fuzz target: a terrain cell's raised-surface strip list as the ray tests read it from its
// region's road image (.ROD): the first four bytes are the cell's road-list word (the list's
// offset in the image), the rest the image; rays from a few points in a few directions.
#include <cstdint>
#include <cstring>
#include <memory>

#include "render/rays.h"
#include "world/region.h"
#include "world/terraincell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    static TerrainCell cell;
    static RegionRecord region;
    std::memcpy(&cell.roadList, data, 4);
    // The image alone in an allocation of its own size, so a read past it is seen.
    const size_t bytes = size - 4;
    std::unique_ptr<uint8_t[]> image(new uint8_t[bytes ? bytes : 1]);
    if (bytes) std::memcpy(image.get(), data + 4, bytes);
    region.roads = image.get();
    region.roadsSize = (int32_t)bytes;
    static const int32_t points[][3] = {{0x2000, 0x340, 0x1200}, {0, 0, 0}, {0x3FFF, 0x7FFF, 0x3FFF},
                                        {-5, -0x8000, 9}};
    static const int32_t directions[][3] = {{0, -0x4000, 0},        {-0x4000, -0x400, 0},
                                            {0x100, 0x4000, -0x100}, {0x7FFFFFFF, INT32_MIN, 0x12345678}};
    for (const auto &p : points) {
        for (const auto &d : directions) {
            RayHit.region = &region;
            RayHit.cell = &cell;
            int32_t plane[4];
            RaisedSurfaceRayTest(p, d, plane);
        }
    }
    region.roads = nullptr;
    return 0;
}
