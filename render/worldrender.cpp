// World renderer. Not built yet: the full-redraw countdown and the sky values exist, the sky
// steps do nothing.
#include "render/worldrender.h"

uint8_t RenderFullRedrawCount;
SceneSkyState g_sceneSky;

void SkyFogColorByTime(void) {}
void SceneGroundHeightBlendStep(void) {}
