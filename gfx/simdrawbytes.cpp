// Storage of the simulation bytes the drivers read; 0 until the simulation sets them.
#include "gfx/simdrawbytes.h"

uint8_t TargetPodMode;
uint8_t ProjectileBlackLine;
