// The map view's overlays: the area outlines by the map-view flags, the segments of a ring and
// its closing one, a ring cut short by the mission image's end (one error line), the list's 30
// areas; the destination marker by the viewed object and its target; the impact-mark pool.
#include "render/maplines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/debuglog.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/drvvect.h"
#include "gfx/clip.h"
#include "gfx/g2dtarget.h"
#include "gfx/polydraw.h"
#include "gfx/vertexlists.h"
#include "gfx/viewparams.h"
#include "mission/mission.h"
#include "render/clipper.h"
#include "render/impactmarks.h"
#include "render/polysubmit.h"
#include "render/projection.h"
#include "sim/mobj.h"
#include "sim/projectiles.h"
#include "sim/simloop.h"
#include "tests/support/test_support.h"
#include "world/worlddata.h"

namespace {

constexpr double kEyeLat = 37.60, kEyeLon = -122.30;
int32_t Mas(double degrees) { return (int32_t)std::lround(degrees * 3600000.0); }

// The log of what `run` does, every category to a file of the test's own.
template <class Run>
std::string LogOf(const char *tag, Run &&run)
{
    const std::string dir = TestTempDir(tag);
    SimLogSetFile((dir + "/debug.txt").c_str());
    SimLogSetOutputs(2);
    SimLogSetCategories(LOG_ALL);
    run();
    SimLogSetOutputs(0);
    return TestReadFile(dir + "/debug.txt");
}
int Occurrences(const std::string &text, const std::string &line)
{
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

struct Segment {
    int x0, y0, x1, y1;
};
std::vector<Segment> s_segments;

// A 640 x 480 view with the camera's fixed-point matrix the identity (east, up, north), the
// eye 256 altitude units up over the place above, and the 2D line slot recorded.
class MapLines : public ::testing::Test {
protected:
    ViewCoreParams savedCore = g_viewCore;
    ViewParams savedView = g_viewParams;
    DriverVect savedDriver = g_driverVect;
    MapViewFlagsRec savedFlags = MapViewFlags;
    WorldDataFilesRec savedFiles = WorldDataFiles;
    uint8_t *savedTable = ObjectTableBase;
    std::vector<uint8_t> image;
    std::vector<uint8_t> table = std::vector<uint8_t>(2 * kMobjSize, 0);

    void SetUp() override
    {
        s_segments.clear();
        g_driverVect = g_driverNoopSet;
        g_driverVect.G2dLineDrawFaded = [](int x, int y, int x2, int y2) { s_segments.push_back({x, y, x2, y2}); };
        ViewParams &p = g_viewParams;
        p = ViewParams{};
        p.width = 640, p.height = 480, p.left = 0, p.right = 640, p.top = 0, p.bottom = 479;
        p.aspect = (480 << 16) / 640;
        p.focal = 320, p.centreOffsetX = 0, p.centreY = 320, p.offsetY = 239;
        p.clipAspect = p.aspect;
        ViewportSetup();
        ClipInitMasks();
        p.viewMatrixF = Mat4f{};
        p.viewMatrixF.e[0] = p.viewMatrixF.e[5] = p.viewMatrixF.e[10] = p.viewMatrixF.e[15] = 1.0f;
        g_g2dClip = {0, 640, 0, 479};
        g_polyClipModes = {};
        g_rasterLists.current = &g_rasterLists.lists[0];
        ViewCoreParams &e = g_viewCore;
        std::memset(e.viewMatrix, 0, sizeof e.viewMatrix);
        e.viewMatrix[0] = e.viewMatrix[4] = e.viewMatrix[8] = 1 << 14;
        LatitudeDegToZone(kEyeLat, &e.eyeNsZone, &e.eyeNsOffset);
        LongitudeDegToZone(kEyeLon, &e.eyeEwZone, &e.eyeEwOffset);
        e.eyeAltitude = 0x10000;
        e.ewScaleF = 1.0f;
        e.viewedObject = nullptr;
        MapViewFlags = {1, 0, 1};
        MissionAreasClear();
        ObjectTableBase = table.data();
    }
    void TearDown() override
    {
        MissionAreasClear();
        g_viewCore = savedCore;
        g_viewParams = savedView;
        g_driverVect = savedDriver;
        MapViewFlags = savedFlags;
        WorldDataFiles = savedFiles;
        ObjectTableBase = savedTable;
    }
    // Words appended to the image; returns the offset of the first.
    uint32_t Put(const std::vector<int32_t> &words)
    {
        const uint32_t at = (uint32_t)image.size();
        image.resize(at + 4 * words.size());
        std::memcpy(&image[at], words.data(), 4 * words.size());
        return at;
    }
    void Install()
    {
        WorldDataFiles.missionData = image.data();
        WorldDataFiles.missionDataSize = (int32_t)image.size();
        WorldDataFiles.missionDataEnd = image.data() + image.size();
    }
    // A ring of points ahead of the eye (north), d degrees apart east-west.
    static std::vector<int32_t> Ring(int points, double d = 0.002)
    {
        std::vector<int32_t> w;
        for (int i = 0; i < points; ++i) {
            w.push_back(Mas(kEyeLat + 0.01 + (i % 2) * 0.002));
            w.push_back(Mas(kEyeLon - 0.004 + i * d));
        }
        return w;
    }
};

TEST_F(MapLines, OutlinesNeedTheMapViewAndTheMapDetailToggle)
{
    image.resize(16, 0);  // the header's place: areas lie behind it
    std::vector<int32_t> area = Ring(3);
    area.insert(area.end(), {-1, -1});
    const uint32_t at = Put(area);
    Install();
    ASSERT_EQ(MissionAreaAppend(at), 0);
    for (MapViewFlagsRec f : {MapViewFlagsRec{1, 0, 0}, MapViewFlagsRec{0, 1, 1}, MapViewFlagsRec{0, 0, 0}}) {
        MapViewFlags = f;
        ObjectListDraw();
        EXPECT_TRUE(s_segments.empty()) << (int)f.mapView << (int)f.mapDetail;
    }
    // Both on: three points give three segments, the third closing the ring, in the outline
    // colour.
    MapViewFlags = {1, 0, 1};
    ObjectListDraw();
    ASSERT_EQ(s_segments.size(), 3u);
    EXPECT_EQ(g_polyDraw.flatColour, AreaOutlineColour);
    for (int i = 0; i < 3; ++i) {
        const Segment &a = s_segments[i], &b = s_segments[(i + 1) % 3];
        EXPECT_EQ(a.x1, b.x0) << i;
        EXPECT_EQ(a.y1, b.y0) << i;
    }
    // At sea level below the eye, so below the horizon; the points lie east-west in order.
    for (const Segment &s : s_segments) EXPECT_GT(s.y0, 239);
    EXPECT_LT(s_segments[0].x0, s_segments[0].x1);
}

TEST_F(MapLines, RingsAndAreasEndAtTheirMarksOrAtTheImagesEnd)
{
    image.resize(16, 0);
    // Two rings in one area (4 and 1 points: the single point's segment closes on itself), then
    // an area whose ring runs to the image's end: 2 segments, not closed, one error line over
    // two frames.
    std::vector<int32_t> two = Ring(4);
    two.push_back(-1);
    std::vector<int32_t> one = Ring(1);
    two.insert(two.end(), one.begin(), one.end());
    two.insert(two.end(), {-1, -1});
    const uint32_t first = Put(two);
    const uint32_t cut = Put(Ring(3));
    image.resize(image.size() + 2);  // a stray half word after the last point
    Install();
    ASSERT_EQ(MissionAreaAppend(first), 0);
    ASSERT_EQ(MissionAreaAppend(cut), 0);
    const std::string log = LogOf("arearing", [] {
        ObjectListDraw();
        EXPECT_EQ(s_segments.size(), 4u + 1u + 2u);
        s_segments.clear();
        ObjectListDraw();
        EXPECT_EQ(s_segments.size(), 7u);
    });
    EXPECT_EQ(Occurrences(log, "Area 1 has no end mark before the end of the mission data"), 1) << log;
    EXPECT_EQ(Occurrences(log, "Area 0 "), 0);
}

TEST_F(MapLines, TheListsThirtyAreasAreWalkedAndNoMore)
{
    image.resize(16, 0);
    std::vector<uint32_t> at;
    for (int i = 0; i < MISSION_AREAS + 1; ++i) {
        std::vector<int32_t> a = Ring(2);
        a.insert(a.end(), {-1, -1});
        at.push_back(Put(a));
    }
    Install();
    for (int i = 0; i < MISSION_AREAS; ++i) ASSERT_EQ(MissionAreaAppend(at[i]), 0);
    EXPECT_EQ(MissionAreaAppend(at[MISSION_AREAS]), 1);  // the 31st is refused
    ObjectListDraw();
    EXPECT_EQ(s_segments.size(), 2u * MISSION_AREAS);
}

TEST_F(MapLines, TheDestinationMarkerFollowsTheViewedObject)
{
    MOBJ *player = SimObjectSlot(0), *ai = SimObjectSlot(1);
    ASSERT_TRUE(player && ai);
    for (MOBJ *o : {player, ai}) {
        const ViewCoreParams &e = g_viewCore;
        o->destination[0] = ZoneToWorld(e.eyeEwOffset, e.eyeEwZone);
        o->destination[1] = 0;
        o->destination[2] = ZoneToWorld(e.eyeNsOffset, e.eyeNsZone) + 3000;
        o->target = TARGET_NONE;
    }
    struct Case {
        MOBJ *viewed;
        uint16_t target;
        int glows;
    } cases[] = {
        {nullptr, TARGET_NONE, 0},
        {ai, TARGET_NONE, 0},  // an AI object without a target
        {ai, TARGET_SLOT_BIT | 0, 1},
        {player, TARGET_NONE, 1},  // the player's aircraft always
    };
    for (const Case &c : cases) {
        PolyQueuesReset();
        g_viewCore.viewedObject = c.viewed;
        if (c.viewed) c.viewed->target = c.target;
        DestinationMarkerDraw();
        EXPECT_EQ(g_polyQueues.queues[0].count, c.glows) << (c.viewed == player) << " " << c.target;
    }
    PolyQueuesReset();
}

// ---- Impact marks -------------------------------------------------------------------------------

TEST(ImpactMarks, HitsLeaveEveryRecordOnTheFreeListAndARefusedPoolIsLogged)
{
    ASSERT_EQ(MarkPoolInit(), 1);
    ProjectileRecord p{};
    const float hit[3] = {1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 10000; ++i) {
        p.tileX = (int16_t)i, p.localX = i * 77, p.altitude = -i;
        MarkAddAtProjectile(&p, hit);
    }
    MarkAddAtProjectile(nullptr, hit);
    MarksDraw();
    int n = 0;
    const ImpactMark *prev = nullptr;
    for (const ImpactMark *m = ImpactMarkPool.freeList; m && n <= IMPACT_MARKS; m = m->next, ++n) {
        EXPECT_EQ(m->prev, prev);
        EXPECT_EQ(m->corners[0][0], 0.0f);
        prev = m;
    }
    EXPECT_EQ(n, IMPACT_MARKS);
    EXPECT_EQ(MarkPoolFree(), 0);
    EXPECT_EQ(ImpactMarkPool.records, nullptr);
    EXPECT_EQ(MarkPoolFree(), 0);  // twice: nothing to free

    // A heap that refuses: 0 and no pool; the run goes on (the marks are never used).
    const ImpactMarkHeap saved = g_impactMarkHeap;
    g_impactMarkHeap.Alloc = [](size_t) -> void * { return nullptr; };
    const std::string log = LogOf("markpool", [] { EXPECT_EQ(MarkPoolInit(), 0); });
    EXPECT_NE(log.find("Impact mark pool not allocated"), std::string::npos) << log;
    EXPECT_EQ(ImpactMarkPool.records, nullptr);
    EXPECT_EQ(ImpactMarkPool.freeList, nullptr);
    MarkAddAtProjectile(&p, hit);
    EXPECT_EQ(MarkPoolFree(), 0);
    g_impactMarkHeap = saved;
}

}  // namespace
