// The cockpit panel step: the navigation-point selection (normal, target and pod steps), the
// position of a navigation point, and the target object from the viewed object's target word.
#include <gtest/gtest.h>

#include "cockpit/keycommand.h"
#include "cockpit/panel.h"
#include "cockpit/readouts.h"
#include "gfx/drvvect.h"
#include "gfx/g2dpoly.h"
#include "gfx/g2dtarget.h"
#include "gfx/g2dtext.h"

#include <vector>
#include "core/viewcore.h"
#include "render/worldrender.h"
#include "sim/pod.h"
#include "tests/cockpit/nav_image.h"
#include "tests/support/objtable_fixture.h"

namespace {

class PanelNav : public ObjectTableFixture {
protected:
    NavImage image;
    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        NavPointSelectReset();
        TargetPodMode = 0;
        PodState = PodStateRec{};
        PodState.designatedPoint[0] = -1;
        Aircraft(0, 0x203)->target = 0xFFFF;
        g_viewCore.viewedObject = Slot(0);
    }
    void TearDown() override
    {
        TargetPodMode = 0;
        g_viewCore.viewedObject = nullptr;
        ObjectTableFixture::TearDown();
    }
    // Four points: kinds 2, 2, 3, 2.
    void FourPoints()
    {
        image.Build({NavImage::Point(0, 2), NavImage::Point(1, 2), NavImage::Point(2, 3), NavImage::Point(3, 2)});
    }
};

TEST_F(PanelNav, NormalStepsStopAtTheEndsAndPassKindThree)
{
    FourPoints();
    struct Case {
        int from, step, want;
    } cases[] = {
        {0, -1, 0},  // back from the first keeps it
        {3, 1, 3},   // forward from the last keeps it
        {1, 1, 3},   // the kind-3 point is passed over
        {3, -1, 1},
        {0, 2, 3},   // a step landing on kind 3 goes on past it
        {1, -5, 0},
    };
    for (const Case &c : cases) {
        NavSelected = (int16_t)c.from;
        NavStepRequest = (int8_t)c.step;
        NavPointSelectStep();
        EXPECT_EQ(NavSelected, c.want) << c.from << " " << c.step;
        EXPECT_EQ(NavLastStepped, c.want);
        EXPECT_EQ(NavStepRequest, 0);
        EXPECT_EQ(NavRedraw, 1);
        EXPECT_LE(NavSelected - NavFirstLine, 2);
        EXPECT_GE(NavSelected, NavFirstLine);
        NavRedraw = 0;
    }
}

TEST_F(PanelNav, PodModesFourFiveAndSevenStepTheOthersReAim)
{
    FourPoints();
    for (uint8_t mode : {1, 2, 3, 4, 5, 6, 7}) {
        TargetPodMode = mode;
        NavSelectedPod = 1;
        NavSelected = 0;
        PodState.viewRequest = 0;
        PodAimPoint = MOBJ{};
        NavStepRequest = 1;
        NavPointSelectStep();
        const bool steps = mode == 4 || mode == 5 || mode == 7;
        // In pod mode the kind-3 point is not passed over.
        EXPECT_EQ(NavSelectedPod, steps ? 2 : 1) << (int)mode;
        EXPECT_EQ(NavSelected, 0) << (int)mode;
        EXPECT_EQ(TargetPodMode, 5) << (int)mode;
        EXPECT_EQ(PodState.viewRequest, 1) << (int)mode;
        // The pod looks at the point it keeps or reached.
        NavPointRecord p{};
        ASSERT_EQ(MissionNavPointRead(MissionImage(), NavSelectedPod, &p), MISSION_ENTRY);
        ASSERT_EQ(NavPointPosition(&p), 0);
        EXPECT_EQ(PodAimPoint.worldX, NavPointResult.global[0]) << (int)mode;
        EXPECT_EQ(PodAimPoint.worldZ, NavPointResult.global[2]) << (int)mode;
    }
    // Forced normal: the pod's index stays and the normal one steps.
    TargetPodMode = 2;
    NavSelectedPod = 1;
    NavForceNormal = 1;
    NavStepRequest = 1;
    NavPointSelectStep();
    EXPECT_EQ(NavSelected, 1);
    EXPECT_EQ(NavSelectedPod, 1);
    EXPECT_EQ(NavForceNormal, 0);
}

TEST_F(PanelNav, TargetStepStopsOnLiveTargetsOnlyAndWraps)
{
    // No live target (a kind-3 point on scenery, the others of kind 2): nothing changes.
    image.Build({NavImage::Point(0, 2), NavImage::Point(1, 2), NavImage::Point(2, 3, NAV_REF_SCENERY + 1),
                 NavImage::Point(3, 2)});
    NavSelected = 1;
    NavTargetStep = 1;
    Slot(0)->target = 0x1234;
    NavPointSelectStep();
    EXPECT_EQ(NavSelected, 1);
    EXPECT_EQ(NavTargetStep, 0);
    EXPECT_EQ(Slot(0)->target, 0x1234);

    // Point 0 is a live target of mission object 7 (an object of the table), point 2 one whose
    // object is gone; a forward step from 3 wraps to 0 and sets the target word.
    Link(Aircraft(9, 0x200), 7);
    MissionRecord(8)->objectRef = MREC_OBJECT_GONE;
    image.Build({NavImage::Point(0, 1, 7), NavImage::Point(1, 2), NavImage::Point(2, 3, 8), NavImage::Point(3, 2)});
    NavSelected = 3;
    NavTargetStep = 1;
    NavPointSelectStep();
    EXPECT_EQ(NavSelected, 0);
    EXPECT_EQ(Slot(0)->target, 7);
    // A normal step onto a point of another kind clears the target word.
    NavStepRequest = 1;
    NavPointSelectStep();
    EXPECT_EQ(NavSelected, 1);
    EXPECT_EQ(Slot(0)->target, 0xFFFF);
}

TEST_F(PanelNav, PositionOfEachKindOfPoint)
{
    // A fixed point always has its own position.
    NavPointRecord fixed = NavImage::Point(0, 2);
    ASSERT_EQ(NavPointPosition(&fixed), 0);
    EXPECT_EQ(NavPointResult.position.ewZone, 8);
    EXPECT_EQ(NavPointResult.position.nsOffset, fixed.a);
    EXPECT_EQ(NavPointResult.global[0], 8 * kZoneWorldWidth + fixed.b / 256);

    // A record-only placed object: its placed position.
    MissionObjectRecord *placed = MissionRecord(3);
    placed->objectRef = MREC_OBJECT_PLACED;
    placed->zoneX = 9;
    placed->zoneZ = 4;
    placed->fracX = 0x1000000;
    placed->fracZ = 0x2000000;
    placed->worldX = 1;
    placed->altitude = 5000;
    NavPointRecord onPlaced = NavImage::Point(1, 1, 3);
    ASSERT_EQ(NavPointPosition(&onPlaced), 0);
    EXPECT_EQ(NavPointResult.position.ewZone, 9);
    EXPECT_EQ(NavPointResult.position.ewOffset, 0x1000000);
    EXPECT_EQ(NavPointResult.position.altitude, 5000);

    // No position: null, scenery, a gone object, a reference outside the records.
    MissionRecord(4)->objectRef = MREC_OBJECT_GONE;
    NavPointRecord scenery = NavImage::Point(2, 1, NAV_REF_SCENERY + 2);
    NavPointRecord gone = NavImage::Point(3, 1, 4);
    NavPointRecord outside = NavImage::Point(4, 1, 0x3000);
    EXPECT_EQ(NavPointPosition(nullptr), 1);
    EXPECT_EQ(NavPointPosition(&scenery), 1);
    EXPECT_EQ(NavPointPosition(&gone), 1);
    EXPECT_EQ(NavPointPosition(&outside), 1);
}

TEST_F(PanelNav, TargetObjectFromTheLockedTargetWord)
{
    Aircraft(5, 0x200);
    PanelPageStepOn = 1;
    struct Case {
        uint16_t word;
        MOBJ *want;
    } cases[] = {{0x8005, Slot(5)}, {0x0005, nullptr}, {0xFFFF, nullptr}, {0x8000 | 200, nullptr}};
    for (const Case &c : cases) {
        Slot(0)->target = c.word;
        PanelDrawPage();
        EXPECT_EQ(TargetObject, c.want) << std::hex << c.word;
    }
}

TEST_F(PanelNav, TheStepRunsOnlyForAFlownAircraftWithTheCockpitOrPodUp)
{
    FourPoints();
    struct Case {
        uint32_t type;
        int8_t outsideView;
        uint8_t pod, refresh;
        bool due;
    } cases[] = {
        {0x203, 0, 0, 0, true}, {0x203, -1, 3, 0, true}, {0x203, 1, 0, 2, true},
        {0x203, -1, 0, 0, false}, {0x203, 1, 0, 0, false}, {0x600, 0, 0, 0, false}, {0x300, 0, 0, 0, true},
    };
    for (const Case &c : cases) {
        Slot(0)->type = c.type;
        CameraSelectors.outsideView = c.outsideView;
        TargetPodMode = c.pod;
        PanelRefreshCount = c.refresh;
        PanelMarkAll = 0;
        NavSelected = 0;
        NavStepRequest = 1;
        NavForceNormal = 1;
        PanelDrawInstruments();
        EXPECT_EQ(PanelPageStepOn != 0, c.due) << std::hex << c.type;
        EXPECT_EQ(NavSelected, c.due ? 1 : 0) << std::hex << c.type;
        EXPECT_EQ(PanelRefreshCount, 0);
        EXPECT_EQ(PanelMarkAll, c.refresh ? 1 : 0);
        EXPECT_EQ(CockpitDrawnFlag, 1);
        NavStepRequest = 0;
    }
    CameraSelectors.outsideView = 0;
    PanelPageStepOn = 1;
}

}  // namespace

namespace {

int s_unlocks, s_locks;
int FakeLfbLock(void) { return ++s_locks, 0; }
int FakeLfbUnlock(void) { return ++s_unlocks, 0; }

class PanelFill : public ::testing::Test {
protected:
    DriverVect saved{};
    ScreenMetricsRec savedMetrics{};
    G2dClipRect savedClip{};
    void SetUp() override
    {
        saved = g_driverVect;
        savedMetrics = ScreenMetrics;
        savedClip = g_g2dClip;
        g_driverVect = g_driverNoopSet;
        g_driverVect.LfbLock = FakeLfbLock;
        g_driverVect.LfbUnlock = FakeLfbUnlock;
        ScreenMetrics.width = 800;
        g_g2dClip.top = 10;
        g_g2dClip.bottom = 500;
        s_locks = s_unlocks = 0;
    }
    void TearDown() override
    {
        g_driverVect = saved;
        ScreenMetrics = savedMetrics;
        g_g2dClip = savedClip;
        MfdDrawActive = 0;
    }
    static std::vector<int> Points()
    {
        std::vector<int> p;
        for (int i = 0; i < g_g2dPolyList.count; i++) {
            p.push_back(g_g2dPolyList.points[i][0]);
            p.push_back(g_g2dPolyList.points[i][1]);
        }
        return p;
    }
};

TEST_F(PanelFill, ClippedFillKeepsToTheScreenAndTheClipWindow)
{
    struct Case {
        int x0, x1, y0, y1;
        std::vector<int> want;  // the four corners, empty when nothing is drawn
    } cases[] = {
        {-5, 900, 0, 600, {0, 10, 0, 500, 799, 500, 799, 10}},
        {20, 30, 40, 50, {20, 40, 20, 50, 30, 50, 30, 40}},
        {800, 900, 40, 50, {}},
        {-20, -1, 40, 50, {}},
        {20, 30, 501, 600, {}},
        {20, 30, -9, -1, {}},
    };
    for (const Case &c : cases) {
        g_g2dPolyList.count = 0;
        PanelFillRectClipped(c.x0, c.x1, c.y0, c.y1, 0);
        EXPECT_EQ(Points(), c.want) << c.x0 << " " << c.y0;
    }
    EXPECT_EQ(s_unlocks, 0);
}

TEST_F(PanelFill, FillUnlocksTheFrameBufferOnlyWhileAnMfdDraws)
{
    PanelFillRect(1, 2, 3, 4, 7);
    EXPECT_EQ(Points(), (std::vector<int>{1, 3, 1, 4, 2, 4, 2, 3}));
    EXPECT_EQ(G2dTextState.colourIndex, 7);
    EXPECT_EQ(s_unlocks + s_locks, 0);
    MfdDrawActive = 1;
    PanelFillRect(-50, 2000, 3, 4, 0);  // not clipped
    EXPECT_EQ(Points()[0], (uint16_t)-50);
    EXPECT_EQ(s_unlocks, 1);
    EXPECT_EQ(s_locks, 1);
}

}  // namespace
