// Weapon firing and launch: the steps that turn the player's fire key, the AI's decision or a
// fire request from the network into a launched object or a gun burst, and the fire-key latch
// the keyboard sets.
#pragma once
#include <cstdint>

struct MOBJ;

// Set by the keyboard's fire command; the object loop then runs the player's fire step.
extern uint8_t FireKeyLatch;
// Each answers 1 when the weapon fired, 0 when the shot was refused.
// The player's fire key (refused on the ground or while riding the carrier deck).
int PlayerFireStep(MOBJ *player);
// An object whose fire request came from the network.
int RemoteFireStep(MOBJ *obj);
// An AI object whose fire decision said yes, inside its fire window.
int AiFireStep(MOBJ *obj);

// The default crew loading of a new object (canopy, crew positions, pilots, seats). Not built
// yet: nothing is loaded.
void ObjectWeaponsDefault(MOBJ *obj);
// The object's current count of a store, or -1 while the store table is not built (the re-arm
// then leaves the store's record slot as it is).
int32_t ObjectStoreCount(const MOBJ *obj, uint16_t storeCode);
// 1 when the object's first air-to-air missile is ready to launch: it carries one and a
// hardpoint of the type-0x203 list holding it is loaded with its store model present; the
// hardpoint's number in *hardpoint. Not built yet: none is ever ready.
int FirstMissileReady(const MOBJ *obj, int *hardpoint);
