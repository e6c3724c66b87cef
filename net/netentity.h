// Network entities: the entity index, creates and removes, identity queries and the
// record-only mission objects. Not built yet: the index is empty, so no entity is known, and
// the received messages change nothing.
#pragma once
#include <cstdint>

#include "net/netmsg.h"
#include "platform/plnet.h"

struct MOBJ;

// The object's entity id, or -1 when it is outside the object table or has no entity. Until
// the entity records are built, only a player's aircraft (its client slot) has one.
int32_t NetGetEntityId(const MOBJ *obj);
// The entity record's flags by entity id: entered, distributed, mission-object sync pending.
// Not built yet: the flags are kept for up to 64 ids, and an unknown id reads 0.
enum : uint32_t { NET_ENTITY_ENTERED = 0x04, NET_ENTITY_DISTRIBUTED = 0x10, NET_ENTITY_SYNC_PENDING = 0x20 };
uint32_t NetEntityFlagsOf(int32_t id);
void NetEntityFlagsChange(int32_t id, uint32_t set, uint32_t clear);
// The entity's mission-object sync: the cursor at the start of the static object list and the
// sync pending; then the next object state sent, one a call. Not built yet: the first send
// ends the sync.
void NetEntitySyncBegin(int32_t id);
void NetEntitySyncNext(int32_t id);
// The entity's report deadline (simulation milliseconds; 0 makes the silence check remove it),
// its removal reason and its restart count. Not built yet: nothing is kept.
void NetEntitySetReportDeadline(int32_t id, int32_t ms);
void NetEntitySetRemovalReason(int32_t id, int32_t reason);
void NetEntityRestartCountBump(int32_t id);
// The entity's create to every node (message 7, reliable with the host mark), its remove
// (message 16 with the reason), and a client's request for a create it lacks (message 36). Not
// built yet: nothing is sent.
void NetEntitySendCreateToAll(int32_t id);
void NetSendEntityRemove(int32_t id, int reason);
void NetSendEntityIdQuery(int32_t id, int reason);
// 1 once this client applied a create. Not built yet: 0.
int NetEntityCreateCompleted(void);
// The index entry of an entity id, -1 when the node does not know it.
int NetEntityIndexFind(int32_t id);
// Clears the per-frame received marks of the entity records; first thing of the receive loop.
void NetEntityFrameFlagsClear(void);

// Non-zero when the create must not be acknowledged (it comes again).
int NetRecvCreateEntity(NetInPacket *in);
int NetRecvEntityRemove(NetInPacket *in);
int NetRecvEntityIdQuery(NetInPacket *in);
int NetRecvMissionObjectQuery(NetInPacket *in);
int NetRecvMissionObjectReply(NetInPacket *in);
int NetRecvMissionObjectState(NetInPacket *in);
// Allocates an entity for the object with its owner's address and name: its id (the first
// one is 1), or -1. Not built yet: ids are counted from 1 and no record is kept.
int32_t NetEntityAllocate(MOBJ *obj, const NetAddress *owner, const char *name);
// The host's registration of a mission object a script has just placed: in a network game an
// active object that is not networked yet becomes an entity this node owns and reports. Not
// built yet: the id is only counted and the object marked as reported here; no create is sent.
void NetRegisterObject(MOBJ *obj);
// Registers the mission objects of the mission image's network object list as entities. Not
// built yet: none is registered.
void NetEntityRegisterNetworkObjects(void);
// A local launch told to the network: the entity's fire command with its weapon class, and the
// new weapon. Not built yet: nothing is sent.
void NetEntityFireCommand(MOBJ *obj, uint8_t weaponClass);
void NetWeaponLaunched(MOBJ *launcher, MOBJ *weapon);
// The host hands a local weapon to the session: its entity is created and the weapon becomes
// reported here. Not built yet: only the mark is set, so the hand-over happens once.
void NetHostCall(MOBJ *weapon);
// An entity event of the object (1 flares, 2 chaff dispensed, with their count) sent to the
// peers. Not built yet: nothing is sent.
void NetSendEntityEvent(MOBJ *obj, int event, int value);
// An entity command of the object sent to the peers (6: the seat separated). Not built yet:
// nothing is sent.
void NetEntityCommandSend(MOBJ *obj, int command);
