// Mission-object records: the record's byte layout, object references and type ids, the block,
// the id cross tables from the script list, the lookups, the links to the object table and the
// list of placed record-only objects.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/debuglog.h"
#include "mission/misnobj.h"
#include "sim/objtable.h"
#include "tests/mission/image_fixture.h"

namespace {

// Each field written through the record lands at its offset in the block's bytes, with its
// width, and nowhere else.
TEST(MissionRecord, FieldsLieAtTheirOffsetsInTheBytes)
{
    // Every byte a setter stores is non-zero (A1 to A4), so on a cleared block the non-zero bytes
    // are exactly those the field covers.
    struct Case {
        uint32_t offset;
        uint32_t width;
        std::function<void(MissionObjectRecord &)> set;
    };
    // Of the longer arrays only the first and last elements are tried: varReaction[6] must lie at
    // 0x100 + 6 * 4 = 0x118, and varEngageRange[6] at 0x11C + 24 = 0x134. The stores are filled
    // whole, 40 bytes from 0x150, ending right before altitudeWord at 0x178.
    const Case cases[] = {
        {0x000, 4, [](MissionObjectRecord &r) { r.objectRef = 0xA1A2A3A4; }},
        {0x004, 4, [](MissionObjectRecord &r) { r.scriptStart = 0xA1A2A3A4; }},
        {0x008, 4, [](MissionObjectRecord &r) { r.placedBy = 0xA1A2A3A4; }},
        {0x00C, 4, [](MissionObjectRecord &r) { r.fracX = 0xA1A2A3A4; }},
        {0x010, 4, [](MissionObjectRecord &r) { r.altitude = (int32_t)0xA1A2A3A4; }},
        {0x014, 4, [](MissionObjectRecord &r) { r.fracZ = 0xA1A2A3A4; }},
        {0x018, 4, [](MissionObjectRecord &r) { r.requestedAltitude = (int32_t)0xA1A2A3A4; }},
        {0x01C, 12, [](MissionObjectRecord &r) { r.origin[0] = r.origin[1] = r.origin[2] = (int32_t)0xA1A2A3A4; }},
        {0x028, 1, [](MissionObjectRecord &r) { r.zoneX = 0xA4; }},
        {0x029, 1, [](MissionObjectRecord &r) { r.zoneZ = 0xA4; }},
        {0x02A, 2, [](MissionObjectRecord &r) { r.opcode = 0xA3A4; }},
        {0x02C, 4, [](MissionObjectRecord &r) { r.id = (int32_t)0xA1A2A3A4; }},
        {0x032, 1, [](MissionObjectRecord &r) { r.skill = 0xA4; }},
        {0x033, 1, [](MissionObjectRecord &r) { r.samsLaunched = 0xA4; }},
        {0x034, 4, [](MissionObjectRecord &r) { r.worldX = (int32_t)0xA1A2A3A4; }},
        {0x038, 4, [](MissionObjectRecord &r) { r.worldZ = (int32_t)0xA1A2A3A4; }},
        {0x03C, 4, [](MissionObjectRecord &r) { r.gridColumn = (int32_t)0xA1A2A3A4; }},
        {0x040, 4, [](MissionObjectRecord &r) { r.gridRow = (int32_t)0xA1A2A3A4; }},
        {0x044, 4, [](MissionObjectRecord &r) { r.terrainCell = 0xA1A2A3A4; }},
        {0x048, 4, [](MissionObjectRecord &r) { r.terrainCell2 = 0xA1A2A3A4; }},
        {0x050, 4, [](MissionObjectRecord &r) { r.flags = 0xA1A2A3A4; }},
        {0x056, 1, [](MissionObjectRecord &r) { r.invalid = 0xA4; }},
        {0x057, 1, [](MissionObjectRecord &r) { r.destroyed = 0xA4; }},
        {0x058, 4, [](MissionObjectRecord &r) { r.delayDeadline = (int32_t)0xA1A2A3A4; }},
        {0x05C, 4, [](MissionObjectRecord &r) { r.resetWord = (int32_t)0xA1A2A3A4; }},
        {0x060, 4, [](MissionObjectRecord &r) { r.targetedBy = (int32_t)0xA1A2A3A4; }},
        {0x064, 4, [](MissionObjectRecord &r) { r.reactedTo = (int32_t)0xA1A2A3A4; }},
        {0x068, 4, [](MissionObjectRecord &r) { r.evadeMark = (int32_t)0xA1A2A3A4; }},
        {0x06C, 4, [](MissionObjectRecord &r) { r.evadeReason = (int32_t)0xA1A2A3A4; }},
        {0x073, 1, [](MissionObjectRecord &r) { r.sideCopy = 0xA4; }},
        {0x074, 4, [](MissionObjectRecord &r) { r.samNextLaunch = (int32_t)0xA1A2A3A4; }},
        {0x07E, 1, [](MissionObjectRecord &r) { r.markFlags = 0xA4; }},
        {0x082, 1, [](MissionObjectRecord &r) { r.deckSpot = 0xA4; }},
        {0x083, 1, [](MissionObjectRecord &r) { r.speedLevel = 0xA4; }},
        {0x084, 4, [](MissionObjectRecord &r) { r.typeIdCopy = 0xA1A2A3A4; }},
        {0x088, 4, [](MissionObjectRecord &r) { r.vehicleRecord = 0xA1A2A3A4; }},
        {0x090, 4, [](MissionObjectRecord &r) { r.burstTarget = 0xA1A2A3A4; }},
        {0x096, 2, [](MissionObjectRecord &r) { r.speedX6 = (int16_t)0xA3A4; }},
        {0x0A2, 2, [](MissionObjectRecord &r) { r.modelSlot = 0xA3A4; }},
        {0x0C0, 4, [](MissionObjectRecord &r) { r.varType = 0xA1A2A3A4; }},
        {0x0C4, 4, [](MissionObjectRecord &r) { r.varSkill = (int32_t)0xA1A2A3A4; }},
        {0x0CC, 4, [](MissionObjectRecord &r) { r.varSide = (int32_t)0xA1A2A3A4; }},
        {0x0D4, 4, [](MissionObjectRecord &r) { r.varEndConditions = 0xA1A2A3A4; }},
        {0x0D8, 4, [](MissionObjectRecord &r) { r.varDestruction = 0xA1A2A3A4; }},
        {0x0E0, 4, [](MissionObjectRecord &r) { r.varName = 0xA1A2A3A4; }},
        {0x0E8, 4, [](MissionObjectRecord &r) { r.varSeek = (int32_t)0xA1A2A3A4; }},
        {0x0FC, 4, [](MissionObjectRecord &r) { r.varAiMode = (int32_t)0xA1A2A3A4; }},
        {0x100, 4, [](MissionObjectRecord &r) { r.varReaction[0] = (int32_t)0xA1A2A3A4; }},
        {0x118, 4, [](MissionObjectRecord &r) { r.varReaction[6] = (int32_t)0xA1A2A3A4; }},
        {0x11C, 4, [](MissionObjectRecord &r) { r.varEngageRange[0] = (int32_t)0xA1A2A3A4; }},
        {0x134, 4, [](MissionObjectRecord &r) { r.varEngageRange[6] = (int32_t)0xA1A2A3A4; }},
        {0x14C, 4, [](MissionObjectRecord &r) { r.varFuel = (int32_t)0xA1A2A3A4; }},
        {0x150, 40, [](MissionObjectRecord &r) { for (auto &s : r.stores) s.code = s.count = 0xA3A4; }},
        {0x178, 4, [](MissionObjectRecord &r) { r.altitudeWord = 0xA1A2A3A4; }},
        {0x17C, 4, [](MissionObjectRecord &r) { r.startHeading = (int32_t)0xA1A2A3A4; }},
        {0x180, 4, [](MissionObjectRecord &r) { r.speedKnots = (int32_t)0xA1A2A3A4; }},
        {0x184, 4, [](MissionObjectRecord &r) { r.var184 = (int32_t)0xA1A2A3A4; }},
    };
    // 396 is 0x18C, so the record goes on for four bytes after var184, which ends at 0x187.
    EXPECT_EQ(sizeof(MissionObjectRecord), 396u);
    // The image's content plays no part here; it is needed only because the scope that supplies
    // the block of records takes one.
    TestImage none(MHDR_BYTES);
    LoadedImageScope scope(none);
    // A record from inside the block, so that the bytes just before and just after it also belong
    // to the block and can be looked at below.
    MissionObjectRecord *rec = MissionRecord(3);
    ASSERT_NE(rec, nullptr);
    ASSERT_EQ((uint8_t *)rec, MissionObjectRecordAt(3));
    ASSERT_EQ(MissionRecordIndex(rec), 3);
    for (const Case &c : cases) {
        // Clears the whole block and not just record 3, so that a byte found set can only come
        // from this case's setter.
        std::memset(MissionObjectVars, 0, scope.records.size());
        c.set(*rec);
        const uint8_t *bytes = MissionObjectRecordAt(3);
        for (uint32_t i = 0; i < MISSION_OBJECT_BYTES; i++) {
            // For opcode, at 0x02A with width 2, bytes 0x2A and 0x2B must be set and the other
            // bytes of the record zero. A field that is too narrow, too wide or shifted fails at
            // the byte concerned.
            bool inside = i >= c.offset && i < c.offset + c.width;
            EXPECT_EQ(bytes[i] != 0, inside) << "field at 0x" << std::hex << c.offset << ", byte 0x" << i;
        }
        // The last byte of record 2, and below it the first byte of record 4.
        EXPECT_EQ(bytes[-1], 0);
        EXPECT_EQ(bytes[MISSION_OBJECT_BYTES], 0);
    }
}

TEST(MissionRecord, ObjectReferencesOfTableSlotsStayAboveTheSpecialValues)
{
    EXPECT_EQ(MissionRefOfSlot(0), 0x00100000u);
    // Slots lie 0x800 apart from 0x00100000, so the last one, 127, is 0x0013F800.
    EXPECT_EQ(MissionRefOfSlot(127), 0x00100000u + 127u * 0x800u);
    for (int slot : {0, 1, 64, 127}) {
        EXPECT_EQ(MissionRefSlot(MissionRefOfSlot(slot)), slot);
        // Compared as signed numbers, which puts 0xFFFFFFFF, as -1, below the reference of every
        // slot.
        EXPECT_GT((int32_t)MissionRefOfSlot(slot), (int32_t)MREC_OBJECT_PLACED);
    }
    // The last three are near misses: one byte off slot 0, one step below slot 0, and the step
    // after slot 127. A reference must hit a slot exactly; it is not rounded down to one.
    for (uint32_t ref : {0u, 0x5555u, 0xFFFFFFFFu, 0x00100001u, 0x000FF800u, 0x00100000u + 128u * 0x800u})
        EXPECT_EQ(MissionRefSlot(ref), -1) << std::hex << ref;
}

TEST(MissionRecord, TypeIdValidityRules)
{
    // The three answers are independent: 0xA0200000 is valid but out of range, 0x801C0004 in range
    // but not valid. Bit 31 alone makes an id dynamic. The range limit shows only on dynamic ids,
    // whose bits below the top three may reach 0x1FFFFF; the plain 0x01FFFFFF is larger and still
    // in range.
    const struct {
        uint32_t id;
        bool valid, inRange, dynamic;
    } cases[] = {
        {0x001C0004, true, true, false},  // the player's vehicle: plain, small
        {0x01FFFFFF, true, true, false},  // the largest plain id
        {0x02000000, false, true, false}, // above it with neither selector bit
        {0x22000000, true, true, false},  // bit 29 makes any value valid
        {0x42000000, true, true, false},  // as does bit 30
        {0xA01FFFFF, true, true, true},   // dynamic, at the range limit
        {0xA0200000, true, false, true},  // dynamic, past it
        {0xC0200000, true, false, true},
        {0x801C0004, false, true, true},  // dynamic without a selector bit: bit 31 counts
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ObjectTypeIdValid(c.id), c.valid) << std::hex << c.id;
        EXPECT_EQ(ObjectTypeIdInRange(c.id), c.inRange) << std::hex << c.id;
        EXPECT_EQ(ObjectTypeIdDynamic(c.id), c.dynamic) << std::hex << c.id;
    }
}

TEST(MissionRecord, TheBlockIsAllocatedClearedAndFreed)
{
    // The block in place is set aside and the pointer cleared first. Otherwise the allocation
    // would keep that block, as the second call below does, and the release would free it under
    // its owner.
    uint8_t *saved = MissionObjectVars;
    MissionObjectVars = nullptr;
    ASSERT_EQ(AllocMisnObjVars(), 0);
    ASSERT_NE(MissionObjectVars, nullptr);
    // ASSERT and not EXPECT, so that a block left uncleared stops at its first bad byte instead of
    // reporting hundreds of thousands.
    for (size_t i = 0; i < (size_t)MISSION_OBJECT_RECORDS * MISSION_OBJECT_BYTES; i++) ASSERT_EQ(MissionObjectVars[i], 0);
    // Marks the last record, so that reading 0 there after the second allocation shows the
    // clearing reached the end of the block.
    MissionRecord(999)->var184 = 7;
    EXPECT_EQ(MissionRecord(1000), nullptr);
    EXPECT_EQ(MissionRecord(-1), nullptr);
    // A second allocation keeps the block and clears it.
    uint8_t *block = MissionObjectVars;
    ASSERT_EQ(AllocMisnObjVars(), 0);
    EXPECT_EQ(MissionObjectVars, block);
    EXPECT_EQ(MissionRecord(999)->var184, 0);
    DeAllocMisnObjVars();
    EXPECT_EQ(MissionObjectVars, nullptr);
    // Without a block even an index in range answers null, so callers have to be ready for null
    // whatever index they pass.
    EXPECT_EQ(MissionRecord(0), nullptr);
    DeAllocMisnObjVars();  // nothing to free
    MissionObjectVars = saved;
}

// The cross tables are global and keep their content from one mission to the next. Each test
// therefore starts with all three filled with 500, a value that shows which entries
// InitObjectsXrefs wrote and which it left alone.
class MissionXref : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Junk from an earlier mission, to see what each call maps.
        for (int i = 0; i < MISSION_OBJECT_RECORDS; i++)
            MissionXrefs.commands[i] = MissionXrefs.maskedWaits[i] = MissionXrefs.swap[i] = 500;
    }
    // An id counts as mapped only when all three tables hold it. The check says nothing for id
    // 500, whose junk value equals its own number.
    static bool MapsToItself(int id)
    {
        return MissionXrefs.commands[id] == id && MissionXrefs.maskedWaits[id] == id && MissionXrefs.swap[id] == id;
    }
};

TEST_F(MissionXref, ListedIdsMapToThemselves)
{
    TestImage img;
    // Both ends of the range are in the list, and the ids are out of order, since a list need not
    // be sorted.
    img.AppendScriptList({0, 5, 999, 17});
    LoadedImageScope scope(img);
    // The error count is a running total that the tests do not reset, so they compare it with its
    // value before the call.
    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(InitObjectsXrefs(), 0);
    EXPECT_EQ(DebugInternalErrors(), errors);
    for (int id : {0, 5, 17, 999}) EXPECT_TRUE(MapsToItself(id)) << id;
    EXPECT_EQ(MissionXrefs.commands[6], 500);  // ids not listed keep what they held
}

TEST_F(MissionXref, ListsThatCannotBeHonouredAnswerMinusOne)
{
    std::vector<int32_t> thousand;
    for (int i = 0; i < 1000; i++) thousand.push_back(i);
    std::vector<int32_t> more = thousand;
    // The extra entry repeats an id that is good in itself, so the list is refused for its length
    // alone.
    more.push_back(3);
    // With noList the header's word for the list stays zero, which is an error, while a list
    // holding just its end marker is a mission without objects and answers 0. The negative id
    // tried is -2 because -1 ends a list. In the last case 7 follows the bad id, so the reading
    // has to go on past an id it refuses.
    const struct {
        const char *name;
        std::vector<int32_t> ids;
        bool noList;
        int expected;
        uint32_t errors;
    } cases[] = {
        {"no script list", {}, true, -1, 1},
        {"an empty list", {}, false, 0, 0},
        {"1000 entries", thousand, false, 0, 0},
        {"1001 entries", more, false, -1, 1},
        {"id 1000", {4, 1000, 6}, false, -1, 1},
        {"id -2", {-2, 7}, false, -1, 1},
    };
    for (const auto &c : cases) {
        // Fills the tables with junk again, so that ids mapped by one case are not taken for the
        // work of the next.
        SetUp();
        TestImage img;
        if (!c.noList) img.AppendScriptList(c.ids);
        LoadedImageScope scope(img);
        uint32_t errors = DebugInternalErrors();
        EXPECT_EQ(InitObjectsXrefs(), c.expected) << c.name;
        EXPECT_EQ(DebugInternalErrors() - errors, c.errors) << c.name;
    }
    // The good ids of a list with a bad one are mapped all the same.
    EXPECT_TRUE(MapsToItself(7));
}

TEST_F(MissionXref, AListRunningIntoTheImageEndIsRefused)
{
    TestImage img;
    // Entries are pairs of an id and a script position, so these four words are the entries of ids
    // 3 and 4. The image ends right behind them, and only its size can stop the reading.
    // AppendScriptList would have added the end marker.
    uint32_t list = img.Append({3, 0, 4, 0});  // no end marker
    img.Put32(MHDR_SCRIPT_LIST, list);
    LoadedImageScope scope(img);
    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(InitObjectsXrefs(), -1);
    EXPECT_EQ(DebugInternalErrors() - errors, 1u);
    // Entries before the point of failure are already mapped when the call answers -1; a refused
    // list does not leave the tables untouched.
    EXPECT_TRUE(MapsToItself(3));
}

TEST_F(MissionXref, LookupsRefuseIdsOutsideTheRecords)
{
    TestImage img;
    img.AppendScriptList({0, 7, 999});
    LoadedImageScope scope(img);
    ASSERT_EQ(InitObjectsXrefs(), 0);
    MissionLookup l = MissionObjectLookup(999);
    EXPECT_EQ(l.record, MissionRecord(999));
    EXPECT_FALSE(l.invalid);
    // The first id past the records, the one below them, and the largest positive number. Each
    // refused lookup counts one internal error, so the two kinds of lookup together make 2.
    for (int32_t id : {1000, -1, 0x7FFFFFFF}) {
        uint32_t errors = DebugInternalErrors();
        MissionLookup bad = MissionObjectLookup(id);
        EXPECT_EQ(bad.record, nullptr);
        EXPECT_TRUE(bad.invalid);
        bad = MissionObjectLookupMasked(id);
        EXPECT_TRUE(bad.invalid);
        EXPECT_EQ(DebugInternalErrors() - errors, 2u) << id;
    }
    // Byte 0x056 = 0xFF hides the record from every lookup; reading it is still possible.
    MissionRecord(7)->invalid = MREC_INVALID_ALL;
    EXPECT_TRUE(MissionObjectLookup(7).invalid);
    EXPECT_TRUE(MissionObjectLookupMasked(7).invalid);
    // The record pointer is still handed out for a hidden record, so a caller has to test the
    // invalid flag; a check for null would not notice.
    EXPECT_EQ(MissionObjectLookup(7).record, MissionRecord(7));
    // The masked waits map through their own table.
    MissionXrefs.maskedWaits[999] = 0;
    // The plain lookup of the same id still reaches record 999, so changing the masked table
    // redirects the masked waits and nothing else.
    EXPECT_EQ(MissionObjectLookupMasked(999).record, MissionRecord(0));
    EXPECT_EQ(MissionObjectLookup(999).record, MissionRecord(999));
}

TEST_F(MissionXref, RecordsOfTheScriptListReferToObjects)
{
    // A zeroed object table of the test's own stands in for the global one, which is put back at
    // the end of the test while this vector still exists.
    std::vector<uint8_t> table((size_t)OBJECT_TABLE_SLOTS * kMobjSize);
    uint8_t *savedTable = ObjectTableBase;
    ObjectTableBase = table.data();
    TestImage img;
    img.AppendScriptList({0, 4});
    LoadedImageScope scope(img);
    ASSERT_EQ(InitObjectsXrefs(), 0);
    // Records 4 and 8 both name slot 9, but only id 4 is in the script list, so the object counts
    // as referenced through record 4. Slot 10 is named by the unlisted record 6 alone and does not
    // count.
    MissionRecord(4)->objectRef = MissionRefOfSlot(9);
    MissionRecord(6)->objectRef = MissionRefOfSlot(10);  // id 6 is not in the list
    MissionRecord(8)->objectRef = MissionRefOfSlot(9);
    EXPECT_TRUE(ObjectReferencedByMission(SimObjectSlot(9)));
    EXPECT_FALSE(ObjectReferencedByMission(SimObjectSlot(10)));
    EXPECT_FALSE(ObjectReferencedByMission(SimObjectSlot(11)));
    // An object outside the table has no slot that a record could name, so the answer is false.
    MOBJ outside{};
    EXPECT_FALSE(ObjectReferencedByMission(&outside));

    // Invalidation marks every record naming the object, listed or not.
    MissionObjectInvalidate(SimObjectSlot(9));
    EXPECT_EQ(MissionRecord(4)->invalid, MREC_INVALID_ALL);
    EXPECT_EQ(MissionRecord(8)->invalid, MREC_INVALID_ALL);
    // Record 6 names slot 10, a different object, and must stay usable.
    EXPECT_EQ(MissionRecord(6)->invalid, 0);
    ObjectTableBase = savedTable;
}

// The list is global and holds pointers to records, here those of the scope's own block. It is
// cleared before each test, and again in TearDown, which runs before the members are destroyed, so
// that no pointer into the freed block stays behind.
class StaticList : public ::testing::Test {
protected:
    TestImage img;
    // Declared after img because it stores the address and size of the image's bytes. Members are
    // destroyed in reverse order, so the globals are put back before the image goes.
    LoadedImageScope scope{img};
    void SetUp() override { StaticObjectListClear(); }
    void TearDown() override { StaticObjectListClear(); }
    static std::vector<int> Listed()
    {
        std::vector<int> v;
        // The walk has no count to go by and relies on the null pointer that ends the list.
        for (MissionObjectRecord **p = StaticObjectList; *p; ++p) v.push_back(MissionRecordIndex(*p));
        return v;
    }
};

TEST_F(StaticList, APlacedRecordIsListedOnce)
{
    EXPECT_EQ(StaticObjectListAdd(MissionRecord(12)), 0);
    EXPECT_EQ(StaticObjectListAdd(MissionRecord(30)), 0);
    // Adding a listed record again also answers 0, so 0 means that the record is in the list, not
    // that it was added by this call.
    EXPECT_EQ(StaticObjectListAdd(MissionRecord(12)), 0);
    EXPECT_EQ(Listed(), (std::vector<int>{12, 30}));
    EXPECT_TRUE(StaticObjectListContains(MissionRecord(30)));
    EXPECT_FALSE(StaticObjectListContains(MissionRecord(31)));
}

TEST_F(StaticList, RemovalKeepsTheOrderOfTheOthers)
{
    for (int i : {5, 6, 7, 8}) StaticObjectListAdd(MissionRecord(i));
    EXPECT_EQ(StaticObjectListRemove(MissionRecord(6)), 1);
    // The later entries move up by one. Filling the gap with the last entry would give 5, 8, 7
    // instead.
    EXPECT_EQ(Listed(), (std::vector<int>{5, 7, 8}));
    // The answer is the number of entries removed, so a record no longer listed gives 0 and
    // changes nothing.
    EXPECT_EQ(StaticObjectListRemove(MissionRecord(6)), 0);
    EXPECT_EQ(StaticObjectListRemove(MissionRecord(8)), 1);
    EXPECT_EQ(StaticObjectListRemove(MissionRecord(5)), 1);
    EXPECT_EQ(Listed(), (std::vector<int>{7}));
    // A record that comes back goes to the end; its old place before 7 is not remembered.
    StaticObjectListAdd(MissionRecord(5));
    EXPECT_EQ(Listed(), (std::vector<int>{7, 5}));
}

TEST_F(StaticList, AFullListRefusesTheNextWithAnInternalError)
{
    // Every entry is a different record, since a repeated one would take no place and the list
    // would not fill up.
    for (int i = 0; i < STATIC_OBJECT_LIST_MAX; i++) ASSERT_EQ(StaticObjectListAdd(MissionRecord(i)), 0);
    // A record outside the block cannot equal any of those listed, so the refusal comes from the
    // full list and not from a duplicate.
    std::vector<MissionObjectRecord> outside(1);
    uint32_t errors = DebugInternalErrors();
    EXPECT_EQ(StaticObjectListAdd(&outside[0]), 1);
    EXPECT_EQ(DebugInternalErrors() - errors, 1u);
    EXPECT_FALSE(StaticObjectListContains(&outside[0]));
    // The array has one place more than the maximum, and a refused addition must leave the null
    // there, or the walk in Listed would run on past the end.
    EXPECT_EQ(StaticObjectList[STATIC_OBJECT_LIST_MAX], nullptr);
    // Removing from a full list shifts the end marker in.
    EXPECT_EQ(StaticObjectListRemove(MissionRecord(0)), 1);
    EXPECT_EQ(Listed().size(), (size_t)STATIC_OBJECT_LIST_MAX - 1);
    // Record 0 is gone and record 1 has moved to the front, so the order holds for a full list as
    // well.
    EXPECT_EQ(Listed().front(), 1);
    // One removal frees one place, and the record refused before is now accepted.
    EXPECT_EQ(StaticObjectListAdd(&outside[0]), 0);
}

}  // namespace
