// Sky, glare, far scene and clouds. Not built yet: nothing is drawn.
#include "render/sky.h"

FarViewStateRec g_farView;
int32_t FarSceneDistance;

void SkyFillBlack(void) {}
void SkyDraw(void) {}
void SunGlareDraw(void) {}
void SunLightDirectionSet(void) {}
void SunFlareDepthSet(void) {}
void FarScenePass(void) {}
void MapGridPass(void) {}
void CloudPuffsDraw(void) {}
void CloudDeckDrawPass0(void) {}
