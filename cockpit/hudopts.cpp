// Head-up display options and the level's colours.
#include "cockpit/hudopts.h"

#include "cockpit/hud.h"
#include "gfx/d3ddrv.h"
#include "gfx/drvvect.h"
#include "gfx/imgformat.h"

// Zero-initialised, so the level starts at 0, the display-off level, until the settings are
// applied.
HudOptions g_hudOptions = {};
HudColoursRec HudColours;

namespace {
struct HudColourRange {
    uint8_t max[3], min[3];
};
// Each colour runs from its min row at the dim end to its max row at level 10. Rows must keep the
// order of HudColourId, which indexes them.
constexpr HudColourRange kRanges[HUD_COLOUR_COUNT] = {
    {{255, 64, 64}, {128, 32, 32}},   // warning
    {{96, 96, 255}, {48, 48, 128}},   // blue
    {{64, 255, 64}, {32, 80, 32}},    // HUD green
    {{240, 240, 240}, {96, 96, 96}},  // white
    {{128, 128, 128}, {64, 64, 64}},  // grey
    {{176, 112, 64}, {88, 56, 32}},   // brown
    {{176, 176, 0}, {88, 88, 0}},     // yellow
};

// Level 0 computes like 10 (its colours stay usable for what still draws); above 10 is 10.
int EffectiveLevel(int level) { return (level == 0 || level > HUD_LEVEL_MAX) ? HUD_LEVEL_MAX : level; }
}  // namespace

uint8_t HudLevelGet(void) { return g_hudOptions.level; }

// Steps from the ramp's lowest index in ten equal whole steps. A ramp from 100 to 195 has steps of
// 9, so level 5 gives 145.
uint8_t HudPaletteIndex(int level, bool sixteenBit)
{
    const HudPaletteRampRec &r = HudPaletteRamp;
    int highest = sixteenBit ? r.highest16 : r.highestOther;
    if (level > HUD_LEVEL_MAX) level = HUD_LEVEL_MAX;
    int product = ((highest - r.lowest) / 10) * level;
    // The product is 0 at level 0 or when the ramp spans fewer than 10 entries; both take the
    // highest index.
    return (uint8_t)(product == 0 ? highest : r.lowest + product);
}

// Must run again after a change of level or pixel format, since the drawing reads only the stored
// results.
void HudColourUpdate(void)
{
    int level = HudLevelGet();
    int k = EffectiveLevel(level);
    // level / 10 in 16 fraction bits, the product rounded.
    int32_t f16 = (k << 16) / 10;
    for (int i = 0; i < HUD_COLOUR_COUNT; i++) {
        HudColour &c = HudColours.c[i];
        for (int ch = 0; ch < 3; ch++) {
            int32_t lo = kRanges[i].min[ch], hi = kRanges[i].max[ch];
            // Level 5 makes f16 32768, so the green channel of HUD green becomes 80 + 88 = 168.
            // Level 10 makes it 65536 and reaches max exactly.
            int32_t v = lo + (int32_t)(((int64_t)(hi - lo) * f16 + 0x8000) >> 16);
            c.rgb[ch] = (uint8_t)v;
            c.rgbF[ch] = (float)c.rgb[ch] * (1.0f / 256.0f);
        }
        // Without the driver's converter the pixel stays 0.
        c.pixel = g_driverVect.ColorRgbToPixel ? g_driverVect.ColorRgbToPixel(c.rgb) : 0;
    }
    HudColours.colourIndex = HudPaletteIndex(level, ScreenPixelFormat == IMG_RGB_565 || ScreenPixelFormat == IMG_RGB_555 || ScreenPixelFormat == IMG_ARGB_1555);
    HudColours.levelComputed = (uint8_t)level;
    // A zero pixel keeps the previous text colour, so overlays do not turn to 0 while no converter
    // is set.
    if (HudColours.c[HUD_COLOUR_GREEN].pixel) HudTextColour = HudColours.c[HUD_COLOUR_GREEN].pixel;
}
