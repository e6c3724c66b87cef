// Processes over posix_spawn and waitpid: the command line parsed as Windows parses a
// program's name, the ".exe" dropped, the child waited for and its status turned into a
// Windows exit code. Also the per-thread last error. Owns the process records and the
// handles that name them.
#include "shim/win32/win32_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shim/win32/win32_module.h"
#include "shim/win32/win32_sdl.h"

extern char **environ;

static thread_local DWORD t_lastError = ERROR_SUCCESS;

DWORD GetLastError(void) { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

struct Win32Process;
// A process handle or a thread handle: both name the one process record. The tag comes first,
// as in the thread module's records, which read a handle's first word to tell its kind.
enum : uint32_t { kProcessTag = 0x434F5250u };
struct Win32ProcessHandle {
    uint32_t tag;
    Win32Process *process;
    bool open;
};
struct Win32Process {
    pid_t pid;
    bool ended;
    int status;  // waitpid status once ended
    Win32ProcessHandle processHandle;
    Win32ProcessHandle threadHandle;
};

// Every process started, kept for the run: a closed handle stays readable memory, so a second
// close or a wait on it (which the thread module first reads as a tagged record) is refused
// safely. One small record a process.
static std::mutex s_mutex;  // guards the list and the records' flags
static std::vector<Win32Process *> s_processes;
// The records are kept for the run (a closed handle stays refusable); they go with the list.
static struct ProcessesAtExit {
    ~ProcessesAtExit()
    {
        for (Win32Process *p : s_processes)
            delete p;
        s_processes.clear();
    }
} s_processesAtExit;

// The record behind a handle; null for anything that is not an open handle of ours (the
// handle is only compared, never followed, until it is found).
static Win32ProcessHandle *FindHandleLocked(HANDLE handle)
{
    for (Win32Process *p : s_processes) {
        if (handle == &p->processHandle && p->processHandle.open)
            return &p->processHandle;
        if (handle == &p->threadHandle && p->threadHandle.open)
            return &p->threadHandle;
    }
    return nullptr;
}

static bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The program's name and the arguments of a command line; false for a malformed one.
static bool ParseCommandLine(const char *text, std::string *program, std::vector<std::string> *args)
{
    std::string cmd = text;
    size_t i = 0;
    while (i < cmd.size() && IsBlank(cmd[i]))
        i++;
    if (i < cmd.size() && cmd[i] == '"') {
        // The name runs to the next quote, which must end the first part: a quote inside a
        // name would end it early and make the rest something else.
        size_t end = cmd.find('"', i + 1);
        if (end == std::string::npos)
            return false;
        *program = cmd.substr(i + 1, end - i - 1);
        i = end + 1;
        if (i < cmd.size() && !IsBlank(cmd[i]))
            return false;
    } else {
        size_t start = i;
        while (i < cmd.size() && !IsBlank(cmd[i]))
            i++;
        *program = cmd.substr(start, i - start);
        if (program->find('"') != std::string::npos)
            return false;
    }
    if (program->empty())
        return false;
    std::string arg;
    bool inArg = false, quoted = false;
    for (; i < cmd.size(); i++) {
        char c = cmd[i];
        if (c == '"') {
            quoted = !quoted;
            inArg = true;
        } else if (IsBlank(c) && !quoted) {
            if (inArg)
                args->push_back(arg);
            arg.clear();
            inArg = false;
        } else {
            arg += c;
            inArg = true;
        }
    }
    if (quoted)
        return false;
    if (inArg)
        args->push_back(arg);
    return true;
}

static std::string CurrentFolder(void)
{
    char buf[4096];
    return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The file a program name stands for: backslashes as slashes, ".exe" dropped, a bare name
// from the program's folder first, then `folder` (the child's current folder).
static std::string ProgramFile(std::string name, const std::string &folder)
{
    for (char &c : name)
        if (c == '\\')
            c = '/';
    if (name.size() > 4) {
        std::string ext = name.substr(name.size() - 4);
        for (char &c : ext)
            c = (char)tolower((unsigned char)c);
        if (ext == ".exe")
            name.resize(name.size() - 4);
    }
    if (name.find('/') != std::string::npos)
        return name[0] == '/' ? name : folder + "/" + name;
    char self[4096];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    std::string own(self, n);
    size_t slash = own.rfind('/');
    if (slash != std::string::npos) {
        std::string beside = own.substr(0, slash + 1) + name;
        if (access(beside.c_str(), F_OK) == 0)
            return beside;
    }
    return folder + "/" + name;
}

static DWORD ErrorOfErrno(int e)
{
    switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
    case EAGAIN: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_INVALID_PARAMETER;
    }
}

BOOL CreateProcessA(const char *applicationName, char *commandLine, SECURITY_ATTRIBUTES *,
                    SECURITY_ATTRIBUTES *, BOOL inheritHandles, DWORD, void *environment,
                    const char *currentFolder, STARTUPINFOA *startupInfo,
                    PROCESS_INFORMATION *processInformation)
{
    if (applicationName || !commandLine || inheritHandles || environment || !startupInfo ||
        startupInfo->cb != sizeof(STARTUPINFOA) || !processInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string program;
    std::vector<std::string> args;
    if (!ParseCommandLine(commandLine, &program, &args)) {
        SetLastError(ERROR_INVALID_NAME);
        return FALSE;
    }
    // The name is made absolute before the child changes folder.
    std::string folder = currentFolder ? std::string(currentFolder) : CurrentFolder();
    if (folder.empty() || folder[0] != '/')
        folder = CurrentFolder() + "/" + folder;
    std::string file = ProgramFile(program, folder);

    std::vector<char *> argv;
    argv.push_back(file.data());
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // Only the standard files reach the child, with default signal handling and no blocked
    // signals, as a fresh Windows process has.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    if (currentFolder)
        posix_spawn_file_actions_addchdir_np(&actions, currentFolder);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, file.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        SetLastError(ErrorOfErrno(rc));
        return FALSE;
    }

    Win32Process *p = new Win32Process{};
    p->pid = pid;
    p->processHandle = {kProcessTag, p, true};
    p->threadHandle = {kProcessTag, p, true};
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_processes.push_back(p);
    }
    processInformation->hProcess = &p->processHandle;
    processInformation->hThread = &p->threadHandle;
    processInformation->dwProcessId = (DWORD)pid;
    processInformation->dwThreadId = (DWORD)pid;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// Collects the end of a process; blocking or not. True once it has ended.
static bool Reap(Win32Process *p, bool block)
{
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (p->ended)
            return true;
    }
    int status = 0;
    pid_t r;
    do {
        r = waitpid(p->pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    std::lock_guard<std::mutex> lock(s_mutex);
    if (r == p->pid) {
        p->ended = true;
        p->status = status;
    } else if (r < 0 && !p->ended) {
        // Collected by someone else (another waiter, or SIGCHLD ignored): its status is lost.
        // It reads as ended by a kill, never as a clean 0.
        p->ended = true;
        p->status = SIGKILL;
    }
    return p->ended;
}

static Win32Process *ProcessOfHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    Win32ProcessHandle *h = FindHandleLocked(handle);
    return h && h == &h->process->processHandle ? h->process : nullptr;
}

bool Win32ProcessHandleIs(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(s_mutex);
    return FindHandleLocked(handle) != nullptr;
}

DWORD Win32ProcessWait(HANDLE handle, DWORD milliseconds)
{
    Win32Process *p = ProcessOfHandle(handle);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    // With windows on a display the wait polls, so they stay drawn while it lasts.
    bool keepDrawn = Win32VideoActive();
    if (milliseconds == INFINITE && !keepDrawn) {
        Reap(p, true);
        return WAIT_OBJECT_0;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (Reap(p, false))
            return WAIT_OBJECT_0;
        if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline)
            return WAIT_TIMEOUT;
        if (keepDrawn)
            Win32KeepWindowsDrawn();
        std::this_thread::sleep_for(std::chrono::milliseconds(keepDrawn ? 15 : 1));
    }
}

BOOL GetExitCodeProcess(HANDLE process, DWORD *exitCode)
{
    Win32Process *p = ProcessOfHandle(process);
    if (!p || !exitCode) {
        SetLastError(p ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!Reap(p, false)) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    int st = p->status;
    if (WIFEXITED(st))
        *exitCode = (DWORD)(int32_t)(int8_t)WEXITSTATUS(st);
    else
        *exitCode = (DWORD)(128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0));
    return TRUE;
}

BOOL Win32ProcessHandleClose(HANDLE handle)
{
    pid_t orphan = 0;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        Win32ProcessHandle *h = FindHandleLocked(handle);
        if (!h) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        h->open = false;
        Win32Process *p = h->process;
        if (!p->processHandle.open && !p->threadHandle.open && !p->ended)
            orphan = p->pid;
    }
    if (orphan) {
        // Nobody can wait for it any more: a thread collects its end so it leaves no zombie.
        std::thread([orphan] {
            int status;
            while (waitpid(orphan, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return TRUE;
}
