// Fuzz target: the mission start over a mission data file "simdata\ZR4X10.DAT" of any bytes:
// the script list, the first commands of the scripts and the navigation points, walked and
// converted in place, with the object table, the records and a block the size of the file.
// World seeds: simdata/ZR4X10.DAT
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/apppath.h"
#include "core/flowstate.h"
#include "core/memory.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "tests/fuzz/fuzz_support.h"
#include "world/worlddata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static std::vector<uint8_t> table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    static bool ready = [] {
        FuzzLogsQuiet();
        AppPathSet(FuzzTempDir().c_str());
        return AllocMisnObjVars() == 0;
    }();
    if (!ready || size == 0) return 0;
    FuzzWriteFile("simdata/ZR4X10.DAT", data, size);
    WorldDataFilesRec &f = WorldDataFiles;
    f.missionDataSize = (int32_t)size;
    f.missionData = static_cast<uint8_t *>(MemAlloc(size));
    f.missionDataEnd = f.missionData + size;
    ObjectTableBase = table.data();
    // A numbered mission checks the header's vehicle; a free flight does not.
    FlightKind = (data[0] & 1) ? 13 : 2;
    MissionInit();
    MemFree(f.missionData);
    f.missionData = f.missionDataEnd = nullptr;
    f.missionDataSize = 0;
    ObjectTableBase = nullptr;
    return 0;
}
