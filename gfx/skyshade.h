// Sky drawing state that the scene's sky writes and the 2D layer reads and sets: the sky mode,
// the hour shade level and the byte that holds it.
#pragma once
#include <cstdint>

enum : uint8_t { SKY_MODE_HOUR_SHADE = 11 };
struct SkyShadeState {
    uint8_t skyMode;
    uint8_t shadeLevel;
    uint8_t shadeHold;
};
extern SkyShadeState g_skyShade;
