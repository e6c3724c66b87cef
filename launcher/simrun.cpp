// One run of the simulator: "zr4sim.exe" in the launcher's own folder, started with a quoted
// command line and no arguments, waited for, its exit code returned. Owns the launcher's path.
#include <cstdio>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "shim/win32/win32_process.h"

static std::string s_programPath;

void LauncherProgramPathSet(const char *path) { s_programPath = path ? path : ""; }

void LauncherPathSplit(const std::string &path, LauncherPathParts *parts)
{
    size_t at = 0;
    parts->drive.clear();
    if (path.size() >= 2 && path[1] == ':') {
        parts->drive = path.substr(0, 2);
        at = 2;
    }
    size_t slash = path.find_last_of("/\\");
    size_t nameAt = (slash == std::string::npos || slash < at) ? at : slash + 1;
    parts->folder = path.substr(at, nameAt - at);
    std::string file = path.substr(nameAt);
    size_t dot = file.rfind('.');
    parts->name = dot == std::string::npos ? file : file.substr(0, dot);
    parts->ext = dot == std::string::npos ? std::string() : file.substr(dot);
}

static int RunFailed(DWORD error)
{
    char text[64];
    snprintf(text, sizeof text, "error code %i\n", (int)error);
    MessageBoxA(nullptr, text, "CreateProcess() Error", MB_OK);
    return -1;
}

int RunSimulator(void)
{
    LauncherPathParts parts;
    LauncherPathSplit(s_programPath, &parts);
    // The program's name is quoted so a folder with blanks still names it. A double quote in
    // the path would end that name early and let the rest of the path start something else,
    // so such a path is not started at all.
    if ((parts.drive + parts.folder).find('"') != std::string::npos)
        return RunFailed(ERROR_INVALID_NAME);
    std::string command = "\"" + parts.drive + parts.folder + "zr4sim.exe" + "\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                        &startup, &process))
        return RunFailed(GetLastError());
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return (int)code;
}
