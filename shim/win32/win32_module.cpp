// Dynamic loading over dlopen: maps a Windows library name to the shared library of the same
// name in the program's folder (or, for a relative name with folder parts, below the current
// folder), looks entry points up by their exact names and unloads. Owns the module records.
#include "shim/win32/win32_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct Win32Module {
    void *handle;
    std::string path;
};

static std::string s_folderOverride;

static std::string ProgramPath()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return std::string();
    path[n] = 0;
    return path;
}

static std::string ProgramFolder()
{
    if (!s_folderOverride.empty())
        return s_folderOverride;
    std::string path = ProgramPath();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void Win32ModuleFolderSet(const char *folder) { s_folderOverride = folder ? folder : ""; }

static bool EnvIsOne(const char *name)
{
    const char *v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

// "glide2x.dll" -> "libglide2x.so": lower case, the extension replaced.
static std::string SharedName(const std::string &part)
{
    std::string base;
    for (char c : part)
        base += (char)std::tolower((unsigned char)c);
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".dll") == 0)
        base.resize(base.size() - 4);
    return "lib" + base + ".so";
}

// Splits a library name at slashes and backslashes. Only names that stay inside the folder
// they are looked up in are taken: no leading separator, no drive, no empty, "." or ".."
// part, so a name can never reach anywhere else.
static bool NameParts(const char *name, std::vector<std::string> *parts)
{
    std::string part;
    for (const char *p = name;; ++p) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos)
                return false;
            parts->push_back(part);
            part.clear();
            if (*p == 0)
                return true;
        } else {
            part += *p;
        }
    }
}

HMODULE LoadLibraryA(const char *name)
{
    std::vector<std::string> parts;
    if (!name || !NameParts(name, &parts))
        return nullptr;
    std::string file = SharedName(parts.back());
    if ((file == "libglide2x.so" && EnvIsOne("ZR4_NO_GLIDE")) ||
        (file == "libddraw.so" && EnvIsOne("ZR4_NO_D3D")))
        return nullptr;
    // A plain name is the program's own library; folder parts are taken from the current
    // folder, as Windows does for a relative name.
    std::string path = parts.size() == 1 ? ProgramFolder() + "/" : std::string("./");
    for (size_t i = 0; i + 1 < parts.size(); i++)
        path += parts[i] + "/";
    path += file;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    return new Win32Module{handle, path};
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

DWORD GetModuleFileNameA(HMODULE module, char *out, DWORD size)
{
    if (!out || size == 0)
        return 0;
    std::string path = module ? module->path : ProgramPath();
    if (path.empty()) {
        out[0] = 0;
        return 0;
    }
    size_t n = path.size() < size - 1 ? path.size() : size - 1;
    std::memcpy(out, path.data(), n);
    out[n] = 0;
    return (DWORD)n;
}
