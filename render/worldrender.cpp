// World renderer. Not built yet: the full-redraw countdown and the sky values exist, the sky
// steps do nothing.
#include "render/worldrender.h"

uint8_t RenderFullRedrawCount;
uint32_t WorldFrameCounter;
uint8_t DrawingViewedObject;
uint8_t VehicleSelectActive;
ScenePolyStateRec ScenePolyState;

SceneSkyState g_sceneSky;

void SkyFogColorByTime(void) {}
void SceneGroundHeightBlendStep(void) {}
uint32_t SceneLightLevel;
float SpriteLightColour[3];
void AmbientFromTimeOfDay(void) {}
void SpriteDrawScreen(int, int, int, const float *) {}
