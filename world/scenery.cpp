// Scenery region files. Not built yet: only the drive letter is kept.
#include "world/scenery.h"

uint8_t DataDriveLetter;
