// Aircraft moving parts. Not built yet: no part moves and no bay door ever opens, so closing
// does nothing; no effect point starts an effect.
#include "sim/parts.h"

void PartPairACloseIfOpen(MOBJ *) {}
void ObjectPartsUpdate(MOBJ *) {}
void ObjectPartsStep(MOBJ *) {}
void ModelPartsPose(MOBJ *) {}
void ObjectPartsDeployCheck(MOBJ *) {}
void ObjectEffectPointsStep(MOBJ *, int) {}
