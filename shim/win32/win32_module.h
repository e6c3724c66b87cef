// Dynamic loading: LoadLibraryA, GetProcAddress and FreeLibrary over dlopen. A library name
// "name.dll" is the shared library "libname.so" in the program's folder; ZR4_NO_GLIDE=1 makes
// "glide2x.dll" not found. Owns the module records.
#pragma once
#include "shim/win32/win32_types.h"

typedef void (*FARPROC)(void);

// Null when the library cannot be found or loaded.
HMODULE LoadLibraryA(const char *name);
// Null when the module is null or does not export the name.
FARPROC GetProcAddress(HMODULE module, const char *name);
BOOL FreeLibrary(HMODULE module);

// The folder libraries are looked up in (tests); null goes back to the program's folder.
void Win32ModuleFolderSet(const char *folder);
