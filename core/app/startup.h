// Simulator start-up: clears the run's globals, allocates the simulation memory and starts
// every subsystem in order; a failure is marked for the first frame to report.
#pragma once

void ClearSimGlobals(void);
void ResetDataPointers(void);
void LogVersionBanner(void);
void SimStartup(void);
