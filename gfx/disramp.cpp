// The displays' colour ramp: the base ramp runs through the first palette indices in order.
#include "gfx/disramp.h"

static DisplayColourRampRec BaseRamp(void)
{
    DisplayColourRampRec r{};
    for (int i = 0; i < DISPLAY_RAMP_BASE_WORDS; i++) r.base[i] = (uint16_t)i;
    return r;
}
DisplayColourRampRec DisplayColourRamp = BaseRamp();

void DisplayColourRampBuild(int displayMode)
{
    const bool modeTwo = displayMode == 2;
    uint16_t *out = DisplayColourRamp.words + (modeTwo ? 0 : DISPLAY_RAMP_BASE_WORDS);
    const uint16_t add = modeTwo ? 229 : 189;
    for (int i = 0; i < DISPLAY_RAMP_BASE_WORDS; i++) out[i] = (uint16_t)(DisplayColourRamp.base[i] + add);
}
