// Collision response, hits and wreck marks: what the collision code of an object's step means
// for it (a deck, a crash, a collision, a hit), its damage, kills, explosion and wreck.
#pragma once

struct MOBJ;

// The response to the collision code and partner that the object's step left in its scratch
// (ObjectStep, sim/objstep.h); uses and clears the network-collision-pending flag.
void ObjectCollisionResponse(MOBJ *obj);
