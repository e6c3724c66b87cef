// The simulation's smoothing steps: the shifted approach steps.
#pragma once
#include <cstdint>

// The smoothing family: current + (target - current) >> s, s the first of the entry's stage
// k down to 1 for which |target - current| > 2^s (6 over 64, 5 over 32, 4 over 16, 3 over 8,
// 2 over 4, 1 over 2); at 2 or less the value becomes the target.
int32_t SmoothStepShift1(int32_t target, int32_t current);
int32_t SmoothStepShift2(int32_t target, int32_t current);
int32_t SmoothStepShift3(int32_t target, int32_t current);
int32_t SmoothStepShift4(int32_t target, int32_t current);
int32_t SmoothStepShift5(int32_t target, int32_t current);
int32_t SmoothStepShift6(int32_t target, int32_t current);
