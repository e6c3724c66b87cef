// The scene driver: the first-call latch, the distance limits, the index sort of the near pass
// and the near list over a small fake object table (the carrier's draws, a full list, an
// object across the 15/0 zone border), and the mission-object passes' model lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "cockpit/viewcmds.h"
#include "core/approx.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/simglobals.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/renderopts.h"
#include "gfx/scenestate.h"
#include "mission/mission.h"
#include "world/worlddata.h"
#include "render/cloudpass.h"
#include "render/models.h"
#include "render/polypipe.h"
#include "render/scene.h"
#include "render/farscene.h"
#include "render/worldrender.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/render/render_recorder.h"

namespace {

// A scene over an object table of its own: the eye in zones (15, 5) near the zone's east edge,
// on the ground, in an outside view.
class SceneTest : public ::testing::Test {
protected:
    rec::Recorder recorder;
    std::vector<uint8_t> table = std::vector<uint8_t>((size_t)OBJECT_TABLE_SLOTS * sizeof(MOBJ), 0);
    uint8_t *savedTable = ObjectTableBase;
    ViewCoreParams savedView = g_viewCore;
    std::vector<int> drawnSlots;

    void SetUp() override {
        SimExitCode = 0;
        InFlightMenuActive = 0;
        ObjectTableBase = table.data();
        SceneStateReset();
        g_sceneState = {};
        g_viewCore.viewedObject = nullptr;
        g_viewCore.eyeEwZone = 15;
        g_viewCore.eyeNsZone = 5;
        g_viewCore.eyeEwOffset = 0x5A000000 - 0x1000;
        g_viewCore.eyeNsOffset = 0x20000000;
        g_viewCore.eyeAltitude = 0x1000;
        EyeHeightAboveGround = 0x1000;
        CameraSelectors.outsideView = -1;
        g_viewState = {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0};
        g_cloudLayerSide.eyeAbove = 0;
        MapViewFlags = {0, 0, 0};
        CarrierObject = nullptr;
        StaticObjectList[0] = nullptr;
        rec::actions["ModelDrawOwn"] = [this] { drawnSlots.push_back(ObjectSlotOf(g_modelDraw.currentObject)); };
    }
    void TearDown() override {
        ObjectTableBase = savedTable;
        g_viewCore = savedView;
        CarrierObject = nullptr;
        CameraSelectors.outsideView = 0;
        StaticObjectList[0] = nullptr;
        SceneStateReset();
    }
    // An active object `east` zone-fraction units east of the eye (across the zone border
    // when that passes the zone's end), at the eye's latitude and altitude.
    MOBJ *Object(int slot, int64_t east, uint8_t flags0 = FLAGS0_ACTIVE) {
        MOBJ *o = SimObjectSlot(slot);
        int64_t x = (int64_t)g_viewCore.eyeEwOffset + east;
        uint8_t zone = g_viewCore.eyeEwZone;
        while (x >= 0x5A000000) {
            x -= 0x5A000000;
            zone = (uint8_t)((zone + 1) & 15);
        }
        o->Flags0 = flags0;
        o->zoneX = zone;
        o->zoneZ = g_viewCore.eyeNsZone;
        o->positionX = (uint32_t)x;
        o->positionZ = (uint32_t)g_viewCore.eyeNsOffset;
        o->altitude = g_viewCore.eyeAltitude;
        o->worldX = ZoneToWorld((int32_t)o->positionX, o->zoneX);
        o->worldZ = ZoneToWorld((int32_t)o->positionZ, o->zoneZ);
        o->worldAltitude = o->altitude >> 8;
        return o;
    }
    int Draws(int slot) const {
        int n = 0;
        for (int s : drawnSlots) n += s == slot;
        return n;
    }
    // The latch frame, then one drawing frame.
    void TwoFrames() {
        SceneRender();
        SceneRender();
    }
};

}  // namespace

TEST_F(SceneTest, TheFirstCallOnlyArmsTheLatchAndTheSecondDraws)
{
    SceneRender();
    EXPECT_EQ(SceneDrawnFlag, 1);
    EXPECT_TRUE(rec::events.empty());
    EXPECT_EQ(g_sceneState.active, 0);
    SceneRender();
    EXPECT_EQ(g_sceneState.active, 1);
    EXPECT_EQ(rec::events[0], "TexFilterModeA");
    EXPECT_GE(rec::Find("SceneTerrainPass"), 0);
    EXPECT_GE(rec::Find("StartGeoTextureCaches"), 0);
    // A new run starts with the latch open again.
    SceneStateReset();
    EXPECT_EQ(SceneDrawnFlag, 0);
    EXPECT_EQ(g_sceneState.nearPassFlag, 0);
}

// The world frame draws its sky before the scene, so the sky sees the latch one frame late.
TEST_F(SceneTest, TheSkyWaitsForTheLatchTooOneFrameBehind)
{
    g_worldFrameCalls.SceneRender = SceneRender;
    std::vector<int> latchAtSky;
    rec::actions["SkyDraw"] = [&] { latchAtSky.push_back(SceneDrawnFlag); };
    g_farView.depthClearRequest = 1;
    RenderWorldFrame();
    RenderWorldFrame();
    EXPECT_EQ(latchAtSky, (std::vector<int>{0, 1}));
    EXPECT_EQ(rec::Count("SceneTerrainPass"), 1);
}

TEST_F(SceneTest, SceneDistancesByEyeAltitudeHeightAndVisibility)
{
    struct Case { int32_t altFeet, aglFeet; uint8_t vis; uint32_t haze, cells, objects; };
    const Case cases[] = {
        {0, 0, 0, 0xC0, 162098, 28800},       // altitude 0: the division skipped, the base clamped
        {0, 0, 2, 0xC0, 162098, 28800},
        {4755, 4755, 0, 144, 288175, 36864},
        {10000, 10000, 0, 68, 0x48000, 36864},
        {10000, 2000, 1, 118, 0x48000, 29272},
        {10000, 500, 2, 0xC0, 162098, 28800},
        {70000, 70000, 0, 0x11, 0x48000, 36864},
        {70001, 70001, 0, 0x11, 0x48000, 0},  // above 70,000 feet: no object range
    };
    SceneInit();
    g_sceneDistances.latitudeFactor = 0xB8;
    for (const Case &c : cases) {
        g_renderOptions.visDistance = c.vis;
        SceneVisDistanceApply();
        g_viewCore.eyeAltitude = FeetToUnits(c.altFeet);
        EyeHeightAboveGround = FeetToUnits(c.aglFeet);
        SceneDistancesUpdate();
        EXPECT_EQ(g_sceneDistances.hazeScale, c.haze) << c.altFeet << " " << (int)c.vis;
        EXPECT_EQ(g_sceneDistances.cellRange, c.cells) << c.altFeet << " " << (int)c.vis;
        EXPECT_EQ(g_sceneDistances.objectRange, c.objects) << c.altFeet << " " << c.aglFeet;
    }
    g_renderOptions.visDistance = 0;
    // The latitude factor follows the longitude scale: 1.0 gives 0xB8, a half 0x64.
    g_viewCore.eyeNsZone = 4;
    g_viewCore.eyeNsOffset = 0;  // the equator
    SceneLatitudeFactorUpdate();
    EXPECT_NEAR((double)g_sceneDistances.latitudeFactor, 0xB8, 1.0);
    LatitudeDegToZone(60.0, &g_viewCore.eyeNsZone, &g_viewCore.eyeNsOffset);
    SceneLatitudeFactorUpdate();
    EXPECT_NEAR((double)g_sceneDistances.latitudeFactor, 0x10 + 0xA8 / 2.0, 1.0);
}

TEST(IndexSort, OrdersByValueAscendingWithTheLaterOfEqualValuesFirst)
{
    struct Case { std::vector<int32_t> values; std::vector<int32_t> order; std::vector<int32_t> after; };
    const std::vector<Case> cases = {
        // Ties: the first of the equal values is taken first and so stands last.
        {{5, 3, 5, 1}, {3, 1, 2, 0}, {-1, -1, -1, 1}},
        // Negative values are never selected; their order slots stay untouched (9).
        {{4, -1, 2, -5}, {9, 9, 2, 0}, {-1, -1, -1, -5}},
        // All negative: nothing is written.
        {{-1, -2, -3}, {9, 9, 9}, {-1, -2, -3}},
        // The last value left in the last slot is written and kept.
        {{7, 2}, {1, 0}, {-1, 2}},
        {{0}, {0}, {0}},
        // The last slot left while another value is negative: kept as well.
        {{3, -1, 8}, {9, 0, 2}, {-1, -1, -1}},
    };
    for (const Case &c : cases) {
        std::vector<int32_t> values = c.values, order(values.size(), 9);
        IndexSortByValue(values.data(), (int)values.size(), order.data());
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(values, c.after);
    }
}

TEST_F(SceneTest, AListedCarrierIsDrawnByTheObjectSubPassAndOnItsOwnThenSkipped)
{
    MOBJ *carrier = Object(1, 0x2000, FLAGS0_ACTIVE | FLAGS0_LARGE);
    CarrierObject = carrier;
    rec::actions["DepthFuncNormal"] = [this] { drawnSlots.push_back(-10); };
    rec::actions["DepthFuncInvert"] = [this] { drawnSlots.push_back(-20); };
    TwoFrames();
    EXPECT_TRUE(carrier->Flags7 & FLAGS7_NEAR_LISTED);
    EXPECT_EQ(g_sceneState.carrierListed, 1);
    EXPECT_EQ(g_sceneState.carrierDrawn, 1);
    // Sub-pass 1 draws no objects, sub-pass 2 the carrier; the near pass then draws it on its
    // own before its two walks of all entries, which skip it. The compare is never inverted.
    EXPECT_EQ(drawnSlots, (std::vector<int>{-10, 1, 1, -10}));
}

// Every walk of the near pass, the objects beyond the near list drawn after it and the next
// frame draw with the normal compare: under the inverted one a listed jet's far faces were
// painted over its near ones, and a jet that left the near list failed against the depth of
// the ground and of the clear and vanished.
TEST_F(SceneTest, ObjectsBeyondTheNearListDrawWithTheNormalDepthCompare)
{
    Object(1, 0x1000);   // listed
    Object(2, 0x48000);  // about 0x480 away: the object pass
    bool inverted = false;
    std::vector<std::pair<int, bool>> draws;
    rec::actions["DepthFuncNormal"] = [&] { inverted = false; };
    rec::actions["DepthFuncInvert"] = [&] { inverted = true; };
    rec::actions["ModelDrawOwn"] = [&] { draws.push_back({ObjectSlotOf(g_modelDraw.currentObject), inverted}); };
    TwoFrames();
    // The listed one in the object sub-pass and in the last walk, then the far one.
    EXPECT_EQ(draws, (std::vector<std::pair<int, bool>>{{1, false}, {1, false}, {2, false}}));
    EXPECT_FALSE(inverted) << "the next frame starts from the normal compare";
}

TEST_F(SceneTest, AnUnlistedCarrierIsLeftToTheObjectPass)
{
    MOBJ *carrier = Object(1, 0x48000, FLAGS0_ACTIVE | FLAGS0_LARGE);  // about 0x480 away
    CarrierObject = carrier;
    int drawsBeforeObjects = -1;
    rec::actions["SceneDrawMissionScenery"] = [&] { drawsBeforeObjects = (int)drawnSlots.size(); };
    TwoFrames();
    EXPECT_FALSE(carrier->Flags7 & FLAGS7_NEAR_LISTED);
    EXPECT_EQ(g_sceneState.carrierListed, 0);
    EXPECT_EQ(drawsBeforeObjects, 0);  // the near pass drew nothing
    EXPECT_EQ(drawnSlots, (std::vector<int>{1}));
}

TEST_F(SceneTest, AFullListStopsTheCollectionAndTheRestDrawByTheirPass)
{
    for (int slot = 1; slot <= 6; slot++) Object(slot, 0x1000 * slot);
    g_sceneState.lonScale = 0x10000;
    g_sceneState.cameraCut = 1;  // recompute every distance
    g_sceneNearList.count = 0;
    SceneNearEntry scenery{};
    for (int i = 0; i < SCENE_NEAR_DISTANCES - 2; i++) ASSERT_EQ(SceneNearListAdd(&scenery, 100), 0);
    SceneNearListAddObjects();
    EXPECT_EQ(g_sceneNearList.count, SCENE_NEAR_DISTANCES);
    EXPECT_EQ(SceneNearListAdd(&scenery, 100), 1);
    for (int slot = 1; slot <= 6; slot++)
        EXPECT_EQ((SimObjectSlot(slot)->Flags7 & FLAGS7_NEAR_LISTED) != 0, slot <= 2) << slot;
    SceneDrawObjects();
    EXPECT_EQ(drawnSlots, (std::vector<int>{3, 4, 5, 6}));
}

TEST_F(SceneTest, AnObjectOneZoneEastAcrossTheWrapStandsBesideTheEye)
{
    // The eye 0x1000 short of zone 15's east edge, the object 0x3000 east of the eye: in zone
    // 0 at offset 0x2000.
    MOBJ *o = Object(1, 0x3000);
    ASSERT_EQ(o->zoneX, 0);
    int32_t relX = 0;
    rec::actions["ModelDrawOwn"] = [&] {
        drawnSlots.push_back(ObjectSlotOf(g_modelDraw.currentObject));
        relX = SceneDynamicItem.relX;
    };
    TwoFrames();
    EXPECT_TRUE(o->Flags7 & FLAGS7_NEAR_LISTED);
    EXPECT_EQ(o->eyeDistance, ApproxDistance3D(0x30, 0, 0));  // from the global positions
    EXPECT_EQ(Draws(1), 2);  // the near pass's object sub-pass and its last walk
    EXPECT_EQ(relX, 0x3000 >> 8);
}

TEST_F(SceneTest, TheCachedDistanceHoldsForItsCountdownAndAfterACameraCutIsRecomputed)
{
    MOBJ *o = Object(1, -0x100000);  // west, in the eye's zone
    g_sceneState.lonScale = 0x10000;
    g_sceneState.cameraCut = 0;
    const uint32_t far = (ApproxDistance3D(0x100000, 0, 0) + 128) >> 8;  // in the eye's zones
    SceneNearListAddObjects();
    EXPECT_EQ(o->eyeDistance, far);
    EXPECT_EQ(o->eyeDistanceCountdown, far / 512);
    o->positionX += 0x80000;  // it moves half way to the eye
    SceneNearListAddObjects();
    EXPECT_EQ(o->eyeDistance, far);  // kept
    EXPECT_EQ(o->eyeDistanceCountdown, far / 512 - 1);
    g_viewState.viewChanged = 1;
    SceneRender();  // the latch
    SceneRender();
    EXPECT_EQ(o->eyeDistance, (ApproxDistance3D(0x80000, 0, 0) + 128) >> 8);
    EXPECT_EQ(g_sceneState.cameraCut, 4);
}

TEST_F(SceneTest, AMissingViewedObjectCountsOneInternalErrorAFrameAndNothingElse)
{
    uint32_t before = DebugInternalErrors();
    TwoFrames();
    SceneRender();
    EXPECT_EQ(DebugInternalErrors() - before, 2u);
    EXPECT_EQ(g_sceneState.missingViewedCount, 2u);
    SceneDrawViewedObject();  // no object: nothing drawn, nothing counted
    EXPECT_EQ(DebugInternalErrors() - before, 2u);
    EXPECT_TRUE(drawnSlots.empty());
}

TEST_F(SceneTest, TheViewedObjectIsHiddenOnlyBeforeTheFirstDrawingFrame)
{
    MOBJ *v = Object(0, 0);
    g_viewCore.viewedObject = v;
    CameraSelectors.outsideView = 0;  // the cockpit view, no virtual cockpit: hidden
    g_sceneState.nearPassFlag = 0;
    EXPECT_EQ(SceneViewedObjectHidden(), 1);
    EXPECT_TRUE(v->Flags7 & FLAGS7_INSIDE_MODEL);
    g_viewState.virtualCockpit = 1;
    EXPECT_EQ(SceneViewedObjectHidden(), 0);
    EXPECT_FALSE(v->Flags7 & FLAGS7_INSIDE_MODEL);
    v->type = OBJCAT_PILOT << 8;  // an ejected pilot is always hidden from inside
    EXPECT_EQ(SceneViewedObjectHidden(), 1);
    g_sceneState.nearPassFlag = 1;
    EXPECT_EQ(SceneViewedObjectHidden(), 0);
    EXPECT_FALSE(v->Flags7 & FLAGS7_INSIDE_MODEL);
    // In an outside view an object without a model counts an internal error, not hidden.
    g_sceneState.nearPassFlag = 0;
    CameraSelectors.outsideView = -1;
    uint32_t before = DebugInternalErrors();
    EXPECT_EQ(SceneViewedObjectHidden(), 0);
    EXPECT_EQ(DebugInternalErrors() - before, 1u);
}

TEST_F(SceneTest, AMissionObjectWithoutALoadedRegionCountsAnErrorAndIsNotDrawn)
{
    MissionObjectRecord record{};
    record.objectRef = MREC_OBJECT_PLACED;
    StaticObjectList[0] = &record;
    StaticObjectList[1] = nullptr;
    int draws = 0, placements = 0;
    rec::actions["ModelDrawObject"] = [&] { draws++; };
    rec::actions["MissionObjectPlaceOnTerrain"] = [&] { placements++; };
    g_sceneDistances.objectRange = 0x9000;
    uint32_t before = DebugInternalErrors();
    SceneDrawMissionObjects();
    EXPECT_EQ(DebugInternalErrors() - before, 1u);
    EXPECT_EQ(placements, 1);  // placed on the terrain first, having no cell
    EXPECT_EQ(draws, 0);
    // With no bit 29 and bit 30 in its id it would take the mission's own list; there is none,
    // so it is skipped without an error.
    record.flags = MREC_F_NO_BIT29 | MREC_F_MODEL_BY_ID;
    WorldDataFilesRec saved = WorldDataFiles;
    WorldDataFiles.genModelList = nullptr;
    before = DebugInternalErrors();
    SceneDrawMissionObjects();
    EXPECT_EQ(DebugInternalErrors() - before, 0u);
    EXPECT_EQ(draws, 0);
    // A listed record is left to the near pass; one beyond the object range is not drawn.
    record.flags = MREC_F_NEAR_LISTED;
    SceneDrawMissionObjects();
    record.flags = 0;
    record.eyeDistance = 0x9001;
    SceneDrawMissionObjects();
    EXPECT_EQ(placements, 2);
    WorldDataFiles = saved;
}

// An AI-piloted fighter near the eye is near-listed like any other object: only the flag bit
// the object table calls AI-flown (bit 0 of Flags3, which the mission's AI does not set: it
// pilots through bit 7 of Flags0) keeps a small object out of the list, and such an object is
// still drawn, by the object pass; a large one is listed with it.
TEST_F(SceneTest, OnlyTheNotListedBitKeepsASmallObjectOutOfTheNearList)
{
    const struct {
        uint8_t flags0, flags3;
        bool listed;
    } cases[] = {
        {FLAGS0_ACTIVE | FLAGS0_AI_PILOTED, 0, true},
        {FLAGS0_ACTIVE, 0, true},
        {FLAGS0_ACTIVE | FLAGS0_AI_PILOTED, FLAGS3_AI_FLOWN, false},
        {FLAGS0_ACTIVE | FLAGS0_LARGE, FLAGS3_AI_FLOWN, true},
    };
    for (const auto &c : cases) {
        SceneStateReset();
        drawnSlots.clear();
        MOBJ *jet = Object(1, 0x1000, c.flags0);
        jet->Flags3 = c.flags3;
        TwoFrames();
        EXPECT_EQ((jet->Flags7 & FLAGS7_NEAR_LISTED) != 0, c.listed) << (int)c.flags0 << " " << (int)c.flags3;
        EXPECT_GE(Draws(1), 1) << "drawn either way";
    }
}

// The renderer's display switch leaves the player's own aircraft (slot 0) out of every object
// pass, near or far, viewed or not, with its stores; every other object draws as before.
TEST_F(SceneTest, TheDisplaySwitchLeavesThePlayersAircraftOutOfTheScene)
{
    int storesOfPlayer = 0;
    rec::actions["SceneDrawStores"] = [&] { storesOfPlayer += ObjectSlotOf(g_modelDraw.currentObject) == 0; };
    const struct {
        const char *where;
        int64_t playerEast;
    } cases[] = {{"in the near list", 0x1000}, {"beyond it", 0x48000}};
    for (const auto &c : cases)
        for (uint8_t sw : {0, 1}) {
            SCOPED_TRACE(std::string(c.where) + (sw ? ", switch on" : ", switch off"));
            SetUp();
            std::fill(table.begin(), table.end(), 0);
            drawnSlots.clear();
            storesOfPlayer = 0;
            MOBJ *player = Object(0, c.playerEast);
            Object(1, 0x1000);
            Object(2, 0x48000);
            g_viewCore.viewedObject = player;
            RendererDisplaySwitch = sw;
            TwoFrames();
            RendererDisplaySwitch = 0;
            EXPECT_EQ(Draws(0) > 0, sw == 0);
            EXPECT_EQ(storesOfPlayer > 0, sw == 0);
            EXPECT_EQ(Draws(1), 2);
            EXPECT_EQ(Draws(2), 1);
        }
}
