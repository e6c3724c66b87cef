// Storage of the cheat switches.
#include "sim/cheats.h"

CheatFlags g_cheatFlags = {};
