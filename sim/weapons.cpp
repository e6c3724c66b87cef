// Weapon firing and launch. Not built yet: no weapon fires.
#include "sim/weapons.h"

uint8_t FireKeyLatch;

int PlayerFireStep(MOBJ *) { return 0; }
int RemoteFireStep(MOBJ *) { return 0; }
int AiFireStep(MOBJ *) { return 0; }
void ObjectWeaponsDefault(MOBJ *) {}
int32_t ObjectStoreCount(const MOBJ *, uint16_t) { return -1; }
int FirstMissileReady(const MOBJ *, int *hardpoint)
{
    if (hardpoint) *hardpoint = 0;
    return 0;
}
