// Threads, events and priorities of the Windows stand-in: a thread runs at once and is joined
// by a wait, a closed handle lets the thread run on, a signal given before the wait is kept,
// and each priority level reaches the Linux scheduler or, when refused, changes nothing.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "shim/win32/win32_thread.h"

namespace {

struct Gate {
    std::atomic<bool> open{false};
    std::atomic<DWORD> ranOn{0};
    std::atomic<int> runs{0};
    std::atomic<bool> done{false};
};

DWORD RunUntilOpen(void *arg)
{
    Gate *g = static_cast<Gate *>(arg);
    g->ranOn = GetCurrentThreadId();
    g->runs++;
    while (!g->open.load()) SwitchToThread();
    g->done = true;
    return 0;
}

// The thread's scheduling as the kernel has it.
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

TEST(Win32Thread, RunsAtOnceAndAWaitJoinsIt)
{
    Gate g;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, RunUntilOpen, &g, 0, &id);
    ASSERT_NE(t, nullptr);
    // Running without any further call; its id is the one it sees itself.
    while (g.runs.load() == 0) SwitchToThread();
    EXPECT_EQ(g.ranOn.load(), id);
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_EQ(WaitForSingleObject(t, 20), WAIT_TIMEOUT);
    g.open = true;
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // ended stays ended
    EXPECT_TRUE(CloseHandle(t));
}

TEST(Win32Thread, AClosedHandleLetsTheThreadRunOn)
{
    static Gate g;
    HANDLE t = CreateThread(nullptr, 64 * 1024, RunUntilOpen, &g, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(CloseHandle(t));
    g.open = true;  // it ends by itself and frees its own record
    while (!g.done.load()) SwitchToThread();
}

TEST(Win32Thread, RefusedCallsAndHandles)
{
    Gate g;
    EXPECT_EQ(CreateThread(nullptr, 0, RunUntilOpen, &g, 4 /* CREATE_SUSPENDED */, nullptr), nullptr);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, &g, 0, nullptr), nullptr);
    EXPECT_EQ(CreateEventA(nullptr, TRUE, FALSE, nullptr), nullptr);  // manual reset
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "named"), nullptr);
    int notAHandle = 0;
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(WaitForSingleObject(&notAHandle, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(nullptr));
    EXPECT_FALSE(SetEvent(nullptr));
    EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(g.runs.load(), 0);
}

// A handle already closed is refused, never read: a second close, or a wait or a signal after
// the close (the sanitizers catch the read of the freed record this once was).
TEST(Win32Thread, AClosedHandleIsRefused)
{
    Gate g;
    g.open = true;
    HANDLE t = CreateThread(nullptr, 0, RunUntilOpen, &g, 0, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(t));
    EXPECT_FALSE(CloseHandle(t));
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_FAILED);
    EXPECT_FALSE(SetThreadPriority(t, THREAD_PRIORITY_NORMAL));

    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(CloseHandle(e));
    EXPECT_FALSE(CloseHandle(e));
    EXPECT_FALSE(SetEvent(e));
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_FAILED);
}

// An auto-reset event keeps a signal given before the wait, and one wait consumes it.
TEST(Win32Thread, AnEventStaysSetUntilOneWaitConsumesIt)
{
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(e));
    EXPECT_TRUE(SetEvent(e));  // two signals are still one
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 10), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(e));

    HANDLE set = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(set, INFINITE), WAIT_OBJECT_0);
    CloseHandle(set);

    // Across threads: the other thread signals, this one wakes.
    struct Ping {
        HANDLE e;
        static DWORD Run(void *arg)
        {
            SetEvent(static_cast<Ping *>(arg)->e);
            return 0;
        }
    } ping{CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    HANDLE t = CreateThread(nullptr, 0, Ping::Run, &ping, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(ping.e, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
    CloseHandle(t);
    CloseHandle(ping.e);
}

// Levels that lower the priority always take effect; a raise takes effect where the process
// may make it and otherwise fails without a change.
TEST(Win32Thread, PriorityLevelsReachTheScheduler)
{
    Gate g;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, RunUntilOpen, &g, 0, &id);
    ASSERT_NE(t, nullptr);
    struct Case {
        int level;
        int policy;
        int nice;  // unused for SCHED_IDLE
    };
    const Case cases[] = {
        {THREAD_PRIORITY_NORMAL, SCHED_OTHER, 0},       {THREAD_PRIORITY_IDLE, SCHED_IDLE, 0},
        {THREAD_PRIORITY_LOWEST, SCHED_OTHER, 10},      {THREAD_PRIORITY_BELOW_NORMAL, SCHED_OTHER, 5},
        {THREAD_PRIORITY_ABOVE_NORMAL, SCHED_OTHER, -5}, {THREAD_PRIORITY_HIGHEST, SCHED_OTHER, -10},
        {THREAD_PRIORITY_TIME_CRITICAL, SCHED_OTHER, -20}, {THREAD_PRIORITY_NORMAL, SCHED_OTHER, 0},
    };
    for (const Case &c : cases) {
        Sched before = SchedOf(id);
        BOOL ok = SetThreadPriority(t, c.level);
        Sched after = SchedOf(id);
        if (ok) {
            EXPECT_EQ(after.policy, c.policy) << c.level;
            if (c.policy == SCHED_OTHER) {
                EXPECT_EQ(after.nice, c.nice) << c.level;
            }
        } else {
            EXPECT_EQ(after.policy, before.policy) << c.level;
            EXPECT_EQ(after.nice, before.nice) << c.level;
        }
        // Lowering is never refused.
        if (c.level == THREAD_PRIORITY_IDLE || c.level == THREAD_PRIORITY_LOWEST) {
            EXPECT_TRUE(ok) << c.level;
        }
    }
    EXPECT_FALSE(SetThreadPriority(t, 3));  // not a level
    EXPECT_FALSE(SetThreadPriority(t, -7));
    g.open = true;
    WaitForSingleObject(t, INFINITE);
    EXPECT_FALSE(SetThreadPriority(t, THREAD_PRIORITY_NORMAL));  // it has ended
    CloseHandle(t);
}

// In a process that may not raise priorities (no privilege, no nice allowance), a raise fails
// and the thread keeps its nice value. Runs in a child process; its exit code tells.
static void RaiseWithoutPrivilege(void)
{
    rlimit none = {0, 0};
    setrlimit(RLIMIT_NICE, &none);
    if (geteuid() == 0 && setresuid(65534, 65534, 65534) != 0) _exit(2);
    Gate g;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, RunUntilOpen, &g, 0, &id);
    if (!t || !SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL)) _exit(3);
    bool refused = !SetThreadPriority(t, THREAD_PRIORITY_HIGHEST);
    bool kept = SchedOf(id).nice == 5 && SchedOf(id).policy == SCHED_OTHER;
    g.open = true;
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    _exit(refused && kept ? 0 : 1);
}

TEST(Win32Thread, ARefusedRaiseFailsAndChangesNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RaiseWithoutPrivilege(), ::testing::ExitedWithCode(0), "");
}
