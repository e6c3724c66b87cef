// Performance counter, tick count, local time and memory status over POSIX. Under
// ZR4_FRAME_MS the counter and the local time are pure functions of the frame count, so a
// run's timing and anything started from the clock are reproducible.
#include "shim/win32/win32_timer.h"
#include "shim/win32/win32_testctl.h"

#include <ctime>
#include <sys/sysinfo.h>
#include <unistd.h>

static const int64_t kCountsPerSecond = 1000000;  // microsecond counter

static int64_t MonotonicMicros(void)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency)
{
    frequency->QuadPart = kCountsPerSecond;
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER *count)
{
    const Win32TestControls *tc = Win32GetTestControls();
    if (tc->frameMs > 0)
        // Start at one second so that "time zero" never looks like an unset stamp.
        count->QuadPart = (1000 + Win32FrameCount() * tc->frameMs) * 1000;
    else
        count->QuadPart = MonotonicMicros();
    return TRUE;
}

DWORD GetTickCount(void)
{
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return (DWORD)(c.QuadPart / 1000);
}

void Sleep(DWORD ms)
{
    if (Win32GetTestControls()->frameMs > 0)
        return;  // fixed-step runs never wait on the wall clock
    usleep((useconds_t)ms * 1000);
}

// 2001-06-01 12:00:00 UTC, the local time of every fixed-step run at its first frame.
static const time_t kFixedStartSeconds = 991396800;

void GetLocalTime(SYSTEMTIME *time)
{
    time_t seconds;
    long ms;
    struct tm t {};
    const Win32TestControls *tc = Win32GetTestControls();
    if (tc->frameMs > 0) {
        int64_t elapsed = Win32FrameCount() * tc->frameMs;
        seconds = kFixedStartSeconds + (time_t)(elapsed / 1000);
        ms = (long)(elapsed % 1000);
        gmtime_r(&seconds, &t);  // the same in every time zone
    } else {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        seconds = ts.tv_sec;
        ms = ts.tv_nsec / 1000000;
        localtime_r(&seconds, &t);
    }
    time->wYear = (WORD)(t.tm_year + 1900);
    time->wMonth = (WORD)(t.tm_mon + 1);
    time->wDayOfWeek = (WORD)t.tm_wday;
    time->wDay = (WORD)t.tm_mday;
    time->wHour = (WORD)t.tm_hour;
    time->wMinute = (WORD)t.tm_min;
    time->wSecond = (WORD)t.tm_sec;
    time->wMilliseconds = (WORD)ms;
}

static DWORD Clamp32(unsigned long long v)
{
    return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (DWORD)v;
}

void GlobalMemoryStatus(MEMORYSTATUS *status)
{
    struct sysinfo si {};
    sysinfo(&si);
    unsigned long long unit = si.mem_unit ? si.mem_unit : 1;
    unsigned long long total = (unsigned long long)si.totalram * unit;
    unsigned long long avail = (unsigned long long)(si.freeram + si.bufferram) * unit;
    status->dwLength = sizeof(MEMORYSTATUS);
    status->dwMemoryLoad = total ? (DWORD)(100 - (avail * 100) / total) : 0;
    status->dwTotalPhys = Clamp32(total);
    status->dwAvailPhys = Clamp32(avail);
    status->dwTotalPageFile = Clamp32((unsigned long long)si.totalswap * unit);
    status->dwAvailPageFile = Clamp32((unsigned long long)si.freeswap * unit);
    // A 32-bit process saw a 2 GB user address space; the callers size caches from it.
    status->dwTotalVirtual = 0x7FFE0000u;
    status->dwAvailVirtual = 0x7FFE0000u;
}
