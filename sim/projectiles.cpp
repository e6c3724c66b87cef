// Projectile table. Not built yet: the records stay empty and the band draw draws nothing.
#include "sim/projectiles.h"

ProjectileRecord ProjectileTable[PROJECTILE_RECORDS];

void ProjectilesDrawBand(int32_t, int32_t, int) {}
