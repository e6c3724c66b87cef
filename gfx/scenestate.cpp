// Storage of the scene values the drivers read.
#include "gfx/scenestate.h"

uint8_t RenderFullRedrawCount;
uint32_t WorldFrameCounter;
uint8_t DrawingViewedObject;
uint8_t VehicleSelectActive;
ScenePolyStateRec ScenePolyState;
SceneSkyState g_sceneSky;
uint32_t SceneLightLevel;
float SpriteLightColour[3];
SceneDrawBytesRec g_sceneDrawBytes;
