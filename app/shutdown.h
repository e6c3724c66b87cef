// Shut-down and exit codes: the orderly end after the message loop (results and settings
// saved, sound, network and the loader thread stopped, every start-up table freed, the
// configuration written back, the run statistics logged) and the fatal-message list.
#pragma once
#include <cstdint>

void SimShutdown(void);
void SimShutdownSystems(void);
void SimDataShutdown(void);
void SimFinalExit(void);
// Logs a "$"-terminated fatal text as stored and keeps it for the exit (100 at most).
void FatalMessage(const char *text);
// Walks the kept fatal texts at exit; there is no console to show them on.
void ShowExitMessages(void);
enum : int { FATAL_MESSAGE_SLOTS = 100 };
extern const char *FatalMessages[FATAL_MESSAGE_SLOTS];
