// Simulator debug log "debug.txt": category- and severity-filtered printf lines, the
// internal-error counter and the error level shown on screen. Owns SimLogMasks.
#pragma once
#include <cstdint>

struct SimLogMasks {
    uint32_t categoryMask;   // a line whose category shares no bit is dropped
    uint32_t outputMask;     // bit 0 console, bit 1 append to the log file
    char fileName[1024 + 16]; // "debug2.txt" at load; application folder + "debug.txt" later
};
extern SimLogMasks g_simLogMasks;

// Category bits used across the system.
enum : uint32_t {
    LOG_CONFIG = 0x1,
    LOG_STARTSTOP = 0x2,
    LOG_MODULE = 0x4,
    LOG_ERROR = 0x20,
    LOG_IMAGE = 0x40,
    LOG_OBJECTS = 0x80,
    LOG_TEXCREATE = 0x800,
    LOG_TEXFREE = 0x1000,
    LOG_TEXREAD1 = 0x2000,
    LOG_TEXREAD2 = 0x4000,
    LOG_MEMALLOC = 0x8000,
    LOG_MEMFREE = 0x10000,
    LOG_DRIVER = 0x20000,
    LOG_STARTMEM = 0x40000,
    LOG_DEV1 = 0x80000,
    LOG_DEV2 = 0x100000,
    LOG_DEV3 = 0x200000,
    LOG_NET1 = 0x400000,
    LOG_NET2 = 0x800000,
    LOG_NET3 = 0x1000000,
    LOG_ALL = 0xFFFFFFFFu,
};

void SimLog(uint32_t category, const char *format, ...) __attribute__((format(printf, 2, 3)));
void SimLogLevel(int8_t severity, const char *format, ...) __attribute__((format(printf, 2, 3)));

void DebugMsg(int8_t severity, int unused, const char *text);
void DebugMsgStr(int8_t severity, int unused, const char *text, const char *s);
void DebugMsgInt(int8_t severity, int unused, const char *text, int32_t v);
void DebugMsgHex(int8_t severity, int unused, const char *text, uint32_t v);
void DebugMsgHexNl(int8_t severity, int unused, const char *text, uint32_t v);
void DebugMsgHex2(int8_t severity, int unused, const char *text, uint32_t a, uint32_t b);
void DebugMsgHex2Nl(int8_t severity, int unused, const char *text, uint32_t a, uint32_t b);
void DebugMsgInt2(int8_t severity, int unused, const char *text, int32_t a, int32_t b);
void DebugMsgHex3(int8_t severity, int unused, const char *text, uint32_t a, uint32_t b, uint32_t c);
void LogFatalText(const char *text);

void SimLogSetCategories(uint32_t mask);
void SimLogSetOutputs(uint32_t mask);
void SimLogSetFile(const char *name);
void SimLogDeleteFile(void);

// Output to "debug.txt" in the given application folder, file only, every category; the file
// is deleted first so each run starts a fresh log.
void DebugLogStart(const char *appPath);
// After the command line: with simDebugOutput 0 one last line and then nothing; otherwise the
// file and every category except the detail ones that need a switch or a level.
void DebugLogConfigure(void);

// Internal-error counter and error level.
uint32_t DebugErrorCount(void);
void DebugTrap(void);
void DebugTrapAlways(void);
uint32_t DebugInternalErrors(void);
extern uint8_t g_debugTrapDisable;
int8_t DebugErrorLevel(void);
void DebugErrorLevelSet(int8_t level);
void ErrorLevelAtLeast1(void);
void ErrorLevelAtLeast2(void);
void ErrorLevelAtLeast4(void);
void ErrorLevelAtLeast5(void);

// Attachment points that do nothing yet.
int AppPauseHook(void);
int AppResumeHook(void);
int SimMainHook(void);
int SimStartupHook(void);
int CheckGamingArea(void);
int EmptyHook(void);
