// Loader thread: executes the loads the main thread posts through a ring of command slots, in
// posting order, on one background thread that sleeps while the ring is empty. Owns the
// control record with its ring, the thread, the wake signal and the posters' counters.
//
// The ring has one producer (the main thread) and one consumer (the loader thread, or the
// caller of TcpDrain while no thread exists). Indices and the pending count change only under
// the record's lock, which is never held while a command runs; a post fills its slot before
// it publishes it under that lock, and the consumer copies the slot out under the same lock.
// What the executors call runs on both threads and must be safe from both: the log, the
// counted allocator, the internal-error counter and the plain file layer are; archive members,
// whose handle tables are not shared safely, are never opened on the loader thread.
#include "world/loader.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/debuglog.h"
#include "core/memory.h"
#include "core/simconfig.h"
#include "render/globe.h"
#include "shim/win32/win32_thread.h"
#include "world/region.h"
#include "world/streaming.h"
#include "world/world.h"

TcpControl *SimTcpControl;
void *(*TcpAllocFn)(size_t size) = MemAlloc;
void (*TcpBeforeIdleHook)(TcpControl *control);
int32_t LoaderOverflowCounts[6];
int32_t TcpOtherOverflowCounts[4];

// One flag for all five posters; TcpCreate clears it.
static std::atomic<bool> s_ringFullWarned;

// The record whose loader thread is the calling thread, so that no other thread consumes its
// ring while it runs.
static thread_local TcpControl *s_loaderOf;

// ---- Executors ------------------------------------------------------------------------------
static int TcpRunSceneryUpdate(const TcpCommand *)
{
    UpdateSceneryDbase();
    return 0;
}
static int TcpRunRegion(const TcpCommand *c)
{
    // The window gave the slot to another region (or took the load over) since the post.
    if (!RegionAwaitsLoad(c->region.slot, c->region.regionX, c->region.regionZ)) return 1;
    return LoadRegionFiles(c->region.slot, c->region.regionX, c->region.regionZ, c->region.resolution);
}
static int TcpRunGeoTex(const TcpCommand *c)
{
    return LoadGeoTexJob(c->fileName, c->geoTex.tileX, c->geoTex.tileZ, c->geoTex.levelIndex,
                         c->geoTex.library, c->geoTex.texture, c->geoTex.generation);
}
static int TcpRunModel(const TcpCommand *c)
{
    return LoadLibModel(c->model.slot, c->model.entry, c->model.list, c->model.index, c->model.typeCode);
}
static int TcpRunGlobal(const TcpCommand *c) { return GlbEarthTexLoad(c->fileName); }

const TcpExecutors TcpDefaultExecutors = {
    TcpRunSceneryUpdate, TcpRunRegion, TcpRunGeoTex, TcpRunModel, TcpRunGlobal,
};
TcpExecutors TcpExecutorTable = {
    TcpRunSceneryUpdate, TcpRunRegion, TcpRunGeoTex, TcpRunModel, TcpRunGlobal,
};

// The executor's result is not used: a failing load reports its own errors.
static void TcpDispatch(const TcpCommand &c)
{
    const TcpExecutors &x = TcpExecutorTable;
    switch (c.kind) {
    case TCP_CMD_SCENERY_UPDATE: x.updateSceneryDbase(&c); break;
    case TCP_CMD_LOAD_REGION: x.loadRegion(&c); break;
    case TCP_CMD_LOAD_MODEL: x.loadModel(&c); break;
    case TCP_CMD_LOAD_GLOBAL: x.loadGlobal(&c); break;
    default: x.loadGeoTex(&c); break;
    }
}

static int32_t TcpNextIndex(const TcpControl *tcp, int32_t i) { return i + 1 == tcp->slotCount ? 0 : i + 1; }

// ---- Creation and the thread's priority -------------------------------------------------------
static void TcpFree(TcpControl *tcp)
{
    if (tcp->ring) MemFree(tcp->ring);
    if (tcp->wake) CloseHandle(tcp->wake);
    tcp->~TcpControl();
    MemFree(tcp);
}

TcpControl *TcpCreate(int32_t)
{
    s_ringFullWarned.store(false);
    void *mem = TcpAllocFn(sizeof(TcpControl));
    if (!mem) return nullptr;
    TcpControl *tcp = new (mem) TcpControl();
    tcp->slotCount = g_simConfig.simMaxNumThreadCommands > 0 ? g_simConfig.simMaxNumThreadCommands : 0;
    tcp->pending.store(0);
    tcp->state.store(TCP_STATE_CREATED);
    tcp->paused.store(false);
    tcp->ring = static_cast<TcpCommand *>(TcpAllocFn((size_t)tcp->slotCount * sizeof(TcpCommand)));
    tcp->wake = tcp->ring ? CreateEventA(nullptr, FALSE, FALSE, nullptr) : nullptr;
    if (!tcp->ring || !tcp->wake) {
        TcpFree(tcp);
        return nullptr;
    }
    std::memset(static_cast<void *>(tcp->ring), 0, (size_t)tcp->slotCount * sizeof(TcpCommand));
    TcpFlush(tcp);
    return tcp;
}

int TcpStartThread(TcpControl *tcp)
{
    if (!tcp) return 1;
    int32_t expected = TCP_STATE_CREATED;
    if (!tcp->state.compare_exchange_strong(expected, TCP_STATE_RUNNING)) return 1;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, TcpThreadProc, tcp, 0, &id);
    if (!thread) {
        tcp->state.store(TCP_STATE_CREATED);
        return 1;
    }
    tcp->thread = thread;
    tcp->threadId = id;
    TcpSetPriority(tcp, g_simConfig.simGeoTexThreadPriority);
    return 0;
}

int TcpSetPriority(TcpControl *tcp, int32_t level)
{
    static const int kLevels[7] = {
        THREAD_PRIORITY_IDLE,   THREAD_PRIORITY_LOWEST,       THREAD_PRIORITY_BELOW_NORMAL,
        THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
        THREAD_PRIORITY_TIME_CRITICAL,
    };
    if (!tcp || tcp->state.load() == TCP_STATE_CREATED) return 1;
    if (level > 6) return 0;
    if (level < 0 || !tcp->thread) return 1;
    return SetThreadPriority(tcp->thread, kLevels[level]) ? 0 : 1;
}

// ---- Posting ----------------------------------------------------------------------------------
struct TcpPoster {
    const char *name;
    int32_t *overruns;
    int32_t *fullWarnings;
};
static const TcpPoster kSceneryPoster = {"TcpUpdateSceneryDbaseAsync", &TcpOtherOverflowCounts[0],
                                         &TcpOtherOverflowCounts[2]};
static const TcpPoster kRegionPoster = {"TcpLoadRegionAsync", &LoaderOverflowCounts[1],
                                        &LoaderOverflowCounts[4]};
static const TcpPoster kGeoTexPoster = {"TcpLoadGeoTexAsync", &LoaderOverflowCounts[0],
                                        &LoaderOverflowCounts[3]};
static const TcpPoster kModelPoster = {"TcpLoadModelAsync", &LoaderOverflowCounts[2],
                                       &LoaderOverflowCounts[5]};
static const TcpPoster kGlobalPoster = {"TcpLoadGlobalAsync", &TcpOtherOverflowCounts[1],
                                        &TcpOtherOverflowCounts[3]};

static int TcpPost(TcpControl *tcp, const TcpPoster &poster, const TcpCommand &command)
{
    if (!tcp) return 1;
    int32_t pending;
    bool posted = false;
    {
        std::lock_guard<std::mutex> hold(tcp->lock);
        pending = tcp->pending.load();
        if (pending < tcp->slotCount) {
            tcp->ring[tcp->writeIndex] = command;
            tcp->writeIndex = TcpNextIndex(tcp, tcp->writeIndex);
            tcp->pending.store(pending + 1);
            posted = true;
        }
    }
    if (posted) {
        // The command is published before the state is looked at: a thread that went idle
        // after this point finds it in its last check, one that went idle before is woken.
        int32_t expected = TCP_STATE_IDLE;
        if (tcp->state.compare_exchange_strong(expected, TCP_STATE_RUNNING)) SetEvent(tcp->wake);
        return 0;
    }
    if (pending > tcp->slotCount) {
        SimLog(LOG_ERROR, "ERROR: %s() COMMAND OVERRUN: cmdPending = %i, cmdNum = %i! - see BufferOverrun below\n",
               poster.name, pending, tcp->slotCount);
        (*poster.overruns)++;
    }
    if (!s_ringFullWarned.exchange(true)) {
        SimLog(LOG_ERROR, "WARNING: %s() no available command slots! - see BufferFull below\n", poster.name);
        (*poster.fullWarnings)++;
    }
    return 1;
}

static TcpCommand TcpCommandOf(int32_t kind)
{
    TcpCommand c;
    std::memset(static_cast<void *>(&c), 0, sizeof c);
    c.kind = kind;
    return c;
}

int TcpUpdateSceneryDbaseAsync(TcpControl *tcp)
{
    return TcpPost(tcp, kSceneryPoster, TcpCommandOf(TCP_CMD_SCENERY_UPDATE));
}

int TcpLoadRegionAsync(TcpControl *tcp, int32_t slot, int32_t regionX, int32_t regionZ, int32_t resolution)
{
    TcpCommand c = TcpCommandOf(TCP_CMD_LOAD_REGION);
    c.region = {slot, regionX, regionZ, resolution};
    return TcpPost(tcp, kRegionPoster, c);
}

int TcpLoadGeoTexAsync(TcpControl *tcp, const char *fileName, int32_t tileX, int32_t tileZ,
                       int32_t levelIndex, int32_t library, int32_t texture, uint32_t generation)
{
    TcpCommand c = TcpCommandOf(TCP_CMD_LOAD_GEOTEX);
    snprintf(c.fileName, sizeof c.fileName, "%s", fileName ? fileName : "");
    c.geoTex = {tileX, tileZ, levelIndex, library, texture, generation};
    return TcpPost(tcp, kGeoTexPoster, c);
}

int TcpLoadModelAsync(TcpControl *tcp, ModelSlot *slot, ModelRefEntry *entry, ModelRefList *list,
                      int32_t index, int32_t typeCode)
{
    TcpCommand c = TcpCommandOf(TCP_CMD_LOAD_MODEL);
    c.model = {slot, entry, list, index, typeCode};
    return TcpPost(tcp, kModelPoster, c);
}

int TcpLoadGlobalAsync(TcpControl *tcp, const char *fileName, int32_t value2, int32_t value3, int32_t value4)
{
    TcpCommand c = TcpCommandOf(TCP_CMD_LOAD_GLOBAL);
    snprintf(c.fileName, sizeof c.fileName, "%s", fileName ? fileName : "");
    c.global = {{value2, value3, value4}};
    return TcpPost(tcp, kGlobalPoster, c);
}

// ---- Executing --------------------------------------------------------------------------------
enum TcpConsumer { TCP_BY_LOADER, TCP_BY_CALLER, TCP_BY_DRAIN };

// Takes the command at the read index and runs it. `held` reports a region command left
// queued because the main thread holds the busy half.
static int32_t TcpExecuteNext(TcpControl *tcp, TcpConsumer by, bool *held)
{
    *held = false;
    if (!tcp) return -1;
    TcpCommand command;
    {
        std::lock_guard<std::mutex> hold(tcp->lock);
        int32_t pending = tcp->pending.load();
        if (pending <= 0) return -1;
        if (by == TCP_BY_LOADER && tcp->paused.load()) return -1;
        // Without a thread the caller is the only consumer; with one, only the thread is.
        if (by != TCP_BY_LOADER && tcp->thread) return -1;
        if (by != TCP_BY_DRAIN && tcp->state.load() != TCP_STATE_RUNNING) return -1;
        const TcpCommand &slot = tcp->ring[tcp->readIndex];
        if (slot.kind == TCP_CMD_LOAD_REGION && RegionTableLockTakeExecuting() != 0) {
            *held = true;
            return pending;
        }
        command = slot;
        tcp->running = true;
    }
    TcpDispatch(command);
    if (command.kind == TCP_CMD_LOAD_REGION) RegionTableLockReleaseExecuting();
    std::lock_guard<std::mutex> hold(tcp->lock);
    tcp->running = false;
    tcp->readIndex = TcpNextIndex(tcp, tcp->readIndex);
    int32_t left = tcp->pending.load() - 1;
    tcp->pending.store(left);
    // Every completion: the last one ends a wait, and any one may end a wait on a paused or
    // stopping loader whose command was still running.
    tcp->idle.notify_all();
    return left;
}

int32_t TcpDoCommand(TcpControl *tcp)
{
    bool held;
    return TcpExecuteNext(tcp, tcp && s_loaderOf == tcp ? TCP_BY_LOADER : TCP_BY_CALLER, &held);
}

DWORD TcpThreadProc(void *arg)
{
    TcpControl *tcp = static_cast<TcpControl *>(arg);
    s_loaderOf = tcp;
    for (;;) {
        int32_t state = tcp->state.load();
        if (state != TCP_STATE_RUNNING && state != TCP_STATE_IDLE) break;
        bool held = false;
        int32_t left = state == TCP_STATE_RUNNING ? TcpExecuteNext(tcp, TCP_BY_LOADER, &held) : -1;
        if (held) {
            // The main thread reorders the region table: try the same command again soon.
            SwitchToThread();
            continue;
        }
        if (left >= 1) continue;
        if (TcpBeforeIdleHook) TcpBeforeIdleHook(tcp);
        // Nothing to do. Going idle is a compare-and-swap, so a stop is never overwritten.
        int32_t expected = TCP_STATE_RUNNING;
        if (!tcp->state.compare_exchange_strong(expected, TCP_STATE_IDLE) && expected != TCP_STATE_IDLE)
            continue;
        // Once more before sleeping: a post that saw state 1 did not wake the thread.
        if (tcp->pending.load() > 0 && !tcp->paused.load()) {
            expected = TCP_STATE_IDLE;
            tcp->state.compare_exchange_strong(expected, TCP_STATE_RUNNING);
            continue;
        }
        WaitForSingleObject(tcp->wake, INFINITE);
    }
    s_loaderOf = nullptr;
    return 0;
}

int32_t TcpPendingCount(TcpControl *tcp) { return tcp ? tcp->pending.load() : 0; }

void TcpFlush(TcpControl *tcp)
{
    if (!tcp) return;
    std::lock_guard<std::mutex> hold(tcp->lock);
    if (tcp->running) {
        // The command in progress stays the one pending command; it completes normally.
        tcp->writeIndex = TcpNextIndex(tcp, tcp->readIndex);
        tcp->pending.store(1);
    } else {
        tcp->readIndex = tcp->writeIndex = 0;
        tcp->pending.store(0);
        tcp->idle.notify_all();
    }
}

// The waiter sleeps on `idle` under the record's lock; every change that ends its wait (a
// completion, a flush, a pause, a stop) notifies under the same lock, so none is lost. A paused
// or stopping loader completes no further command, but the one it runs still finishes first.
static bool TcpIdleReached(const TcpControl *tcp)
{
    if (tcp->pending.load() <= 0 || !tcp->thread) return true;
    bool halted = tcp->paused.load() || tcp->state.load() == TCP_STATE_STOPPING;
    return halted && !tcp->running;
}

void TcpWaitIdle(TcpControl *tcp)
{
    if (!tcp) return;
    std::unique_lock<std::mutex> hold(tcp->lock);
    tcp->idle.wait(hold, [tcp] { return TcpIdleReached(tcp); });
}

static void TcpIdleNotify(TcpControl *tcp)
{
    std::lock_guard<std::mutex> hold(tcp->lock);
    tcp->idle.notify_all();
}

void TcpDrain(TcpControl *tcp)
{
    bool held = false;
    while (TcpExecuteNext(tcp, TCP_BY_DRAIN, &held) >= 1 && !held) {
    }
}

int TcpEnable(TcpControl *tcp, int32_t on)
{
    if (!tcp) return 1;
    int32_t state = tcp->state.load();
    if (state == TCP_STATE_STOPPING) return 1;
    if (!on) {
        tcp->paused.store(true);
        TcpIdleNotify(tcp);
        return 0;
    }
    tcp->paused.store(false);
    if (state == TCP_STATE_CREATED) return TcpStartThread(tcp);
    int32_t expected = TCP_STATE_IDLE;
    if (tcp->state.compare_exchange_strong(expected, TCP_STATE_RUNNING)) SetEvent(tcp->wake);
    return 0;
}

void TcpStopThread(TcpControl *tcp)
{
    if (!tcp) return;
    tcp->state.store(TCP_STATE_STOPPING);
    if (!tcp->thread) return;
    TcpIdleNotify(tcp);
    // Woken whatever state it was seen in, so a stop cannot wait on a sleeping thread.
    SetEvent(tcp->wake);
    WaitForSingleObject(tcp->thread, INFINITE);
    CloseHandle(tcp->thread);
    tcp->thread = nullptr;
}

void TcpDestroy(TcpControl *tcp)
{
    if (!tcp) return;
    SimLog(LOG_STARTSTOP, "Destroying Loader Thread\n");
    TcpStopThread(tcp);
    TcpFree(tcp);
}
