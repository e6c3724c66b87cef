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

// The player's g-load word of the head-up display (tenths of g, negative for positive g: level
// flight reads -10) and the outside-view byte of the view keys (1 while the view is outside
// the cockpit).
extern int32_t HudPlayerGLoad;
extern uint8_t ViewOutside;
// Computes the head-up display colour index from the display level.
void HudColourUpdate(void);
