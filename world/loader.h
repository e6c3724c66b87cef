// Loader thread: executes the scenery update, region, geo-texture, model and global texture
// loads that the main thread posts into a fixed ring of command slots, in posting order, on
// one background thread. Owns the control record, its ring, the thread and its wake signal.
#pragma once
#include <atomic>
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "shim/win32/win32_types.h"

struct ModelRefEntry;
struct ModelRefList;
struct ModelSlot;

enum : int32_t {
    TCP_CMD_SCENERY_UPDATE = 1,
    TCP_CMD_LOAD_REGION = 2,
    TCP_CMD_LOAD_GEOTEX = 3,  // also every kind outside 1 to 5
    TCP_CMD_LOAD_MODEL = 4,
    TCP_CMD_LOAD_GLOBAL = 5,
};

enum : int32_t {
    TCP_STATE_CREATED = 0,   // no thread yet
    TCP_STATE_RUNNING = 1,
    TCP_STATE_STOPPING = 2,
    TCP_STATE_IDLE = 3,      // the thread sleeps until a post wakes it
};

enum : int { TCP_FILE_NAME_BYTES = 260 };

// One ring slot: the kind, the file name (the geo-texture and global texture loads) and the
// arguments of that kind. Commands carry plain values and references into world tables that
// outlive the loader; a command owns nothing.
struct TcpCommand {
    int32_t kind;
    char fileName[TCP_FILE_NAME_BYTES];
    union {
        struct {
            int32_t slot, regionX, regionZ, resolution;
        } region;
        struct {
            int32_t tileX, tileZ, levelIndex, library, texture;
            uint32_t generation;  // the owner of the tile's slot when it was asked for
        } geoTex;
        struct {
            ModelSlot *slot;
            ModelRefEntry *entry;
            ModelRefList *list;
            int32_t index, typeCode;
        } model;
        struct {
            int32_t values[3];  // handed through after the file name
        } global;
    };
};

// The loader's control record. The ring's counters and indices change only under `lock`,
// which is held for index updates and never while a command runs; the pending count and the
// state may also be read without it.
struct TcpControl {
    int32_t slotCount;                // simMaxNumThreadCommands at creation
    std::atomic<int32_t> pending;     // posted and not yet completed, 0 to slotCount
    int32_t readIndex;                // next command to execute
    int32_t writeIndex;               // slot the next post fills
    TcpCommand *ring;
    std::atomic<int32_t> state;       // TCP_STATE_*
    DWORD threadId;
    HANDLE thread;                    // null while no thread exists
    HANDLE wake;                      // auto-reset: a wake given before the sleep is kept
    std::mutex lock;
    bool running;                     // the command at the read index is executing
    std::atomic<bool> paused;         // TcpEnable off: the thread takes no new command
    std::condition_variable idle;     // notified under `lock` at every completion, a flush,
                                      // a pause and a stop
};

// What executes each kind of command: the owners' loading routines, reached through this
// table so that tests may install executors of their own (before they post, and restore them
// after the thread has been joined).
struct TcpExecutors {
    int (*updateSceneryDbase)(const TcpCommand *command);
    int (*loadRegion)(const TcpCommand *command);
    int (*loadGeoTex)(const TcpCommand *command);
    int (*loadModel)(const TcpCommand *command);
    int (*loadGlobal)(const TcpCommand *command);
};
extern TcpExecutors TcpExecutorTable;
// The owners' routines, as the table holds them at load.
extern const TcpExecutors TcpDefaultExecutors;

// Where TcpCreate takes its memory (MemAlloc; tests inject failures here).
extern void *(*TcpAllocFn)(size_t size);

// Called on the loader thread each time it has found nothing to do, just before it goes idle;
// null except in tests, which post at that moment to check that the post is not lost. Set
// before the thread starts and cleared after it has been joined.
extern void (*TcpBeforeIdleHook)(TcpControl *control);

// Overruns and ring-full warnings of the two posters whose counters are not logged at
// shut-down: scenery update overruns, global overruns, scenery full, global full. The other
// three count into LoaderOverflowCounts (world/world.h).
extern int32_t TcpOtherOverflowCounts[4];

// The simulator's loader, created by the simulation data start-up and destroyed at shut-down;
// null while there is none (loads then run on the main thread).
extern TcpControl *SimTcpControl;

// Every call takes the record first and fails (1, -1 or nothing) on a null record.
// A record with a ring of simMaxNumThreadCommands slots in state 0, or null when memory is
// refused (nothing is left allocated). Clears the once-only ring-full flag in either case.
// The task count reserves nothing.
TcpControl *TcpCreate(int32_t taskCount);
// Only in state 0: state 1, the thread started, then the priority from
// simGeoTexThreadPriority. 0, or 1 in any other state or when no thread can be created.
int TcpStartThread(TcpControl *control);
// Levels 0 idle ... 6 time critical. A level above 6 changes nothing and succeeds; no thread
// (state 0, or stopped) or a refused level fails.
int TcpSetPriority(TcpControl *control, int32_t level);

// The posters: 0 when posted, 1 when the ring is full or there is no record (the caller does
// not retry). Of all refused posts until the next TcpCreate, only the first logs the ring-full
// warning and counts it.
int TcpUpdateSceneryDbaseAsync(TcpControl *control);
int TcpLoadRegionAsync(TcpControl *control, int32_t slot, int32_t regionX, int32_t regionZ,
                       int32_t resolution);
// The name is copied into the slot, cut to 259 characters. generation names the owner of the
// tile's slot at the post; the load lands only while that owner holds it.
int TcpLoadGeoTexAsync(TcpControl *control, const char *fileName, int32_t tileX, int32_t tileZ,
                       int32_t levelIndex, int32_t library, int32_t texture, uint32_t generation = 0);
int TcpLoadModelAsync(TcpControl *control, ModelSlot *slot, ModelRefEntry *entry,
                      ModelRefList *list, int32_t index, int32_t typeCode);
int TcpLoadGlobalAsync(TcpControl *control, const char *fileName, int32_t value2,
                       int32_t value3, int32_t value4);

// Executes the command at the read index on the loader thread (or, without a thread, on the
// caller's). -1 with no record, nothing pending, a state other than 1, a pause, or a caller
// that is not the loader thread while one runs; otherwise the pending count after it, or the
// unchanged count when a region command waits for the busy half of regionTableLock.
int32_t TcpDoCommand(TcpControl *control);
// The loader thread's body: runs commands while there are any, sleeps while the ring is
// empty, ends when the state is neither 1 nor 3.
DWORD TcpThreadProc(void *control);
// 0 without a record.
int32_t TcpPendingCount(TcpControl *control);
// Drops every command that has not started. The one that runs completes and is accounted for.
void TcpFlush(TcpControl *control);
// Blocks the caller until the pending count is 0, sleeping on the loader's idle signal. Returns
// at once without a record or without a thread; when the loader is paused or stops before its
// ring is empty (no further command would complete), once the command it runs has finished.
void TcpWaitIdle(TcpControl *control);
// Executes the pending commands in the caller's thread while no loader thread runs (with one,
// nothing); stops at a region command held back by the busy half.
void TcpDrain(TcpControl *control);
// On: in state 0 starts the thread, otherwise ends a pause and wakes the thread. Off: a
// pause: the thread completes its current command and takes no other until on or a stop.
// 0, or 1 with no record or once stopping.
int TcpEnable(TcpControl *control, int32_t on);
// State 2, a wake, then a wait for the thread's end, and its handle closed.
void TcpStopThread(TcpControl *control);
// Logs "Destroying Loader Thread", stops and joins a thread that still runs, frees the ring
// and the record.
void TcpDestroy(TcpControl *control);
