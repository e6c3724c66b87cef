// Object trails. Not built yet: no trail record is ever attached, so a release only clears
// the object's link and flag, the reset has no records to free and nothing is drawn.
#include "render/trails.h"

#include "sim/mobj.h"

void ObjectTrailRelease(MOBJ *obj)
{
    if (!obj) return;
    obj->attachmentHandle = 0;
    obj->Flags3 &= (uint8_t)~FLAGS3_ATTACHMENT;
}

void ObjectTrailsReset(void) {}
void PhaseCounterStep(void) {}
void ObjectTrailsDrawBeams(void) {}
void ObjectTrailsDrawRibbons(void) {}
void CrashSitesDraw(void) {}
