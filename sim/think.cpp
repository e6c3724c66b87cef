// Object think and AI tasking. Not built yet beyond the hand-over of the objects the AI does
// not task: missiles, bombs, ejection pieces and timed objects take their guidance or
// ballistic step; no other object thinks or reacts to a threat, so there is nothing to reset
// or forget; every object cruises at the default cruise speed.
#include "sim/think.h"

#include "sim/guidance.h"
#include "sim/mobj.h"

void ObjectThink(MOBJ *obj)
{
    switch (ObjectCategoryOf(obj)) {
    case OBJCAT_MISSILE: AirMissileThink(obj); break;
    case OBJCAT_BOMB:
    case OBJCAT_GUIDED_BOMB: BombThink(obj); break;
    case OBJCAT_EJECTION:
    case OBJCAT_PILOT: ShellThink(obj); break;
    case OBJCAT_TIMED: TimedObjectThink(obj); break;
    default: break;
    }
}
void ObjectThinkReset(void) {}
void AiForgetThreat(const MOBJ *) {}
int32_t AiCruiseSpeed(const MOBJ *) { return 9216; }
