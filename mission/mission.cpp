// Missions. Not built yet: the object variable block is allocated and freed; no mission is
// loaded.
#include "mission/mission.h"

#include <cstring>

#include "core/flowstate.h"
#include "core/memory.h"
#include "sim/objtable.h"

uint8_t *MissionObjectVars;

// No mission data exists yet: a run that is not looking for a host counts as loaded.
int MissionInit(void)
{
    MissionLoaded = LookingForHost ? 0 : 1;
    return 0;
}
void MissionReset(void) {}

void AllocMisnObjVars(void)
{
    if (MissionObjectVars) return;
    size_t bytes = (size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES;
    MissionObjectVars = static_cast<uint8_t *>(MemAlloc(bytes));
    if (MissionObjectVars) std::memset(MissionObjectVars, 0, bytes);
}

void DeAllocMisnObjVars(void)
{
    if (MissionObjectVars) MemFreeAndNull(&MissionObjectVars);
}

void MissionSetStartView(void) {}
void MissionBindSnObjects(void) {}
void MissionStartHook(void) {}
uint8_t MissionScriptGate;

uint8_t *MissionObjectRecordAt(int index)
{
    if (!MissionObjectVars || index < 0 || index >= MISSION_OBJECT_RECORDS) return nullptr;
    return MissionObjectVars + (size_t)index * MISSION_OBJECT_BYTES;
}

static uint32_t RecordObjectRef(const uint8_t *rec)
{
    uint32_t ref;
    std::memcpy(&ref, rec + MREC_OBJECT, sizeof ref);
    return ref;
}

// Until the mission image is loaded every record counts as one of its script list; records
// of ids the list does not hold never refer to an object.
bool ObjectReferencedByMission(const MOBJ *obj)
{
    int slot = ObjectSlotOf(obj);
    if (slot < 0 || !MissionObjectVars) return false;
    for (int i = 0; i < MISSION_OBJECT_RECORDS; i++)
        if (RecordObjectRef(MissionObjectRecordAt(i)) == HandleOfIndex(slot)) return true;
    return false;
}

void MissionObjectInvalidate(const MOBJ *obj)
{
    int slot = ObjectSlotOf(obj);
    if (slot < 0 || !MissionObjectVars) return;
    for (int i = 0; i < MISSION_OBJECT_RECORDS; i++) {
        uint8_t *rec = MissionObjectRecordAt(i);
        if (RecordObjectRef(rec) == HandleOfIndex(slot)) rec[MREC_INVALID] = MREC_INVALID_ALL;
    }
}

void MissionObjectSwap(MOBJ *, MOBJ *) {}
