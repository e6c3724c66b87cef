// Object placement on the terrain and ground contact. Not built yet: no terrain cell is ever
// found under an object, and no model has contact points.
#include "sim/mobj.h"
#include "world/world.h"

uint8_t GroundContactHullStrike;

int SetObjectOnTerrain(MOBJ *obj)
{
    if (obj) obj->heightAboveGround = obj->altitude;
    return 0;
}

int CalcObjectGroundContact(MOBJ *) { return 0; }
