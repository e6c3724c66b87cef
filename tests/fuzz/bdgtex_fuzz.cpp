// Fuzz target: the building texture file "simdata\BDGTEX.TXT" read at start-up.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/apppath.h"
#include "world/world.h"
#include "world/worlddata.h"

// Each input overwrites the same file in a folder made on the first run and kept for the process,
// and the texture reset runs before every read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string dir = [] {
        char name[] = "/tmp/bdgtex_fuzz_XXXXXX";
        // The trailing slash is needed because file names are appended by plain concatenation.
        std::string d = mkdtemp(name) ? std::string(name) + "/" : std::string("/tmp/");
        std::system(("mkdir -p '" + d + "simdata'").c_str());
        return d;
    }();
    AppPathSet(dir.c_str());
    FILE *f = std::fopen((dir + "simdata/BDGTEX.TXT").c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    BuildingTexturesReset();
    ReadBuildingTextures();
    return 0;
}
