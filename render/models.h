// The per-object model draw as the scene driver drives it: a static object's model found
// through the model slots (render/modelslot.h), a simulation object's through its own cached
// model, each given its translucent queue, depth-bias ladder, level of detail, precision,
// rotation and eye offset, transformed (render/modelverts.h), flagged for dynamic light and
// haze and handed to the display list. Owns the draw context (the pass state the scene driver
// sets and the working state of one draw), the dynamic draw item, the attached-model record,
// the box-shadow budget of the frame and the model radius queries. The external stores that
// draw through the attached-model record are render/stores.h's.
#pragma once
#include <cstdint>

#include "core/fixmat.h"

struct MOBJ;
struct ModelRefList;

// The six words of the depth-bias ladder, in this order.
enum : int { BIAS_CURRENT, BIAS_START, BIAS_LOWER, BIAS_UPPER, BIAS_STEP, BIAS_OBJECT_STEP, BIAS_WORDS };
// Inside-view flags: the transforms' world-fixed mode (the viewed object drawn around the
// cockpit eye), and the face drawer's skip of the parts hidden from inside the cockpit.
enum : uint8_t { INSIDE_WORLD_FIXED = 1, INSIDE_DETAIL_SKIP = 2 };

struct SceneDrawItem;
struct ModelDrawContextRec {
    // Set by the scene driver and the store drawer.
    int32_t biasLadder[BIAS_WORDS];
    uint8_t tableMode;      // 0 normal, 1 near sub-passes (LOD table B), 2 the cockpit interior
    uint8_t shadowMode;
    uint8_t nearPass;       // set while the near pass draws
    uint8_t biasStep;       // 1 for objects from a distance of 0x120 on
    uint8_t overheadLight;  // while set the light direction is the fixed overhead one
    uint8_t dynamicObject;  // 16 while simulation objects are drawn
    MOBJ *currentObject;
    int32_t attachedOffset[3];
    int32_t lodAdjust;

    // One draw: the item and its model, the distance it was drawn at and whether it is the
    // current object's own model.
    SceneDrawItem *item;
    uint8_t *model;
    uint32_t distance;
    uint8_t drawnFromObject;
    uint8_t floatUv;           // bit 31 of the model's flags: polygon texture coordinates are floats
    // Levels of detail: the table in use and the other one, the chosen entry with its
    // distance, level and step factor (1, doubled per level), the flags handed to the vertex
    // transforms, and the entry's vertex block and node list.
    const uint8_t *lodTableA, *lodTableB;
    const uint8_t *lodTable;
    const uint8_t *lodOther;   // table A while table B is in use
    uint8_t tableBInUse;
    const uint8_t *lodEntry;
    int64_t lodDistance;
    int32_t lodLevel;
    int32_t lodStep;
    uint32_t levelFlags;
    uint8_t *vertexBlock;      // the i16 count, then the vertices
    const uint8_t *nodeList;
    // Precision: the model's scale byte s, its pre- and post-shift and the two derived shifts
    // (8 - s and 6 - post-shift).
    uint8_t scaleShift, preShift, postShift;
    int8_t derivedShift[2];
    // The object's position relative to the eye at the chosen precision (world units shifted
    // right by 8 - post-shift, x scaled east-west), and in whole world units: the model origin
    // of the vertex transforms.
    int32_t eyeRelative[3];
    int32_t origin[3];
    // The rotation: 2.14 by rows (a model vertex v goes to row r . v), and its float form by
    // rows, which the vertex lighting also turns normals with.
    Mat32 rotation;
    float orientation[9];
    // The inside-view flags and the eye offset in model units (the transforms' world
    // reference point while the world-fixed mode is on).
    uint8_t insideFlags;
    int32_t eyeOffset[3];
    // Written by the vertex transforms: view units per vertex unit. With the object's world
    // position it turns a model vertex into a world point for the vertex lighting.
    float modelScale;
    int32_t objectPosition[3];
};
extern ModelDrawContextRec g_modelDraw;

// A typed item's box-building header vertices: 13 corners of three i16 (little-endian, as the
// scenery record holds them at its byte 130).
enum : int { ITEM_HEADER_VERTICES = 13, ITEM_HEADER_FIRST_TRANSFORMED = 4 };
// The draw item the scene hands to the model drawer for every object it draws.
struct SceneDrawItem {
    uint32_t distance;
    uint32_t drawFlags;       // DRAW_ITEM_* and the bits of the model format and the shadows
    uint32_t typeCode;
    uint8_t variant[2];       // the variant to draw and the last one drawn
    uint16_t slotWord;        // the model slot while the slot-valid flag is set
    uint16_t heading;         // AngleUnits; a mission record's model word
    ModelRefList *modelList;
    // The object's position in the eye's zones (zone fractions, 64 bits across a zone border)
    // and relative to the eye in global units; its cell relative to the eye's cell.
    int64_t worldX, worldZ;
    int32_t altitude;
    int32_t relX, relY, relZ;
    int32_t relColumn, relRow;
    int32_t cellOriginX, cellOriginZ;
    uint32_t cellHandle, regionHandle;
    // A box building's header vertices: how many from vertex 4 on are transformed (4, or 9
    // with its shadow corners), and the corners.
    int16_t headerVertexCount;
    uint8_t headerVertices[ITEM_HEADER_VERTICES * 6];
    // A box building's words from its scenery object: the style (0 to 10), the height, width
    // and depth, the footprint corner words a, b, c, d (corners (+-a, +-c) and (+-b, +-d)) and
    // the wall normal (the heading as a unit direction times 16384, x and z).
    int16_t boxStyle;
    int16_t boxHeight, boxWidth, boxDepth;
    int16_t boxFootprint[4];
    int32_t wallNormal[2];
};
extern SceneDrawItem SceneDynamicItem;
// Draw flags of an item.
enum : uint32_t {
    DRAW_ITEM_TYPED = 0x2,            // models from the built-in list; the type code is the slot
    DRAW_ITEM_MISSION_MODELS = 0x8,   // models from the mission's list
    DRAW_ITEM_SLOT_VALID = 0x1000,    // the slot word is the item's slot
    DRAW_ITEM_VARIANT_RELOAD = 0x8000,  // a changed variant asks for its model again
};

// A simulation object's own model (g_modelDraw.currentObject with SceneDynamicItem, at the
// item's distance), and a mission or scenery object's model (SceneDynamicItem) at a distance.
// Neither reports whether anything was drawn.
void ModelDrawOwn(void);
void ModelDrawObject(uint32_t distance);

// Steps of the draw, callable alone. The translucent queue of an object at an altitude, by the
// eye's band against the cloud layer (0 below, 1 inside, 2 above).
int ModelDrawQueue(int32_t altitude, int eyeBand);
// The depth-bias ladder for a draw at a distance of a model of that radius.
void ModelBiasLadderSet(uint32_t distance, int32_t radius);
// The level of detail in g_modelDraw.lodTable for the draw's distance, with the near flag and
// the precision shifts of the current model: 0, or 1 when the object lies beyond its last level.
int ModelLodChoose(void);
// The eye offset of the viewed object drawn from inside.
void ModelEyeOffsetCompute(const MOBJ *obj);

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
// 0 with the radius of the model in a model slot (its variant 0), 1 for an empty slot.
int ModelSlotRadius(uint16_t slot, int32_t *radius);
