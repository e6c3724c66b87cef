// The simulator clock's 16.16 frame factor (65,535 = one frame at 15 frames a second, the
// smoothed frame time), refreshed by the clock every frame and read by the approach steps.
// It starts at one nominal frame.
#pragma once
#include <cstdint>

inline int32_t FrameFactor16 = 65535;
