// The per-object model draw: the translucent queue for the nine eye and object cases, the
// depth-bias ladder by distance and when stepped, the LOD choice with its end marks, the zoom,
// the near flag and the precision shifts, the eye offset from inside; the static draw through
// the slots (the box buildings' slot 2, requests, take-over, variant changes, pending loads,
// the overflow slot that never shows another type's model); the dynamic draw with its cached
// model, expiry, inside-view flags and the words the drivers read; and a scene-runner scene of
// two jets across a zone border.
#include "render/models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cockpit/viewcmds.h"
#include "core/angles.h"
#include "core/fixmat.h"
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
#include "render/head.h"
#include "render/lighting.h"
#include "render/modelformat.h"
#include "render/modelslot.h"
#include "render/modelverts.h"
#include "render/polysubmit.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "tests/world/model_fixture.h"
#include "world/modellib.h"
#include "world/worlddata.h"

namespace {

int g_depthBiasZeroes;

// A model of one level at every distance (or the levels given) whose vertices lie on the z axis
// from z0 on, so its reference point is vertex 0.
std::vector<uint8_t> LineModel(uint8_t scale, int16_t z0, int vertices = 3,
                               std::vector<uint32_t> distances = {MODEL_LOD_EVERY_DISTANCE})
{
    MkwModel m{};
    m.scale = scale;
    for (uint32_t d : distances) {
        MkwLevel level{};
        level.distance = d;
        for (int i = 0; i < vertices; i++) level.vertices.push_back({0, (int16_t)(10 * i), (int16_t)(z0 + i), {}, 0});
        m.levels.push_back(level);
    }
    return MkwModelBytes(m);
}

uint32_t Rd32(const uint8_t *p) { return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }

class ModelDraw : public ModelTest {
protected:
    const char *Tag() const override { return "modeldraw"; }
    struct Saved {
        ModelDrawContextRec draw = g_modelDraw;
        SceneDrawItem item = SceneDynamicItem;
        ModelSlotTableRec slots = ModelSlotTable;
        ViewCoreParams core = g_viewCore;
        ViewParams view = g_viewParams;
        CameraSelectorsRec selectors = CameraSelectors;
        ViewStateBytesRec state = g_viewState;
        DriverVect driver = g_driverVect;
        EastWestScale ew = g_eastWestScale;
        HeadStateRec head = HeadState;
        LightPipeState light = g_lightPipe;
        PolyRenderStateRec render = g_polyRender;
        int32_t base = CloudBase, top = CloudTop, scaleWord = ModelScaleWord;
        ScenePolyStateRec poly = ScenePolyState;
        ModelRefList *gen = WorldDataFiles.genModelList;
    };
    Saved *saved = new Saved;
    static MOBJ s_obj;

    void SetUp() override
    {
        ModelTest::SetUp();
        ClearModelSlots();
        ModelSlotTable.highWater = 0;
        ModelSlotTable.overflowLogged = 0;
        g_modelDraw = ModelDrawContextRec{};
        g_driverVect = g_driverNoopSet;
        g_depthBiasZeroes = 0;
        g_driverVect.DepthBias = [](int bias) { g_depthBiasZeroes += bias == 0; };
        g_viewCore = ViewCoreParams{};
        g_viewCore.eyeEwOffset = 0x10000000;
        g_viewCore.eyeNsOffset = 0x10000000;
        g_viewCore.eyeAltitude = 0x100000;
        g_viewCore.scaleZ = 256;
        g_viewParams.zoomZBase = 256;
        Mat4fIdentity(&g_viewParams.viewMatrixF);
        Mat4fIdentity(&g_viewParams.headMatrixF);
        g_viewParams.depthConstant = 1.0f / 320;
        g_eastWestScale.scale = 0x10000;
        CameraSelectors.outsideView = -1;
        g_viewState = ViewStateBytesRec{};
        HeadState = HeadStateRec{};
        CloudBase = 0x4000000;
        CloudTop = 0x8000000;
        SimClock.elapsedMs = 5000;
        s_obj = MOBJ{};
        NewLog();
    }
    void TearDown() override
    {
        g_modelDraw = saved->draw;
        SceneDynamicItem = saved->item;
        ModelSlotTable = saved->slots;
        g_viewCore = saved->core;
        g_viewParams = saved->view;
        CameraSelectors = saved->selectors;
        g_viewState = saved->state;
        g_driverVect = saved->driver;
        g_eastWestScale = saved->ew;
        HeadState = saved->head;
        g_lightPipe = saved->light;
        g_polyRender = saved->render;
        CloudBase = saved->base, CloudTop = saved->top, ModelScaleWord = saved->scaleWord;
        ScenePolyState = saved->poly;
        WorldDataFiles.genModelList = saved->gen;
        delete saved;
        ModelTest::TearDown();
    }

    // The shared item as a scenery or mission pass fills it: ahead of the eye by dz world units.
    SceneDrawItem &Item(uint32_t code, uint32_t flags, ModelRefList *list, uint8_t variant = 0, int64_t dz = 0x40000)
    {
        SceneDrawItem &item = SceneDynamicItem;
        item = SceneDrawItem{};
        item.typeCode = code;
        item.drawFlags = flags;
        item.modelList = list;
        item.variant[0] = item.variant[1] = variant;
        item.worldX = g_viewCore.eyeEwOffset;
        item.worldZ = g_viewCore.eyeNsOffset + dz;
        item.altitude = g_viewCore.eyeAltitude;
        return item;
    }
    // The model the common draw ran with, or null when the draw ended before it.
    uint8_t *DrawObject(uint32_t distance = 100)
    {
        g_modelDraw.model = nullptr;
        ModelDrawObject(distance);
        return g_modelDraw.model;
    }
    uint8_t *DrawOwn()
    {
        g_modelDraw.model = nullptr;
        ModelDrawOwn();
        return g_modelDraw.model;
    }
    // A list of the codes, each with its own model file (variants as further entries).
    ModelRefList *List(const std::vector<std::pair<uint32_t, int>> &codes)
    {
        std::vector<MkwRefEntry> entries;
        int n = 0;
        for (auto [code, variants] : codes)
            for (int v = 0; v < variants; v++, n++) {
                std::string file = "models/m" + std::to_string(n) + ".bin";
                Put(file, MkwModelFile(LineModel(8, (int16_t)(100 + n))));
                entries.push_back({code, 0, 0, "models\\m" + std::to_string(n) + ".bin", "M"});
            }
        return Attach(MkwModelRefList(0, entries));
    }
    static uint8_t *ModelOf(ModelRefList *l, int index) { return l->models[index].model.load(); }
};
MOBJ ModelDraw::s_obj;

}  // namespace

// ---- the steps ----------------------------------------------------------------------------

// Queue 2 is the eye's side of the cloud layer, 1 the layer, 0 beyond it.
TEST_F(ModelDraw, TheQueueFollowsTheObjectAndTheEyeAgainstTheCloudLayer)
{
    const int32_t b = CloudBase, t = CloudTop;
    struct Case {
        int eye;
        int32_t h;
        int queue;
    } cases[] = {
        {0, b - 1, 2}, {0, b, 1}, {0, t - 1, 1}, {0, t, 0},
        {1, b - 1, 1}, {1, b, 2}, {1, t, 2},     {1, t + 1, 1},
        {2, b - 1, 0}, {2, b, 1}, {2, t - 1, 1}, {2, t, 2},
    };
    for (const Case &c : cases) EXPECT_EQ(ModelDrawQueue(c.h, c.eye), c.queue) << c.eye << " " << c.h - b;
}

// Far objects get the fixed ladder; near ones a start falling with the cube of the distance,
// less for a big model; while stepping, the per-object step moves it toward its limit.
TEST_F(ModelDraw, TheDepthBiasLadderByDistanceAndWhenStepped)
{
    struct Case {
        uint32_t distance;
        int32_t radius;
        int32_t current, lower, upper, step;
    } cases[] = {
        {288, 64, 16, 10, 40, 1},     {5000, 9000, 16, 10, 40, 1},  {287, 64, 20, 4, 36, -1},
        {100, 64, 50, 2, 98, -3},     {10, 64, 768, 1, 1536, -48},  {100, 100, 71, 7, 135, -4},
        {100, 5000, 768, 1, 1536, -48},  // the radius term outweighs the cube: a held at 1
    };
    for (const Case &c : cases) {
        ModelBiasLadderSet(c.distance, c.radius);
        const int32_t *b = g_modelDraw.biasLadder;
        EXPECT_EQ(b[BIAS_CURRENT], c.current) << c.distance << " " << c.radius;
        EXPECT_EQ(b[BIAS_START], c.current) << c.distance;
        EXPECT_EQ(b[BIAS_LOWER], c.lower) << c.distance;
        EXPECT_EQ(b[BIAS_UPPER], c.upper) << c.distance;
        EXPECT_EQ(b[BIAS_STEP], c.step) << c.distance;
    }
    // Stepping: in a pass with a table mode, each object moves the current value by the
    // per-object step, held at the limit on the side it moves to.
    int32_t *b = g_modelDraw.biasLadder;
    const int32_t ladder[BIAS_WORDS] = {100, 100, 90, 120, 1, 15};
    std::memcpy(b, ladder, sizeof ladder);
    g_modelDraw.biasStep = 1;
    g_modelDraw.tableMode = 1;
    ModelBiasLadderSet(100, 64);
    EXPECT_EQ(b[BIAS_CURRENT], 115);
    ModelBiasLadderSet(100, 64);
    EXPECT_EQ(b[BIAS_CURRENT], 120);
    b[BIAS_OBJECT_STEP] = -25;
    ModelBiasLadderSet(100, 64);
    EXPECT_EQ(b[BIAS_CURRENT], 95);
    ModelBiasLadderSet(100, 64);
    EXPECT_EQ(b[BIAS_CURRENT], 90);
    EXPECT_EQ(b[BIAS_START], 100) << "the rest of the ladder stays";
    // Not for an object drawn from itself in shadow mode 2, nor without a table mode.
    g_modelDraw.drawnFromObject = 1;
    g_modelDraw.shadowMode = 2;
    ModelBiasLadderSet(100, 64);
    EXPECT_EQ(b[BIAS_CURRENT], 50);
    g_modelDraw.drawnFromObject = 0;
    g_modelDraw.tableMode = 0;
    ModelBiasLadderSet(300, 64);
    EXPECT_EQ(b[BIAS_CURRENT], 16);
}

// The walk stops at the first level whose distance is negative or not below D; the end mark
// -1 hides the object, any other negative distance draws it at every distance. A zoom other
// than the base scales D by zoomZ / 128; the near flag needs a step of at most 4 and
// radius x 8 >= D; the precision shifts follow the radius against D.
TEST_F(ModelDraw, TheLevelOfDetailByDistanceZoomAndSize)
{
    struct Case {
        std::vector<uint32_t> distances;
        uint32_t distance;
        int32_t zoom, zoomBase;
        int drawn;
        int32_t level;
        bool near;
    } cases[] = {
        {{(uint32_t)MODEL_LOD_END}, 0, 256, 256, 1, 0, false},
        {{(uint32_t)MODEL_LOD_END}, 100000, 256, 256, 1, 0, false},
        {{MODEL_LOD_EVERY_DISTANCE}, 0x7FFFFFFF, 256, 256, 0, 0, false},
        {{100, 200}, 100, 256, 256, 0, 0, true},
        {{100, 200}, 101, 256, 256, 0, 1, true},
        {{100, 200}, 201, 256, 256, 1, 2, false},  // past the last level: the end mark
        {{100, 200}, 60, 256, 128, 0, 1, true},    // D = 120
        {{100, 200}, 60, 64, 64, 0, 0, true},      // equal zooms: D = 60 whatever their value
        {{100, 200}, 180, 64, 256, 0, 0, true},    // zoomed out: D = 180 x 64 >> 7 = 90
        {{10, 20, 40, 80, MODEL_LOD_EVERY_DISTANCE}, 30, 256, 256, 0, 2, true},
        {{10, 20, 40, 80, MODEL_LOD_EVERY_DISTANCE}, 50, 256, 256, 0, 3, false},  // step 8
    };
    for (const Case &c : cases) {
        // No levels: the table is its end mark alone.
        const bool none = c.distances.size() == 1 && c.distances[0] == (uint32_t)MODEL_LOD_END;
        std::vector<uint8_t> model = LineModel(6, 50, 3, none ? std::vector<uint32_t>{} : c.distances);
        // Radius 100 (its word is what the choice reads).
        for (int i = 0; i < 4; i++) model[MODEL_HDR_RADIUS + i] = (uint8_t)(100 >> (8 * i));
        g_modelDraw.model = model.data();
        g_modelDraw.lodTable = model.data() + Rd32(model.data() + MODEL_HDR_LOD_A);
        g_modelDraw.distance = c.distance;
        g_viewCore.scaleZ = c.zoom;
        g_viewParams.zoomZBase = c.zoomBase;
        EXPECT_EQ(ModelLodChoose(), c.drawn) << c.distance << " " << c.zoom;
        EXPECT_EQ(g_modelDraw.lodLevel, c.level) << c.distance << " " << c.zoom;
        EXPECT_EQ(g_modelDraw.lodStep, 1 << c.level) << c.distance;
        if (c.drawn == 0) {
            EXPECT_EQ((g_modelDraw.levelFlags & MODEL_LEVEL_NO_REJECT) != 0, c.near) << c.distance << " " << c.zoom;
        }
    }
    // The near flag against a small radius; the precision shifts around radius x 2 and x 8.
    std::vector<uint8_t> model = LineModel(6, 50, 3);
    g_modelDraw.model = model.data();
    g_modelDraw.lodTable = model.data() + Rd32(model.data() + MODEL_HDR_LOD_A);
    g_viewCore.scaleZ = g_viewParams.zoomZBase = 256;
    const int32_t radius = (int32_t)Rd32(model.data() + MODEL_HDR_RADIUS);
    struct Shift {
        uint32_t distance;
        uint8_t pre, post;
        bool near;
    } shifts[] = {
        {(uint32_t)radius * 2, 0, 6, true},  {(uint32_t)radius * 2 + 1, 3, 3, true},
        {(uint32_t)radius * 8, 3, 3, true},  {(uint32_t)radius * 8 + 1, 6, 0, false},
    };
    for (const Shift &s : shifts) {
        g_modelDraw.distance = s.distance;
        ASSERT_EQ(ModelLodChoose(), 0);
        EXPECT_EQ(g_modelDraw.preShift, s.pre) << s.distance;
        EXPECT_EQ(g_modelDraw.postShift, s.post) << s.distance;
        EXPECT_EQ((g_modelDraw.levelFlags & MODEL_LEVEL_NO_REJECT) != 0, s.near) << s.distance;
        EXPECT_EQ(g_modelDraw.derivedShift[0], 2);
        EXPECT_EQ(g_modelDraw.derivedShift[1], 6 - s.post);
    }
    const uint8_t *entry = g_modelDraw.lodTable;
    EXPECT_EQ(g_modelDraw.lodEntry, entry);
    EXPECT_EQ(g_modelDraw.vertexBlock, model.data() + Rd32(entry + MODEL_LOD_VERTICES));
    EXPECT_EQ(g_modelDraw.nodeList, model.data() + Rd32(entry + MODEL_LOD_NODES));
}

// From inside, the eye sits at the type's (or category's) eye point, swings sideways and
// forward as the head turns (held at a quarter turn) and is moved by the head offsets and the
// attached model's offset; a store's LOD adjustment changes its precision.
TEST_F(ModelDraw, TheEyeOffsetFromInside)
{
    struct Case {
        uint32_t type;
        uint16_t heading, pitch;
        int32_t x, y, z;
    } cases[] = {
        {0x203, 0, 0, 0, 512, 2202 + 48},
        {0x202, 0, 0, 0, 420, 1808 + 48},
        {0x400, 0, 0, 0, 4096, 48},
        {0x777, 0, 0, 0, 0, 48},                   // no eye point
        {0x203, 7200, 0, -64, 512, 2202},          // 90 degrees: sideways only
        {0x203, 12000, 0, -64, 512, 2202},         // held at 90 degrees
        {0x203, 20000, 0, 64, 512, 2202},          // held at 270 degrees
        {0x203, 7200, 25600, -64 * SinCosFixed(25600).cosine >> 14, 512, 2202},  // looking up 40 degrees
        {0x203, 7200, 15000, 0, 512, 2202},        // looking up past 90 degrees: held at 270
        {0x203, 7200, 7000, -64, 512, 2202},       // looking down: no scaling
        {0xA01, 7200, 0, -32, 216, 56},            // an ejected pilot (category 10)
        {0x501, 0, 0, 0, 256, -48 + 48},           // shells and rockets (category 5)
    };
    for (const Case &c : cases) {
        s_obj.type = c.type;
        g_viewParams.headHeading = c.heading;
        g_viewParams.headPitch = c.pitch;
        g_viewParams.viewShakeHeading = g_viewParams.viewShakePitch = g_viewParams.viewSagPitch = 0;
        ModelEyeOffsetCompute(&s_obj);
        EXPECT_EQ(g_modelDraw.eyeOffset[0], c.x) << std::hex << c.type << std::dec << " " << c.heading;
        EXPECT_EQ(g_modelDraw.eyeOffset[1], c.y) << std::hex << c.type;
        EXPECT_EQ(g_modelDraw.eyeOffset[2], c.z) << std::hex << c.type << std::dec << " " << c.heading;
    }
    // The shake turns the head too; the head offsets, the attached offset and the LOD adjustment.
    s_obj.type = 0x203;
    g_viewParams.headHeading = 28000;
    g_viewParams.viewShakeHeading = 8000;  // 7200 after the wrap
    g_viewParams.headPitch = 0;
    HeadState.headOffsetX = 3, HeadState.headOffsetY = -8, HeadState.headOffsetZ = 10;
    g_modelDraw.attachedOffset[0] = 2, g_modelDraw.attachedOffset[1] = 4, g_modelDraw.attachedOffset[2] = -6;
    ModelEyeOffsetCompute(&s_obj);
    EXPECT_EQ(g_modelDraw.eyeOffset[0], (2 * (-64 + 3) - 2) >> 1);
    EXPECT_EQ(g_modelDraw.eyeOffset[1], (2 * (512 - 8) - 4) >> 1);
    EXPECT_EQ(g_modelDraw.eyeOffset[2], (2 * (2202 + 10) + 6) >> 1);
    g_modelDraw.lodAdjust = 1;
    ModelEyeOffsetCompute(&s_obj);
    EXPECT_EQ(g_modelDraw.eyeOffset[1], 2 * (512 - 8) - 4);
    g_modelDraw.lodAdjust = 3;
    ModelEyeOffsetCompute(&s_obj);
    EXPECT_EQ(g_modelDraw.eyeOffset[1], (2 * (512 - 8) - 4) * 4);
}

// ---- static objects -------------------------------------------------------------------------

// A typed item of type code 2 draws the box buildings' model of its variant from slot 2 and is
// given no slot of its own; with the mission-list flag it is.
TEST_F(ModelDraw, TypeCodeTwoUsesSlotTwoAndNeverAllocates)
{
    SceneDrawItem &item = Item(MODEL_TYPE_BOX_BUILDING, DRAW_ITEM_TYPED, nullptr);
    item.slotWord = 0x1234;
    const uint8_t corners[] = {0, 0, 0, 0, 100, 0};  // vertex 4 ahead of the eye
    std::memcpy(item.headerVertices + 4 * 6, corners, sizeof corners);
    item.headerVertexCount = 1;
    EXPECT_EQ(DrawObject(), ModelBuiltinBox(0));
    EXPECT_EQ(item.slotWord, 0x1234);
    EXPECT_EQ(item.drawFlags & DRAW_ITEM_SLOT_VALID, 0u);
    EXPECT_EQ(ModelSlotTable.highWater, 0);
    EXPECT_EQ(ModelSlotTable.slots[MODEL_SLOT_BOXES].variants[0].lastDraw, 5000u);
    EXPECT_EQ(g_depthBiasZeroes, 1);
    item.variant[0] = 1;
    EXPECT_EQ(DrawObject(), ModelBuiltinBox(1)) << "a variant change without 0x8000 still draws";
    EXPECT_EQ(item.variant[1], 1);
    EXPECT_EQ(ModelSlotTable.highWater, 0);
    // With its models from the mission's list a typed item has a slot of its own.
    item.drawFlags = DRAW_ITEM_TYPED | DRAW_ITEM_MISSION_MODELS;
    DrawObject();
    EXPECT_EQ(item.slotWord, MODEL_SLOT_FIRST);
    EXPECT_NE(item.drawFlags & DRAW_ITEM_SLOT_VALID, 0u);
}

// A model the lists free (a released region, an expired entry) is forgotten by every slot
// before the next draw, which asks its list again instead of drawing from freed memory.
TEST_F(ModelDraw, ASlotForgetsItsModelsOnceAListFreesOne)
{
    ModelRefList *l = List({{0x100, 1}});
    SceneDrawItem &item = Item(0x100, 0, l);
    DrawObject();
    ASSERT_EQ(DrawObject(), ModelOf(l, 0));
    FreeModelRefModel(l, 0);
    ASSERT_EQ(ModelOf(l, 0), nullptr);
    EXPECT_EQ(DrawObject(), nullptr) << "asked again";
    EXPECT_EQ(item.slotWord, MODEL_SLOT_FIRST) << "the slot keeps its owner";
    EXPECT_EQ(DrawObject(), ModelOf(l, 0));
}

// An item's first draw asks for its model and draws nothing; the next draws it. A slot taken
// over by another type makes the item find a slot again. A changed variant is stored; with
// 0x8000 it is asked for first.
TEST_F(ModelDraw, StaticItemsRequestTheirModelsAndNoticeATakeOver)
{
    ModelRefList *l = List({{0x100, 2}, {0x200, 1}});
    SceneDrawItem &item = Item(0x100, 0, l);
    EXPECT_EQ(DrawObject(), nullptr) << "the first draw only asks";
    EXPECT_EQ(item.slotWord, MODEL_SLOT_FIRST);
    EXPECT_NE(item.drawFlags & DRAW_ITEM_SLOT_VALID, 0u);
    EXPECT_EQ(ModelSlotTable.slots[3].variants[0].model, ModelOf(l, 0));
    EXPECT_EQ(DrawObject(), ModelOf(l, 0));
    EXPECT_EQ(ModelSlotTable.slots[3].variants[0].lastDraw, 5000u);

    // Variant 1: stored and asked for (no model yet), then drawn.
    item.variant[0] = 1;
    EXPECT_EQ(DrawObject(), nullptr);
    EXPECT_EQ(item.variant[1], 1);
    EXPECT_EQ(DrawObject(), ModelOf(l, 1));
    // With 0x8000 a change asks again even though the entry holds a model.
    item.drawFlags |= DRAW_ITEM_VARIANT_RELOAD;
    item.variant[0] = 0;
    EXPECT_EQ(DrawObject(), nullptr);
    EXPECT_EQ(DrawObject(), ModelOf(l, 0));

    // Another type takes slot 3 over once it has stood undrawn for ten seconds.
    SimClock.elapsedMs = 20000;
    SceneDrawItem mine = SceneDynamicItem;
    Item(0x200, 0, l);
    EXPECT_EQ(DrawObject(), nullptr);
    EXPECT_EQ(SceneDynamicItem.slotWord, MODEL_SLOT_FIRST);
    EXPECT_EQ(DrawObject(), ModelOf(l, 2));
    SceneDynamicItem = mine;
    EXPECT_EQ(DrawObject(), nullptr);
    EXPECT_EQ(SceneDynamicItem.drawFlags & DRAW_ITEM_SLOT_VALID, 0u) << "taken over";
    EXPECT_EQ(DrawObject(), nullptr) << "a new slot, asked for";
    EXPECT_EQ(SceneDynamicItem.slotWord, 4);
    EXPECT_EQ(DrawObject(), ModelOf(l, 0));
}

// With the loader thread taking the load, the slot entry is pending and nothing is drawn until
// a request after the model has arrived fills it; asking again meanwhile posts nothing.
TEST_F(ModelDraw, APendingLoadDrawsOnlyAfterItHasArrived)
{
    ModelRefList *l = List({{0x300, 1}});
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    SimTcpControl = t;
    SceneryStreamingOn[1] = 1;
    SceneDrawItem &item = Item(0x300, 0, l);
    EXPECT_EQ(DrawObject(), nullptr);
    const ModelSlot &entry = ModelSlotTable.slots[3].variants[0];
    EXPECT_EQ(entry.typeCode, -1);
    EXPECT_EQ(entry.model, nullptr);
    EXPECT_EQ(DrawObject(), nullptr);
    EXPECT_EQ(TcpPendingCount(t), 1);
    TcpDrain(t);
    EXPECT_EQ(DrawObject(), nullptr) << "the request copies the arrived model";
    EXPECT_EQ(entry.model, ModelOf(l, 0));
    EXPECT_EQ(item.slotWord, MODEL_SLOT_FIRST);
    EXPECT_EQ(DrawObject(), ModelOf(l, 0));
    SimTcpControl = nullptr;
    TcpDestroy(t);
}

// With every slot owned by recently drawn types, the types that come later share the overflow
// slot: the line is logged once, and an item is never drawn with another type's model, in
// either variant, however the two take turns.
TEST_F(ModelDraw, TheOverflowSlotNeverShowsAnotherTypesModel)
{
    ModelRefList *l = List({{0xA0, 2}, {0xB0, 2}});
    for (int32_t s = MODEL_SLOT_FIRST; s <= MODEL_SLOT_LAST; s++) {
        ModelSlotTable.slots[s].variants[0].typeCode = 0x10000 + s;
        ModelSlotTable.slots[s].variants[0].lastDraw = 4000;
    }
    SceneDrawItem a = Item(0xA0, 0, l), b = Item(0xB0, 0, l);
    int drawn[2] = {0, 0};
    for (int frame = 0; frame < 24; frame++) {
        for (int who = 0; who < 2; who++) {
            SceneDrawItem &it = who ? b : a;
            it.variant[0] = (uint8_t)((frame / 6) & 1);
            SceneDynamicItem = it;
            uint8_t *model = DrawObject();
            it = SceneDynamicItem;
            if (!model) continue;
            drawn[who]++;
            EXPECT_EQ(model, ModelOf(l, 2 * who + it.variant[0])) << "frame " << frame << " item " << who;
        }
        // Let one of the two stand alone for a few frames now and then.
        if (frame % 6 == 5) {
            for (int k = 0; k < 3; k++) {
                SceneDynamicItem = a;
                uint8_t *model = DrawObject();
                a = SceneDynamicItem;
                if (model) {
                    drawn[0]++;
                    EXPECT_EQ(model, ModelOf(l, a.variant[0])) << "frame " << frame;
                }
            }
        }
    }
    EXPECT_EQ(a.slotWord, MODEL_SLOT_OVERFLOW);
    EXPECT_GT(drawn[0], 0) << "an item alone on the overflow slot is drawn";
    std::string log = NewLog();
    size_t first = log.find("ERROR: OUT OF SPACE FOR MODEL POINTERS");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find("ERROR: OUT OF SPACE FOR MODEL POINTERS", first + 1), std::string::npos);
}

// ---- simulation objects ---------------------------------------------------------------------

namespace {

class ModelDrawOwnTest : public ModelDraw {
protected:
    ModelRefList *gen = nullptr;
    static constexpr uint32_t kCode = 0x40000123;  // found in "GEN.MRF"

    void SetUp() override
    {
        ModelDraw::SetUp();
        gen = List({{0x123, 1}});
        WorldDataFiles.genModelList = gen;
        s_obj.Flags0 = FLAGS0_ACTIVE;
        s_obj.type = 0x203;
        s_obj.altitude = g_viewCore.eyeAltitude;
        ObjectSetOrientation(&s_obj, 0, 0, 0);
        g_modelDraw.currentObject = &s_obj;
        SceneDrawItem &item = Item(kCode, 2, nullptr);
        item.distance = 100;
    }
};

}  // namespace

// The first draw finds the object's model and keeps its handle; later draws use it and renew
// the entry's expiry; an object past its expiry time is not drawn; a freed model is found
// again. The words the drivers read are set for the drawn object.
TEST_F(ModelDrawOwnTest, AnObjectKeepsItsModelAndIsDrawnWithIt)
{
    EXPECT_EQ(DrawOwn(), nullptr) << "the first draw finds the model";
    ASSERT_NE(s_obj.modelHandle, 0u);
    EXPECT_NE(s_obj.modelEntryHandle, 0u);
    EXPECT_EQ(gen->models[0].expiry, 0);
    SimClock.elapsedMs = 7000;
    EXPECT_EQ(DrawOwn(), ModelOf(gen, 0));
    EXPECT_EQ(gen->models[0].expiry, 7000);
    int32_t radius = 0;
    EXPECT_EQ(ModelRadiusOf(s_obj.modelHandle, &radius), 0);
    EXPECT_EQ(radius, (int32_t)Rd32(ModelOf(gen, 0) + MODEL_HDR_RADIUS));
    // Transformed ahead of the eye by the object's rotation, at one world unit a vertex unit.
    EXPECT_FLOAT_EQ(g_camVertices[0].z, 0x40000 + 100.0f);
    EXPECT_FLOAT_EQ(g_camVertices[2].y, 20.0f);
    EXPECT_EQ(g_intVertices[2][2], 102);
    EXPECT_EQ(ModelScaleWord, 0x10000);
    EXPECT_EQ(ScenePolyState.decalDistance, 100u);
    EXPECT_EQ(DrawingViewedObject, 0);
    EXPECT_EQ(g_depthBiasZeroes, 1);

    // Drawn only until its expiry time while the expiry is in force.
    s_obj.Flags1 |= FLAGS1_EXPLODING;
    s_obj.secondTimer = 6999;
    EXPECT_EQ(DrawOwn(), nullptr);
    s_obj.secondTimer = 7000;
    EXPECT_NE(DrawOwn(), nullptr);

    // An inactive object runs the draw's set-up but is not transformed.
    s_obj.Flags0 = 0;
    g_camVertices[0].z = -7;
    EXPECT_NE(DrawOwn(), nullptr);
    EXPECT_EQ(g_camVertices[0].z, -7);
    s_obj.Flags0 = FLAGS0_ACTIVE;

    // Once its model is freed the handle names nothing: the object asks again.
    DeAllocObjects(gen);
    EXPECT_EQ(ModelRadiusOf(s_obj.modelHandle, &radius), 1);
    EXPECT_EQ(DrawOwn(), nullptr);
    EXPECT_NE(ModelFromHandle(s_obj.modelHandle), nullptr);
    EXPECT_EQ(DrawOwn(), ModelOf(gen, 0));
}

// An object's own model looks for dynamic lights at range class 1, a large object or the
// attached-model record at 4; nothing is flagged in the overhead-light pass.
TEST_F(ModelDrawOwnTest, TheDynamicLightFlagByRangeClass)
{
    ASSERT_EQ(DrawOwn(), nullptr);
    const SceneDrawItem &item = SceneDynamicItem;
    const int32_t at[3] = {(int32_t)item.worldX + 3000, item.altitude, (int32_t)item.worldZ};
    const float white[3] = {1, 1, 1};
    LightTableClear();
    ASSERT_NE(LightAdd(1, 1, at, 1000, 0, white), nullptr);
    struct Case {
        MOBJ *obj;
        uint8_t flags0, overhead, near;
    } cases[] = {
        {&s_obj, FLAGS0_ACTIVE, 0, 0},                 // 3000 >> 1 is not within 1000
        {&s_obj, FLAGS0_ACTIVE | FLAGS0_LARGE, 0, 1},  // 3000 >> 4 is
        {&SceneAttachedModel, FLAGS0_ACTIVE, 0, 1},
        {&s_obj, FLAGS0_ACTIVE | FLAGS0_LARGE, 1, 0},
    };
    const uint32_t handle = s_obj.modelHandle;
    for (const Case &c : cases) {
        c.obj->Flags0 = c.flags0;
        c.obj->modelHandle = handle;
        c.obj->altitude = s_obj.altitude;
        std::memcpy(c.obj->orientation, s_obj.orientation, sizeof s_obj.orientation);
        g_modelDraw.currentObject = c.obj;
        g_modelDraw.overheadLight = c.overhead;
        g_lightPipe.modelNearLight = 7;
        ASSERT_NE(DrawOwn(), nullptr);
        EXPECT_EQ(g_lightPipe.modelNearLight, c.near) << (c.obj == &s_obj) << " " << (int)c.flags0;
    }
    SceneAttachedModel = MOBJ{};
    LightTableClear();
}

// The viewed object from inside is drawn around the cockpit eye (the world-fixed mode, with
// the detail skip while the pod view is off) with the inside style byte; without its
// inside-model bit it uses table B; in table mode 1 it uses table B and none of the flags the
// last draw left; seen from outside it is drawn as any object.
TEST_F(ModelDrawOwnTest, TheViewedObjectFromInsideIsDrawnAroundTheCockpitEye)
{
    ASSERT_EQ(DrawOwn(), nullptr);
    uint8_t *model = ModelFromHandle(s_obj.modelHandle);
    ASSERT_NE(model, nullptr);
    // Table B: the end mark after table A's one level, so a draw that uses it draws nothing.
    const uint32_t b = Rd32(model + MODEL_HDR_LOD_A) + MODEL_LOD_BYTES;
    for (int i = 0; i < 4; i++) model[MODEL_HDR_LOD_B + i] = (uint8_t)(b >> (8 * i));
    g_viewCore.viewedObject = &s_obj;
    CameraSelectors.outsideView = 0;
    SceneDynamicItem.distance = 0;
    s_obj.Flags7 = FLAGS7_INSIDE_MODEL;
    g_polyRender.styleByte = 0;

    EXPECT_EQ(DrawOwn(), model);
    EXPECT_EQ(g_modelDraw.insideFlags, INSIDE_WORLD_FIXED | INSIDE_DETAIL_SKIP);
    EXPECT_EQ(g_modelDraw.tableBInUse, 0);
    EXPECT_EQ(g_polyRender.styleByte, 5);
    EXPECT_EQ(g_modelDraw.eyeOffset[1], 512);
    EXPECT_EQ(g_modelDraw.eyeOffset[2], 2250);
    // Vertex 0 at (0, 0, 100) less the eye point, times 256, in the head's frame.
    EXPECT_FLOAT_EQ(g_camVertices[0].y, -512 * 256.0f);
    EXPECT_FLOAT_EQ(g_camVertices[0].z, (100 - 2250) * 256.0f) << "behind the eye, yet near: not rejected";
    EXPECT_EQ(g_lightPipe.modelNearLight, 0);
    g_viewState.podViewMode = 1;
    DrawOwn();
    EXPECT_EQ(g_modelDraw.insideFlags, INSIDE_WORLD_FIXED);
    g_viewState.podViewMode = 0;

    s_obj.Flags7 = 0;
    DrawOwn();
    EXPECT_EQ(g_modelDraw.tableBInUse, 1);
    EXPECT_EQ(g_modelDraw.lodTable, model + b);
    EXPECT_EQ(g_modelDraw.insideFlags, 0);

    s_obj.Flags7 = FLAGS7_INSIDE_MODEL;
    DrawOwn();
    ASSERT_EQ(g_modelDraw.insideFlags, INSIDE_WORLD_FIXED | INSIDE_DETAIL_SKIP);
    g_modelDraw.tableMode = 1;
    DrawOwn();
    EXPECT_EQ(g_modelDraw.tableBInUse, 1);
    // Nothing kept from the draw before but the skip of the faces hidden from inside.
    EXPECT_EQ(g_modelDraw.insideFlags, INSIDE_DETAIL_SKIP);
    s_obj.Flags7 = 0;
    DrawOwn();
    EXPECT_EQ(g_modelDraw.insideFlags, 0) << "drawn as any object once its inside-model bit is clear";
    s_obj.Flags7 = FLAGS7_INSIDE_MODEL;
    g_modelDraw.tableMode = 0;

    CameraSelectors.outsideView = -1;
    g_camVertices[0].z = 0;
    DrawOwn();
    EXPECT_EQ(g_modelDraw.insideFlags, 0);
    EXPECT_EQ(g_modelDraw.tableBInUse, 0);
    EXPECT_FLOAT_EQ(g_camVertices[0].z, 0x40000 + 100.0f);
}

// ---- a scene -----------------------------------------------------------------------------------

// Two jets, one in the next zone east of the eye, seen from the cockpit of the first and from
// an outside camera in the second's zone: both find their model, no slot runs out, and the run
// counts no internal error.
TEST(ModelScene, TwoJetsAcrossAZoneBorderRunClean)
{
    SceneRun r = TestRunScene("scene_models", ZR4_SOURCE_DIR "/tests/render/scenes/zone_border.scene", 12);
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    EXPECT_EQ(r.frames.size(), 12u);
    EXPECT_EQ(r.run.log.find("ERROR: OUT OF SPACE FOR MODEL POINTERS"), std::string::npos) << r.run.log;
    EXPECT_EQ(r.run.log.find("refused"), std::string::npos) << r.run.log;
    EXPECT_EQ(r.run.log.find("Setting default BOX model"), std::string::npos) << "the jet has its model";
    ExpectInOrder(r.run.log, {"scene_run: 12 frames, 0 internal errors", "Exit code: 0"});
}

// The sample models' scene: the parked jet, the jet flying away (a moving object) and the
// carrier, each watched by the outside camera: every model is found and the run is clean.
TEST(ModelScene, TheSampleModelsSceneRunsClean)
{
    SceneRun r = TestRunScene("scene_samplemodels", ZR4_SOURCE_DIR "/tests/render/scenes/models.scene", 60);
    EXPECT_EQ(r.run.status, 0) << r.run.log;
    EXPECT_EQ(r.frames.size(), 60u);
    EXPECT_EQ(r.run.log.find("Setting default BOX model"), std::string::npos) << r.run.log;
    EXPECT_EQ(r.run.log.find("is damaged"), std::string::npos) << r.run.log;
    EXPECT_EQ(r.run.log.find("refused"), std::string::npos) << r.run.log;
    ExpectInOrder(r.run.log, {"scene_run: 60 frames, 0 internal errors", "Exit code: 0"});
}

// A jet about 810 ft from an outside camera looking down on it over the bay: beyond the near
// list, so the object pass draws it after the near pass. Its light grey skin covers about a
// hundred pixels around the screen centre against the blue water (with the near pass's
// inverted depth compare left on it drew a handful).
TEST(ModelScene, AJetBeyondTheNearListIsDrawn)
{
    const char *scene = "view outside\ndaylight 65535\ntime 12:00\n"
                        "object 0x1C0004 37.6200 -122.3000 500 90\nwatch\neye 37.6215 -122.3000 1100\nframes 4\n";
    SceneRun r = TestRunScene("scene_farjet", scene, 4);
    ASSERT_EQ(r.run.status, 0) << r.run.log;
    ASSERT_EQ(r.frames.size(), 4u);
    const std::string tga = TestReadFile(r.frames.back());
    int grey = 0;
    for (int y = 280; y < 330; y++)
        for (int x = 360; x < 440; x++) {
            const uint8_t *p = TestTgaPixel(tga, x, y);
            ASSERT_NE(p, nullptr);
            const int b = p[0], g = p[1], red = p[2];
            if (std::abs(red - g) < 30 && std::abs(g - b) < 40 && std::max({red, g, b}) > 30) grey++;
        }
    EXPECT_GE(grey, 60) << r.frames.back();
}
