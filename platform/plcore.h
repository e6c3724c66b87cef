// Platform library core: start-up with the window, the millisecond clock and its replaceable
// time source, the wall clock, heap entry points, memory status, the library's own log
// "PlDebug.txt" and the byte fill and copy routines.
#pragma once
#include <cstddef>
#include <cstdint>

#include "shim/win32/win32_types.h"

// Result codes of the platform library.
enum : int {
    PL_OK = 0,
    PL_ERR = -1,
    PL_ERR_NOMEM = -3,
    PL_ERR_NOTFOUND = -4,
    PL_ERR_NOSLOT = -5,
    PL_ERR_BADHANDLE = -6,
    PL_ERR_SHORTREAD = -7,
};

typedef uint32_t (*PlTimeFuncPtr)(void);

struct PlCoreState {
    HWND window;
    HINSTANCE instance;
    uint64_t countsPerMs;
    PlTimeFuncPtr timeFunc;
    int argCount;
    char **argVector;
};
extern PlCoreState g_plCore;

void PlStart(HWND window, HINSTANCE instance);
// The run-time's argument vector, kept for the library (main hands it over before WinMain).
void PlSetArgs(int argc, char **argv);

uint32_t PlTimerMs(void);
void PlSetTimeFunc(PlTimeFuncPtr fn);
uint32_t PlTimeNow(void);
// The wall clock: the local date and time of day. It is fixed while the stand-in runs on
// fixed frame times, so anything started from it repeats from run to run.
void PlLocalTime(SYSTEMTIME *time);

void *PlMalloc(size_t size);
void PlFree(void *p);

uint32_t PlMemAvailPhys(void);
uint32_t PlMemTotalPhys(void);
uint32_t PlMemAvailVirtual(void);
uint32_t PlMemTotalVirtual(void);

void PlDebugSetMask(uint32_t mask);
void PlDebugSetFlags(uint32_t flags);
void PlDebugSetFile(const char *name);
void PlDebugDeleteFile(void);
void PlDebugPrintf(uint32_t category, const char *format, ...) __attribute__((format(printf, 2, 3)));
uint32_t PlDebugGetMask(void);
uint32_t PlDebugGetFlags(void);
const char *PlDebugGetFile(void);

int CritErrorDisable(void);
int CritErrorEnable(void);

void PlMemFill(void *dst, uint8_t value, size_t count);
void PlMemCopy(void *dst, const void *src, size_t count);
