// Mission-object records: the block, the id cross tables built from the image's script list,
// the id lookups, the links to the object table and the list of placed record-only objects.
// Ids taken from the image are checked against the 1000 records before any table is indexed.
#include "mission/misnobj.h"

#include <cstring>

#include "core/debuglog.h"
#include "core/memory.h"
#include "mission/missionimage.h"
#include "sim/objtable.h"

// Ids, indexes and object slots are all turned into records of one heap block here.
// AllocMisnObjVars has to come first, since without the block the lookups give a null record, and
// InitObjectsXrefs then fills the tables from the image. A lookup goes from id to table entry to
// record, checking the id and the index on the way. The placed list holds plain pointers into the
// block and owns nothing.
uint8_t *MissionObjectVars;
MissionXrefTables MissionXrefs;
// The extra last place is never filled by StaticObjectListAdd, so a full list still ends in null
// and the removal can read one place ahead.
MissionObjectRecord *StaticObjectList[STATIC_OBJECT_LIST_MAX + 1];

static const size_t kBlockBytes = (size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES;

int AllocMisnObjVars(void)
{
    // A second call keeps the block and only clears it, so record pointers stay good but their
    // contents are gone.
    if (!MissionObjectVars) MissionObjectVars = static_cast<uint8_t *>(MemAlloc(kBlockBytes));
    if (!MissionObjectVars) return 1;
    std::memset(MissionObjectVars, 0, kBlockBytes);
    return 0;
}

void DeAllocMisnObjVars(void)
{
    SimLog(LOG_STARTSTOP, "DeAllocMisnObjVars()\n");
    if (MissionObjectVars) MemFreeAndNull(&MissionObjectVars);
}

uint8_t *MissionObjectRecordAt(int index)
{
    if (!MissionObjectVars || index < 0 || index >= MISSION_OBJECT_RECORDS) return nullptr;
    return MissionObjectVars + (size_t)index * MISSION_OBJECT_BYTES;
}

MissionObjectRecord *MissionRecord(int index)
{
    return reinterpret_cast<MissionObjectRecord *>(MissionObjectRecordAt(index));
}

int MissionRecordIndex(const MissionObjectRecord *rec)
{
    if (!MissionObjectVars || !rec) return -1;
    const uint8_t *p = reinterpret_cast<const uint8_t *>(rec);
    if (p < MissionObjectVars || p >= MissionObjectVars + kBlockBytes) return -1;
    size_t off = (size_t)(p - MissionObjectVars);
    // Only the first byte of a record counts: offset 792 gives index 2, while 800 leaves a
    // remainder of 8 and gives -1.
    if (off % MISSION_OBJECT_BYTES) return -1;
    return (int)(off / MISSION_OBJECT_BYTES);
}

// ---- Id cross tables ------------------------------------------------------------------------

static bool IdInRange(int32_t id) { return id >= 0 && id < MISSION_OBJECT_RECORDS; }

int InitObjectsXrefs(void)
{
    MissionImageRef img = MissionImage();
    if (!MissionScriptListAt(img)) {
        DebugTrap();
        return -1;
    }
    int result = 0;
    ScriptListEntry e;
    // Declared outside the loop because the check after it reads the entry at i, which is then
    // 1000.
    int i = 0;
    for (; i < SCRIPT_LIST_MAX; i++) {
        int r = MissionScriptEntryRead(img, i, &e);
        if (r == MISSION_TABLE_CUT) return -1;  // counted by the walk
        if (r == MISSION_TABLE_END) return result;
        if (!IdInRange(e.id)) {
            DebugTrap();
            // A bad id spoils the result but not the walk, so the entries after it are still
            // mapped.
            result = -1;
            continue;
        }
        // Ids the image does not list are left alone and keep whatever the tables held before.
        MissionXrefs.commands[e.id] = e.id;
        MissionXrefs.maskedWaits[e.id] = e.id;
        MissionXrefs.swap[e.id] = e.id;
    }
    // A 1001st entry that is not the end marker: the list is longer than honoured.
    if (MissionScriptEntryRead(img, i, &e) != MISSION_TABLE_END) {
        DebugTrap();
        return -1;
    }
    return result;
}

// ---- Lookups ----------------------------------------------------------------------------------

static MissionLookup LookupThrough(const int32_t *table, int32_t id)
{
    if (!IdInRange(id) || !MissionObjectVars) {
        DebugTrap();
        return MissionLookup{nullptr, true};
    }
    // The index from the table is checked again by MissionRecord, so an entry outside the block
    // ends in the trap below and not in a stray pointer.
    MissionObjectRecord *rec = MissionRecord(table[id]);
    if (!rec) {
        DebugTrap();
        return MissionLookup{nullptr, true};
    }
    // An invalid record is still handed out with its mark, so the caller decides whether the mark
    // matters; MissionCheckEnd ignores it.
    return MissionLookup{rec, (rec->invalid & MREC_INVALID_BIT) != 0};
}

MissionLookup MissionObjectLookup(int32_t id) { return LookupThrough(MissionXrefs.commands, id); }
MissionLookup MissionObjectLookupMasked(int32_t id) { return LookupThrough(MissionXrefs.maskedWaits, id); }

bool ObjectReferencedByMission(const MOBJ *obj)
{
    int slot = ObjectSlotOf(obj);
    if (slot < 0 || !MissionObjectVars) return false;
    // Records name a table object by a number, not a pointer: slot 3 is 0x00100000 + 3 x 0x800 =
    // 0x00101800.
    uint32_t ref = MissionRefOfSlot(slot);
    MissionImageRef img = MissionImage();
    ScriptListEntry e;
    for (int i = 0; i < SCRIPT_LIST_MAX && MissionScriptEntryRead(img, i, &e) == MISSION_ENTRY; i++) {
        // Ids outside the records were counted when the cross tables were built.
        if (!IdInRange(e.id)) continue;
        MissionObjectRecord *rec = MissionRecord(MissionXrefs.commands[e.id]);
        if (rec && rec->objectRef == ref) return true;
    }
    return false;
}

void MissionObjectInvalidate(const MOBJ *obj)
{
    int slot = ObjectSlotOf(obj);
    if (slot < 0 || !MissionObjectVars) return;
    uint32_t ref = MissionRefOfSlot(slot);
    for (int i = 0; i < MISSION_OBJECT_RECORDS; i++) {
        MissionObjectRecord *rec = MissionRecord(i);
        // No null test is needed, as the block exists and i stays in range. The walk goes on after
        // a match because several records may refer to one object. The reference itself stays, so
        // ObjectReferencedByMission still finds it.
        if (rec->objectRef == ref) rec->invalid = MREC_INVALID_ALL;
    }
}

// ---- Placed record-only objects --------------------------------------------------------------

static int ListFind(const MissionObjectRecord *rec)
{
    for (int i = 0; i < STATIC_OBJECT_LIST_MAX && StaticObjectList[i]; i++)
        if (StaticObjectList[i] == rec) return i;
    return -1;
}

int StaticObjectListAdd(MissionObjectRecord *rec)
{
    // A null or already listed record also answers 0, so 0 does not prove that something was
    // added.
    if (!rec || ListFind(rec) >= 0) return 0;
    for (int i = 0; i < STATIC_OBJECT_LIST_MAX; i++) {
        // Removal leaves no gaps, so the first null place is the end of the list and filling it
        // keeps the order of placement.
        if (!StaticObjectList[i]) {
            StaticObjectList[i] = rec;
            return 0;
        }
    }
    DebugTrap();
    return 1;
}

int StaticObjectListRemove(const MissionObjectRecord *rec)
{
    int i = rec ? ListFind(rec) : -1;
    if (i < 0) return 0;
    // Removing A from A, B, C copies B, C and the closing null down one place each. In a full list
    // the last step copies the null from the extra place.
    for (; i < STATIC_OBJECT_LIST_MAX && StaticObjectList[i]; i++) StaticObjectList[i] = StaticObjectList[i + 1];
    return 1;
}

bool StaticObjectListContains(const MissionObjectRecord *rec) { return rec && ListFind(rec) >= 0; }

// Only the pointers are cleared; the records they named are untouched.
void StaticObjectListClear(void) { std::memset(StaticObjectList, 0, sizeof StaticObjectList); }
