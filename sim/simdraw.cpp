// Simulation bytes the drivers read. Not built yet: both stay 0.
#include "sim/simdraw.h"

uint8_t TargetPodMode;
uint8_t ProjectileBlackLine;
