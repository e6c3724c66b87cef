// The colour ramp of the cockpit displays: 96 palette-index words that the flight start
// rebuilds from a base ramp of 48 for the display mode. Owns DisplayColourRamp.
#pragma once
#include <cstdint>

enum : int { DISPLAY_RAMP_BASE_WORDS = 48, DISPLAY_RAMP_WORDS = 96 };
struct DisplayColourRampRec {
    uint16_t base[DISPLAY_RAMP_BASE_WORDS];
    uint16_t words[DISPLAY_RAMP_WORDS];
};
extern DisplayColourRampRec DisplayColourRamp;
// Display mode 2: the first 48 words become the base ramp plus 229; any other mode: the
// second half becomes the base ramp plus 189.
void DisplayColourRampBuild(int displayMode);
