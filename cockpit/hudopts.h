// Head-up display options and colours: the display level with its working copy and the five
// option switches (the settings apply sets them and collects them back at a normal quit), and
// the seven HUD colours with the palette colour index computed from the level. The colour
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

// The brightness levels: 0 the display is off; 1 .. 10 from dim to full; a level above 10
// (the option page writes 11 for "AUTO") is taken as 10.
enum : uint8_t { HUD_LEVEL_MAX = 10, HUD_SHADOW_LOW = 5, HUD_SHADOW_HIGH = 9 };
uint8_t HudLevelGet(void);

enum HudColourId : int {
    HUD_COLOUR_WARNING, HUD_COLOUR_BLUE, HUD_COLOUR_GREEN, HUD_COLOUR_WHITE, HUD_COLOUR_GREY,
    HUD_COLOUR_BROWN, HUD_COLOUR_YELLOW, HUD_COLOUR_COUNT
};
struct HudColour {
    uint8_t rgb[3];
    uint32_t pixel;  // the driver's pixel value
    float rgbF[3];   // byte / 256, for the texture font
};
struct HudColoursRec {
    HudColour c[HUD_COLOUR_COUNT];
    uint8_t colourIndex;    // the palette index of palette-indexed drawing
    uint8_t levelComputed;  // the level the colours were last computed for
};
extern HudColoursRec HudColours;

// The colours and the palette index from the current level, remembered as computed.
void HudColourUpdate(void);
// The palette index for a level at 16-bit depth or another depth.
uint8_t HudPaletteIndex(int level, bool sixteenBit);
// 1 when the shadow is drawn at this level (5 to 9).
inline bool HudShadowAt(int level) { return level >= HUD_SHADOW_LOW && level <= HUD_SHADOW_HIGH; }
