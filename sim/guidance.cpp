// Missile, bomb and shell guidance. Not built yet: the explosion cue marks the explosion as
// shown and plays nothing; the velocity always lies along the nose (no angle of attack).
#include "sim/guidance.h"

#include "sim/mobj.h"

void ExplosionNearEyeCue(MOBJ *obj)
{
    if (obj) obj->Flags5 |= FLAGS5_EXPLOSION_SHOWN;
}

AngleOfAttack ObjectAngleOfAttack(const MOBJ *) { return {0, 1 << 28, 0}; }
