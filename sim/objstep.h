// Per-object simulation step: terrain, warnings, the pilot, the moving parts, speed, motion
// and attitude, position integration, collisions and the renderer and network hooks of one
// object a frame, and the world-coordinate rebuild of any record with the object position
// layout.
#pragma once
#include <cstdint>

struct MOBJ;

// Advances one active object by one frame (the object loop calls it for every active slot).
void ObjectSimulate(MOBJ *obj);
// Grid cells, world coordinates and world altitude from the position fractions and zones.
void ObjectUpdateWorldCoords(MOBJ *obj);
// Two per-frame countdown bytes the step reads; the object loop counts them down to 0 once a
// frame while the simulation is not paused.
extern uint8_t ObjectStepCountdowns[2];
