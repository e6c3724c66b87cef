// The object table and its companion tables. Every slot is reached through ObjectTableBase;
// a null base is an empty table. Links read from a record (mission record, parent slot) are
// checked before they are followed; a link that names nothing counts an internal error.
#include "sim/objtable.h"

#include <cstring>

#include "core/debuglog.h"
#include "mission/mission.h"
#include "net/netgame.h"
#include "render/trails.h"
#include "render/effects.h"
#include "sim/ainav.h"
#include "sim/parts.h"
#include "sim/think.h"

uint8_t StationTable[OBJECT_TABLE_SLOTS][STATION_ROW_BYTES];
ObjectExtRecord ObjectExtRecords[OBJECT_TABLE_SLOTS];
SituationRecord SituationRecords[SITUATION_RECORDS];
uint16_t ObjectSlotUses[OBJECT_TABLE_SLOTS];
CrashSite WreckMarks[WRECK_MARKS];

int HandleIndex(uint32_t handle, uint32_t count)
{
    if (handle == 0) return -1;
    if (handle > count) {
        DebugTrap();
        return -1;
    }
    return (int)(handle - 1);
}

int IsOutsideObjectPool(const void *pointer)
{
    if (!ObjectTableBase || !pointer) return 1;
    // Compared as addresses: the pointer may belong to any other block.
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t base = reinterpret_cast<uintptr_t>(ObjectTableBase);
    return p >= base && p - base < (uintptr_t)OBJECT_TABLE_SLOTS * kMobjSize ? 0 : 1;
}

int ObjectSlotOf(const MOBJ *obj)
{
    if (IsOutsideObjectPool(obj)) return -1;
    return (int)((reinterpret_cast<const uint8_t *>(obj) - ObjectTableBase) / kMobjSize);
}

static bool IsActive(const MOBJ *obj) { return (obj->Flags0 & FLAGS0_ACTIVE) != 0; }

static bool InNetworkGame(void) { return NetFlowFlags.hosting || NetFlowFlags.client; }

uint8_t *ObjectMissionRecord(const MOBJ *obj)
{
    if (!obj) return nullptr;
    int index = HandleIndex(obj->missionRecordHandle, MISSION_OBJECT_RECORDS);
    if (index < 0) return nullptr;
    uint8_t *rec = MissionObjectRecordAt(index);
    if (!rec) {
        DebugTrap();
        return nullptr;
    }
    // A record of a table object links back to it; one that names another object is stale.
    int slot = ObjectSlotOf(obj);
    if (slot >= 0) {
        uint32_t ref;
        std::memcpy(&ref, rec + MREC_OBJECT, sizeof ref);
        if (ref != MissionRefOfSlot(slot)) {
            DebugTrap();
            return nullptr;
        }
    }
    return rec;
}

MOBJ *ObjectParent(const MOBJ *obj)
{
    if (!obj) return nullptr;
    MOBJ *parent = SimObjectSlot(obj->parentSlot);
    if (!parent || !IsActive(parent)) {
        DebugTrap();
        return nullptr;
    }
    return parent;
}

SituationRecord *ObjectSituation(const MOBJ *obj)
{
    uint8_t *rec = ObjectMissionRecord(obj);
    if (!rec) return nullptr;
    int32_t id;
    std::memcpy(&id, rec + MREC_ID, sizeof id);
    if (id < 0 || id >= SITUATION_RECORDS) {
        DebugTrap();
        return nullptr;
    }
    return &SituationRecords[id];
}

uint32_t ThreatHandleOfObject(const MOBJ *obj)
{
    const int slot = ObjectSlotOf(obj);
    if (slot < 0) return 0;
    return THREAT_HANDLE_OBJECT | ((uint32_t)ObjectSlotUses[slot] << THREAT_HANDLE_USE_SHIFT) | (uint32_t)slot;
}

uint32_t ThreatHandleOfRecord(const void *record)
{
    const int index = MissionRecordIndex(static_cast<const MissionObjectRecord *>(record));
    return index < 0 ? 0 : THREAT_HANDLE_RECORD | (uint32_t)index;
}

// A handle's kind bits with nothing else of the other kind in it.
static bool ThreatHandleWellFormed(uint32_t handle)
{
    if (handle & THREAT_HANDLE_OBJECT)
        return !(handle & THREAT_HANDLE_RECORD) &&
               (handle & ~(THREAT_HANDLE_OBJECT | (THREAT_HANDLE_USE_MASK << THREAT_HANDLE_USE_SHIFT) |
                           THREAT_HANDLE_SLOT_MASK)) == 0;
    if (handle & THREAT_HANDLE_RECORD)
        return (handle & ~(THREAT_HANDLE_RECORD | THREAT_HANDLE_INDEX_MASK)) == 0 &&
               (handle & THREAT_HANDLE_INDEX_MASK) < (uint32_t)MISSION_OBJECT_RECORDS;
    return false;
}

MOBJ *ThreatHandleObject(uint32_t handle)
{
    if (handle == 0 || ((handle & THREAT_HANDLE_RECORD) && !(handle & THREAT_HANDLE_OBJECT))) return nullptr;
    if (!ThreatHandleWellFormed(handle)) {
        DebugTrap();
        return nullptr;
    }
    const int slot = (int)(handle & THREAT_HANDLE_SLOT_MASK);
    MOBJ *obj = SimObjectSlot(slot);
    const uint32_t uses = (handle >> THREAT_HANDLE_USE_SHIFT) & THREAT_HANDLE_USE_MASK;
    if (!obj || !IsActive(obj) || uses != ObjectSlotUses[slot]) return nullptr;
    return obj;
}

uint8_t *ThreatHandleRecord(uint32_t handle)
{
    if (handle == 0 || ((handle & THREAT_HANDLE_OBJECT) && !(handle & THREAT_HANDLE_RECORD))) return nullptr;
    if (!ThreatHandleWellFormed(handle)) {
        DebugTrap();
        return nullptr;
    }
    uint8_t *rec = MissionObjectRecordAt((int)(handle & THREAT_HANDLE_INDEX_MASK));
    if (!rec || (rec[MREC_INVALID] & MREC_INVALID_BIT)) return nullptr;
    return rec;
}

void ObjectSlotFree(MOBJ *obj)
{
    const int slot = ObjectSlotOf(obj);
    if (slot >= 0) ObjectSlotUses[slot]++;
    obj->Flags0 = obj->Flags1 = obj->Flags2 = obj->Flags3 = obj->Flags4 = obj->Flags5 = 0;
    obj->Flags6 = obj->Flags7 = obj->Flags8 = obj->Flags9 = obj->Flags10 = 0;
}

void ObjectTablesClear(void)
{
    if (ObjectTableBase) std::memset(ObjectTableBase, 0, (size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    std::memset(StationTable, 0, sizeof StationTable);
    std::memset(ObjectExtRecords, 0, sizeof ObjectExtRecords);
    std::memset(SituationRecords, 0, sizeof SituationRecords);
    std::memset(ObjectSlotUses, 0, sizeof ObjectSlotUses);
    std::memset(WreckMarks, 0, sizeof WreckMarks);
    ProjectilesClear();
    ObjectTrailsReset();
}

void ObjectSlotsClearFree(void)
{
    MOBJ *player = SimObjectSlot(0);
    if (!player) return;
    player->weaponsInFlight = 0;
    for (int slot = 1; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *obj = SimObjectSlot(slot);
        if (obj->ownerRef != 0) continue;
        ObjectTrailRelease(obj);
        std::memset(static_cast<void *>(obj), 0, sizeof *obj);
        ObjectSlotUses[slot]++;
    }
}

int ObjectsNoneGroundStarted(void)
{
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        const MOBJ *obj = SimObjectSlot(slot);
        if (!obj) return 1;
        if (IsActive(obj) && (obj->Flags6 & FLAGS6_WHEEL_BRAKES) && !(obj->Flags2 & FLAGS2_ON_GROUND))
            return 0;
    }
    return 1;
}

// ---- The removal steps the three removals share ------------------------------------------

// (a) A weapon launched by an object of the table: no longer a launched weapon, and the
// launcher's bay doors close.
static void RemovalCloseOwnerBay(MOBJ *obj)
{
    if (OwnerIsRecord(obj->ownerRef)) return;
    MOBJ *owner = SimObjectSlot(obj->ownerRef);
    if (!owner) return;  // counted once, by step (c)
    obj->Flags3 &= (uint8_t)~FLAGS3_LAUNCHED;
    PartPairACloseIfOpen(owner);
}

// (c) One weapon fewer in flight for the owner, never below 0; a record-only launcher counts
// in its mission-object record. An owner that names nothing is an internal error.
static void RemovalOwnerCountDown(const MOBJ *obj)
{
    uint8_t *count;
    if (OwnerIsRecord(obj->ownerRef)) {
        uint8_t *rec = MissionObjectRecordAt(OwnerIndex(obj->ownerRef));
        if (!rec) {
            DebugTrap();
            return;
        }
        count = rec + MREC_SAMS_LAUNCHED;
    } else {
        MOBJ *owner = SimObjectSlot(obj->ownerRef);
        if (!owner) {
            DebugTrap();
            return;
        }
        count = &owner->weaponsInFlight;
    }
    if (*count > 0) (*count)--;
}

// (d) An ejection that has not gone beyond its third stage is forgotten.
static void RemovalEjectionReset(MOBJ *obj)
{
    if (obj->ejectionState <= 3) obj->ejectionState = 0;
}

// The mission record's removed event: its destruction variable gets bit 2.
static void MissionRecordMarkRemoved(const MOBJ *obj)
{
    uint8_t *rec = ObjectMissionRecord(obj);
    if (!rec) return;
    uint32_t flags;
    std::memcpy(&flags, rec + MREC_DESTRUCTION, sizeof flags);
    flags |= MREC_DESTROYED_BIT;
    std::memcpy(rec + MREC_DESTRUCTION, &flags, sizeof flags);
}

// A network player's aircraft is kept for its restart instead of being freed. The first
// removal marks it and starts its restart countdown (unless the pilot is ejecting); later
// removals on the host hand it back to the network once the countdown has run out.
static void RemovalRetirePlayer(MOBJ *obj)
{
    obj->Flags9 |= FLAGS9_RETIRED;
    if (!(obj->Flags9 & FLAGS9_RESTART_PENDING)) {
        obj->Flags9 |= FLAGS9_RESTART_PENDING;
        if (obj->ejectionState == 0) {
            obj->lifetime = (int16_t)NetRestartDelay;
            NetRestartClockArm();
        }
        return;
    }
    if (NetFlowFlags.hosting && obj->lifetime <= -1) {
        if (obj->ejectionState != 0)
            NetRestartEjectedPlayer(obj);
        else
            NetRestartHitPlayer(obj);
    }
}

void ObjectRemove(MOBJ *obj)
{
    if (!obj || !IsActive(obj)) return;
    if (!(obj->Flags9 & FLAGS9_RETIRED)) {
        RemovalCloseOwnerBay(obj);
        AiForgetThreat(obj);
        LockAnnounceRelease(obj);
        RemovalOwnerCountDown(obj);
        ObjectTrailRelease(obj);
        RemovalEjectionReset(obj);
        ParticlesOffForParent(obj, nullptr);
    }
    if (InNetworkGame()) {
        obj->Flags1 &= (uint8_t)~(FLAGS1_DESTROYED | FLAGS1_EXPLODING);
        obj->Flags5 |= FLAGS5_DAMAGED;
        if (NetIsClientObject(obj)) {
            RemovalRetirePlayer(obj);
            return;
        }
    }
    MissionObjectInvalidate(obj);
    // The host drops the entity while the object still carries its network flags: the drop
    // sends the remove message only for an object this node reports.
    if (NetFlowFlags.hosting) NetDropEntity(obj);
    ObjectSlotFree(obj);
    if (NetFlowFlags.hosting) obj->networkReference = 0;
}

void ObjectRemoveForNet(MOBJ *obj)
{
    if (!obj || !IsActive(obj)) return;
    RemovalCloseOwnerBay(obj);
    AiForgetThreat(obj);
    LockAnnounceRelease(obj);
    RemovalOwnerCountDown(obj);
    MissionObjectInvalidate(obj);
    ObjectTrailRelease(obj);
    ParticlesOffForParent(obj, nullptr);
    RemovalEjectionReset(obj);
    ObjectSlotFree(obj);
    MissionRecordMarkRemoved(obj);
    obj->terrainLinks[0] = 0;
    obj->terrainLinks[1] = 0;
    obj->networkReference = 0;
}

void ObjectRemove_C(MOBJ *obj)
{
    if (!obj) return;
    if (IsActive(obj)) {
        ObjectTrailRelease(obj);
        RemovalEjectionReset(obj);
        obj->Flags1 &= (uint8_t)~(FLAGS1_DESTROYED | FLAGS1_EXPLODING);
        ObjectSlotFree(obj);
    }
    obj->networkReference = 0;
}

// ---- Groups ---------------------------------------------------------------------------------

void ObjectRemoveGroup(MOBJ *obj)
{
    if (!obj) return;
    const uint16_t group = obj->ownerRef;
    // Weapons and crew of the first three members found belong to the group as well.
    int firstMembers[3];
    int found = 0;
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *m = SimObjectSlot(slot);
        if (!m) return;
        if (m == obj || !IsActive(m)) continue;
        bool member = m->ownerRef == group;
        for (int i = 0; i < found && !member; i++) member = m->ownerRef == firstMembers[i];
        if (!member) continue;
        if (found < 3) firstMembers[found++] = slot;
        if (!OwnerIsRecord(group) && slot == group) continue;  // the group's own leader stays
        NetEntityRemove_C(m);
        ObjectRemove_C(m);
    }
}

void GroupLeaderSuccession(MOBJ *dead)
{
    if (!dead || !ObjectReferencedByMission(dead)) return;
    int deadSlot = ObjectSlotOf(dead);
    if (deadSlot < 0) return;
    const uint32_t deadLeader = LeaderOfSlot(deadSlot);
    const uint16_t deadTarget = TargetOfSlot(deadSlot);
    MOBJ *newLeader = nullptr;
    uint32_t newLeaderWord = 0;
    for (int slot = 0; slot < OBJECT_TABLE_SLOTS; slot++) {
        MOBJ *m = SimObjectSlot(slot);
        if (m == dead || !IsActive(m) || m->leaderWord != deadLeader) continue;
        if (m->Flags1 & (FLAGS1_DESTROYED | FLAGS1_EXPLODING)) continue;
        if (m->Flags5 & FLAGS5_DAMAGED) continue;
        if (m->ownerRef == dead->ownerRef || !ObjectReferencedByMission(m)) continue;
        if (!newLeader) {
            // The first eligible member leads, and leaders name themselves.
            newLeader = m;
            newLeaderWord = LeaderOfSlot(slot);
            m->leaderWord = newLeaderWord;
            MissionObjectSwap(dead, m);
            continue;
        }
        m->leaderWord = newLeaderWord;
        const uint16_t newTarget = TargetOfSlot(ObjectSlotOf(newLeader));
        if (m->Flags0 & FLAGS0_ENGAGED) {
            // An engaged object follows its threat now; its formation task is the saved one.
            SituationRecord *situation = ObjectSituation(m);
            if (situation && situation->savedTarget == deadTarget) situation->savedTarget = newTarget;
        } else if (m->target == deadTarget) {
            m->target = newTarget;
        }
    }
}

