// The collision and proximity scan. Not built yet: nothing collides.
#include "sim/collscan.h"

uint16_t CollisionScanObject(MOBJ *, MOBJ **partner)
{
    if (partner) *partner = nullptr;
    return 0;
}
