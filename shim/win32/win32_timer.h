// Timer and memory-status services of the Windows stand-in: the performance counter, the
// tick count, the local time and the global memory status (32-bit figures, clamped as the
// old call did).
#pragma once
#include "shim/win32/win32_types.h"

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER *count);
DWORD GetTickCount(void);
void Sleep(DWORD ms);
// The local date and time. Under ZR4_FRAME_MS a fixed start (2001-06-01 12:00:00.000) plus
// frames x N ms, so anything started from it repeats from run to run.
void GetLocalTime(SYSTEMTIME *time);

struct MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    DWORD dwTotalPhys;
    DWORD dwAvailPhys;
    DWORD dwTotalPageFile;
    DWORD dwAvailPageFile;
    DWORD dwTotalVirtual;
    DWORD dwAvailVirtual;
};
void GlobalMemoryStatus(MEMORYSTATUS *status);
