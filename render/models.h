// Model drawing as the scene driver drives it: the model drawer's pass state (depth-bias
// ladder, table and shadow modes, near-pass byte, bias-step and overhead-light flags, the
// current object), the dynamic draw item every object draw fills, the per-object draw entries,
// the external stores, the box-shadow budget of the frame, the attached-model record and the
// model radius queries. Not built yet: no model is loaded, so the draws draw nothing and every
// radius query finds no model.
#pragma once
#include <cstdint>

struct MOBJ;
struct ModelRefList;

// The six words of the depth-bias ladder, in this order.
enum : int { BIAS_CURRENT, BIAS_START, BIAS_LOWER, BIAS_UPPER, BIAS_STEP, BIAS_OBJECT_STEP, BIAS_WORDS };
struct ModelDrawContextRec {
    int32_t biasLadder[BIAS_WORDS];
    uint8_t tableMode;      // 0 normal, 1 near sub-passes, 2 the cockpit interior
    uint8_t shadowMode;
    uint8_t nearPass;       // set while the near pass draws
    uint8_t biasStep;       // 1 for objects from a distance of 0x120 on
    uint8_t overheadLight;  // while set the light direction is the fixed overhead one
    uint8_t dynamicObject;  // 16 while simulation objects are drawn
    MOBJ *currentObject;
    int32_t attachedOffset[3];
    int32_t lodAdjust;
    // The current object's orientation (row-major), the model scale of the vertex transforms
    // (view units per vertex unit) and the object's world position: what the vertex lighting
    // turns a model vertex into a world point with.
    float orientation[9];
    float modelScale;
    int32_t objectPosition[3];
};
extern ModelDrawContextRec g_modelDraw;

// The draw item the scene hands to the model drawer for every object it draws.
struct SceneDrawItem {
    uint32_t distance;
    uint32_t drawFlags;
    uint32_t typeCode;
    uint8_t variant[2];
    uint16_t slotWord;
    uint16_t modelWord;
    ModelRefList *modelList;
    // The object's position in the eye's zones (zone fractions, 64 bits across a zone border)
    // and relative to the eye in global units; its cell relative to the eye's cell.
    int64_t worldX, worldZ;
    int32_t altitude;
    int32_t relX, relY, relZ;
    int32_t relColumn, relRow;
    int32_t cellOriginX, cellOriginZ;
    uint32_t cellHandle, regionHandle;
};
extern SceneDrawItem SceneDynamicItem;

// A simulation object's own model (g_modelDraw.currentObject with SceneDynamicItem), and a
// mission or scenery object's model at a distance.
void ModelDrawOwn(void);
void ModelDrawObject(uint32_t distance);
// The object's external stores.
void SceneDrawStores(MOBJ *obj);
// The built-in models' normals, set up once at start-up.
void BuiltinModelNormalsInit(void);

// The attached-model record (a pseudo object outside the object table) the stores draw with.
extern MOBJ SceneAttachedModel;

// The box-shadow budget of the frame and whether a box shadow was computed in it; the idle
// flag is 1 after a frame that computed none.
struct ShadowFrameStateRec {
    uint8_t boxBudget;
    uint8_t boxComputed;
    uint8_t idle;
};
extern ShadowFrameStateRec g_shadowFrame;

// 0 with the radius of the object's model (its model handle), 1 when it has none.
int ModelRadiusOf(uint32_t modelHandle, int32_t *radius);
// 0 with the radius of the model in a model slot, 1 for an empty slot.
int ModelSlotRadius(uint16_t slot, int32_t *radius);
