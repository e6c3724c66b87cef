// Missions. Not built yet: the object variable block is allocated and freed; no mission is
// loaded.
#include "mission/mission.h"

#include <cstring>

#include "core/base/memory.h"

uint8_t *MissionObjectVars;

int MissionInit(void) { return 0; }
void MissionReset(void) {}

void AllocMisnObjVars(void)
{
    if (MissionObjectVars) return;
    size_t bytes = (size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES;
    MissionObjectVars = static_cast<uint8_t *>(MemAlloc(bytes));
    if (MissionObjectVars) std::memset(MissionObjectVars, 0, bytes);
}

void DeAllocMisnObjVars(void)
{
    if (MissionObjectVars) MemFreeAndNull(&MissionObjectVars);
}
