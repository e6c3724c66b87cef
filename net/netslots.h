// Client slots and players: the table of 20 player slots (written whole to "ZR3NET.RES", so its
// layout is exact), the client address table, the waiting list of new players, admission with
// the vehicle, side and loadout, kills and losses with the pair matrix, restarts and re-arming,
// the roster, the too-few-players end, the Max Deaths restart, and the player-event line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/netmsg.h"
#include "platform/plnet.h"

struct MOBJ;
struct MissionObjectRecord;

enum : int { NET_CLIENT_SLOTS = 20 };
enum : uint32_t { CLIENT_SLOT_IN_USE = 0x01, CLIENT_SLOT_SIDE = 0x04, CLIENT_SLOT_DOWN = 0x08 };
// The pair matrix's six counters of a row.
enum : int {
    PAIR_KILLS_FIRST = 0, PAIR_KILLS_SECOND = 1, PAIR_KILLS_COLLISION = 2,
    PAIR_DEATHS_FIRST = 3, PAIR_DEATHS_SECOND = 4, PAIR_DEATHS_COLLISION = 5,
};
// The set-up values by their place (netVehicle to Friend Foe).
enum : int {
    SETUP_VEHICLE = 0, SETUP_FUEL = 1, SETUP_GUN = 2, SETUP_AIM120 = 3, SETUP_AIM9 = 4,
    SETUP_AIM54 = 5, SETUP_AGM65 = 6, SETUP_MK82 = 7, SETUP_MK84 = 8, SETUP_GBU24 = 11,
    SETUP_FLARES = 12, SETUP_CHAFF = 13, SETUP_FRIEND_FOE = 14, SETUP_WORDS = 15,
};

// The offsets 12, 16 and 20 hold indexes, never addresses of this process: the file may carry
// any value there.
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
    int32_t setup[SETUP_WORDS];          // netVehicle to Friend Foe
    char name[32];
    NetAddress address;
};
static_assert(sizeof(ClientSlot) == 404, "ClientSlot is 404 bytes");
static_assert(offsetof(ClientSlot, flags) == 0 && offsetof(ClientSlot, slotIndex) == 4 &&
                  offsetof(ClientSlot, entityId) == 8 && offsetof(ClientSlot, entityRecord) == 12 &&
                  offsetof(ClientSlot, aircraft) == 16 && offsetof(ClientSlot, trackedObject) == 20 &&
                  offsetof(ClientSlot, kills) == 32 && offsetof(ClientSlot, shotDown) == 34 &&
                  offsetof(ClientSlot, crashes) == 36 && offsetof(ClientSlot, fourth) == 38 &&
                  offsetof(ClientSlot, pairs) == 40 && offsetof(ClientSlot, setup) == 280 &&
                  offsetof(ClientSlot, name) == 340 && offsetof(ClientSlot, address) == 372,
              "ClientSlot layout");
enum : size_t { NET_RESULTS_BYTES = sizeof(ClientSlot) * NET_CLIENT_SLOTS };
static_assert(NET_RESULTS_BYTES == 8080);

extern ClientSlot NetClientSlots[NET_CLIENT_SLOTS];
// The addresses of the players beside their slots; an entry is cleared when its player leaves.
extern NetAddress NetClientAddresses[NET_CLIENT_SLOTS];
// This node's own slot, -1 while it has none.
extern int32_t NetOwnSlotIndex;

// The network vehicle types a joining player may choose, and the object types of the
// multiplayer start objects.
enum : int { NET_VEHICLE_TYPES = 3, NET_START_TYPES = 4 };
extern const int32_t NetVehicleTypes[NET_VEHICLE_TYPES];
extern const uint32_t NetStartObjectTypes[NET_START_TYPES];
// 1 when the object type is one of the start object types.
int NetIsStartObjectType(uint32_t type);

// The slots, the address table, the waiting list and the rules' state cleared.
void NetClearClientSlots(void);
// 0 with the used slot that holds the entity (and its index), 1 when none does.
int NetFindClientById(int32_t entityId, ClientSlot **slot, int *index);
// The used slot whose aircraft is the object, -1 when none.
int NetSlotFindByObject(const MOBJ *obj);
// Takes the first free slot for the entity flown in object slot `aircraft`, with the owner's
// address and name (cut at its last non-blank character, at most 31): its index, or -1 with
// "ERROR: UNAVAIL PLAYER SLOT" when all 20 are used.
int NetClientSlotAllocate(int32_t entityId, int aircraft, const NetAddress *address, const char *name);
// The 15 set-up values (netVehicle to Friend Foe) into the slot.
void NetSetClientStats(int slot, const int32_t *setup);
// The slot's set-up vehicle checked against the network vehicle types and made the aircraft's
// type, then its side assigned (only once the game data is ready and the aircraft has its
// mission-object record).
void NetCheckVehicleType(int slot);
void NetAssignSide(int slot, MOBJ *obj, MissionObjectRecord *rec);
// The aircraft's dynamic state made again for its vehicle, then its stores and fuel from the
// set-up values: 0, or 1 when there is no slot.
int NetApplyLoadout(int slot);
// The store code as a vehicle of that type carries it (type 1835021 has codes of its own).
int NetLoadoutStore(int32_t vehicle, int code);
// Lives (Max Deaths less the losses, never below 0), kills, crashes, shot down and the fourth
// counter of the entity's slot: 0, or 1 when it has none.
int NetGetClientStats(int32_t entityId, int *lives, int *kills, int *crashes, int *shotDown, int *fourth);
void NetClientStatBump(const MOBJ *obj);
// The tracked object: a launched weapon of type 0x50B or category 0x0A counts for the player
// whose aircraft (or last such weapon) launched it, until the aircraft is tracked again.
void NetClientSetWeaponObject(const MOBJ *launcher, const MOBJ *weapon);
int NetClientResetWeaponObject(const MOBJ *obj);

// Admission of a new player at the host: its aircraft is taken and waits in the list until it
// is distributed to every node; the check runs every periodic pass.
void NetSpawnPlayer(int slot);
void NetPlayerJoined(void);
// 0, or 1 when no slot holds the entity.
int NetRemovePlayer(int32_t entityId);
void NetPlayerLeft(int32_t entityId);
// The waiting list (entity ids, -1 free).
enum : int { NET_WAITING_PLAYERS = 20 };
extern int32_t NetWaitingPlayers[NET_WAITING_PLAYERS];

// The player-event line: the name, " has", the event word and " the game.", centred in 52
// characters; it shows until NetFlowFlags.playerJoinedDeadline.
enum : int { NET_EVENT_LINE_CHARS = 52 };
extern char NetPlayerEventLine[NET_EVENT_LINE_CHARS + 1];
void NetPlayerEventText(const char *name, const char *word);
// 1 when a used slot holds the name of the set-up screen's name entry field.
int NetNameInUse(void);

// Player down. A report from the simulation (victim, killer or null, cause, detail) counts once
// per loss; NetPlayerDown does the counting: 0 done, 1 no slot for the victim.
enum : int { NET_CAUSE_COLLISION = 0x48, NET_CAUSE_HIT = 0xFF };
void NetReportPlayerDown(MOBJ *victim, MOBJ *killer, int cause, int detail);
void NetSendPlayerDown(int32_t victim, int32_t killer, int32_t credited, int cause, int detail);
int NetPlayerDown(int32_t victim, int32_t killer, int32_t credited, int cause);
void NetSetClientHit(MOBJ *obj);
// The winner's entity id once the kill limit was reached, -1 before.
extern int32_t NetWinnerId;

// Restarts, re-arming and the entity status 14.
void NetRestartPlayer(int32_t entityId);
void NetRearmObject(MOBJ *obj);
void NetSendEntityStatus3(const MOBJ *obj);
void NetSendEntityStatus(int32_t entityId, int code);

// The roster: the host names the next used slot's entity every 1800 ms.
enum : int { NET_ROSTER_MS = 1800 };
void NetSendPlayerRoster(void);
void NetRosterReset(void);

// Too few players and the Max Deaths restart, every periodic check.
void NetCheckPlayerCount(void);
void NetCheckMaxDeaths(void);
// The deadlines the game flow reads (whole seconds of the real clock; 0 none): the Max Deaths
// restart with its kind (1 aircraft restart, 2 after the object's own countdown) and the
// too-few-players end.
struct NetEndDeadlinesRec {
    int32_t restartDeadline;
    uint8_t restartKind;
    int32_t tooFewEnd;  // -1 once the flow ended the game on it
};
extern NetEndDeadlinesRec NetEndDeadlines;
// The rules' state and the deadlines cleared.
void NetPlayersReset(void);

// How a gun round's kill of the target goes in a network game with all-pairs collisions: 0
// by the ordinary rules (not such a game, or not a network player's object), 1 protected (its
// client entry carries the protected flag: never killed), 2 killed whenever its hit count is
// at or above the threshold. Not built yet: always 0.
enum : int { NET_KILL_RULE_ORDINARY = 0, NET_KILL_RULE_PROTECTED = 1, NET_KILL_RULE_AT_OR_ABOVE = 2 };
int NetClientKillRule(const MOBJ *target);

int NetRecvPlayerRoster(NetInPacket *in);
int NetRecvEntityStatus(NetInPacket *in);
int NetRecvRestartRequest(NetInPacket *in);
int NetRecvRestart(NetInPacket *in);
int NetRecvPlayerDown(NetInPacket *in);
