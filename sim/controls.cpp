// Aircraft performance tables and the player's controls. Not built yet: the controls command
// nothing, no engine, speed or velocity changes; the current performance record holds only
// the words the object and flight steps read, those of the default type group; the load term
// is 0, and the performance load only picks the object's row of control rates.
#include "sim/controls.h"

#include "sim/mobj.h"
#include "sim/simconst.h"

PerformanceRecord CurrentPerformance = [] {
    PerformanceRecord r{};
    r.p[PERF_GROUND_STEER_SPEED] = 150;
    r.p[PERF_GROUND_STEER_FLOOR] = 40;
    r.p[PERF_SERVICE_CEILING] = 10106000;  // 55,000 feet
    r.p[PERF_STALL_FACTOR] = 23;
    return r;
}();
int32_t CurrentLoadTerm;
uint8_t CurrentControlRateRow = FRAME_ROW_CONTROL_RATES;

int16_t ControlRate(int word)
{
    return SimConst(SimConstFrameWord{CurrentControlRateRow, (uint8_t)(word & 15)});
}

void PlayerControlStep(MOBJ *player) { ObjectPerformanceLoad(player); }

void ObjectPerformanceLoad(MOBJ *obj)
{
    if (!obj) return;
    const uint16_t type = (uint16_t)obj->type;
    const bool rates29 = type == 0x208 || type == 0x209 || type == 0x210;
    CurrentControlRateRow = rates29 ? FRAME_ROW_CONTROL_RATES_29 : FRAME_ROW_CONTROL_RATES;
}
void ThrottleStep(MOBJ *) {}
void SpeedTermsStep(MOBJ *) {}
void VelocityStep(MOBJ *) {}
void AiSpeedSchedule(MOBJ *) {}
