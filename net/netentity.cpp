// Network entities: the compact entity index in allocation order, the entity records and the
// per-object table; allocation, binding and the finds; the creates with their receive steps;
// removal and the remove messages; identity queries with their answer limit; the record-only
// mission objects; the silence check. Every id, slot, index and count from a packet is checked
// against its table before it is used. Owns the index, the records, the per-object table and
// the entity counters.
#include "net/netentity.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "cockpit/radar.h"
#include "cockpit/viewcmds.h"
#include "core/debuglog.h"
#include "core/fixmat.h"
#include "core/framestate.h"
#include "core/netgamedata.h"
#include "core/simclock.h"
#include "core/viewcore.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "mission/misnobj.h"
#include "mission/scriptcmd.h"
#include "net/netchat.h"
#include "net/netdispatch.h"
#include "net/netgame.h"
#include "net/netpacket.h"
#include "net/netslots.h"
#include "sim/collscan.h"
#include "sim/mobj.h"
#include "sim/objstep.h"
#include "sim/objtable.h"
#include "sim/parts.h"
#include "sim/simloop.h"
#include "sim/simworld.h"
#include "sim/weapons.h"
#include "render/camera.h"
#include "render/effects.h"
#include "render/trails.h"
#include "world/modelref.h"

// Running totals of creates, drops, answered and limited queries, and similar events.
// NetEntityTablesReset leaves them alone, so they run on across games.
NetEntityStatsRec NetEntityStats;

// The index is kept without gaps: used entries come first and the first id of -1 ends them. The
// records stay where they are while the index closes up after a removal, so a record pointer
// outlives a change of its entry number. An entry number must therefore be looked up again after
// anything that can remove an entity.
static NetEntityIndexEntry s_index[NET_ENTITY_SLOTS];
static NetEntityRecord s_records[NET_ENTITY_SLOTS];
// The way back from an object to its record, by the object's slot in the object table. A null
// place means the object in that slot is no entity. Bind fills it, and NetEntityUnbind and
// NetEntityRemove empty it.
static NetEntityRecord *s_objectTable[OBJECT_TABLE_SLOTS];
static int s_count;
// The parent id an attached object's create is waiting for, or -1. CreateEntity sets it when it
// refuses such a create and clears it once a create of that same id has been taken.
static int32_t s_missingId = -1;
// Set to 1 once this node's own aircraft has been made from a create, and back to 0 only by
// NetEntityTablesReset.
static uint8_t s_ownCreateDone;
static int s_syncStepCursor;
// Set while an object's own removal drops its entity.
static uint8_t s_dropping;

// Answers to identity queries: one per entity and source per second.
enum : int { QUERY_ANSWER_SLOTS = 64, QUERY_ANSWER_MS = 1000 };
static struct {
    int32_t id;
    NetAddress source;
    int64_t atMs;
    uint8_t used;
} s_answers[QUERY_ANSWER_SLOTS];
// The place the next new answer takes. After 64 answers it wraps to 0 and overwrites, so an entity
// and source pair that was pushed out counts as not answered yet.
static int s_answerNext;

enum : int { CREATE_BYTES = 283, REMOVE_BYTES = 28, QUERY_BYTES = 64, MOQUERY_BYTES = 136,
             MOREPLY_BYTES = 88, MOSTATE_BYTES = 148 };
enum : uint32_t { TYPE_CARRIER = 0x400, TYPE_TRACKED_WEAPON = 0x50B };
enum : uint8_t { CARRIER_CATAPULTS = 4 };

// Gives a record back. The id and the collision partner become -1 because 0 would read as a value:
// a record with id 0 would be passed over by the search for a free one.
static void RecordClear(NetEntityRecord *r)
{
    memset(r, 0, sizeof *r);
    r->id = -1;
    r->collisionPartner = -1;
}

// Free entries and records hold id -1 from the start, before the first reset.
static const bool s_tablesFree = [] {
    // Static storage starts as zeros, and an id of 0 does not end the walks over the index.
    // Without this loop a find made before the first reset would run through all the slots, and
    // NetEntityAllocate would see no free entry.
    for (int i = 0; i < NET_ENTITY_SLOTS; i++) {
        s_index[i].id = -1;
        s_records[i].id = -1;
    }
    return true;
}();

// Puts the tables back to an empty game. The objects themselves are not removed and their
// ownership flags are not touched; only the links to them go.
void NetEntityTablesReset(void)
{
    (void)s_tablesFree;
    NetClearClientSlots();
    // A host stays in the network game over a reset. A client leaves it here and comes back in
    // CreateEntity, when the create of its own aircraft arrives.
    NetFlowFlags.networkGame = NetFlowFlags.hosting;
    for (int i = 0; i < NET_ENTITY_SLOTS; i++) {
        s_index[i].id = -1;
        s_index[i].record = nullptr;
        RecordClear(&s_records[i]);
    }
    memset(s_objectTable, 0, sizeof s_objectTable);
    memset(s_answers, 0, sizeof s_answers);
    s_answerNext = 0;
    s_count = 0;
    s_missingId = -1;
    s_ownCreateDone = 0;
    s_syncStepCursor = 0;
    NetChatLinesReset();
}

static bool EntryValid(int entry) { return entry >= 0 && entry < NET_ENTITY_SLOTS; }
static bool EntryUsed(int entry) { return EntryValid(entry) && s_index[entry].id != -1 && s_index[entry].record; }

int NetEntityCount(void) { return s_count; }

const NetEntityIndexEntry *NetEntityIndexAt(int entry) { return EntryUsed(entry) ? &s_index[entry] : nullptr; }

// Walks the used part of the index and stops at the first free entry, which is right only while
// the index has no gaps. Returns the entry number, or -1.
int NetEntityIndexFind(int32_t id)
{
    // Free entries and cleared records hold -1, so a search for it must find nothing.
    // NetEntityRemove relies on this: while it removes the object, the object's table place still
    // points at the cleared record, and a lookup through it ends here.
    if (id == -1)
        return -1;
    for (int i = 0; i < NET_ENTITY_SLOTS && s_index[i].id != -1; i++)
        if (s_index[i].id == id)
            return i;
    return -1;
}

NetEntityRecord *NetEntityRecordById(int32_t id)
{
    int i = NetEntityIndexFind(id);
    return i >= 0 ? s_index[i].record : nullptr;
}

int NetEntityEntryFind(int32_t id, int *entry)
{
    int i = NetEntityIndexFind(id);
    if (entry)
        *entry = i;
    return i >= 0 ? 0 : 1;
}

// Returns 0 when the entity is known and 1 when it is not. A known entity may still have no
// object, so a caller that gets 0 has to test the object for null before using it.
int NetEntityFindById(int32_t id, MOBJ **obj, NetEntityRecord **rec)
{
    NetEntityRecord *r = NetEntityRecordById(id);
    if (obj)
        *obj = r ? r->object : nullptr;
    if (rec)
        *rec = r;
    return r ? 0 : 1;
}

// Null covers two cases, an unknown id and an entity with no object bound. Use NetEntityFindById
// where the difference matters.
MOBJ *NetEntityFindById_C(int32_t id)
{
    NetEntityRecord *r = NetEntityRecordById(id);
    return r ? r->object : nullptr;
}

// Goes by the object's table slot, without a search. A null object, or one that is not in the
// object table, gives null.
static NetEntityRecord *RecordOfObject(const MOBJ *obj)
{
    int slot = obj ? ObjectSlotOf(obj) : -1;
    return slot >= 0 && slot < OBJECT_TABLE_SLOTS ? s_objectTable[slot] : nullptr;
}

int NetEntityEntryOfObject(const MOBJ *obj)
{
    NetEntityRecord *r = RecordOfObject(obj);
    return r ? NetEntityIndexFind(r->id) : -1;
}

int32_t NetGetEntityId(const MOBJ *obj)
{
    NetEntityRecord *r = RecordOfObject(obj);
    return r ? r->id : -1;
}

int NetEntityRefersTo(const MOBJ *obj) { return RecordOfObject(obj) ? 1 : 0; }

uint32_t NetEntityFlagsOf(int32_t id)
{
    NetEntityRecord *r = NetEntityRecordById(id);
    return r ? r->flags : 0;
}

// The clear mask is applied before the set mask, so a bit in both ends up set. With flags 3, set 4
// and clear 6, the clear leaves 1 and the result is 5. An unknown id is ignored.
void NetEntityFlagsChange(int32_t id, uint32_t set, uint32_t clear)
{
    if (NetEntityRecord *r = NetEntityRecordById(id))
        r->flags = (r->flags & ~clear) | set;
}

void NetEntitySetReportDeadline(int32_t id, int32_t ms)
{
    if (NetEntityRecord *r = NetEntityRecordById(id))
        r->reportDeadline = ms;
}

void NetEntitySetRemovalReason(int32_t id, int32_t reason)
{
    if (NetEntityRecord *r = NetEntityRecordById(id))
        r->removalReason = reason;
}

void NetEntityRestartCountBump(int32_t id)
{
    if (NetEntityRecord *r = NetEntityRecordById(id))
        r->restartCount++;
}

int NetEntityCreateCompleted(void) { return s_ownCreateDone; }
int32_t NetEntityMissingId(void) { return s_missingId; }

// Walks the records instead of the index, since order does not matter here. What it clears belongs
// to one frame; the other flag bits stay.
void NetEntityFrameFlagsClear(void)
{
    for (NetEntityRecord &r : s_records)
        if (r.id != -1) {
            r.receivedThisFrame = 0;
            r.flags &= ~NET_ENTITY_REPORT_APPLIED;
        }
}

// ---- Allocation and binding --------------------------------------------------------------------

// The name up to its first double blank, at most 31 characters.
static void NameTake(char *out, const char *name)
{
    memset(out, 0, NET_ENTITY_NAME_BYTES);
    if (!name)
        return;
    // The limit leaves the last byte at the zero written above, so the result is terminated.
    // Looking one character ahead stays inside the text, because the current one is not its end:
    // "RED ONE  7" gives "RED ONE".
    for (int i = 0; i < NET_ENTITY_NAME_BYTES - 1 && name[i]; i++) {
        if (name[i] == ' ' && name[i + 1] == ' ')
            break;
        out[i] = name[i];
    }
}

// Takes the first free index entry and a free record, and returns the entry or -1. A requested id
// of 0 asks for a new number, one above the highest in use: with 1, 2 and 5 taken the new entity
// is 6. A positive id is used as it stands and is refused when it exists already. No object is
// bound yet.
int NetEntityAllocate(int32_t requestedId, const NetAddress *owner, const char *name)
{
    int entry = -1;
    int32_t highest = 0;
    for (int i = 0; i < NET_ENTITY_SLOTS; i++) {
        if (s_index[i].id == -1) {
            entry = i;
            break;
        }
        // The walk ends at the first free entry, and as the index has no gaps, every used id has
        // been seen by then. The highest is therefore right whenever a free entry was found.
        if (s_index[i].id > highest)
            highest = s_index[i].id;
    }
    // Refuses a full index, a negative id, an id in use, and a new number that would pass the
    // largest 32-bit value. Nothing has been changed at this point.
    if (entry < 0 || requestedId < 0 || (requestedId > 0 && NetEntityIndexFind(requestedId) >= 0) ||
        (requestedId == 0 && highest == INT32_MAX)) {
        DebugTrap();
        return -1;
    }
    NetEntityRecord *rec = nullptr;
    for (NetEntityRecord &r : s_records)
        if (r.id == -1) {
            rec = &r;
            break;
        }
    if (!rec) {
        DebugTrap();
        return -1;
    }
    RecordClear(rec);
    rec->id = requestedId > 0 ? requestedId : highest + 1;
    // The sum is made in 64 bits and held at the largest 32-bit value, so late in a very long
    // session the deadline cannot wrap to a negative time and make the new entity look silent at
    // once.
    int64_t deadline = (int64_t)SimClock.simTimeMs + NET_ENTITY_SILENCE_MS;
    rec->reportDeadline = deadline > INT32_MAX ? INT32_MAX : (int32_t)deadline;
    if (owner)
        rec->owner = *owner;
    NameTake(rec->name, name);
    s_index[entry].id = rec->id;
    s_index[entry].record = rec;
    s_count++;
    return entry;
}

// Ties an object and an entity together in both directions and marks who reports it. An object
// outside the object table is refused, since it has no slot through which its record could be
// found again.
static void Bind(int entry, MOBJ *obj, int32_t ownership)
{
    if (!EntryUsed(entry))
        return;
    int slot = obj ? ObjectSlotOf(obj) : -1;
    if (slot < 0 || slot >= OBJECT_TABLE_SLOTS) {
        DebugMsg(0, 0, "ERROR: NON-MOBJ ADDED\n");
        return;
    }
    NetEntityRecord *r = s_index[entry].record;
    r->ownership = ownership;
    // The two flags exclude one another: an object is either reported by this node or a copy of
    // one reported elsewhere. Setting one without clearing the other would break the tests that
    // read them singly, such as the one in NetDropEntity.
    if (ownership == NET_OWN_LOCAL) {
        obj->Flags8 = (uint8_t)((obj->Flags8 | FLAGS8_REPORTED_HERE) & ~FLAGS8_REMOTE);
    } else {
        obj->Flags8 = (uint8_t)((obj->Flags8 | FLAGS8_REMOTE) & ~FLAGS8_REPORTED_HERE);
    }
    r->object = obj;
    // A client slot with this id makes the entity a player. Without one the earlier value stays,
    // because a player's create is bound before its client slot is filled.
    r->player = NetFindClientById(r->id, nullptr, nullptr) == 0 ? 1 : r->player;
    if (obj->networkReference == 0)
        obj->networkReference = (uint32_t)r->id;
    s_objectTable[slot] = r;
}

// In replay mode 5 the object is bound as a remote copy even though it is this node's own.
// NetRemoveSilentEntities then treats it as one that must be reported.
void NetEntityOwnLocal(int entry, MOBJ *obj)
{
    Bind(entry, obj, NetFlowFlags.replayMode == 5 ? NET_OWN_REMOTE : NET_OWN_LOCAL);
}

void NetEntityBindRemote(int entry, MOBJ *obj) { Bind(entry, obj, NET_OWN_REMOTE); }

// Cuts both links but keeps the entity, its id and its entry. CreateEntity uses it before backing
// out of a failed create, so that the removal which follows finds no object to remove.
void NetEntityUnbind(int entry, MOBJ *obj)
{
    if (EntryUsed(entry))
        s_index[entry].record->object = nullptr;
    int slot = obj ? ObjectSlotOf(obj) : -1;
    if (slot >= 0 && slot < OBJECT_TABLE_SLOTS)
        s_objectTable[slot] = nullptr;
}

// ---- Creates ---------------------------------------------------------------------------------

static MissionObjectRecord *RecordOf(const MOBJ *obj)
{
    // The handle is the record number plus one, so 0 can mean that there is none: handle 5 is
    // record 4.
    return obj && obj->missionRecordHandle ? MissionRecord((int)obj->missionRecordHandle - 1) : nullptr;
}

static uint8_t PartState(const MOBJ *obj, int part) { return (uint8_t)(obj->parts[part].state & 1); }

// The state of a part group: its first listed part's target bit (0 for a type without one).
static uint8_t GroupState(MOBJ *obj, const PartGroupEntry *const *list)
{
    if (!list || !list[0])
        return 0;
    PartRecord *part = ObjectPart(obj, list[0]->kind);
    return part ? (uint8_t)(part->state & 1) : 0;
}

// Fills the body of a create from the object as it is now and returns 0. When the entry is free,
// or its object is missing or outside the object table, it returns 1 with the packet untouched.
// The header's flags are the caller's, so NetPacketBegin has to come first.
int NetEntityBuildCreate(int entry, uint8_t *p, int answer)
{
    if (!EntryUsed(entry))
        return 1;
    NetEntityRecord *r = s_index[entry].record;
    MOBJ *obj = r->object;
    if (!obj || ObjectSlotOf(obj) < 0)
        return 1;
    MissionObjectRecord *rec = RecordOf(obj);
    memcpy(p + MSG_CREATE_OWNER_ADDR, &r->owner, sizeof r->owner);
    memcpy(p + MSG_CREATE_SENDER_ADDR, &NetNode.own, sizeof NetNode.own);
    NetStore32(p + MSG_CREATE_TYPE, obj->type);
    NetStore32(p + MSG_CREATE_TYPE2, obj->modelCode);
    NetStore32(p + MSG_CREATE_ID, (uint32_t)r->id);
    memcpy(p + MSG_CREATE_NAME, r->name, NET_ENTITY_NAME_BYTES);
    ClientSlot *slot = nullptr;
    int slotIndex = -1;
    bool player = NetFindClientById(r->id, &slot, &slotIndex) == 0;
    // The slot field is 0 for an entity that is no player, which is also a real slot number. The
    // player byte further on tells the two apart.
    NetStore32(p + MSG_CREATE_SLOT, player ? (uint32_t)slotIndex : 0);
    // An object made again since its binding carries its entity's id once more.
    if (obj->networkReference == 0)
        obj->networkReference = (uint32_t)r->id;
    // This must not go out as zero. For ids below 0x1000000 the receiver would take the zero for a
    // launcher other than the entity itself, find no entity 0 and refuse the create.
    NetStore32(p + MSG_CREATE_NETREF, obj->networkReference);
    p[MSG_CREATE_SIDE] = rec ? (uint8_t)rec->varSide : 0;
    p[MSG_CREATE_IS_PLAYER] = player ? 1 : 0;
    // 0xFFFF stands for no mission record, and CreateChecked accepts it as that. A real index must
    // be below MISSION_OBJECT_RECORDS at the receiver.
    NetStore16(p + MSG_CREATE_MISSION_OBJ, rec ? (uint16_t)MissionRecordIndex(rec) : 0xFFFF);
    NetStore32(p + MSG_CREATE_SCRIPT_VALUE, rec ? rec->scriptStart : 0);
    NetStore16(p + MSG_CREATE_GUN, (uint16_t)obj->gunRounds);
    p[MSG_CREATE_AIM9] = obj->aim9Count;
    p[MSG_CREATE_AIM120] = obj->aim120Count;
    p[MSG_CREATE_AGM65] = obj->agm65Count;
    p[MSG_CREATE_AIM54] = obj->aim54Count;
    p[MSG_CREATE_MK82] = obj->mk82Count;
    p[MSG_CREATE_MK84] = obj->mk84Count;
    p[MSG_CREATE_PART0_STATE] = PartState(obj, 0);
    NetStore16(p + MSG_CREATE_CHAFF, obj->chaffCount);
    NetStore16(p + MSG_CREATE_FLARES, obj->flareCount);
    if (rec)
        for (int i = 0; i < MISSION_STORE_SLOTS; i++) {
            NetStore16(p + MSG_CREATE_STORES + 4 * i, rec->stores[i].code);
            NetStore16(p + MSG_CREATE_STORES + 4 * i + 2, rec->stores[i].count);
        }
    NetStore16(p + MSG_CREATE_ROLL_RATE, (uint16_t)obj->rollCommand);
    NetStore16(p + MSG_CREATE_PITCH_RATE, (uint16_t)obj->pitchCommand);
    NetStore16(p + MSG_CREATE_YAW_RATE, (uint16_t)obj->yawCommand);
    NetStore16(p + MSG_CREATE_THROTTLE, (uint16_t)obj->throttleCommand);
    NetStore16(p + MSG_CREATE_THROTTLE_POS, (uint16_t)(uint8_t)obj->throttlePosition);
    NetStore16(p + MSG_CREATE_PITCH, (uint16_t)obj->pitch);
    NetStore16(p + MSG_CREATE_ROLL, (uint16_t)obj->roll);
    NetStore16(p + MSG_CREATE_HEADING, (uint16_t)obj->heading);
    NetStore16(p + MSG_CREATE_SPEED, (uint16_t)obj->speed);
    NetStore16(p + MSG_CREATE_SINK, (uint16_t)obj->sinkRate);
    NetStore32(p + MSG_CREATE_Z, obj->positionZ);
    NetStore32(p + MSG_CREATE_X, obj->positionX);
    NetStore32(p + MSG_CREATE_ALT, (uint32_t)obj->altitude);
    NetStore32(p + MSG_CREATE_VEL_X, (uint32_t)obj->velocity[0]);
    NetStore32(p + MSG_CREATE_VEL_Y, (uint32_t)obj->velocity[1]);
    NetStore32(p + MSG_CREATE_VEL_Z, (uint32_t)obj->velocity[2]);
    NetStore32(p + MSG_CREATE_FUEL, (uint32_t)obj->fuel);
    // The parent's id and the offset are written for attached objects only. The receiver decides
    // by the same bit, carried in the flag bytes below, whether to use them.
    if (obj->Flags7 & FLAGS7_ATTACHED) {
        MOBJ *parent = ObjectParent(obj);
        NetStore32(p + MSG_CREATE_PARENT_ID, (uint32_t)NetGetEntityId(parent));
        NetStore32(p + MSG_CREATE_ATTACH_X, (uint32_t)obj->parentOffset[0]);
        NetStore32(p + MSG_CREATE_ATTACH_Y, (uint32_t)obj->parentOffset[1]);
        NetStore32(p + MSG_CREATE_ATTACH_Z, (uint32_t)obj->parentOffset[2]);
    }
    p[MSG_CREATE_ZONE_X] = obj->zoneX;
    p[MSG_CREATE_ZONE_Z] = obj->zoneZ;
    p[MSG_CREATE_GEAR] = GroupState(obj, PartGearList(obj->type));
    p[MSG_CREATE_GROUP_B] = GroupState(obj, PartGroupBList(obj->type));
    p[MSG_CREATE_GROUP_C] = GroupState(obj, PartHookList(obj->type));
    p[MSG_CREATE_GROUP_D] = GroupState(obj, PartAirBrakeList(obj->type));
    p[MSG_CREATE_ZERO] = 0;
    // 0 is no smoke trail, 1 a trail with the side bit and 2 a trail without it. CreateApply tests
    // this byte for zero only and takes the side from the flag bytes.
    p[MSG_CREATE_FLAG0_STATE] = !(obj->Flags0 & FLAGS0_SMOKE_TRAIL) ? 0 : (obj->Flags0 & FLAGS0_SIDE) ? 1 : 2;
    p[MSG_CREATE_STATUS] = obj->catapultNumber;
    // Reads ten bytes on from Flags0, so Flags0 to Flags9 have to stay next to each other and in
    // order in MOBJ. The receiver picks them by number, for example byte 7 for the attached bit.
    const uint8_t *flags = &obj->Flags0;
    for (int i = 0; i < 10; i++)
        p[MSG_CREATE_FLAGS + i] = flags[i];
    p[MSG_CREATE_EJECT] = obj->ejectionState;
    p[MSG_CREATE_IS_ANSWER] = answer ? 1 : 0;
    return 0;
}

// Sends a create for a bound entity: to all nodes in the distributed mode, otherwise to the one
// address, which must then not be null. Returns 1 when nothing was sent. Unless keepState is set,
// the object's network state is cleared first, even if the sending fails afterwards.
int NetSendCreateEntity(int entry, int mode, const NetAddress *to, int keepState)
{
    if (!EntryUsed(entry) || !s_index[entry].record->object)
        return 1;
    MOBJ *obj = s_index[entry].record->object;
    if (!keepState)
        ObjectClearNetState(obj);
    bool player = NetFindClientById(s_index[entry].id, nullptr, nullptr) == 0;
    uint16_t flags = NET_FLAG_RECORD;
    // Among distributed creates, only those of players and of the tracked weapon type ask for
    // acknowledgement. The others go out once, and a node that missed one can ask for it with an
    // identity query.
    if (mode == NET_CREATE_DISTRIBUTED && (player || obj->type == TYPE_TRACKED_WEAPON))
        flags = NET_FLAG_RECORD | NET_FLAG_RELIABLE | NET_FLAG_HOST;
    else if (mode == NET_CREATE_DIRECT_RELIABLE)
        flags = NET_FLAG_RECORD | NET_FLAG_RELIABLE;
    uint8_t p[CREATE_BYTES];
    NetPacketBegin(p, sizeof p, flags);
    if (NetEntityBuildCreate(entry, p, mode == NET_CREATE_ANSWER) != 0)
        return 1;
    if (mode == NET_CREATE_DISTRIBUTED) {
        SimLog(LOG_NET1, "Sending Create entity - distributed\n");
        NetNode.frameStateChanged = 1;
        NetXmitAll(-1, NetMsgCreateEntity, p, sizeof p, 1);
        return 0;
    }
    if (!to)
        return 1;
    if (mode == NET_CREATE_ANSWER)
        SimLogLevel(1, "got object %i\n", (int)s_index[entry].id);
    SimLog(LOG_NET1, "Sending Create entity - direct\n");
    NetXmitTo(to, NetMsgCreateEntity, p, sizeof p);
    return 0;
}

void NetEntitySendCreateToAll(int32_t id)
{
    int entry = NetEntityIndexFind(id);
    if (entry >= 0)
        NetSendCreateEntity(entry, NET_CREATE_DISTRIBUTED, nullptr, 0);
}

// The fields of a received create, read once and checked.
struct CreateFields {
    NetAddress owner;
    uint32_t type, type2;
    int32_t id;
    char name[NET_ENTITY_NAME_BYTES];
    uint32_t slot, netRef;
    uint8_t side, isPlayer;
    uint16_t missionObject;
    uint32_t scriptValue;
    int32_t parentId;
    uint8_t flags[10];
    uint8_t flag0State, eject, answer, status;
};

// Reads the fields that decide what happens to the create; CreateApply reads the remaining ones
// straight from the packet. Failures are gathered, so one bad field makes the result nonzero.
static int CreateRead(const NetInPacket *in, CreateFields *f)
{
    memset(f, 0, sizeof *f);
    int bad = NetInAddr(in, MSG_CREATE_OWNER_ADDR, &f->owner);
    bad |= NetInU32(in, MSG_CREATE_TYPE, &f->type);
    bad |= NetInU32(in, MSG_CREATE_TYPE2, &f->type2);
    bad |= NetInI32(in, MSG_CREATE_ID, &f->id);
    bad |= NetInBytes(in, MSG_CREATE_NAME, f->name, NET_ENTITY_NAME_BYTES - 1);
    // The name may fill its field without a terminating zero. One byte less than the buffer is
    // read and the last byte is set to zero here, so later string use ends.
    f->name[NET_ENTITY_NAME_BYTES - 1] = 0;
    bad |= NetInU32(in, MSG_CREATE_SLOT, &f->slot);
    bad |= NetInU32(in, MSG_CREATE_NETREF, &f->netRef);
    bad |= NetInU8(in, MSG_CREATE_SIDE, &f->side);
    bad |= NetInU8(in, MSG_CREATE_IS_PLAYER, &f->isPlayer);
    bad |= NetInU16(in, MSG_CREATE_MISSION_OBJ, &f->missionObject);
    bad |= NetInU32(in, MSG_CREATE_SCRIPT_VALUE, &f->scriptValue);
    bad |= NetInI32(in, MSG_CREATE_PARENT_ID, &f->parentId);
    bad |= NetInBytes(in, MSG_CREATE_FLAGS, f->flags, 10);
    bad |= NetInU8(in, MSG_CREATE_FLAG0_STATE, &f->flag0State);
    bad |= NetInU8(in, MSG_CREATE_EJECT, &f->eject);
    bad |= NetInU8(in, MSG_CREATE_IS_ANSWER, &f->answer);
    bad |= NetInU8(in, MSG_CREATE_STATUS, &f->status);
    return bad;
}

// The hostile peer's checks: the slot inside the 20-slot table, the mission-object index -1 or a
// record of the block, the id not -1.
static bool CreateChecked(const CreateFields &f)
{
    // 0 is refused along with -1, because NetEntityAllocate takes 0 as a request for a new number
    // and the entity would end up with an id its sender does not know.
    if (f.id == -1 || f.id == 0)
        return false;
    if (f.slot >= (uint32_t)NET_CLIENT_SLOTS)
        return false;
    // Besides the range, MissionRecord itself must return a record. Later steps fetch it again by
    // this index and treat null as an object without a record.
    if (f.missionObject != 0xFFFF && (f.missionObject >= MISSION_OBJECT_RECORDS || !MissionRecord(f.missionObject)))
        return false;
    return true;
}

static int16_t In16(const NetInPacket *in, int at)
{
    int16_t v;
    NetInI16(in, at, &v);
    return v;
}

static int32_t In32(const NetInPacket *in, int at)
{
    int32_t v;
    NetInI32(in, at, &v);
    return v;
}

static uint8_t In8(const NetInPacket *in, int at)
{
    uint8_t v;
    NetInU8(in, at, &v);
    return v;
}

static void PartSwitch(MOBJ *obj, uint8_t state, void (*set)(MOBJ *), void (*clear)(MOBJ *))
{
    if (state & 1)
        set(obj);
    else
        clear(obj);
}

// The view on an object a create moves: a cut to its new place, so the jump reads as no swing
// of the camera.
static void ViewFollowAnew(MOBJ *obj)
{
    g_viewCore.viewedObject = obj;
    CameraOrbit.lastObjectHeading = -1;
    g_viewState.viewChanged = 1;
}

// The network store table: a store code and where the create carries its count (the codes of
// vehicle 1835021 share the places of the ones they stand for).
struct CreateStoreRow {
    uint16_t code;
    int at, width;
};
static const CreateStoreRow kCreateStores[] = {
    {1001, MSG_CREATE_GUN, 2},    {6002, MSG_CREATE_CHAFF, 2},  {6001, MSG_CREATE_FLARES, 2},
    {2002, MSG_CREATE_AIM9, 1},   {2005, MSG_CREATE_AIM9, 1},   {2003, MSG_CREATE_AIM120, 1},
    {2006, MSG_CREATE_AIM120, 1}, {4001, MSG_CREATE_AGM65, 1},  {2007, MSG_CREATE_AGM65, 1},
    {2004, MSG_CREATE_AIM54, 1},  {3001, MSG_CREATE_MK82, 1},   {3003, MSG_CREATE_MK82, 1},
    {3002, MSG_CREATE_MK84, 1},   {3004, MSG_CREATE_MK84, 1},
};

// The counts of the stores the object's record lists go through the store setter, which loads
// the stations as well: a count alone leaves the stations empty, and an aircraft made by a
// create (a client's own among them) could then never fire what it carries.
static void CreateLoadStations(const NetInPacket *in, MOBJ *obj, MissionObjectRecord *rec)
{
    // A record can list the same code in more than one store slot, so all slots are compared with
    // each row. The code is the key, while the count comes from the packet: a record slot with
    // code 2005 gets the count that the create carries for 2002.
    for (const CreateStoreRow &row : kCreateStores)
        for (int i = 0; i < MISSION_STORE_SLOTS; i++) {
            if (rec->stores[i].code != row.code)
                continue;
            // Two-byte counts go through an unsigned type before they are widened. 40000 rounds
            // are read as -25536 by In16, and the cast turns them back into 40000.
            int32_t count = row.width == 2 ? (int32_t)(uint16_t)In16(in, row.at) : (int32_t)In8(in, row.at);
            SetStoreCount_C(obj, rec, MissionStoreSlotOffsets[i], row.code, count);
        }
}

// Step 7: the packet applied to the object.
static void CreateApply(const NetInPacket *in, const CreateFields &f, MOBJ *obj, MOBJ *parent, bool restart,
                        bool own)
{
    if (g_viewCore.viewedObject == obj)
        ViewFollowAnew(obj);
    ObjectClearNetState(obj);
    obj->lifetime = 0;
    obj->Flags2 &= (uint8_t)~FLAGS2_ON_GROUND;
    ObjectCollisionInit(obj);
    if (ObjectCategoryOf(obj) != OBJCAT_MISSILE)
        ObjectTrailRelease(obj);
    MissionObjectRecord *rec = RecordOf(obj);
    // The script value belongs to a mission record, so it is taken only if the packet names one.
    // An object that has a record for another reason keeps its own.
    if (rec && f.missionObject != 0xFFFF)
        rec->scriptStart = f.scriptValue;
    obj->pitchCommand = In16(in, MSG_CREATE_PITCH_RATE);
    obj->yawCommand = In16(in, MSG_CREATE_YAW_RATE);
    obj->rollCommand = In16(in, MSG_CREATE_ROLL_RATE);
    obj->throttleCommand = In16(in, MSG_CREATE_THROTTLE);
    obj->throttlePosition = (int8_t)In8(in, MSG_CREATE_THROTTLE_POS);
    int16_t pitch = In16(in, MSG_CREATE_PITCH), heading = In16(in, MSG_CREATE_HEADING),
            roll = In16(in, MSG_CREATE_ROLL);
    obj->pitch = pitch;
    obj->heading = heading;
    obj->roll = roll;
    // The previous and the network attitude start equal to the new one, as the network position
    // does below. Left at old values, they would hold a difference between the object and its last
    // report that no movement caused.
    obj->previousAttitude[0] = pitch;
    obj->previousAttitude[1] = heading;
    obj->previousAttitude[2] = roll;
    obj->netAttitude[0] = pitch;
    obj->netAttitude[1] = heading;
    obj->netAttitude[2] = roll;
    memset(obj->netRates, 0, sizeof obj->netRates);
    ObjectSetOrientation(obj, pitch, heading, roll);
    obj->positionX = (uint32_t)In32(in, MSG_CREATE_X);
    obj->positionZ = (uint32_t)In32(in, MSG_CREATE_Z);
    obj->altitude = In32(in, MSG_CREATE_ALT);
    // Zone bytes outside the map's 16 by 8 zones are taken modulo, as every zone byte is.
    obj->zoneX = (uint8_t)(In8(in, MSG_CREATE_ZONE_X) & 0x0F);
    obj->zoneZ = (uint8_t)(In8(in, MSG_CREATE_ZONE_Z) & 0x07);
    obj->netPositionX = obj->positionX;
    obj->netPositionZ = obj->positionZ;
    obj->netAltitude = obj->altitude;
    obj->netZoneX = obj->zoneX;
    obj->netZoneZ = obj->zoneZ;
    ObjectUpdateWorldCoords(obj);
    g_simWorldOps.SetObjectOnTerrain(obj);
    // Both conditions are needed: the bit says the sender had it attached, and the parent is its
    // object on this node. Without either the bit is cleared, so that a parent slot left from
    // earlier is not followed.
    if ((f.flags[7] & FLAGS7_ATTACHED) && parent) {
        obj->Flags7 |= FLAGS7_ATTACHED;
        obj->parentSlot = (uint16_t)ObjectSlotOf(parent);
        obj->parentOffset[0] = In32(in, MSG_CREATE_ATTACH_X);
        obj->parentOffset[1] = In32(in, MSG_CREATE_ATTACH_Y);
        obj->parentOffset[2] = In32(in, MSG_CREATE_ATTACH_Z);
    } else {
        obj->Flags7 &= (uint8_t)~FLAGS7_ATTACHED;
    }
    for (int i = 0; i < 3; i++) {
        // The three velocity fields are read 4 bytes apart, so the Y and Z fields must follow X
        // directly in the message.
        obj->velocity[i] = In32(in, MSG_CREATE_VEL_X + 4 * i);
        obj->netVelocity[i] = obj->velocity[i];
    }
    ParticlesOffForParent(obj, nullptr);
    ObjectTrailRelease(obj);
    if (rec)
        for (int i = 0; i < MISSION_STORE_SLOTS; i++) {
            uint16_t code = 0, count = 0;
            NetInU16(in, MSG_CREATE_STORES + 4 * i, &code);
            NetInU16(in, MSG_CREATE_STORES + 4 * i + 2, &count);
            if (code == 0)
                continue;
            // The store setter ignores codes it does not know.
            SetStoreCount(code, count, MissionStoreSlotOffsets[i], rec, nullptr, rec->varType);
        }
    uint16_t gun = 0, chaff = 0, flares = 0;
    NetInU16(in, MSG_CREATE_GUN, &gun);
    NetInU16(in, MSG_CREATE_CHAFF, &chaff);
    NetInU16(in, MSG_CREATE_FLARES, &flares);
    // The packet's counts are wider than the object's fields and are held at the field's limit
    // instead of being cut off. 40000 rounds become 32767, and 300 chaff become 255 where a plain
    // cast would leave 44.
    obj->gunRounds = (int16_t)(gun > INT16_MAX ? INT16_MAX : gun);
    obj->aim9Count = In8(in, MSG_CREATE_AIM9);
    obj->aim120Count = In8(in, MSG_CREATE_AIM120);
    obj->agm65Count = In8(in, MSG_CREATE_AGM65);
    obj->aim54Count = In8(in, MSG_CREATE_AIM54);
    obj->mk82Count = In8(in, MSG_CREATE_MK82);
    obj->mk84Count = In8(in, MSG_CREATE_MK84);
    obj->chaffCount = (uint8_t)(chaff > 0xFF ? 0xFF : chaff);
    obj->flareCount = (uint8_t)(flares > 0xFF ? 0xFF : flares);
    // This comes after the plain counts above, because it sets the same stores again through the
    // setter that fills the stations as well.
    if (rec)
        CreateLoadStations(in, obj, rec);
    obj->fuel = In32(in, MSG_CREATE_FUEL);
    // The object's fuel is in 256ths of the record's unit: 256000 on the object is 1000 in the
    // record.
    if (rec)
        rec->varFuel = obj->fuel / 256;
    int16_t speed = In16(in, MSG_CREATE_SPEED);
    obj->airspeed = speed;
    obj->commandedSpeed = speed;
    obj->speed = speed;
    obj->sinkRate = In16(in, MSG_CREATE_SINK);
    // Each of the four part groups goes by bit 0 of its byte, the bit that GroupState put there at
    // the sender.
    PartSwitch(obj, In8(in, MSG_CREATE_GEAR), GearExtend, GearRetract);
    PartSwitch(obj, In8(in, MSG_CREATE_GROUP_B), PartGroupBSet, PartGroupBClear);
    PartSwitch(obj, In8(in, MSG_CREATE_GROUP_C), PartGroupCSet, PartGroupCClear);
    PartSwitch(obj, In8(in, MSG_CREATE_GROUP_D), PartGroupDSet, PartGroupDClear);
    // On the carrier's catapult: its number, and the catapult's part moves as the deck placement
    // moves it.
    if ((f.flags[7] & FLAGS7_ATTACHED) && parent && parent->type == TYPE_CARRIER && f.status >= 1 &&
        f.status <= CARRIER_CATAPULTS) {
        obj->catapultNumber = f.status;
        if (rec)
            rec->deckSpot = f.status;
        // The number checked just above is also the offset into the carrier's parts, so the range
        // of 1 to 4 keeps this write inside the catapult parts.
        parent->parts[PART_CATAPULT_BASE + f.status].state |= PART_STATE_DOWN;
        parent->Flags9 |= FLAGS9_STATE_CHANGED;
    }
    if (f.flags[4] & FLAGS4_CATAPULT_HOLD)
        obj->Flags4 |= FLAGS4_CATAPULT_HOLD;
    if (f.flags[6] & FLAGS6_WHEEL_BRAKES) {
        obj->Flags6 |= FLAGS6_WHEEL_BRAKES;
        PartGroupDClear(obj);
    }
    obj->Flags1 |= FLAGS1_PLACED;
    obj->Flags5 &= (uint8_t)~FLAGS5_AT_REST;
    // Held at 5. CreateEjected reads this value next, so it must run after this function.
    obj->ejectionState = f.eject > 5 ? 5 : f.eject;
    if (f.flag0State != 0) {
        obj->Flags0 |= FLAGS0_SMOKE_TRAIL;
        if (!restart) {
            // With game data present and no teams, only this node's own aircraft is friendly and
            // all others become hostile, whatever side the sender gave. In a team game, or without
            // game data, the sender's side bit decides.
            bool friendly = NetFlowFlags.gameDataPresent && !g_netGameData.teamMode ? own : (f.flags[0] & FLAGS0_SIDE) != 0;
            if (friendly)
                obj->Flags0 |= FLAGS0_SIDE;
            else
                obj->Flags0 &= (uint8_t)~FLAGS0_SIDE;
            if (rec)
                rec->varSide = friendly ? 1 : 2;
        }
    }
    if (ObjectCategoryOf(obj) == OBJCAT_SHIP)
        WeaponLoadStations(obj, WEAPON_KEY_AIRCRAFT, 1);
    // The bit was cleared at the start of this function and is set again only now, from the
    // packet.
    if (f.flags[2] & FLAGS2_ON_GROUND)
        obj->Flags2 |= FLAGS2_ON_GROUND;
    obj->Flags0 |= FLAGS0_ACTIVE | FLAGS0_AI_PILOTED;
    obj->Flags1 |= FLAGS1_FLYING;
    obj->Flags5 &= (uint8_t)~(FLAGS5_HELD | FLAGS5_DAMAGED);
}

// Step 8's ejection: the canopy is gone, and the seats and pilots have left their stations.
static void CreateEjected(MOBJ *obj)
{
    // State 0 means that nobody has ejected, so the canopy and the crew stay in place.
    if (obj->ejectionState == 0)
        return;
    obj->canopyGone = 1;
    WeaponUnloadStations(obj, WEAPON_KEY_SEAT, 2);
    WeaponUnloadStations(obj, WEAPON_KEY_PILOT, 2);
}

// A create dropped by a check: counted, not acknowledged.
static int CreateDrop(const char *why, int32_t id)
{
    NetEntityStats.createsDropped++;
    SimLog(LOG_NET3, "Create entity dropped (%s): %i\n", why, (int)id);
    return 1;
}

// Takes a create through its numbered steps. It returns 0 when the create was applied, or was a
// repeat that needs nothing, and 1 when it was dropped. NetDispatch acknowledges a reliable create
// only on 0, so a refused one stays unacknowledged at its sender. The object checks come before an
// entity is allocated; a failure after that has to undo the allocation.
int CreateEntity(const NetInPacket *in)
{
    CreateFields f;
    if (CreateRead(in, &f) != 0)
        return CreateDrop("short", -1);
    DebugMsgInt(1, 0, "Received - create entity ID: ", f.id);
    if (!CreateChecked(f))
        return CreateDrop("bad field", f.id);
    MOBJ *parent = nullptr;
    // 1. An attached object waits for its parent's create.
    if (f.flags[7] & FLAGS7_ATTACHED) {
        parent = NetEntityFindById_C(f.parentId);
        if (!parent) {
            // Kept so that NetEntityMissingId can tell which entity is being waited for. The
            // attached object's create has to arrive again after the parent's.
            s_missingId = f.parentId;
            return CreateDrop("parent unknown", f.id);
        }
    }
    // 2. A known id: a restart, or a create that came again.
    int known = NetEntityIndexFind(f.id);
    if (known >= 0) {
        NetEntityRecord *r = s_index[known].record;
        MOBJ *obj = r->object;
        if (r->id != f.id || !obj)
            return CreateDrop("index and record differ", f.id);
        // Damaged or retired counts as down. Only a player's aircraft that is down or ejected is
        // made anew; for anything else a second create is a repeat, answered with 0 so that it is
        // acknowledged again.
        bool down = (obj->Flags5 & FLAGS5_DAMAGED) || (obj->Flags9 & FLAGS9_RETIRED);
        if (!r->player || !(down || obj->ejectionState != 0)) {
            DebugMsgInt(1, 0, "Re-received create entity - IGNORED for: ", f.id);
            return 0;
        }
        // A pilot who ejected from an undamaged aircraft has not been counted as down yet, so the
        // hit is entered before the restart wipes that state.
        if (!down)
            NetSetClientHit(obj);
        // The restart count goes up, while the counters that track disagreement with the old
        // reports start again from zero.
        r->restartCount++;
        r->discrepancyCount = 0;
        r->queryCounter = 0;
        bool own = obj == SimObjectSlot(0);
        // The owner reference may name a mission record instead of an object. It is read as a slot
        // only after that has been ruled out.
        if (g_viewCore.viewedObject && !OwnerIsRecord(g_viewCore.viewedObject->ownerRef) &&
            SimObjectSlot(OwnerIndex(g_viewCore.viewedObject->ownerRef)) == obj)
            HudResetOnRestart(obj);
        DebugMsgInt(1, 0, "restarted player-C ", f.id);
        CreateApply(in, f, obj, parent, true, own);
        CreateEjected(obj);
        // Cleared after the packet has been applied. Until then the retired bit still marks the
        // old aircraft as down.
        obj->Flags9 &= (uint8_t)~(FLAGS9_RETIRED | FLAGS9_RESTART_PENDING);
        if (own)
            NetRearmObject(obj);
        if (NetSlotFindByObject(obj) >= 0) {
            NetClientResetWeaponObject(obj);
            ObjectWeaponsDefault(obj);
            ObjectRemoveGroup(obj);
        }
        NetEntityStats.creates++;
        return 0;
    }
    // 3. A weapon this node launched as well: bind the local copy.
    if ((f.netRef >> 24) != 0 && !f.answer) {
        // Starts at 1, because slot 0 is this node's own aircraft. A match must be active, carry
        // the same reference and belong to no entity yet; an ownership flag on it means that it is
        // spoken for already.
        for (int s = 1; s < OBJECT_TABLE_SLOTS; s++) {
            MOBJ *m = SimObjectSlot(s);
            if (m && (m->Flags0 & FLAGS0_ACTIVE) && m->networkReference == f.netRef && !RecordOfObject(m) &&
                !(m->Flags8 & (FLAGS8_REPORTED_HERE | FLAGS8_REMOTE))) {
                int entry = NetEntityAllocate(f.id, &f.owner, f.name);
                if (entry < 0)
                    return CreateDrop("index full", f.id);
                NetEntityBindRemote(entry, m);
                NetEntityStats.creates++;
                return 0;
            }
        }
        DebugTrap();
        return CreateDrop("launched copy not found", f.id);
    }
    // 4. A player whose address is bound to another entity already.
    if (f.isPlayer) {
        // The index has no gaps, so the first s_count entries are the used ones and their records
        // can be read without a null test.
        for (int i = 0; i < s_count; i++)
            if (s_index[i].record->player && NetAddrEqual(&s_index[i].record->owner, &f.owner))
                return CreateDrop("address bound", f.id);
    }
    // 5. The launcher, and the object's slot.
    MOBJ *launcher = nullptr;
    int32_t launcherId = (int32_t)(f.netRef & 0xFFFFFF);
    // An object that nobody launched carries its own id as its reference, so equal low 24 bits
    // mean no launcher. Otherwise the launcher must be known here, or the create is refused.
    if (launcherId != (f.id & 0xFFFFFF)) {
        launcher = NetEntityFindById_C(launcherId);
        if (!launcher)
            return CreateDrop("launcher unknown", f.id);
    }
    // The type's model is found before any slot is touched: a host's type this node cannot give a
    // model is refused, where a mission's own object stops the mission with "OBJECT MODEL NOT
    // FOUND". A later create of it, once the model is there, is taken.
    if (!FindObjectModel((f.type2 & OBJID_MODEL_BY_ID) ? f.type2 : f.type, 0, nullptr)) {
        SimLogLevel(1, "Warning: create entity refused, object model not found: %i %X %X\n", (int)f.id,
                    (unsigned)f.type, (unsigned)f.type2);
        return CreateDrop("object model not found", f.id);
    }
    // The packet's owner address decides whether this is the player's own aircraft, which lives in
    // object slot 0. Anything else gets a free dynamic slot.
    bool own = f.isPlayer && NetAddrEqual(&f.owner, &NetNode.own);
    MOBJ *obj = nullptr;
    if (own) {
        NetFlowFlags.clientId = f.id;
        obj = SimObjectSlot(0);
        NetFlowFlags.networkGame = 1;
    } else {
        // The category is the second byte of the type: 0x50B gives 5.
        obj = ((f.type >> 8) & 0xFF) == OBJCAT_SHIP ? FindFreeDynamicSlotTop() : FindFreeDynamicSlot();
        if (!obj) {
            DebugTrap();
            return CreateDrop("no free slot", f.id);
        }
    }
    if (!obj)
        return CreateDrop("no object", f.id);
    if (RecordOfObject(obj))
        DebugTrap();
    // 6. The entity and the object's dynamic state.
    int entry = NetEntityAllocate(f.id, &f.owner, f.name);
    if (entry < 0)
        return CreateDrop("index full", f.id);
    if (own)
        NetEntityOwnLocal(entry, obj);
    else
        NetEntityBindRemote(entry, obj);
    NetEntityRecord *r = s_index[entry].record;
    // Bind could not tell, because the client slot is filled only further down, so the packet's
    // own flag is used.
    r->player = f.isPlayer ? 1 : 0;
    MissionObjectRecord *rec = f.missionObject != 0xFFFF ? MissionRecord(f.missionObject) : nullptr;
    // Read before the object is made, since making it starts from a cleared record and the
    // reference that Bind set would be lost.
    uint32_t netRef = obj->networkReference;
    if (MissionCreateDynamicObject_C(obj, rec, f.type, f.type2) != 0) {
        DebugTrap();
        // The object is unbound first, so that the removal finds none and takes away just the
        // entity. Removing it still bound would also run the object removal on a half-made object.
        NetEntityUnbind(entry, obj);
        NetEntityRemoveById(f.id);
        return CreateDrop("dynamic state", f.id);
    }
    // The dynamic state starts from a cleared record: the player's aircraft is set up for its
    // flight on it, and the binding's flag comes back.
    if (own) {
        PlayerAircraftInit();
        obj->Flags8 = (uint8_t)((obj->Flags8 | FLAGS8_REPORTED_HERE) & ~FLAGS8_REMOTE);
    }
    if (rec)
        rec->id = f.missionObject;
    obj->networkReference = f.netRef ? f.netRef : netRef;
    if (obj->networkReference != (uint32_t)f.id) {
        SimLogLevel(1, "Warning: attach entity difference: %i %u\n", (int)f.id, (unsigned)obj->networkReference);
        ErrorLevelAtLeast5();
    }
    if (launcher) {
        int ls = ObjectSlotOf(launcher);
        if (ls >= 0 && obj->ownerRef != (uint16_t)ls) {
            SimLogLevel(1, "Warning: client got diff parent for entity, type: %u\n", (unsigned)f.type);
            // The launcher's slot number may differ between nodes, so the owner is set from the
            // slot in which this node holds the launcher.
            obj->ownerRef = (uint16_t)ls;
        }
    }
    // 7. and 8.
    CreateApply(in, f, obj, parent, false, own);
    CreateEjected(obj);
    // 9.
    if (!own)
        obj->Flags8 |= FLAGS8_REMOTE;
    // The parent that some attached object waited for is here now, so the wait is over.
    if (s_missingId == f.id)
        s_missingId = -1;
    if (f.isPlayer) {
        if (own) {
            NetFlowFlags.client = 1;
            s_ownCreateDone = 1;
            NetOwnSlotIndex = (int32_t)f.slot;
        }
        ClientSlot &slot = NetClientSlots[f.slot];
        // A slot already in use keeps its name, address and aircraft; only the side below is
        // renewed from each player's create. A free one is cleared and filled from the packet.
        if (!(slot.flags & CLIENT_SLOT_IN_USE)) {
            memset(&slot, 0, sizeof slot);
            slot.flags = CLIENT_SLOT_IN_USE;
            slot.slotIndex = f.slot;
            slot.entityId = f.id;
            slot.entityRecord = (uint32_t)entry;
            slot.aircraft = (uint32_t)ObjectSlotOf(obj);
            slot.trackedObject = slot.aircraft;
            slot.address = f.owner;
            NetClientAddresses[f.slot] = f.owner;
            memcpy(slot.name, f.name, sizeof slot.name);
            slot.name[sizeof slot.name - 1] = 0;
        }
        if (f.side == 1)
            slot.flags |= CLIENT_SLOT_SIDE;
        else
            slot.flags &= ~CLIENT_SLOT_SIDE;
    }
    // 10.
    NetEntityStats.creates++;
    return 0;
}

int NetRecvCreateEntity(NetInPacket *in)
{
    // Creates come to a client from its host only (the edge holds that) and to the host only
    // from its own replay.
    if (NetFlowFlags.hosting && !in->fromReplay)
        return 1;
    return CreateEntity(in);
}

// ---- Ownership -------------------------------------------------------------------------------

void NetRegisterObject(MOBJ *obj)
{
    if (!NetFlowFlags.networkGame || !obj || !(obj->Flags0 & FLAGS0_ACTIVE))
        return;
    if (RecordOfObject(obj) || (obj->Flags8 & (FLAGS8_REPORTED_HERE | FLAGS8_REMOTE)))
        return;
    int entry = NetEntityAllocate(0, &NetNode.own, nullptr);
    if (entry < 0)
        return;
    NetEntityOwnLocal(entry, obj);
}

// Goes through the mission's list of network objects until a read gives something other than an
// entry. Ids are given out in list order, as each registration takes the next free number.
void NetEntityRegisterNetworkObjects(void)
{
    MissionImageRef img = MissionImage();
    int32_t id = -1;
    for (int i = 0; MissionNetObjectRead(img, i, &id) == MISSION_ENTRY; i++) {
        // The lookup counts an id outside the records as an internal error; a record not placed
        // yet, or one without an object of the table, has nothing to register.
        MissionLookup look = MissionObjectLookup(id);
        if (!look.record || look.invalid)
            continue;
        int slot = MissionRefSlot(look.record->objectRef);
        if (MOBJ *obj = slot >= 0 ? SimObjectSlot(slot) : nullptr) {
            NetRegisterObject(obj);
            SimLog(LOG_NET1, "Network object %i is entity %i\n", (int)id, (int)NetGetEntityId(obj));
        }
    }
}

// At the host, turns a weapon into an entity and sends its create to all. On another node, or for
// a weapon that is an entity already, it only marks the weapon as reported here.
void NetHostWeaponEvent(MOBJ *weapon)
{
    if (!weapon)
        return;
    if (RecordOfObject(weapon) || !NetFlowFlags.hosting) {
        weapon->Flags8 |= FLAGS8_REPORTED_HERE;
        return;
    }
    int entry = NetEntityAllocate(0, &NetNode.own, nullptr);
    if (entry < 0) {
        DebugMsg(0, 0, "ERROR: BAD NET WEAP\n");
        // With no entity to be had, the weapon still flies and is still marked as reported here.
        // No create goes out, so the other nodes are not told of it.
        weapon->Flags8 |= FLAGS8_REPORTED_HERE;
        return;
    }
    NetEntityOwnLocal(entry, weapon);
    NetSendCreateEntity(entry, NET_CREATE_DISTRIBUTED, nullptr, 0);
}

void NetHostCall(MOBJ *weapon) { NetHostWeaponEvent(weapon); }

// ---- Removal ---------------------------------------------------------------------------------

// Index entries in use, counted.
static int Recount(void)
{
    int n = 0;
    while (n < NET_ENTITY_SLOTS && s_index[n].id != -1)
        n++;
    return n;
}

// Removes the entity, its object and, for a player, the client's place in the game, then closes
// the gap in the index. The entries behind it move down by one: with A, B and C in use, removing B
// puts C at entry 1. Entry numbers held by a caller are out of date afterwards.
void NetEntityRemove(int entry)
{
    if (!EntryValid(entry) || s_index[entry].id == -1)
        return;
    NetEntityRecord *r = s_index[entry].record;
    if (!r || r->id != s_index[entry].id) {
        DebugMsg(0, 0, "ERROR: REMOVE\n");
        return;
    }
    int32_t id = r->id;
    MOBJ *obj = r->object;
    if (obj && ObjectSlotOf(obj) < 0) {
        DebugMsg(0, 0, "ERROR: BAD MOBJ PTR IN NET STRUCT\n");
        obj = nullptr;
    }
    if (NetFindClientById(id, nullptr, nullptr) == 0) {
        // The client is taken out while its record still holds the id and object. The record is
        // cleared only after this block.
        NetPlayerLeft(id);
        if (obj)
            ObjectRemoveGroup(obj);
        // The group's removal may have removed entities before this one.
        entry = NetEntityIndexFind(id);
        if (entry < 0)
            return;
    }
    // Cleared before the object is removed, so if that removal asks for the object's entity it
    // finds id -1 and does not remove the same entity a second time.
    RecordClear(r);
    if (obj) {
        if (obj == SimObjectSlot(0))
            NetLinkState = 16;
        // An object whose own removal dropped its entity is being removed already.
        if (!s_dropping)
            ObjectRemoveForNet(obj);
        int slot = ObjectSlotOf(obj);
        if (!s_objectTable[slot]) {
            DebugMsg(1, 0, "WARNING: NO REF TO NET DATA FOR MOBJ\n");
        } else if (s_objectTable[slot] != r) {
            SimLogLevel(0, "ERROR: BAD REF TO NET DATA FOR MOBJ %u %u\n", (unsigned)obj->type,
                        (unsigned)(s_objectTable[slot]->object ? s_objectTable[slot]->object->type : 0));
        }
        s_objectTable[slot] = nullptr;
    }
    for (int32_t &w : NetWaitingPlayers)
        if (w == id)
            w = -1;
    // Closes the gap that the finds could not pass over. The entries are copied, while the records
    // they point to stay in place.
    for (int i = entry; i < NET_ENTITY_SLOTS - 1; i++)
        s_index[i] = s_index[i + 1];
    s_index[NET_ENTITY_SLOTS - 1].id = -1;
    s_index[NET_ENTITY_SLOTS - 1].record = nullptr;
    if (--s_count < 0) {
        s_count = 0;
        DebugTrap();
    }
    // The stored count is checked against the index itself. When they differ, the index wins and
    // the difference is logged.
    int counted = Recount();
    if (counted != s_count) {
        DebugMsg(0, 0, "ERROR: Number of objects discrepancy\n");
        ErrorLevelAtLeast4();
        s_count = counted;
    }
    NetEntityStats.removes++;
}

void NetEntityRemove_C(MOBJ *obj)
{
    int entry = NetEntityEntryOfObject(obj);
    if (entry >= 0)
        NetEntityRemove(entry);
}

int NetEntityRemoveById(int32_t id)
{
    int entry = NetEntityIndexFind(id);
    if (entry < 0)
        return 1;
    NetEntityRemove(entry);
    return 0;
}

// Called for an object that is going away. Only the node that reports the object sends the
// removal; a remote copy is left alone. s_dropping keeps NetEntityRemove from removing the object
// again from inside its own removal.
void NetDropEntity(MOBJ *obj)
{
    if (!obj || !(obj->Flags8 & FLAGS8_REPORTED_HERE))
        return;
    int32_t id = NetGetEntityId(obj);
    if (id != -1) {
        s_dropping = 1;
        NetSendEntityRemove(id, 0);
        s_dropping = 0;
    }
    obj->Flags8 &= (uint8_t)~FLAGS8_REPORTED_HERE;
}

// Sends the removal and then applies it here. The host tells all nodes, a client only its host.
// The object is looked up first, since the entity is gone afterwards.
void NetSendEntityRemove(int32_t id, int reason)
{
    MOBJ *obj = NetEntityFindById_C(id);
    uint8_t p[REMOVE_BYTES];
    NetPacketBegin(p, sizeof p, NET_FLAG_RECORD | NET_FLAG_RELIABLE);
    NetStore32(p + MSG_REMOVE_ID, (uint32_t)id);
    NetStore32(p + MSG_REMOVE_REASON, (uint32_t)reason);
    if (NetFlowFlags.hosting) {
        NetXmitAll(-1, NetMsgEntityRemove, p, sizeof p, 1);
    } else {
        // A client with no object for the id sends nothing and changes nothing here, even if it
        // has a record without an object.
        if (!obj)
            return;
        NetXmitTo(&NetNode.host, NetMsgEntityRemove, p, sizeof p);
    }
    // The host's own aircraft is announced as removed but stays an entity at home.
    if (NetFlowFlags.hosting && obj == SimObjectSlot(0))
        return;
    NetEntityRemoveById(id);
}

// Returns 0 on all paths, so a reliable remove is acknowledged even when the entity is unknown or
// gone. A repeated one then has no effect and is not sent for again.
int NetRecvEntityRemove(NetInPacket *in)
{
    int32_t id = -1, reason = 0;
    if (NetInI32(in, MSG_REMOVE_ID, &id) != 0 || NetInI32(in, MSG_REMOVE_REASON, &reason) != 0)
        return 0;
    // At the host the edge lets through only the sender's own aircraft; the host relays its
    // removal to the others as its own.
    if (NetFlowFlags.hosting) {
        ClientSlot *slot = nullptr;
        int index = -1;
        if (NetFindClientById(id, &slot, &index) != 0 || index == NetOwnSlotIndex ||
            !NetAddrEqual(&slot->address, &in->source)) {
            NetEntityStats.dropped++;
            return 0;
        }
        // This sends the host's own removal to the nodes and also removes the client's entity at
        // the host, so nothing more is to be done here.
        NetSendEntityRemove(id, reason);
        return 0;
    }
    if (NetEntityIndexFind(id) >= 0) {
        NetEntityRemoveById(id);
        return 0;
    }
    // A removal of this node's own id before its aircraft was made here means that the host turned
    // the entry down. Reason 1 adds the carrier deck message.
    if (id == NetFlowFlags.clientId && id > 0) {
        NetLinkState = 8;
        DebugMsg(0, 0, "Entry to game denied - check conditions\n");
        if (reason == 1)
            DebugMsg(0, 0, "Unable to be initialized on carrier deck\n");
    }
    return 0;
}

// ---- Identity queries --------------------------------------------------------------------------

void NetSendEntityIdQuery(int32_t id, int reason)
{
    if (NetFlowFlags.hosting)
        return;
    uint8_t p[QUERY_BYTES];
    NetPacketBegin(p, sizeof p, 0);
    memcpy(p + MSG_QUERY_SENDER_ADDR, &NetNode.own, sizeof NetNode.own);
    // -1 says that this node has no entity of its own yet. The host accepts that, but refuses any
    // other asker id it does not know.
    NetStore32(p + MSG_QUERY_CLIENT_ID, (uint32_t)(NetFlowFlags.clientId > 0 ? NetFlowFlags.clientId : -1));
    NetStore32(p + MSG_QUERY_ENTITY_ID, (uint32_t)id);
    NetStore32(p + MSG_QUERY_REASON, (uint32_t)reason);
    NetXmitTo(&NetNode.host, NetMsgEntityIdQuery, p, sizeof p);
}

// True when an answer for the entity already went to the source within the last second; else
// the answer is noted.
static bool AnswerLimited(int32_t id, const NetAddress *source)
{
    int64_t now = (int64_t)SimClock.elapsedMs;
    for (auto &a : s_answers)
        if (a.used && a.id == id && NetAddrEqual(&a.source, source)) {
            // An answer sent at 5000 ms blocks the same pair up to 5999; at 6000 the time is
            // renewed and the query passes. If the noted time lies after the present one, the
            // query passes as well, so a clock set back cannot block answers for long.
            if (now - a.atMs < QUERY_ANSWER_MS && now >= a.atMs)
                return true;
            a.atMs = now;
            return false;
        }
    auto &a = s_answers[s_answerNext];
    s_answerNext = (s_answerNext + 1) % QUERY_ANSWER_SLOTS;
    a.used = 1;
    a.id = id;
    a.source = *source;
    a.atMs = now;
    return false;
}

// Decides whether a query gets its create, returning 0 when one was sent. The asker, the entity
// and its object are checked first, and the time limit last, since that check also notes an answer
// and a query refused for another reason should not use one up.
int NetHostAnswerIdQuery(int32_t asker, int32_t id, int reason, const NetAddress *source)
{
    if (!NetFlowFlags.hosting || !source)
        return 1;
    if (asker != -1 && NetEntityIndexFind(asker) < 0)
        return 1;
    int entry = NetEntityIndexFind(id);
    if (entry < 0) {
        DebugMsgInt(1, 0, "Warning: Host has no info on ID: ", id);
        ErrorLevelAtLeast5();
        return 1;
    }
    NetEntityRecord *r = s_index[entry].record;
    // A tracked weapon is not described in an answer, nor is an entity without an object, which
    // has nothing to send.
    if (!r->object || r->object->type == TYPE_TRACKED_WEAPON)
        return 1;
    if (reason != 1) {
        // A counter of its own: the reports' count, which grows with every report the host
        // sends of its own objects, would let only the very first query through.
        int n = r->answerCounter++;
        if (r->answerCounter >= 10)
            r->answerCounter = 0;
        // Lets one query in ten through. The first finds 0 and is answered, the next nine find 1
        // to 9 and are refused, and the ninth of those puts the counter back to 0. The counter
        // belongs to the entity, so the queries of different clients count together.
        if (n != 0)
            return 1;
    }
    if (AnswerLimited(id, source)) {
        NetEntityStats.queriesLimited++;
        return 1;
    }
    DebugMsgInt(1, 0, "Host response to ID, re unknown ID: ", id);
    NetEntityStats.queriesAnswered++;
    return NetSendCreateEntity(entry, NET_CREATE_ANSWER, source, 1);
}

int NetRecvEntityIdQuery(NetInPacket *in)
{
    if (!NetFlowFlags.hosting)
        return 0;
    int32_t asker = -1, id = -1, reason = 0;
    if (NetInI32(in, MSG_QUERY_CLIENT_ID, &asker) || NetInI32(in, MSG_QUERY_ENTITY_ID, &id) ||
        NetInI32(in, MSG_QUERY_REASON, &reason))
        return 0;
    NetHostAnswerIdQuery(asker, id, reason, &in->source);
    return 0;
}

// ---- Record-only mission objects -----------------------------------------------------------

static bool RecordPlaced(const MissionObjectRecord *rec) { return rec && rec->objectRef == MREC_OBJECT_PLACED; }

// Sends the state of one record to all clients, as the first of three steps. A client that has the
// record placed takes over the changeable fields. One that has not replies with the record's
// number, and NetSendMissionObjectState sends it the full description.
void NetSendMissionObjectQuery(const MissionObjectRecord *rec)
{
    if (!RecordPlaced(rec))
        return;
    uint8_t p[MOQUERY_BYTES];
    NetPacketBegin(p, sizeof p, NET_FLAG_RECORD);
    memcpy(p + MSG_MOQUERY_HOST_ADDR, &NetNode.own, sizeof NetNode.own);
    NetStore32(p + MSG_MOQUERY_TYPE_VAR, rec->varType);
    NetStore32(p + MSG_MOQUERY_Z, rec->fracZ);
    NetStore32(p + MSG_MOQUERY_X, rec->fracX);
    NetStore32(p + MSG_MOQUERY_ALT, (uint32_t)rec->altitude);
    NetStore32(p + MSG_MOQUERY_MODEL_ALT, (uint32_t)rec->origin[1]);
    p[MSG_MOQUERY_ZONE_X] = rec->zoneX;
    p[MSG_MOQUERY_ZONE_Z] = rec->zoneZ;
    NetStore32(p + MSG_MOQUERY_HEADING, (uint32_t)rec->startHeading);
    NetStore16(p + MSG_MOQUERY_OBJECT_ID, (uint16_t)MissionRecordIndex(rec));
    NetStore16(p + MSG_MOQUERY_FLAGS, (uint16_t)rec->flags);
    p[MSG_MOQUERY_INVALID] = rec->invalid;
    p[MSG_MOQUERY_DESTROYED] = rec->destroyed;
    p[MSG_MOQUERY_FLAGS_BYTE] = rec->markFlags;
    NetStore32(p + MSG_MOQUERY_SIDE, (uint32_t)rec->varSide);
    // Only the first two stores of a record travel in these messages, here and in the state
    // message.
    for (int i = 0; i < 2; i++) {
        NetStore16(p + MSG_MOQUERY_STORES + 4 * i, rec->stores[i].code);
        NetStore16(p + MSG_MOQUERY_STORES + 4 * i + 2, rec->stores[i].count);
    }
    NetStore32(p + MSG_MOQUERY_VAR184, (uint32_t)rec->var184);
    NetXmitAll(-1, NetMsgMissionObjectQuery, p, sizeof p, 1);
}

// The full description for one client, sent without acknowledgement. If it is lost, the client's
// record stays unplaced, and the client replies again when the host next sends that record's
// query.
void NetSendMissionObjectState(const MissionObjectRecord *rec, const NetAddress *to)
{
    if (!RecordPlaced(rec) || !to)
        return;
    uint8_t p[MOSTATE_BYTES];
    NetPacketBegin(p, sizeof p, 0);
    memcpy(p + MSG_MOSTATE_HOST_ADDR, &NetNode.own, sizeof NetNode.own);
    memcpy(p + MSG_MOSTATE_CLIENT_ADDR, to, sizeof *to);
    NetStore32(p + MSG_MOSTATE_X, rec->fracX);
    NetStore32(p + MSG_MOSTATE_REQ_ALT, (uint32_t)rec->requestedAltitude);
    NetStore32(p + MSG_MOSTATE_Z, rec->fracZ);
    p[MSG_MOSTATE_ZONE_X] = rec->zoneX;
    p[MSG_MOSTATE_ZONE_Z] = rec->zoneZ;
    NetStore16(p + MSG_MOSTATE_OBJECT_ID, (uint16_t)MissionRecordIndex(rec));
    NetStore32(p + MSG_MOSTATE_WORLD_X, (uint32_t)rec->worldX);
    NetStore32(p + MSG_MOSTATE_WORLD_Z, (uint32_t)rec->worldZ);
    NetStore16(p + MSG_MOSTATE_FLAGS, (uint16_t)rec->flags);
    p[MSG_MOSTATE_INVALID] = rec->invalid;
    p[MSG_MOSTATE_DESTROYED] = rec->destroyed;
    p[MSG_MOSTATE_FLAGS_BYTE] = rec->markFlags;
    NetStore32(p + MSG_MOSTATE_TYPE_VAR, rec->varType);
    NetStore32(p + MSG_MOSTATE_SIDE, (uint32_t)rec->varSide);
    NetStore32(p + MSG_MOSTATE_NAME_OFFSET, rec->varName);
    for (int i = 0; i < 2; i++) {
        NetStore16(p + MSG_MOSTATE_STORES + 4 * i, rec->stores[i].code);
        NetStore16(p + MSG_MOSTATE_STORES + 4 * i + 2, rec->stores[i].count);
    }
    NetStore32(p + MSG_MOSTATE_HEADING, (uint32_t)rec->startHeading);
    NetStore32(p + MSG_MOSTATE_VAR184, (uint32_t)rec->var184);
    NetXmitTo(to, NetMsgMissionObjectState, p, sizeof p);
}

static int StaticListLength(void)
{
    int n = 0;
    while (n < STATIC_OBJECT_LIST_MAX && StaticObjectList[n])
        n++;
    return n;
}

// Sends one record per call and goes round the list: with three records the calls send 0, 1, 2 and
// then 0 again. This spreads the traffic over time. The cursor is checked before use, as the list
// may have become shorter.
void NetMissionObjectSyncStep(void)
{
    if (!NetFlowFlags.hosting)
        return;
    int n = StaticListLength();
    if (n == 0)
        return;
    if (s_syncStepCursor >= n)
        s_syncStepCursor = 0;
    NetSendMissionObjectQuery(StaticObjectList[s_syncStepCursor++]);
}

// Starts the sending of the full list to one client. NetMissionObjectSyncNext does the work, one
// message per call, for as long as the pending flag is set.
void NetEntitySyncBegin(int32_t id)
{
    if (NetEntityRecord *r = NetEntityRecordById(id)) {
        r->syncCursor = 0;
        r->flags |= NET_ENTITY_SYNC_PENDING;
    }
}

void NetMissionObjectSyncNext(int32_t id)
{
    NetEntityRecord *r = NetEntityRecordById(id);
    if (!r || !(r->flags & NET_ENTITY_SYNC_PENDING))
        return;
    int n = StaticListLength();
    // Passes over records that are not placed, so a call sends at most one. With three records of
    // which the middle one is not placed, two calls send 0 and 2, and the third finds the end and
    // clears the pending flag.
    while (r->syncCursor >= 0 && r->syncCursor < n) {
        MissionObjectRecord *rec = StaticObjectList[r->syncCursor++];
        if (RecordPlaced(rec)) {
            NetSendMissionObjectState(rec, &r->owner);
            return;
        }
    }
    r->flags &= ~NET_ENTITY_SYNC_PENDING;
}

void NetEntitySyncNext(int32_t id) { NetMissionObjectSyncNext(id); }

// The record a host's message names: its index below the block's records, else null.
static MissionObjectRecord *HostRecord(const NetInPacket *in, int at)
{
    uint16_t index = 0xFFFF;
    if (NetInU16(in, at, &index) != 0 || index >= MISSION_OBJECT_RECORDS)
        return nullptr;
    return MissionRecord(index);
}

int NetRecvMissionObjectQuery(NetInPacket *in)
{
    if (NetFlowFlags.hosting || !NetAddrEqual(&in->source, &NetNode.host))
        return 0;
    MissionObjectRecord *rec = HostRecord(in, MSG_MOQUERY_OBJECT_ID);
    if (!rec) {
        NetEntityStats.dropped++;
        return 0;
    }
    // A record not placed here cannot be made from a query, which lacks fields such as the name
    // and the world position. The client asks for the full state and takes nothing from this
    // message.
    if (!RecordPlaced(rec)) {
        uint8_t p[MOREPLY_BYTES];
        NetPacketBegin(p, sizeof p, 0);
        memcpy(p + MSG_MOREPLY_CLIENT_ADDR, &NetNode.own, sizeof NetNode.own);
        memcpy(p + MSG_MOREPLY_HOST_ADDR, &NetNode.host, sizeof NetNode.host);
        NetStore32(p + MSG_MOREPLY_INDEX, (uint32_t)MissionRecordIndex(rec));
        NetXmitTo(&NetNode.host, NetMsgMissionObjectReply, p, sizeof p);
        return 0;
    }
    uint16_t flags = 0;
    NetInU16(in, MSG_MOQUERY_FLAGS, &flags);
    // The message carries only the low 16 flag bits, so the upper 16 keep this node's values:
    // 0xABCD1234 with 0x00FF received gives 0xABCD00FF.
    rec->flags = (rec->flags & 0xFFFF0000u) | flags;
    rec->invalid = In8(in, MSG_MOQUERY_INVALID);
    rec->destroyed = In8(in, MSG_MOQUERY_DESTROYED);
    rec->markFlags = In8(in, MSG_MOQUERY_FLAGS_BYTE);
    rec->varSide = In32(in, MSG_MOQUERY_SIDE);
    for (int i = 0; i < 2; i++) {
        NetInU16(in, MSG_MOQUERY_STORES + 4 * i, &rec->stores[i].code);
        NetInU16(in, MSG_MOQUERY_STORES + 4 * i + 2, &rec->stores[i].count);
    }
    rec->var184 = In32(in, MSG_MOQUERY_VAR184);
    return 0;
}

int NetRecvMissionObjectReply(NetInPacket *in)
{
    if (!NetFlowFlags.hosting)
        return 0;
    NetAddress host;
    NetInAddr(in, MSG_MOREPLY_HOST_ADDR, &host);
    if (!NetAddrEqual(&host, &NetNode.own))
        return 0;
    int32_t index = -1;
    NetInI32(in, MSG_MOREPLY_INDEX, &index);
    // Only a record of the block that the static object list holds is answered.
    MissionObjectRecord *rec = index >= 0 && index < MISSION_OBJECT_RECORDS ? MissionRecord(index) : nullptr;
    if (!rec || !StaticObjectListContains(rec)) {
        NetEntityStats.dropped++;
        return 0;
    }
    // The answer goes to the address the datagram came from, not to the client address written in
    // the reply.
    NetSendMissionObjectState(rec, &in->source);
    return 0;
}

int NetRecvMissionObjectState(NetInPacket *in)
{
    if (NetFlowFlags.hosting || !NetAddrEqual(&in->source, &NetNode.host))
        return 0;
    NetAddress to;
    NetInAddr(in, MSG_MOSTATE_CLIENT_ADDR, &to);
    if (!NetAddrEqual(&to, &NetNode.own))
        return 0;
    MissionObjectRecord *rec = HostRecord(in, MSG_MOSTATE_OBJECT_ID);
    if (!rec) {
        NetEntityStats.dropped++;
        return 0;
    }
    // A record that is placed already is not written again, so a repeated state message cannot
    // undo later changes or list the record twice.
    if (RecordPlaced(rec))
        return 0;
    rec->fracX = (uint32_t)In32(in, MSG_MOSTATE_X);
    rec->requestedAltitude = In32(in, MSG_MOSTATE_REQ_ALT);
    rec->fracZ = (uint32_t)In32(in, MSG_MOSTATE_Z);
    // Zones are held to 16 by 8 so that later use stays on the map: 0x13 becomes 3.
    rec->zoneX = (uint8_t)(In8(in, MSG_MOSTATE_ZONE_X) & 0x0F);
    rec->zoneZ = (uint8_t)(In8(in, MSG_MOSTATE_ZONE_Z) & 0x07);
    rec->id = MissionRecordIndex(rec);
    rec->worldX = In32(in, MSG_MOSTATE_WORLD_X);
    rec->worldZ = In32(in, MSG_MOSTATE_WORLD_Z);
    uint16_t flags = 0;
    NetInU16(in, MSG_MOSTATE_FLAGS, &flags);
    rec->flags = (rec->flags & 0xFFFF0000u) | flags;
    rec->invalid = In8(in, MSG_MOSTATE_INVALID);
    rec->destroyed = In8(in, MSG_MOSTATE_DESTROYED);
    rec->markFlags = In8(in, MSG_MOSTATE_FLAGS_BYTE);
    rec->varType = (uint32_t)In32(in, MSG_MOSTATE_TYPE_VAR);
    rec->varSide = In32(in, MSG_MOSTATE_SIDE);
    // A name offset outside the mission image names nothing.
    uint32_t name = (uint32_t)In32(in, MSG_MOSTATE_NAME_OFFSET);
    rec->varName = MissionImageFits(MissionImage(), name, 1) ? name : 0;
    for (int i = 0; i < 2; i++) {
        NetInU16(in, MSG_MOSTATE_STORES + 4 * i, &rec->stores[i].code);
        NetInU16(in, MSG_MOSTATE_STORES + 4 * i + 2, &rec->stores[i].count);
    }
    rec->startHeading = In32(in, MSG_MOSTATE_HEADING);
    rec->var184 = In32(in, MSG_MOSTATE_VAR184);
    // The top bit of the requested altitude is not part of the height and is masked off:
    // 0x80000100 gives 0x100. The requested altitude itself keeps the bit.
    int32_t height = rec->requestedAltitude & 0x7FFFFFFF;
    rec->altitude = height;
    rec->origin[0] = (int32_t)rec->fracX;
    rec->origin[1] = rec->altitude;
    rec->origin[2] = (int32_t)rec->fracZ;
    // The record counts as placed only once the list has taken it. If the list refuses it, the
    // record stays unplaced and the next query for it draws a new reply.
    if (StaticObjectListAdd(rec) != 0)
        return 0;
    rec->objectRef = MREC_OBJECT_PLACED;
    NetEntityStats.missionObjects++;
    return 0;
}

// ---- Silence -------------------------------------------------------------------------------

void NetRemoveSilentEntities(void)
{
    if (SimPaused)
        return;
    int32_t now = SimClock.simTimeMs;
    // The ids due are taken first: a removal compacts the index under the walk.
    int32_t due[NET_ENTITY_SLOTS];
    int n = 0;
    for (int i = 0; i < NET_ENTITY_SLOTS && s_index[i].id != -1; i++) {
        NetEntityRecord *r = s_index[i].record;
        // An entity this node owns reports itself: only the copies wait for reports.
        if (!r || now <= r->reportDeadline || r->ownership == NET_OWN_LOCAL)
            continue;
        // An aircraft whose pilot has ejected is allowed to fall silent.
        if (r->object && r->object->ejectionState != 0)
            continue;
        due[n++] = r->id;
    }
    for (int i = 0; i < n; i++) {
        // Looked up again by id, since removing a player can take other entities along that were
        // on this list too.
        NetEntityRecord *r = NetEntityRecordById(due[i]);
        if (!r)
            continue;
        SimLogLevel(1, "Warning: entity not reporting in, removed: %i %i %i\n", (int)r->id, (int)r->reportDeadline,
                    (int)now);
        ErrorLevelAtLeast5();
        // The host's removal is sent to all nodes, while a client only drops its own copy.
        if (NetFlowFlags.hosting)
            NetSendEntityRemove(r->id, r->removalReason);
        else
            NetEntityRemoveById(r->id);
    }
}

// ---- Launches ------------------------------------------------------------------------------

// A weapon is not an entity until its owner's node makes it one (the host, once its launch
// countdown runs down; another node binds its own launch of it to that create by the launcher's
// network reference, which the copy carries). What a launch changes at once is the object a
// player's events count for: its ejection seat once it has fired one.
void NetWeaponLaunched(MOBJ *launcher, MOBJ *weapon)
{
    if (!NetFlowFlags.networkGame || !launcher || !weapon)
        return;
    // The slot's tracked object may change to the weapon here. CreateEntity undoes this on a
    // restart through NetClientResetWeaponObject.
    NetClientSetWeaponObject(launcher, weapon);
}
