// The SDL window behind a stand-in window handle, for the presenter and the input stand-in,
// and the pump that keeps painted windows drawn while a program waits.
#pragma once
#include "shim/win32/win32_types.h"

struct SDL_Window;
// Null when headless or when the handle is not a live window.
SDL_Window *Win32GetSDLWindow(HWND hwnd);

// Pumps SDL's events when video is up, so painted windows that were uncovered show their
// pictures again (a wait for a child process calls it; the events stay queued for the
// message loop). Nothing when headless.
void Win32KeepWindowsDrawn(void);
bool Win32VideoActive(void);
