// Flight dynamics. Not built yet: there is no turbulence.
#include "sim/dynamics.h"

int32_t AttitudeTurbulenceTerm;
