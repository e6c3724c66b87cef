// Aircraft moving parts. Not built yet: no part moves and no bay door ever opens, so closing
// does nothing; no effect point starts an effect; lowering the gear sets only the first gear
// part's state, since the types' part lists are not there yet (raising it clears that state);
// the catapult part of a carrier is reset whole.
#include "sim/parts.h"

#include "sim/mobj.h"

void GearDown(MOBJ *obj)
{
    if (!obj || ObjectOnGround(obj)) return;
    obj->parts[PART_GEAR].state = PART_STATE_DOWN;
    obj->Flags9 |= FLAGS9_STATE_CHANGED;
}

void GearUp(MOBJ *obj)
{
    if (!obj || ObjectOnGround(obj)) return;
    obj->parts[PART_GEAR].state = 0;
    obj->Flags9 |= FLAGS9_STATE_CHANGED;
}

void GearRetract(MOBJ *obj)
{
    if (!obj) return;
    obj->parts[PART_GEAR].state = 0;
    obj->parts[PART_GEAR].angle = 0;
    obj->Flags9 |= FLAGS9_STATE_CHANGED;
}

void CatapultPartClear(MOBJ *carrier, int number)
{
    if (!carrier || number < 1 || number > 4) return;
    carrier->parts[PART_CATAPULT_BASE + number].state = 0;
    carrier->Flags9 |= FLAGS9_STATE_CHANGED;
}

void PartPairACloseIfOpen(MOBJ *) {}
void ObjectPartsUpdate(MOBJ *) {}
void ObjectPartsStep(MOBJ *) {}
void ModelPartsPose(MOBJ *) {}
void ObjectPartsDeployCheck(MOBJ *) {}
void ObjectEffectPointsStep(MOBJ *, int) {}
void ObjectPartsReset(MOBJ *) {}

int PartBayDoorOpen(const MOBJ *) { return 0; }
int PartBayRowOffsets(const MOBJ *, int32_t *) { return 1; }
