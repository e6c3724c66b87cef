// Shut-down. Not built yet beyond the configuration: nothing else was started, so nothing else
// is stopped; "ZR4.INI" is written back and its crash marker cleared, as in every exit case.
#include "core/app/shutdown.h"

#include "core/app/config.h"

void SimShutdown(void)
{
    ConfigWrite();
    ConfigWriteExitState();
}
