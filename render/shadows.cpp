// Object shadows. Not built yet: no shadow is drawn.
#include "render/shadows.h"

void DynamicShadowDraw(const uint8_t *) {}

void StaticShadowDraw(const uint8_t *) {}

void BoxShadowPolygonDraw(void) {}
