// Object think and AI tasking: the decision step the object loop runs for every active
// object before it fires and moves, and the threat it is currently reacting to.
#pragma once

struct MOBJ;

// The AI forgets the object as the threat it is reacting to (an object being removed).
void AiForgetThreat(const MOBJ *obj);
