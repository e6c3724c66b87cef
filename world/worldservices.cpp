// World services not built yet: every loader succeeds with nothing loaded and every free
// finds nothing to free.
#include <cstring>

#include "core/debuglog.h"
#include "core/memory.h"
#include "sim/mobj.h"
#include "world/terrain.h"
#include "world/world.h"

int32_t BlackFrames = 0;
int32_t SceneryStreamingOn[2];




EyeGroundFlagsRec EyeGroundFlags;
void TerrainUnderEyeStep(void) {}

// Objects are not linked to their cells yet: the answer is whether the object's cell is
// loaded, and no link is stored.
int AttachObjectToCell(MOBJ *obj)
{
    return obj && GetTerrainCellPtr(obj->gridCellX, obj->gridCellZ) ? 1 : 0;
}
void RoadTrafficClear(void) {}
