// Storage of the run-result block.
#include "world/runresult.h"

RunResultBlock g_runResultBlock;
