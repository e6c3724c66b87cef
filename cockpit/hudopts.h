// Head-up display options: the display level with its working copy and the five option
// switches; the settings apply sets them and collects them back at a normal quit.
#pragma once
#include <cstdint>

struct HudOptions {
    uint8_t level;
    uint8_t levelWork;
    uint8_t onScreenRadar;
    uint8_t attitudeLadder;
    uint8_t iffMode;
    uint8_t altimeter;
    uint8_t autoRange;
};
extern HudOptions g_hudOptions;
