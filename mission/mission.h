// Missions: initialisation of a mission from its image, its start view and scenery bindings,
// and the gate that lets the scripts step. The image is read through mission/missionimage.h,
// the mission-object records live in mission/misnobj.h.
#pragma once
#include <cstdint>
#include <string>

#include "mission/misnobj.h"
#include "mission/script.h"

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

// The calls the mission makes into the application above it; an empty slot does nothing.
struct MissionHooks {
    void (*MessageLineClear)(void);
    void (*MessageLineExpire)(void);  // once per script step: clears the line once it expired
    void (*MessageLineShow)(const char *line);  // posts 80 characters as the local message line
};
extern MissionHooks g_missionHooks;
void MissionHooksInstall(const MissionHooks *hooks);
// The start view from the header's mode (0 cockpit, 1 an observer at an offset from the
// player, 2 an observer where the camera point is, 3 an observer at a latitude and longitude;
// any other mode only sets the state 0), kept in system variable 0; a mode-1 view before the
// player is active leaves the state -1 so the next call tries again.
void MissionSetStartView(void);
// At the head of every script step: while the player is inactive (and not ejected, destroyed
// or at the flight's end) it is started where the header says: at a latitude and longitude,
// on a carrier deck spot (retried while no carrier exists) or at a runway. Then the start
// view is set up again while system variable 0 is negative.
void MissionStartPlayer(void);
void MissionStartViewRetry(void);
// The player's start place of this flight: in a free flight the place chosen in the take-off
// or landing list (FlowSimMarks.chosenPlace) once one is chosen, otherwise the mission's `own`
// (a runway index, or the header's carrier or latitude start).
int32_t MissionStartPlaceFor(int32_t own);
// ---- Mission-object services (mission/missionsvc.cpp) ----------------------------------------
// The pseudo object: one object outside the table through which the camera views a record-only
// object. Its set-up makes it active, category 5, without a target, linked to the record, with
// identity attitude, the record's model slot and position, set on the terrain. The refresh (at
// every script step) sets it up again from its record while the camera views it.
MOBJ *MissionPseudoObject(void);
void PseudoObjectSetup(MissionObjectRecord *rec);
void MissionPseudoObjectRefresh(void);
// Binds every scenery record of the image that is unbound (or whose object's region was
// released since) to the nearest scenery object of its key around its position, or around the
// view point for a record at latitude and longitude 0, at any distance; a bound record takes
// the object's signed state byte. Called when the flight fades in and after every region load.
void MissionBindSnObjects(void);
// The scenery object an SN record is bound to, by the record's bound-object word (a world
// handle); null for none or when the object's region was released.
struct SceneryObject;
const SceneryObject *MissionSnBoundObject(uint32_t bound);
// Places every record-only object with a placing command again by that command, neither
// listing it again nor advancing its script (after a region load built a mesh, and after the
// window requested loads).
void MissionPlaceObject(void);
// The view's walk through the script list from the entry of `currentId`: direction 0 that
// entry's object, positive the next, negative the previous acceptable one, wrapping at the
// list's ends; none after two wraps or for an id not listed. The filters are the keyboard's:
// record-only objects are visited only with the include switch, and not with filter 1; objects
// of the table (when active) not with filter 2.
struct MissionViewFilterRec {
    uint8_t includeRecordOnly;
    uint8_t filter;
};
extern MissionViewFilterRec MissionViewFilter;
MissionObjectRecord *MissionNextViewObject(int32_t currentId, int direction);
// Set when a mission object reaches a navigation point (the cockpit pages read it).
extern uint8_t MissionNavPointReachedFlag;
// Forgets the record the last blast hit (with the mission globals).
void MissionBlastMemoryClear(void);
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
// Writes each placed record-only object's position (latitude and signed longitude, east
// positive, in thousandths of an arc-second), requested altitude (feet) and start heading
// (whole degrees) into its placing command in the untouched copy of the mission file and in the
// loaded image (which the override file's save reads), and its type variable's two id bits
// into the copy. A command that does not lie wholly inside an image is not written there.
void MissionWriteBackObject(void);
// Recomputes a placed record-only object's position from its placing command (latitude,
// longitude, altitude, heading), as MissionPlaceObject does for every one.
void MissionObjectPosFromScript(MissionObjectRecord *rec);
// Checks an object's type id (the word its first command gives) and hands it to its record
// without the selector bits, setting the record's id flags: 0, or 1 for an id with neither
// selector bit above 0x1FFFFFF (the record's id and type then become 0).
int ObjectIdValid(MissionObjectRecord *rec, uint32_t typeId);

// ---- What the scene reads of the mission -----------------------------------------------------
// Derives a record's world position, grid cells, terrain cell (its index in the region + 1) and
// region (its handle) and its altitude above sea level: the ground under it plus the record's
// requested height, taken as a height above the ground. Where the cell is not loaded yet (or
// has no planes) the position is derived but the cell stays 0 and the altitude as it was, so
// the next draw tries again.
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

// ---- Messages (mission/scriptobjcmds.cpp) -----------------------------------------------------
// The mission's message line: 80 characters posted as a local line (shown, drawn three times,
// cleared 5 whole seconds later by the script step's MessageLineExpire).
enum : int { MESSAGE_CHARS = 80 };
void MessageLineShow(const char *line);
// The line MESSAGE shows for the record: its name (variable 0xE0; none gives "NO NAME"), ": ",
// the text at `textOffset`, blanks to 80 characters, cut at 80. Texts end at the image end.
std::string MissionMessageLine(const MissionObjectRecord *rec, uint32_t textOffset);

// ---- Fires and explosions of mission objects ---------------------------------------------------
// The ground explosion at the record's object, or at a record-only object's place; and a fire
// there (the wreck-mark check of the collision response). True when started; false (tried again
// next frame by the commands) for a reference that names no object of the table.
bool MissionObjectExplode(MissionObjectRecord *rec);
bool MissionObjectStartFire(MissionObjectRecord *rec);
// A fire at the scenery object of a bound world handle (refused for none, or an object without
// its world position flag 0x10), and at a point of the ground (latitude, longitude in
// thousandths of an arc-second; refused at (0, 0), off the world, or where no ground is loaded).
bool SnObjectStartFire(uint32_t boundObject);
bool PositionStartFire(int32_t latitude, int32_t longitude);

// ---- Placement (mission/scriptplace.cpp) -----------------------------------------------------
// The carrier's deck spots: row 0 is no spot, rows 1 to 22 are spots (kinds 1 to 4 the four
// catapults; rows 21 and 22 repeat kinds 3 and 4 elsewhere), row 23 has kind -1 and ends the
// table. Heading offsets in tenths of a degree, offsets in the carrier's body frame (units).
enum : int { DECK_SPOT_FIRST = 1, DECK_SPOT_LAST = 22, DECK_SPOT_ROWS = 24, DECK_CATAPULTS = 4 };
struct CarrierDeckSpot {
    int32_t kind;
    MOBJ *onSpot;  // the object standing on it
    MOBJ *heldBy;  // the object that holds it
    int32_t headingOffset;
    int32_t x, y, z;
};
extern CarrierDeckSpot CarrierDeckSpotTable[DECK_SPOT_ROWS];
// The ids (without bits 29 to 31) of the objects allowed on the deck.
enum : int { DECK_ALLOWED_IDS = 19 };
extern const uint32_t DeckAllowedIds[DECK_ALLOWED_IDS];
// The codes of a failed deck placement, kept in the object's placement-error word.
enum : int {
    DECK_PLACED = 0,
    DECK_WAIT = -1,            // no carrier yet
    DECK_ERR_REFUSED = 1,      // not allowed on the deck, or no such spot
    DECK_ERR_HELD = 2,         // the spot is held by another object
    DECK_ERR_NO_MODEL = 3,     // the carrier has no model
    DECK_ERR_NO_DECK = 4,      // the carrier's model has no deck point
};
// Every spot's references emptied (mission start).
void CarrierDeckSpotsClear(void);
// The spots the object holds or stands on are given up (a catapult launch, a removal).
void CarrierDeckSpotRelease(const MOBJ *obj);
// Places the object on the spot it stands on, or on spot 1 when it stands on none (the
// player's restart on the carrier): as ScriptSetPosDeck.
int CarrierDeckPlaceOwnSpot(MOBJ *obj);
// Places the object on a deck spot: DECK_PLACED, DECK_WAIT or a DECK_ERR_ code.
int ScriptSetPosDeck(MOBJ *obj, int spot);
// Places the object at a runway of the airport list (end 0 or the second end), with offsets
// along (z) and across (x) it in feet and a heading offset in degrees; a runway index outside
// the table or without its airport leaves the object where it is.
void ScriptSetPosRunway(MOBJ *obj, int32_t runway, int end, int32_t zOffset, int32_t xOffset, int32_t heading);
// The SETPOS handler run for the editor's placement: the record is neither listed again nor
// does the script position advance.
ScriptAnswer ScriptSetPosNoAdvance(const ScriptCommand &cmd, MissionObjectRecord *rec, ScriptListEntry *entry);
// The object's position into its record: fractions, altitude, zones, world x and z, grid cells.
void MissionRecordFromObject(const MOBJ *obj, MissionObjectRecord *rec);
// A script's compass heading in degrees as a heading angle (28800 - degrees x 80, in a turn).
int16_t MissionHeadingAngle(int32_t degrees);
// The speed setting of a script speed in knots: the object's set-up, the record's speed field,
// gear and high-lift parts, and the power level (0..120) into the object and the record. The
// speed words themselves are set by the callers that ask for them.
void MissionObjectSpeedSet(MOBJ *obj, MissionObjectRecord *rec, int32_t knots);
// Both AI state bytes of the object from its target word: 4 without a target, 2 for a position
// (0), 3 for an aircraft of the table carrying the object's side bit, 1 for any other object.
void ScriptSetAiStateFromTarget(MOBJ *obj);
// The score kept on a mission-object record: the score value of its kill, and on the player's
// record the kills scored so far.
int32_t MissionObjectScore(const MissionObjectRecord *rec);
// The damage of a hit on a scenery object added to the state of the first SN record of its key
// that is bound to it or has no position.
void MissionSnAddState(SceneryObject *record, int damage);
// The navigation points of kind 1 a record reaches: those naming its mission object, and fixed
// points whose radius holds its world x and z; each gets bit 2 and the reached flag is set.
void MissionNavPointsReached(MissionObjectRecord *record);
// A wreck's blast: every placed record-only object within the range (approximate planar
// distance) but the one the last blast hit takes the weapon-hit damage of the object, and a
// record it destroys reaches its navigation points.
void MissionRecordOnlyBlast(MOBJ *obj, int32_t range);
