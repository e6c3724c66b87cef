// Shut-down: writes the run's files, frees every subsystem in order and logs the exit code.
#pragma once

void SimShutdown(void);
