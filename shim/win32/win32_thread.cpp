// Threads and events over POSIX. A handle is a record with a kind tag: a thread record lives
// until its handle is closed and the thread has ended, and whichever of the two comes last
// frees it; an event record is a flag under a mutex with a condition variable. Every live
// record is registered, so a handle already closed (a second CloseHandle, a wait after the
// close) is refused without its freed memory being read.
#include "shim/win32/win32_thread.h"

#include "shim/win32/win32_process.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

enum : uint32_t { kThreadTag = 0x44524854u, kEventTag = 0x544E5645u };

struct Win32Object {
    uint32_t tag;
};

struct Win32Thread : Win32Object {
    pthread_t thread{};
    std::mutex lock;
    std::condition_variable changed;
    LPTHREAD_START_ROUTINE start = nullptr;
    void *parameter = nullptr;
    pid_t tid = 0;              // set by the new thread before CreateThread returns
    bool started = false;
    bool ended = false;
    bool joined = false;        // one wait or the close joins the POSIX thread
    bool handleClosed = false;  // the thread frees its own record when it ends
};

struct Win32Event : Win32Object {
    std::mutex lock;
    std::condition_variable changed;
    bool set = false;
};

}  // namespace

// The live records. Never destroyed (built in static storage): a thread whose handle was
// closed leaves the set when it ends, which may be after the static destructors have run.
static std::mutex s_objectsLock;
static std::unordered_set<const void *> &Objects(void)
{
    typedef std::unordered_set<const void *> Set;
    alignas(Set) static unsigned char storage[sizeof(Set)];
    static Set *set = new (storage) Set();
    return *set;
}

static void ObjectAdd(Win32Object *o)
{
    std::lock_guard<std::mutex> hold(s_objectsLock);
    Objects().insert(o);
}

static void ObjectFree(Win32Object *o)
{
    {
        std::lock_guard<std::mutex> hold(s_objectsLock);
        Objects().erase(o);
    }
    o->tag = 0;
}

// The handle's record when it is live and of the kind asked for, else null.
static Win32Object *AsObject(HANDLE h, uint32_t tag)
{
    std::lock_guard<std::mutex> hold(s_objectsLock);
    if (!h || !Objects().count(h))
        return nullptr;
    Win32Object *o = static_cast<Win32Object *>(h);
    return o->tag == tag ? o : nullptr;
}

static Win32Thread *AsThread(HANDLE h) { return static_cast<Win32Thread *>(AsObject(h, kThreadTag)); }

static Win32Event *AsEvent(HANDLE h) { return static_cast<Win32Event *>(AsObject(h, kEventTag)); }

static pid_t LinuxThreadId(void) { return (pid_t)syscall(SYS_gettid); }

// Waits on `cv` until `ready()` holds or `ms` have passed; whether it holds.
template <typename Ready>
static bool WaitFor(std::unique_lock<std::mutex> &held, std::condition_variable &cv, DWORD ms,
                    Ready ready)
{
    if (ms == INFINITE) {
        cv.wait(held, ready);
        return true;
    }
    return cv.wait_for(held, std::chrono::milliseconds(ms), ready);
}

static void *ThreadMain(void *arg)
{
    Win32Thread *t = static_cast<Win32Thread *>(arg);
    {
        std::lock_guard<std::mutex> hold(t->lock);
        t->tid = LinuxThreadId();
        t->started = true;
        t->changed.notify_all();
    }
    t->start(t->parameter);
    bool freeIt;
    {
        std::lock_guard<std::mutex> hold(t->lock);
        t->ended = true;
        freeIt = t->handleClosed;
        t->changed.notify_all();
    }
    if (freeIt) {
        ObjectFree(t);
        delete t;
    }
    return nullptr;
}

HANDLE CreateThread(void *, size_t stackSize, LPTHREAD_START_ROUTINE start, void *parameter,
                    DWORD flags, DWORD *threadId)
{
    if (!start || flags != 0)
        return nullptr;
    Win32Thread *t = new Win32Thread;
    t->tag = kThreadTag;
    t->start = start;
    t->parameter = parameter;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    if (stackSize)
        pthread_attr_setstacksize(&attr, stackSize < (size_t)PTHREAD_STACK_MIN ? (size_t)PTHREAD_STACK_MIN
                                                                                : stackSize);
    ObjectAdd(t);
    int rc = pthread_create(&t->thread, &attr, ThreadMain, t);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        ObjectFree(t);
        delete t;
        return nullptr;
    }
    pid_t tid;
    {
        std::unique_lock<std::mutex> hold(t->lock);
        t->changed.wait(hold, [t] { return t->started; });
        tid = t->tid;
    }
    if (threadId)
        *threadId = (DWORD)tid;
    return static_cast<Win32Object *>(t);
}

DWORD GetCurrentThreadId(void) { return (DWORD)LinuxThreadId(); }

BOOL SwitchToThread(void) { return sched_yield() == 0; }

struct PriorityMapping {
    int level;
    bool idle;  // SCHED_IDLE; otherwise SCHED_OTHER with the nice value
    int nice;
};
static const PriorityMapping kPriorities[] = {
    {THREAD_PRIORITY_IDLE, true, 0},          {THREAD_PRIORITY_LOWEST, false, 10},
    {THREAD_PRIORITY_BELOW_NORMAL, false, 5}, {THREAD_PRIORITY_NORMAL, false, 0},
    {THREAD_PRIORITY_ABOVE_NORMAL, false, -5}, {THREAD_PRIORITY_HIGHEST, false, -10},
    {THREAD_PRIORITY_TIME_CRITICAL, false, -20},
};

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    Win32Thread *t = AsThread(thread);
    if (!t)
        return FALSE;
    const PriorityMapping *m = nullptr;
    for (const PriorityMapping &p : kPriorities)
        if (p.level == priority)
            m = &p;
    if (!m)
        return FALSE;
    // Held so that an ended thread's id, which Linux may hand out again, is never used.
    std::lock_guard<std::mutex> hold(t->lock);
    if (t->ended)
        return FALSE;
    int policy = sched_getscheduler(t->tid);
    if (policy < 0)
        return FALSE;
    sched_param param{};
    if (m->idle)
        return policy == SCHED_IDLE || sched_setscheduler(t->tid, SCHED_IDLE, &param) == 0;
    errno = 0;
    int oldNice = getpriority(PRIO_PROCESS, (id_t)t->tid);
    if (oldNice == -1 && errno != 0)
        return FALSE;
    // Linux keeps a nice value per thread; a raise the process may not make fails here.
    if (setpriority(PRIO_PROCESS, (id_t)t->tid, m->nice) != 0)
        return FALSE;
    if (policy != SCHED_OTHER && sched_setscheduler(t->tid, SCHED_OTHER, &param) != 0) {
        setpriority(PRIO_PROCESS, (id_t)t->tid, oldNice);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateEventA(void *, BOOL manualReset, BOOL initialState, const char *name)
{
    if (manualReset || name)
        return nullptr;
    Win32Event *e = new Win32Event;
    e->tag = kEventTag;
    e->set = initialState != FALSE;
    ObjectAdd(e);
    return static_cast<Win32Object *>(e);
}

BOOL SetEvent(HANDLE event)
{
    Win32Event *e = AsEvent(event);
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> hold(e->lock);
    e->set = true;
    e->changed.notify_one();
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD ms)
{
    // Handles of CreateProcessA are found by address, before any handle is read here.
    if (Win32ProcessHandleIs(handle))
        return Win32ProcessWait(handle, ms);
    if (Win32Event *e = AsEvent(handle)) {
        std::unique_lock<std::mutex> hold(e->lock);
        if (!WaitFor(hold, e->changed, ms, [e] { return e->set; }))
            return WAIT_TIMEOUT;
        e->set = false;
        return WAIT_OBJECT_0;
    }
    if (Win32Thread *t = AsThread(handle)) {
        std::unique_lock<std::mutex> hold(t->lock);
        if (!WaitFor(hold, t->changed, ms, [t] { return t->ended; }))
            return WAIT_TIMEOUT;
        if (!t->joined) {
            t->joined = true;
            hold.unlock();
            pthread_join(t->thread, nullptr);
        }
        return WAIT_OBJECT_0;
    }
    return WAIT_FAILED;
}

BOOL CloseHandle(HANDLE handle)
{
    if (Win32ProcessHandleIs(handle))
        return Win32ProcessHandleClose(handle);
    if (Win32Event *e = AsEvent(handle)) {
        ObjectFree(e);
        delete e;
        return TRUE;
    }
    Win32Thread *t = AsThread(handle);
    if (!t)
        return FALSE;
    std::unique_lock<std::mutex> hold(t->lock);
    if (!t->ended) {
        // It runs on and frees its record itself when it ends.
        pthread_detach(t->thread);
        t->handleClosed = true;
        return TRUE;
    }
    bool join = !t->joined;
    t->joined = true;
    hold.unlock();
    if (join)
        pthread_join(t->thread, nullptr);
    ObjectFree(t);
    delete t;
    return TRUE;
}
