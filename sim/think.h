// Object think and AI tasking: the decision step the object loop runs for every active
// object before it fires and moves, and the threat it is currently reacting to.
#pragma once
#include <cstdint>

struct MOBJ;

// The speed the AI cruises at (the AI speed schedule's cruise speed), by the object's type,
// side and task.
int32_t AiCruiseSpeed(const MOBJ *obj);
// The object's think step; the loop sets CurrentObject and CurrentSituation first.
void ObjectThink(MOBJ *obj);
// Clears the think target and both tick bytes (the loop runs it for the player before its
// motion step).
void ObjectThinkReset(void);
// The AI forgets the object as the threat it is reacting to (an object being removed).
void AiForgetThreat(const MOBJ *obj);
