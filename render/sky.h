// Sky, sun glare, far scene and clouds as the world frame and the scene driver call them: the
// sky passes and the black debug sky, the sun glare and the scene light direction, the
// far-scene pass with the far-view state it leaves for the world frame, the map grid, and the
// cloud puffs and deck. Not built yet: nothing is drawn; the far view asks for a depth clear
// in every frame, and the scene light comes from straight above.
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
void FarScenePass(void);
void MapGridPass(void);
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

// What the far-view update leaves for the world frame: the depth-clear request (1 in every
// frame) and the far-band byte (1 above 0x6720000 units, 0xFF below 0x318000, else 0).
struct FarViewStateRec {
    uint8_t depthClearRequest;
    uint8_t farBand;
};
extern FarViewStateRec g_farView;
// The eye's distance from the earth's centre in globe units (0x7FFFFFFF when it does not fit);
// at or below 5,000,000 the world frame draws the sun glare before the far scene.
extern int32_t FarSceneDistance;
