// Aircraft moving parts. Not built yet: no part moves and no bay door ever opens, so closing
// does nothing; no effect point starts an effect; lowering the gear sets only the first gear
// part's state, since the types' part lists are not there yet.
#include "sim/parts.h"

#include "sim/mobj.h"

void GearDown(MOBJ *obj)
{
    if (!obj || ObjectOnGround(obj)) return;
    obj->parts[PART_GEAR].state = PART_STATE_DOWN;
    obj->Flags9 |= FLAGS9_STATE_CHANGED;
}

void PartPairACloseIfOpen(MOBJ *) {}
void ObjectPartsUpdate(MOBJ *) {}
void ObjectPartsStep(MOBJ *) {}
void ModelPartsPose(MOBJ *) {}
void ObjectPartsDeployCheck(MOBJ *) {}
void ObjectEffectPointsStep(MOBJ *, int) {}
