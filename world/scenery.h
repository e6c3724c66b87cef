// Scenery region files: the loader's second-try drive letter.
#pragma once
#include <cstdint>

// The drive letter a region file read tries second.
extern uint8_t DataDriveLetter;
