// The scene's polygon pipeline. Not built yet: the screen square draws nothing, nothing is
// ever queued, and no span state is kept.
#include "render/polypipe.h"

CloudLayerSideRec g_cloudLayerSide;

void ScreenSquareDraw(int, int, int, uint32_t, int32_t, int32_t) {}
void PolyQueuesReset(void) {}
void SceneCloudLayeredPass(void) {}
void DrawHookNop(void) {}
void ClearSpanRowsB(void) {}

uint8_t RenderFeatureFlags[RENDER_FEATURES];
