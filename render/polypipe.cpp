// The scene's polygon pipeline. Not built yet: the screen square draws nothing, and no span
// state is kept.
#include "render/polypipe.h"

void ScreenSquareDraw(int, int, int, uint32_t, int32_t, int32_t) {}
void ClearSpanRowsB(void) {}

uint8_t RenderFeatureFlags[RENDER_FEATURES];
