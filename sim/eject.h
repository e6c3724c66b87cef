// Ejection and parachute: the aircraft's ejection sequence from the canopy to the landed
// pilot, one step a frame.
#pragma once

struct MOBJ;

// One step of the object's ejection sequence (nothing while no ejection runs).
void ObjectEjectStep(MOBJ *obj);

// Starts the object's ejection: 0 when it started, 1 when a sequence already runs.
int ObjectEjectStart(MOBJ *obj);
