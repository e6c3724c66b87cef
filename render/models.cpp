// Model drawing. Not built yet: no model is loaded, so nothing is drawn and no radius known.
#include "render/models.h"

#include "sim/mobj.h"

ModelDrawContextRec g_modelDraw;
SceneDrawItem SceneDynamicItem;
MOBJ SceneAttachedModel;
ShadowFrameStateRec g_shadowFrame;

void ModelDrawOwn(void) {}
void ModelDrawObject(uint32_t) {}
void SceneDrawStores(MOBJ *) {}
void BuiltinModelNormalsInit(void) {}
int ModelRadiusOf(uint32_t, int32_t *) { return 1; }
int ModelSlotRadius(uint16_t, int32_t *) { return 1; }
