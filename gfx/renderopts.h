// Scene options the renderer tests every frame and the palette code reads: clouds, the three
// head-movement options and the visibility level; the settings apply copies them from the
// settings record.
#pragma once
#include <cstdint>

struct RenderOptions {
    uint8_t clouds;
    uint8_t headMotion;           // the head leans and pitches with the load
    uint8_t headGEffects;         // the view sags with the vertical kick
    uint8_t virtualCockpitButton; // set: joystick button 2 does not take the head
    uint8_t visDistance;
};
extern RenderOptions g_renderOptions;
