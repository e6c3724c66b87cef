// Fuzz target: the mission data file "simdata\ZR4X10.DAT" read at start-up and read again at
// a mission start, the second time from a file of a different length.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/apppath.h"
#include "world/world.h"
#include "world/worlddata.h"

static void Put(const std::string &path, const uint8_t *data, size_t size) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::string dir = [] {
        char name[] = "/tmp/missiondata_fuzz_XXXXXX";
        std::string d = mkdtemp(name) ? std::string(name) + "/" : std::string("/tmp/");
        std::system(("mkdir -p '" + d + "simdata'").c_str());
        return d;
    }();
    AppPathSet(dir.c_str());
    std::string path = dir + "simdata/ZR4X10.DAT";
    Put(path, data, size / 2);
    LoadWorldDataFiles();
    Put(path, data, size);
    ReloadMissionDataFile();
    DeAllocReadFiles();
    return 0;
}
