// Dynamic loading over dlopen: maps a Windows library name to the shared library of the same
// name in the program's folder, looks entry points up by their exact names and unloads.
#include "shim/win32/win32_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct Win32Module {
    void *handle;
};

static std::string s_folderOverride;

static std::string ProgramFolder()
{
    if (!s_folderOverride.empty())
        return s_folderOverride;
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    char *slash = std::strrchr(path, '/');
    if (!slash)
        return ".";
    *slash = 0;
    return path[0] ? std::string(path) : std::string("/");
}

void Win32ModuleFolderSet(const char *folder) { s_folderOverride = folder ? folder : ""; }

// "glide2x.dll" -> "libglide2x.so": lower case, the extension replaced. Only a plain file name
// is taken, so a name can never reach outside the program's folder.
static bool SharedName(const char *name, std::string *out)
{
    std::string base;
    for (const char *p = name; *p; ++p)
        base += (char)std::tolower((unsigned char)*p);
    if (base.empty() || base.find('/') != std::string::npos || base.find('\\') != std::string::npos ||
        base == "." || base == "..")
        return false;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0)
        base.resize(base.size() - 4);
    *out = "lib" + base + ".so";
    return true;
}

HMODULE LoadLibraryA(const char *name)
{
    std::string file;
    if (!name || !SharedName(name, &file))
        return nullptr;
    const char *noGlide = std::getenv("ZR4_NO_GLIDE");
    if (file == "libglide2x.so" && noGlide && std::strcmp(noGlide, "1") == 0)
        return nullptr;
    std::string path = ProgramFolder() + "/" + file;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    Win32Module *module = new Win32Module{handle};
    return module;
}

FARPROC GetProcAddress(HMODULE module, const char *name)
{
    if (!module || !name)
        return nullptr;
    return (FARPROC)dlsym(module->handle, name);
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module)
        return FALSE;
    int rc = dlclose(module->handle);
    delete module;
    return rc == 0 ? TRUE : FALSE;
}
