// Weapons: the weapon, store and hardpoint tables, the station rows of every object with the
// loading, unloading and default crew loading over them, and the firing steps that turn the
// player's fire key, the AI's decision or a fire request from the network into a launched
// object (or a gun burst): the checks that refuse a shot, the launch and its bookkeeping, the
// launched object's target and its separation kick. Owns the launch globals and the fire-key
// latch the keyboard sets.
#pragma once
#include <cstddef>
#include <cstdint>

#include "render/stationlayouts.h"
#include "sim/opstable.h"

struct MOBJ;

// ---- Tables ----------------------------------------------------------------------------------
// A weapon key: the weapon class an object selects (a multiple of 16; 16 the gun), or 3..8 for
// the escape and crew items.
enum : int {
    WEAPON_KEY_PILOT = 3, WEAPON_KEY_SEAT = 4, WEAPON_KEY_PARACHUTE = 5, WEAPON_KEY_CANOPY = 6,
    WEAPON_KEY_CREW = 7, WEAPON_KEY_AIRCRAFT = 8, WEAPON_KEY_GUN = 16,
};
enum : int { WEAPON_ROWS = 19, STORE_ROWS = 19 };

// One row of the weapon table; count field is a byte offset in MOBJ (-1 none), statistics slot
// a byte offset of the run-result block (0 none).
struct WeaponRow {
    int32_t key, objectType, modelCode, storeCode, countField, spare, statsSlot, lifetime, weight;
};
// 19 rows and the end row (key -1). The first row with a key wins.
extern const WeaponRow WeaponTable[WEAPON_ROWS + 1];
const WeaponRow *WeaponRowOf(int key);

// One row of the store table: count field a byte offset in MOBJ, width its bytes (-1 none).
struct StoreRow {
    int16_t code, key, maxCount, countField, width;
};
extern const StoreRow StoreTable[STORE_ROWS + 1];
const StoreRow *StoreRowOf(int code);

// The hardpoint lists are the station layouts the store drawer reads (render/stationlayouts.h):
// one table, found by the carrying object's type. Null for a type without stations.
using HardpointEntry = StationLayoutRow;
HardpointEntry *HardpointListOf(uint32_t type);

// Loads up to n units of the key on the object's stations of the key's object type (those
// loaded before are emptied first). The stations loaded whose row has a count field; n for the
// gun; 0 for an unknown key or a type without stations.
int WeaponLoadStations(MOBJ *obj, int key, int n);
// Empties up to n loaded stations of the key's object type, first in list order; the stores
// weight stays. Result as for loading.
int WeaponUnloadStations(MOBJ *obj, int key, int n);
// The default crew loading: canopy back, crew positions, pilots and seats on every crew station
// of the object's type.
void ObjectWeaponsDefault(MOBJ *obj);
// The store code of a key's row, 0 for none; the second entry serves the avionics bridge.
int32_t WeaponKeyToStoreCode(int key);
int32_t WeaponKeyToStoreCodeB(int key);
// True when the object holds AIM-9s, one is loaded on a station of the 0x203 list (whatever
// the object's type) and that station's store model is present; that station's number in
// *hardpoint (0 when none is ready; null: not wanted).
int FirstMissileReady(const MOBJ *obj, int *hardpoint);
// The object's count of a store (its count field), or -1 for a store without one.
int32_t ObjectStoreCount(const MOBJ *obj, uint16_t storeCode);

// ---- Firing ------------------------------------------------------------------------------------
// Set by the keyboard's fire command; the object loop then runs the player's fire step.
extern uint8_t FireKeyLatch;
// The row, object type and model code of the launch under way.
extern const WeaponRow *LaunchRow;
extern int32_t LaunchType;
extern int32_t LaunchModelCode;
// The last object the player (or the player's seat) launched; the last launch of the player's
// side, awaiting its radio call; the player's launches.
extern MOBJ *PlayerLastWeapon;
extern MOBJ *FriendlyLaunch;
extern uint32_t PlayerShotsCount;

// Each answers 1 when the weapon fired (or the gun was triggered), 0 when the shot was refused
// or waits for the weapons bay.
int PlayerFireStep(MOBJ *player);
int RemoteFireStep(MOBJ *obj);
int AiFireStep(MOBJ *obj);
int FireSelectedWeapon(MOBJ *obj);
// The launch of one weapon of the key: the new object, or null.
MOBJ *WeaponFire(MOBJ *obj, int key);
// Logs the abort, clears the fire request and both latches; 0.
int WeaponFireAbort(MOBJ *obj);
void LaunchTargetAssign(MOBJ *launcher, MOBJ *weapon);
void LaunchRadioCall(MOBJ *weapon);
// 1 when a bomb may be released at the object's attitude (every other category: 1).
int BombAttitudeCheck(const MOBJ *obj);

// The AI's fire window by skill (3, 4, 6, 10), doubled against a target with its jammer on.
int AiFireWindow(int skill, const MOBJ *target);

// The services of other modules a launch calls, through one table a test can replace.
#define WEAPON_LAUNCH_OPS(X)                                                \
    X(PartBayReadyForLaunch, int, (MOBJ * obj))                             \
    X(CockpitScreenRequest, void, (uint16_t screen, int toneCue))           \
    X(CockpitStoresRefreshRequest, void, (void))                            \
    X(AvionicsPointListsRebuild, void, (void))                              \
    X(VoiceNoord, void, (void))                                             \
    X(SoundLaunchCue, void, (int sound, int cue))                           \
    X(SoundRadioLaunchCall, void, (int call))                               \
    X(MenuClickRepeat, void, (void))                                        \
    X(ViewShakePreset, void, (int preset))                                  \
    X(LaunchSmokeStart, void, (MOBJ * weapon))                              \
    X(NetEntityFireCommand, void, (MOBJ * obj, uint8_t weaponClass))        \
    X(NetWeaponLaunched, void, (MOBJ * launcher, MOBJ *weapon))             \
    X(NavPointCurrentIndex, int, (void))

struct WeaponLaunchOps {
    WEAPON_LAUNCH_OPS(SIM_OPS_SLOT)
};
extern const WeaponLaunchOps WeaponLaunchOpsOfOwners;
extern WeaponLaunchOps g_weaponLaunchOps;
int WeaponLaunchOpsInstall(const WeaponLaunchOps *ops);

// The radio calls of a launch (SoundRadioLaunchCall).
enum : int { RADIO_FOX1 = 1, RADIO_FOX2 = 2, RADIO_FOX3 = 3, RADIO_MAVERICK = 4, RADIO_BOMB = 5 };
// The screen of a full object table and its tone cue.
enum : uint16_t { SCREEN_NO_FREE_SLOT = 0x4088 };
enum : int { TONE_CUE_NO_FREE_SLOT = 15 };
