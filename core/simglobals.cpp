// Run-wide state shared by every subsystem.
#include "core/simglobals.h"

int8_t SimExitCode = 0;
