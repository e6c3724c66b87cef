// Sky and glare. Not built yet: nothing is drawn.
#include "render/sky.h"

SceneLightVectorRec g_sceneLightVector = {{0, -16384, 0}, {0.0f, -1.0f, 0.0f}};

void SkyFillBlack(void) {}
void SkyDraw(void) {}
void SunGlareDraw(void) {}
void SunLightDirectionSet(void) {}
void SunFlareDepthSet(void) {}
