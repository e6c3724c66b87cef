// Network entities: the compact entity index of 64 entries, the 64 entity records, the
// per-object table of 128, ownership and binding, the creates (message 7) and removes (16),
// identity queries (36), the record-only mission objects (38, 39, 40) and the silence check.
// Every id, slot, index and count a peer sends is checked against its table before use.
#pragma once
#include <cstdint>

#include "net/netmsg.h"
#include "platform/plnet.h"

struct MOBJ;
struct MissionObjectRecord;

enum : int { NET_ENTITY_SLOTS = 64, NET_ENTITY_NAME_BYTES = 32 };
enum : int32_t { NET_ENTITY_SILENCE_MS = 10000 };
// Ownership: reported by this node, or driven by the network.
enum : int32_t { NET_OWN_LOCAL = 1, NET_OWN_REMOTE = 2 };
// The record's flags.
enum : uint32_t {
    NET_ENTITY_ENTERED = 0x04, NET_ENTITY_PASS_ONCE = 0x08, NET_ENTITY_DISTRIBUTED = 0x10,
    NET_ENTITY_SYNC_PENDING = 0x20, NET_ENTITY_REPORT_APPLIED = 0x40, NET_ENTITY_PASS_TOGGLE = 0x80,
};

// The network record of a mirrored object. It never leaves the process.
struct NetEntityRecord {
    int32_t id;                 // -1 free
    uint32_t lastSequence;      // last accepted sequence number
    uint8_t receivedThisFrame;
    uint8_t restartCount;
    uint8_t discrepancyCount;
    uint8_t chunkIndex;         // the slot broadcast's chunk
    int32_t reportDeadline;     // simulation ms after which the entity counts as silent
    int32_t queryCounter;       // reports of the entity
    int32_t answerCounter;      // identity queries about it at the host: every tenth is answered
    MOBJ *object;               // the bound object, null none
    int32_t collisionPartner;
    int32_t collisionValue;
    int32_t ownership;          // NET_OWN_LOCAL or NET_OWN_REMOTE, 0 unbound
    int32_t player;             // 1 for a player's aircraft
    uint32_t flags;
    int32_t syncCursor;         // mission-object sync: the next place of the static object list
    int32_t removalReason;
    NetAddress owner;
    char name[NET_ENTITY_NAME_BYTES];  // at most 31 characters, zero-terminated
};
struct NetEntityIndexEntry {
    int32_t id;                 // -1 free
    NetEntityRecord *record;
};

// Counters of the entity handling (the debug statistics read them).
struct NetEntityStatsRec {
    uint32_t creates;           // creates applied
    uint32_t createsDropped;    // creates refused by a check, not acknowledged
    uint32_t removes;
    uint32_t queriesAnswered;
    uint32_t queriesLimited;    // queries answered already within the second
    uint32_t missionObjects;    // record-only objects placed from a host's state
    uint32_t dropped;           // other messages refused by a check
};
extern NetEntityStatsRec NetEntityStats;

// ---- Tables ----------------------------------------------------------------------------------
// NetEntityTablesReset, NetEntityRemove_C, NetDropEntity and NetEntityRefersTo, which the
// simulation and the missions call, are declared in net/netgame.h.
// Allocates an entity: the requested id, or one above the highest in the index (0 asks for
// that); the owner's address (or blank) and name cut at its first double blank. The index entry,
// or -1 (an internal error) when the index or the records are full. A requested id already in
// use or negative is refused as well.
int NetEntityAllocate(int32_t requestedId, const NetAddress *owner, const char *name);
void NetEntityOwnLocal(int entry, MOBJ *obj);
void NetEntityBindRemote(int entry, MOBJ *obj);
void NetEntityUnbind(int entry, MOBJ *obj);
// Entries in use; the entry and record at an index (null outside or free).
int NetEntityCount(void);
const NetEntityIndexEntry *NetEntityIndexAt(int entry);
NetEntityRecord *NetEntityRecordById(int32_t id);
// Finds.
int NetEntityIndexFind(int32_t id);
MOBJ *NetEntityFindById_C(int32_t id);
int NetEntityFindById(int32_t id, MOBJ **obj, NetEntityRecord **rec);
int NetEntityEntryFind(int32_t id, int *entry);
// The index entry bound to the object, -1 none.
int NetEntityEntryOfObject(const MOBJ *obj);
// The object's entity id, or -1 when it is outside the object table or has no record.
int32_t NetGetEntityId(const MOBJ *obj);

// The record's flags by id (0 for an unknown id), and their change.
uint32_t NetEntityFlagsOf(int32_t id);
void NetEntityFlagsChange(int32_t id, uint32_t set, uint32_t clear);
void NetEntitySetReportDeadline(int32_t id, int32_t ms);
void NetEntitySetRemovalReason(int32_t id, int32_t reason);
void NetEntityRestartCountBump(int32_t id);
// 1 once this client applied its own create.
int NetEntityCreateCompleted(void);
// The id a create waits for (an attached object's unknown parent), -1 none.
int32_t NetEntityMissingId(void);
// Clears the per-frame received marks of the records; first thing of the receive loop.
void NetEntityFrameFlagsClear(void);

// ---- Creates ---------------------------------------------------------------------------------
enum NetCreateMode : int {
    NET_CREATE_DIRECT_RELIABLE = 0,  // to one address, reliable
    NET_CREATE_ANSWER = 1,           // to one address, unreliable, marked as a query's answer
    NET_CREATE_DISTRIBUTED = 2,      // to every player with relay
};
// Builds the create of the entity's object into `packet` (283 bytes, header begun): 0, or 1
// when the entry has no real object.
int NetEntityBuildCreate(int entry, uint8_t *packet, int answer);
// Sends the create: `to` for the direct forms. The object's network state is cleared first
// unless `keepState`. 0 sent, 1 not.
int NetSendCreateEntity(int entry, int mode, const NetAddress *to, int keepState);
void NetEntitySendCreateToAll(int32_t id);
// The receive side: 0 applied or ignored (acknowledged), 1 withheld (not acknowledged).
int CreateEntity(const NetInPacket *in);
int NetRecvCreateEntity(NetInPacket *in);

// ---- Ownership -------------------------------------------------------------------------------
// Host: a mission object a script has just placed becomes an entity this node owns.
void NetRegisterObject(MOBJ *obj);
// Host, as it starts: the objects of the mission image's network object list that are placed
// become entities this node owns.
void NetEntityRegisterNetworkObjects(void);
// Host: a weapon its simulation launched becomes an entity this node owns, created on all.
void NetHostWeaponEvent(MOBJ *weapon);
void NetHostCall(MOBJ *weapon);

// ---- Removal ---------------------------------------------------------------------------------
void NetEntityRemove(int entry);
int NetEntityRemoveById(int32_t id);
void NetSendEntityRemove(int32_t id, int reason);
int NetRecvEntityRemove(NetInPacket *in);

// ---- Identity queries --------------------------------------------------------------------------
// A client asks the host about an unknown id (reason 1: a player named by the roster).
void NetSendEntityIdQuery(int32_t id, int reason);
int NetRecvEntityIdQuery(NetInPacket *in);
// Host: answers a query from `source`; 0 answered, 1 not.
int NetHostAnswerIdQuery(int32_t asker, int32_t id, int reason, const NetAddress *source);

// ---- Record-only mission objects -----------------------------------------------------------
void NetMissionObjectSyncStep(void);
void NetEntitySyncBegin(int32_t id);
// The next placed record of the static list to the entity's owner (message 40); the end of the
// list clears the pending flag.
void NetMissionObjectSyncNext(int32_t id);
void NetEntitySyncNext(int32_t id);
void NetSendMissionObjectQuery(const MissionObjectRecord *rec);
void NetSendMissionObjectState(const MissionObjectRecord *rec, const NetAddress *to);
int NetRecvMissionObjectQuery(NetInPacket *in);
int NetRecvMissionObjectReply(NetInPacket *in);
int NetRecvMissionObjectState(NetInPacket *in);

// ---- Silence -------------------------------------------------------------------------------
// Every periodic check while not paused: each entity whose deadline passed is removed unless
// its object is ejecting.
void NetRemoveSilentEntities(void);

// ---- Launches and the entity reports and commands ------------------------------------------
// The weapon code's launch (the new object a copy of the launcher): in a network game the
// launcher's slot tracks an ejection seat it fired.
void NetWeaponLaunched(MOBJ *launcher, MOBJ *weapon);
// The weapon code's fire command (the selected weapon class as its code) and the entity events
// of the object (1 flares, 2 chaff requested, with their count), sent to the peers
// (net/netreport.cpp).
void NetEntityFireCommand(MOBJ *obj, uint8_t weaponClass);
void NetSendEntityEvent(MOBJ *obj, int event, int value);
