// AI navigation, weapon choice and the fire decision: the way to the destination, the end of
// a route leg or an attack run, the weapon that suits the target and the distance, whether to
// fire it now, and the terrain line-of-sight test between two objects. Owns the lock announcer
// and the last announced navigation point.
#pragma once
#include <cstdint>

#include "sim/opstable.h"

struct MOBJ;

// The distance from which the navigation step runs only on every third call, and the range
// within which an engaged AI breaks off its run.
enum : uint32_t { AINAV_PACED_DISTANCE = 2048, AINAV_BREAK_OFF_RANGE = 1435 };
// The air and ground weapon rules' distance steps (world units).
enum : uint32_t {
    AINAV_GUN_RANGE = 2153, AINAV_SHORT_RANGE = 7580, AINAV_MEDIUM_RANGE = 26530,
    AINAV_LONG_RANGE = 189454, AINAV_GROUND_MIN = 3790, AINAV_GROUND_MAX = 22739,
    AINAV_CLOSE_TOGGLE = 14016, AINAV_CLOSE_ATTACK = 7680,
};
// The nose-cone products (2.28): about 29 and about 8.8 degrees off the nose.
enum : int64_t { AINAV_CONE_29 = 0x0E000000, AINAV_CONE_9 = 0x0FD00000 };
// The fastest a slot target may fly for the break-off, and the fastest a bomb is released at.
enum : int16_t { AINAV_SLOW_TARGET = 165, AINAV_BOMB_AIRSPEED = 1816 };
// The destination range a record without one gets, and the lifetimes of a reached leg and a
// break-off (seconds).
enum : int32_t { AINAV_DEFAULT_RANGE = 500, AINAV_LEG_LIFETIME = 10, AINAV_BREAK_LIFETIME = 20 };
// A resupply point (its navigation point kind), the least range at which it re-arms the
// player, and the least delay (seconds) between two re-armings.
enum : int32_t { NAV_KIND_RESUPPLY = 5, AINAV_RESUPPLY_RANGE = 717, AINAV_RESUPPLY_DELAY = 10 };
// The last announced navigation point: nothing announced yet, or the announcements ended.
enum : uint16_t { NAV_ANNOUNCED_NONE = 0xFFFF, NAV_ANNOUNCED_ENDED = 0x5555 };
// Weapon classes the choice and the fire decision know.
enum : uint8_t {
    WCLASS_NONE = 0, WCLASS_GUN = 0x10, WCLASS_SHORT = 0x20, WCLASS_MEDIUM = 0x30, WCLASS_LONG = 0x40,
    WCLASS_MEDIUM_B = 0x50, WCLASS_SHORT_B = 0x60, WCLASS_AGM = 0x80, WCLASS_AGM_B = 0xD0,
    WCLASS_BOMB_A = 0x90, WCLASS_BOMB_B = 0xA0, WCLASS_BOMB_C = 0xE0, WCLASS_BOMB_D = 0xF0,
};

// Measures the way to the destination, ends a reached leg or a close attack run, and chooses
// the weapon (the player runs the navigation half only).
void AiNavigateAndSelectWeapon(MOBJ *obj);
// 1: fire the selected weapon now (asked for every local object other than the player, right
// after its think).
int AiFireDecision(MOBJ *obj);
// 1 when the terrain lies between the two objects, else 0.
int ObjectLosBlocked(const MOBJ *from, const MOBJ *to);
// The object is forgotten as the one that announced a lock on the player (it is removed).
void LockAnnounceRelease(const MOBJ *obj);
// The leg is done: state 9, which takes the next leg.
void AiDestinationReached(MOBJ *obj);
// The attack run is over: state 13 with a lifetime of 20, the state before it saved.
void AiBreakOff(MOBJ *obj);

// The navigation point last announced to the player (NAV_ANNOUNCED_NONE: none yet; the
// autopilot's switch resets it).
extern uint16_t AiNavLastAnnounced;
// The object that announced a lock on the player, or null.
extern const MOBJ *LockAnnouncer;
// The whole second of the sim clock from which the player may be re-armed at a resupply point
// again (network games).
extern int32_t AiResupplyDeadline;

// The services of other modules the navigation calls, through one table a test can replace.
#define AINAV_OPS(X)                                   \
    X(ToneCue10, void, (void))                         \
    X(ToneCue11, void, (void))                         \
    X(RadioImlockd, void, (void))                      \
    X(NetSendRestartRequest, void, (const MOBJ *obj))  \
    X(NetSendRestart, void, (int32_t entityId))
struct AiNavOps {
    AINAV_OPS(SIM_OPS_SLOT)
};
extern const AiNavOps AiNavOpsOfOwners;
extern AiNavOps g_aiNavOps;
int AiNavOpsInstall(const AiNavOps *ops);
