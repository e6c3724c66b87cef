// The loader: ring limits and the once-only warning, execution in posting order with the
// region table's busy half, a flush while a command runs, priorities and states, a start-up
// without the loader's memory, and a stress of posts against a thread that keeps going idle.
// Suites named LoaderThread run a loader thread (the threaded label).
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/config.h"
#include "app/gameflow.h"
#include "app/settings.h"
#include "app/shutdown.h"
#include "app/startup.h"
#include "core/apppath.h"
#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "core/simglobals.h"
#include "platform/plcore.h"
#include "tests/support/test_support.h"
#include "world/loader.h"
#include "world/streaming.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

// What an executor saw: which table slot ran it, the command, and the region table lock.
struct Ran {
    int executor;  // 0 scenery, 1 region, 2 geo texture, 3 model, 4 global
    TcpCommand command;
    uint8_t lockDuring;
    bool busyRefused;
};
std::mutex s_ranLock;
std::vector<Ran> s_ran;
// Optional hook run inside every executor (on the thread that executes).
std::function<void(const TcpCommand *)> s_inside;

template <int Executor>
int Record(const TcpCommand *c)
{
    Ran r{Executor, *c, regionTableLock.load(), false};
    if (Executor == 1) {
        r.busyRefused = RegionTableLockTakeBusy() != 0;
        if (!r.busyRefused) RegionTableLockReleaseBusy();
    }
    if (s_inside) s_inside(c);
    std::lock_guard<std::mutex> hold(s_ranLock);
    s_ran.push_back(r);
    return 0;
}
const TcpExecutors kRecorders = {Record<0>, Record<1>, Record<2>, Record<3>, Record<4>};

std::vector<Ran> RanSoFar()
{
    std::lock_guard<std::mutex> hold(s_ranLock);
    return s_ran;
}

// Polls (yielding) until `done` holds or `ms` have passed.
bool WaitUntil(const std::function<bool()> &done, int ms = 20000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

size_t CountOf(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

class LoaderTest : public ::testing::Test {
protected:
    std::string dir;
    int32_t slotsBefore = 0, priorityBefore = 0;

    void SetUp() override
    {
        dir = TestTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        DebugLogStart((dir + "/").c_str());
        slotsBefore = g_simConfig.simMaxNumThreadCommands;
        priorityBefore = g_simConfig.simGeoTexThreadPriority;
        g_simConfig.simMaxNumThreadCommands = 80;
        g_simConfig.simGeoTexThreadPriority = 3;
        TcpExecutorTable = kRecorders;
        s_ran.clear();
        s_inside = nullptr;
        std::memset(LoaderOverflowCounts, 0, sizeof LoaderOverflowCounts);
        std::memset(TcpOtherOverflowCounts, 0, sizeof TcpOtherOverflowCounts);
        regionTableLock.store(0);
    }
    void TearDown() override
    {
        TcpExecutorTable = TcpDefaultExecutors;
        TcpAllocFn = MemAlloc;
        TcpBeforeIdleHook = nullptr;
        s_inside = nullptr;
        g_simConfig.simMaxNumThreadCommands = slotsBefore;
        g_simConfig.simGeoTexThreadPriority = priorityBefore;
        SimLogSetOutputs(0);
    }
    std::string Log() { return TestReadFile(dir + "/debug.txt"); }
};

struct PosterCase {
    const char *name;
    int (*post)(TcpControl *);
    int32_t *fullCount;
};
int PostScenery(TcpControl *t) { return TcpUpdateSceneryDbaseAsync(t); }
int PostRegion(TcpControl *t) { return TcpLoadRegionAsync(t, 4, 300, 200, 0); }
int PostGeoTex(TcpControl *t) { return TcpLoadGeoTexAsync(t, "scenery\\T.TGA", 1, 2, 3, 4, 5); }
int PostModel(TcpControl *t) { return TcpLoadModelAsync(t, nullptr, nullptr, nullptr, 7, 0x120001); }
int PostGlobal(TcpControl *t) { return TcpLoadGlobalAsync(t, "EARTH1.TGA", 1, 2, 3); }
const PosterCase kPosters[] = {
    {"TcpUpdateSceneryDbaseAsync", PostScenery, &TcpOtherOverflowCounts[2]},
    {"TcpLoadRegionAsync", PostRegion, &LoaderOverflowCounts[4]},
    {"TcpLoadGeoTexAsync", PostGeoTex, &LoaderOverflowCounts[3]},
    {"TcpLoadModelAsync", PostModel, &LoaderOverflowCounts[5]},
    {"TcpLoadGlobalAsync", PostGlobal, &TcpOtherOverflowCounts[3]},
};

}  // namespace

// With 80 slots and nothing executed the 81st post is refused with one warning in the
// poster's own name; every later refusal, of any kind, logs nothing and counts nothing.
TEST_F(LoaderTest, TheEightyFirstPostIsRefusedWithOneWarning)
{
    for (const PosterCase &c : kPosters) {
        std::memset(LoaderOverflowCounts, 0, sizeof LoaderOverflowCounts);
        std::memset(TcpOtherOverflowCounts, 0, sizeof TcpOtherOverflowCounts);
        size_t logAt = Log().size();
        TcpControl *t = TcpCreate(8);
        ASSERT_NE(t, nullptr);
        for (int i = 0; i < 80; i++) ASSERT_EQ(c.post(t), 0) << c.name << " " << i;
        EXPECT_EQ(TcpPendingCount(t), 80);
        EXPECT_EQ(c.post(t), 1) << c.name;
        for (const PosterCase &other : kPosters) EXPECT_EQ(other.post(t), 1) << other.name;
        std::string log = Log().substr(logAt);
        std::string warning = std::string("WARNING: ") + c.name +
                              "() no available command slots! - see BufferFull below\n";
        EXPECT_EQ(CountOf(log, warning), 1u) << log;
        EXPECT_EQ(CountOf(log, "no available command slots"), 1u) << log;
        EXPECT_EQ(CountOf(log, "COMMAND OVERRUN"), 0u);
        for (const PosterCase &other : kPosters) EXPECT_EQ(*other.fullCount, &other == &c ? 1 : 0) << other.name;
        for (int i = 0; i < 3; i++) EXPECT_EQ(LoaderOverflowCounts[i], 0);
        EXPECT_EQ(TcpPendingCount(t), 80);
        TcpDestroy(t);
    }
    EXPECT_TRUE(s_ran.empty());
}

// Executed by the caller (no thread exists): 80 posts and 80 executions bring both indices
// and the count back to 0, an empty ring changes nothing, and order holds across the wrap.
TEST_F(LoaderTest, PostsAndExecutionsComeBackToZeroInOrder)
{
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->slotCount, 80);
    EXPECT_EQ(TcpDoCommand(t), -1);  // state 0: only a running loader executes
    t->state = TCP_STATE_RUNNING;
    auto unchanged = [t] {
        EXPECT_EQ(TcpDoCommand(t), -1);
        EXPECT_EQ(t->pending.load(), 0);
        EXPECT_EQ(t->readIndex, 0);
        EXPECT_EQ(t->writeIndex, 0);
        EXPECT_EQ(t->state.load(), TCP_STATE_RUNNING);
    };
    unchanged();
    EXPECT_TRUE(s_ran.empty());
    for (int i = 0; i < 80; i++) ASSERT_EQ(TcpLoadRegionAsync(t, i, 10, 20, 0), 0);
    EXPECT_EQ(TcpLoadRegionAsync(t, 80, 10, 20, 0), 1);
    for (int i = 0; i < 80; i++) ASSERT_EQ(TcpDoCommand(t), 79 - i);
    unchanged();
    ASSERT_EQ(s_ran.size(), 80u);
    for (int i = 0; i < 80; i++) EXPECT_EQ(s_ran[i].command.region.slot, i);

    // 50 in and out, then 80 more: they wrap past the end and still run in posting order.
    s_ran.clear();
    for (int i = 0; i < 50; i++) TcpLoadRegionAsync(t, i, 0, 0, 0);
    for (int i = 0; i < 50; i++) TcpDoCommand(t);
    for (int i = 0; i < 80; i++) ASSERT_EQ(TcpLoadRegionAsync(t, 100 + i, 0, 0, 0), 0);
    while (TcpDoCommand(t) > 0) {
    }
    ASSERT_EQ(s_ran.size(), 130u);
    for (int i = 0; i < 80; i++) EXPECT_EQ(s_ran[50 + i].command.region.slot, 100 + i);
    EXPECT_EQ(t->readIndex, 50);
    EXPECT_EQ(t->writeIndex, 50);
    TcpDestroy(t);
}

// Each kind reaches its own executor with its arguments; a kind outside 1 to 5 runs as a
// geo-texture load; a name longer than the slot is cut to 259 characters.
TEST_F(LoaderTest, EachKindReachesItsExecutorWithItsArguments)
{
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    int entries[2];
    ModelRefEntry *entry = reinterpret_cast<ModelRefEntry *>(&entries[0]);
    ModelRefList *list = reinterpret_cast<ModelRefList *>(&entries[1]);
    ModelSlot *slot = reinterpret_cast<ModelSlot *>(&entries);
    std::string longName(300, 'g');
    EXPECT_EQ(TcpUpdateSceneryDbaseAsync(t), 0);
    EXPECT_EQ(TcpLoadRegionAsync(t, 3, 719, 359, 2), 0);
    EXPECT_EQ(TcpLoadGeoTexAsync(t, longName.c_str(), 100, 37, 1, 5, 9), 0);
    EXPECT_EQ(TcpLoadModelAsync(t, slot, entry, list, 12, 0x130002), 0);
    EXPECT_EQ(TcpLoadGlobalAsync(t, "EARTH2.TGA", 6, 7, 8), 0);
    EXPECT_EQ(TcpLoadGeoTexAsync(t, "odd", 0, 0, 0, 0, 0), 0);
    t->ring[5].kind = 9;
    TcpDrain(t);
    EXPECT_EQ(TcpPendingCount(t), 0);
    ASSERT_EQ(s_ran.size(), 6u);
    const int executors[] = {0, 1, 2, 3, 4, 2};
    for (int i = 0; i < 6; i++) EXPECT_EQ(s_ran[i].executor, executors[i]) << i;
    const TcpCommand &region = s_ran[1].command;
    EXPECT_EQ(region.kind, TCP_CMD_LOAD_REGION);
    EXPECT_EQ(region.region.slot, 3);
    EXPECT_EQ(region.region.regionX, 719);
    EXPECT_EQ(region.region.regionZ, 359);
    EXPECT_EQ(region.region.resolution, 2);
    const TcpCommand &geo = s_ran[2].command;
    EXPECT_EQ(std::string(geo.fileName), longName.substr(0, 259));
    EXPECT_EQ(geo.geoTex.tileX, 100);
    EXPECT_EQ(geo.geoTex.tileZ, 37);
    EXPECT_EQ(geo.geoTex.levelIndex, 1);
    EXPECT_EQ(geo.geoTex.library, 5);
    EXPECT_EQ(geo.geoTex.texture, 9);
    const TcpCommand &model = s_ran[3].command;
    EXPECT_EQ(model.model.slot, slot);
    EXPECT_EQ(model.model.entry, entry);
    EXPECT_EQ(model.model.list, list);
    EXPECT_EQ(model.model.index, 12);
    EXPECT_EQ(model.model.typeCode, 0x130002);
    const TcpCommand &global = s_ran[4].command;
    EXPECT_STREQ(global.fileName, "EARTH2.TGA");
    EXPECT_EQ(global.global.values[0], 6);
    EXPECT_EQ(global.global.values[2], 8);
    EXPECT_EQ(s_ran[5].command.kind, 9);
    // The region load ran under the executing half, which refused the busy half meanwhile.
    EXPECT_EQ(s_ran[1].lockDuring, REGION_LOCK_EXECUTING);
    EXPECT_TRUE(s_ran[1].busyRefused);
    EXPECT_EQ(s_ran[2].lockDuring, 0);
    EXPECT_EQ(regionTableLock.load(), 0);
    TcpDestroy(t);
}

// Without a thread a drain runs the commands in the caller's thread, and stops at a region
// command while the busy half is held; after the release the rest run in order.
TEST_F(LoaderTest, DrainStopsAtARegionCommandWhileBusyIsHeld)
{
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    TcpLoadGeoTexAsync(t, "a", 1, 0, 0, 0, 0);
    TcpLoadRegionAsync(t, 2, 0, 0, 0);
    TcpLoadGeoTexAsync(t, "b", 3, 0, 0, 0, 0);
    ASSERT_EQ(RegionTableLockTakeBusy(), 0);
    TcpDrain(t);
    TcpDrain(t);
    ASSERT_EQ(s_ran.size(), 1u);
    EXPECT_EQ(TcpPendingCount(t), 2);
    RegionTableLockReleaseBusy();
    TcpDrain(t);
    ASSERT_EQ(s_ran.size(), 3u);
    EXPECT_EQ(s_ran[1].executor, 1);
    EXPECT_EQ(s_ran[2].command.geoTex.tileX, 3);
    EXPECT_EQ(TcpPendingCount(t), 0);
    TcpDestroy(t);
}

TEST_F(LoaderTest, EveryCallAcceptsAMissingRecord)
{
    for (const PosterCase &c : kPosters) EXPECT_EQ(c.post(nullptr), 1) << c.name;
    EXPECT_EQ(TcpPendingCount(nullptr), 0);
    EXPECT_EQ(TcpDoCommand(nullptr), -1);
    EXPECT_EQ(TcpStartThread(nullptr), 1);
    EXPECT_EQ(TcpSetPriority(nullptr, 7), 1);
    EXPECT_EQ(TcpEnable(nullptr, 1), 1);
    TcpFlush(nullptr);
    TcpDrain(nullptr);
    TcpStopThread(nullptr);
    TcpDestroy(nullptr);
    EXPECT_EQ(Log().find("Destroying Loader Thread"), std::string::npos);
    EXPECT_EQ(Log().find("command slots"), std::string::npos);
}

// Memory refused for the record or for the ring: null, nothing left allocated. The once-only
// flag is cleared by every creation, a failed one too. A ring size of 0 or less refuses all.
TEST_F(LoaderTest, CreationFailuresLeaveNothingAllocated)
{
    TcpControl *full = TcpCreate(8);
    ASSERT_NE(full, nullptr);
    for (int i = 0; i < 81; i++) PostRegion(full);
    ASSERT_EQ(CountOf(Log(), "no available command slots"), 1u);

    static int s_calls, s_refuseAt;
    TcpAllocFn = [](size_t size) -> void * { return ++s_calls == s_refuseAt ? nullptr : MemAlloc(size); };
    for (int refuseAt : {1, 2}) {
        s_calls = 0;
        s_refuseAt = refuseAt;
        int32_t allocs = MemAllocCount.load(), frees = MemFreeCount.load();
        EXPECT_EQ(TcpCreate(8), nullptr) << refuseAt;
        EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees) << refuseAt;
    }
    TcpAllocFn = MemAlloc;
    EXPECT_EQ(PostRegion(full), 1);
    EXPECT_EQ(CountOf(Log(), "no available command slots"), 2u);  // the failed creation cleared it
    TcpDestroy(full);

    for (int32_t slots : {0, -5}) {
        g_simConfig.simMaxNumThreadCommands = slots;
        TcpControl *none = TcpCreate(8);
        ASSERT_NE(none, nullptr) << slots;
        EXPECT_EQ(none->slotCount, 0);
        EXPECT_EQ(PostGeoTex(none), 1);
        TcpDrain(none);
        EXPECT_EQ(TcpPendingCount(none), 0);
        TcpDestroy(none);
    }
    EXPECT_EQ(CountOf(Log(), "Destroying Loader Thread\n"), 3u);
}

// ---- With a thread ----------------------------------------------------------------------------
class LoaderThread : public LoaderTest {};

// Commands run in posting order. A region command posted while busy is held is neither run
// nor consumed and the commands behind it wait; after the release all run, in order.
TEST_F(LoaderThread, RunsInOrderAndHoldsRegionsWhileBusy)
{
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TcpStartThread(t), 0);
    TcpLoadGeoTexAsync(t, "a", 1, 0, 0, 0, 0);
    ASSERT_TRUE(WaitUntil([t] { return TcpPendingCount(t) == 0; }));
    ASSERT_EQ(RegionTableLockTakeBusy(), 0);
    TcpLoadRegionAsync(t, 2, 0, 0, 0);
    TcpLoadGeoTexAsync(t, "b", 3, 0, 0, 0, 0);
    TcpLoadModelAsync(t, nullptr, nullptr, nullptr, 4, 0);
    // The loader keeps trying the region command; nothing behind it runs meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(RanSoFar().size(), 1u);
    EXPECT_EQ(TcpPendingCount(t), 3);
    EXPECT_EQ(RegionTableLockTakeExecuting(), 1);  // the loader's half is refused too
    RegionTableLockReleaseBusy();
    ASSERT_TRUE(WaitUntil([t] { return TcpPendingCount(t) == 0; }));
    std::vector<Ran> ran = RanSoFar();
    ASSERT_EQ(ran.size(), 4u);
    const int executors[] = {2, 1, 2, 3};
    for (int i = 0; i < 4; i++) EXPECT_EQ(ran[i].executor, executors[i]) << i;
    EXPECT_EQ(ran[1].lockDuring, REGION_LOCK_EXECUTING);
    EXPECT_TRUE(ran[1].busyRefused);
    // With the thread running, a drain or a call from another thread takes nothing.
    TcpEnable(t, 0);
    TcpLoadGeoTexAsync(t, "c", 5, 0, 0, 0, 0);
    TcpDrain(t);
    EXPECT_EQ(TcpDoCommand(t), -1);
    EXPECT_EQ(TcpPendingCount(t), 1);
    TcpStopThread(t);
    EXPECT_EQ(t->state.load(), TCP_STATE_STOPPING);
    EXPECT_EQ(t->thread, nullptr);
    EXPECT_EQ(RanSoFar().size(), 4u);
    TcpDestroy(t);
    EXPECT_EQ(regionTableLock.load(), 0);
}

// A post that lands after the thread found the ring empty but before it went idle sees
// state 1 and wakes nobody; the thread's last check before sleeping must still run it.
TEST_F(LoaderThread, APostAsTheThreadGoesIdleIsNotLost)
{
    static std::atomic<int> s_step;
    s_step = 0;
    TcpBeforeIdleHook = [](TcpControl *) {
        int armed = 1;
        if (!s_step.compare_exchange_strong(armed, 2)) return;
        while (s_step.load() != 3) std::this_thread::yield();
    };
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TcpStartThread(t), 0);
    for (int round = 0; round < 20; round++) {
        s_step = 1;
        ASSERT_EQ(TcpLoadGeoTexAsync(t, "a", 2 * round, 0, 0, 0, 0), 0);
        ASSERT_TRUE(WaitUntil([] { return s_step.load() == 2; }));
        EXPECT_EQ(t->state.load(), TCP_STATE_RUNNING);
        ASSERT_EQ(TcpLoadGeoTexAsync(t, "b", 2 * round + 1, 0, 0, 0, 0), 0);
        s_step = 3;
        ASSERT_TRUE(WaitUntil([t] { return TcpPendingCount(t) == 0; }, 5000)) << "round " << round;
    }
    TcpDestroy(t);
    TcpBeforeIdleHook = nullptr;  // the thread that read it has been joined
    std::vector<Ran> ran = RanSoFar();
    ASSERT_EQ(ran.size(), 40u);
    for (int i = 0; i < 40; i++) EXPECT_EQ(ran[i].command.geoTex.tileX, i);
}

// 100,000 posts in short bursts. After each burst the test waits, posting nothing, until the
// ring is empty: a wake-up lost there would never be made good. The next burst follows at
// once, while the thread is going idle, or after a pause in which it has fallen asleep. Every
// command runs exactly once and in order.
TEST_F(LoaderThread, EveryPostRunsOnceUnderAStressOfWakeUps)
{
    const int kPosts = 100000;
    std::vector<uint8_t> runs(kPosts, 0);
    std::atomic<bool> outOfOrder{false};
    int32_t expect = 0;
    s_inside = [&](const TcpCommand *c) {
        int32_t seq = c->geoTex.tileX;
        if (seq != expect) outOfOrder = true;
        expect = seq + 1;
        runs[seq]++;
    };
    TcpExecutorTable.loadGeoTex = [](const TcpCommand *c) {
        s_inside(c);
        return 0;
    };
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TcpStartThread(t), 0);
    std::mt19937 random(49);
    int asleep = 0, lost = 0;
    for (int posted = 0; posted < kPosts && !lost;) {
        for (int n = 1 + random() % 4; n > 0 && posted < kPosts; n--, posted++)
            ASSERT_EQ(TcpLoadGeoTexAsync(t, "s", posted, 0, 0, 0, 0), 0);
        if (!WaitUntil([t] { return TcpPendingCount(t) == 0; }, 10000)) lost++;
        if (random() % 50 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(50 + random() % 300));
            if (t->state.load() == TCP_STATE_IDLE) asleep++;
        }
    }
    EXPECT_EQ(lost, 0) << "a posted command waited for a later post";
    TcpStopThread(t);
    TcpDestroy(t);
    EXPECT_FALSE(outOfOrder.load());
    int wrong = 0;
    for (uint8_t n : runs) wrong += n != 1;
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(asleep, 10);  // the sleeping thread was woken many times
    s_inside = nullptr;
}

// A stop during a burst ends the thread after the command in progress; the rest stay queued.
// A record destroyed while its thread runs is stopped and joined first.
TEST_F(LoaderThread, AStopDuringABurstEndsAfterTheCurrentCommand)
{
    s_inside = [](const TcpCommand *) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TcpStartThread(t), 0);
    for (int i = 0; i < 80; i++) ASSERT_EQ(PostRegion(t), 0);
    ASSERT_TRUE(WaitUntil([] { return RanSoFar().size() >= 3; }));
    TcpStopThread(t);
    size_t ran = RanSoFar().size();
    EXPECT_LT(ran, 80u);
    EXPECT_EQ(TcpPendingCount(t), 80 - (int32_t)ran);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(RanSoFar().size(), ran);
    EXPECT_EQ(TcpEnable(t, 1), 1);  // a stopping loader is not revived
    EXPECT_EQ(TcpStartThread(t), 1);
    TcpDestroy(t);

    TcpControl *u = TcpCreate(8);
    ASSERT_EQ(TcpStartThread(u), 0);
    for (int i = 0; i < 20; i++) PostRegion(u);
    TcpDestroy(u);  // no stop first: it joins before it frees
}

// A flush while a command runs drops only the commands that have not started: after the
// running one completes the count is 0, not -1, and the next post runs normally.
TEST_F(LoaderThread, AFlushWhileACommandRunsLetsItComplete)
{
    std::atomic<bool> started{false}, release{false};
    s_inside = [&](const TcpCommand *c) {
        if (c->geoTex.tileX != 1) return;
        started = true;
        while (!release.load()) std::this_thread::yield();
    };
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(TcpStartThread(t), 0);
    for (int i = 1; i <= 4; i++) TcpLoadGeoTexAsync(t, "f", i, 0, 0, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return started.load(); }));
    TcpFlush(t);
    EXPECT_EQ(TcpPendingCount(t), 1);
    release = true;
    ASSERT_TRUE(WaitUntil([t] { return TcpPendingCount(t) == 0; }));
    EXPECT_TRUE(WaitUntil([t] { return t->state.load() == TCP_STATE_IDLE; }));
    {
        std::lock_guard<std::mutex> hold(t->lock);
        EXPECT_EQ(t->readIndex, t->writeIndex);
    }
    EXPECT_EQ(TcpLoadGeoTexAsync(t, "f", 5, 0, 0, 0, 0), 0);
    ASSERT_TRUE(WaitUntil([t] { return TcpPendingCount(t) == 0; }));
    std::vector<Ran> ran = RanSoFar();
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0].command.geoTex.tileX, 1);
    EXPECT_EQ(ran[1].command.geoTex.tileX, 5);
    TcpStopThread(t);
    // An idle flush empties the ring to index 0.
    TcpLoadGeoTexAsync(t, "f", 6, 0, 0, 0, 0);
    TcpFlush(t);
    EXPECT_EQ(t->pending.load(), 0);
    EXPECT_EQ(t->readIndex, 0);
    EXPECT_EQ(t->writeIndex, 0);
    TcpDestroy(t);
}

// A pause holds the loader: posts wait until it ends, and a stop still ends a paused thread.
TEST_F(LoaderThread, APauseHoldsTheLoaderUntilItEnds)
{
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TcpEnable(t, 0), 0);
    ASSERT_EQ(TcpStartThread(t), 0);
    for (int i = 0; i < 5; i++) PostRegion(t);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(RanSoFar().empty());
    EXPECT_EQ(TcpEnable(t, 1), 0);
    ASSERT_TRUE(WaitUntil([t] { return TcpPendingCount(t) == 0; }));
    EXPECT_EQ(RanSoFar().size(), 5u);
    TcpEnable(t, 0);
    PostRegion(t);
    TcpStopThread(t);
    EXPECT_EQ(RanSoFar().size(), 5u);
    TcpDestroy(t);

    // On in state 0 starts the thread.
    TcpControl *u = TcpCreate(8);
    EXPECT_EQ(TcpEnable(u, 1), 0);
    EXPECT_NE(u->thread, nullptr);
    PostRegion(u);
    EXPECT_TRUE(WaitUntil([u] { return TcpPendingCount(u) == 0; }));
    TcpDestroy(u);
}

namespace {
struct Sched {
    int policy;
    int nice;
};
Sched SchedOf(DWORD tid)
{
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, (id_t)tid);
    return {sched_getscheduler((pid_t)tid), errno ? 99 : nice};
}
}  // namespace

// Level 7 changes nothing and succeeds; without a thread every level fails; a second start
// fails; levels 0 and 3 reach the scheduler.
TEST_F(LoaderThread, PrioritiesAndStates)
{
    TcpControl *t = TcpCreate(8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TcpSetPriority(t, 3), 1);
    EXPECT_EQ(TcpSetPriority(t, 7), 1);
    ASSERT_EQ(TcpStartThread(t), 0);
    EXPECT_EQ(t->state.load() == TCP_STATE_RUNNING || t->state.load() == TCP_STATE_IDLE, true);
    EXPECT_EQ(TcpStartThread(t), 1);
    Sched start = SchedOf(t->threadId);
    EXPECT_EQ(start.policy, SCHED_OTHER);
    EXPECT_EQ(start.nice, 0);
    EXPECT_EQ(TcpSetPriority(t, 7), 0);
    EXPECT_EQ(TcpSetPriority(t, 200), 0);
    EXPECT_EQ(SchedOf(t->threadId).policy, start.policy);
    EXPECT_EQ(SchedOf(t->threadId).nice, start.nice);
    EXPECT_EQ(TcpSetPriority(t, 0), 0);
    EXPECT_EQ(SchedOf(t->threadId).policy, SCHED_IDLE);
    // Back from idle is a raise: where the process may not make it, it fails and changes nothing.
    int back = TcpSetPriority(t, 3);
    EXPECT_EQ(SchedOf(t->threadId).policy, back == 0 ? SCHED_OTHER : SCHED_IDLE);
    if (back == 0) {
        EXPECT_EQ(SchedOf(t->threadId).nice, 0);
    }
    EXPECT_EQ(TcpSetPriority(t, -1), 1);
    // An idle loader still runs what is posted.
    PostRegion(t);
    EXPECT_TRUE(WaitUntil([t] { return TcpPendingCount(t) == 0; }));
    TcpStopThread(t);
    EXPECT_EQ(TcpSetPriority(t, 3), 1);
    TcpDestroy(t);
}

// A process that may not raise priorities: a raise reports failure and keeps the priority.
// Runs in a child process; its exit code tells.
static void LoaderRaiseWithoutPrivilege(void)
{
    SimLogSetOutputs(0);
    rlimit none = {0, 0};
    setrlimit(RLIMIT_NICE, &none);
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(2);
    g_simConfig.simGeoTexThreadPriority = 2;
    TcpControl *t = TcpCreate(8);
    if (!t || TcpStartThread(t) != 0) _exit(3);
    bool ok = SchedOf(t->threadId).nice == 5 && TcpSetPriority(t, 4) == 1 && TcpSetPriority(t, 6) == 1 &&
              SchedOf(t->threadId).nice == 5;
    TcpDestroy(t);
    _exit(ok ? 0 : 1);
}

TEST_F(LoaderThread, ARefusedRaiseReportsFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoaderRaiseWithoutPrivilege(), ::testing::ExitedWithCode(0), "");
}

// ---- Start-up and shut-down --------------------------------------------------------------------
namespace {
uint32_t s_fakeMs;
uint32_t FakeTime(void) { return s_fakeMs += 5; }
void *RefuseAll(size_t) { return nullptr; }

// The simulator's start-up and shut-down in this process, as the start-up tests run them.
class LoaderRun : public LoaderTest {
protected:
    std::string game;
    void Begin()
    {
        game = dir + "/game";
        TestCopyGameTree(game);
        fs::remove(game + "/ZR4.INI");
        PlSetTimeFunc(FakeTime);
        SimExitCode = 0;
        SimInitFailed = 0;
        SimMemoryOk = 0;
        ClearSimGlobals();
        AppPathSet((game + "/").c_str());
        DebugLogStart((game + "/").c_str());
        ResetDataPointers();
        BinaryConfigLoad();
        ConfigRead();
        SimStartup();
    }
    void End()
    {
        SimShutdown();
        SimLogSetOutputs(0);
        PlSetTimeFunc(nullptr);
        SimInitFailed = 0;
        SimExitCode = 0;
        GameFlowState = nullptr;
    }
    std::string RunLog() { return TestReadFile(game + "/debug.txt"); }
};
class LoaderThreadRun : public LoaderRun {};
}  // namespace

// Without the loader's memory the run goes on with every load refused, and shuts down in order.
TEST_F(LoaderRun, WithoutItsMemoryTheRunGoesOnWithoutALoader)
{
    TcpAllocFn = RefuseAll;
    int32_t allocs = MemAllocCount.load(), frees = MemFreeCount.load();
    Begin();
    EXPECT_EQ(SimInitFailed, 0);
    EXPECT_EQ(SimTcpControl, nullptr);
    for (const PosterCase &c : kPosters) EXPECT_EQ(c.post(SimTcpControl), 1) << c.name;
    EXPECT_EQ(TcpPendingCount(SimTcpControl), 0);
    End();
    std::string log = RunLog();
    ExpectInOrder(log, {"Creating Loader Thread - unsuccessful\n", "Shutting down sim\n",
                        "Flushing command buffer\n", "Shut down sim\n", "totFrames = ", "Exit code: 0\n",
                        "Exiting Sim\n"});
    EXPECT_EQ(log.find("Loader thread is"), std::string::npos);
    EXPECT_EQ(log.find("Destroying Loader Thread"), std::string::npos);
    EXPECT_EQ(log.find("tcpCommandBuffer"), std::string::npos);
    EXPECT_EQ(MemAllocCount.load() - allocs, MemFreeCount.load() - frees);
    EXPECT_TRUE(s_ran.empty());
}

// The counters of the geo-texture, region and model posters reach the shut-down lines, which
// appear only when non-zero and in their order.
TEST_F(LoaderThreadRun, ShutDownLogsTheNonZeroCountersInOrder)
{
    Begin();
    ASSERT_NE(SimTcpControl, nullptr);
    TcpEnable(SimTcpControl, 0);
    for (int i = 0; i < 82; i++) PostRegion(SimTcpControl);
    PostModel(SimTcpControl);
    End();
    std::string log = RunLog();
    ExpectInOrder(log, {"Creating Loader Thread - successful\n", "Loader thread is enabled\n",
                        "WARNING: TcpLoadRegionAsync() no available command slots! - see BufferFull below\n",
                        "Flushing command buffer\n", "Destroying Loader Thread\n", "totFrames = ",
                        "WARNING:  tcpCommandBufferFull_Region = 1\n", "Exit code: 0\n"});
    EXPECT_EQ(CountOf(log, "tcpCommandBuffer"), 1u);
    EXPECT_TRUE(s_ran.empty());  // the flush dropped all of them

    Begin();
    for (int i = 0; i < 6; i++) LoaderOverflowCounts[i] = i + 1;
    End();
    ExpectInOrder(RunLog(), {"totFrames = ", "ERROR:  tcpCommandBufferOverrun_GeoTex = 1\n",
                             "ERROR:  tcpCommandBufferOverrun_Region = 2\n",
                             "ERROR:  tcpCommandBufferOverrun_Model = 3\n",
                             "WARNING:  tcpCommandBufferFull_GeoTex = 4\n",
                             "WARNING:  tcpCommandBufferFull_Region = 5\n",
                             "WARNING:  tcpCommandBufferFull_Model = 6\n", "Exit code: 0\n"});
}

// The program itself, headless: the loader thread is created, started and enabled, and at
// shut-down the ring is flushed before the loader is destroyed; the key only changes the line.
TEST(LoaderThreadSim, StartsAndEndsWithTheProgram)
{
    struct Case {
        const char *ini;
        const char *line;
    };
    const Case cases[] = {
        {"[Sim Modes]\r\nsimDebugOutput=1\r\n", "Loader thread is enabled\n"},
        {"[Sim Modes]\r\nsimDebugOutput=1\r\nsimUseLoaderThread=0\r\n", "Loader thread is disabled\n"},
    };
    for (const Case &c : cases) {
        SimRun run = TestRunSim("loader_run", c.ini, {{"ZR4_FRAMES", "30"}, {"ZR4_FRAME_MS", "10"}});
        EXPECT_EQ(run.status, 0) << run.log;
        ExpectInOrder(run.log, {"Creating Loader Thread - successful\n", c.line, "Flushing command buffer\n",
                                "Destroying Loader Thread\n", "Exit code: 0\n"});
        size_t a = run.log.find("totMemAllocs = "), f = run.log.find("totMemFrees = ");
        ASSERT_NE(a, std::string::npos);
        ASSERT_NE(f, std::string::npos);
        EXPECT_EQ(std::atoi(run.log.c_str() + a + 15), std::atoi(run.log.c_str() + f + 14));
    }
}
