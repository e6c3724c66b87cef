// Object placement on the terrain and ground contact. Not built yet: no terrain cell is ever
// found under an object, no model has contact points, so no contact plane is built, and the
// eye's band against the cloud layer is measured when it is asked for.
#include "core/viewcore.h"
#include "render/clouds.h"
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

int EyeLayerBand(void)
{
    const int32_t h = g_viewCore.eyeAltitude;
    return h < CloudBase ? 0 : h < CloudTop ? 1 : 2;
}
