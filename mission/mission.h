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
// The player's fuel from the mission header (capped by the vehicle's limit) and the player's
// stores loaded from it; the re-fuel and re-arm use them. Not built yet: nothing changes.
void MissionResetPlayerFuel(void);
void MissionLoadPlayerStores(void);
// 1 lets the mission script step.
extern uint8_t MissionScriptGate;

// Swaps the mission-object bookkeeping (scripts and id cross tables) of two objects when a
// new formation leader takes over. Not built yet: each record keeps its script.
void MissionObjectSwap(MOBJ *a, MOBJ *b);

// ---- What the editor's override file needs of the mission ------------------------------------
// Writes each listed mission object's current heading (whole degrees) and position back into
// its set-position command in the loaded image. Not built yet: the objects are not placed, so
// every command still holds what the image gave it and nothing is written.
void MissionWriteBackObject(void);
// Recomputes the record's start position from its set-position command (latitude, longitude,
// altitude). Not built yet: the record keeps its position until the mission places it.
void MissionObjectPosFromScript(MissionObjectRecord *rec);
// Hands an object's type id (the word its first command gives) to its record. Not built yet:
// the id is kept as the record's copy of the type, unchecked.
void ObjectIdValid(MissionObjectRecord *rec, uint32_t typeId);

// ---- What the scene reads of the mission -----------------------------------------------------
// Derives a record's world position, grid cells, terrain cell and region and its altitude above
// sea level. Not built yet: no terrain is known, so the record is left as it is.
void MissionObjectPlaceOnTerrain(MissionObjectRecord *rec);
// 0 with the two cloud-layer words (feet) of the loaded image, 1 without them; the cloud
// set-up writes its clamped values back.
int MissionCloudLayers(uint16_t *base, uint16_t *top);
void MissionCloudLayersSet(uint16_t base, uint16_t top);
// The mission's area list: up to 30 areas by their offsets in the image, emptied at mission
// reset, appended by a script command when not listed yet.
enum : int { MISSION_AREAS = 30 };
void MissionAreasClear(void);
// 0 appended or already listed; 1 for a full list or an offset outside the loaded image.
int MissionAreaAppend(uint32_t offset);
int MissionAreaCount(void);
// The bytes of area `index` up to the image's end (rings of latitude, longitude pairs of i32,
// each ring ended by -1 and the area by another -1); null for a bad index or an area that no
// longer lies in the image.
const uint8_t *MissionAreaBytes(int index, uint32_t *bytesLeft);
// The mission's own scenery object list (null: no mission defines one yet) and its model
// reference list ("GEN.MRF" as the world data loader read it; null while not loaded).
struct ModelRefList;
const void *MissionSceneryList(void);
ModelRefList *MissionModelRefList(void);

// The fuel limit by vehicle type (whole fuel units; MOBJ fuel holds it x 256): four rows, the
// first the default for types not listed.
struct FuelLimitRow {
    uint16_t vehicleType;
    int32_t limit;
};
enum : int { FUEL_LIMIT_ROWS = 4 };
extern const FuelLimitRow FuelLimitTable[FUEL_LIMIT_ROWS];
int32_t FuelLimitOf(uint16_t vehicleType);

// The carrier deck spot the object holds is given up (a catapult launch). Not built yet: no
// spot is held.
struct MOBJ;
void CarrierDeckSpotRelease(const MOBJ *obj);
