// The SDL window behind a stand-in window handle, for the presenter and the input stand-in.
#pragma once
#include "shim/win32/win32_types.h"

struct SDL_Window;
// Null when headless or when the handle is not a live window.
SDL_Window *Win32GetSDLWindow(HWND hwnd);
