// Sky, sun glare and clouds as the world frame and the scene driver call them: the sky passes
// and the black debug sky, the sun glare and the scene light direction, and the cloud puffs
// and deck. Not built yet: nothing is drawn, and the scene light comes from straight above.
#pragma once
#include <cstdint>

void SkyFillBlack(void);
void SkyDraw(void);
void SunGlareDraw(void);
// The scene light vector from the sun, and the sun flare's depth probe.
void SunLightDirectionSet(void);
// The scene light vector: from the light towards the scene, in 2.14 and as a unit float copy.
struct SceneLightVectorRec {
    int32_t fix[3];
    float dir[3];
};
extern SceneLightVectorRec g_sceneLightVector;
void SunFlareDepthSet(void);
void CloudPuffsDraw(void);
void CloudDeckDrawPass0(void);
void CloudDeckDrawPass1(void);
// The cloud layer's bottom and top altitudes (world units), rewritten every frame by
// CloudLayerSetup from the mission; the top lies at least 10,000 feet above the bottom. Not
// built yet: the layer lies at the lowest base and top a mission can give it (4,000 and
// 15,840 feet).
extern int32_t CloudBase;
extern int32_t CloudTop;
void CloudLayerSetup(void);
