// Launcher: the zr4 program. Shows the splash window, makes sure DirectX 7 is there, loads the
// front-end library and alternates between its menus and runs of the simulator until either
// ends the loop. Owns the front-end library's handle and entry point and the program's path.
#pragma once
#include <string>

#include "shim/menudeck/menudeck.h"
#include "shim/win32/win32_module.h"
#include "shim/win32/win32_window.h"

struct MdLibrary {
    HMODULE library;
    MdMainProc mdMain;
};
extern MdLibrary MdLibraryState;

// The process's first argument, the launcher's own path; RunSimulator starts the simulator
// from its folder.
void LauncherProgramPathSet(const char *path);

// The Windows entry point: returns the last result (0 when a check fails).
int LauncherMain(HINSTANCE instance, HINSTANCE previous, char *commandLine, int showMode);

// The 640 x 480 splash popup, centred on the desktop and shown; never destroyed.
HWND SplashWindowCreate(HINSTANCE instance);
LRESULT SplashWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// 1 when DirectDraw 7 can be created, else 0.
int DirectX7Check(void);
// Loads "MdData\Menudeck.dll" from the current folder and finds "MdMain": 0, or -1 when
// either is missing.
int MdLibraryLoad(void);
void MdLibraryFree(void);
// Runs the simulator beside the launcher and waits for it: its exit code, or -1 when it could
// not be started (after the "CreateProcess() Error" box).
int RunSimulator(void);

// A path split as the launcher splits its own: drive ("C:" or nothing), folder (up to the last
// slash or backslash), name and extension (from the name's last dot).
struct LauncherPathParts {
    std::string drive, folder, name, ext;
};
void LauncherPathSplit(const std::string &path, LauncherPathParts *parts);
