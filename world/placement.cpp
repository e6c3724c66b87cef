// Object placement on the terrain and ground contact. Not built yet: no terrain cell is ever
// found under an object, and no model has contact points, so no contact plane is built.
#include "sim/mobj.h"
#include "world/world.h"

uint8_t GroundContactHullStrike;

int SetObjectOnTerrain(MOBJ *obj)
{
    if (obj) obj->heightAboveGround = obj->altitude;
    return 0;
}

int CalcObjectGroundContact(MOBJ *) { return 0; }

void SetupContactPoints(MOBJ *) {}

int CalcContactPlane(MOBJ *, int32_t *depth, int32_t *pitch, int32_t *roll)
{
    if (depth) *depth = 0;
    if (pitch) *pitch = 0;
    if (roll) *roll = 0;
    return 1;
}
