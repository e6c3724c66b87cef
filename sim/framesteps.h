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

// current + (target - current) >> s, s the first that applies of: 4 when |d| > 16 (Shift4
// only), 3 when |d| > 8 (Shift4 and Shift3), 2 when |d| > 4, 1 when |d| > 2, else 0.
int32_t SmoothStepShift2(int32_t target, int32_t current);
int32_t SmoothStepShift3(int32_t target, int32_t current);
int32_t SmoothStepShift4(int32_t target, int32_t current);
