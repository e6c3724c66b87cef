// Timer and memory-status services of the Windows stand-in: the performance counter, the
// tick count and the global memory status (32-bit figures, clamped as the old call did).
#pragma once
#include "shim/win32/win32_types.h"

BOOL QueryPerformanceFrequency(LARGE_INTEGER *frequency);
BOOL QueryPerformanceCounter(LARGE_INTEGER *count);
DWORD GetTickCount(void);
void Sleep(DWORD ms);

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
