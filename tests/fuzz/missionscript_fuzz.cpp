// Fuzz target: the script interpreter over a mission data file "simdata\ZR4X10.DAT" of any
// bytes: the mission start (which runs the scripts twice), then script steps on a clock that
// moves a few seconds each, paused or not as the input's first byte says, with the image in a
// block of exactly the file's size.
// World inputs: simdata/ZR4X10.DAT
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/apppath.h"
#include "core/flowstate.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "mission/misnobj.h"
#include "mission/mission.h"
#include "mission/script.h"
#include "sim/mobj.h"
#include "sim/simloop.h"
#include "tests/fuzz/mission_fuzz.h"
#include "world/worlddata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || !FuzzMissionInstall(data, size)) return 0;
    // A numbered mission checks the header's vehicle; a free flight does not.
    FlightKind = (data[0] & 1) ? 13 : 2;
    SimExitCode = 0;
    SimPaused = 0;
    SimClock.simTimeMs = 0;
    MissionInit();
    for (int step = 0; step < 8; step++) {
        SimClock.simTimeMs += 2500;
        SimPaused = (data[0] & 2) && (step & 1) ? 1 : 0;
        // Objects become active as they would once placed, so the paused rule is reached.
        if (step == 4)
            for (int s = 0; s < OBJECT_TABLE_SLOTS; s++) SimObjectSlot(s)->Flags0 |= FLAGS0_ACTIVE;
        MissionScriptStep();
    }
    SimPaused = 0;
    SimExitCode = 0;
    FuzzMissionRemove();
    return 0;
}
