// Simulation steps the world frame runs at its end, and the simulation's smoothing steps: the
// timed event list counted down once a second, and the shifted approach steps. Owns the list.
// (The frame's callback list is the force-feedback timed list, sound/forcefb.h.)
#pragma once
#include <cstdint>

// Timed events: on every new second of the simulation clock every entry's countdown goes down
// by one; when it passes below 0 the routine runs and the entry's text screen is selected
// (none for -1). A null routine ends the list.
struct TimedEventEntry {
    void (*routine)(void);
    int32_t countdown;
    int32_t screenId;
};
extern TimedEventEntry *TimedEventList;
void TimedEventsStep(void);

// The smoothing family: current + (target - current) >> s, s the first of the entry's stage
// k down to 1 for which |target - current| > 2^s (6 over 64, 5 over 32, 4 over 16, 3 over 8,
// 2 over 4, 1 over 2); at 2 or less the value becomes the target.
int32_t SmoothStepShift1(int32_t target, int32_t current);
int32_t SmoothStepShift2(int32_t target, int32_t current);
int32_t SmoothStepShift3(int32_t target, int32_t current);
int32_t SmoothStepShift4(int32_t target, int32_t current);
int32_t SmoothStepShift5(int32_t target, int32_t current);
int32_t SmoothStepShift6(int32_t target, int32_t current);
