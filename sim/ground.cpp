// Ground contact, landing and take-off. Not built yet: the touchdown only sets the on-ground
// flag and the lift-off only clears it; the ground and air steps change nothing.
#include "sim/ground.h"

#include "sim/mobj.h"

void ObjectGroundContact(MOBJ *obj)
{
    if (obj) obj->Flags2 |= FLAGS2_ON_GROUND;
}

void ObjectLiftOff(MOBJ *obj)
{
    if (obj) obj->Flags2 &= (uint8_t)~FLAGS2_ON_GROUND;
}

void GroundStep(MOBJ *) {}
void AircraftAutoConfigStep(MOBJ *) {}
