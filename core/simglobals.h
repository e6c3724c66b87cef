// Run-wide state every subsystem may read or set: the simulator's exit code.
#pragma once
#include <cstdint>

// 0 running, 1 end requested, 2 end being handled, 3/4 quit-prompt answers, -1 quit or fatal,
// -2 data file unreadable, -3 start-up failed, -8 font data check failed, -9 heap corrupted.
extern int8_t SimExitCode;
