// External stores: the class table and its layouts; which objects show stores at all (expiry,
// distance, the virtual cockpit); which loaded rows are drawn (the option, the bay flags, the
// view-cone flags, the class rules); where a store is placed and at which precision and
// distance it is drawn; the inside view's draw around the cockpit eye; and the sample jet's
// stores in the scene runner's frames.
#include "render/stores.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "cockpit/panel.h"
#include "cockpit/viewcmds.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "render/modelformat.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/stationlayouts.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "sim/storemodels.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_stores.h"
#include "world/modellib.h"
#include "world/modelrefdata.h"

namespace {

// ---- the class table ---------------------------------------------------------------------------

// The row of a station in a layout.
const StationLayoutRow &RowOf(const StationLayoutRow *layout, int32_t station)
{
    while (layout->station != station && layout->station != -1) ++layout;
    return *layout;
}

int Rows(const StationLayoutRow *layout)
{
    int n = 0;
    while (layout[n].station != -1) n++;
    return n;
}

TEST(StationLayouts, EveryClassHasItsRowsAndAnythingElseNone)
{
    const struct {
        int32_t code;
        int rows;
    } cases[] = {{0x202, 30}, {0x203, 32}, {0x200, 33}, {0x208, 31}, {0x210, 21}, {0x211, 28},
                 {0x212, 28}, {0x209, 31}, {0x400, 0},  {0x50B, 2},  {0xA00, 1}};
    for (const auto &c : cases) {
        StationLayoutRow *layout = nullptr;
        ASSERT_EQ(TypeDescriptorFind(c.code, &layout), 1) << std::hex << c.code;
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(Rows(layout), c.rows) << std::hex << c.code;
        std::set<int32_t> stations;
        for (const StationLayoutRow *r = layout; r->station != -1; ++r) {
            EXPECT_TRUE(r->station >= 0 && r->station < STATION_ROW_BYTES) << std::hex << c.code;
            EXPECT_TRUE(stations.insert(r->station).second) << "station " << r->station << " twice";
            // Every holder names a row of the store model table, except the canopy that no
            // row fills.
            if (r->modelHolder == 0) {
                EXPECT_TRUE((c.code == 0x208 || c.code == 0x209) && r->storeClass == 0x500) << std::hex << c.code;
            } else {
                ASSERT_LE(r->modelHolder, (uint32_t)STORE_MODEL_ROWS);
            }
        }
    }
    for (int32_t code : {0, 0x201, 0x401, 0x50A, -1, 0x7FFFFFFF}) {
        StationLayoutRow *layout = StationLayout202;
        EXPECT_EQ(TypeDescriptorFind(code, &layout), 0) << std::hex << code;
        EXPECT_EQ(layout, nullptr);
    }
}

TEST(StationLayouts, TheRowsTheWeaponCodeRelyOn)
{
    // The first rows of 0x202, its wingtip rails, and the bay and escape rows of 0x203.
    const StationLayoutRow *a = StationLayout202, *b = StationLayout203;
    EXPECT_EQ(a[0].station, 0);
    EXPECT_EQ(a[0].storeClass, 0x506u);
    EXPECT_EQ(a[0].offset[1], 340);
    EXPECT_EQ(a[0].offset[2], 3626);
    EXPECT_EQ(a[1].station, 2);
    EXPECT_EQ(a[1].storeClass, 0x500u);
    EXPECT_EQ(a[1].offset[1], 800);
    EXPECT_EQ(a[1].offset[2], 3312);
    EXPECT_EQ(a[4].offset[0], -4448);
    EXPECT_EQ(a[5].offset[0], 4448);
    for (int k : {(int)STATION_BAY_ROW_FIRST, STATION_BAY_ROW_FIRST + 1}) {
        EXPECT_EQ(b[k].storeClass, 0u);
        EXPECT_EQ(b[k].offset[2], 1536);
    }
    EXPECT_EQ(b[1].offset[2], 4416);
    // Each weapon row carries the code of its store; the AIM-9L's model is the store model
    // table's AIM-9L.
    EXPECT_EQ(a[4].storeCode, 2002);
    EXPECT_EQ(StoreModelTable[a[4].modelHolder - 1].code, 0x401E0001u);
}

// Every code of the store model table has its model in the sample world: "GEN.MRF" (the store
// models written beside its vehicles) for the codes with bit 0x40000000, the generic list for
// the others; none falls back to the box.
TEST(StationLayouts, EveryStoreModelCodeHasItsSampleModel)
{
    const std::vector<MkwSingleModel> stores = MkwStoreModels();
    for (const StoreModelRow &row : StoreModelTable) {
        bool found = false;
        if (row.code & 0x40000000) {
            for (const MkwSingleModel &m : stores) found |= m.entry.code == (row.code & 0x1FFFFF);
        } else {
            for (const ModelGenericRow &g : ModelGenericRows) found |= g.code == row.code;
        }
        EXPECT_TRUE(found) << std::hex << row.code;
    }
    for (const MkwSingleModel &m : stores) EXPECT_FALSE(m.model.levels.empty()) << m.entry.name;
}

// ---- drawing -----------------------------------------------------------------------------------

// A model header with only its level-of-detail byte (the scale byte) set: the store drawer
// reads nothing else of it. Kept for the whole run, since model handles outlive a test.
uint8_t *TestModel(uint8_t lodByte)
{
    static std::vector<std::vector<uint8_t>> models;
    models.emplace_back(MODEL_HDR_BYTES, 0);
    models.back()[MODEL_HDR_SCALE] = lodByte;
    return models.back().data();
}

struct Drawn {
    uint32_t modelCode;
    int32_t lodAdjust;
    int32_t attached[3];
    uint32_t positionX, positionZ;
    int32_t altitude;
    uint32_t distance;
    int8_t outsideView;
    bool recordIsViewed;
    uint32_t ewScale;
    uint32_t type;
    uint8_t flags7;
};
std::vector<Drawn> s_drawn;

void RecordDraw(void)
{
    const MOBJ *rec = g_modelDraw.currentObject;
    ASSERT_EQ(rec, &SceneAttachedModel);
    ASSERT_NE(ModelFromHandle(rec->modelHandle), nullptr);
    s_drawn.push_back({rec->modelCode, g_modelDraw.lodAdjust,
                       {g_modelDraw.attachedOffset[0], g_modelDraw.attachedOffset[1], g_modelDraw.attachedOffset[2]},
                       rec->positionX, rec->positionZ, rec->altitude, SceneDynamicItem.distance,
                       CameraSelectors.outsideView, g_viewCore.viewedObject == rec, g_eastWestScale.scale, rec->type,
                       rec->Flags7});
}

class StoresDraw : public ::testing::Test {
protected:
    struct Saved {
        ViewCoreParams core = g_viewCore;
        CameraSelectorsRec selectors = CameraSelectors;
        ViewStateBytesRec state = g_viewState;
        ViewConeFlagsRec cone = g_viewConeFlags;
        EastWestScale ew = g_eastWestScale;
        ModelDrawContextRec draw = g_modelDraw;
        SceneDrawItem item = SceneDynamicItem;
        SceneCalls calls = g_sceneCalls;
        uint64_t clock = SimClock.elapsedMs;
        uint8_t *table = ObjectTableBase;
        StoreModelRow models[STORE_MODEL_ROWS];
    };
    Saved *saved = new Saved;
    std::vector<uint8_t> table = std::vector<uint8_t>(OBJECT_TABLE_SLOTS * sizeof(MOBJ), 0);
    MOBJ *carrier = nullptr;
    // Store models at level-of-detail byte 9 under a carrier model at 7, whose model units are
    // two world units (the attached offset is the body offset itself).
    uint8_t *storeModel = TestModel(9), *carrierModel = TestModel(7);

    void SetUp() override
    {
        std::memcpy(saved->models, StoreModelTable, sizeof StoreModelTable);
        for (StoreModelRow &r : StoreModelTable) r.model = storeModel;
        ObjectTableBase = table.data();
        std::memset(StationTable, 0, sizeof StationTable);
        g_sceneCalls.ModelDrawOwn = RecordDraw;
        s_drawn.clear();
        g_viewState.externalStores = 1;
        g_viewState.virtualCockpit = 0;
        g_viewConeFlags = {0, 0};
        CameraSelectors.outsideView = -1;
        g_eastWestScale.scale = g_eastWestScale.inverse = 0x10000;
        SimClock.elapsedMs = 5000;
        carrier = SimObjectSlot(1);
        carrier->Flags0 = FLAGS0_ACTIVE;
        carrier->type = 0x203;
        carrier->eyeDistance = 0x200;
        carrier->modelHandle = ModelHandleOf(carrierModel);
        carrier->zoneX = 4;
        carrier->zoneZ = 5;
        carrier->positionX = 0x1000000;
        carrier->positionZ = 0x2000000;
        carrier->altitude = 0x100000;
        carrier->heightAboveGround = 0x40000;
        // Level, heading north: body x is east, y up, z north.
        for (int k = 0; k < 3; k++) carrier->orientation[4 * k] = 0x4000;
        g_viewCore.viewedObject = SimObjectSlot(0);
    }
    void TearDown() override
    {
        std::memcpy(StoreModelTable, saved->models, sizeof StoreModelTable);
        std::memset(StationTable, 0, sizeof StationTable);
        g_viewCore = saved->core;
        CameraSelectors = saved->selectors;
        g_viewState = saved->state;
        g_viewConeFlags = saved->cone;
        g_eastWestScale = saved->ew;
        g_modelDraw = saved->draw;
        SceneDynamicItem = saved->item;
        g_sceneCalls = saved->calls;
        SimClock.elapsedMs = saved->clock;
        ObjectTableBase = saved->table;
        delete saved;
    }
    void Load(std::initializer_list<int> stations)
    {
        for (int s : stations) StationTable[1][s] = 1;
    }
    // The store model codes drawn, in order.
    std::vector<uint32_t> Codes() const
    {
        std::vector<uint32_t> v;
        for (const Drawn &d : s_drawn) v.push_back(d.modelCode);
        return v;
    }
};

TEST_F(StoresDraw, ObjectsShowStoresOnlyNearTheEyeBeforeTheirExpiry)
{
    const struct {
        uint32_t type, distance;
        uint8_t flags1;
        int32_t expiry;
        int visible;
    } cases[] = {
        {0x203, 0x300, 0, 0, 1},      {0x203, 0x301, 0, 0, 0},     {0x400, 0x3000, 0, 0, 1},
        {0x400, 0x3001, 0, 0, 0},     {0xA00, 0xFFFFFFFF, 0, 0, 1}, {0x50B, 0x301, 0, 0, 0},
        {0x203, 0x10, FLAGS1_EXPLODING, 4999, 0}, {0x203, 0x10, FLAGS1_EXPLODING, 5000, 1},
        {0x203, 0x10, 0, 0, 1},
    };
    for (const auto &c : cases) {
        carrier->type = c.type;
        carrier->eyeDistance = c.distance;
        carrier->Flags1 = c.flags1;
        carrier->secondTimer = c.expiry;
        EXPECT_EQ(SceneStoresVisible(carrier), c.visible) << std::hex << c.type << " at " << c.distance;
    }
    // The whole draw: a loaded station of a near aircraft is drawn, of a far one not.
    carrier->type = 0x203;
    carrier->Flags1 = 0;
    Load({11});
    carrier->eyeDistance = 0x301;
    SceneDrawStores(carrier);
    EXPECT_TRUE(s_drawn.empty());
    carrier->eyeDistance = 0x300;
    SceneDrawStores(carrier);
    EXPECT_EQ(s_drawn.size(), 1u);
}

TEST_F(StoresDraw, TheViewedAircraftsBayFlagsHideItsBombsButNotItsFirstMissiles)
{
    // Class 0 (AIM-9L, 7), class 1 (AIM-120, 11), 0x600 (MK-82, 21), 0x700 (GBU-15, 31), and the
    // crew position (0), which no bay flag hides.
    Load({0, 7, 11, 21, 31});
    const std::vector<uint32_t> all = {0x401E8003, 0x401E0001, 0x401E0003, 0x401E0008, 0x401E0005};
    SceneDrawStores(carrier);
    EXPECT_EQ(Codes(), all) << "another aircraft: every loaded row";

    g_viewCore.viewedObject = carrier;
    s_drawn.clear();
    SceneDrawStores(carrier);
    EXPECT_EQ(Codes(), all) << "the viewed aircraft with bay flags 0";

    carrier->selectedWeaponClass = 0x20;  // bay flag 2
    g_viewConeFlags.wide = 1;             // and 1
    s_drawn.clear();
    SceneDrawStores(carrier);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x401E8003, 0x401E0001}));

    carrier->selectedWeaponClass = 0;  // bay flags 1: no weapon row
    s_drawn.clear();
    SceneDrawStores(carrier);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{0x401E8003});

    // The external-stores option off hides every weapon row of every aircraft.
    g_viewConeFlags.wide = 0;
    g_viewCore.viewedObject = nullptr;
    g_viewState.externalStores = 0;
    s_drawn.clear();
    SceneDrawStores(carrier);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{0x401E8003});
}

// A layout of the escape and special classes, which no aircraft layout holds all of.
StationLayoutRow s_special[] = {
    {1, 0x401, 0, 1, {100, 200, 300}},   // drawn at the ground under the carrier
    {2, 0x500, 0, 2, {10, 20, 30}},      // canopy: always
    {3, 0x50B, 0, 9, {0, 88, 8}},        // seat: hidden by the narrow cone
    {4, 0xA00, 0, 11, {0, 0, 0}},        // pilot: only with the first flag byte's bit 0
    {6, 0x50A, 0, 10, {0, 0, 0}},        // parachute of the second crew figure
    {9, 0x50A, 0, 10, {0, 0, 0}},        // and of the first
    {12, 0x600, 3001, 20, {0, -100, 0}}, // a bomb on an empty station: nothing
    STATION_LAYOUT_END,
};

TEST_F(StoresDraw, ThePlaceThePrecisionAndTheDistanceOfAStore)
{
    Load({1, 2});
    StoresDrawLayout(carrier, s_special);
    ASSERT_EQ(s_drawn.size(), 2u);
    for (const Drawn &d : s_drawn) {
        EXPECT_EQ(d.lodAdjust, 9 - 7) << "the store's byte less the carrier's";
        EXPECT_EQ(d.distance, 0x200u) << "the carrier's";
        EXPECT_EQ(d.outsideView, -1) << "drawn as from outside";
        EXPECT_FALSE(d.recordIsViewed);
    }
    // The wake: under the carrier at its ground, raised by 0x800, with no attached offset.
    EXPECT_EQ(s_drawn[0].positionX, carrier->positionX);
    EXPECT_EQ(s_drawn[0].positionZ, carrier->positionZ);
    EXPECT_EQ(s_drawn[0].altitude, 0x100000 - 0x40000 + 0x800);
    EXPECT_EQ(s_drawn[0].attached[0], 0);
    // The canopy at its body offset turned with the carrier (east-west scaled by the latitude's
    // scale, here 1.0); the attached offset is the row's.
    EXPECT_EQ(s_drawn[1].positionX, carrier->positionX + 10);
    EXPECT_EQ(s_drawn[1].altitude, 0x100000 + 20);
    EXPECT_EQ(s_drawn[1].positionZ, carrier->positionZ + 30);
    EXPECT_EQ(s_drawn[1].attached[2], 30);
    EXPECT_EQ(g_modelDraw.currentObject, carrier);
    EXPECT_EQ(g_modelDraw.lodAdjust, 0) << "nothing left for the carrier's next draw";
    EXPECT_EQ(CameraSelectors.outsideView, -1);

    // Within 0x30 of the eye the store's own distance counts.
    g_viewCore.eyeEwZone = carrier->zoneX;
    g_viewCore.eyeNsZone = carrier->zoneZ;
    g_viewCore.eyeEwOffset = (int32_t)carrier->positionX;
    g_viewCore.eyeNsOffset = (int32_t)carrier->positionZ;
    g_viewCore.eyeAltitude = carrier->altitude - 0x10000;
    const uint32_t lonScale = g_sceneState.lonScale;
    g_sceneState.lonScale = 0x10000;
    carrier->eyeDistance = 0x2F;
    s_drawn.clear();
    StationTable[1][1] = 0;
    StoresDrawLayout(carrier, s_special);
    g_sceneState.lonScale = lonScale;
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_NEAR((double)s_drawn[0].distance, 256.0, 24.0) << "the canopy, 0x10000 world units above the eye";
}

TEST_F(StoresDraw, TheEscapeClassesFollowTheirOwnRules)
{
    Load({2, 3, 4, 6, 9});
    auto &ext = ObjectExtRecords[1];
    uint8_t *bytes = reinterpret_cast<uint8_t *>(&ext);
    for (size_t i = 0; i < sizeof ext; i++) bytes[i] = (uint8_t)(i * 7);
    StoresDrawLayout(carrier, s_special);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x504, 0x50B, 0x50A, 0x50A})) << "no pilot without bit 0";
    // The last copy was the first figure's: from byte 32.
    const uint8_t *copy = reinterpret_cast<const uint8_t *>(&SceneAttachedExt);
    EXPECT_EQ(std::memcmp(copy + 32, bytes + 32, 560), 0);

    carrier->Flags0 |= FLAGS0_SMOKE_TRAIL;
    g_viewCore.viewedObject = carrier;
    g_viewConeFlags.narrow = 1;
    StationTable[1][9] = 0;
    s_drawn.clear();
    StoresDrawLayout(carrier, s_special);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x504, 0x50A})) << "the narrow cone hides the seat and the pilot";
    EXPECT_EQ(std::memcmp(copy + 32, bytes + 32 + 0x250, 560), 0) << "station 6: the second figure's";

    g_viewConeFlags.narrow = 0;
    s_drawn.clear();
    StoresDrawLayout(carrier, s_special);
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{0x504, 0x50B, 0xA00, 0x50A}));
    std::memset(&ext, 0, sizeof ext);
}

TEST_F(StoresDraw, FromTheCockpitTheStoresAreDrawnAroundTheEyeUnlessTheVirtualCockpitIsOn)
{
    uint8_t *fineCarrier = TestModel(8);
    Load({11});
    g_viewCore.viewedObject = carrier;
    CameraSelectors.outsideView = 0;
    carrier->Flags7 = FLAGS7_INSIDE_MODEL | FLAGS7_NEAR_LISTED;
    g_eastWestScale.scale = 0xC000;
    g_eastWestScale.inverse = 0x15555;
    SceneDrawStores(carrier);
    ASSERT_EQ(s_drawn.size(), 1u);
    const Drawn &d = s_drawn[0];
    EXPECT_TRUE(d.recordIsViewed) << "the record stands for the viewed aircraft";
    EXPECT_EQ(d.outsideView, 0);
    EXPECT_EQ(d.ewScale, 0x10000u);
    EXPECT_EQ(d.type, 0x203u) << "the eye point of the carrier's class";
    EXPECT_EQ(d.flags7, FLAGS7_INSIDE_MODEL);
    EXPECT_EQ(d.attached[0], RowOf(StationLayout203, 11).offset[0]);
    // A carrier model of finer units (byte 8: one world unit each) takes it doubled.
    carrier->modelHandle = ModelHandleOf(fineCarrier);
    s_drawn.clear();
    SceneDrawStores(carrier);
    ASSERT_EQ(s_drawn.size(), 1u);
    EXPECT_EQ(s_drawn[0].attached[0], 2 * RowOf(StationLayout203, 11).offset[0]);
    EXPECT_EQ(s_drawn[0].lodAdjust, 1);
    carrier->modelHandle = ModelHandleOf(carrierModel);
    s_drawn.clear();
    // Restored after the draw.
    EXPECT_EQ(g_viewCore.viewedObject, carrier);
    EXPECT_EQ(g_eastWestScale.scale, 0xC000u);
    EXPECT_EQ(g_eastWestScale.inverse, 0x15555u);

    g_viewState.virtualCockpit = 1;
    s_drawn.clear();
    SceneDrawStores(carrier);
    EXPECT_TRUE(s_drawn.empty());
    CameraSelectors.outsideView = -1;
    SceneDrawStores(carrier);
    EXPECT_EQ(s_drawn.size(), 1u) << "from outside the virtual cockpit does not matter";
}

TEST_F(StoresDraw, NothingIsDrawnWithoutAModelOrOutsideTheTable)
{
    Load({11, 12});
    StoreModelTable[RowOf(StationLayout203, 11).modelHolder - 1].model = nullptr;  // the AIM-120's
    SceneDrawStores(carrier);
    EXPECT_TRUE(s_drawn.empty());
    carrier->modelHandle = 0;  // no carrier model: nothing, whatever the stores
    for (StoreModelRow &r : StoreModelTable) r.model = storeModel;
    SceneDrawStores(carrier);
    EXPECT_TRUE(s_drawn.empty());
    MOBJ outside = *carrier;
    outside.modelHandle = ModelHandleOf(carrierModel);
    SceneDrawStores(&outside);
    EXPECT_TRUE(s_drawn.empty()) << "a record outside the table has no stations";
}

// ---- the sample jet in the scene runner -------------------------------------------------------------

int Differing(const std::string &a, const std::string &b)
{
    int n = 0;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++) {
            const uint8_t *p = TestTgaPixel(a, x, y), *q = TestTgaPixel(b, x, y);
            if (!p || !q) return -1;
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) n++;
        }
    return n;
}

// The sample jet with and without its stores: from outside the frames differ (the stores show);
// from the cockpit with both view-cone flags set they are the same.
TEST(StoresScene, TheSampleJetShowsItsStoresFromOutsideAndHidesThemAsTheConesSay)
{
    const std::string scene = TestReadFile(ZR4_SOURCE_DIR "/tests/render/scenes/stores.scene");
    std::string bare = scene;
    const size_t at = bare.find("\nstations ");
    ASSERT_NE(at, std::string::npos);
    bare.erase(at + 1, bare.find('\n', at + 1) - at);
    const int kFrames = 20;
    SceneRun with = TestRunScene("scene_stores", scene, kFrames);
    SceneRun without = TestRunScene("scene_nostores", bare, kFrames);
    for (const SceneRun *r : {&with, &without}) {
        EXPECT_EQ(r->run.status, 0) << r->run.log;
        ASSERT_EQ(r->frames.size(), (size_t)kFrames) << r->run.log;
        ExpectInOrder(r->run.log, {"scene_run: 20 frames, 0 internal errors", "Exit code: 0"});
        EXPECT_EQ(r->run.log.find("refused"), std::string::npos) << r->run.log;
    }
    EXPECT_EQ(with.run.log.find("Setting default BOX model"), std::string::npos) << "every store has its model";
    // Frames (1-based): outside ahead (1 to 6), behind and below (7 to 12), the cockpit with the
    // cones clear (13 to 16) and set (17 to 20).
    // From ahead and above the wings hide the stores under them: the wingtip missiles and the
    // pylons' noses show.
    for (int frame : {3, 6, 9, 12})
        EXPECT_GT(Differing(TestReadFile(with.frames[frame - 1]), TestReadFile(without.frames[frame - 1])),
                  frame <= 6 ? 100 : 200)
            << frame;
    for (int frame : {18, 20})
        EXPECT_EQ(Differing(TestReadFile(with.frames[frame - 1]), TestReadFile(without.frames[frame - 1])), 0)
            << frame;
}

}  // namespace
