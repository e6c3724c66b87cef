// Simulator clock. Not built yet beyond the after-stall recovery count that the input layer
// reads; the clock's own work replaces this record in place.
#pragma once
#include <cstdint>

struct SimClockState {
    int8_t stallCountdown;  // frames left of the after-stall recovery
};
extern SimClockState SimClock;
