// Flight dynamics: rates, lags, attitude composition, stall and the gimbal guard, and the
// turbulence term of the attitude step.
#pragma once
#include <cstdint>

// The turbulence term the attitude step added to the player's pitch rate this frame.
extern int32_t AttitudeTurbulenceTerm;
