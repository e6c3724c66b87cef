// Head-up display options: the display level with its working copy and the five option
// switches; the settings apply sets them and collects them back at a normal quit. The colour
// inputs the palette code reads (g-load, outside view) are in gfx/cockpitdraw.h.
#pragma once
#include <cstdint>

#include "gfx/cockpitdraw.h"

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

// Computes the head-up display colour index from the display level.
void HudColourUpdate(void);
