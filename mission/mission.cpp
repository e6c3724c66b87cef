// Missions. Not built yet: the object variable block is allocated and freed; no mission is
// loaded.
#include "mission/mission.h"

#include <cstring>

#include "core/flowstate.h"
#include "core/memory.h"

uint8_t *MissionObjectVars;

// No mission data exists yet: a run that is not looking for a host counts as loaded.
int MissionInit(void)
{
    MissionLoaded = LookingForHost ? 0 : 1;
    return 0;
}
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

void MissionSetStartView(void) {}
void MissionBindSnObjects(void) {}
void MissionStartHook(void) {}
uint8_t MissionScriptGate;
