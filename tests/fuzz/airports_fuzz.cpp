// Fuzz target: a region's airport file (.APT) as a region load hands it over: the build of its
// airport records over the sample terrain of W123N37D, the runway links of the sample world's
// runway file, the airfield test of an object on the runway and the release of the links.
// World inputs: scenery/W135/N30/W125N35/W123N37/W123N37D.APT
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "gfx/drvvect.h"
#include "sim/mobj.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/airports.h"
#include "world/region.h"
#include "world/terrainmesh.h"
#include "world/world.h"

static std::vector<uint8_t> ReadWhole(const std::string &path)
{
    std::vector<uint8_t> b;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
        std::fclose(f);
    }
    return b;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static RegionRecord *region = [] {
        FuzzLogsQuiet();
        // The light strings are drawn through the driver, as in a running flight: one that draws nothing.
        g_driverVect = g_driverNoopSet;
        DefaultTerrainCellInit();
        std::vector<uint8_t> runways = ReadWhole(std::string(FuzzGameDir()) + "simdata/ZR4RWYS.DAT");
        RunwaysBuild(runways.data(), (int32_t)runways.size());
        std::vector<uint8_t> elp =
            ReadWhole(std::string(FuzzGameDir()) + "scenery/W135/N30/W125N35/W123N37/RES1/W123N37D.ELP");
        RegionRecord &r = regionTable[0];
        r.regionX = 475, r.regionZ = 255;
        if (elp.size() >= (size_t)ELP_FILE_BYTES) {
            r.elevationData = static_cast<uint8_t *>(MemAlloc(elp.size()));
            std::memcpy(r.elevationData, elp.data(), elp.size());
            r.elevationSize = (int32_t)elp.size();
            r.terrainMesh = static_cast<uint8_t *>(MemAlloc(REGION_MESH_BYTES));
            BuildRegionMesh(&r);
        }
        return &r;
    }();
    if (size > (1u << 20)) return 0;
    region->airports = static_cast<uint8_t *>(MemAlloc(size ? size : 1));
    if (size) std::memcpy(region->airports, data, size);
    region->airportsSize = (int32_t)size;
    region->stateFlags = REGION_LOADED | REGION_MESH_BUILT;
    BuildRegionAirports(region);
    region->stateFlags |= REGION_AIRPORTS_BUILT;
    LinkRunwaysToAirports();
    // An object at the middle of the region.
    MOBJ obj{};
    obj.positionX = (475 % 45) * 0x2000000u + 0x1000000u;
    obj.positionZ = (255 % 45) * 0x2000000u + 0x1000000u;
    obj.gridCellX = (uint16_t)(475 * 8 + 4), obj.gridCellZ = (uint16_t)(255 * 8 + 4);
    FindGroundPolygon(&obj);
    // The light strings of the first airports only: drawing every string of a file of thousands
    // of records takes seconds an input under the sanitizers, and the drawing reads each record
    // the same way.
    for (int32_t i = 0, n = std::min(AirportImageCount(region->airports, region->airportsSize), 8); i < n; i++)
        DrawAirportLightStrings(AirportImageRecord(region->airports, region->airportsSize, i));
    RunwayLinksClearRegion(region);
    MemFreeAndNull(&region->airports);
    region->airportsSize = 0;
    return 0;
}
