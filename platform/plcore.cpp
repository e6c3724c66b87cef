// Platform library core: the clock and the wall clock, heap entry points, memory status and
// "PlDebug.txt".
#include "platform/plcore.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "platform/plfile.h"
#include "platform/plzip.h"
#include "shim/win32/win32_timer.h"

// Holds the platform library's shared state and the small services other platform code builds on.
// PlStart measures the performance counter's rate and installs PlTimerMs as the time source;
// PlTimeNow goes through that replaceable source, while PlTimerMs reads the counter directly.
// PlDebugPrintf filters a line by flags and category mask, then writes it under the mutex that
// changing or deleting the log file also takes.
PlCoreState g_plCore = {};

static uint32_t s_plDebugMask = 0xFFFFFFFFu;
static uint32_t s_plDebugFlags = 1;  // console only until the simulator names the file
static char s_plDebugFile[260] = "debug.txt";  // unused until the flags ask for the file
static std::mutex s_plDebugMutex;

void PlStart(HWND window, HINSTANCE instance)
{
    g_plCore.window = window;
    g_plCore.instance = instance;
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    g_plCore.countsPerMs = (uint64_t)f.QuadPart / 1000;
    PlSetTimeFunc(PlTimerMs);
    PlZLibFcbReset();
}

void PlSetArgs(int argc, char **argv)
{
    g_plCore.argCount = argc;
    g_plCore.argVector = argv;
}

// The result wraps after 2^32 ms, about 49.7 days of counter time, so intervals should be taken as
// unsigned differences. The divisor 1000 applies while countsPerMs is 0, as before PlStart, and
// prevents a division by zero.
uint32_t PlTimerMs(void)
{
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    uint64_t per = g_plCore.countsPerMs ? g_plCore.countsPerMs : 1000;
    return (uint32_t)((uint64_t)c.QuadPart / per);
}

void PlSetTimeFunc(PlTimeFuncPtr fn) { g_plCore.timeFunc = fn; }

uint32_t PlTimeNow(void)
{
    // Called before PlStart only by mistake; answer the real clock rather than crash.
    return g_plCore.timeFunc ? g_plCore.timeFunc() : PlTimerMs();
}

void PlLocalTime(SYSTEMTIME *time) { GetLocalTime(time); }

// A request for 0 bytes becomes 1, so null from here means the allocation failed, also for empty
// tables and empty files.
void *PlMalloc(size_t size) { return malloc(size ? size : 1); }
void PlFree(void *p) { free(p); }

static MEMORYSTATUS PlMemStatus(void)
{
    MEMORYSTATUS ms;
    GlobalMemoryStatus(&ms);
    return ms;
}
uint32_t PlMemAvailPhys(void) { return PlMemStatus().dwAvailPhys; }
uint32_t PlMemTotalPhys(void) { return PlMemStatus().dwTotalPhys; }
uint32_t PlMemAvailVirtual(void) { return PlMemStatus().dwAvailVirtual; }
uint32_t PlMemTotalVirtual(void) { return PlMemStatus().dwTotalVirtual; }

void PlDebugSetMask(uint32_t mask) { s_plDebugMask = mask; }
void PlDebugSetFlags(uint32_t flags) { s_plDebugFlags = flags; }
uint32_t PlDebugGetMask(void) { return s_plDebugMask; }
uint32_t PlDebugGetFlags(void) { return s_plDebugFlags; }
const char *PlDebugGetFile(void) { return s_plDebugFile; }

void PlDebugSetFile(const char *name)
{
    std::lock_guard<std::mutex> lock(s_plDebugMutex);
    snprintf(s_plDebugFile, sizeof s_plDebugFile, "%s", name ? name : "");
}

void PlDebugDeleteFile(void)
{
    std::lock_guard<std::mutex> lock(s_plDebugMutex);
    if (s_plDebugFile[0])
        PlFileDelete(s_plDebugFile);  // a missing file is no error
}

// Flag 1 writes to the console and flag 2 appends to the file; both may be set. The line is
// formatted before the lock, so the mutex covers only the output.
void PlDebugPrintf(uint32_t category, const char *format, ...)
{
    if (s_plDebugFlags == 0 || (s_plDebugMask & category) == 0)
        return;
    char line[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);  // longer lines are cut at 2047 characters
    va_end(ap);
    std::lock_guard<std::mutex> lock(s_plDebugMutex);
    if (s_plDebugFlags & 1) {
        fputs(line, stdout);
        fflush(stdout);
    }
    if ((s_plDebugFlags & 2) && s_plDebugFile[0]) {
        char path[1200];
        FILE *f = PlPathResolve(s_plDebugFile, path, sizeof path) == 0 ? fopen(path, "a") : nullptr;
        if (f) {
            fputs(line, f);
            fclose(f);
        }
    }
}

int CritErrorDisable(void) { return 0; }
int CritErrorEnable(void) { return 0; }

void PlMemFill(void *dst, uint8_t value, size_t count)
{
    uint8_t *d = (uint8_t *)dst;
    // Single bytes go first until the rest is a multiple of 4: a count of 7 writes 3 bytes and one
    // word. A value of 0x7F makes the word 0x7F7F7F7F.
    while (count & 3) {
        *d++ = value;
        --count;
    }
    uint32_t word = value * 0x01010101u;
    for (; count; count -= 4, d += 4)
        memcpy(d, &word, 4);
}

void PlMemCopy(void *dst, const void *src, size_t count)
{
    // Forward copy, bytes first then words: safe when the destination lies below the source.
    uint8_t *d = (uint8_t *)dst;
    const uint8_t *s = (const uint8_t *)src;
    while (count & 3) {
        *d++ = *s++;
        --count;
    }
    // Each word is loaded whole before it is stored, so even an overlap shifted by less than 4
    // bytes copies correctly downwards.
    for (; count; count -= 4, d += 4, s += 4) {
        uint32_t w;
        memcpy(&w, s, 4);
        memcpy(d, &w, 4);
    }
}
