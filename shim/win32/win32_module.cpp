// Dynamic loading over dlopen: maps a Windows library name to the shared library of the same
// name in the program's folder (or, for a name with one folder in front, in that folder of the
// program's folder, else of the current folder), looks entry points up by their exact names
// and unloads. Owns the module records.
#include "shim/win32/win32_module.h"

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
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

static std::string Lower(const std::string &s)
{
    std::string out;
    for (char c : s)
        out += (char)std::tolower((unsigned char)c);
    return out;
}

// "glide2x.dll" -> "libglide2x.so": lower case, the extension replaced.
static std::string SharedName(const std::string &part)
{
    std::string base = Lower(part);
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

// The entry of `base` whose name matches `name` without regard to case: the exact name first,
// else the first match in sorted order; empty when none matches.
static std::string FolderMatch(const std::string &base, const std::string &name)
{
    DIR *dir = opendir(base.c_str());
    if (!dir)
        return std::string();
    std::vector<std::string> matches;
    bool exact = false;
    while (dirent *e = readdir(dir)) {
        std::string entry = e->d_name;
        if (entry == name)
            exact = true;
        else if (Lower(entry) == Lower(name))
            matches.push_back(entry);
    }
    closedir(dir);
    if (exact)
        return name;
    if (matches.empty())
        return std::string();
    return *std::min_element(matches.begin(), matches.end());
}

HMODULE LoadLibraryA(const char *name)
{
    std::vector<std::string> parts;
    // A plain name, or one folder in front of it; deeper names are refused.
    if (!name || !NameParts(name, &parts) || parts.size() > 2)
        return nullptr;
    std::string file = SharedName(parts.back());
    if ((file == "libglide2x.so" && EnvIsOne("ZR4_NO_GLIDE")) ||
        (file == "libddraw.so" && EnvIsOne("ZR4_NO_D3D")))
        return nullptr;
    std::string path;
    if (parts.size() == 1) {
        path = ProgramFolder() + "/" + file;
    } else {
        // The folder is matched inside the program's folder as the file layer matches names;
        // a program started elsewhere with the library beside its current folder, as Windows
        // takes a relative name, finds it there.
        for (const std::string &base : {ProgramFolder(), std::string(".")}) {
            std::string folder = FolderMatch(base, parts[0]);
            if (!folder.empty() && access((base + "/" + folder + "/" + file).c_str(), F_OK) == 0) {
                path = base + "/" + folder + "/" + file;
                break;
            }
        }
        if (path.empty())
            return nullptr;
    }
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
