// Fuzz target: a scenery region's elevation file (.ELP) and override file (.OVR), read by a
// region load on the main thread, its ground heights queried in every cell, and released.
// World inputs: scenery/W135/N30/W125N35/W123N37/RES1/W123N37D.ELP
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/apppath.h"
#include "world/loader.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Region W123N37D (column 475, row 255) in the resolution folder RES1.
    static std::string dir = [] {
        char name[] = "/tmp/regionelp_fuzz_XXXXXX";
        std::string d = mkdtemp(name) ? std::string(name) + "/" : std::string("/tmp/");
        std::system(("mkdir -p '" + d + "scenery/W135/N30/W125N35/W123N37/RES1'").c_str());
        return d;
    }();
    AppPathSet(dir.c_str());
    SimTcpControl = nullptr;
    for (const char *ext : {"ELP", "OVR"}) {
        std::string path = dir + "scenery/W135/N30/W125N35/W123N37/RES1/W123N37D." + ext;
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f) return 0;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    regionTable[0].regionX = 475;
    regionTable[0].regionZ = 255;
    LoadRegionFiles(0, 475, 255, 0);
    // Heights of every cell, at a post, inside a quad and at the cell's far corner.
    if (regionTable[0].terrainMesh) {
        for (int32_t i = 0; i < REGION_CELLS; i++) {
            TerrainCell *cell = RegionMeshCell(regionTable[0].terrainMesh, i);
            GetCellGroundHeight(cell, 0x40000 * (i % 16), 0x40000 * (i / 4));
            GetCellGroundHeight(cell, 0x123456, 0x2ABCDE);
            GetCellGroundHeight(cell, 0x3FFFFF, 0x3FFFFF);
        }
        // By zone position through the lookup: region 475 is zone 10, row 255 zone 5.
        GetGroundHeight((475 % 45) * 0x2000000 + 0x1234567, (255 % 45) * 0x2000000 + 0x1ABCDEF, 10, 5, nullptr);
    }
    FreeRegion(&regionTable[0]);
    return 0;
}
