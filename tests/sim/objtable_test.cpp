// The object table: slot lookups and checked links, the three removals with their shared
// steps, the re-arm clearing, the group removal and the leader succession, the ground-start
// test, and every routine on a missing table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/debuglog.h"
#include "mission/mission.h"
#include "mission/missionimage.h"
#include "net/netgame.h"
#include "render/trails.h"
#include "sim/objtable.h"
#include "tests/support/objtable_fixture.h"
#include "world/worlddata.h"

// Each test runs on the shared fixture's object table plus a small hand-built mission image. SetUp
// clears the network flags, so a test is single-player until it sets them itself.
class ObjectTableTest : public ObjectTableFixture {
protected:
    // A mission image whose script list holds the ids 0..127, so the records of those ids
    // are the mission's.
    std::vector<uint8_t> image;
    // Taken just before the image pointer goes into the global. TearDown must put it back, or
    // WorldDataFiles would keep pointing into the vector of a fixture that has been destroyed.
    WorldDataFilesRec savedFiles{};

    void SetUp() override
    {
        ObjectTableFixture::SetUp();
        NetFlowFlags = NetFlowFlagsRec{};
        image.assign(MHDR_BYTES, 0);
        // The list offset equals the header size, so the list starts at the first byte after the
        // header, which is where the entries below are appended.
        uint32_t list = MHDR_BYTES;
        std::memcpy(image.data() + MHDR_SCRIPT_LIST, &list, 4);
        // The loop runs one pass past the last slot on purpose: ids 0 to 127 are real entries and
        // the extra pass appends id -1, which closes the list. Each entry is two 32-bit words, 8
        // bytes.
        for (int32_t id = 0; id <= OBJECT_TABLE_SLOTS; id++) {
            int32_t entry[2] = {id < OBJECT_TABLE_SLOTS ? id : -1, 0};
            image.insert(image.end(), (const uint8_t *)entry, (const uint8_t *)entry + 8);
        }
        savedFiles = WorldDataFiles;
        // The pointer may only be taken after the last insert, because a growing vector can move
        // its storage.
        WorldDataFiles.missionData = image.data();
        WorldDataFiles.missionDataSize = (int32_t)image.size();
        // This comes last, with the image already in place. A failure here is fatal in SetUp, so
        // the test body is not run.
        ASSERT_EQ(InitObjectsXrefs(), 0);
    }
    void TearDown() override
    {
        ObjectTableFixture::TearDown();
        NetFlowFlags = NetFlowFlagsRec{};
        WorldDataFiles = savedFiles;
    }
    // An active object in a clean slot.
    static MOBJ *Spawn(int slot, uint16_t owner)
    {
        // The whole slot is zeroed first, so nothing from an earlier case survives and the mission
        // record handle starts at 0 until Link is called. An owner equal to the slot number makes
        // the object its own owner.
        MOBJ *obj = Slot(slot);
        *obj = MOBJ{};
        obj->Flags0 = FLAGS0_ACTIVE;
        obj->ownerRef = owner;
        obj->type = 0x203;
        return obj;
    }
    // ORs the eleven flag bytes together, so one comparison with 0 shows that all of them are
    // clear. A single bit left in one byte makes the result non-zero.
    static uint8_t FlagBytesOr(const MOBJ *obj)
    {
        return obj->Flags0 | obj->Flags1 | obj->Flags2 | obj->Flags3 | obj->Flags4 | obj->Flags5 |
               obj->Flags6 | obj->Flags7 | obj->Flags8 | obj->Flags9 | obj->Flags10;
    }
};

// The pool is a half-open byte range: its first and last bytes are inside, while the byte before
// it and the one just past it are outside.
TEST_F(ObjectTableTest, SlotsAreByteOffsetsOfTheOneBlock)
{
    EXPECT_EQ(IsOutsideObjectPool(table.data()), 0);
    EXPECT_EQ(IsOutsideObjectPool(table.data() + table.size() - 1), 0);
    EXPECT_EQ(IsOutsideObjectPool(table.data() + table.size()), 1);
    EXPECT_EQ(IsOutsideObjectPool(table.data() - 1), 1);
    EXPECT_EQ(ObjectSlotOf(Slot(0)), 0);
    EXPECT_EQ(ObjectSlotOf(Slot(127)), 127);
    // An address in the middle of a slot belongs to that slot: offset 5 * 2048 + 100 = 10340,
    // divided by 2048 and rounded down, gives 5.
    EXPECT_EQ(ObjectSlotOf(reinterpret_cast<MOBJ *>(table.data() + 5 * 2048 + 100)), 5);
    // An object on the stack lies outside the block and has no slot number, so callers must be
    // ready for -1.
    MOBJ pseudo{};
    EXPECT_EQ(ObjectSlotOf(&pseudo), -1);
    EXPECT_EQ(Slot(128), nullptr);
}

TEST_F(ObjectTableTest, LinksReadFromARecordAreChecked)
{
    MOBJ *obj = Spawn(5, 5);
    // The error counter is global and keeps growing, so the checks compare against this starting
    // value and not against 0.
    uint32_t traps = DebugInternalErrors();
    EXPECT_EQ(ObjectMissionRecord(obj), nullptr);  // handle 0: none, no error
    EXPECT_EQ(DebugInternalErrors(), traps);

    Link(obj, 12);
    EXPECT_EQ(ObjectMissionRecord(obj), MissionObjectRecordAt(12));
    EXPECT_EQ(ObjectSituation(obj), &SituationRecords[12]);

    obj->missionRecordHandle = 1001;  // past the 1000 records
    EXPECT_EQ(ObjectMissionRecord(obj), nullptr);
    // The handle is in range this time, but its record was never linked to an object. It counts
    // one error like the range failure before it, which makes two.
    obj->missionRecordHandle = HandleOfIndex(13);  // a record that names no object: stale
    EXPECT_EQ(ObjectMissionRecord(obj), nullptr);
    EXPECT_EQ(DebugInternalErrors(), traps + 2);

    Spawn(9, 9);
    obj->parentSlot = 9;
    EXPECT_EQ(ObjectParent(obj), Slot(9));
    obj->parentSlot = 10;  // a free slot
    EXPECT_EQ(ObjectParent(obj), nullptr);
    obj->parentSlot = 200;  // outside the table
    EXPECT_EQ(ObjectParent(obj), nullptr);
    // The good parent in slot 9 added nothing; the free slot and the slot outside the table added
    // one error each, on top of the two from the record handles.
    EXPECT_EQ(DebugInternalErrors(), traps + 4);
}

// Step (c): one weapon fewer in flight for its owner, an object of the table or, with bit 15,
// a record-only launcher's mission-object record; never below 0.
TEST_F(ObjectTableTest, RemovalCountsTheOwnersWeaponsDown)
{
    enum : uint16_t { REC = OWNER_RECORD_BIT };
    struct Case {
        const char *name;
        uint16_t owner;
        uint8_t before, after;
        uint32_t traps;
    } cases[] = {
        {"launcher with two in flight", 3, 2, 1, 0},
        {"launcher with none left", 3, 0, 0, 0},
        {"record-only site", REC | 7, 3, 2, 0},
        {"record-only site with none left", REC | 7, 0, 0, 0},
        {"record index past the records", REC | 1000, 3, 3, 1},
        {"slot past the table", 300, 2, 2, 1},
    };
    // Every case rebuilds launcher, records and weapon, since the removal changes them. Owner
    // 0x8007 means record 7, while owner 3 means slot 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MOBJ *launcher = Spawn(3, 3);
        launcher->weaponsInFlight = c.before;
        MissionObjectRecordAt(7)[MREC_SAMS_LAUNCHED] = c.before;
        // Record 999 is the last one and serves as a sentinel. If index 1000 were clamped to the
        // end instead of being refused, this count would drop.
        MissionObjectRecordAt(999)[MREC_SAMS_LAUNCHED] = c.before;
        MOBJ *weapon = Spawn(20, c.owner);
        weapon->type = 0x001;
        weapon->Flags3 = FLAGS3_LAUNCHED;
        uint32_t traps = DebugInternalErrors();
        ObjectRemove(weapon);
        // Reads back the place the owner kind points to. For the two bad owners it reads record 7
        // or slot 3, which were set to the same starting count and must not have moved.
        uint8_t count = OwnerIsRecord(c.owner) ? MissionObjectRecordAt(7)[MREC_SAMS_LAUNCHED]
                                               : launcher->weaponsInFlight;
        EXPECT_EQ(count, c.after);
        EXPECT_EQ(MissionObjectRecordAt(999)[MREC_SAMS_LAUNCHED], c.before);
        EXPECT_EQ(DebugInternalErrors(), traps + c.traps);
        // The weapon itself is freed in every case, even when its owner reference is bad and
        // counts an error.
        EXPECT_EQ(FlagBytesOr(weapon), 0);
    }
}

// Step (d), in each of the three removals.
TEST_F(ObjectTableTest, RemovalForgetsEjectionsUpToTheThirdStage)
{
    const struct {
        uint8_t before, after;
    } cases[] = {{0, 0}, {1, 0}, {3, 0}, {4, 4}, {5, 5}};
    void (*const removals[])(MOBJ *) = {ObjectRemove, ObjectRemoveForNet, ObjectRemove_C};
    for (auto remove : removals)
        for (const auto &c : cases) {
            // The object is spawned anew for each value, because the previous removal cleared its
            // active flag and a removal skips the ejection step on an inactive slot.
            MOBJ *obj = Spawn(8, 8);
            obj->ejectionState = c.before;
            remove(obj);
            EXPECT_EQ(obj->ejectionState, c.after) << (int)c.before;
        }
}

TEST_F(ObjectTableTest, SinglePlayerRemovalFreesTheSlotAndInvalidatesItsRecords)
{
    MOBJ *obj = Spawn(5, 5);
    obj->Flags1 = FLAGS1_DESTROYED | FLAGS1_EXPLODING;
    // Resetting the trails first gives this object the first trail, which the later check of
    // ObjectTrails[0] relies on.
    ObjectTrailsReset();
    ASSERT_EQ(ObjectTrailAttach(obj), 0);
    obj->networkReference = 0x01000007;
    Link(obj, 12);
    // A control object in the next slot with the next record: the removal must invalidate record
    // 12 only and leave slot 6 active.
    Link(Spawn(6, 6), 13);
    ObjectRemove(obj);
    EXPECT_EQ(FlagBytesOr(obj), 0);
    EXPECT_EQ(obj->attachmentHandle, 0u);
    EXPECT_EQ(ObjectTrails[0].flags & TRAIL_IN_USE, 0);
    EXPECT_EQ(obj->type, 0x203u);                    // the rest stays until the slot is reused
    EXPECT_EQ(obj->networkReference, 0x01000007u);   // cleared only by a host
    EXPECT_EQ(MissionObjectRecordAt(12)[MREC_INVALID], MREC_INVALID_ALL);
    EXPECT_EQ(MissionObjectRecordAt(13)[MREC_INVALID], 0);
    EXPECT_NE(Slot(6)->Flags0 & FLAGS0_ACTIVE, 0);

    // A free slot is left alone.
    Slot(3)->weaponsInFlight = 1;
    // The freed object now names slot 3, whose count is 1. If either removal still worked on an
    // inactive object, that count would fall to 0.
    obj->ownerRef = 3;
    ObjectRemove(obj);
    ObjectRemoveForNet(obj);
    EXPECT_EQ(Slot(3)->weaponsInFlight, 1);
}

TEST_F(ObjectTableTest, HostRemovalOfAnotherObjectFreesItAndClearsItsNetworkReference)
{
    // Hosting is the only difference in mode from the single-player test, and it is what makes
    // ObjectRemove also zero the network reference. Slot 40 is not the player's slot, so the
    // object is freed and not retired.
    NetFlowFlags.hosting = 1;
    MOBJ *obj = Spawn(40, 40);
    obj->Flags1 = FLAGS1_DESTROYED;
    obj->networkReference = 0x0100002A;
    Link(obj, 40);
    ObjectRemove(obj);
    EXPECT_EQ(FlagBytesOr(obj), 0);
    EXPECT_EQ(obj->networkReference, 0u);
    EXPECT_EQ(MissionObjectRecordAt(40)[MREC_INVALID], MREC_INVALID_ALL);
}

// In a network game a player's aircraft is retired and waits for its restart; its slot and
// record stay, and a second removal does not count its weapons again.
TEST_F(ObjectTableTest, NetworkPlayersAircraftIsRetiredForItsRestart)
{
    const struct {
        const char *name;
        bool host;
        uint8_t ejection;
        // With ejection state 0 the removal loads the restart delay into lifetime. With state 4 it
        // leaves lifetime alone, so the 77 set below survives.
        int16_t lifetimeAfter;
    } cases[] = {
        {"host, shot down", true, 0, (int16_t)NetRestartDelay},
        {"client, shot down", false, 0, (int16_t)NetRestartDelay},
        {"host, ejected", true, 4, 77},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        NetFlowFlags.hosting = c.host;
        NetFlowFlags.client = !c.host;
        MOBJ *player = Spawn(0, 0);
        player->Flags1 = FLAGS1_DESTROYED | FLAGS1_EXPLODING | FLAGS1_FLYING;
        player->weaponsInFlight = 2;
        player->ejectionState = c.ejection;
        player->lifetime = 77;
        Link(player, 0);
        ObjectRemove(player);
        EXPECT_NE(player->Flags0 & FLAGS0_ACTIVE, 0);
        // Only the destroyed and exploding bits are cleared; the flying bit set beside them stays.
        // An exact comparison catches both a bit left over and a bit lost.
        EXPECT_EQ(player->Flags1, FLAGS1_FLYING);
        EXPECT_NE(player->Flags5 & FLAGS5_DAMAGED, 0);
        EXPECT_EQ(player->Flags9 & (FLAGS9_RETIRED | FLAGS9_RESTART_PENDING),
                  FLAGS9_RETIRED | FLAGS9_RESTART_PENDING);
        EXPECT_EQ(player->lifetime, c.lifetimeAfter);
        // Slot 0 names itself as owner, so its own removal takes its count from 2 to 1.
        EXPECT_EQ(player->weaponsInFlight, 1);  // it owns itself
        EXPECT_EQ(MissionObjectRecordAt(0)[MREC_INVALID], 0);

        // Lifetime is set to -1 before the second removal. The slot must still stay active, and
        // the count must stay at 1 and not go on to 0.
        player->lifetime = -1;
        ObjectRemove(player);
        EXPECT_NE(player->Flags0 & FLAGS0_ACTIVE, 0);
        EXPECT_EQ(player->weaponsInFlight, 1);
    }
    // Another object of a network game is freed.
    MOBJ *other = Spawn(9, 9);
    // The flags of the last case are still set, so this removal runs as a host.
    ObjectRemove(other);
    EXPECT_EQ(FlagBytesOr(other), 0);
}

TEST_F(ObjectTableTest, RemovalForTheNetworkMarksTheRecordAndDropsTheLinks)
{
    MOBJ *launcher = Spawn(2, 2);
    launcher->weaponsInFlight = 1;
    MOBJ *obj = Spawn(30, 2);
    obj->networkReference = 0x02000005;
    obj->terrainLinks[0] = 11;
    obj->terrainLinks[1] = 12;
    obj->terrainLinks[2] = 13;
    Link(obj, 30);
    // No network flag is set here, yet this entry clears the network reference, which ObjectRemove
    // leaves alone in single player. It also counts the launcher in slot 2 down from 1 to 0.
    ObjectRemoveForNet(obj);
    EXPECT_EQ(FlagBytesOr(obj), 0);
    EXPECT_EQ(launcher->weaponsInFlight, 0);
    EXPECT_EQ(MissionObjectRecordAt(30)[MREC_INVALID], MREC_INVALID_ALL);
    // The whole destruction word is compared, so the destroyed bit must be set and no other bit
    // with it.
    EXPECT_EQ(RecordWord(30, MREC_DESTRUCTION), uint32_t{MREC_DESTROYED_BIT});
    EXPECT_EQ(obj->terrainLinks[0], 0u);
    EXPECT_EQ(obj->terrainLinks[1], 0u);
    // Only the first two terrain links are dropped; the third keeps its 13.
    EXPECT_EQ(obj->terrainLinks[2], 13u);
    EXPECT_EQ(obj->networkReference, 0u);
}

TEST_F(ObjectTableTest, SecondRemovalEntryClearsTheNetworkReferenceInAnyCase)
{
    MOBJ *launcher = Spawn(2, 2);
    launcher->weaponsInFlight = 1;
    MOBJ *obj = Spawn(30, 2);
    obj->Flags1 = FLAGS1_DESTROYED | FLAGS1_EXPLODING;
    ObjectTrailsReset();
    ASSERT_EQ(ObjectTrailAttach(obj), 0);
    obj->networkReference = 9;
    ObjectRemove_C(obj);
    EXPECT_EQ(FlagBytesOr(obj), 0);
    EXPECT_EQ(obj->attachmentHandle, 0u);
    EXPECT_EQ(obj->networkReference, 0u);
    EXPECT_EQ(launcher->weaponsInFlight, 1);  // no owner bookkeeping in this entry

    // On an inactive slot only the network reference is cleared. Ejection state 2 is a value the
    // ejection step would reset to 0, so finding it unchanged shows that the step was skipped.
    MOBJ *inactive = Slot(31);
    *inactive = MOBJ{};
    inactive->Flags1 = FLAGS1_DESTROYED;
    inactive->ejectionState = 2;
    inactive->networkReference = 9;
    ObjectRemove_C(inactive);
    EXPECT_EQ(inactive->networkReference, 0u);
    EXPECT_EQ(inactive->Flags1, FLAGS1_DESTROYED);
    EXPECT_EQ(inactive->ejectionState, 2);
}

TEST_F(ObjectTableTest, ReArmClearingZeroesThePlayersObjectsButNeverThePlayer)
{
    MOBJ *player = Spawn(0, 0);
    player->weaponsInFlight = 4;
    player->fuel = 1234;
    MOBJ *missile = Spawn(1, 0);
    ObjectTrailsReset();
    ASSERT_EQ(ObjectTrailAttach(missile), 0);
    // The last slot checks the end of the scan. Zeroing leaves its owner reference at 0, which is
    // the player's slot, so an inactive slot is swept up as well.
    MOBJ *spent = Slot(127);  // inactive, still the player's
    *spent = MOBJ{};
    spent->type = 0x600;
    MOBJ *enemy = Spawn(2, 2);
    MOBJ *enemyWeapon = Spawn(3, 2);
    // The player's slot is treated apart from the objects it owns: its weapon count goes from 4 to
    // 0, while its active flag and fuel stay.
    ObjectSlotsClearFree();
    EXPECT_EQ(player->weaponsInFlight, 0);
    EXPECT_NE(player->Flags0 & FLAGS0_ACTIVE, 0);
    EXPECT_EQ(player->fuel, 1234);
    const MOBJ zero{};
    // Comparing all bytes with a zeroed object also covers the trail handle and any field the test
    // does not name.
    EXPECT_EQ(std::memcmp(missile, &zero, sizeof zero), 0);
    EXPECT_EQ(std::memcmp(spent, &zero, sizeof zero), 0);
    EXPECT_NE(enemy->Flags0 & FLAGS0_ACTIVE, 0);
    EXPECT_NE(enemyWeapon->Flags0 & FLAGS0_ACTIVE, 0);
}

// The group of an object: every other active object with its owner reference, and the
// weapons and crew of the first three such members found; the group's own leader stays.
TEST_F(ObjectTableTest, GroupRemovalKeepsTheLeader)
{
    // Slot 3 with owner 3 is the leader, because it owns itself. The others with owner 3 are its
    // members, and they are found in slot order 4, 5, 6.
    MOBJ *leader = Spawn(3, 3);
    MOBJ *member = Spawn(4, 3);
    Spawn(5, 3);
    Spawn(6, 3);  // the fourth member: removed, but its weapons are not the group's
    MOBJ *memberWeapon = Spawn(20, 4);
    // Its owner is slot 6, the fourth member. Only three members are remembered for the weapon
    // pass, so this one stays active although its owner is removed.
    MOBJ *lateWeapon = Spawn(21, 6);
    MOBJ *stranger = Spawn(30, 30);
    MOBJ *obj = Spawn(10, 3);
    member->networkReference = 5;
    ObjectRemoveGroup(obj);
    EXPECT_NE(leader->Flags0 & FLAGS0_ACTIVE, 0);
    // The object passed in survives too: it only names the group, through its owner reference of
    // 3.
    EXPECT_NE(obj->Flags0 & FLAGS0_ACTIVE, 0);
    EXPECT_EQ(FlagBytesOr(member), 0);
    // The reference is cleared although the test does not run as a host, unlike a plain
    // single-player ObjectRemove.
    EXPECT_EQ(member->networkReference, 0u);
    EXPECT_EQ(FlagBytesOr(Slot(5)), 0);
    EXPECT_EQ(FlagBytesOr(Slot(6)), 0);
    EXPECT_EQ(FlagBytesOr(memberWeapon), 0);
    EXPECT_NE(lateWeapon->Flags0 & FLAGS0_ACTIVE, 0);
    EXPECT_NE(stranger->Flags0 & FLAGS0_ACTIVE, 0);
}

TEST_F(ObjectTableTest, LeaderSuccessionPassesTheFormationToTheFirstEligibleMember)
{
    MOBJ *dead = Spawn(2, 2);
    dead->Flags1 = FLAGS1_DESTROYED;
    dead->leaderWord = LeaderOfSlot(2);
    Link(dead, 2);
    // Builds a member whose leader and target both name slot 2. Without a link it has no mission
    // record and cannot take part in the succession.
    auto wingman = [&](int slot, uint16_t owner, bool referenced) {
        MOBJ *m = Spawn(slot, owner);
        m->leaderWord = LeaderOfSlot(2);
        m->target = TargetOfSlot(2);
        if (referenced) Link(m, slot);
        return m;
    };
    // Slots 5, 6 and 7 each fail for one reason: damage, the same owner as the dead leader, and no
    // mission record. The first eligible member in slot order is therefore slot 8.
    MOBJ *damaged = wingman(5, 5, true);
    damaged->Flags5 = FLAGS5_DAMAGED;
    MOBJ *sameOwner = wingman(6, 2, true);
    MOBJ *unscripted = wingman(7, 7, false);
    MOBJ *heir = wingman(8, 8, true);
    MOBJ *follower = wingman(9, 9, true);
    MOBJ *engaged = wingman(10, 10, true);
    // An engaged member is attacking slot 40, and its formation target waits in its situation
    // record. The succession must change the saved target and leave the current one alone.
    engaged->Flags0 |= FLAGS0_ENGAGED;
    engaged->target = TargetOfSlot(40);
    SituationRecords[10].savedTarget = TargetOfSlot(2);
    MOBJ *otherFormation = wingman(11, 11, true);
    otherFormation->leaderWord = LeaderOfSlot(40);

    GroupLeaderSuccession(dead);
    // The new leader names itself, just as the dead one did. Its own target is not rewritten and
    // still names slot 2.
    EXPECT_EQ(heir->leaderWord, LeaderOfSlot(8));
    EXPECT_EQ(heir->target, TargetOfSlot(2));
    EXPECT_EQ(follower->leaderWord, LeaderOfSlot(8));
    EXPECT_EQ(follower->target, TargetOfSlot(8));
    EXPECT_EQ(engaged->leaderWord, LeaderOfSlot(8));
    EXPECT_EQ(engaged->target, TargetOfSlot(40));
    EXPECT_EQ(SituationRecords[10].savedTarget, TargetOfSlot(8));
    // Members that cannot inherit are not moved to the new leader either: leader word and target
    // both keep naming slot 2.
    for (MOBJ *skipped : {damaged, sameOwner, unscripted}) {
        EXPECT_EQ(skipped->leaderWord, LeaderOfSlot(2));
        EXPECT_EQ(skipped->target, TargetOfSlot(2));
    }
    EXPECT_EQ(otherFormation->leaderWord, LeaderOfSlot(40));
    // The situation records are global and this one was written directly, so it is emptied again
    // for whatever runs next.
    SituationRecords[10] = SituationRecord{};
}

// The leader is never linked, so it has no mission record. The member in slot 8 is linked and
// follows slot 2, yet it keeps its leader word because the succession ends before any change.
TEST_F(ObjectTableTest, LeaderSuccessionNeedsAMissionObject)
{
    MOBJ *dead = Spawn(2, 2);
    MOBJ *m = Spawn(8, 8);
    m->leaderWord = LeaderOfSlot(2);
    Link(m, 8);
    GroupLeaderSuccession(dead);
    EXPECT_EQ(m->leaderWord, LeaderOfSlot(2));
}

// The result is 0 only when an active object has its wheel brakes on and is not on the ground.
// Each of the other three cases changes one of those conditions and gets 1, as does an empty
// table.
TEST_F(ObjectTableTest, GroundStartWaitsForBrakedObjectsOffTheGround)
{
    const struct {
        const char *name;
        uint8_t flags0, flags2, flags6;
        int expected;
    } cases[] = {
        {"braked, not yet on the ground", FLAGS0_ACTIVE, 0, FLAGS6_WHEEL_BRAKES, 0},
        {"braked on the ground", FLAGS0_ACTIVE, FLAGS2_ON_GROUND, FLAGS6_WHEEL_BRAKES, 1},
        {"rolling off the ground", FLAGS0_ACTIVE, 0, 0, 1},
        {"a free slot with brakes", 0, 0, FLAGS6_WHEEL_BRAKES, 1},
    };
    EXPECT_EQ(ObjectsNoneGroundStarted(), 1);  // no objects at all
    for (const auto &c : cases) {
        MOBJ *obj = Slot(77);
        *obj = MOBJ{};
        obj->Flags0 = c.flags0;
        obj->Flags2 = c.flags2;
        obj->Flags6 = c.flags6;
        EXPECT_EQ(ObjectsNoneGroundStarted(), c.expected) << c.name;
    }
}

TEST_F(ObjectTableTest, ClearingZeroesTheTableAndEveryCompanionTable)
{
    // The fill value is non-zero in every byte, so a byte that the clearing misses is sure to
    // show, and a table that was zero beforehand cannot pass by chance.
    std::memset(table.data(), 0xAB, table.size());
    std::memset(StationTable, 0xAB, sizeof StationTable);
    std::memset(ObjectExtRecords, 0xAB, sizeof ObjectExtRecords);
    std::memset(static_cast<void *>(SituationRecords), 0xAB, sizeof SituationRecords);
    std::memset(WreckMarks, 0xAB, sizeof WreckMarks);
    ObjectTablesClear();
    auto allZero = [](const void *p, size_t n) {
        const uint8_t *b = static_cast<const uint8_t *>(p);
        for (size_t i = 0; i < n; i++)
            if (b[i]) return false;
        return true;
    };
    EXPECT_TRUE(allZero(table.data(), table.size()));
    EXPECT_TRUE(allZero(StationTable, sizeof StationTable));
    EXPECT_TRUE(allZero(ObjectExtRecords, sizeof ObjectExtRecords));
    EXPECT_TRUE(allZero(SituationRecords, sizeof SituationRecords));
    EXPECT_TRUE(allZero(WreckMarks, sizeof WreckMarks));
}

// With no table every routine is a no-op on an empty table.
TEST_F(ObjectTableTest, NoTableIsAnEmptyTable)
{
    // The storage is still there behind the null base pointer and is filled with a pattern, so
    // that the last check can tell whether its first byte was written.
    std::memset(table.data(), 0xAB, table.size());
    ObjectTableBase = nullptr;
    MOBJ pseudo{};
    pseudo.Flags0 = FLAGS0_ACTIVE;
    pseudo.ownerRef = 3;
    uint32_t traps = DebugInternalErrors();
    ObjectTablesClear();
    ObjectSlotsClearFree();
    EXPECT_EQ(ObjectsNoneGroundStarted(), 1);
    // Being inside the pool depends on the base pointer and not on the storage: with no base, even
    // the address that used to be slot 0 is outside.
    EXPECT_EQ(IsOutsideObjectPool(table.data()), 1);
    EXPECT_EQ(ObjectSlotOf(reinterpret_cast<MOBJ *>(table.data())), -1);
    EXPECT_EQ(SimObjectSlot(0), nullptr);
    ObjectRemoveGroup(&pseudo);
    GroupLeaderSuccession(&pseudo);
    ObjectRemove_C(&pseudo);
    EXPECT_EQ(DebugInternalErrors(), traps);
    // A pseudo object that names an owner slot finds no table: counted, nothing touched.
    pseudo.Flags0 = FLAGS0_ACTIVE;
    // The active flag had to be set again just above, because removal clears the flags of an
    // active object and ObjectRemove does nothing for an inactive one. Looking up owner 3 then
    // fails and counts exactly one error.
    ObjectRemove(&pseudo);
    EXPECT_EQ(DebugInternalErrors(), traps + 1);
    EXPECT_EQ(table[0], 0xAB);
}
