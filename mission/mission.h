// Missions: initialisation of a mission from its image, its start view and scenery bindings,
// and the gate that lets the scripts step. The image is read through mission/missionimage.h,
// the mission-object records live in mission/misnobj.h.
#pragma once
#include <cstdint>

#include "mission/misnobj.h"

struct MOBJ;

// ---- Mission initialisation (mission/missioninit.cpp) ----------------------------------------
// 0 on success; a failure shows "MISSION INITIALIZATION ERROR", sets exit code -1, gives -1.
int MissionInit(void);
// The network entity tables and the mission globals, before a restart.
void MissionReset(void);
// Clears every mission global: the run result, the object tables, the 1000 records, the
// placed-object list, deck spots, road traffic, the message line, the view state, the player's
// target, lights, the category block, panel keys, emitters, the CK BOUNDS cache; system
// variable 0 becomes -1 (the start view runs again).
void MissionResetGlobals(void);
// 0 when the mission data file was read again into the image, 1 when nothing was read.
int MissionLoadData(void);
// The player's vehicle into slot 0, then one object per script-list entry: 0, or 1 failed.
int MissionCreateObjects(void);
int MissionCreatePlayerVehicle(void);
// Creates the object of a mission vehicle in a slot of the table (cleared first): its model,
// size, flags, fuel, default weapons and the links with its record (null: none). The second
// form answers 0 on success and 1 when no model is found (the fatal "OBJECT MODEL NOT FOUND").
void MissionCreateDynamicObject(MOBJ *obj, MissionObjectRecord *rec, uint32_t type, uint32_t id);
int MissionCreateDynamicObject_C(MOBJ *obj, MissionObjectRecord *rec, uint32_t type, uint32_t id);
// Free slots (not active, named by no script-list record): upward from 1 also skipping slots a
// network entity names; downward from 127; upward after `from`, then again from 1. Null: none.
MOBJ *FindFreeDynamicSlot(void);
MOBJ *FindFreeDynamicSlotTop(void);
MOBJ *FindFreeObjectSlotFrom(MOBJ *from);
// The nine distance words of the object's awareness record become 0x7FFFFFFF.
void ResetObjectTrackSlots(MOBJ *obj);
// Fuel min(fuel, the limit of the player's type) into record 0's fuel variable and the player.
void MissionSetPlayerFuel(int32_t fuel);
// The re-arm after the player's weapons were reset: the store rows again without the
// countermeasures, with the object's current counts.
void MissionReloadPlayerStores(void);
// A network player left: its object's network state, ejection state and player control are
// cleared and its script starts over.
void MissionReleasePlayerObject(MOBJ *obj);

// The ids a mission header may give as the player's vehicle.
enum : int { PLAYER_VEHICLE_IDS = 3 };
extern const uint32_t PlayerVehicleIds[PLAYER_VEHICLE_IDS];
// The header's count words and the stores they load on the player (the second code for a
// player of type 0x210), into the record slot at that offset.
struct PlayerStoreRow {
    uint16_t headerWord;
    uint16_t code;
    uint16_t code0x210;
    uint16_t recordSlot;
};
enum : int { PLAYER_STORE_ROWS = 10 };
extern const PlayerStoreRow PlayerStoreLoadout[PLAYER_STORE_ROWS];
// Script entries walked (at most 1000) and dynamic objects created (at most 90).
struct MissionInitCounters {
    int scriptEntries;
    int dynamicObjects;
};
extern MissionInitCounters g_missionInitCounters;
// The carrier deck spot occupancy is emptied. Not built yet: no spot is held.
void CarrierDeckSpotsClear(void);

// The calls the mission makes into the application above it; an empty slot does nothing.
struct MissionHooks {
    void (*MessageLineClear)(void);
    void (*MessageLineExpire)(void);  // once per script step: clears the line once it expired
};
extern MissionHooks g_missionHooks;
void MissionHooksInstall(const MissionHooks *hooks);
// The start view from the mission header; the SN records bound to their scenery objects;
// the empty hook of a mission start.
void MissionSetStartView(void);
// At the head of every script step: the player is started once the world is ready for it
// (not built yet: the player is not placed), and the start view is set up again while
// system variable 0 is negative.
void MissionStartPlayer(void);
void MissionStartViewRetry(void);
// While the camera views a record-only object through the pseudo object, the pseudo object
// follows its record. Not built yet: the camera never views a record-only object.
void MissionPseudoObjectRefresh(void);
void MissionBindSnObjects(void);
// Places every object of the placement list that still exists again by its set-position
// command (after a region load built a mesh, and after the window requested loads).
void MissionPlaceObject(void);
void MissionStartHook(void);
// The player's fuel from the mission header (capped by the vehicle's limit) and the player's
// stores loaded from it, with the countermeasures told to the avionics; the re-fuel and
// re-arm use them.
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
// Checks an object's type id (the word its first command gives) and hands it to its record
// without the selector bits, setting the record's id flags: 0, or 1 for an id with neither
// selector bit above 0x1FFFFFF (the record's id and type then become 0).
int ObjectIdValid(MissionObjectRecord *rec, uint32_t typeId);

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

// The player's placements of a restart: on the carrier deck at a spot (0 placed, else the
// placement failed), and at a runway of the airport list with offsets along and across it
// and a heading offset. Not built yet: no deck placement succeeds and the runway placement
// leaves the player where the runway start put it.
int ScriptSetPosDeck(MOBJ *obj, int spot);
void ScriptSetPosRunway(MOBJ *obj, int32_t runway, int end, int32_t zOffset, int32_t xOffset, int32_t heading);
// The score kept on a mission-object record (the kills scored on it). Not built yet: 0.
int32_t MissionObjectScore(const MissionObjectRecord *rec);
