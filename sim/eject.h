// Ejection and parachute: the aircraft's ejection sequence from the canopy to the landed
// pilot, one step a frame.
#pragma once
#include <cstdint>

struct MOBJ;

// One step of the object's ejection sequence (nothing while no ejection runs).
void ObjectEjectStep(MOBJ *obj);

// Starts the object's ejection: 0 when it started, 1 when a sequence already runs.
int ObjectEjectStart(MOBJ *obj);
// The ejection seat's own step (its rocket and its states), run before its fall.
void EjectionSeatStep(MOBJ *seat);
// The pilot's step under the parachute (the canopy unfolding, the fall, the landing).
void ParachuteStep(MOBJ *pilot);
// The vertical speed of a falling piece toward the terminal speed t: within 225,508 of it by
// the frame-time approach (fraction 16); above it and falling, the gravity step g is added;
// else the drag accumulator approaches the speed >> shift by the fraction and g minus the
// accumulator is added.
void ParachuteVerticalStep(MOBJ *obj, int32_t terminal, int32_t gravity, int shift, int fraction);
