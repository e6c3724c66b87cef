// Simulation bytes the graphics drivers read (the simulation writes them): the targeting pod's mode (non-zero while the
// pod's view is shown: the drivers then draw in green only) and the projectile drawing's
// black-line byte.
#pragma once
#include <cstdint>

extern uint8_t TargetPodMode;
extern uint8_t ProjectileBlackLine;
