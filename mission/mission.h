// Missions: initialisation of the mission data and objects, and the mission-object variable
// block (1000 records of 396 bytes).
#pragma once
#include <cstdint>

enum : int { MISSION_OBJECT_RECORDS = 1000, MISSION_OBJECT_BYTES = 396 };

// 0 on success; a failure shows "MISSION INITIALIZATION ERROR", sets exit code -1, gives -1.
int MissionInit(void);
void MissionReset(void);
void AllocMisnObjVars(void);
void DeAllocMisnObjVars(void);
// The mission-object variable block, or null.
extern uint8_t *MissionObjectVars;
// The start view from the mission header; the SN records bound to their scenery objects;
// the empty hook of a mission start.
void MissionSetStartView(void);
void MissionBindSnObjects(void);
void MissionStartHook(void);
// 1 lets the mission script step.
extern uint8_t MissionScriptGate;
