// Collision response. Not built yet: no collision has an effect.
#include "sim/collresp.h"

void ObjectCollisionResponse(MOBJ *) {}
