// Missions. Not built yet: no mission is initialised from its image; a run that is not looking
// for a host counts the mission as loaded.
#include "mission/mission.h"

#include "core/flowstate.h"

int MissionInit(void)
{
    MissionLoaded = LookingForHost ? 0 : 1;
    return 0;
}
void MissionReset(void) {}

void MissionSetStartView(void) {}
void MissionBindSnObjects(void) {}
void MissionPlaceObject(void) {}
void MissionStartHook(void) {}
uint8_t MissionScriptGate;

void MissionObjectSwap(MOBJ *, MOBJ *) {}
