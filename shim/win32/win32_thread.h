// Threads, wake events and waits of the Windows stand-in, over POSIX threads: thread creation,
// waiting for a thread's end, handle closing, events that stay set until a wait consumes them,
// and the seven thread priority levels mapped to Linux scheduling. There is no call that
// suspends a thread from outside. Owns the thread and event records behind the handles.
#pragma once
#include <cstddef>

#include "shim/win32/win32_types.h"

#ifndef INFINITE
#define INFINITE 0xFFFFFFFFu
#endif
enum : DWORD {
    WAIT_OBJECT_0 = 0,
    WAIT_TIMEOUT = 258,
    WAIT_FAILED = 0xFFFFFFFFu,
};

// The priority levels SetThreadPriority takes; any other value is refused.
enum : int {
    THREAD_PRIORITY_IDLE = -15,
    THREAD_PRIORITY_LOWEST = -2,
    THREAD_PRIORITY_BELOW_NORMAL = -1,
    THREAD_PRIORITY_NORMAL = 0,
    THREAD_PRIORITY_ABOVE_NORMAL = 1,
    THREAD_PRIORITY_HIGHEST = 2,
    THREAD_PRIORITY_TIME_CRITICAL = 15,
};

typedef DWORD (*LPTHREAD_START_ROUTINE)(void *parameter);

// Starts `start(parameter)` on a new thread at once (flags must be 0: no suspended start) with
// the default stack when `stackSize` is 0. Returns its handle and stores its id (the Linux
// thread id) in *threadId; null when the thread cannot be created. Security is ignored.
HANDLE CreateThread(void *security, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    void *parameter, DWORD flags, DWORD *threadId);
// The calling thread's id, as CreateThread reports it.
DWORD GetCurrentThreadId(void);
// Gives the rest of the calling thread's time slice to another ready thread.
BOOL SwitchToThread(void);
// Sets the scheduling of a running thread: IDLE is SCHED_IDLE; LOWEST, BELOW_NORMAL and
// NORMAL are nice 10, 5 and 0; ABOVE_NORMAL, HIGHEST and TIME_CRITICAL are nice -5, -10 and
// -20, which the process may be refused. A refused or unknown level returns FALSE and leaves
// the thread as it was.
BOOL SetThreadPriority(HANDLE thread, int priority);

// An auto-reset event without a name: once set it stays set until one wait consumes it, so a
// signal given before the wait is not lost. Manual-reset and named events are refused (null).
HANDLE CreateEventA(void *security, BOOL manualReset, BOOL initialState, const char *name);
BOOL SetEvent(HANDLE event);

// Waits until a thread has ended (it is then joined), an event is set (an auto-reset event
// is consumed) or a process of CreateProcessA has ended (win32_process.h), at most `ms`
// milliseconds (INFINITE: no limit). WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED for a handle
// that is none of these.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
// Closes a thread, event or process handle. A thread that still runs goes on and is cleaned
// up when it ends; an event must have no waiter left; for processes see win32_process.h.
BOOL CloseHandle(HANDLE handle);
