// The collision and proximity scan. Not built yet: nothing collides; the camera's record is
// kept at the eye by the step services.
#include "sim/collscan.h"

#include "sim/mobj.h"

MOBJ CollisionCameraObject;

int CollisionScanCamera(void) { return 0; }

uint16_t CollisionScanObject(MOBJ *, MOBJ **partner)
{
    if (partner) *partner = nullptr;
    return 0;
}

void ObjectCollisionInit(MOBJ *) {}
