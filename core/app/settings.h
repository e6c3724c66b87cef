// Settings record "ZR4.CFG": loaded whole at start, applied to the run-time bytes, collected
// and captured back at the end.
#pragma once

int BinaryConfigLoad(void);
