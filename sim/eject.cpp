// Ejection and parachute. Only the start mark and the vertical fall are built: no ejection
// sequence runs, the seat does nothing of its own and the pilot under the parachute falls with
// the canopy closed.
#include "sim/eject.h"

#include <cstdint>
#include <cstdlib>

#include "core/approx.h"
#include "sim/mobj.h"
#include "sim/stepsvc.h"

void ObjectEjectStep(MOBJ *) {}

// The sequence's steps are not built yet: starting it only marks the object as ejecting.
int ObjectEjectStart(MOBJ *obj)
{
    if (!obj || obj->ejectionState != 0) return 1;
    obj->ejectionState = 1;
    return 0;
}

void EjectionSeatStep(MOBJ *) {}

void ParachuteStep(MOBJ *pilot)
{
    ParachuteVerticalStep(pilot, -563771, FrameTimeScale(-2048 << 1), 5, 16);
}

void ParachuteVerticalStep(MOBJ *obj, int32_t terminal, int32_t gravity, int shift, int fraction)
{
    int32_t v = obj->velocity[1];
    if (std::llabs((int64_t)v - terminal) <= 225508) {
        v = ApproachByFrameTime(v, terminal, 16);
    } else if (v > terminal && v < 0) {
        v += gravity;
    } else {
        obj->dragAccumulator = ApproachByFrameTime(obj->dragAccumulator, v >> shift, fraction);
        v = (int32_t)((int64_t)v + gravity - obj->dragAccumulator);
    }
    obj->velocity[1] = v;
}
