// Menudeck stand-in: the front end the launcher loads as "MdData\Menudeck.dll"
// (MdData/libmenudeck.so). Its one entry point shows the main menu and records the player's
// choice in "ZR4.INI" for the simulator. Nothing else leaves the library.
#pragma once
#include "shim/win32/win32_types.h"

// Called with the launcher's four start arguments. Returns 0 when the simulator is to run
// (Fly, Host or Join chosen), 1 to quit.
extern "C" int MdMain(HINSTANCE instance, HINSTANCE previous, char *commandLine, int showMode);
typedef int (*MdMainProc)(HINSTANCE instance, HINSTANCE previous, char *commandLine, int showMode);
