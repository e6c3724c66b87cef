// The shifted approach steps.
#include "sim/framesteps.h"

// One step of the smoothing family: the entry of stage 2^k moves by the difference shifted
// right by the first s from k down to 1 whose 2^s the difference exceeds, or to the target.
static int32_t SmoothStep(int32_t target, int32_t current, int maxShift)
{
    int64_t d = (int64_t)target - current;
    int64_t m = d < 0 ? -d : d;
    int s = maxShift;
    while (s > 0 && m <= ((int64_t)1 << s)) --s;
    return (int32_t)(current + (d >> s));
}

int32_t SmoothStepShift1(int32_t target, int32_t current) { return SmoothStep(target, current, 1); }
int32_t SmoothStepShift2(int32_t target, int32_t current) { return SmoothStep(target, current, 2); }
int32_t SmoothStepShift3(int32_t target, int32_t current) { return SmoothStep(target, current, 3); }
int32_t SmoothStepShift4(int32_t target, int32_t current) { return SmoothStep(target, current, 4); }
int32_t SmoothStepShift5(int32_t target, int32_t current) { return SmoothStep(target, current, 5); }
int32_t SmoothStepShift6(int32_t target, int32_t current) { return SmoothStep(target, current, 6); }
