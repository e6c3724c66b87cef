// Processes of the Windows stand-in: CreateProcessA starts a program of the game tree
// ("zr4sim.exe" is the program "zr4sim"), WaitForSingleObject waits for it, GetExitCodeProcess
// reads its exit code back as Windows reports it, CloseHandle drops the handles (the two calls
// of win32_thread.h, which hand process handles to this module). Also the thread's last
// error. Owns the process records.
#pragma once
#include "shim/win32/win32_thread.h"
#include "shim/win32/win32_types.h"

// Errors GetLastError reports.
enum : DWORD {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_INVALID_NAME = 123,
    ERROR_BAD_EXE_FORMAT = 193,
    ERROR_FILENAME_EXCED_RANGE = 206,
};

DWORD GetLastError(void);
void SetLastError(DWORD error);

// The start-up record. Its fields are kept as Windows has them; the stand-in reads none of
// them but the size.
struct STARTUPINFOA {
    DWORD cb;
    char *lpReserved;
    char *lpDesktop;
    char *lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize;
    DWORD dwXCountChars, dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE *lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

struct SECURITY_ATTRIBUTES;

enum : DWORD { NORMAL_PRIORITY_CLASS = 0x20 };
enum : DWORD { STILL_ACTIVE = 259 };

// Starts a program. With no application name the program is the first part of the command
// line: a double-quoted name (which must be followed by a blank or the end) or the text up to
// the first blank. Backslashes become slashes and a ".exe" ending is dropped; a name without
// a folder is looked up in the program's own folder, then the current folder; any other name
// is taken from the current folder (or `currentFolder` when given). The rest of the command
// line becomes the arguments, split at blanks, double quotes grouping. The child gets the
// program's name as its first argument, the same environment and standard files, and
// `currentFolder` (or this process's) as its current folder. Handles are never inherited
// (TRUE is refused), the start-up record must carry its size. FALSE with the last error
// (ERROR_FILE_NOT_FOUND for a missing program, ERROR_INVALID_NAME for a malformed command
// line, ERROR_INVALID_PARAMETER for bad arguments) when nothing was started.
BOOL CreateProcessA(const char *applicationName, char *commandLine,
                    SECURITY_ATTRIBUTES *processAttributes, SECURITY_ATTRIBUTES *threadAttributes,
                    BOOL inheritHandles, DWORD creationFlags, void *environment,
                    const char *currentFolder, STARTUPINFOA *startupInfo,
                    PROCESS_INFORMATION *processInformation);

// STILL_ACTIVE while it runs. The child's exit status is read back as the signed 32-bit value
// a Windows program returns: 255 reads 0xFFFFFFFF (-1), 253 reads -3. A child ended by a
// signal reads 128 + the signal number, as a shell shows it, so it is never 0.
BOOL GetExitCodeProcess(HANDLE process, DWORD *exitCode);

// For WaitForSingleObject and CloseHandle (win32_thread.cpp), which pass the handles of
// CreateProcessA here. A process handle is waited on until the process has ended (INFINITE
// as long as it takes): WAIT_OBJECT_0, or WAIT_TIMEOUT when it still runs after
// `milliseconds`; its thread handle cannot be waited on (WAIT_FAILED, ERROR_INVALID_HANDLE).
// A process whose handles are all closed while it runs goes on and is collected when it ends.
bool Win32ProcessHandleIs(HANDLE handle);
DWORD Win32ProcessWait(HANDLE handle, DWORD milliseconds);
BOOL Win32ProcessHandleClose(HANDLE handle);
