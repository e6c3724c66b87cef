// The application folder: the folder of the program file with its trailing separator, the
// base of every relative file name of the simulator. Set once by the shell.
#pragma once
#include <cstddef>

void AppPathSet(const char *folder);
// The folder text ("" until set).
const char *AppPathText(void);
