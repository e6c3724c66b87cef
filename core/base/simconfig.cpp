// Storage of the configuration variables and switch flags, with their built-in defaults.
#include "core/base/simconfig.h"

SimConfig g_simConfig = {0, 0, 0};
SwitchFlags g_switchFlags = {0, 0, 0, 0, 0, 1, 0};
