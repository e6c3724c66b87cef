// Fuzz target: the mission start over a mission data file "simdata\ZR4X10.DAT" of any bytes:
// the script list, the first commands of the scripts and the navigation points, walked and
// converted in place, with the object table, the records and a block the size of the file.
// World inputs: simdata/ZR4X10.DAT
#include <cstdint>

#include "core/flowstate.h"
#include "mission/mission.h"
#include "tests/fuzz/mission_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || !FuzzMissionInstall(data, size)) return 0;
    // A numbered mission checks the header's vehicle; a free flight does not.
    FlightKind = (data[0] & 1) ? 13 : 2;
    MissionInit();
    FuzzMissionRemove();
    return 0;
}
