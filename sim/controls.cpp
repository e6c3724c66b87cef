// Aircraft performance tables and the player's controls. Not built yet: the controls command
// nothing, no engine, speed or velocity changes, and the current performance record holds
// only the service ceiling of the default type group.
#include "sim/controls.h"

PerformanceRecord CurrentPerformance = [] {
    PerformanceRecord r{};
    r.p[PERF_SERVICE_CEILING] = 10106000;  // 55,000 feet
    return r;
}();

void PlayerControlStep(MOBJ *) {}
void ObjectPerformanceLoad(MOBJ *) {}
void ThrottleStep(MOBJ *) {}
void SpeedTermsStep(MOBJ *) {}
void VelocityStep(MOBJ *) {}
void AiSpeedSchedule(MOBJ *) {}
