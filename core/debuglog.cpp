// Simulator debug log: SimLog by category, SimLogLevel by severity, the internal-error
// counter and the on-screen error level. Lines are opened, appended and closed one by one so
// the log survives a crash; a mutex keeps lines whole when the loader thread logs too. A log
// file that cannot be written is told once on standard error.
#include "core/debuglog.h"

#include "core/simconfig.h"
#include "platform/plfile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

// Filters debug lines, formats them and appends them to the console, the log file or both. SimLog
// tests a category against the masks and SimLogLevel tests a severity; each hands one finished
// line to LogWriteLine, which writes it under s_logMutex. DebugLogStart opens all categories to a
// fresh file, and DebugLogConfigure later narrows them from the configuration and switches. The
// error count and error level are atomics kept apart from the text output.
SimLogMasks g_simLogMasks = {0, 0, "debug2.txt"};
uint8_t g_debugTrapDisable = 0;

static std::mutex s_logMutex;
static std::atomic<uint32_t> s_internalErrors{0};
static std::atomic<int> s_errorLevel{0};

static const size_t kLineBytes = 2048;
// A plain bool is enough because it is read and written with s_logMutex held.
static bool s_logFailTold = false;

// A log that cannot be written is skipped line by line; the first time, the person who started
// the program is told once on standard error why there is no log and in which folder.
static void LogFileFailTell(const char *path, int err)
{
    if (s_logFailTold)
        return;
    s_logFailTold = true;
    std::string folder(path);
    // "logs/debug.txt" splits into "logs/" and "debug.txt"; a name without a slash is reported as
    // lying in ".".
    size_t cut = folder.find_last_of('/');
    std::string file = cut == std::string::npos ? folder : folder.substr(cut + 1);
    folder = cut == std::string::npos ? std::string(".") : folder.substr(0, cut + 1);
    char real[PATH_MAX];
    // When the folder cannot be resolved, for example because it does not exist, the message shows
    // it as it was given.
    if (realpath(folder.c_str(), real))
        folder = real;
    fprintf(stderr, "%s: cannot write the log \"%s\" in %s (%s); the run goes on without it\n",
            program_invocation_short_name, file.c_str(), folder.c_str(), strerror(err));
    fflush(stderr);
}

// The caller must not hold s_logMutex: a std::mutex cannot be locked twice by one thread.
static void LogWriteLine(const char *line)
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    if (g_simLogMasks.outputMask & 1) {
        fputs(line, stdout);
        fflush(stdout);
    }
    if ((g_simLogMasks.outputMask & 2) && g_simLogMasks.fileName[0]) {
        char path[PL_PATH_MAX];
        bool resolved = PlPathResolve(g_simLogMasks.fileName, path, sizeof path) == 0;
        FILE *f = resolved ? fopen(path, "a") : nullptr;
        if (f) {
            fputs(line, f);
            fclose(f);
        } else {
            // errno is read straight after the failed fopen, before another call can change it. A
            // name that did not resolve never reached fopen, so ENOENT takes its place.
            LogFileFailTell(resolved ? path : g_simLogMasks.fileName, resolved ? errno : ENOENT);
        }
    }
}

void SimLog(uint32_t category, const char *format, ...)
{
    // Tested before formatting, so a dropped line costs little. One bit shared with the mask is
    // enough to pass.
    if (g_simLogMasks.outputMask == 0 || (category & g_simLogMasks.categoryMask) == 0)
        return;
    char line[kLineBytes];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);  // an over-long line is cut, never overrun
    va_end(ap);
    LogWriteLine(line);
    // An exact comparison: a category that joins LOG_ERROR with other bits leaves the error level
    // alone.
    if (category == LOG_ERROR)
        s_errorLevel.store(1);
}

void SimLogLevel(int8_t severity, const char *format, ...)
{
    // Severities from 2 up are dropped before they can touch the error level, so this path raises
    // it to 1 at most.
    if (severity >= 2)
        return;
    int cur = s_errorLevel.load();
    // A failed exchange reloads cur, so the loop ends as soon as another thread has stored an
    // equal or higher level. It runs ahead of the output test, so the level rises even with the
    // log turned off.
    while (severity > cur && !s_errorLevel.compare_exchange_weak(cur, severity)) {
    }
    if (g_simLogMasks.outputMask == 0)
        return;
    char line[kLineBytes];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    LogWriteLine(line);
}

// The text goes through "%s", so a percent sign in it is printed and not taken as a format.
void DebugMsg(int8_t s, int, const char *t) { SimLogLevel(s, "%s", t); }
void DebugMsgStr(int8_t s, int, const char *t, const char *v) { SimLogLevel(s, "%s %s \n", t, v); }
void DebugMsgInt(int8_t s, int, const char *t, int32_t v) { SimLogLevel(s, "%s %i \n", t, v); }
void DebugMsgHex(int8_t s, int, const char *t, uint32_t v) { SimLogLevel(s, "%s 0x%x\n", t, v); }
void DebugMsgHexNl(int8_t s, int, const char *t, uint32_t v) { SimLogLevel(s, "%s 0x%x\n\n", t, v); }
void DebugMsgHex2(int8_t s, int, const char *t, uint32_t a, uint32_t b)
{
    SimLogLevel(s, "%s 0x%x 0x%x\n", t, a, b);
}
void DebugMsgHex2Nl(int8_t s, int, const char *t, uint32_t a, uint32_t b)
{
    SimLogLevel(s, "%s 0x%x 0x%x\n\n", t, a, b);
}
void DebugMsgInt2(int8_t s, int, const char *t, int32_t a, int32_t b)
{
    SimLogLevel(s, "%s %i, %i\n", t, a, b);
}
void DebugMsgHex3(int8_t s, int, const char *t, uint32_t a, uint32_t b, uint32_t c)
{
    SimLogLevel(s, "%s 0x%x 0x%x 0x%x\n", t, a, b, c);
}
void LogFatalText(const char *text) { DebugMsg(0, 0, text); }

void SimLogSetCategories(uint32_t mask) { g_simLogMasks.categoryMask = mask; }
void SimLogSetOutputs(uint32_t mask) { g_simLogMasks.outputMask = mask; }

void SimLogSetFile(const char *name)
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    // Null is stored as an empty name, which stops the file output even while its output bit is
    // set.
    snprintf(g_simLogMasks.fileName, sizeof g_simLogMasks.fileName, "%s", name ? name : "");
    s_logFailTold = false;  // a new file is told about again
}

void SimLogDeleteFile(void)
{
    std::lock_guard<std::mutex> lock(s_logMutex);
    if (g_simLogMasks.fileName[0])
        PlFileDelete(g_simLogMasks.fileName);
}

void DebugLogStart(const char *appPath)
{
    // The name must be stored before the delete, which works on the stored name.
    SimLogSetOutputs(2);
    SimLogSetCategories(LOG_ALL);
    char path[sizeof g_simLogMasks.fileName];
    // No slash is added, so appPath has to end in one: "/sim/" gives "/sim/debug.txt".
    snprintf(path, sizeof path, "%sdebug.txt", appPath ? appPath : "");
    SimLogSetFile(path);
    SimLogDeleteFile();
}

void DebugLogConfigure(void)
{
    bool on = g_simConfig.simDebugOutput != 0;
    if (!on)
        SimLog(LOG_CONFIG, "\nSubsequent debug message output turned off via Config: simDebugOutput=0\n\n");
    else
        SimLog(LOG_CONFIG, "\n\n");
    // Changed only after the message above, which would otherwise be dropped when the log is being
    // turned off.
    SimLogSetOutputs(on ? 2 : 0);

    // Starts from all bits or none; the tests below only take bits away, so they cannot turn a
    // silenced log back on.
    uint32_t mask = on ? (uint32_t)LOG_ALL : 0u;
    if (!g_switchFlags.debugMemory)
        mask &= ~(LOG_MEMALLOC | LOG_MEMFREE);
    if (!g_switchFlags.debugObjects)
        mask &= ~LOG_OBJECTS;
    if (!g_switchFlags.debugTextures)
        mask &= ~(LOG_TEXCREATE | LOG_TEXFREE);
    if (!g_switchFlags.debugReads)
        mask &= ~(LOG_TEXREAD1 | LOG_TEXREAD2);
    if (!g_switchFlags.debugDriver)
        mask &= ~LOG_DRIVER;
    // The levels add up: netDebugOutput 2 keeps LOG_NET1 and LOG_NET2 and clears LOG_NET3.
    if (g_simConfig.netDebugOutput < 1)
        mask &= ~LOG_NET1;
    if (g_simConfig.netDebugOutput < 2)
        mask &= ~LOG_NET2;
    if (g_simConfig.netDebugOutput < 3)
        mask &= ~LOG_NET3;
    // No switch keeps this category, so its lines pass only before this call.
    mask &= ~LOG_STARTMEM;
    if (g_simConfig.simDevMode < 1)
        mask &= ~LOG_DEV1;
    if (g_simConfig.simDevMode < 2)
        mask &= ~LOG_DEV2;
    if (g_simConfig.simDevMode < 3)
        mask &= ~LOG_DEV3;
    mask &= ~LOG_TEXREAD2;  // cleared once more whatever DR says
    SimLogSetCategories(mask);
}

// Counts a new error and returns the total including it, so the first call gives 1.
// DebugInternalErrors reads the total without changing it.
uint32_t DebugErrorCount(void) { return s_internalErrors.fetch_add(1) + 1; }
void DebugTrap(void)
{
    if (!g_debugTrapDisable)
        s_internalErrors.fetch_add(1);
}
void DebugTrapAlways(void) { s_internalErrors.fetch_add(1); }
uint32_t DebugInternalErrors(void) { return s_internalErrors.load(); }

int8_t DebugErrorLevel(void) { return (int8_t)s_errorLevel.load(); }
void DebugErrorLevelSet(int8_t level) { s_errorLevel.store(level); }
// Raises the level and never lowers it, with the same exchange loop as SimLogLevel.
static void ErrorLevelAtLeast(int n)
{
    int cur = s_errorLevel.load();
    while (cur < n && !s_errorLevel.compare_exchange_weak(cur, n)) {
    }
}
void ErrorLevelAtLeast1(void) { ErrorLevelAtLeast(1); }
void ErrorLevelAtLeast2(void) { ErrorLevelAtLeast(2); }
void ErrorLevelAtLeast4(void) { ErrorLevelAtLeast(4); }
void ErrorLevelAtLeast5(void) { ErrorLevelAtLeast(5); }

int AppPauseHook(void) { return 0; }
int AppResumeHook(void) { return 0; }
int SimMainHook(void) { return 0; }
int SimStartupHook(void) { return 0; }
int CheckGamingArea(void) { return 0; }
int EmptyHook(void) { return 0; }
