// Object think and AI tasking. Not built yet: no object reacts to a threat, so there is
// nothing to forget.
#include "sim/think.h"

void AiForgetThreat(const MOBJ *) {}
