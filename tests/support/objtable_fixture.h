// A fixture for the simulation's tests: an object table and a mission-object block of the
// test's own, with the links between their records.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "mission/mission.h"
#include "sim/objtable.h"

class ObjectTableFixture : public ::testing::Test {
protected:
    std::vector<uint8_t> table = std::vector<uint8_t>((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    std::vector<uint8_t> records =
        std::vector<uint8_t>((size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES);
    uint8_t *savedVars = nullptr;

    void SetUp() override
    {
        ObjectTableBase = table.data();
        savedVars = MissionObjectVars;
        MissionObjectVars = records.data();
    }
    void TearDown() override
    {
        ObjectTableBase = nullptr;
        MissionObjectVars = savedVars;
    }
    static MOBJ *Slot(int slot) { return SimObjectSlot(slot); }
    // The object of the slot made active with the type word.
    static MOBJ *Aircraft(int slot, uint32_t type)
    {
        MOBJ *obj = Slot(slot);
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->type = type;
        return obj;
    }
    // Links the object and mission-object record `index` both ways; the record.
    static uint8_t *Link(MOBJ *obj, int index)
    {
        uint8_t *rec = MissionObjectRecordAt(index);
        uint32_t ref = MissionRefOfSlot(ObjectSlotOf(obj));
        int32_t id = index;
        std::memcpy(rec + MREC_OBJECT, &ref, sizeof ref);
        std::memcpy(rec + MREC_ID, &id, sizeof id);
        obj->missionRecordHandle = HandleOfIndex(index);
        return rec;
    }
    static uint32_t RecordWord(int index, size_t offset)
    {
        uint32_t v;
        std::memcpy(&v, MissionObjectRecordAt(index) + offset, sizeof v);
        return v;
    }
};
