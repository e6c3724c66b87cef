// World renderer. Not built yet: only the full-redraw countdown exists.
#include "render/worldrender.h"

uint8_t RenderFullRedrawCount;
uint32_t WorldFrameCounter;
uint8_t DrawingViewedObject;
uint8_t VehicleSelectActive;
ScenePolyStateRec ScenePolyState;
