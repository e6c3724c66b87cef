// Sky, glare and clouds. Not built yet: nothing is drawn.
#include "render/sky.h"

#include "core/worldpos.h"

SceneLightVectorRec g_sceneLightVector = {{0, -16384, 0}, {0.0f, -1.0f, 0.0f}};

void SkyFillBlack(void) {}
void SkyDraw(void) {}
void SunGlareDraw(void) {}
void SunLightDirectionSet(void) {}
void SunFlareDepthSet(void) {}
void CloudPuffsDraw(void) {}
void CloudDeckDrawPass0(void) {}
void CloudDeckDrawPass1(void) {}
int32_t CloudBase;
int32_t CloudTop;
void CloudLayerSetup(void)
{
    CloudBase = FeetToUnits(4000);
    CloudTop = FeetToUnits(15840);
}
