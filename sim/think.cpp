// Object think and AI tasking. Not built yet: no object thinks or reacts to a threat, so
// there is nothing to reset or forget.
#include "sim/think.h"

void ObjectThink(MOBJ *) {}
void ObjectThinkReset(void) {}
void AiForgetThreat(const MOBJ *) {}
