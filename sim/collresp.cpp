// Collision response. Not built yet: no collision has an effect.
#include "sim/collresp.h"

void ObjectCollisionResponse(MOBJ *) {}
void MissionObjectScoreKill(MOBJ *) {}
void WreckMarkPlace(MOBJ *, int) {}
void DeathViewStart(MOBJ *, int32_t) {}
void GroundTargetDestroyed(MissionObjectRecord *, MOBJ *) {}
