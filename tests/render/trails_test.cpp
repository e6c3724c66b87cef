// Object trails, beams and crash sites: who gets a trail record and with what capacity, the
// shrinking and release after the object stops, the reset, the arresting wire's word left
// alone; the first beam quad and the first ribbon segment by the visible count, the beam alpha
// by segment and the line beyond the beam range; a wake laid on water above sea level with its
// mitred edges; the crash sites' draw and keep distances, the timed records and the durations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/approx.h"
#include "core/fixmat.h"
#include "core/framestate.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/viewparams.h"
#include "render/models.h"
#include "render/scene.h"
#include "render/trails.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/render/poly_recorder.h"
#include "tests/support/objtable_fixture.h"
#include "tests/support/region_fixture.h"
#include "world/region.h"
#include "world/terrain.h"
#include "world/terrainmesh.h"
#include "world/world.h"

namespace {

constexpr int64_t kRegionUnits = 0x2000000;
constexpr int32_t kRegionX = 478, kRegionZ = 256;  // a land region of the sample's elevation file
constexpr int64_t kZone = 0x5A000000;

int s_lines;
int s_modelDraws;
uint32_t s_modelDistance;

class Trails : public ObjectTableFixture {
protected:
    ViewCoreParams savedCore = g_viewCore;
    ViewParams savedView = g_viewParams;
    EastWestScale savedScale = g_eastWestScale;
    SceneCalls savedCalls = g_sceneCalls;
    SceneDistancesRec savedDistances = g_sceneDistances;
    uint8_t savedFlight = FlightBits;

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        ObjectTrailsReset();
        std::memset(WreckMarks, 0, sizeof WreckMarks);
        FlightBits = FLIGHT_BIT_RUNNING;
        SimPaused = 0;
        g_eastWestScale.scale = 65536;
        g_viewCore.ewScaleF = 1.0f;
        g_viewCore.scaleZ = 256;
        g_sceneDistances = SceneDistancesRec{};
        g_sceneDistances.hazeScale = 0x11;
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        DefaultTerrainCellInit();
    }
    void TearDown() override
    {
        ObjectTrailsReset();
        std::memset(WreckMarks, 0, sizeof WreckMarks);
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        g_viewCore = savedCore;
        g_viewParams = savedView;
        g_eastWestScale = savedScale;
        g_sceneCalls = savedCalls;
        g_sceneDistances = savedDistances;
        FlightBits = savedFlight;
        ObjectTableFixture::TearDown();
    }

    // An active object of the type at absolute offsets east and north, heading north.
    static MOBJ *Spawn(int slot, uint32_t type, int64_t east = 300 * kRegionUnits, int64_t north = 200 * kRegionUnits)
    {
        MOBJ *obj = Slot(slot);
        *obj = MOBJ{};
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->type = type;
        Place(obj, east, north);
        ObjectSetOrientation(obj, 0, 0, 0);
        return obj;
    }
    static void Place(MOBJ *obj, int64_t east, int64_t north)
    {
        obj->zoneX = (uint8_t)(east / kZone);
        obj->positionX = (uint32_t)(east % kZone);
        obj->zoneZ = (uint8_t)(north / kZone);
        obj->positionZ = (uint32_t)(north % kZone);
    }
    static int64_t North(const MOBJ *obj) { return obj->zoneZ * kZone + obj->positionZ; }
    static int64_t East(const MOBJ *obj) { return obj->zoneX * kZone + obj->positionX; }
    // One object step: the move north by `step`, then the trail's update.
    static void Step(MOBJ *obj, int64_t step)
    {
        Place(obj, East(obj), North(obj) + step);
        ObjectTrailUpdate(obj);
    }
    // The eye at absolute offsets, looking north level (camera x east, y up, z north).
    static void EyeAt(int64_t east, int32_t altitude, int64_t north)
    {
        ViewCoreParams &e = g_viewCore;
        e.eyeEwZone = (uint8_t)(east / kZone), e.eyeEwOffset = (int32_t)(east % kZone);
        e.eyeNsZone = (uint8_t)(north / kZone), e.eyeNsOffset = (int32_t)(north % kZone);
        e.eyeAltitude = altitude;
        Mat4f &m = g_viewParams.viewMatrixF;
        std::memset(&m, 0, sizeof m);
        m.e[0] = m.e[5] = m.e[10] = m.e[15] = 1.0f;
        g_viewParams.eyeColumnX = (int16_t)(east / 0x400000);
        g_viewParams.eyeColumnZ = (int16_t)(north / 0x400000);
    }
};

float Flat(float feet, int32_t, int32_t) { return feet; }

// ---- Records ---------------------------------------------------------------------------------

TEST_F(Trails, RecordsGoToTheFirstFourteenAskersWithTheirTypesCapacity)
{
    struct Case {
        uint32_t type;
        int capacity;
        bool beam;
    } cases[] = {
        {0x005, 40, true},   // not in the table
        {0x412, 14, false},  // a ship's row
        {0x400, 40, false},  // 100 taken as 40
        {0x407, 40, false},
        {0x415, 12, false},
        {0x203, 40, true},
    };
    int slot = 0;
    for (const Case &c : cases) {
        MOBJ *obj = Spawn(slot++, c.type);
        ASSERT_EQ(ObjectTrailAttach(obj), 0) << std::hex << c.type;
        ObjectTrail *t = ObjectTrailOf(obj);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->capacity, c.capacity) << std::hex << c.type;
        EXPECT_EQ((t->flags & TRAIL_BEAM_STYLE) != 0, c.beam) << std::hex << c.type;
        EXPECT_NE(obj->Flags3 & FLAGS3_ATTACHMENT, 0);
        EXPECT_EQ(obj->attachmentHandle & TRAIL_HANDLE_KIND_MASK, TRAIL_HANDLE_KIND);
        EXPECT_EQ(ObjectTrailAttach(obj), 1);  // asking again
    }
    while (slot < OBJECT_TRAILS) ASSERT_EQ(ObjectTrailAttach(Spawn(slot++, 0x203)), 0);
    MOBJ *fifteenth = Spawn(slot, 0x203);
    EXPECT_EQ(ObjectTrailAttach(fifteenth), 1);
    EXPECT_EQ(fifteenth->attachmentHandle, 0u);
    EXPECT_EQ(fifteenth->Flags3 & FLAGS3_ATTACHMENT, 0);

    ObjectTrailsReset();
    for (const ObjectTrail &t : ObjectTrails) EXPECT_EQ(t.flags & TRAIL_IN_USE, 0);
    for (int s = 0; s < OBJECT_TRAILS; s++) {
        EXPECT_EQ(Slot(s)->attachmentHandle, 0u) << s;
        EXPECT_EQ(Slot(s)->Flags3 & FLAGS3_ATTACHMENT, 0) << s;
    }
    EXPECT_EQ(ObjectTrailAttach(fifteenth), 0);
}

TEST_F(Trails, AStoppedObjectsTrailShrinksByOnePointAnUpdateAndIsReleased)
{
    MOBJ *obj = Spawn(1, 0x005);
    obj->speed = 100;
    ASSERT_EQ(ObjectTrailAttach(obj), 0);
    ObjectTrail *t = ObjectTrailOf(obj);
    for (int k = 0; k < 10; k++) Step(obj, 0x800);
    EXPECT_EQ(t->stored, 10);
    EXPECT_EQ(t->visible, 9);
    // No point is recorded while the flight does not run; the trail still follows the speed.
    FlightBits = 0;
    Step(obj, 0x800);
    EXPECT_EQ(t->stored, 10);
    FlightBits = FLIGHT_BIT_RUNNING;
    obj->speed = 0;
    for (int expected = 8; expected > 0; expected--) {
        Step(obj, 0);
        ASSERT_EQ(t->visible, expected);
        ASSERT_NE(t->flags & TRAIL_IN_USE, 0);
    }
    Step(obj, 0);
    EXPECT_EQ(t->flags & TRAIL_IN_USE, 0);
    EXPECT_EQ(obj->attachmentHandle, 0u);
    EXPECT_EQ(obj->Flags3 & FLAGS3_ATTACHMENT, 0);
    // A paused game leaves the trail as it is.
    ASSERT_EQ(ObjectTrailAttach(obj), 0);
    SimPaused = 1;
    Step(obj, 0);
    SimPaused = 0;
    EXPECT_NE(t->flags & TRAIL_IN_USE, 0);
}

TEST_F(Trails, TheArrestingWiresWordIsNeverTakenForATrail)
{
    MOBJ *obj = Spawn(2, 0x203);
    obj->speed = 50;
    obj->attachmentHandle = 3;  // the wire's record
    obj->Flags3 = FLAGS3_ATTACHMENT;
    ObjectTrails[2].flags = TRAIL_IN_USE;  // a trail record of the same number, someone else's
    ObjectTrailRelease(obj);
    EXPECT_EQ(obj->attachmentHandle, 3u);
    EXPECT_NE(obj->Flags3 & FLAGS3_ATTACHMENT, 0);
    EXPECT_NE(ObjectTrails[2].flags & TRAIL_IN_USE, 0);
    EXPECT_EQ(ObjectTrailOf(obj), nullptr);
    ObjectTrailUpdate(obj);
    EXPECT_EQ(ObjectTrails[2].stored, 0);
    EXPECT_EQ(ObjectTrailAttach(obj), 1);
    EXPECT_EQ(obj->attachmentHandle, 3u);
    ObjectTrailsReset();
    EXPECT_EQ(obj->attachmentHandle, 3u);
}

// ---- Beams and ribbons ----------------------------------------------------------------------------

// A trail of `n` points along the line of sight north of the eye, the visible count `v`.
void LineTrail(ObjectTrail *t, uint8_t flags, int32_t n, int32_t v)
{
    *t = ObjectTrail{};
    t->flags = (uint8_t)(TRAIL_IN_USE | flags);
    t->capacity = TRAIL_POINTS;
    t->row = &TrailTypeTable[0];
    t->stored = n;
    t->writeIndex = n;
    t->visible = v;
    for (int32_t k = 0; k <= n; k++) {
        TrailPoint &p = t->points[k];
        const int32_t z = 0x40000 - k * 0x2000;
        const int32_t c[3] = {0, -0x1000, z}, l[3] = {-0x800, -0x1000, z}, r[3] = {0x800, -0x1000, z};
        std::memcpy(p.centre, c, sizeof c), std::memcpy(p.drawnCentre, c, sizeof c);
        std::memcpy(p.left, l, sizeof l), std::memcpy(p.drawnLeft, l, sizeof l);
        std::memcpy(p.right, r, sizeof r), std::memcpy(p.drawnRight, r, sizeof r);
    }
}

TEST_F(Trails, BeamsShowTheirFirstQuadAtThreeVisiblePointsAndRibbonsAtFour)
{
    polyrec::Recorder rec;
    EyeAt(0, 0, 0);
    g_beamState.range = 1e9f;
    struct Case {
        uint8_t flags;
        int32_t v;
        bool drawn;
    } cases[] = {
        {TRAIL_BEAM_STYLE, 2, false}, {TRAIL_BEAM_STYLE, 3, true}, {0, 3, false}, {0, 4, true}, {0, 12, true},
    };
    for (const Case &c : cases) {
        polyrec::drawn.clear();
        ObjectTrail t;
        LineTrail(&t, c.flags, 20, c.v);
        ObjectTrailDraw(&t);
        EXPECT_EQ(!polyrec::drawn.empty(), c.drawn) << (int)c.flags << " " << c.v;
        for (const polyrec::Drawn &d : polyrec::drawn) {
            EXPECT_EQ(d.texture, 23);
            EXPECT_EQ(d.library, 2);
            EXPECT_EQ(d.renderMode, 5);
            EXPECT_EQ(d.blend, 1);
        }
    }
    // A ribbon segment sets and restores its depth bias around the two halves.
    polyrec::calls.clear();
    ObjectTrail t;
    LineTrail(&t, 0, 20, 4);
    ObjectTrailDraw(&t);
    ASSERT_EQ(polyrec::calls.size(), 4u);
    EXPECT_EQ(polyrec::calls.front().rfind("DepthBias ", 0), 0u);
    EXPECT_EQ(polyrec::calls.back(), "DepthBias 0");
}

TEST_F(Trails, BeamAlphaFallsBySegmentAndBeyondTheRangeALineIsDrawn)
{
    polyrec::Recorder rec;
    g_driverVect.Line3dDraw = [](const Vertex3d *) {
        s_lines++;
        return 0;
    };
    s_lines = 0;
    EyeAt(0, 0, 0);
    g_beamState.range = 1e9f;
    g_beamState.segmentCount = 8;
    const float a[3] = {0, 0, 20000}, b[3] = {0, 0, 22000};
    struct Case {
        int32_t segment;
        float alpha;
    } cases[] = {{0, 0.875f}, {2, 1.0f - 0.421875f}, {4, 0.0f}, {5, 0.0f}, {7, 0.0f}};
    for (const Case &c : cases) {
        g_beamState.segmentIndex = c.segment;
        BeamDraw(a, b, 1536.0f, -1.0f);
        EXPECT_FLOAT_EQ(g_beamState.previousAlpha, c.alpha) << c.segment;
    }
    // The second segment's quad is cut in strips, more the nearer it is.
    polyrec::drawn.clear();
    g_beamState.segmentIndex = 1;
    BeamDraw(a, b, 1024.0f, -1.0f);
    EXPECT_EQ(polyrec::drawn.size(), 5u);  // 100,000 / 18,000
    polyrec::drawn.clear();
    g_beamState.range = 10000.0f;
    BeamDraw(a, b, 1536.0f, -1.0f);
    EXPECT_TRUE(polyrec::drawn.empty());
    EXPECT_EQ(s_lines, 1);
    // The strip's first point sets the edge and draws nothing, beyond the range too.
    g_beamState.segmentIndex = 0;
    BeamDraw(a, b, 1.0f, -1.0f);
    EXPECT_EQ(s_lines, 1);
    const float camera[4] = {0, 0, 20000, 20000 * g_viewParams.depthConstant};
    for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(g_beamState.previousEdge[0][k], camera[k]);
}

TEST_F(Trails, AWakeOnWaterAboveSeaLevelLiesOnThatWaterWithMitredEdges)
{
    for (int slot = 0; slot < 4; slot++)
        TestPlaceRegion(slot, kRegionX + slot % 2, kRegionZ + slot / 2,
                        TestElpWithHeights([](int32_t x, int32_t z) { return Flat(500.0f, x, z); }), REGION_LOADED);
    const int64_t east = kRegionX * kRegionUnits + 0x1000000, north = kRegionZ * kRegionUnits + 0x400000;
    MOBJ *ship = Spawn(3, 0x400, east, north);
    TerrainCell *cell = GetTerrainCellPtr((int32_t)(east / 0x400000), (int32_t)(north / 0x400000));
    ASSERT_NE(cell, nullptr);
    const int32_t water = GetCellGroundHeight(cell, 0x100, 0x100);
    ASSERT_GT(water, FeetToUnits(480));
    ship->altitude = water;
    ship->speed = 40;
    ASSERT_EQ(ObjectTrailAttach(ship), 0);
    ObjectTrail *t = ObjectTrailOf(ship);
    for (int k = 0; k < 60; k++) Step(ship, 0x3000);
    ASSERT_GE(t->visible, 10);
    int32_t index = t->writeIndex;
    for (int32_t k = 0; k < t->visible; k++) {
        index = index == 0 ? t->stored : index - 1;
        const TrailPoint &p = t->points[index];
        SCOPED_TRACE(k);
        for (const int32_t *e : {p.centre, p.left, p.right, p.drawnCentre, p.drawnLeft, p.drawnRight})
            EXPECT_EQ(e[1], water);
        // Straight ahead: the edges lie the half width to either side, level with the centre.
        if (k >= 1 && k < t->visible - 1) {
            EXPECT_NEAR(p.left[0] - p.centre[0], -0x9000, 64);
            EXPECT_NEAR(p.right[0] - p.centre[0], 0x9000, 64);
            EXPECT_NEAR(p.left[2], p.centre[2], 64);
        }
    }
    // Drawn from above, the ribbon's quads lie at the water's height below the eye.
    polyrec::Recorder rec;
    EyeAt(east, water + FeetToUnits(1000), North(ship) - 0x100000);
    ObjectTrailsDrawRibbons();
    EXPECT_FALSE(polyrec::drawn.empty());
}

// ---- Crash sites -----------------------------------------------------------------------------------

TEST_F(Trails, CrashSitesAreDrawnNearKeptFartherAndTimedOnesClearedAfterTheirTime)
{
    CrashSiteDefaultsInit();
    EXPECT_EQ(CrashSiteDefaults.burnTime, 119808);
    EXPECT_EQ(CrashSiteDefaults.burnTimeLess, 111616);
    EXPECT_EQ(CrashSiteDefaults.smokeQuarter, 14848);
    EXPECT_EQ(CrashSiteDefaults.reuseWindow, 8192);
    CrashSite scratch{};
    CrashSiteDurationsSet(&scratch, 120000, 60000);
    EXPECT_EQ(scratch.burnTime, 119808);
    EXPECT_EQ(scratch.burnTimeLess, 111616);
    EXPECT_EQ(scratch.smokeQuarter, 14848);

    TestPlaceRegion(0, kRegionX, kRegionZ, TestElpWithHeights([](int32_t x, int32_t z) { return Flat(100.0f, x, z); }),
                    REGION_LOADED);
    const int64_t east = kRegionX * kRegionUnits + 0x1000000, north = kRegionZ * kRegionUnits + 0x10000;
    EyeAt(east, 0, north);
    g_sceneCalls.ModelDrawObject = [](uint32_t distance) {
        s_modelDraws++;
        s_modelDistance = distance;
    };
    const uint64_t clock = SimClock.elapsedMs;
    SimClock.elapsedMs = 50000;
    // The sites lie north of the eye by `north` global units, at the eye's height.
    struct Case {
        int32_t north;
        uint32_t distance;
        uint8_t flags;
        int32_t expiry;
        bool drawn, kept;
    } cases[] = {
        {61167, 0xDFFF, 0, 0, true, true},
        {61168, 0xE001, 0, 0, false, true},
        {0x100, 0xF0, CRASH_SITE_TIMED, 60000, false, true},  // timed: never drawn
        {0x100, 0xF0, CRASH_SITE_TIMED, 50000, false, false}, // its time has come
        {65538, 0xF001, CRASH_SITE_TIMED, 1000, false, true}, // too far to be looked at
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.distance);
        ASSERT_EQ(ApproxDistance3D(0, 0, c.north), c.distance);
        MOBJ *wreck = Spawn(5, 0x203, east, north + ((int64_t)c.north << 8));
        std::memset(WreckMarks, 0, sizeof WreckMarks);
        CrashSiteFill(&WreckMarks[7], wreck, c.flags, c.expiry);
        CrashSiteDurationsSet(&WreckMarks[7], 120000, 60000);
        ASSERT_EQ(WreckMarks[7].positionZ, wreck->positionZ);
        s_modelDraws = 0;
        CrashSitesDraw();
        EXPECT_EQ(WreckMarks[7].eyeDistance, c.kept ? c.distance : 0u);
        EXPECT_EQ(s_modelDraws, c.drawn ? 1 : 0);
        if (c.drawn) {
            EXPECT_EQ(s_modelDistance, c.distance);
            EXPECT_EQ(SceneDynamicItem.typeCode, 0x1000000u);
        }
        EXPECT_EQ((WreckMarks[7].flags & CRASH_SITE_IN_USE) != 0, c.kept);
    }
    SimClock.elapsedMs = clock;
}

}  // namespace
