// Fuzz target: a scenery region's elevation file (.ELP) and override file (.OVR), read by a
// region load on the main thread and released again.
// World seeds: scenery/W135/N30/W125N35/W123N37/RES1/W123N37D.ELP
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/apppath.h"
#include "world/loader.h"
#include "world/region.h"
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
    FreeRegion(&regionTable[0]);
    return 0;
}
