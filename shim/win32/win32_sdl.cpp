// Placeholder until the window stand-in exists: there is no SDL window.
#include "shim/win32/win32_sdl.h"

SDL_Window *Win32GetSDLWindow(HWND) { return nullptr; }
