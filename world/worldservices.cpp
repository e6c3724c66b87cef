// World services not built yet: every loader succeeds with nothing loaded and every free
// finds nothing to free.
#include <cstring>

#include "core/debuglog.h"
#include "core/memory.h"
#include "world/world.h"

int32_t BlackFrames = 0;
int32_t SceneryStreamingOn[2];

void RoadTrafficClear(void) {}
