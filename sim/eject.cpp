// Ejection and parachute. Not built yet: no ejection runs.
#include "sim/eject.h"

#include "sim/mobj.h"

void ObjectEjectStep(MOBJ *) {}

// The sequence's steps are not built yet: starting it only marks the object as ejecting.
int ObjectEjectStart(MOBJ *obj)
{
    if (!obj || obj->ejectionState != 0) return 1;
    obj->ejectionState = 1;
    return 0;
}
