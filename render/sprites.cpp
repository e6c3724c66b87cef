// Sprites, glow sprites, model lights and screen quads. Not built yet: nothing is drawn.
#include "render/sprites.h"

void ModelLightsDraw(const uint8_t *) {}

void ModelLightStringsDraw(const uint8_t *) {}
