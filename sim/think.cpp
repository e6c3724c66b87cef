// Object think and AI tasking. Not built yet: no object thinks or reacts to a threat, so
// there is nothing to reset or forget; every object cruises at the default cruise speed.
#include "sim/think.h"

void ObjectThink(MOBJ *) {}
void ObjectThinkReset(void) {}
void AiForgetThreat(const MOBJ *) {}
int32_t AiCruiseSpeed(const MOBJ *) { return 9216; }
