// Flight dynamics: rates, lags, attitude composition, stall and the gimbal guard, and the
// turbulence term of the attitude step.
#pragma once
#include <cstdint>

struct MOBJ;

// The object's attitude step of the frame: rates, ground contact, attitude composition.
void ObjectMotionStep(MOBJ *obj);

// The turbulence term the attitude step added to the player's pitch rate this frame.
extern int32_t AttitudeTurbulenceTerm;
