// Object shadows: the shadow polygons of a model's display list projected along the light onto
// the terrain, and the box buildings' cached shadows. Not built yet: no shadow is drawn.
#pragma once
#include <cstdint>

// The shadow node (its data after the opcode word) of an object drawn from itself, and of a
// static object. Not built yet: nothing is drawn.
void DynamicShadowDraw(const uint8_t *shadow);
void StaticShadowDraw(const uint8_t *shadow);
// A box building's cached shadow polygon. Not built yet: nothing is drawn.
void BoxShadowPolygonDraw(void);
