// Throttle keys, commanded speed and fuel burn: the speed half of an object's motion under its
// own power, and the speed lost to attitude and altitude.
#pragma once
#include <cstdint>

struct MOBJ;

// Throttle keys, engine, thrust, fuel and the commanded speed of one object, once a frame.
void SpeedAndFuelStep(MOBJ *obj);
// The speed lost to attitude and altitude; 0 for a falling object.
int32_t ObjectAttitudeScore(MOBJ *obj);
