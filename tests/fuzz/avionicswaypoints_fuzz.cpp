// Fuzz target: the avionics bridge's steerpoint block over a mission data file "simdata\
// ZR4X10.DAT" of any bytes: the navigation table walked, each point's position asked for, its
// name and description copied out of the image, and the referenced mission objects looked up.
// World inputs: simdata/ZR4X10.DAT
#include <cstdint>
#include <cstring>
#include <vector>

#include "cockpit/avionics.h"
#include "core/simclock.h"
#include "tests/fuzz/mission_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || !FuzzMissionInstall(data, size)) return 0;
    std::memcpy(WorldDataFiles.missionData, data, size);
    static std::vector<uint8_t> block(MFD_RECORD_BYTES);
    AvionicsBridge.context = block.data();
    AvionicsBridge.steerpointRefreshMs = 0;
    SimClock.elapsedMs = 0;
    AvionicsFillWaypoints();
    AvionicsBridge.context = nullptr;
    FuzzMissionRemove();
    return 0;
}
