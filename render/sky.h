// Sky and sun glare as the world frame and the scene driver call them: the sky passes and the
// black debug sky, the sun glare and the scene light direction. Not built yet: nothing is
// drawn, and the scene light comes from straight above.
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
