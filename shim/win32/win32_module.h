// Dynamic loading: LoadLibraryA, GetProcAddress and FreeLibrary over dlopen, and the program's
// own path. A plain library name "name.dll" is the shared library "libname.so" in the
// program's folder; a relative name with folder parts ("MdData\Menudeck.dll") is looked up
// from the current folder. ZR4_NO_GLIDE=1 makes "glide2x.dll" not found, ZR4_NO_D3D=1
// "ddraw.dll". Owns the module records.
#pragma once
#include "shim/win32/win32_types.h"

typedef void (*FARPROC)(void);

// Null when the library cannot be found or loaded, for a name with more than one folder in
// front of the file, and for a name that could reach outside the folders it is looked up in:
// an absolute name, a drive, or a "..", "." or empty part.
HMODULE LoadLibraryA(const char *name);
// Null when the module is null or does not export the name.
FARPROC GetProcAddress(HMODULE module, const char *name);
BOOL FreeLibrary(HMODULE module);
// The program's path (module null; a library handle gives its file), cut to size - 1
// characters; the characters copied, 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, char *out, DWORD size);

// The folder plain library names are looked up in (tests); null goes back to the program's
// folder.
void Win32ModuleFolderSet(const char *folder);
