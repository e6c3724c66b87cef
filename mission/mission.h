// Missions: initialisation of a mission from its image, its start view and scenery bindings,
// and the gate that lets the scripts step. The image is read through mission/missionimage.h,
// the mission-object records live in mission/misnobj.h.
#pragma once
#include <cstdint>

#include "mission/misnobj.h"

struct MOBJ;

// 0 on success; a failure shows "MISSION INITIALIZATION ERROR", sets exit code -1, gives -1.
int MissionInit(void);
void MissionReset(void);
// The start view from the mission header; the SN records bound to their scenery objects;
// the empty hook of a mission start.
void MissionSetStartView(void);
void MissionBindSnObjects(void);
// Places every object of the placement list that still exists again by its set-position
// command (after a region load built a mesh, and after the window requested loads).
void MissionPlaceObject(void);
void MissionStartHook(void);
// 1 lets the mission script step.
extern uint8_t MissionScriptGate;

// Swaps the mission-object bookkeeping (scripts and id cross tables) of two objects when a
// new formation leader takes over. Not built yet: each record keeps its script.
void MissionObjectSwap(MOBJ *a, MOBJ *b);
