// Client slots and players: the table of 20 player slots (written whole to "ZR3NET.RES", so
// its layout is exact), the node's own slot, the find by entity id, and the player messages.
// The slots' admission, scores and restarts are not built yet: the table stays empty until a
// caller fills it, and the player messages change nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/netmsg.h"
#include "platform/plnet.h"

enum : int { NET_CLIENT_SLOTS = 20 };
enum : uint32_t { CLIENT_SLOT_IN_USE = 0x01, CLIENT_SLOT_SIDE = 0x04, CLIENT_SLOT_DOWN = 0x08 };

struct ClientSlot {
    uint32_t flags;
    uint32_t slotIndex;       // the host's own slot is 0
    int32_t entityId;         // the player's entity
    uint32_t entityRecord;    // index of the entity record
    uint32_t aircraft;        // object slot of the player's aircraft
    uint32_t trackedObject;   // object slot whose events count for the player
    uint8_t unused24[8];
    int16_t kills;
    int16_t shotDown;
    int16_t crashes;
    int16_t fourth;
    int16_t pairs[NET_CLIENT_SLOTS][6];  // row j: kills of j by kind, deaths by j by kind
    int32_t setup[15];        // netVehicle to Friend Foe
    char name[32];
    NetAddress address;
};
static_assert(sizeof(ClientSlot) == 404, "ClientSlot is 404 bytes");
static_assert(offsetof(ClientSlot, entityId) == 8 && offsetof(ClientSlot, kills) == 32 &&
                  offsetof(ClientSlot, pairs) == 40 && offsetof(ClientSlot, setup) == 280 &&
                  offsetof(ClientSlot, name) == 340 && offsetof(ClientSlot, address) == 372,
              "ClientSlot layout");

extern ClientSlot NetClientSlots[NET_CLIENT_SLOTS];
// This node's own slot, -1 while it has none.
extern int32_t NetOwnSlotIndex;

// 0 with the used slot that holds the entity (and its index), 1 when none does.
int NetFindClientById(int32_t entityId, ClientSlot **slot, int *index);

struct MOBJ;
// A player's loss reported in a network game (victim, killer or null, cause code and detail).
// Not built yet: nothing is sent.
void NetReportPlayerDown(MOBJ *victim, MOBJ *killer, int cause, int detail);
// How a gun round's kill of the target goes in a network game with all-pairs collisions: 0
// by the ordinary rules (not such a game, or not a network player's object), 1 protected (its
// client entry carries the protected flag: never killed), 2 killed whenever its hit count is
// at or above the threshold. Not built yet: always 0.
enum : int { NET_KILL_RULE_ORDINARY = 0, NET_KILL_RULE_PROTECTED = 1, NET_KILL_RULE_AT_OR_ABOVE = 2 };
int NetClientKillRule(const MOBJ *target);

// The used slot whose aircraft is the object, -1 when none.
int NetSlotFindByObject(const MOBJ *obj);
// Takes the first free slot for the entity flown in object slot `aircraft`, with the owner's
// address and name: its index, or -1 when all 20 are used.
int NetClientSlotAllocate(int32_t entityId, int aircraft, const NetAddress *address, const char *name);
// The 15 set-up values (netVehicle to Friend Foe) into the slot.
void NetSetClientStats(int slot, const int32_t *setup);
// The slot's vehicle checked against the network vehicle types and its side assigned, its
// loadout applied to the aircraft, and the player's aircraft started. Not built yet: nothing
// changes.
void NetCheckVehicleType(int slot);
void NetApplyLoadout(int slot);
void NetSpawnPlayer(int slot);

int NetRecvPlayerRoster(NetInPacket *in);
int NetRecvEntityStatus(NetInPacket *in);
int NetRecvRestartRequest(NetInPacket *in);
int NetRecvRestart(NetInPacket *in);
int NetRecvPlayerDown(NetInPacket *in);
