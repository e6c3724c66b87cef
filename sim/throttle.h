// Throttle keys, commanded speed and fuel burn: the speed half of an object's motion under its
// own power, and the speed lost to attitude and altitude; the steering-limit step of the AI.
#pragma once
#include <cstdint>

struct MOBJ;

// Throttle keys, engine, thrust, fuel and the commanded speed of one object, once a frame.
void SpeedAndFuelStep(MOBJ *obj);
// The speed lost to attitude and altitude; 0 for a falling object.
int32_t ObjectAttitudeScore(MOBJ *obj);
// The steering-limit step: the AI's steering errors turned into bounded commanded rates.
void SteeringLimitStep(MOBJ *obj);
