// Sprites, glow sprites, model lights and screen quads. The model lights and light strings of
// a model's display list reach them here, and the terrain sampler and the cockpit's software
// pages look a texture library's image up. Not built yet but that lookup: nothing is drawn.
#pragma once
#include <cstdint>

struct G2dBitmap;

// A model's light list (32-byte records) at night. Not built yet: nothing is drawn.
void ModelLightsDraw(const uint8_t *lights);
// A model's light-string list (80-byte records until -1): the blink timers and the lit
// strings. Not built yet: nothing is drawn.
void ModelLightStringsDraw(const uint8_t *strings);

// Image `entry` of texture library `library` (TexLib ids), or null when that library is not
// loaded or has no such image.
G2dBitmap *TexLibEntryPtr(int32_t entry, int32_t library);
