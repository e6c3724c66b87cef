// The region window: the region table lock's halves; the decision table by the eye's bands,
// the previous slot and the interior flags; the window's sizes and its wrap in x; the update's
// gates, a pending load, the follow-ups of new loads; a full ring and a refresh over a paused
// loader; the takeover of a loader's region on the main thread; the deferred free after a
// shrink; the map view's switch; and a flight through the sample area with the loader thread,
// whose memory follows the window. Suites whose names end in Thread run the loader thread
// (the threaded label).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cockpit/viewcmds.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/framestate.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/viewcore.h"
#include "core/worldpos.h"
#include "gfx/cockpitdraw.h"
#include "gfx/palette.h"
#include "gfx/viewparams.h"
#include "net/netgame.h"
#include "render/models.h"
#include "render/modelslot.h"
#include "tests/support/test_support.h"
#include "tools/mkworld/mkw_model.h"
#include "tools/mkworld/mkw_terrain.h"
#include "world/loader.h"
#include "world/modellib.h"
#include "world/modelref.h"
#include "world/region.h"
#include "world/streaming.h"
#include "world/terrain.h"
#include "world/world.h"

TEST(RegionTableLock, EachHalfIsRefusedWhileTheOtherIsSet)
{
    regionTableLock.store(0);
    ASSERT_EQ(RegionTableLockTakeBusy(), 0);
    EXPECT_EQ(regionTableLock.load(), REGION_LOCK_BUSY);
    EXPECT_EQ(RegionTableLockTakeExecuting(), 1);
    EXPECT_EQ(regionTableLock.load(), REGION_LOCK_BUSY);  // a refused take changes nothing
    RegionTableLockReleaseBusy();
    EXPECT_EQ(regionTableLock.load(), 0);

    ASSERT_EQ(RegionTableLockTakeExecuting(), 0);
    EXPECT_EQ(regionTableLock.load(), REGION_LOCK_EXECUTING);
    EXPECT_EQ(RegionTableLockTakeBusy(), 1);
    EXPECT_EQ(regionTableLock.load(), REGION_LOCK_EXECUTING);
    RegionTableLockReleaseExecuting();
    EXPECT_EQ(RegionTableLockTakeBusy(), 0);
    RegionTableLockReleaseBusy();
    EXPECT_EQ(regionTableLock.load(), 0);
}

// Both sides write the same plain record while they hold their half: the sanitizer's run sees
// a data race if a take ever succeeds while the other half is held.
TEST(RegionTableLockThreads, TheHalvesNeverOverlap)
{
    regionTableLock.store(0);
    struct Table {
        int owner;
        long writes;
    } table{0, 0};
    std::atomic<bool> overlap{false};
    const int kHolds = 20000;
    auto side = [&](int me, int (*take)(void), void (*release)(void)) {
        for (int held = 0; held < kHolds;) {
            if (take() != 0) {
                std::this_thread::yield();
                continue;
            }
            table.owner = me;
            table.writes++;
            if (regionTableLock.load() == (REGION_LOCK_BUSY | REGION_LOCK_EXECUTING)) overlap = true;
            if (table.owner != me) overlap = true;
            release();
            held++;
        }
    };
    std::thread loader(side, 2, RegionTableLockTakeExecuting, RegionTableLockReleaseExecuting);
    side(1, RegionTableLockTakeBusy, RegionTableLockReleaseBusy);
    loader.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(table.writes, 2L * kHolds);
    EXPECT_EQ(regionTableLock.load(), 0);
}

namespace {

// San Francisco's region: column 475, row 255 (W123N37D).
constexpr int32_t kX = 475, kZ = 255;

// What the window's calls into other modules saw, with the thread that made them.
struct Call {
    std::string name;
    std::thread::id thread;
};
std::mutex s_callsLock;
std::vector<Call> s_calls;
void Note(const char *name)
{
    std::lock_guard<std::mutex> hold(s_callsLock);
    s_calls.push_back({name, std::this_thread::get_id()});
}
const SceneryWindowCalls kRecorders = {
    [] { Note("UpdateGeoTextureLists"); return 0; },
    [] { Note("ObjectsReseatOnTerrain"); },
    [] { Note("MissionBindSnObjects"); },
    [] { Note("MissionPlaceObject"); },
    [] { Note("LinkRunwaysToAirports"); },
    [] { Note("ToneCue10"); },
};
std::vector<Call> TakeCalls()
{
    std::lock_guard<std::mutex> hold(s_callsLock);
    std::vector<Call> out;
    out.swap(s_calls);
    return out;
}
size_t CountOf(const std::vector<Call> &calls, const char *name)
{
    return (size_t)std::count_if(calls.begin(), calls.end(), [&](const Call &c) { return c.name == name; });
}

std::mutex s_opensLock;
std::vector<std::string> s_opens;
void RecordOpen(const char *path)
{
    std::lock_guard<std::mutex> hold(s_opensLock);
    s_opens.push_back(path);
}

// Polls (with a short sleep) until `done` holds or `ms` have passed.
bool WaitUntil(const std::function<bool()> &done, int ms = 60000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int32_t LiveBlocks() { return MemAllocCount.load() - MemFreeCount.load(); }

struct RegionXZ {
    int32_t x, z;
    bool operator==(const RegionXZ &o) const { return x == o.x && z == o.z; }
};

class RegionWindowTest : public ::testing::Test {
protected:
    std::string dir;
    struct Saved {
        RegionWindowRec window;
        RegionWindowRefreshBytes refresh;
        int32_t streaming[2];
        TcpControl *loader;
        int32_t slots, extent, mapPause, beep, blackFrames;
        MapViewFlagsRec mapView;
        int8_t paused;
        uint8_t menu, client;
        ViewParams view;
        ViewCoreParams core;
    } saved;
    int32_t liveBefore = 0;

    void SetUp() override
    {
        dir = TestTempDir("streaming") + "/";
        DebugLogStart(dir.c_str());
        AppPathSet(dir.c_str());
        saved = {RegionWindow, RegionWindowRefresh, {SceneryStreamingOn[0], SceneryStreamingOn[1]}, SimTcpControl,
                 g_simConfig.simMaxNumThreadCommands, g_simConfig.simTerrainExtent, g_simConfig.mapPause,
                 g_simConfig.simBeepOnLoad, BlackFrames, MapViewFlags, SimPaused, InFlightMenuActive,
                 NetFlowFlags.client, g_viewParams, g_viewCore};
        SimTcpControl = nullptr;
        SceneryStreamingOn[0] = SceneryStreamingOn[1] = 0;
        g_simConfig.simMaxNumThreadCommands = 100;
        g_simConfig.simTerrainExtent = 1;
        g_simConfig.mapPause = 0;
        g_simConfig.simBeepOnLoad = 0;
        BlackFrames = 0;
        MapViewFlags = {0, 0, 0};
        SimPaused = 0;
        InFlightMenuActive = 0;
        NetFlowFlags.client = 0;
        g_viewCore.eyeAltitude = FeetToUnits(20000);
        FreeRegionMemory();
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        for (RegionRecord &r : retiredRegionTable) r = RegionRecord{};
        SetRegionWindow(1);
        RegionWindowRefresh = {0, 0};
        cornerPending = 0;
        paletteEffectRefresh = 0;
        g_viewState.viewChanged = 0;
        regionTableLock.store(0);
        g_sceneryWindowCalls = kRecorders;
        TakeCalls();
        s_opens.clear();
        SceneryFileOpenHook = RecordOpen;
        liveBefore = LiveBlocks();
    }
    void TearDown() override
    {
        if (SimTcpControl) TcpDestroy(SimTcpControl);
        SimTcpControl = nullptr;
        TcpExecutorTable = TcpDefaultExecutors;
        FreeRegionMemory();
        EXPECT_EQ(LiveBlocks(), liveBefore) << "allocations balance";
        SceneryFileOpenHook = nullptr;
        g_sceneryWindowCalls = SceneryWindowCallsDefault;
        // The map view's switch remembers what it saw: it sees the view off again here.
        if (MapViewFlags.mapView || MapViewFlags.mapTextures) {
            MapViewFlags = {0, 0, 0};
            SceneryMapViewStep();
        }
        RegionWindow = saved.window;
        RegionWindowRefresh = saved.refresh;
        SceneryStreamingOn[0] = saved.streaming[0];
        SceneryStreamingOn[1] = saved.streaming[1];
        SimTcpControl = saved.loader;
        g_simConfig.simMaxNumThreadCommands = saved.slots;
        g_simConfig.simTerrainExtent = saved.extent;
        g_simConfig.mapPause = saved.mapPause;
        g_simConfig.simBeepOnLoad = saved.beep;
        BlackFrames = saved.blackFrames;
        MapViewFlags = saved.mapView;
        SimPaused = saved.paused;
        InFlightMenuActive = saved.menu;
        NetFlowFlags.client = saved.client;
        g_viewParams = saved.view;
        g_viewCore = saved.core;
        paletteEffectRefresh = 0;
        g_viewState.viewChanged = 0;
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        AppPathSet("");
        SimLogSetOutputs(0);
    }

    // The eye in column (qx, qz) of region (rx, rz), `sub` units into that column.
    static void EyeAt(int32_t rx, int32_t rz, int32_t qx, int32_t qz, int32_t sub = 0x200000)
    {
        int32_t cx = rx * 8 + qx, cz = rz * 8 + qz;
        g_viewParams.eyeColumnX = (int16_t)cx;
        g_viewParams.eyeColumnZ = (int16_t)cz;
        g_viewCore.eyeEwZone = (uint8_t)(cx / 360);
        g_viewCore.eyeNsZone = (uint8_t)(cz / 360);
        g_viewCore.eyeEwOffset = (int32_t)(((uint32_t)(cx % 360) << 22) + (uint32_t)sub);
        g_viewCore.eyeNsOffset = (int32_t)(((uint32_t)(cz % 360) << 22) + (uint32_t)sub);
    }
    // The eye at a latitude and longitude (degrees, west negative).
    static void EyeAtDegrees(double lat, double lon)
    {
        LatitudeDegToZone(lat, &g_viewCore.eyeNsZone, &g_viewCore.eyeNsOffset);
        LongitudeDegToZone(lon, &g_viewCore.eyeEwZone, &g_viewCore.eyeEwOffset);
        g_viewParams.eyeColumnX = (int16_t)(g_viewCore.eyeEwZone * 360 + ((uint32_t)g_viewCore.eyeEwOffset >> 22));
        g_viewParams.eyeColumnZ = (int16_t)(g_viewCore.eyeNsZone * 360 + ((uint32_t)g_viewCore.eyeNsOffset >> 22));
    }
    // A loader without a thread: posts wait until the test drains them.
    void LoaderWithoutThread(int32_t slots = 100)
    {
        g_simConfig.simMaxNumThreadCommands = slots;
        SimTcpControl = TcpCreate(8);
        ASSERT_NE(SimTcpControl, nullptr);
        SceneryStreamingOn[0] = SceneryStreamingOn[1] = 1;
    }
    void LoaderThread()
    {
        SimTcpControl = TcpCreate(8);
        ASSERT_NE(SimTcpControl, nullptr);
        ASSERT_EQ(TcpStartThread(SimTcpControl), 0);
        SceneryStreamingOn[0] = SceneryStreamingOn[1] = 1;
    }
    // Every used record that names a region counts as loaded (a load finished and taken over,
    // without buffers).
    static void SettleAll()
    {
        for (int32_t s = 0; s < RegionWindow.usedSlots; s++)
            if (regionTable[s].regionX != -1) regionTable[s].stateFlags = REGION_LOADED;
    }
    static RegionXZ At(int32_t slot) { return {regionTable[slot].regionX, regionTable[slot].regionZ}; }
    static std::vector<RegionXZ> Slots(int32_t count = -1)
    {
        std::vector<RegionXZ> out;
        for (int32_t s = 0; s < (count < 0 ? RegionWindow.usedSlots : count); s++) out.push_back(At(s));
        return out;
    }
    void PutElp(int32_t x, int32_t z)
    {
        std::string name = dir + MkwElpName(x, z);
        std::filesystem::create_directories(std::filesystem::path(name).parent_path());
        std::vector<uint8_t> elp = MkwElpFile(x, z);
        ASSERT_TRUE(TestWriteFile(name, std::string(elp.begin(), elp.end())));
    }
    void PutArea(int32_t x0, int32_t x1, int32_t z0, int32_t z1)
    {
        for (int32_t z = z0; z <= z1; z++)
            for (int32_t x = x0; x <= x1; x++) PutElp(x, z);
    }
    // The update of a frame, then the geo-cache step's count-down at the end of the scene.
    static void Frame()
    {
        UpdateSceneryStreaming();
        if (RegionWindowRefresh.countdown) RegionWindowRefresh.countdown--;
    }
    static bool AllUsedLoaded()
    {
        for (int32_t s = 0; s < RegionWindow.usedSlots; s++)
            if (!(regionTable[s].stateFlags.load() & REGION_LOADED)) return false;
        return true;
    }
    // The cell in row 3, column 3 of a region's mesh holds that region's heights.
    static bool MeshIsOfItsRegion(const RegionRecord &r)
    {
        if (!r.terrainMesh) return false;
        TerrainCell *cell = RegionMeshCell(r.terrainMesh, 27);
        for (int32_t p = 0; p < TERRAIN_POSTS; p += 37) {
            int32_t gx = r.regionX * 128 + 48 + p % 17, gz = r.regionZ * 128 + 48 + p / 17;
            if (cell->posts[p].loadedHeight != MkwTerrainPostAt(gx, gz).heightFt) return false;
        }
        return true;
    }
};

// ---- The decision table ---------------------------------------------------------------------
enum { A, B, C, D, NONE };
// The regions of a block around (x, z) in slot order.
std::vector<RegionXZ> BlockOf(int block, int32_t x, int32_t z)
{
    switch (block) {
    case A: return {{x, z}, {x, z - 1}, {x + 1, z - 1}, {x + 1, z}};
    case B: return {{x, z}, {x - 1, z}, {x - 1, z - 1}, {x, z - 1}};
    case C: return {{x, z}, {x + 1, z}, {x + 1, z + 1}, {x, z + 1}};
    default: return {{x, z}, {x, z + 1}, {x - 1, z + 1}, {x - 1, z}};
    }
}

TEST_F(RegionWindowTest, TheBlockFollowsTheDecisionTable)
{
    struct Case {
        const char *what;
        int32_t qx0, qz0;        // the rearrangement before, in (kX, kZ)
        int32_t dx, qx, qz;      // then the eye in region (kX + dx, kZ), column (qx, qz)
        bool refresh;
        int block;               // NONE: no change in this update
        int loads;
        uint8_t cornerAfter;
    };
    // The rearrangement before is built from an empty table (no slot holds the eye's region):
    // in column 3, 3 it is block D, in column 6, 3 block C.
    const Case cases[] = {
        {"column 3, 3 after a rearrangement", 3, 3, 0, 3, 3, false, A, 0, 0},
        {"entering eastward, column 0", 6, 3, 1, 0, 3, false, NONE, 0, 0},
        {"entering eastward, column 1 (the eye's region in slot 1)", 6, 3, 1, 1, 3, false, B, 3, 0},
        {"column 7, 7: interior flags 0", 3, 3, 0, 7, 7, false, NONE, 0, 0},
        {"column 7, 7 in a refresh", 3, 3, 0, 7, 7, true, C, 0, 0},
        {"a corner inside the region's interior", 3, 3, 0, 6, 6, false, C, 0, 0},
        {"a corner held back", 3, 3, 0, 7, 1, false, NONE, 0, 1},
        {"west middle band, the eye's region not in slot 1", 3, 3, 0, 1, 4, false, D, 0, 0},
        {"east middle band, the eye's region in slot 0", 3, 3, 0, 6, 4, false, A, 0, 0},
        {"north middle band, the eye's region not in slot 2", 3, 3, 0, 4, 6, false, D, 0, 0},
        {"south middle band, the eye's region in slot 0", 3, 3, 0, 4, 1, false, A, 0, 0},
        // Past a corner the block was held at, into a region outside it: at once, or the eye
        // would have no ground.
        {"a corner band in a region outside the block", 3, 3, 1, 0, 1, false, B, 3, 0},
        {"the outer eighth of a region outside the block", 3, 3, 1, 0, 0, false, B, 3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoaderWithoutThread();
        EyeAt(kX, kZ, c.qx0, c.qz0);
        RegionWindowRefresh.countdown = 1;
        UpdateSceneryWindow();
        RegionWindowRefresh.countdown = 0;
        SettleAll();
        std::vector<RegionXZ> before = Slots();
        EyeAt(kX + c.dx, kZ, c.qx, c.qz);
        RegionWindowRefresh.countdown = c.refresh ? 1 : 0;
        UpdateSceneryWindow();
        if (c.block == NONE) {
            EXPECT_TRUE(Slots() == before);
        } else {
            EXPECT_TRUE(Slots(4) == BlockOf(c.block, kX + c.dx, kZ));
        }
        EXPECT_EQ(newRegionLoads, c.loads);
        EXPECT_EQ(cornerPending, c.cornerAfter);
        EXPECT_EQ(viewerRegionX, kX + c.dx);
        TcpDestroy(SimTcpControl);
        SimTcpControl = nullptr;
        for (RegionRecord &r : regionTable) r = RegionRecord{};
        cornerPending = 0;
    }
}

// A corner held back leaves cornerPending; the next band with a middle axis rearranges at once.
TEST_F(RegionWindowTest, AHeldCornerRearrangesInTheNextBand)
{
    LoaderWithoutThread();
    EyeAt(kX, kZ, 3, 3);
    UpdateSceneryWindow();
    SettleAll();
    UpdateSceneryWindow();
    ASSERT_TRUE(Slots(4) == BlockOf(A, kX, kZ));
    EyeAt(kX, kZ, 4, 0);  // middle, low, interior bit 1 clear: no change
    UpdateSceneryWindow();
    EXPECT_EQ(cornerPending, 0);
    EyeAt(kX, kZ, 1, 0);  // low, low with interior flags 1: held back, remembered
    UpdateSceneryWindow();
    EXPECT_TRUE(Slots(4) == BlockOf(A, kX, kZ));
    EXPECT_EQ(cornerPending, 1);
    EyeAt(kX, kZ, 0, 4);  // low, middle: bit 0 clear, but the corner is remembered
    UpdateSceneryWindow();
    EXPECT_EQ(interiorFlags & 1, 0);
    EXPECT_TRUE(Slots(4) == BlockOf(D, kX, kZ)) << "the remembered corner rearranges";
    EXPECT_EQ(cornerPending, 0);
}

// ---- Window sizes and the wrap ----------------------------------------------------------------
TEST_F(RegionWindowTest, TheWindowSizeFollowsTheExtentAndTheMapView)
{
    struct Case {
        int32_t extent;
        uint8_t mapView;
        int32_t side;
    } cases[] = {{0, 0, 1}, {1, 0, 3}, {2, 0, 5}, {4, 0, 5}, {4, 1, 9}, {10, 1, 9}, {-3, 0, 1}, {0x7FFFFFFF, 0, 5}};
    for (const auto &c : cases) {
        MapViewFlags.mapView = c.mapView;
        SetRegionWindow(c.extent);
        EXPECT_EQ(RegionWindow.width, c.side) << c.extent;
        EXPECT_EQ(RegionWindow.height, c.side);
        EXPECT_EQ(RegionWindow.halfWidth, c.side / 2);
        EXPECT_EQ(RegionWindow.usedSlots, c.side * c.side);
    }
    MapViewFlags.mapView = 0;
}

TEST_F(RegionWindowTest, NineSlotsHoldTheBlockThenTheRestInRowOrder)
{
    LoaderWithoutThread();
    EyeAt(kX, kZ, 3, 3);
    RegionWindowRefresh.countdown = 1;
    UpdateSceneryWindow();
    // No region held yet (k = -1): block D.
    std::vector<RegionXZ> expected = BlockOf(D, kX, kZ);
    for (RegionXZ rest : std::vector<RegionXZ>{{kX - 1, kZ - 1}, {kX, kZ - 1}, {kX + 1, kZ - 1}, {kX + 1, kZ},
                                               {kX + 1, kZ + 1}})
        expected.push_back(rest);
    EXPECT_TRUE(Slots() == expected);
    for (int32_t i = 0; i < 9; i++) {
        EXPECT_EQ(WantedRegions[i].x, expected[i].x) << i;
        EXPECT_EQ(WantedRegions[i].z, expected[i].z) << i;
        EXPECT_EQ(regionTable[i].stateFlags.load(), (uint32_t)REGION_QUEUED) << i;
    }
    EXPECT_EQ(newRegionLoads, 9);
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 9);
}

TEST_F(RegionWindowTest, ExtentZeroLoadsOnlyTheEyesRegion)
{
    LoaderWithoutThread();
    SetRegionWindow(0);
    EyeAt(kX, kZ, 3, 3);
    RegionWindowRefresh.countdown = 1;
    UpdateSceneryWindow();
    EXPECT_EQ(RegionWindow.usedSlots, 1);
    EXPECT_EQ(At(0), (RegionXZ{kX, kZ}));
    EXPECT_EQ(newRegionLoads, 1);
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 1);
    for (int32_t s = 1; s < REGION_TABLE_SLOTS; s++) EXPECT_EQ(regionTable[s].stateFlags.load(), 0u) << s;
}

TEST_F(RegionWindowTest, TheBlockWrapsInXAndTheWindowDoesNot)
{
    struct Case {
        const char *what;
        int32_t rx, rz, qx, qz;
        std::vector<RegionXZ> slots;  // of all nine; x -1 for a refused entry
        int loads;
    };
    const Case cases[] = {
        {"region x 0, block B: the west neighbour is 719", 0, 100, 1, 1,
         {{0, 100}, {719, 100}, {719, 99}, {0, 99}, {1, 99}, {1, 100}, {-1, -1}, {0, 101}, {1, 101}}, 8},
        {"region x 719, block A: the east neighbour is 0", 719, 100, 6, 1,
         {{719, 100}, {719, 99}, {0, 99}, {0, 100}, {718, 99}, {718, 100}, {718, 101}, {719, 101}, {-1, -1}}, 8},
        {"row 359, block C: the northern row is refused", 300, 359, 6, 6,
         {{300, 359}, {301, 359}, {-1, -1}, {-1, -1}, {299, 358}, {300, 358}, {301, 358}, {299, 359}, {-1, -1}}, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LoaderWithoutThread();
        EyeAt(c.rx, c.rz, c.qx, c.qz);
        RegionWindowRefresh.countdown = 1;
        UpdateSceneryWindow();
        EXPECT_TRUE(Slots() == c.slots);
        EXPECT_EQ(newRegionLoads, c.loads);
        EXPECT_EQ(TcpPendingCount(SimTcpControl), c.loads) << "no invalid region is looked for";
        TcpDestroy(SimTcpControl);
        SimTcpControl = nullptr;
        for (RegionRecord &r : regionTable) r = RegionRecord{};
    }
    for (int32_t bad : {-1, 720}) EXPECT_EQ(SetWantedRegion(10, bad, 100), 1);
    for (int32_t bad : {-1, 360}) EXPECT_EQ(SetWantedRegion(10, 100, bad), 1);
    EXPECT_EQ(SetWantedRegion(10, 719, 359), 0);
}

// ---- The update's gates and follow-ups -------------------------------------------------------
TEST_F(RegionWindowTest, TheUpdateRunsOnlyThroughItsGates)
{
    struct Case {
        const char *what;
        uint8_t menu, client;
        int32_t altitude;
        bool executing, direct;
        bool runs;
    } cases[] = {
        {"flying", 0, 0, 1000, false, false, true},
        {"pause menu open", 1, 0, 1000, false, false, false},
        {"pause menu on a network client", 1, 1, 1000, false, false, true},
        {"eye at the ceiling", 0, 0, 0x10000000, false, false, true},
        {"eye above the ceiling", 0, 0, 0x10000001, false, false, false},
        {"locked form, pause menu open", 1, 0, 1000, false, true, true},
        {"locked form above the ceiling", 0, 0, 0x10000001, false, true, false},
        {"a region load executes", 0, 0, 1000, true, false, false},
    };
    EyeAt(kX, kZ, 3, 3);
    for (const auto &c : cases) {
        InFlightMenuActive = c.menu;
        NetFlowFlags.client = c.client;
        g_viewCore.eyeAltitude = c.altitude;
        if (c.executing) {
            ASSERT_EQ(RegionTableLockTakeExecuting(), 0);
        }
        c.direct ? UpdateSceneryDbaseLocked() : UpdateSceneryStreaming();
        if (c.executing) RegionTableLockReleaseExecuting();
        EXPECT_EQ(CountOf(TakeCalls(), "UpdateGeoTextureLists"), c.runs ? 1u : 0u) << c.what;
        EXPECT_EQ(regionTableLock.load(), 0) << c.what;
        for (RegionRecord &r : regionTable) r = RegionRecord{};
    }
}

TEST_F(RegionWindowTest, ARecomputeRequestRefreshesOnce)
{
    LoaderWithoutThread();
    EyeAt(kX, kZ, 3, 3);
    UpdateSceneryWindow();
    SettleAll();
    RegionWindowRefresh = {1, 0};
    UpdateSceneryWindow();
    EXPECT_EQ(RegionWindowRefresh.recompute, 0);
    EXPECT_EQ(RegionWindowRefresh.countdown, 1);
    RegionWindowRefresh = {1, 3};  // a driver switch's countdown stands
    UpdateSceneryWindow();
    EXPECT_EQ(RegionWindowRefresh.countdown, 3);
}

TEST_F(RegionWindowTest, APendingLoadHoldsLaterSlotsAndTheWindow)
{
    LoaderWithoutThread();
    EyeAt(kX, kZ, 3, 3);
    UpdateSceneryWindow();
    SettleAll();
    regionTable[1].stateFlags = REGION_QUEUED | REGION_FINISHED;
    regionTable[2].stateFlags = REGION_QUEUED;
    regionTable[5].stateFlags = REGION_QUEUED | REGION_FINISHED;
    regionTable[1].terrainMesh = static_cast<uint8_t *>(MemAlloc(256));
    regionTable[5].terrainMesh = static_cast<uint8_t *>(MemAlloc(256));
    std::vector<RegionXZ> before = Slots();
    EyeAt(kX + 1, kZ, 3, 3);  // a new region: the window would move
    TakeCalls();
    UpdateSceneryWindow();
    EXPECT_EQ(regionTable[1].stateFlags.load(), (uint32_t)(REGION_FINISHED | REGION_LOADED)) << "taken over";
    EXPECT_EQ(regionTable[2].stateFlags.load(), (uint32_t)REGION_QUEUED);
    EXPECT_EQ(regionTable[5].stateFlags.load(), (uint32_t)(REGION_QUEUED | REGION_FINISHED)) << "held back";
    EXPECT_TRUE(Slots() == before) << "no new window";
    EXPECT_EQ(newRegionLoads, 0);
    std::vector<Call> calls = TakeCalls();
    EXPECT_EQ(CountOf(calls, "MissionBindSnObjects"), 1u) << "slot 1's takeover only";
    EXPECT_EQ(CountOf(calls, "ObjectsReseatOnTerrain"), 0u);
}

TEST_F(RegionWindowTest, NewLoadsRunTheFollowUpsAndThreeRaiseTheJumpFlags)
{
    LoaderWithoutThread();
    SetRegionWindow(0);  // one slot: one load
    EyeAt(kX, kZ, 3, 3);
    UpdateSceneryWindow();
    EXPECT_EQ(newRegionLoads, 1);
    EXPECT_EQ(paletteEffectRefresh, 0);
    EXPECT_EQ(g_viewState.viewChanged, 0);
    std::vector<std::string> names;
    for (const Call &c : TakeCalls()) names.push_back(c.name);
    EXPECT_EQ(names, (std::vector<std::string>{"UpdateGeoTextureLists", "ObjectsReseatOnTerrain",
                                                "MissionPlaceObject", "LinkRunwaysToAirports"}));
    SettleAll();
    SetRegionWindow(1);
    RegionWindowRefresh.countdown = 1;
    UpdateSceneryWindow();
    EXPECT_EQ(newRegionLoads, 8);
    EXPECT_EQ(paletteEffectRefresh, 1);
    EXPECT_EQ(g_viewState.viewChanged, 1);
    EXPECT_EQ(viewerRegionSlot, 0);
    EXPECT_EQ(viewerRegionX, kX);
    EXPECT_EQ(viewerRegionZ, kZ);
}

// A ring too small for the window refuses posts; those records stay empty and are asked for
// again until the whole window is loaded, also where the eye's bands alone would never
// rebuild the window (column 7, 7: interior flags 0).
TEST_F(RegionWindowTest, AFullRingNeverStallsTheWindow)
{
    PutArea(kX - 1, kX + 1, kZ - 1, kZ + 1);
    LoaderWithoutThread(4);
    EyeAt(kX, kZ, 7, 7);
    RegionWindowRefresh.countdown = 1;
    Frame();
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 4);
    int empty = 0;
    for (int32_t s = 0; s < 9; s++) empty += regionTable[s].stateFlags.load() == 0;
    EXPECT_EQ(empty, 5) << "refused posts leave their records empty";
    int frames = 1;
    for (; frames < 12 && !AllUsedLoaded(); frames++) {
        TcpDrain(SimTcpControl);
        Frame();
    }
    EXPECT_TRUE(AllUsedLoaded());
    EXPECT_LE(frames, 8);
    for (int32_t s = 0; s < 9; s++) EXPECT_TRUE(MeshIsOfItsRegion(regionTable[s])) << s;
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 0);
}

// ---- Shrinking and the deferred free -------------------------------------------------------------
TEST_F(RegionWindowTest, AShrinkFrom81To25FreesEveryDroppedMeshAtTheNextLoad)
{
    PutArea(kX + 3, kX + 3, kZ - 2, kZ + 2);
    g_simConfig.simTerrainExtent = 4;
    MapViewFlags.mapView = 1;
    SceneryMapViewStep();
    ASSERT_EQ(RegionWindow.usedSlots, 81);
    EyeAt(kX, kZ, 3, 3);
    // The 81 regions loaded, each with a mesh of its own (small stand-in blocks).
    LoaderWithoutThread();
    UpdateSceneryWindow();
    TcpDestroy(SimTcpControl);
    SimTcpControl = nullptr;
    SceneryStreamingOn[0] = SceneryStreamingOn[1] = 0;
    for (int32_t s = 0; s < 81; s++) {
        regionTable[s].stateFlags = REGION_LOADED;
        regionTable[s].terrainMesh = static_cast<uint8_t *>(MemAlloc(256));
    }
    const int32_t live = LiveBlocks();
    BlackFrames = 0;
    RegionWindowRefresh.countdown = 0;
    MapViewFlags.mapView = 0;
    SceneryMapViewStep();  // back to 25 slots, two refresh frames
    ASSERT_EQ(RegionWindow.usedSlots, 25);
    for (int i = 0; i < 5; i++) Frame();
    EXPECT_EQ(LiveBlocks(), live) << "the window update frees nothing";
    int32_t retiredHolding = 0;
    for (const RegionRecord &r : retiredRegionTable) retiredHolding += RegionHoldsBuffers(&r);
    EXPECT_EQ(retiredHolding, 56);
    for (int32_t s = 25; s < REGION_TABLE_SLOTS; s++) EXPECT_FALSE(RegionHoldsBuffers(&regionTable[s])) << s;
    for (int32_t s = 0; s < 25; s++) EXPECT_EQ(regionTable[s].stateFlags.load(), (uint32_t)REGION_LOADED) << s;
    // One region east: the first load frees the retired records, whatever the window's size.
    EyeAt(kX + 1, kZ, 3, 3);
    Frame();
    EXPECT_EQ(newRegionLoads, 5);
    for (const RegionRecord &r : retiredRegionTable) EXPECT_FALSE(RegionHoldsBuffers(&r));
    int32_t held = 0;
    for (const RegionRecord &r : regionTable) held += RegionHoldsBuffers(&r);
    EXPECT_EQ(held, 25);
    EXPECT_EQ(LiveBlocks(), liveBefore + 25) << "20 stand-ins kept, 5 meshes loaded, 61 freed";
}

// Records that hold buffers are never overwritten in the retired table, and a kept record and
// its retired twin never both own a buffer: dropped twice over without a load, nothing leaks.
TEST_F(RegionWindowTest, RetiredRecordsWithBuffersAreNeverOverwritten)
{
    EyeAt(kX, kZ, 3, 3);
    LoaderWithoutThread();
    UpdateSceneryWindow();
    for (int32_t s = 0; s < 9; s++) {
        regionTable[s].stateFlags = REGION_LOADED;
        regionTable[s].terrainMesh = static_cast<uint8_t *>(MemAlloc(256));
    }
    // Two moves east while no load frees anything (the new loads stay queued, counted as
    // holding their regions only once they finish, so they are settled by hand).
    for (int step = 1; step <= 2; step++) {
        EyeAt(kX + step, kZ, 3, 3);
        UpdateSceneryWindow();
        EXPECT_EQ(newRegionLoads, 3);
        for (int32_t s = 0; s < 9; s++)
            if (regionTable[s].stateFlags.load() == REGION_QUEUED) regionTable[s].stateFlags = REGION_LOADED;
    }
    std::set<uint8_t *> owned;
    int32_t owners = 0;
    for (RegionRecord *table : {regionTable, retiredRegionTable})
        for (int32_t s = 0; s < REGION_TABLE_SLOTS; s++)
            if (table[s].terrainMesh) {
                owned.insert(table[s].terrainMesh);
                owners++;
            }
    EXPECT_EQ(owners, 9) << "each stand-in mesh has one owner";
    EXPECT_EQ((int32_t)owned.size(), 9);
}

// ---- The map view -------------------------------------------------------------------------------
TEST_F(RegionWindowTest, TheMapViewSwitchesTheWindowAndTheLoading)
{
    g_simConfig.simTerrainExtent = 4;
    g_simConfig.mapPause = 1;
    SceneryStreamingOn[0] = SceneryStreamingOn[1] = 1;
    MapViewFlags.mapView = 1;
    SceneryMapViewStep();
    EXPECT_EQ(RegionWindow.width, 9);
    EXPECT_EQ(RegionWindowRefresh.countdown, 2);
    EXPECT_EQ(BlackFrames, 2);
    EXPECT_EQ(SceneryStreamingOn[SCENERY_ASYNC_ON], 0);
    EXPECT_EQ(SceneryStreamingOn[SCENERY_ASYNC_ALLOWED], 1);
    EXPECT_EQ(SimPaused, 1) << "Map Pause";
    BlackFrames = 1;
    SceneryMapViewStep();
    EXPECT_EQ(SceneryStreamingOn[SCENERY_ASYNC_ON], 0) << "loads stay on the main thread while the screen is blank";
    BlackFrames = 0;
    SceneryMapViewStep();
    EXPECT_EQ(SceneryStreamingOn[SCENERY_ASYNC_ON], 1);
    EXPECT_EQ(SimPaused, 1) << "still in the map view";
    MapViewFlags.mapTextures = 1;  // the map images: a change as well
    SceneryMapViewStep();
    EXPECT_EQ(BlackFrames, 2);
    EXPECT_EQ(SceneryStreamingOn[SCENERY_ASYNC_ON], 0);
    MapViewFlags = {0, 0, 0};
    SceneryMapViewStep();
    EXPECT_EQ(RegionWindow.width, 5);
    EXPECT_EQ(SimPaused, 1);
    BlackFrames = 0;
    SceneryMapViewStep();
    EXPECT_EQ(SimPaused, 0) << "the map view ends the pause it made";
    // A pause the map view did not make is left alone; without asyncLoadingAllowed loading
    // stays on the main thread.
    SimPaused = 1;
    SceneryStreamingOn[0] = 0;
    MapViewFlags.mapView = 1;
    SceneryMapViewStep();
    MapViewFlags.mapView = 0;
    SceneryMapViewStep();
    BlackFrames = 0;
    SceneryMapViewStep();
    EXPECT_EQ(SimPaused, 1);
    EXPECT_EQ(SceneryStreamingOn[SCENERY_ASYNC_ON], 0);
}

// ---- With the loader thread -----------------------------------------------------------------
class RegionWindowThread : public RegionWindowTest {};

// The map view's change waits on the loader's idle signal until every queued command is done.
TEST_F(RegionWindowThread, TheMapViewChangeWaitsForAnIdleLoader)
{
    TcpExecutorTable.loadGeoTex = [](const TcpCommand *) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return 0;
    };
    LoaderThread();
    for (int i = 0; i < 5; i++) ASSERT_EQ(TcpLoadGeoTexAsync(SimTcpControl, "tile", i, 0, 0, 0, 0), 0);
    MapViewFlags.mapView = 1;
    SceneryMapViewStep();
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 0);
    TcpDestroy(SimTcpControl);
    SimTcpControl = nullptr;
    TcpExecutorTable = TcpDefaultExecutors;
    // Paused, or without a thread, the loader completes nothing more: the wait returns once the
    // command it runs has finished, or at once.
    static std::atomic<int> started, finished, release;
    started = finished = release = 0;
    TcpExecutorTable.loadGeoTex = [](const TcpCommand *) {
        started++;
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        finished++;
        return 0;
    };
    LoaderThread();
    for (int i = 0; i < 2; i++) ASSERT_EQ(TcpLoadGeoTexAsync(SimTcpControl, "tile", i, 0, 0, 0, 0), 0);
    ASSERT_TRUE(WaitUntil([] { return started.load() > 0; }));
    TcpEnable(SimTcpControl, 0);
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        release = 1;
    });
    TcpWaitIdle(SimTcpControl);
    EXPECT_EQ(finished.load(), 1) << "the running command finished before the wait ended";
    releaser.join();
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 1);
    TcpLoadGeoTexAsync(SimTcpControl, "tile", 0, 0, 0, 0, 0);
    TcpWaitIdle(SimTcpControl);
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 2);
    TcpDestroy(SimTcpControl);
    SimTcpControl = nullptr;
    TcpExecutorTable = TcpDefaultExecutors;
    TcpWaitIdle(nullptr);
}

// A refresh while the loader holds the window's commands: the queued records count as not
// holding their regions, the window is rebuilt around the eye's new region, and the commands
// of regions that left find their slots given away and do nothing.
TEST_F(RegionWindowThread, ARefreshOverAPausedLoaderWritesEachRegionIntoItsOwnRecord)
{
    PutArea(kX - 1, kX + 2, kZ - 1, kZ + 1);
    LoaderThread();
    TcpEnable(SimTcpControl, 0);
    EyeAt(kX, kZ, 3, 3);
    UpdateSceneryStreaming();
    ASSERT_EQ(TcpPendingCount(SimTcpControl), 9);
    EyeAt(kX + 1, kZ, 3, 3);
    RegionWindowRefresh.countdown = 1;
    UpdateSceneryStreaming();
    EXPECT_EQ(newRegionLoads, 9) << "no queued record counts as holding its region";
    RegionWindowRefresh.countdown = 0;
    TcpEnable(SimTcpControl, 1);
    TcpWaitIdle(SimTcpControl);
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 0);
    ASSERT_TRUE(WaitUntil([&] {
        UpdateSceneryStreaming();
        return AllUsedLoaded();
    }));
    for (int32_t s = 0; s < 9; s++) {
        SCOPED_TRACE(s);
        const RegionRecord &r = regionTable[s];
        char name[REGION_NAME_BYTES];
        MakeRegionName(name, sizeof name, r.regionX, r.regionZ);
        EXPECT_STREQ(r.name, name);
        EXPECT_TRUE(MeshIsOfItsRegion(r));
        EXPECT_GE(r.regionX, kX) << "the window around the new region";
    }
    {
        std::lock_guard<std::mutex> hold(s_opensLock);
        EXPECT_FALSE(s_opens.empty());
        for (int32_t z = kZ - 1; z <= kZ + 1; z++) {
            char left[REGION_NAME_BYTES];
            MakeRegionName(left, sizeof left, kX - 1, z);
            for (const std::string &path : s_opens)
                EXPECT_EQ(path.find(std::string(left) + "."), std::string::npos)
                    << "a region that left the window is never read: " << path;
        }
    }
    int32_t held = 0;
    for (RegionRecord *table : {regionTable, retiredRegionTable})
        for (int32_t s = 0; s < REGION_TABLE_SLOTS; s++) held += RegionHoldsBuffers(&table[s]);
    EXPECT_EQ(LiveBlocks() - liveBefore - 2, held) << "every block is a region's (and the loader's two)";
}

// The loader loads a region with airports; the main thread takes it over and runs the tone,
// the runway links and the mission steps itself.
TEST_F(RegionWindowThread, TheTakeoverRunsTheLoadsMainThreadStepsOnTheMainThread)
{
    PutArea(kX - 1, kX + 1, kZ - 1, kZ + 1);
    std::string apt = dir + MkwElpName(kX, kZ);
    apt.replace(apt.find("RES1/"), 5, "");
    apt.replace(apt.size() - 3, 3, "APT");
    ASSERT_TRUE(TestWriteFile(apt, std::string(64, '\0')));
    g_simConfig.simBeepOnLoad = 1;
    LoaderThread();
    EyeAt(kX, kZ, 3, 3);
    UpdateSceneryStreaming();
    ASSERT_EQ(newRegionLoads, 9);
    TakeCalls();
    TcpWaitIdle(SimTcpControl);
    // Every record has finished: one update takes all nine over.
    UpdateSceneryStreaming();
    ASSERT_TRUE(AllUsedLoaded());
    EXPECT_EQ(newRegionLoads, 0);
    std::vector<Call> calls = TakeCalls();
    EXPECT_EQ(CountOf(calls, "LinkRunwaysToAirports"), 1u) << "the region with airports";
    EXPECT_EQ(CountOf(calls, "MissionBindSnObjects"), 9u);
    EXPECT_EQ(CountOf(calls, "MissionPlaceObject"), 9u);
    EXPECT_EQ(CountOf(calls, "ToneCue10"), 9u);
    for (const Call &c : calls) EXPECT_EQ(c.thread, std::this_thread::get_id()) << c.name;
    for (int32_t s = 0; s < 9; s++)
        EXPECT_EQ((regionTable[s].stateFlags.load() & REGION_AIRPORTS_BUILT) != 0,
                  At(s) == (RegionXZ{kX, kZ}))
            << s;
}

// A dropped region's models are freed on the loader thread while the main thread draws on. The
// model slots cache models by type code, whichever region's list gave them, so objects of a
// region still drawn can be using a dropped region's model through their slot: the window's
// rearrangement makes the slots let go before the load that frees the model is posted.
TEST_F(RegionWindowThread, NoModelSlotKeepsAModelOfARegionTheWindowDropped)
{
    PutArea(kX - 1, kX + 2, kZ - 1, kZ + 1);
    constexpr uint32_t kHut = 0x4321;
    constexpr uint16_t kSlot = 40;
    std::string mrf = dir + MkwElpName(kX - 1, kZ);
    mrf.replace(mrf.size() - 3, 3, "MRF");
    const std::vector<uint8_t> list = MkwModelRefList(0, {{kHut, 0, 0, "models\\hut", "HUT"}});
    ASSERT_TRUE(TestWriteFile(mrf, std::string(list.begin(), list.end())));
    // The least sound model block: two empty level tables, no further tables.
    std::vector<uint8_t> hut(96, 0x11);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) hut[at + (size_t)i] = (uint8_t)(v >> (8 * i));
    };
    put(0x0C, 0x58);
    put(0x10, 0x58);
    put(0x20, 0);
    for (size_t w = 0x44; w < 0x50; w += 4) put(w, 0);
    put(0x58, 0xFFFFFFFFu);
    std::filesystem::create_directories(dir + "models");
    const std::vector<uint8_t> file = MkwModelFile(hut);
    ASSERT_TRUE(TestWriteFile(dir + "models/hut.BIN", std::string(file.begin(), file.end())));

    LoaderThread();
    EyeAt(kX, kZ, 3, 3);
    ASSERT_TRUE(WaitUntil([] {
        UpdateSceneryStreaming();
        return AllUsedLoaded();
    }));
    RegionRecord *west = nullptr;
    for (int32_t s = 0; s < 9; s++)
        if (At(s) == (RegionXZ{kX - 1, kZ})) west = &regionTable[s];
    ASSERT_NE(west, nullptr);
    ASSERT_NE(west->modelList, nullptr);
    // The drawer's request for an object of the west region fills the slot (here on this thread,
    // so at once).
    const ModelSlotRec savedSlot = ModelSlotTable.slots[kSlot];
    ModelSlot &entry = ModelSlotTable.slots[kSlot].variants[0];
    entry = ModelSlot{nullptr, 0, (int32_t)kHut};
    uint8_t *model = LookupModelRef(kHut, west->modelList, &entry, 0, 0);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model, DefaultBoxModel());
    ASSERT_EQ(entry.model, model);
    const uint32_t freesBefore = ModelLibFreeCount.load();

    // One region east: the west column leaves the window, and the next load frees it.
    EyeAt(kX + 1, kZ, 3, 3);
    UpdateSceneryStreaming();
    EXPECT_GT(newRegionLoads, 0);
    EXPECT_EQ(entry.model, nullptr) << "the slot let go before a load could free its model";
    ASSERT_TRUE(WaitUntil([] {
        UpdateSceneryStreaming();
        return AllUsedLoaded();
    }));
    TcpWaitIdle(SimTcpControl);
    EXPECT_GT(ModelLibFreeCount.load(), freesBefore) << "the dropped region's model was freed";
    int32_t radius = 0;
    EXPECT_EQ(ModelSlotRadius(kSlot, &radius), 1) << "the slot names no freed model";
    ModelSlotTable.slots[kSlot] = savedSlot;
}

// A flight from San Francisco towards Lake Tahoe at Mach 1 with frames of 100 ms: the loaded
// regions follow the eye, what leaves the window is freed, and memory stays within the meshes
// of the window and of one rearrangement's dropped regions.
TEST_F(RegionWindowThread, AFlightAtMachOneKeepsTheWindowAroundTheEye)
{
    ASSERT_EQ(MkwWriteTerrain(dir), 0);
    LoaderThread();
    const int32_t loaderBlocks = LiveBlocks() - liveBefore;
    struct Leg {
        double lat, lon;
    } legs[] = {{37.6066, -122.3811}, {38.10, -121.20}, {38.40, -120.60}, {38.9050, -119.9957}};
    const double knots = 661.0, frameSeconds = 0.1, pi = 3.14159265358979323846;
    RegionWindowRefresh.countdown = 2;
    int64_t frame = 0;
    int32_t peak = 0, checks = 0, inBlock = 0;
    std::set<std::pair<int32_t, int32_t>> visited;
    for (size_t leg = 0; leg + 1 < sizeof legs / sizeof legs[0]; leg++) {
        double dLat = legs[leg + 1].lat - legs[leg].lat;
        double dLon = (legs[leg + 1].lon - legs[leg].lon) * std::cos(legs[leg].lat * pi / 180.0);
        double miles = 60.0 * std::sqrt(dLat * dLat + dLon * dLon);
        int64_t steps = (int64_t)(miles / (knots * frameSeconds / 3600.0));
        for (int64_t i = 0; i <= steps; i++, frame++) {
            double t = (double)i / (double)steps;
            EyeAtDegrees(legs[leg].lat + t * (legs[leg + 1].lat - legs[leg].lat),
                         legs[leg].lon + t * (legs[leg + 1].lon - legs[leg].lon));
            Frame();
            // Any frame: the window's meshes, one rearrangement's dropped ones waiting for the
            // next load, and the elevation file and mesh of the load in progress.
            peak = std::max(peak, LiveBlocks() - liveBefore - loaderBlocks);
            if (frame % 250 != 0) continue;
            // Every 25 seconds the loader is let finish: then the eye's region is loaded in the
            // window and every block is a region's that the table or the retired table owns.
            ASSERT_TRUE(WaitUntil([&] {
                Frame();
                return TcpPendingCount(SimTcpControl) == 0 && AllUsedLoaded();
            })) << "frame " << frame;
            ASSERT_EQ(RegionTableLockTakeBusy(), 0);
            int32_t inTable = 0, retired = 0;
            for (int32_t s = 0; s < REGION_TABLE_SLOTS; s++) {
                inTable += RegionHoldsBuffers(&regionTable[s]);
                retired += RegionHoldsBuffers(&retiredRegionTable[s]);
            }
            int k = FindViewerRegionSlot(nullptr, nullptr);
            RegionTableLockReleaseBusy();
            EXPECT_GE(k, 0) << "frame " << frame << ": the eye's region is loaded";
            // Two columns or more inside its region on both axes, the eye's region is one of
            // the four that answer ground queries.
            int32_t qx = g_viewParams.eyeColumnX & 7, qz = g_viewParams.eyeColumnZ & 7;
            if (qx >= 2 && qx < 6 && qz >= 2 && qz < 6) {
                EXPECT_LT(k, 4) << "frame " << frame;
                inBlock++;
            }
            EXPECT_EQ(inTable, 9) << "frame " << frame;
            EXPECT_EQ(retired, 0) << "frame " << frame << ": the loads freed what the window dropped";
            EXPECT_EQ(LiveBlocks() - liveBefore - loaderBlocks, inTable + retired) << "frame " << frame;
            visited.insert({viewerRegionX, viewerRegionZ});
            checks++;
        }
    }
    EXPECT_GE(checks, 25);
    EXPECT_GE(inBlock, 5);
    EXPECT_GE(visited.size(), 6u) << "the eye crossed several regions";
    EXPECT_LE(peak, 9 + 5 + 2);
    EXPECT_EQ(viewerRegionX, 480);
    EXPECT_EQ(viewerRegionZ, 257);
    TcpDestroy(SimTcpControl);
    SimTcpControl = nullptr;
    FreeRegionMemory();
    EXPECT_EQ(LiveBlocks(), liveBefore) << "every region freed at shut-down";
}

}  // namespace
