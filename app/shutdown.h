// Shut-down and exit codes: the orderly end after the message loop (results and settings
// saved, sound, network and the loader thread stopped, every start-up table freed, the
// configuration written back, the run statistics logged) and the fatal-message list.
#pragma once
#include <cstdint>

#include "core/fatalmsg.h"

void SimShutdown(void);
void SimShutdownSystems(void);
void SimDataShutdown(void);
void SimFinalExit(void);
// Shows each kept fatal text at exit in a message box of its own, which the Windows stand-in
// prints as one line on standard error: the person who started the program sees why it ended.
void ShowExitMessages(void);
// The caption of those boxes, the product's own error title.
extern const char kFatalBoxCaption[];
