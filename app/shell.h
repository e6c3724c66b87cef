// Application shell: the simulator's one window, the message loop that runs one frame per idle
// pass, and the simulator entry that opens the logs, reads the settings and runs the start-up.
// Owns the program-name pointer and the working copy the application folder is cut from; the
// folder itself is AppPath (core/apppath.h).
#pragma once
#include "core/apppath.h"
#include "shim/win32/win32_window.h"

// The process exit code: -1 when the run-result exit mode is 4 (leave the program), else 0.
int WinMain(HINSTANCE instance, HINSTANCE prevInstance, char *cmdLine, int showMode);
LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Logs, settings, switches and the start-up, in order. Returns 0.
int SimMain(int argc, char **argv);
// One frame: 0 go on, non-zero stop.
int SimIdleTick(void);
// The shut-down after the loop. Returns 0.
int SimQuit(void);

// The first argument with one leading double quote skipped; set by SimMain.
extern const char *SimProgramName;
// Cuts the application folder out of SimProgramName: everything up to and including its last
// '\' or '/' (at most APP_PATH_MAX characters, stopping at a carriage return); a name
// without either gives an empty folder.
void SetAppPathFromArgv(void);

// The frame and the shut-down the loop calls: SimRunFrame and SimShutdown, replaceable so the
// loop's rules can be tested without a whole simulator behind them.
struct ShellSteps {
    int (*runFrame)(void);
    void (*shutdown)(void);
};
extern ShellSteps g_shellSteps;
