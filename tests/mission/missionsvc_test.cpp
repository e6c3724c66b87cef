// The mission-object services over missions the sample writer lays out: scenery bindings to
// the objects of a loaded region and their release, the blast on record-only objects and the
// navigation points they reach, the nearest object, the view's walk, the fire starters and the
// editor's write-back into the untouched copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/apphooks.h"
#include "cockpit/keycommand.h"
#include "core/flowstate.h"
#include "core/keylatches.h"
#include "core/simclock.h"
#include "core/simglobals.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "mission/mission.h"
#include "mission/script.h"
#include "mission/scriptcmd.h"
#include "net/netgame.h"
#include "render/head.h"
#include "render/trails.h"
#include "render/worldrender.h"
#include "sim/collresp.h"
#include "sim/mobj.h"
#include "sim/objtable.h"
#include "sim/simloop.h"
#include "tests/support/scenery_lists.h"
#include "tests/support/mission_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/world_fake.h"
#include "world/editenv.h"
#include "world/region.h"
#include "world/scenerysearch.h"
#include "world/sceneryobj.h"
#include "world/worlddata.h"

namespace {

constexpr uint32_t kF22 = 0x1C0004, kMig25 = 0x1C0005;
constexpr uint32_t kPlaced = 0x100001;  // a record-only object's type
constexpr uint32_t Dynamic(uint32_t id) { return 0xA0000000u | id; }
constexpr uint32_t kKey = 0x2207;       // a scenery object's type code

int32_t Arc(double degrees) { return (int32_t)(degrees * 3600.0 * 1000.0 + (degrees < 0 ? -0.5 : 0.5)); }
MkwCommand Place(int16_t id, double lat, double lon, int32_t feet = 0, int32_t heading = 0)
{
    return MkwCmd(OP_SETPOS, id, {Arc(lat), Arc(lon), feet, heading});
}
MkwScript Script(int32_t id, uint32_t type, std::vector<MkwCommand> rest = {}) { return TestScript(id, type, std::move(rest)); }
MkwMission Mission()
{
    MkwMission m;
    m.header.missionNumber = 3;
    m.header.vehicle = kF22;
    m.header.fuel = 9000;
    m.scripts = {Script(0, kF22)};
    return m;
}

// A global point as a zone position.
void ZoneOf(int32_t world, uint8_t *zone, int32_t *offset)
{
    *zone = (uint8_t)(world / 0x5A0000);
    *offset = (world % 0x5A0000) << 8;
}
void ViewAt(int32_t x, int32_t z)
{
    ZoneOf(x, &g_viewCore.eyeEwZone, &g_viewCore.eyeEwOffset);
    ZoneOf(z, &g_viewCore.eyeNsZone, &g_viewCore.eyeNsOffset);
}

void FillObjectLists(RegionRecord &r, const std::vector<TestSceneryObject> &objects) { TestSceneryListsFill(r, objects); }
SceneryObject *ObjectOfList(const RegionRecord &r, int i) { return TestSceneryListObject(r, i); }

// The wreck marks in use.
std::vector<const CrashSite *> MarksInUse()
{
    std::vector<const CrashSite *> v;
    for (const CrashSite &m : WreckMarks)
        if (m.flags & CRASH_SITE_IN_USE) v.push_back(&m);
    return v;
}

class MissionSvcTest : public ::testing::Test {
protected:
    std::string dir;
    TestMission mission;
    void SetUp() override
    {
        dir = TestTempDir("missionsvc");
        TestMission::StartState(dir);
        AppHooksInstall();
        SimClock.simTimeMs = 1000;
        NetFlowFlags.client = 0;
        FlowSimMarks.firstFrames = 0;
        std::memset(WreckMarks, 0, sizeof WreckMarks);
        MissionViewFilter = MissionViewFilterRec{};
        MissionNavPointReachedFlag = 0;
        SceneryHandlesClear();
    }
    void TearDown() override
    {
        FreeRegion(&regionTable[0]);
        regionTable[0] = RegionRecord{};
        mission.Remove();
        FlightKind = 0;
        SimExitCode = 0;
        CarrierObject = nullptr;
        g_viewCore = ViewCoreParams{};
        std::memset(WreckMarks, 0, sizeof WreckMarks);
        SimLogSetOutputs(0);
    }
    void Start(const MkwMission &m)
    {
        ASSERT_TRUE(mission.Install(dir, m, nullptr, 0));
        ASSERT_EQ(MissionInit(), 0) << TestReadFile(dir + "/debug.txt");
    }
    static SnRecord Sn(int i)
    {
        SnRecord s{};
        EXPECT_EQ(MissionSnRecordRead(MissionImage(), i, &s), MISSION_ENTRY);
        return s;
    }
    static MOBJ *ObjectOf(int id) { return SimObjectSlot(MissionRefSlot(MissionRecord(id)->objectRef)); }
};

// ---- Scenery bindings ------------------------------------------------------------------------------

TEST_F(MissionSvcTest, SceneryRecordsBindNearTheirPlaceOrTheViewAndAgainAfterARelease)
{
    // Three objects of the key and one of another in cell (column 2000, row 1000) and its row.
    const int16_t col = 2000, row = 1000;
    const int32_t wx = col * 16384, wz = row * 16384;
    const std::vector<TestSceneryObject> objects = {
        {kKey, col, row, 100, 100, 3},          // A
        {kKey, col, row, 9000, 9000, 0xF0},     // B: state -16
        {kKey + 1, col, row, 9100, 9100, 7},    // another kind, nearer the view
        {kKey, (int16_t)(col + 40), row, 100, 100, 5},  // C, far east
    };
    MkwMission m = Mission();
    // Record 0 near C by latitude and longitude; record 1 at no position.
    double latC = 0, lonC = 0;
    ZoneToLatitudeD((uint8_t)((wz + 100) / 0x5A0000), ((wz + 100) % 0x5A0000) << 8, &latC);
    ZoneToLongitudeD((uint8_t)((wx + 40 * 16384 + 100) / 0x5A0000), ((wx + 40 * 16384 + 100) % 0x5A0000) << 8, &lonC);
    m.scenery = {SnRecord{(int32_t)latC, (int32_t)lonC, kKey, 0, 0}, SnRecord{0, 0, kKey, 0, 0}};
    Start(m);
    FillObjectLists(regionTable[0], objects);
    ViewAt(wx + 9200, wz + 9200);

    MissionBindSnObjects();
    EXPECT_EQ(MissionSnBoundObject(Sn(0).boundObject), ObjectOfList(regionTable[0], 3));
    EXPECT_EQ(Sn(0).state, 5);
    EXPECT_EQ(MissionSnBoundObject(Sn(1).boundObject), ObjectOfList(regionTable[0], 1));
    EXPECT_EQ(Sn(1).state, -16);

    // The next region load leaves a bound record as it is, wherever the view has gone.
    ViewAt(wx, wz);
    const uint32_t handle = Sn(1).boundObject;
    MissionBindSnObjects();
    EXPECT_EQ(Sn(1).boundObject, handle);

    // Released, the handle names nothing; the next load binds it again around today's view.
    FreeRegion(&regionTable[0]);
    EXPECT_EQ(MissionSnBoundObject(handle), nullptr);
    FillObjectLists(regionTable[0], objects);
    EXPECT_EQ(MissionSnBoundObject(handle), nullptr);
    MissionBindSnObjects();
    EXPECT_EQ(MissionSnBoundObject(Sn(1).boundObject), ObjectOfList(regionTable[0], 0));
    EXPECT_EQ(Sn(1).state, 3);
    EXPECT_EQ(MissionSnBoundObject(Sn(0).boundObject), ObjectOfList(regionTable[0], 3));

    // A hit on a bound object adds to its record's state; one on an object of the key that no
    // record is bound to adds to the first record without a position; another kind to none.
    MissionSnAddState(ObjectOfList(regionTable[0], 3), 10);
    EXPECT_EQ(Sn(0).state, 15);
    EXPECT_EQ(Sn(1).state, 3);
    MissionSnAddState(ObjectOfList(regionTable[0], 1), 4);
    EXPECT_EQ(Sn(0).state, 15);
    EXPECT_EQ(Sn(1).state, 7);
    MissionSnAddState(ObjectOfList(regionTable[0], 2), 4);
    EXPECT_EQ(Sn(0).state, 15);
    EXPECT_EQ(Sn(1).state, 7);
}

// ---- Blasts and navigation points ------------------------------------------------------------------

TEST_F(MissionSvcTest, BlastsDamageRecordOnlyObjectsInRangeButNotTheLastHitAgain)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {Place(1, 37.6, -122.4)}));
    m.scripts.push_back(Script(2, kPlaced, {Place(2, 37.6, -122.4)}));
    m.navPoints = {MkwNavPoint{1, 1, 1, 0, 0, 0, 0, 0, "R1", ""}, MkwNavPoint{2, 3, 2, 0, 0, 0, 0, 0, "R2", ""}};
    Start(m);
    MissionObjectRecord *r1 = MissionRecord(1), *r2 = MissionRecord(2);
    ASSERT_EQ(r1->objectRef, MREC_OBJECT_PLACED);
    const int32_t x = r1->worldX, z = r1->worldZ;
    r2->worldX = x + 600;
    MOBJ missile{};  // category 0: 16 a hit
    missile.worldZ = z;
    auto blast = [&](int32_t at) {
        missile.worldX = at;
        MissionRecordOnlyBlast(&missile, COLLRESP_BLAST_RANGE);
    };
    blast(x + 300);
    EXPECT_EQ(r1->damage, 16);
    EXPECT_EQ(r2->damage, 16);
    blast(x + 1000);  // only r2 in range, and it was hit last
    EXPECT_EQ(r2->damage, 16);
    blast(x - 100);   // r1 is destroyed and reaches the point of kind 1 naming it
    EXPECT_EQ(r1->damage, TARGET_DESTROYED_DAMAGE);
    EXPECT_TRUE(r1->flags & MREC_F_DESTROYED);
    NavPointRecord p;
    ASSERT_EQ(MissionNavPointRead(MissionImage(), 0, &p), MISSION_ENTRY);
    EXPECT_TRUE(p.flags & 0x04);
    EXPECT_EQ(MissionNavPointReachedFlag, 1);
    blast(x + 1000);  // the last hit is r1 now
    EXPECT_EQ(r2->damage, TARGET_DESTROYED_DAMAGE);
    // The point of kind 3 naming r2 is reached by no destroyed record.
    ASSERT_EQ(MissionNavPointRead(MissionImage(), 1, &p), MISSION_ENTRY);
    EXPECT_FALSE(p.flags & 0x04);
}

TEST_F(MissionSvcTest, FixedNavigationPointIsReachedWithinItsRadiusOnBothAxes)
{
    struct Case {
        int32_t dx, dz;
        bool reached;
    };
    const Case cases[] = {{30, 30, true}, {-30, 30, true}, {36, 0, false}, {0, -36, false}, {0, 0, true}};
    for (const Case &c : cases) {
        MkwMission m = Mission();
        m.scripts.push_back(Script(1, kPlaced, {Place(1, 37.6, -122.4)}));
        m.navPoints = {MkwNavPoint{1, 1, NAV_REF_FIXED, Arc(37.6), Arc(-122.4), 0, 35, 0, "FIX", ""},
                       MkwNavPoint{2, 1, NAV_REF_SCENERY, 0, 0, 0, 35, 0, "SN", ""}};
        Start(m);
        MissionObjectRecord *r = MissionRecord(1);
        r->worldX += c.dx;
        r->worldZ += c.dz;
        MissionNavPointReachedFlag = 0;
        MissionNavPointsReached(r);
        NavPointRecord p;
        ASSERT_EQ(MissionNavPointRead(MissionImage(), 0, &p), MISSION_ENTRY);
        EXPECT_EQ((p.flags & 0x04) != 0, c.reached) << c.dx << ", " << c.dz;
        EXPECT_EQ(MissionNavPointReachedFlag, c.reached ? 1 : 0);
        ASSERT_EQ(MissionNavPointRead(MissionImage(), 1, &p), MISSION_ENTRY);
        EXPECT_FALSE(p.flags & 0x04);  // a scenery point is never reached this way
        mission.Remove();
    }
}

// ---- The nearest object and the view's walk --------------------------------------------------------

TEST_F(MissionSvcTest, NearestObjectTakesRecordOnlyObjectsAndObjectsOnTheGround)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {Place(1, 37.6, -122.4)}));
    m.scripts.push_back(Script(2, kPlaced, {Place(2, 37.6, -122.4)}));
    m.scripts.push_back(Script(3, Dynamic(kMig25), {Place(3, 37.6, -122.4, 3000)}));
    Start(m);
    MissionObjectRecord *r1 = MissionRecord(1), *r2 = MissionRecord(2);
    const int32_t x = r1->worldX, z = r1->worldZ;
    r2->worldX = x + 200;
    MOBJ *mig = ObjectOf(3);
    ASSERT_NE(mig, nullptr);
    mig->worldX = x + 150, mig->worldZ = z;
    mig->Flags2 &= (uint8_t)~FLAGS2_ON_GROUND;

    MissionNearest n = MissionObjectNearest(x + 140, z, 500);  // the aircraft in the air is skipped
    EXPECT_EQ(n.record, r2);
    EXPECT_EQ(n.x, x + 200);
    EXPECT_EQ(n.altitude, r2->origin[1] >> 8);
    EXPECT_EQ(MissionObjectNearestRecord(x + 100, z, 500), r2);  // a tie: the later entry
    EXPECT_EQ(MissionObjectNearestRecord(x - 1000, z, 500), nullptr);
    mig->Flags2 |= FLAGS2_ON_GROUND;
    EXPECT_EQ(MissionObjectNearestRecord(x + 140, z, 500), MissionRecord(3));
    mig->Flags7 |= FLAGS7_DECK_RIDING;  // on a deck it is not
    EXPECT_EQ(MissionObjectNearestRecord(x + 140, z, 500), r2);
}

TEST_F(MissionSvcTest, ViewWalkWrapsAndFollowsTheFilters)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {Place(1, 37.6, -122.4)}));
    m.scripts.push_back(Script(2, Dynamic(kMig25), {Place(2, 37.61, -122.4, 3000)}));
    m.scripts.push_back(Script(3, kPlaced, {Place(3, 37.62, -122.4)}));
    Start(m);
    ASSERT_TRUE(ObjectOf(2)->Flags0 & FLAGS0_ACTIVE);
    struct Case {
        uint8_t include, filter;
        bool playerActive;
        int32_t from;
        int direction;
        int32_t expected;  // -1 none
    };
    const Case cases[] = {
        {1, 0, false, 3, 1, 1},   // forward from the last wraps to the first (the player is off)
        {1, 0, true, 3, 1, 0},
        {1, 0, false, 1, -1, 3},  // back from the first wraps to the last
        {1, 0, true, 1, -1, 0},
        {0, 0, true, 0, 1, 2},    // without the switch record-only objects are passed
        {1, 1, true, 0, 1, 2},    // filter 1 passes them too
        {1, 1, false, 2, 1, 2},   // and comes round to where it started
        {1, 2, true, 3, 1, 1},    // filter 2 passes the objects of the table
        {0, 2, true, 0, 1, -1},   // nothing left: none after two wraps
        {0, 0, true, 1, 0, -1},   // direction 0: a record-only object only with the switch
        {1, 0, true, 1, 0, 1},
        {0, 0, true, 2, 0, 2},
        {1, 0, true, 77, 1, -1},  // an id not listed
    };
    for (const Case &c : cases) {
        MissionViewFilter = MissionViewFilterRec{c.include, c.filter};
        MOBJ *player = SimObjectSlot(0);
        if (c.playerActive) player->Flags0 |= FLAGS0_ACTIVE;
        else player->Flags0 &= (uint8_t)~FLAGS0_ACTIVE;
        const MissionObjectRecord *r = MissionNextViewObject(c.from, c.direction);
        EXPECT_EQ(r ? r->id : -1, c.expected)
            << "include " << (int)c.include << " filter " << (int)c.filter << " from " << c.from << " dir " << c.direction;
    }
}

// The script-debug keys choose the mission object the view shows: two digits name an id, which
// counts only when the script list holds it; - and = step through the list (Shift with the
// record-only objects); Ctrl+Enter views the last choice again.
TEST_F(MissionSvcTest, ScriptDebugKeysChooseOnlyListedObjects)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {Place(1, 37.6, -122.4)}));
    m.scripts.push_back(Script(2, Dynamic(kMig25), {Place(2, 37.61, -122.4, 3000)}));
    Start(m);
    MOBJ *player = SimObjectSlot(0);
    player->Flags0 |= FLAGS0_ACTIVE;
    MOBJ *mig = ObjectOf(2);
    static int clicks;
    clicks = 0;
    g_keyCommandOps = KeyCommandOpsOfOwners;
    g_keyCommandOps.Click = [] { clicks++; };
    struct Case {
        const char *name;
        std::vector<uint8_t> keys;
        MOBJ *viewed;  // null: the pseudo object
        int32_t chosen;
        int clicks;
    };
    const Case cases[] = {
        {"0 then 2: object 2", {0x0B, 0x03}, mig, 2, 0},
        {"9 then 9: not listed, the click", {0x0A, 0x0A}, player, -1, 1},
        {"the tens digit alone chooses nothing", {0x03}, player, -1, 0},
        {"= from none: the next table object after the player", {0x0D}, mig, 2, 0},
        {"Shift+= from none: the record-only object through the pseudo object", {0x2A, 0x0D, 0xAA}, nullptr, 1, 0},
        {"- from 2 back round past the record-only object to the player", {0x0B, 0x03, 0x0C}, player, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyDispatch = {};
        KeyDispatch.scriptDebug = 1;
        KeyDispatch.debugDigitState = 3;
        KeyModifierLatches = {};
        MissionViewFilter = {};
        g_viewCore.viewedObject = player;
        CameraSelectors.outsideView = 0;
        clicks = 0;
        for (uint8_t k : c.keys) KeyCommand(k);
        EXPECT_EQ(g_viewCore.viewedObject, c.viewed ? c.viewed : MissionPseudoObject());
        EXPECT_EQ(KeyDispatch.chosenObject, c.chosen);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(PowerRequest, 0);  // the digits chose, they did not set the power
    }
    // Ctrl+Enter with the camera away from the player: the last choice viewed again, the
    // renderer's switch left alone.
    KeyDispatch.chosenObject = 2;
    g_viewCore.viewedObject = MissionPseudoObject();
    RendererDisplaySwitch = 0;
    KeyCommand(0x1D);
    KeyCommand(0x1C);
    EXPECT_EQ(g_viewCore.viewedObject, mig);
    EXPECT_EQ(RendererDisplaySwitch, 0);
    KeyCommand(0x9D);
    // W: the wingman view only with the camera on the player and a marked wingman flying.
    HeadState.towardTargetView = 0;
    KeyCommand(0x11);  // the camera is on the MiG
    EXPECT_EQ(HeadState.towardTargetView, 0);
    g_viewCore.viewedObject = player;
    KeyCommand(0x11);  // no wingman marked yet
    EXPECT_EQ(HeadState.towardTargetView, 0);
    MissionRecord(2)->varAiMode = 1;
    KeyCommand(0x11);
    EXPECT_EQ(HeadState.towardTargetView, 2);
    KeyCommand(0x11);
    EXPECT_EQ(HeadState.towardTargetView, 0);
    KeyModifierLatches = {};
    KeyDispatch = {};
    g_keyCommandOps = KeyCommandOpsOfOwners;
    CameraSelectors.outsideView = 0;
}

TEST_F(MissionSvcTest, PseudoObjectFollowsItsRecordWhileViewed)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {Place(1, 37.6, -122.4, 400)}));
    Start(m);
    MissionObjectRecord *r = MissionRecord(1);
    PseudoObjectSetup(r);
    MOBJ *p = MissionPseudoObject();
    EXPECT_TRUE(p->Flags0 & FLAGS0_ACTIVE);
    EXPECT_EQ(ObjectCategoryOf(p), OBJCAT_EJECTION);
    EXPECT_EQ(p->target, TARGET_NONE);
    EXPECT_EQ(p->missionRecordHandle, 2u);
    EXPECT_EQ(p->orientation[0], 0x4000);
    EXPECT_EQ(p->orientation[4], 0x4000);
    EXPECT_EQ(p->orientation16[8], 0x4000);
    EXPECT_EQ(p->orientation[1], 0);
    EXPECT_EQ(p->worldX, r->worldX);
    EXPECT_EQ(p->worldZ, r->worldZ);

    // The script step refreshes it only while the camera views it.
    r->fracX += 1 << 20;
    r->worldX = ZoneToWorld((int32_t)r->fracX, r->zoneX);
    MissionPseudoObjectRefresh();
    EXPECT_NE(p->worldX, r->worldX);
    g_viewCore.viewedObject = p;
    MissionPseudoObjectRefresh();
    EXPECT_EQ(p->worldX, r->worldX);
}

// ---- Fires ---------------------------------------------------------------------------------------------

TEST_F(MissionSvcTest, FireStartersRefuseWhatCannotBurnAndMarkWhatCan)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {Place(1, 37.6, -122.4), MkwCmd(OP_DESTRUCT, 1)}));
    Start(m);
    // DESTRUCT of a record-only object leaves a burning mark at its place.
    const MissionObjectRecord *r = MissionRecord(1);
    EXPECT_TRUE(r->flags & MREC_F_DESTROYED);
    std::vector<const CrashSite *> marks = MarksInUse();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->positionX, r->fracX);
    EXPECT_EQ(marks[0]->positionZ, r->fracZ);

    // A point: refused at (0, 0) and where no ground is loaded; else at the ground's height.
    std::memset(WreckMarks, 0, sizeof WreckMarks);
    EXPECT_FALSE(PositionStartFire(0, 0));
    EXPECT_FALSE(PositionStartFire(Arc(36.0), Arc(-121.0)));  // no region is loaded
    EXPECT_TRUE(MarksInUse().empty());
    {
        WorldFakeSettings s;
        s.groundHeight = 5000;
        WorldFakeScope fake(s);
        EXPECT_TRUE(PositionStartFire(Arc(36.0), Arc(121.0)));
    }
    marks = MarksInUse();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->altitude, 5000);
    EXPECT_EQ(marks[0]->positionX, (uint32_t)LongitudeToZone(Arc(121.0)).offset);

    // A scenery object: refused for no handle and for an object without flag 0x10.
    std::memset(WreckMarks, 0, sizeof WreckMarks);
    FillObjectLists(regionTable[0], {{kKey, 2000, 1000, 100, 100, 0}});
    SceneryObject *o = ObjectOfList(regionTable[0], 0);
    const uint32_t handle = SceneryObjectHandle(o);
    ASSERT_NE(handle, 0u);
    EXPECT_FALSE(SnObjectStartFire(0));
    EXPECT_FALSE(SnObjectStartFire(handle));
    o->flags |= SCENERY_FULL_OFFSETS;
    o->x = 0x1234500, o->z = 0x2345600, o->zoneX = 3, o->zoneZ = 4, o->altitude = 777;
    EXPECT_TRUE(SnObjectStartFire(handle));
    marks = MarksInUse();
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->positionX, 0x1234500u);
    EXPECT_EQ(marks[0]->altitude, 777);
}

// ---- The write-back ----------------------------------------------------------------------------------

TEST_F(MissionSvcTest, WriteBackKeepsEasternAndWesternPlacesAndStaysInsideTheCopy)
{
    MkwMission m = Mission();
    m.scripts.push_back(Script(1, kPlaced, {Place(1, 35.5, 139.7, 120, 90)}));
    m.scripts.push_back(Script(2, kPlaced, {Place(2, 37.6, -122.4, 0x40000000 | 50, 270)}));
    m.scripts.push_back(Script(3, kPlaced, {Place(3, 37.7, -122.5)}));
    Start(m);
    SnapshotMissionData();
    ASSERT_NE(WorldDataFiles.missionSnapshot, nullptr);
    // The editor moved the two: a little further east and further west.
    struct Moved {
        int id;
        double lat, lon;
    };
    const Moved moved[] = {{1, 35.51, 139.75}, {2, 37.59, -122.45}};
    struct Want {
        uint32_t fracX, fracZ;
        uint8_t zoneX, zoneZ;
        int32_t requested, heading;
    } want[2];
    for (int k = 0; k < 2; k++) {
        MissionObjectRecord *r = MissionRecord(moved[k].id);
        const ZoneOffset z = LatitudeToZone(Arc(moved[k].lat)), x = LongitudeToZone(Arc(moved[k].lon));
        r->fracX = (uint32_t)x.offset, r->zoneX = x.zone;
        r->fracZ = (uint32_t)z.offset, r->zoneZ = z.zone;
        want[k] = {r->fracX, r->fracZ, r->zoneX, r->zoneZ, r->requestedAltitude, r->startHeading};
    }
    MissionRecord(1)->flags |= MREC_F_MODEL_BY_ID;
    MissionRecord(2)->flags &= ~MREC_F_NO_BIT29;
    // Record 3's command seems to lie past the copy's end: nothing is written there.
    const uint32_t copySize = (uint32_t)WorldDataFiles.missionSnapshotSize;
    MissionRecord(3)->placedBy = copySize - 8;
    const std::vector<uint8_t> tail(WorldDataFiles.missionSnapshot + copySize - 8, WorldDataFiles.missionSnapshot + copySize);
    MissionWriteBackObject();
    EXPECT_EQ(std::vector<uint8_t>(WorldDataFiles.missionSnapshot + copySize - 8, WorldDataFiles.missionSnapshot + copySize), tail);
    uint32_t type = 0;
    const MissionImageRef copy{WorldDataFiles.missionSnapshot, copySize};
    ASSERT_TRUE(MissionImageU32(copy, MissionRecord(1)->scriptStart + 8, &type));
    EXPECT_EQ(type, kPlaced | 0x40000000u);
    ASSERT_TRUE(MissionImageU32(copy, MissionRecord(2)->scriptStart + 8, &type));
    EXPECT_EQ(type, kPlaced | 0x20000000u);  // flag 0x2 clear: the id has bit 29
    int32_t lon = 0;
    ASSERT_TRUE(MissionImageI32(copy, MissionRecord(1)->placedBy + 8, &lon));
    EXPECT_EQ(lon, Arc(139.75));  // east stays east

    // Reloaded from the copy, the commands place the records where the editor left them.
    std::memcpy(WorldDataFiles.missionData, WorldDataFiles.missionSnapshot, (size_t)WorldDataFiles.missionDataSize);
    MissionRecord(3)->placedBy = 0;
    for (int k = 0; k < 2; k++) {
        MissionObjectRecord *r = MissionRecord(moved[k].id);
        r->fracX = r->fracZ = 0, r->zoneX = r->zoneZ = 0, r->requestedAltitude = r->startHeading = 0;
    }
    MissionPlaceObject();
    for (int k = 0; k < 2; k++) {
        const MissionObjectRecord *r = MissionRecord(moved[k].id);
        EXPECT_EQ(r->zoneX, want[k].zoneX) << k;
        EXPECT_NEAR((double)r->fracX, (double)want[k].fracX, 20.0) << k;
        EXPECT_EQ(r->zoneZ, want[k].zoneZ) << k;
        EXPECT_NEAR((double)r->fracZ, (double)want[k].fracZ, 20.0) << k;
        EXPECT_EQ(r->requestedAltitude, want[k].requested) << k;
        EXPECT_EQ(r->startHeading, want[k].heading) << k;
    }
}

}  // namespace
