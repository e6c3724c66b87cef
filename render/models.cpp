// The per-object model draw. Both entries end in the common draw: the translucent queue, the
// LOD tables and the depth-bias ladder, the static or the dynamic continuation (inside-view
// flags, the eye offset, table B) with the LOD choice, then the box set-up, the part animation,
// the transform, the dynamic-light flag, the haze and the display list. The model bytes are
// read in place with little-endian loads. Main thread only.
#include "render/models.h"

#include <cstring>

#include "cockpit/viewcmds.h"
#include "core/angles.h"
#include "core/debuglog.h"
#include "core/simclock.h"
#include "core/vecmath.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/drvvect.h"
#include "gfx/polydraw.h"
#include "gfx/scenestate.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "render/clouds.h"
#include "render/eyepoints.h"
#include "render/head.h"
#include "render/lighting.h"
#include "render/modelformat.h"
#include "render/modelslot.h"
#include "render/modelverts.h"
#include "render/polysubmit.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/world.h"

ModelDrawContextRec g_modelDraw;
SceneDrawItem SceneDynamicItem;
MOBJ SceneAttachedModel;
ShadowFrameStateRec g_shadowFrame;


namespace {

constexpr uint32_t kBiasFarDistance = 288;
constexpr int32_t kLodLevelsMax = 30;   // the step factor doubles per level
constexpr uint8_t kInsideStyleByte = 5;
constexpr int kLightShiftNear = 1, kLightShiftFar = 4;
constexpr float kHazeScale = 2.0f;
constexpr int32_t kTexLibObjects = 1;

inline uint32_t Rd32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
inline int16_t Rd16(const uint8_t *p) { return (int16_t)(uint16_t)(p[0] | p[1] << 8); }
inline void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

int32_t ModelRadius(const uint8_t *model) { return (int32_t)Rd32(model + MODEL_HDR_RADIUS); }

int32_t Saturate32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v; }

// Eye points of the viewed object drawn from inside (y up, z forward, model units): by the
// object's type, else by its category, else none.
using EyePoint = ModelEyePoint;
constexpr EyePoint kEyeByCategory[] = {{OBJCAT_PILOT, 216, 56}, {OBJCAT_EJECTION, 256, -48}};

EyePoint EyePointOf(const MOBJ *obj)
{
    for (const EyePoint &e : kModelEyeByType)
        if (obj->type == e.key) return e;
    for (const EyePoint &e : kEyeByCategory)
        if ((uint32_t)ObjectCategoryOf(obj) == e.key) return e;
    return {0, 0, 0};
}

// An angle brought into one turn.
int32_t Wrap(int32_t a)
{
    a %= kAngleFullTurn;
    return a < 0 ? a + kAngleFullTurn : a;
}

// Asks for the model of the item's variant into that variant's slot entry: the model library
// reads the item in the scenery record's layout.
void ModelRequest(const SceneDrawItem &item, ModelSlot *entry)
{
    uint8_t record[SCENERY_ITEM_LIST_AT + 4] = {};
    Put32(record + SCENERY_ITEM_CODE_AT, item.typeCode);
    record[SCENERY_ITEM_VARIANT_AT] = item.variant[0];
    Put32(record + SCENERY_ITEM_LIST_AT, ModelRefListHandle(item.modelList));
    FindStaticObjectModel(record, entry);
}

// LOD table B in place of A, unless the model has only one table. (A table-B draw has no
// inside-view flags to drop by the view's pitch class: both continuations start without any.)
void UseTableB(void)
{
    ModelDrawContextRec &m = g_modelDraw;
    if (m.lodTableB == m.lodTableA) {
        m.lodTable = m.lodTableA;
        return;
    }
    m.lodOther = m.lodTableA;
    m.lodTable = m.lodTableB;
    m.tableBInUse = 1;
}

void StaticContinuation(void)
{
    g_modelDraw.insideFlags = 0;
    if (g_modelDraw.tableMode == 1) UseTableB();
}

void DynamicContinuation(void)
{
    ModelDrawContextRec &m = g_modelDraw;
    const MOBJ *obj = m.currentObject;
    // Every dynamic draw starts from no inside-view flags: a table-B draw would otherwise keep
    // the flags of whatever object was drawn before and be placed around its eye offset.
    m.insideFlags = 0;
    const bool fromInside = obj == g_viewCore.viewedObject && CameraSelectors.outsideView == 0;
    if (m.tableMode == 1) {
        UseTableB();
        // The near pass draws the own aircraft from inside too: its faces hidden from inside
        // stay hidden there, as in the cockpit pass, or its skin shows around the eye.
        if (fromInside && (obj->Flags7 & FLAGS7_INSIDE_MODEL) && g_viewState.podViewMode == 0)
            m.insideFlags = INSIDE_DETAIL_SKIP;
        return;
    }
    if (!fromInside) return;
    if (!(obj->Flags7 & FLAGS7_INSIDE_MODEL)) {
        UseTableB();
        return;
    }
    m.insideFlags = INSIDE_WORLD_FIXED | (g_viewState.podViewMode == 0 ? INSIDE_DETAIL_SKIP : 0);
    g_polyRender.styleByte = kInsideStyleByte;
    ModelEyeOffsetCompute(obj);
}

// The box set-up, the part animation, the transform, the light flag, the haze and the display
// list of the chosen level.
void DrawChosenLevel(bool dynamic)
{
    ModelDrawContextRec &m = g_modelDraw;
    SceneDrawItem &item = *m.item;
    MOBJ *obj = m.currentObject;
    const bool boxItem = !dynamic && (item.drawFlags & DRAW_ITEM_TYPED) && item.typeCode == MODEL_TYPE_BOX_BUILDING;
    if (boxItem && m.model != DefaultBoxModel()) ModelTypeSetup(&item, m.model);
    if (!m.tableBInUse) ModelPartAnimate(m.lodEntry);
    else if (m.tableMode == 1) ModelPartAnimate(m.lodOther);

    if (dynamic && !(obj->Flags0 & FLAGS0_ACTIVE)) return;
    const ViewCoreParams &eye = g_viewCore;
    const int32_t altitude = dynamic ? obj->altitude : item.altitude;
    const int64_t dx = item.worldX - eye.eyeEwOffset, dy = (int64_t)altitude - eye.eyeAltitude,
                  dz = item.worldZ - eye.eyeNsOffset;
    const int64_t rel[3] = {(dx * (int64_t)g_eastWestScale.scale) >> 16, dy, dz};
    const int down = m.postShift < 8 ? 8 - m.postShift : 0;
    for (int k = 0; k < 3; k++) {
        m.origin[k] = Saturate32(rel[k]);
        m.eyeRelative[k] = Saturate32(rel[k] >> down);
    }
    m.objectPosition[0] = (int32_t)(uint32_t)item.worldX;
    m.objectPosition[1] = altitude;
    m.objectPosition[2] = (int32_t)(uint32_t)item.worldZ;

    const int32_t count = Rd16(m.vertexBlock);
    const uint8_t *vertices = m.vertexBlock + 2;
    int rejected;
    if (dynamic) {
        std::memcpy(m.rotation.e, obj->orientation, sizeof m.rotation.e);
        std::memcpy(m.orientation, obj->inverseF, sizeof m.orientation);
        rejected = ModelVertsFullAll(vertices, count);
    } else {
        m.rotation = Mat32{};
        m.rotation.e[4] = kFixed14One;
        // The box corners are stored turned already.
        if (item.typeCode == MODEL_TYPE_BOX_BUILDING) m.rotation.e[0] = m.rotation.e[8] = kFixed14One;
        else MatrixRotYFixed(item.heading, &m.rotation);
        Mat3f f;
        Mat3fFromHeading(item.heading, &f);
        std::memcpy(m.orientation, f.e, sizeof m.orientation);
        const int32_t firstCorner = ITEM_HEADER_FIRST_TRANSFORMED * (int32_t)MODEL_SHORT_VERTEX_BYTES;
        if (Rd32(m.model + MODEL_HDR_KIND) == MODEL_KIND_BOX && item.typeCode == MODEL_TYPE_BOX_BUILDING)
            rejected = ModelVertsHdrShort(item.headerVertices + firstCorner, item.headerVertexCount);
        else
            rejected = ModelVertsYawAll(vertices, count);
    }
    if (rejected) return;

    // What the drivers read of the object being drawn.
    ModelScaleWord = (int32_t)(m.modelScale * 65536.0f);
    ScenePolyState.decalDistance = m.distance;

    LightPipeState &light = g_lightPipe;
    light.modelNearLight = 0;
    if (!m.overheadLight) {
        // An object's own model looks for lights nearer than a store's or a large object's.
        const bool own = m.drawnFromObject && obj != &SceneAttachedModel && !(obj->Flags0 & FLAGS0_LARGE);
        light.modelNearLight = (uint8_t)LightNearPoint(m.objectPosition[0], m.objectPosition[1], m.objectPosition[2],
                                                       own ? kLightShiftNear : kLightShiftFar);
    }
    const float p[3] = {(float)(dx >> 8), (float)(dy >> 8), (float)(dz >> 8)};
    HazeFadeFactors(p, kHazeScale);

    DrawingViewedObject = dynamic && obj == eye.viewedObject ? 1 : 0;
    ModelMeshDraw(m.nodeList);
    DrawingViewedObject = 0;
}

void CommonDraw(uint8_t *model, bool dynamic)
{
    ModelDrawContextRec &m = g_modelDraw;
    m.model = model;
    m.floatUv = (Rd32(model + MODEL_HDR_FLAGS) & MODEL_FLAG_FLOAT_UV) ? 1 : 0;
    const int32_t altitude = dynamic ? m.currentObject->altitude : m.item->altitude;
    PolyQueueSelect(ModelDrawQueue(altitude, EyeLayerBand()));
    m.lodTableA = model + Rd32(model + MODEL_HDR_LOD_A);
    m.lodTableB = model + Rd32(model + MODEL_HDR_LOD_B);
    m.lodTable = m.lodTableA;
    m.lodOther = nullptr;
    m.tableBInUse = 0;
    g_polyDraw.textureLibrary = kTexLibObjects;
    ModelBiasLadderSet(m.distance, ModelRadius(model));
    if (dynamic) DynamicContinuation();
    else StaticContinuation();
    if (ModelLodChoose() == 0) DrawChosenLevel(dynamic);
    g_driverVect.DepthBias(0);
}

}  // namespace

int ModelDrawQueue(int32_t h, int eyeBand)
{
    const int32_t b = CloudBase, t = CloudTop;
    switch (eyeBand) {
    case 0:
        return h < b ? 2 : h < t ? 1 : 0;
    case 1:
        return (h >= b && h <= t) ? 2 : 1;
    default:
        return h < b ? 0 : h < t ? 1 : 2;
    }
}

void ModelBiasLadderSet(uint32_t distance, int32_t radius)
{
    ModelDrawContextRec &m = g_modelDraw;
    int32_t *b = m.biasLadder;
    if (m.biasStep && m.tableMode != 0 && !(m.drawnFromObject && m.shadowMode == 2)) {
        b[BIAS_CURRENT] += b[BIAS_OBJECT_STEP];
        if (b[BIAS_OBJECT_STEP] < 0) {
            if (b[BIAS_CURRENT] < b[BIAS_LOWER]) b[BIAS_CURRENT] = b[BIAS_LOWER];
        } else if (b[BIAS_CURRENT] > b[BIAS_UPPER]) {
            b[BIAS_CURRENT] = b[BIAS_UPPER];
        }
        return;
    }
    if (distance >= kBiasFarDistance) {
        b[BIAS_START] = b[BIAS_CURRENT] = 16;
        b[BIAS_STEP] = 1;
        b[BIAS_LOWER] = 10;
        b[BIAS_UPPER] = 40;
        return;
    }
    // Near objects: a bias falling with the cube of the distance, less for big models.
    const int64_t d = distance;
    int64_t a = d * d * d - ((int64_t)radius - 64) * 8192;
    if (a < 1) a = 1;
    int64_t q = (int64_t)(0x3000000u / (uint64_t)a);
    q = q < 20 ? 20 : q > 768 ? 768 : q;
    const int32_t k = 16 * (int32_t)(q >> 4);
    b[BIAS_START] = b[BIAS_CURRENT] = (int32_t)q;
    b[BIAS_STEP] = -(int32_t)(q >> 4);
    b[BIAS_UPPER] = (int32_t)q + k;
    b[BIAS_LOWER] = (int32_t)q - k < 1 ? 1 : (int32_t)q - k;
}

int ModelLodChoose(void)
{
    ModelDrawContextRec &m = g_modelDraw;
    int64_t d = m.distance;
    if (g_viewCore.scaleZ != g_viewParams.zoomZBase) d = ((int64_t)m.distance * g_viewCore.scaleZ) >> 7;
    const uint8_t *entry = m.lodTable;
    int32_t step = 1, level = 0;
    for (;;) {
        const int32_t limit = (int32_t)Rd32(entry + MODEL_LOD_DISTANCE);
        if (limit < 0 || limit >= d) break;
        if (level == kLodLevelsMax) {
            DebugTrap();  // a table without its end
            return 1;
        }
        entry += MODEL_LOD_BYTES;
        step *= 2;
        level++;
    }
    m.lodDistance = d;
    m.lodStep = step;
    m.lodLevel = level;
    m.lodEntry = entry;
    if ((int32_t)Rd32(entry + MODEL_LOD_DISTANCE) == MODEL_LOD_END) return 1;
    const int64_t radius = ModelRadius(m.model);
    m.levelFlags = Rd32(entry + MODEL_LOD_FLAGS);
    if (step <= 4 && radius * 8 >= d) m.levelFlags |= MODEL_LEVEL_NO_REJECT;
    m.vertexBlock = m.model + Rd32(entry + MODEL_LOD_VERTICES);
    m.nodeList = m.model + Rd32(entry + MODEL_LOD_NODES);
    // Far models are transformed at reduced precision.
    const uint8_t s = (uint8_t)Rd32(m.model + MODEL_HDR_SCALE), s2 = s / 2;
    m.scaleShift = s;
    if (radius * 8 < d) m.preShift = s, m.postShift = 0;
    else if (radius * 2 < d) m.preShift = s2, m.postShift = (uint8_t)(s - s2);
    else m.preShift = 0, m.postShift = s;
    m.derivedShift[0] = (int8_t)(8 - s);
    m.derivedShift[1] = (int8_t)(6 - m.postShift);
    return 0;
}

void ModelEyeOffsetCompute(const MOBJ *obj)
{
    ModelDrawContextRec &m = g_modelDraw;
    const ViewParams &v = g_viewParams;
    const EyePoint eyePoint = EyePointOf(obj);
    // The head turned within a quarter turn either way.
    int32_t h = Wrap(v.headHeading + v.viewShakeHeading);
    if (h >= 7200 && h <= 14399) h = 7200;
    else if (h >= 14400 && h <= 21600) h = 21600;
    const FixedSinCos sc = SinCosFixed(h);
    int32_t a = (sc.sine * (ObjectCategoryOf(obj) == OBJCAT_PILOT ? -8 : -16)) >> 12;
    const int32_t f = (sc.cosine * 12) >> 12;
    int32_t p = Wrap(v.headPitch + v.viewShakePitch + v.viewSagPitch);
    if (p >= 7201 && p <= 14400) p = 7200;
    else if (p >= 14401 && p <= 21599) p = 21600;
    if ((int16_t)v.headPitch >= 14400) a = (a * SinCosFixed(p).cosine) >> 14;
    const int32_t offset[3] = {
        2 * (a + HeadState.headOffsetX) - m.attachedOffset[0],
        2 * (eyePoint.y + HeadState.headOffsetY) - m.attachedOffset[1],
        2 * (eyePoint.z + f + HeadState.headOffsetZ) - m.attachedOffset[2],
    };
    // Twice the offset, brought to the precision of the store being drawn (1 for the object).
    int32_t shift = 1 - m.lodAdjust;
    shift = shift > 31 ? 31 : shift < -15 ? -15 : shift;
    for (int k = 0; k < 3; k++) m.eyeOffset[k] = shift >= 0 ? offset[k] >> shift : offset[k] * (1 << -shift);
}

void ModelDrawObject(uint32_t distance)
{
    ModelDrawContextRec &m = g_modelDraw;
    ModelSlotsForgetFreed();
    SceneDrawItem &item = SceneDynamicItem;
    m.drawnFromObject = 0;
    m.item = &item;
    m.distance = distance;
    uint32_t slotNumber;
    const uint32_t ownSlot = DRAW_ITEM_MISSION_MODELS | DRAW_ITEM_VARIANT_RELOAD;
    if ((item.drawFlags & DRAW_ITEM_TYPED) && !(item.drawFlags & ownSlot)) {
        slotNumber = item.typeCode;
    } else {
        if (!(item.drawFlags & DRAW_ITEM_SLOT_VALID)) ModelSlotAlloc(&item);
        slotNumber = item.slotWord;
    }
    const uint8_t variant = item.variant[0];
    if (slotNumber >= (uint32_t)MODEL_SLOTS || variant >= MODEL_SLOT_VARIANTS) {
        DebugTrap();
        return;
    }
    ModelSlotRec &slot = ModelSlotTable.slots[slotNumber];
    ModelSlot &entry = slot.variants[variant];
    uint8_t *model = entry.model;
    slot.variants[0].lastDraw = (uint32_t)SimClock.elapsedMs;
    if (item.typeCode != MODEL_TYPE_BOX_BUILDING && model) {
        if (slot.variants[0].typeCode != (int32_t)item.typeCode) {
            // Taken over by another type: the next frame finds the item a slot again.
            item.drawFlags &= ~DRAW_ITEM_SLOT_VALID;
            return;
        }
        // A variant another type filled while it shared the overflow slot is not this item's.
        if (entry.typeCode != (int32_t)item.typeCode) {
            entry = ModelSlot{};
            model = nullptr;
        }
    }
    if (variant != item.variant[1]) {
        item.variant[1] = variant;
        if (item.drawFlags & DRAW_ITEM_VARIANT_RELOAD) {
            ModelRequest(item, &entry);
            return;
        }
    }
    if (!model) {
        ModelRequest(item, &entry);
        return;
    }
    CommonDraw(model, false);
}

void ModelDrawOwn(void)
{
    ModelDrawContextRec &m = g_modelDraw;
    SceneDrawItem &item = SceneDynamicItem;
    m.drawnFromObject = 1;
    m.item = &item;
    m.distance = item.distance;
    MOBJ *obj = m.currentObject;
    if (!obj) {
        DebugTrap();
        return;
    }
    const uint32_t clock = (uint32_t)SimClock.elapsedMs;
    // FLAGS1_EXPLODING: the object is drawn only until its expiry time (its second timer).
    if ((obj->Flags1 & FLAGS1_EXPLODING) && clock > (uint32_t)obj->secondTimer) return;
    uint8_t *model = ModelFromHandle(obj->modelHandle);
    if (obj->modelEntryHandle) ModelRefEntryExpirySet(obj->modelEntryHandle, (int32_t)clock);
    if (!model) {
        obj->modelHandle = ModelHandleOf(FindObjectModel(item.typeCode, item.variant[0], obj));
        return;
    }
    CommonDraw(model, true);
}

int ModelRadiusOf(uint32_t modelHandle, int32_t *radius)
{
    const uint8_t *model = ModelFromHandle(modelHandle);
    if (!model) return 1;
    *radius = ModelRadius(model);
    return 0;
}

int ModelSlotRadius(uint16_t slot, int32_t *radius)
{
    const uint8_t *model = slot < MODEL_SLOTS ? ModelSlotTable.slots[slot].variants[0].model : nullptr;
    if (!model) return 1;
    *radius = ModelRadius(model);
    return 0;
}
