// Scene options the renderer tests every frame and the palette code reads: clouds, the two
// head-movement switches and the visibility level; the settings apply copies them from the
// settings record.
#pragma once
#include <cstdint>

struct RenderOptions {
    uint8_t clouds;
    uint8_t headMotion;
    uint8_t headGEffects;
    uint8_t visDistance;
};
extern RenderOptions g_renderOptions;
