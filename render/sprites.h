// Sprites, glow sprites, model lights and screen quads. The model lights and light strings of
// a model's display list reach them here. Not built yet: nothing is drawn.
#pragma once
#include <cstdint>

// A model's light list (32-byte records) at night. Not built yet: nothing is drawn.
void ModelLightsDraw(const uint8_t *lights);
// A model's light-string list (80-byte records until -1): the blink timers and the lit
// strings. Not built yet: nothing is drawn.
void ModelLightStringsDraw(const uint8_t *strings);
